#include <cstddef>
#include <string>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/buffered/buffered_family.h"
#include "core/geometry/grids/interfaces.h"
#include "core/geometry/point_set/interfaces.h"
#include "core/geometry/primitive_based/interfaces.h"
#include "core/geometry/s_grids/interfaces.h"

namespace qvo::geometry {
namespace {

// The parts of a collection; a geometry that is none is a broken fixture.
template <class G>
auto& parts_of(G& geometry) {
  auto* subdivided = geometry.subdivided();
  if (subdivided == nullptr) throw std::logic_error("not a collection");
  return subdivided->parts;
}

static_assert(GeometryFamily<BufferedFamily>);
static_assert(BaseGeometry<BufferedReadableGeometry, CachedPropertyTypes>);
static_assert(BaseGeometry<BufferedWriteableGeometry, CachedPropertyTypes>);
static_assert(ReadableBaseGeometry<BufferedReadableGeometry>);
static_assert(BufferedGeometry<BufferedReadableGeometry>);
static_assert(CalculateBoundingBox<BufferedReadableGeometry>);
static_assert(std::is_copy_constructible_v<BufferedReadableGeometry>);
// The in-memory payloads offer the interfaces of their kinds.
static_assert(ReadablePointSet<BufferedPointSet> && WriteablePointSet<BufferedPointSet>);
static_assert(ReadablePointSet<BufferedMesh<Triangle>> && WriteablePointSet<BufferedMesh<Triangle>>);
static_assert(ReadablePrimitiveBased<BufferedMesh<Triangle>, Triangle>);
static_assert(WriteablePrimitiveBased<BufferedMesh<LineSegment>, LineSegment>);
static_assert(WriteablePrimitiveBased<BufferedMesh<Tetrahedron>, Tetrahedron>);
static_assert(ReadableVoxet<BufferedVoxet>);
static_assert(ReadablePointSet<BufferedSGrid> && WriteablePointSet<BufferedSGrid>);
static_assert(ReadableSGrid<BufferedSGrid> && WriteableSGrid<BufferedSGrid>);

using Geometry = BufferedReadableGeometry;
using Writeable = BufferedWriteableGeometry;
using Sub = ReadableSubdividedGeometry<BufferedFamily>;

CachedProperty float_property(std::string name, std::vector<double> values = {}) {
  CachedProperty property{false, {std::move(name), make_property<double>(CachedPropertyTypes{})}};
  for (double v : values) EXPECT_TRUE(property.raw.push_value(SinglePropertyValueContainer::of<double>(v)));
  return property;
}

CachedProperties float_properties(std::initializer_list<const char*> names) {
  CachedProperties out;
  for (const char* name : names) out.push_back(float_property(name));
  return out;
}

ObjectAttribute attribute(const char* key, const char* value) {
  return {key_from_text(key), ObjectAttributeValue{ObjectAttributeValue::String{value}}};
}
ObjectAttribute not_set(const char* key) { return {key_from_text(key), ObjectAttributeValue{}}; }

Geometry point_set(std::string name, CachedProperties properties = {}, std::vector<Point> points = {},
                   ObjectAttributes attributes = {}) {
  BufferedPointSet set(name, Point{}, std::move(properties), std::move(attributes), false);
  for (const Point& p : points) set.add_point(p);
  return Geometry::make<GeometryKind::PointSet>(std::move(set));
}

Geometry line_set(std::vector<Point> points, GeometryKind kind = GeometryKind::MultiLine) {
  BufferedMesh<LineSegment> mesh("lines", Point{}, {}, {}, false);
  for (const Point& p : points) mesh.add_point(p);
  mesh.add_primitive(LineSegment{{0, 1}});
  Geometry g = Geometry::make<GeometryKind::MultiLine>(std::move(mesh));
  EXPECT_TRUE(g.set_kind(kind));
  return g;
}

Geometry collection(std::string name, std::vector<Geometry> parts, ObjectAttributes attributes = {},
                    CachedProperties own_properties = {}) {
  Sub sub{CommonData(name, Point{1, 2, 3}, std::move(own_properties), std::move(attributes), true), std::move(parts)};
  return Geometry::make<GeometryKind::SubdividedGeometry>(std::move(sub));
}

Geometry voxet(Point origin, GridBound bound, GridOrientation orientation) {
  return Geometry::make<GeometryKind::Voxet>(
      BufferedVoxet("grid", origin, bound, orientation, {}, {}, false, std::nullopt, std::nullopt));
}

TEST(GenericGeometryTest, KindsNamesAndRetagging) {
  struct Case {
    GeometryKind from;
    GeometryKind to;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {GeometryKind::Voxet, GeometryKind::ElevationGrid, true},
      {GeometryKind::Voxet, GeometryKind::Segy3D, true},
      {GeometryKind::ElevationGrid, GeometryKind::Voxet, true},
      {GeometryKind::MultiLine, GeometryKind::Segy2D, true},
      {GeometryKind::SubdividedGeometry, GeometryKind::Profile, true},
      {GeometryKind::Voxet, GeometryKind::SGrid, false},
      {GeometryKind::MultiLine, GeometryKind::Tin, false},
      {GeometryKind::PointSet, GeometryKind::Profile, false},
  };
  for (const auto& c : cases) {
    Geometry g = c.from == GeometryKind::Voxet || c.from == GeometryKind::ElevationGrid
                     ? voxet(Point{}, GridBound{{0, 0, 0}, {1, 1, 1}}, GridOrientation{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})
                 : c.from == GeometryKind::MultiLine ? line_set({{0, 0, 0}, {1, 1, 1}})
                 : c.from == GeometryKind::PointSet  ? point_set("p")
                                                     : collection("c", {});
    if (c.from == GeometryKind::ElevationGrid) {
      ASSERT_TRUE(g.set_kind(c.from));
    }
    SCOPED_TRACE(std::string(to_string(c.from)) + " -> " + std::string(to_string(c.to)));
    EXPECT_EQ(g.set_kind(c.to), c.accepted);
    EXPECT_EQ(g.kind(), c.accepted ? c.to : c.from);
  }
  Geometry segy = voxet(Point{}, GridBound{{0, 0, 0}, {1, 1, 1}}, GridOrientation{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  ASSERT_TRUE(segy.set_kind(GeometryKind::Segy3D));
  EXPECT_NE(segy.get_if<GeometryKind::Segy3D>(), nullptr);
  EXPECT_EQ(segy.get_if<GeometryKind::Voxet>(), nullptr);

  EXPECT_EQ(to_string(GeometryKind::PointSet), "PointSet");
  EXPECT_EQ(to_string(GeometryKind::SubdividedGeometry), "SubdividedGeometry");
  EXPECT_EQ(geometry_kind_from_index(8), GeometryKind::Segy3D);
  EXPECT_EQ(geometry_kind_from_index(11), std::nullopt);
  // A payload of another slot than the kind's is a fault.
  EXPECT_THROW(Geometry(GeometryKind::Tin, Geometry::Payloads(std::in_place_index<0>, BufferedPointSet())),
               std::invalid_argument);
}

TEST(GenericGeometryTest, PropertiesComeFromTheFirstNonSubdividedPart) {
  struct Case {
    const char* name;
    Geometry geometry;
    std::size_t count;
    const char* first;  // nullptr: no properties
  };
  std::vector<Case> cases;
  cases.push_back({"plain point set", point_set("p", float_properties({"a", "b"})), 2, "a"});
  cases.push_back({"empty collection", collection("c", {}, {}, float_properties({"own"})), 0, nullptr});
  // A nested empty collection first hides the later part's properties.
  cases.push_back({"nested empty first",
                   collection("c", {collection("inner", {}), point_set("p", float_properties({"a"}))}), 0, nullptr});
  // The first part's count, not the sum over the parts; the own list is not used.
  cases.push_back({"nested first part",
                   collection("c",
                              {collection("inner", {point_set("q", float_properties({"x", "y"}))}),
                               point_set("p", float_properties({"a", "b", "c"}))},
                              {}, float_properties({"own"})),
                   2, "x"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.geometry.get_property_count(), c.count);
    EXPECT_EQ(c.geometry.get_properties().size(), c.count);
    EXPECT_EQ(c.geometry.property_iter().size(), c.count);
    EXPECT_EQ(c.geometry.get_properties_mut().size(), c.count);
    EXPECT_EQ(c.geometry.get_property_by_name("own"), nullptr);
    if (c.first != nullptr) {
      const CachedProperty* found = c.geometry.get_property_by_name(c.first);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found, &c.geometry.get_properties()[0]);
      EXPECT_EQ(c.geometry.get_property_by_name(std::string(c.first) + " "), nullptr);
    }
    CachedProperties taken = std::move(c.geometry).take_properties();
    ASSERT_EQ(taken.size(), c.count);
    if (c.first != nullptr) {
      EXPECT_EQ(taken[0].raw.name, c.first);
    }
  }
}

TEST(GenericGeometryTest, PropertiesChangeInPlaceThroughTheGeometry) {
  Geometry g = collection("c", {point_set("p", {float_property("depth", {1.0})})});
  auto properties = g.get_properties_mut();
  ASSERT_EQ(properties.size(), 1u);
  ASSERT_TRUE(properties[0].raw.push_value(SinglePropertyValueContainer::of<double>(2.0)));
  EXPECT_EQ(g.get_property_by_name("depth")->raw.data.len(), 2u);
  // The first property of that name wins.
  Geometry twice = point_set("p", {float_property("d", {1.0}), float_property("d")});
  EXPECT_EQ(twice.get_property_by_name("d")->raw.data.len(), 1u);
}

TEST(GenericGeometryTest, DescriptionOfACollectionIsItsOwn) {
  Geometry g = collection("outer", {point_set("part", {}, {}, {attribute("k", "part")})}, {attribute("k", "own")});
  EXPECT_EQ(g.get_name(), "outer");
  EXPECT_EQ(g.get_origin(), (Point{1, 2, 3}));
  EXPECT_TRUE(g.get_temporal_z_axis());
  EXPECT_EQ(g[key_from_text("k")], (ObjectAttributeValue{ObjectAttributeValue::String{"own"}}));
  const Geometry& part = parts_of(g).at(0);
  EXPECT_EQ(part.get_name(), "part");
  EXPECT_FALSE(part.get_temporal_z_axis());
}

TEST(GenericGeometryTest, AttributeLookupAndListing) {
  const ObjectAttributes attributes = {attribute("a", "1"), not_set("b"), attribute("a", "2"), attribute("c", "3")};
  const Geometry single = point_set("p", {}, {}, attributes);
  const Geometry sub = collection("c", {}, attributes);
  struct Case {
    const char* key;
    ObjectAttributeValue expected;
  };
  const std::vector<Case> cases = {
      {"a", ObjectAttributeValue{ObjectAttributeValue::String{"1"}}},  // the first equal key
      {"b", ObjectAttributeValue{}},                                   // stored NotSet
      {"z", ObjectAttributeValue{}},                                   // absent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(single.index(key_from_text(c.key)), c.expected);
    EXPECT_EQ(sub.index(key_from_text(c.key)), c.expected);
  }
  EXPECT_EQ(&single[key_from_text("z")], &DEFAULT_OBJECT_ATTRIBUTE_VALUE);
  EXPECT_EQ(&sub[key_from_text("z")], &DEFAULT_OBJECT_ATTRIBUTE_VALUE);

  // An in-memory single geometry skips NotSet entries; a subdivided one lists all.
  std::vector<std::string> listed;
  for (const auto& entry : single.object_attributes()) listed.push_back(key_to_text(entry.first));
  EXPECT_EQ(listed, (std::vector<std::string>{"a", "a", "c"}));
  EXPECT_EQ(sub.object_attributes().size(), 4u);
  EXPECT_TRUE(sub.object_attributes()[1].second.is_not_set());
}

TEST(GenericGeometryTest, BoundingBoxes) {
  const BoundingBox zero{};
  const BoundingBox lines{{1, 0, 3}, {3, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  struct Case {
    const char* name;
    Geometry geometry;
    BoundingBox expected;
  };
  std::vector<Case> cases;
  cases.push_back({"line set", line_set({{1, 2, 3}, {4, 0, 5}}), lines});
  cases.push_back({"2-D seismic line", line_set({{1, 2, 3}, {4, 0, 5}}, GeometryKind::Segy2D), lines});
  cases.push_back({"empty point set", point_set("p"), zero});
  cases.push_back({"collection without parts", collection("c", {}), zero});
  cases.push_back({"collection of one part", collection("c", {line_set({{1, 2, 3}, {4, 0, 5}})}), lines});
  cases.push_back({"union of parts",
                   collection("c", {point_set("a", {}, {{0, 0, 0}, {1, 1, 1}}),
                                    collection("inner", {point_set("b", {}, {{2, -1, 0}})})}),
                   BoundingBox{{0, -1, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}}});
  cases.push_back({"voxet", voxet({10, 0, 0}, GridBound{{0, 0, 0}, {2, 3, 4}}, {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}}),
                   BoundingBox{{10, 0, 0}, {2, 0, 0}, {0, 6, 0}, {0, 0, 4}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.geometry.get_bounding_box(), c.expected) << debug_string(c.geometry.get_bounding_box());
  }
}

TEST(GenericGeometryTest, WriteableBecomesReadableKeepingKindsAndPayloads) {
  BufferedMesh<Triangle> mesh("tin", Point{}, float_properties({"a"}), {}, false);
  mesh.add_point({0, 0, 0});
  const Point* vertex_data = mesh.get_points().data();
  BufferedVoxet grid("grid", Point{}, GridBound{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}, {}, false,
                     std::nullopt, std::nullopt);
  Writeable elevation = Writeable::make<GeometryKind::Voxet>(std::move(grid));
  ASSERT_TRUE(elevation.set_kind(GeometryKind::ElevationGrid));
  std::vector<Writeable> parts;
  parts.push_back(Writeable::make<GeometryKind::Tin>(std::move(mesh)));
  parts.push_back(std::move(elevation));
  Writeable profile = Writeable::make<GeometryKind::Profile>(
      WriteableSubdividedGeometry<BufferedFamily>{CommonData("profile", Point{}, {}, {}, false), std::move(parts)});
  EXPECT_EQ(profile.get_property_count(), 1u);

  Geometry readable = into_readable(std::move(profile));
  EXPECT_EQ(readable.kind(), GeometryKind::Profile);
  EXPECT_EQ(readable.get_name(), "profile");
  const Sub* sub = readable.subdivided();
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->parts.size(), 2u);
  EXPECT_EQ(sub->parts[1].kind(), GeometryKind::ElevationGrid);
  const auto* tin = sub->parts[0].get_if<GeometryKind::Tin>();
  ASSERT_NE(tin, nullptr);
  EXPECT_EQ(tin->get_points().data(), vertex_data);  // moved, not copied
  EXPECT_EQ(readable.get_property_count(), 1u);
}

TEST(GenericGeometryTest, CopiesShareBuffersAndBufferingKeepsTheKind) {
  Geometry original = line_set({{0, 0, 0}, {1, 1, 1}}, GeometryKind::Segy2D);
  Geometry copy = original;
  const auto* a = original.get_if<GeometryKind::Segy2D>();
  const auto* b = copy.get_if<GeometryKind::Segy2D>();
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_EQ(a->get_points().data(), b->get_points().data());
  // Writing through the copy leaves the original unchanged.
  copy.get_if<GeometryKind::Segy2D>()->add_point({5, 5, 5});
  EXPECT_EQ(a->get_points().size(), 2u);
  EXPECT_EQ(copy.get_if<GeometryKind::Segy2D>()->get_points().size(), 3u);

  Geometry nested = collection("c", {std::move(copy)}, {attribute("k", "v")});
  auto buffered = std::move(nested).buffer();
  ASSERT_TRUE(buffered);
  EXPECT_EQ(buffered->kind(), GeometryKind::SubdividedGeometry);
  EXPECT_EQ(buffered->get_name(), "c");
  ASSERT_EQ(parts_of(*buffered).size(), 1u);
  EXPECT_EQ(parts_of(*buffered).at(0).kind(), GeometryKind::Segy2D);
  EXPECT_EQ(buffered->get_bounding_box(), (BoundingBox{{0, 0, 0}, {5, 0, 0}, {0, 5, 0}, {0, 0, 5}}));
}

// Copies of one geometry are read and extended on several threads: the
// shared buffers are never written, each thread's first write copies them.
TEST(GenericGeometryThreadsTest, CopiesAreReadAndExtendedConcurrently) {
  const Geometry shared =
      collection("c", {line_set({{0, 0, 0}, {1, 1, 1}}), point_set("p", {float_property("d", {1})})});
  std::vector<std::thread> threads;
  std::vector<BoundingBox> boxes(4);
  for (std::size_t t = 0; t < boxes.size(); ++t) {
    threads.emplace_back([&shared, &boxes, t] {
      Geometry own = shared;
      auto* lines = parts_of(own).at(0).get_if<GeometryKind::MultiLine>();
      lines->add_point({static_cast<double>(t + 2), 0, 0});
      EXPECT_EQ(shared.get_property_by_name("d"), nullptr);  // the first part has none
      boxes[t] = own.get_bounding_box();
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < boxes.size(); ++t) EXPECT_EQ(boxes[t].u.u, static_cast<double>(t + 2));
  EXPECT_EQ(parts_of(shared).at(0).get_if<GeometryKind::MultiLine>()->get_points().size(), 2u);
}

}  // namespace
}  // namespace qvo::geometry
