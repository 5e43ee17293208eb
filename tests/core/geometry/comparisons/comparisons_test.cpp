#include "core/geometry/comparisons/comparisons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

using Cached = CachedPropertyTypes;
using Value = ObjectAttributeValue;
using fixtures::cached_property;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- fixtures

CachedProperty depth(const std::vector<std::optional<double>>& values, bool primitive_aligned = false) {
  return cached_property<double>("depth", values, primitive_aligned);
}

ObjectAttribute attr(std::string_view key, Value value) { return {key_from_text(key), std::move(value)}; }
Value text(std::string s) { return Value{Value::String{std::move(s)}}; }
Value integer(std::int64_t i) { return Value{Value::Integer{i}}; }

BufferedPointSet point_set(std::vector<Point> points, CachedProperties properties = {},
                           ObjectAttributes attributes = {}, std::string name = "p") {
  return BufferedPointSet::construct(CommonData(name, {}, std::move(properties), std::move(attributes), false),
                                     std::move(points));
}

const GridOrientation kUnitAxes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const GridBound kTwoCells{{0, 0, 0}, {2, 1, 1}};

struct VoxetParts {
  Point origin{};
  std::string name = "v";
  GridBound bound = kTwoCells;
  GridOrientation axes = kUnitAxes;
  CachedProperties properties{};
  ObjectAttributes attributes{};
  ElevationValues elevation{};
};

BufferedVoxet voxet(VoxetParts parts) {
  return BufferedVoxet(parts.name, parts.origin, parts.bound, parts.axes, std::move(parts.properties),
                       std::move(parts.attributes), false, std::nullopt, std::move(parts.elevation));
}

ElevationValues elevation(const std::vector<std::optional<double>>& values) {
  BufferedPropertyValues<double> out;
  for (const auto& value : values) out.push(value);
  return out;
}

// The nodes of an nx x ny x nz lattice at (i, j, k), in node order.
std::vector<Point> lattice(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  std::vector<Point> points;
  for (std::int64_t k = 0; k < nz; ++k) {
    for (std::int64_t j = 0; j < ny; ++j) {
      for (std::int64_t i = 0; i < nx; ++i) points.push_back(Point{double(i), double(j), double(k)});
    }
  }
  return points;
}

struct SGridParts {
  Point origin{};
  std::string name = "s";
  GridBound bound{{0, 0, 0}, {2, 2, 2}};
  std::optional<std::vector<Point>> points{};  // the lattice of the bound when absent
  CachedProperties properties{};
  ObjectAttributes attributes{};
  std::optional<RegionFlags> region_flags{};
  std::optional<std::vector<std::uint32_t>> node_flags{};
  std::vector<FullSplitNode> split_nodes{};
  std::vector<BufferedSplitFace> split_faces{};
  PropAlignment alignment = PropAlignment::Point;
};

BufferedSGrid sgrid(SGridParts parts) {
  std::vector<Point> points =
      parts.points ? std::move(*parts.points) : lattice(parts.bound.upper.x, parts.bound.upper.y, parts.bound.upper.z);
  auto grid = BufferedSGrid::create(
      CommonData(parts.name, parts.origin, std::move(parts.properties), std::move(parts.attributes), false),
      parts.bound, SharedList<Point>(std::move(points)), std::move(parts.region_flags), parts.node_flags.has_value(),
      BufferedSplitNodes::from_vector(std::move(parts.split_nodes)), std::move(parts.split_faces), parts.alignment);
  if (!grid) throw std::runtime_error(grid.error().message());
  if (parts.node_flags) {
    for (const std::uint32_t word : *parts.node_flags) {
      const std::array<std::uint8_t, 4> bytes = {std::uint8_t(word >> 24), std::uint8_t(word >> 16),
                                                 std::uint8_t(word >> 8), std::uint8_t(word)};
      if (!grid->add_node_flags_for_next_vertex(bytes)) throw std::runtime_error("node flags refused");
    }
  }
  return std::move(*grid);
}

// A grid holding one property of doubles on its nodes, or one named "d" on the cells of `parts`.
BufferedSGrid with_node_values(std::vector<std::optional<double>> values, std::string name = "d") {
  return sgrid({.properties = {cached_property<double>(std::move(name), std::move(values))}});
}

BufferedSGrid with_cell_values(std::vector<std::optional<double>> values, SGridParts parts = {}) {
  parts.properties = {cached_property<double>("d", std::move(values), true)};
  parts.alignment = PropAlignment::Cell;
  return sgrid(std::move(parts));
}

RegionFlags region_flags(std::vector<Region> regions, std::uint64_t esize, std::uint64_t offset,
                         std::vector<std::uint8_t> bytes) {
  auto flags = RegionFlags::from_metadata(std::move(regions), esize, offset, 8 * esize);
  if (!flags) throw std::runtime_error(flags.error().message());
  flags->add_flag_data_unchecked(std::move(bytes));
  return std::move(*flags);
}

BufferedSplitFace face(std::string name, std::vector<std::pair<std::size_t, FaceOrientation>> cells,
                       bool sided = false) {
  BufferedSplitFace out(sided, std::move(name));
  for (const auto& [cell, orientation] : cells) out.push(cell, orientation);
  return out;
}

FullSplitNode split(std::size_t vertex, const Point& destination, std::array<bool, 8> cells = {true}) {
  return FullSplitNode{vertex, destination, cells};
}

// --- the table runner: every case makes its pair, compares it and
// checks the result and the exact text printed.

template <class G>
struct Case {
  std::string name;
  std::function<std::pair<G, G>()> make;
  bool equal;
  std::string output;
};

template <class G>
void run(const std::vector<Case<G>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [a, b] = c.make();
    testing::internal::CaptureStdout();
    const bool equal = a == b;
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(equal, c.equal);
    EXPECT_EQ(output, c.output);
  }
}

// --- point sets

TEST(ComparisonsTest, PointSets) {
  using P = std::pair<BufferedPointSet, BufferedPointSet>;
  const std::vector<Point> abc = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const std::vector<Point> cab = {{2, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  run<BufferedPointSet>({
      {"same points in another order, properties permuted alike",
       [&] {
         return P(point_set(abc, {depth({1, 2, 3})}), point_set(cab, {depth({3, 1, 2})}));
       },
       true, "depth\n"},
      {"a differing value names its index in the second set",
       [&] {
         return P(point_set(abc, {depth({1, 2, 3})}), point_set(cab, {depth({3, 1, 5})}));
       },
       false, "depth\nValue mismatch at 2: a has Some(2.0), but b has Some(5.0)\nproperties do not match\n"},
      {"present against missing",
       [&] {
         return P(point_set(abc, {depth({1, 2, 3})}), point_set(abc, {depth({1, std::nullopt, 3})}));
       },
       false, "depth\nValue mismatch at 1: a has Some(2.0), but b has None\nproperties do not match\n"},
      {"a point listed twice in the second set, no properties",
       [&] {
         return P(point_set(abc), point_set({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
       },
       true, ""},
      {"a point listed twice with a property: the lengths differ",
       [&] {
         return P(point_set({{0, 0, 0}, {1, 0, 0}}, {depth({1, 2})}),
                  point_set({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {depth({1, 2, 2})}));
       },
       false, "depth\nProperty len mismatched: 2 vs 3 vs 2\nproperties do not match\n"},
      {"oname and m_gid are ignored",
       [&] {
         return P(point_set(abc, {}, {attr("oname", text("a")), attr("m_gid", integer(1)), attr("k", integer(7))}),
                  point_set(abc, {}, {attr("k", integer(7)), attr("m_gid", integer(2))}));
       },
       true, ""},
      {"attribute order does not matter",
       [&] {
         return P(point_set(abc, {}, {attr("k1", integer(1)), attr("k2", text("x"))}),
                  point_set(abc, {}, {attr("k2", text("x")), attr("k1", integer(1))}));
       },
       true, ""},
      {"attribute counts", [&] { return P(point_set(abc, {}, {attr("k", integer(1))}), point_set(abc)); }, false,
       "Attributes lengths (self=1, other=0) do not match.\n"},
      {"attribute values",
       [&] { return P(point_set(abc, {}, {attr("k", integer(1))}), point_set(abc, {}, {attr("k", integer(2))})); },
       false, "attributes do not match.\n"},
      {"names", [&] { return P(point_set(abc, {}, {}, "a"), point_set(abc, {}, {}, "b")); }, false,
       "Names do not match a vs b\n"},
      {"property counts",
       [&] {
         return P(point_set(abc, {depth({1, 2, 3})}), point_set(abc));
       },
       false, "property lengths do not match\n"},
      {"a property missing from the second",
       [&] {
         return P(point_set(abc, {depth({1, 2, 3})}), point_set(abc, {cached_property<double>("other", {1, 2, 3})}));
       },
       false, "properties do not match\n"},
      {"property value types",
       [&] {
         return P(point_set(abc, {depth({1, 2, 3})}),
                  point_set(abc, {cached_property<std::int64_t>("depth", {1, 2, 3})}));
       },
       false, "depth\nMismatched property type! Float (64-bit) -> Integer\nproperties do not match\n"},
      {"property alignment flags differ silently",
       [&] {
         return P(point_set(abc, {depth({1, 2, 3})}), point_set(abc, {depth({1, 2, 3}, true)}));
       },
       false, "properties do not match\n"},
      {"points missing on either side",
       [&] {
         return P(point_set({{0, 0, 0}, {1, 0, 0}}), point_set({{0, 0, 0}, {2, 0, 0}}));
       },
       false,
       "There is a point in a that is not in b Point { x: 1.0, y: 0.0, z: 0.0 }\n"
       "There is a point in b that is not in a Point { x: 2.0, y: 0.0, z: 0.0 }\n"},
      {"-0.0 equals 0.0",
       [&] {
         return P(point_set({{-0.0, 0, 0}}), point_set({{0.0, -0.0, 0}}));
       },
       true, ""},
      {"a point with NaN equals nothing",
       [&] {
         return P(point_set({{kNaN, 0, 0}}), point_set({{kNaN, 0, 0}}));
       },
       false,
       "There is a point in a that is not in b Point { x: NaN, y: 0.0, z: 0.0 }\n"
       "There is a point in b that is not in a Point { x: NaN, y: 0.0, z: 0.0 }\n"},
      {"coordinates compare exactly",
       [&] {
         return P(point_set({{1, 0, 0}}), point_set({{1 + 1e-13, 0, 0}}));
       },
       false,
       "There is a point in a that is not in b Point { x: 1.0, y: 0.0, z: 0.0 }\n"
       "There is a point in b that is not in a Point { x: 1.0000000000001, y: 0.0, z: 0.0 }\n"},
  });
}

// --- property values of every type

struct ValueCase {
  std::string name;
  std::vector<SinglePropertyValueContainer> a;
  std::vector<SinglePropertyValueContainer> b;
  bool equal;
  std::string output;
};

CachedProperty property_of(const std::vector<SinglePropertyValueContainer>& values) {
  RawProperty<Cached> raw{"v", PropertyContainer<Cached>::of<std::int64_t>(Cached::create<std::int64_t>())};
  if (!values.empty()) {
    raw.data = with_value_type(values.front().index(),
                               [&]<class T>() { return PropertyContainer<Cached>::of<T>(Cached::create<T>()); });
  }
  for (const auto& value : values) {
    if (!raw.push_value(value)) throw std::runtime_error("value of another type");
  }
  return CachedProperty{false, std::move(raw)};
}

template <class T>
SinglePropertyValueContainer some(T value) {
  return SinglePropertyValueContainer::of<T>(std::move(value));
}

UtcDateTime at_second(std::int64_t seconds) { return *utc_from_unix(seconds, 0); }

TEST(ComparisonsTest, ValuesOfEveryType) {
  using S = SinglePropertyValueContainer;
  const std::vector<ValueCase> cases = {
      {"integers",
       {some<std::int64_t>(1)},
       {some<std::int64_t>(2)},
       false,
       "v\nValue mismatch at 0: a has Some(1), but b has Some(2)\n"},
      {"NaN never equals",
       {some(kNaN)},
       {some(kNaN)},
       false,
       "v\nValue mismatch at 0: a has Some(NaN), but b has Some(NaN)\n"},
      {"-0.0 equals 0.0", {some(-0.0)}, {some(0.0)}, true, "v\n"},
      {"32-bit floats",
       {some(0.1f)},
       {some(0.25f)},
       false,
       "v\nValue mismatch at 0: a has Some(0.1), but b has Some(0.25)\n"},
      {"booleans",
       {some(true)},
       {some(false)},
       false,
       "v\nValue mismatch at 0: a has Some(true), but b has Some(false)\n"},
      {"texts",
       {some(std::string("a")), some(std::string("b"))},
       {some(std::string("a")), S::missing<std::string>()},
       false,
       "v\nValue mismatch at 1: a has Some(\"b\"), but b has None\n"},
      {"integer lists of other lengths",
       {some(std::vector<std::int64_t>{1, 2})},
       {some(std::vector<std::int64_t>{1})},
       false,
       "v\nValue mismatch at 0: a has Some([1, 2]), but b has Some([1])\n"},
      {"float lists with -0.0",
       {some(std::vector<double>{-0.0, 1.5})},
       {some(std::vector<double>{0.0, 1.5})},
       true,
       "v\n"},
      {"float lists with NaN",
       {some(std::vector<float>{std::nanf("")})},
       {some(std::vector<float>{std::nanf("")})},
       false,
       "v\nValue mismatch at 0: a has Some([NaN]), but b has Some([NaN])\n"},
      {"boolean lists",
       {some(std::vector<bool>{true, false})},
       {some(std::vector<bool>{true, true})},
       false,
       "v\nValue mismatch at 0: a has Some([true, false]), but b has Some([true, true])\n"},
      {"timestamps",
       {some(at_second(0)), some(at_second(60))},
       {some(at_second(0)), some(at_second(61))},
       false,
       "v\nValue mismatch at 1: a has Some(1970-01-01T00:01:00Z), but b has Some(1970-01-01T00:01:01Z)\n"},
      {"both missing", {S::missing<std::vector<double>>()}, {S::missing<std::vector<double>>()}, true, "v\n"},
      {"every differing value is printed",
       {some<std::int64_t>(1), some<std::int64_t>(2)},
       {some<std::int64_t>(3), some<std::int64_t>(4)},
       false,
       "v\nValue mismatch at 0: a has Some(1), but b has Some(3)\nValue mismatch at 1: a has Some(2), but b has "
       "Some(4)\n"},
      {"value types",
       {some<std::int64_t>(1)},
       {some(std::vector<bool>{true})},
       false,
       "v\nMismatched property type! Integer -> List of Boolean\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CachedProperty a = property_of(c.a);
    const CachedProperty b = property_of(c.b);
    const std::vector<std::size_t> mapping = [&] {
      std::vector<std::size_t> identity(c.a.size());
      for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = i;
      return identity;
    }();
    testing::internal::CaptureStdout();
    const bool equal = comparisons::properties::eq(a, b, mapping, {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(equal, c.equal);
  }
}

TEST(ComparisonsTest, MappingEntriesPastTheSecondPropertyAreDifferences) {
  const CachedProperty a = cached_property<std::int64_t>("n", {1, std::nullopt});
  const CachedProperty b = cached_property<std::int64_t>("n", {1, std::nullopt});
  const std::vector<std::size_t> mapping = {0, 5};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(comparisons::properties::check_eq_data<std::int64_t>(*a.raw.data.get<std::int64_t>(),
                                                                    *b.raw.data.get<std::int64_t>(), mapping));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Value mismatch at 5: a has None, but b has None\n");
}

TEST(ComparisonsTest, RemoveAttributeFiltersAndSortsByKey) {
  const CommonData a("a", {}, {}, {attr("z", integer(1)), attr("oname", text("x")), attr("b", integer(2))}, false);
  const CommonData b("b", {}, {}, {attr("m_gid", integer(3))}, false);
  const std::vector<std::string_view> names = {"oname", "m_gid"};
  const auto [own, other] = comparisons::helper::remove_attribute(a, b, names);
  EXPECT_EQ(own, (ObjectAttributes{attr("b", integer(2)), attr("z", integer(1))}));
  EXPECT_TRUE(other.empty());
}

// --- voxets

TEST(ComparisonsTest, Voxets) {
  using P = std::pair<BufferedVoxet, BufferedVoxet>;
  const auto two = [](const std::vector<std::optional<double>>& values) {
    return CachedProperties{depth(values, true)};
  };
  run<BufferedVoxet>({
      {"origins 1e-13 apart are equal",
       [] {
         return P(voxet({.origin = {1, 2, 3}}), voxet({.origin = {1 + 1e-13, 2, 3}}));
       },
       true, ""},
      {"origins",
       [] {
         return P(voxet({.origin = {1, 2, 3}}), voxet({.origin = {1, 2, 4}}));
       },
       false, "self.o, other.o = Point { x: 1.0, y: 2.0, z: 3.0 } Point { x: 1.0, y: 2.0, z: 4.0 }\n"},
      {"names", [] { return P(voxet({.name = "a"}), voxet({.name = "b"})); }, false, "self.name, other.name = a b\n"},
      {"bounds",
       [] {
         return P(voxet({}), voxet({.bound = {{0, 0, 0}, {3, 1, 1}}}));
       },
       false,
       "self.bound, other.bound = GridBound { lower: Point { x: 0, y: 0, z: 0 }, upper: Point { x: 2, y: 1, z: 1 } } "
       "GridBound { lower: Point { x: 0, y: 0, z: 0 }, upper: Point { x: 3, y: 1, z: 1 } }\n"},
      {"orientations 1e-13 apart are equal",
       [] {
         return P(voxet({}), voxet({.axes = {{1 + 1e-13, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
       },
       true, ""},
      {"orientations",
       [] {
         return P(voxet({}), voxet({.axes = {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
       },
       false,
       "self.orientation, other.orientation = \n"
       "\tGridOrientation { u_direction: Vec3 { u: 1.0, v: 0.0, w: 0.0 }, v_direction: Vec3 { u: 0.0, v: 1.0, w: 0.0 "
       "}, "
       "w_direction: Vec3 { u: 0.0, v: 0.0, w: 1.0 } } \n"
       "\tGridOrientation { u_direction: Vec3 { u: 2.0, v: 0.0, w: 0.0 }, v_direction: Vec3 { u: 0.0, v: 1.0, w: 0.0 "
       "}, "
       "w_direction: Vec3 { u: 0.0, v: 0.0, w: 1.0 } }\n"},
      {"elevation in one only",
       [] {
         return P(voxet({.elevation = elevation({1, 2})}), voxet({}));
       },
       false, "self.has_elevation()=true, other.has_elevation=false\n"},
      {"elevation lengths",
       [] {
         return P(voxet({.elevation = elevation({1, 2})}), voxet({.elevation = elevation({1})}));
       },
       false, "elevation lengths do not match.\n"},
      {"elevation values",
       [] {
         return P(voxet({.elevation = elevation({1, 2})}), voxet({.elevation = elevation({1, std::nullopt})}));
       },
       false, "elevations do not match.\n"},
      {"attributes without a full stop",
       [] { return P(voxet({.attributes = {attr("k", integer(1))}}), voxet({.attributes = {attr("k", text("1"))}})); },
       false, "attributes do not match\n"},
      {"oname and m_gid are ignored",
       [] { return P(voxet({.attributes = {attr("oname", text("v"))}}), voxet({.attributes = {}})); }, true, ""},
      {"property counts",
       [&] {
         return P(voxet({.properties = two({1, 2})}), voxet({}));
       },
       false, "property lengths do not match\n"},
      {"equal properties",
       [&] {
         return P(voxet({.properties = two({1, 2})}), voxet({.properties = two({1, 2})}));
       },
       true, "depth\n"},
      {"vertex-aligned properties of a voxet hold one value per cell too",
       [&] {
         return P(voxet({.properties = {depth({1, 2})}}), voxet({.properties = {depth({1, 2})}}));
       },
       true, "depth\n"},
      {"a differing cell value",
       [&] {
         return P(voxet({.properties = two({1, 2})}), voxet({.properties = two({1, 3})}));
       },
       false, "depth\nValue mismatch at 1: a has Some(2.0), but b has Some(3.0)\nproperties do not match.\n"},
      {"a property missing from the second",
       [&] {
         return P(voxet({.properties = two({1, 2})}),
                  voxet({.properties = {cached_property<double>("other", {1, 2}, true)}}));
       },
       false, "properties do not match.\n"},
      {"a property longer than the grid",
       [&] {
         return P(voxet({.properties = two({1, 2})}), voxet({.properties = two({1, 2, 3})}));
       },
       false, "depth\nProperty len mismatched: 2 vs 3 vs 2\nproperties do not match.\n"},
      {"two properties of the same wrong length",
       [&] {
         return P(voxet({.properties = two({1, 2, 3})}), voxet({.properties = two({1, 2, 3})}));
       },
       false, "depth\nProperty len mismatched: 3 vs 3 vs 2\nproperties do not match.\n"},
      {"a bound whose cell count overflows",
       [&] {
         const GridBound huge{{0, 0, 0}, {std::int64_t{1} << 40, std::int64_t{1} << 40, 1}};
         return P(voxet({.bound = huge, .properties = two({1})}), voxet({.bound = huge, .properties = two({1})}));
       },
       false, "depth\nProperty len mismatched: 1 vs 1 vs 18446744073709551615\nproperties do not match.\n"},
      {"a second property of a name is never paired",
       [&] {
         CachedProperties a = {depth({1, 2}, true), depth({1, 2}, true)};
         CachedProperties b = {depth({1, 2}, true), cached_property<double>("other", {1, 2}, true)};
         return P(voxet({.properties = a}), voxet({.properties = b}));
       },
       false, "depth\ndepth\n"},
  });
}

// --- S-grids

TEST(ComparisonsTest, SGrids) {
  using P = std::pair<BufferedSGrid, BufferedSGrid>;
  const Region r0{"r0", 0};
  const Region r1{"r1", 1};
  run<BufferedSGrid>({
      {"equal grids", [] { return P(sgrid({}), sgrid({})); }, true, ""},
      {"origins 1e-13 apart are not equal",
       [] {
         return P(sgrid({.origin = {1, 0, 0}}), sgrid({.origin = {1 + 1e-13, 0, 0}}));
       },
       false,
       "SGrid origins do not match (\n\tPoint { x: 1.0, y: 0.0, z: 0.0 } \nvs \n"
       "\tPoint { x: 1.0000000000001, y: 0.0, z: 0.0 }.\n"},
      {"names", [] { return P(sgrid({.name = "a"}), sgrid({.name = "b"})); }, false,
       "SGrid names do not match. (a vs b)\n"},
      {"bounds",
       [] {
         return P(sgrid({}), sgrid({.bound = {{0, 0, 0}, {2, 2, 1}}, .points = lattice(2, 2, 2)}));
       },
       false,
       "SGrid bounds do not match. (GridBound { lower: Point { x: 0, y: 0, z: 0 }, upper: Point { x: 2, y: 2, z: 2 } } "
       "vs GridBound { lower: Point { x: 0, y: 0, z: 0 }, upper: Point { x: 2, y: 2, z: 1 } })\n"},
      {"attribute counts", [] { return P(sgrid({.attributes = {attr("k", integer(1))}}), sgrid({})); }, false,
       "Attributes lengths (self=1, other=0) do not match.\n"},
      {"attribute values differ silently",
       [] { return P(sgrid({.attributes = {attr("k", integer(1))}}), sgrid({.attributes = {attr("k", integer(2))}})); },
       false, ""},
      {"an attribute of the second never matched",
       [] {
         return P(sgrid({.attributes = {attr("k", integer(1)), attr("k", integer(1))}}),
                  sgrid({.attributes = {attr("k", integer(1)), attr("l", integer(1))}}));
       },
       false, "SGrid attributes do not match.\n"},
      {"property counts",
       [] {
         return P(with_node_values({1, 2, 3, 4, 5, 6, 7, 8}), sgrid({}));
       },
       false, "SGrid prop counts do not match. (1 vs 0)\n"},
      {"point counts", [] { return P(sgrid({}), sgrid({.points = lattice(2, 2, 1)})); }, false,
       "SGrid point counts do not match. (8 vs 4)\n"},
      {"positions 1e-13 apart are equal",
       [] {
         auto moved = lattice(2, 2, 2);
         moved[3].z += 1e-13;
         return P(sgrid({}), sgrid({.points = moved}));
       },
       true, ""},
      {"every differing position is printed",
       [] {
         auto moved = lattice(2, 2, 2);
         moved[1].x = 5;
         moved[6].y = 7;
         return P(sgrid({}), sgrid({.points = moved}));
       },
       false,
       "Point 1 does not equal (Point { x: 1.0, y: 0.0, z: 0.0 } vs Point { x: 5.0, y: 0.0, z: 0.0 })\n"
       "Point 6 does not equal (Point { x: 0.0, y: 1.0, z: 1.0 } vs Point { x: 0.0, y: 7.0, z: 1.0 })\n"
       "SGrid points do not match.\n"},
      {"region flags differing only in offset are equal",
       [=] {
         return P(sgrid({.region_flags = region_flags({r0}, 1, 0, std::vector<std::uint8_t>(8, 1))}),
                  sgrid({.region_flags = region_flags({r0}, 1, 40, std::vector<std::uint8_t>(8, 1))}));
       },
       true, ""},
      {"region flags in the second only",
       [=] { return P(sgrid({}), sgrid({.region_flags = region_flags({r0}, 1, 0, {})})); }, false,
       "Own geometry lacks region flags, but foreign geometry has flags.\nSGrid region flags do not match.\n"},
      {"region flags in the first only",
       [=] { return P(sgrid({.region_flags = region_flags({r0}, 1, 0, {})}), sgrid({})); }, false,
       "Own geometry has region flags, but other does not.\nSGrid region flags do not match.\n"},
      {"regions",
       [=] {
         return P(sgrid({.region_flags = region_flags({r0}, 1, 0, {})}),
                  sgrid({.region_flags = region_flags({r0, r1}, 1, 0, {})}));
       },
       false,
       "Mismatch regarding regions. ([Region { region_name: \"r0\", position: 0 }] vs [Region { region_name: \"r0\", "
       "position: 0 }, Region { region_name: \"r1\", position: 1 }])\nSGrid region flags do not match.\n"},
      {"element sizes",
       [=] {
         return P(sgrid({.region_flags = region_flags({r0}, 1, 0, {})}),
                  sgrid({.region_flags = region_flags({r0}, 2, 0, {})}));
       },
       false, "Mismatch in region flag esize. (1 vs 2\nSGrid region flags do not match.\n"},
      {"flag byte counts",
       [=] {
         return P(sgrid({.region_flags = region_flags({r0}, 2, 0, {1, 2})}),
                  sgrid({.region_flags = region_flags({r0}, 2, 0, {1, 2, 3, 4})}));
       },
       false, "Mismatch in region flag data length. (2 vs 4)\nSGrid region flags do not match.\n"},
      {"every differing chunk is printed, the last one short",
       [=] {
         return P(sgrid({.region_flags = region_flags({r0}, 2, 0, {1, 2, 3, 4, 5})}),
                  sgrid({.region_flags = region_flags({r0}, 2, 0, {1, 9, 3, 4, 6})}));
       },
       false,
       "Region flag data differs (0. = [1, 2] vs [1, 9]\nRegion flag data differs (2. = [5] vs [6]\n"
       "SGrid region flags do not match.\n"},
      {"node flags in one only", [] { return P(sgrid({.node_flags = std::vector<std::uint32_t>(8, 0)}), sgrid({})); },
       false, "SGrid node flags do not match.\n"},
      {"node flag words",
       [] {
         auto words = std::vector<std::uint32_t>(8, 0);
         words[2] = 0x800000;
         return P(sgrid({.node_flags = std::vector<std::uint32_t>(8, 0)}), sgrid({.node_flags = words}));
       },
       false, "SGrid node flags do not match.\n"},
      {"split node counts",
       [] {
         return P(sgrid({.split_nodes = {split(1, {1, 0, 0.5})}}),
                  sgrid({.split_nodes = {split(1, {1, 0, 0.5}), split(2, {0, 1, 0.5})}}));
       },
       false,
       "split nodes length does not match. (1 vs 2)\nSplit node lengths differ (1 vs 2)\n"
       "SGrid split nodes do not match.\n"},
      {"split nodes in another order, destinations 1e-13 apart",
       [] {
         return P(sgrid({.split_nodes = {split(1, {1, 0, 0.5}), split(1, {1, 0, 0.7}, {false, true})}}),
                  sgrid({.split_nodes = {split(1, {1, 0, 0.7 + 1e-13}, {false, true}), split(1, {1, 0, 0.5})}}));
       },
       true, ""},
      {"a split node at a vertex the other lacks, another serving other cells",
       [] {
         return P(sgrid({.split_nodes = {split(1, {1, 0, 0.5}), split(2, {0, 1, 0.5})}}),
                  sgrid({.split_nodes = {split(3, {1, 0, 0.5}), split(2, {0, 1, 0.5}, {false, true})}}));
       },
       false,
       "Node (FullSplitNode { vertex_index: 1, destination: Point { x: 1.0, y: 0.0, z: 0.5 }, shifted_cells: "
       "[true, false, false, false, false, false, false, false] }) from own nodes missing from other nodes\n"
       "No corresponding cell for FullSplitNode { vertex_index: 2, destination: Point { x: 0.0, y: 1.0, z: 0.5 }, "
       "shifted_cells: [true, false, false, false, false, false, false, false] }\n"
       "SGrid split nodes do not match.\n"},
      {"split face counts",
       [] {
         return P(sgrid({.split_faces = {face("f", {{0, FaceOrientation::UPlus}}, true)}}),
                  sgrid({.split_faces = {face("f", {{0, FaceOrientation::UPlus}}, true), face("g", {})}}));
       },
       false,
       "SGrid SplitFace count does not match. (1 vs 2)\nOwn faces: [(\"f\", true)]\n"
       "other faces: [(\"f\", true), (\"g\", false)]\n"},
      {"split faces with other names and sided flags, equal cells in the same sorted places",
       [] {
         return P(sgrid({.split_faces = {face("b", {{0, FaceOrientation::WMinus}}),
                                         face("a", {{0, FaceOrientation::UPlus}, {0, FaceOrientation::VPlus}})}}),
                  sgrid({.split_faces = {face("x", {{0, FaceOrientation::VPlus}, {0, FaceOrientation::UPlus}}, true),
                                         face("y", {{0, FaceOrientation::WMinus}})}}));
       },
       true, ""},
      {"split face cell counts",
       [] {
         return P(sgrid({.split_faces = {face("a", {{0, FaceOrientation::UPlus}, {0, FaceOrientation::VPlus}})}}),
                  sgrid({.split_faces = {face("b", {{0, FaceOrientation::UPlus}})}}));
       },
       false, "sf1(a).len()=2, sf2(b).len()=1\nSGrid split faces do not match.\n"},
      {"a cell face the other lacks",
       [] {
         return P(sgrid({.split_faces = {face("a", {{0, FaceOrientation::UPlus}})}}),
                  sgrid({.split_faces = {face("a", {{0, FaceOrientation::UMinus}})}}));
       },
       false, "split face is found in self bbut not other.\nSGrid split faces do not match.\n"},
      {"property alignment only, no properties", [] { return P(sgrid({}), sgrid({.alignment = PropAlignment::Cell})); },
       true, "Mismatched property alignment.\n"},
      {"property alignment and the properties' alignment",
       [] {
         return P(with_node_values({1, 2, 3, 4, 5, 6, 7, 8}), with_cell_values({1}));
       },
       false, "Mismatched property alignment.\nSGrid property does not match.\n"},
      {"node values",
       [] {
         return P(with_node_values({1, 2, 3, 4, 5, 6, 7, 8}), with_node_values({1, 2, 3, 4, 5, 6, 7, 9}));
       },
       false, "d\nValue mismatch at 7: a has Some(8.0), but b has Some(9.0)\nSGrid property does not match.\n"},
      {"cell values", [] { return P(with_cell_values({1}), with_cell_values({1})); }, true, "d\n"},
      {"a property missing from the second",
       [] {
         return P(with_node_values({1, 2, 3, 4, 5, 6, 7, 8}), with_node_values({1, 2, 3, 4, 5, 6, 7, 8}, "e"));
       },
       false, "SGrid properties do not match: other missing (d)\n"},
      {"a cell-aligned grid with an extent of 0 has no cells",
       [] {
         const SGridParts flat{.bound = {{0, 0, 0}, {2, 2, 0}}, .points = std::vector<Point>{}};
         return P(with_cell_values({}, flat), with_cell_values({}, flat));
       },
       true, "d\n"},
      {"values in a grid without cells",
       [] {
         const SGridParts flat{.bound = {{0, 0, 0}, {2, 2, 0}}, .points = std::vector<Point>{}};
         return P(with_cell_values({1}, flat), with_cell_values({1}, flat));
       },
       false, "d\nProperty len mismatched: 1 vs 1 vs 0\nSGrid property does not match.\n"},
  });
}

// --- the hash lookups against the plain searches they replace

// What the point comparison prints and answers, found by linear search:
// each point of a looked up in b, each point of b in a.
std::pair<bool, std::string> points_by_search(const std::vector<Point>& a, const std::vector<Point>& b) {
  std::string out;
  bool equal = true;
  for (const Point& p : a) {
    if (std::find(b.begin(), b.end(), p) == b.end()) {
      out += "There is a point in a that is not in b " + debug_string(p) + "\n";
      equal = false;
    }
  }
  for (const Point& p : b) {
    if (std::find(a.begin(), a.end(), p) == a.end()) {
      out += "There is a point in b that is not in a " + debug_string(p) + "\n";
      equal = false;
    }
  }
  return {equal, out};
}

TEST(ComparisonsTest, PointMatchingAgreesWithLinearSearch) {
  std::mt19937 random(17);
  const std::vector<double> coordinates = {0.0, -0.0, 1.0, kNaN};
  std::uniform_int_distribution<std::size_t> pick(0, coordinates.size() - 1);
  std::uniform_int_distribution<std::size_t> count(0, 6);
  const auto points = [&] {
    std::vector<Point> out(count(random));
    for (Point& p : out) p = {coordinates[pick(random)], coordinates[pick(random)], coordinates[pick(random) % 3]};
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    const std::vector<Point> a = points();
    const std::vector<Point> b = points();
    SCOPED_TRACE(round);
    testing::internal::CaptureStdout();
    const bool equal = point_set(a) == point_set(b);
    const std::string output = testing::internal::GetCapturedStdout();
    const auto [expected_equal, expected_output] = points_by_search(a, b);
    EXPECT_EQ(equal, expected_equal);
    EXPECT_EQ(output, expected_output);
  }
}

// Whether every cell face of a is among those of b, by linear search.
bool cells_contained_by_search(const BufferedSplitFace& a, const BufferedSplitFace& b) {
  for (const CellFace x : a) {
    bool found = false;
    for (const CellFace y : b) found = found || x == y;
    if (!found) return false;
  }
  return true;
}

TEST(ComparisonsTest, SplitFaceLookupAgreesWithLinearSearch) {
  std::mt19937 random(5);
  std::uniform_int_distribution<std::size_t> cell(0, 3);
  std::uniform_int_distribution<int> orientation(0, 5);
  const auto make_face = [&](std::string name) {
    BufferedSplitFace out(false, std::move(name));
    for (int n = 0; n < 4; ++n) out.push(cell(random), static_cast<FaceOrientation>(orientation(random) % 2));
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    const std::vector<BufferedSplitFace> a = {make_face("a")};
    const std::vector<BufferedSplitFace> b = {make_face("b")};
    SCOPED_TRACE(round);
    const bool expected = cells_contained_by_search(a[0], b[0]);
    testing::internal::CaptureStdout();
    const bool equal = comparisons::s_grid::functionally_equivalent_split_faces(a, b);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(equal, expected);
    EXPECT_EQ(output, expected ? "" : "split face is found in self bbut not other.\n");
  }
}

}  // namespace
}  // namespace qvo::geometry
