#include "core/geometry/buffered/buffered_collection.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/buffered/merge_parts.h"

namespace qvo::geometry {
namespace {

ObjectAttribute text(const char* key, const char* value) {
  return {key_from_text(key), ObjectAttributeValue{ObjectAttributeValue::String{value}}};
}
ObjectAttribute not_set(const char* key) { return {key_from_text(key), ObjectAttributeValue{}}; }

CachedProperty float_property(const char* name, bool primitive_aligned = false) {
  BufferedFactory factory;
  return {primitive_aligned, create_raw_property<double>(factory, name)};
}

std::vector<std::string> names_of(std::span<const CachedProperty> properties) {
  std::vector<std::string> out;
  for (const auto& property : properties) out.push_back(property.raw.name);
  return out;
}

const GridBound kBound{{0, 0, 0}, {2, 2, 2}};
const GridOrientation kAxes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// "fault" at (1, 2, 3), time z axis, k1 = b and k2 = c, a "depth" template.
BufferedCollection fault_collection() {
  CachedProperties template_properties;
  template_properties.push_back(float_property("depth"));
  auto made = BufferedFactory{}.create_empty_collection(
      GeometryHeader{"fault", Point{1, 2, 3}, {text("k1", "b"), text("k2", "c")}, true},
      std::move(template_properties));
  EXPECT_TRUE(made);
  return std::move(*made);
}

TEST(BufferedCollectionTest, PartsInheritFromTheCollection) {
  struct Case {
    const char* label;
    ObjectAttributes attributes;
    std::function<BufferedCollectionProperty()> properties;
    ObjectAttributes expected_attributes;
    std::vector<std::string> expected_properties;
  };
  const std::vector<Case> cases = {
      {"own value wins",
       {text("k1", "a")},
       [] { return BufferedCollectionProperty::inherit(); },
       {text("k1", "a"), text("k2", "c")},
       {"depth"}},
      {"empty own value is filled",
       {not_set("k1"), text("id", "7")},
       [] { return BufferedCollectionProperty::inherit(); },
       {text("k1", "b"), text("id", "7"), text("k2", "c")},
       {"depth"}},
      {"explicit empty list",
       {},
       [] { return BufferedCollectionProperty::own({}); },
       {text("k1", "b"), text("k2", "c")},
       {}},
      {"explicit list",
       {},
       [] { return BufferedCollectionProperty::own({float_property("speed")}); },
       {text("k1", "b"), text("k2", "c")},
       {"speed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BufferedCollection collection = fault_collection();
    auto tin = create_tin(collection, c.attributes, c.properties());
    ASSERT_TRUE(tin);
    ASSERT_EQ(collection.parts.size(), 1u);
    EXPECT_EQ(*tin, collection.parts.back().get_if<GeometryKind::Tin>());
    const BufferedMesh<Triangle>& part = **tin;
    EXPECT_EQ(part.get_name(), "fault");
    EXPECT_EQ(part.get_origin(), (Point{1, 2, 3}));
    EXPECT_TRUE(part.get_temporal_z_axis());
    EXPECT_EQ(part.metadata.attributes, c.expected_attributes);
    EXPECT_EQ(names_of(part.get_properties()), c.expected_properties);
    // The collection's own attributes are untouched.
    EXPECT_EQ(collection.common.attributes, (ObjectAttributes{text("k1", "b"), text("k2", "c")}));
  }
}

TEST(BufferedCollectionTest, WritingAnInheritedPropertyLeavesTheTemplateEmpty) {
  BufferedCollection collection = fault_collection();
  auto points = create_pointset(collection, {}, BufferedCollectionProperty::inherit());
  ASSERT_TRUE(points);
  ASSERT_TRUE((*points)->add_point(Point{0, 0, 0}));
  ASSERT_TRUE((*points)->get_properties_mut()[0].raw.add_value(SinglePropertyValueContainer::of<double>(4.5)));
  EXPECT_EQ((*points)->get_properties()[0].raw.data.len(), 1u);
  EXPECT_EQ(collection.common.properties[0].raw.data.len(), 0u);

  // Containers made through the collection are empty and owned alone.
  auto depth = create_float64_property(collection);
  EXPECT_EQ(depth.use_count(), 1u);
  EXPECT_EQ(depth->len(), 0u);
}

TEST(BufferedCollectionTest, PropertiesAreThoseOfTheFirstPart) {
  BufferedCollection collection = fault_collection();
  EXPECT_EQ(get_property_count(collection), 0u);
  EXPECT_TRUE(get_properties(collection).empty());
  ASSERT_TRUE(create_tin(collection, {}, BufferedCollectionProperty::own({float_property("a"), float_property("b")})));
  ASSERT_TRUE(create_tin(collection, {}, BufferedCollectionProperty::inherit()));
  EXPECT_EQ(get_property_count(collection), 2u);
  EXPECT_EQ(names_of(get_properties_mut(collection)), (std::vector<std::string>{"a", "b"}));
  const auto finished = into_readable(std::move(collection));
  EXPECT_EQ(names_of(get_properties(finished)), (std::vector<std::string>{"a", "b"}));
}

TEST(BufferedCollectionTest, ProvidedCreatorsRetagThePlainPart) {
  struct Case {
    std::function<bool(BufferedCollection&)> create;  // whether the creation succeeded
    GeometryKind kind;
    std::size_t payload_slot;
  };
  const auto inherit = [] { return BufferedCollectionProperty::inherit(); };
  const std::vector<Case> cases = {
      {[&](BufferedCollection& c) { return create_segy2d(c, {}, inherit()).has_value(); }, GeometryKind::Segy2D, 2},
      {[&](BufferedCollection& c) {
         auto made = create_segy3d(c, kBound, kAxes, std::nullopt, {}, inherit());
         return made && *made == c.parts.back().get_if<GeometryKind::Segy3D>();
       },
       GeometryKind::Segy3D, 4},
      {[&](BufferedCollection& c) {
         return create_elevation_grid(c, kBound, kAxes, std::nullopt, std::optional<BufferedFactory::Elevation>(), {},
                                      inherit())
             .has_value();
       },
       GeometryKind::ElevationGrid, 4},
      {[&](BufferedCollection& c) { return create_multi_line(c, {}, inherit()).has_value(); }, GeometryKind::MultiLine,
       2},
      {[&](BufferedCollection& c) {
         return create_voxet(c, kBound, kAxes, std::nullopt, std::nullopt, {}, inherit()).has_value();
       },
       GeometryKind::Voxet, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(to_string(c.kind)));
    BufferedCollection collection = fault_collection();
    ASSERT_TRUE(c.create(collection));
    ASSERT_EQ(collection.parts.size(), 1u);
    EXPECT_EQ(collection.parts.back().kind(), c.kind);
    EXPECT_EQ(collection.parts.back().payload().index(), c.payload_slot);
  }
}

TEST(BufferedCollectionTest, RefusedSGridAddsNoPart) {
  struct Case {
    PropAlignment alignment;
    bool primitive_aligned;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {PropAlignment::Cell, true, true},
      {PropAlignment::Point, false, true},
      {PropAlignment::Cell, false, false},
      {PropAlignment::Point, true, false},
  };
  for (const auto& c : cases) {
    BufferedCollection collection = fault_collection();
    ASSERT_TRUE(create_tin(collection, {}, BufferedCollectionProperty::own({})));
    // The template's "depth" is point-aligned: inherited, it decides like an
    // explicit one.
    auto properties = c.primitive_aligned ? BufferedCollectionProperty::own({float_property("v", true)})
                                          : BufferedCollectionProperty::inherit();
    auto grid = create_sgrid(collection, kBound, std::nullopt, false, {}, c.alignment, {}, std::move(properties));
    ASSERT_EQ(grid.has_value(), c.accepted);
    EXPECT_EQ(collection.parts.size(), c.accepted ? 2u : 1u);
    if (!c.accepted) {
      EXPECT_EQ(grid.error().message(),
                "Expected SGrid property alignment "
                "does not match property alignments.");
    } else {
      EXPECT_EQ(collection.parts.back().kind(), GeometryKind::SGrid);
    }
  }
}

TEST(BufferedCollectionTest, LaterPartsCarryTheUpdatedName) {
  BufferedCollection collection = fault_collection();
  ASSERT_TRUE(create_pointset(collection, {}, BufferedCollectionProperty::inherit()));
  update_name(collection, "horizon");
  ASSERT_TRUE(create_tin(collection, {}, BufferedCollectionProperty::inherit()));
  EXPECT_EQ(collection.common.name, "horizon");

  auto stream = into_geometry_stream(std::move(collection));
  std::vector<std::pair<GeometryKind, std::string>> seen;
  while (auto item = stream.next()) {
    ASSERT_TRUE(*item);
    seen.emplace_back((*item)->kind(), std::string((*item)->get_name()));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<GeometryKind, std::string>>{{GeometryKind::PointSet, "fault"},
                                                                     {GeometryKind::Tin, "horizon"}}));
}

TEST(BufferedCollectionTest, KindOfTheFirstPart) {
  using Creator = std::function<void(BufferedCollection&)>;
  const auto inherit = [] { return BufferedCollectionProperty::inherit(); };
  const Creator points = [&](BufferedCollection& c) { ASSERT_TRUE(create_pointset(c, {}, inherit())); };
  const Creator tin = [&](BufferedCollection& c) { ASSERT_TRUE(create_tin(c, {}, inherit())); };
  const Creator sgrid = [&](BufferedCollection& c) {
    ASSERT_TRUE(create_sgrid(c, kBound, std::nullopt, false, {}, PropAlignment::Point, {}, inherit()));
  };
  const Creator nested = [](BufferedCollection& c) {
    c.parts.push_back(BufferedWriteableGeometry::make<GeometryKind::SubdividedGeometry>(BufferedCollection{}));
  };
  struct Case {
    const char* label;
    std::vector<Creator> parts;
    bool tin;
    bool sgrid;
  };
  const std::vector<Case> cases = {
      {"point set, then TINs", {points, tin, tin}, false, false},
      {"TIN", {tin, points}, true, false},
      {"S-grid", {sgrid}, false, true},
      {"nested collection", {nested, tin}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BufferedCollection collection = fault_collection();
    for (const auto& create : c.parts) create(collection);
    const auto finished = into_readable(std::move(collection));
    const auto tin_answer = is_tin(finished);
    const auto sgrid_answer = is_sgrid(finished);
    ASSERT_TRUE(tin_answer && sgrid_answer);
    EXPECT_EQ(*tin_answer, c.tin);
    EXPECT_EQ(*sgrid_answer, c.sgrid);
  }
  const auto empty = into_readable(fault_collection());
  for (const auto& answer : {is_tin(empty), is_sgrid(empty)}) {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "The collection is empty.");
  }
}

TEST(BufferedCollectionTest, TrianglePartsMergeIntoOneMesh) {
  BufferedCollection collection = fault_collection();
  for (std::size_t count : {3u, 4u}) {
    auto tin = create_tin(collection, {text("part", "x")}, BufferedCollectionProperty::own({}));
    ASSERT_TRUE(tin);
    for (std::size_t n = 0; n < count; ++n) (*tin)->add_point(Point{static_cast<double>(n), 0, 0});
    (*tin)->add_primitive(Triangle{{0, 1, 2}});
  }
  auto merged = merge_collection(into_readable(std::move(collection)));
  ASSERT_TRUE(merged);
  const auto* mesh = merged->get_if<GeometryKind::Tin>();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->get_name(), "fault");
  EXPECT_EQ(mesh->get_points().size(), 7u);
  ASSERT_EQ(mesh->get_primitives().size(), 2u);
  EXPECT_EQ(mesh->get_primitives()[1], (Triangle{{3, 4, 5}}));
}

}  // namespace
}  // namespace qvo::geometry
