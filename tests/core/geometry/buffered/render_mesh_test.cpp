#include "core/geometry/buffered/render_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

using fixtures::cached_property;
using fixtures::cached_values;
using fixtures::numbered_points;
using Triangles = std::vector<Triangle>;

const ObjectAttributeKey kName{ObjectAttributeKey::Oname{}};
const ObjectAttributeValue kText{ObjectAttributeValue::String{"n"}};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Triangle tri(std::uint64_t a, std::uint64_t b, std::uint64_t c) { return {{a, b, c}}; }

// Point k sits at (k, 0, 0): a result point's x names its source point.
BufferedTin mesh(const Triangles& triangles, std::size_t point_count, CachedProperties properties) {
  return BufferedTin::construct(CommonData("surface", Point{4, 5, 6}, std::move(properties), {{kName, kText}}, true),
                                numbered_points(point_count), triangles);
}

std::vector<double> xs(std::span<const Point> points) {
  std::vector<double> out;
  for (const Point& p : points) out.push_back(p.x);
  return out;
}

Triangles triangles_of(const BufferedTin& tin) { return {tin.get_primitives().begin(), tin.get_primitives().end()}; }

BufferedTin rendered(BufferedTin source) {
  auto result = prepare_for_rendering(std::move(source));
  EXPECT_TRUE(result.has_value());
  return std::move(*result);
}

TEST(RenderMeshTest, VertexAlignedMeshComesBackUnchanged) {
  for (const bool with_property : {false, true}) {
    CachedProperties properties;
    if (with_property) properties.push_back(cached_property<std::int64_t>("depth", {1, 2, 3, 4, 5}));
    BufferedTin source = mesh({tri(0, 1, 2)}, 5, std::move(properties));
    const Point* points = source.get_points().data();
    const BufferedTin result = rendered(std::move(source));
    EXPECT_EQ(result.get_points().data(), points) << "no copy";
    EXPECT_EQ(xs(result.get_points()), (std::vector<double>{0, 1, 2, 3, 4})) << "unused points stay";
    EXPECT_EQ(triangles_of(result), (Triangles{tri(0, 1, 2)}));
    EXPECT_EQ(result.get_property_count(), with_property ? 1U : 0U);
  }
}

TEST(RenderMeshTest, CornersShareVerticesWhenValuesAgree) {
  struct Case {
    std::string name;
    CachedProperty cell_values;  // one value per triangle of (0,1,2), (0,2,3)
    std::vector<double> points;  // source point of each result vertex
    Triangles triangles;
  };
  const std::vector<double> shared = {0, 1, 2, 3};
  const std::vector<double> split = {0, 1, 2, 0, 2, 3};
  const Triangles shared_triangles = {tri(0, 1, 2), tri(0, 2, 3)};
  const Triangles split_triangles = {tri(0, 1, 2), tri(3, 4, 5)};
  using Ints = std::vector<std::int64_t>;
  using Floats = std::vector<float>;
  const std::vector<Case> cases = {
      {"5 and 5", cached_property<std::int64_t>("p", {5, 5}, true), shared, shared_triangles},
      {"5 and 6", cached_property<std::int64_t>("p", {5, 6}, true), split, split_triangles},
      {"both missing", cached_property<std::int64_t>("p", {std::nullopt, std::nullopt}, true), shared,
       shared_triangles},
      {"missing and 5", cached_property<std::int64_t>("p", {std::nullopt, 5}, true), split, split_triangles},
      {"NaN and NaN", cached_property<double>("p", {kNaN, kNaN}, true), split, split_triangles},
      {"0.0 and -0.0", cached_property<double>("p", {0.0, -0.0}, true), shared, shared_triangles},
      {"equal texts", cached_property<std::string>("p", {"a", "a"}, true), shared, shared_triangles},
      {"other texts", cached_property<std::string>("p", {"a", "b"}, true), split, split_triangles},
      {"equal lists", cached_property<Floats>("p", {Floats{1, 2}, Floats{1, 2}}, true), shared, shared_triangles},
      {"longer list", cached_property<Floats>("p", {Floats{1, 2}, Floats{1, 2, 3}}, true), split, split_triangles},
      {"list with NaN", cached_property<Floats>("p", {Floats{NAN}, Floats{NAN}}, true), split, split_triangles},
      {"equal int lists", cached_property<Ints>("p", {Ints{3}, Ints{3}}, true), shared, shared_triangles},
      {"equal times", cached_property<UtcDateTime>("p", {UtcDateTime{2020, 1, 2}, UtcDateTime{2020, 1, 2}}, true),
       shared, shared_triangles},
      {"other times", cached_property<UtcDateTime>("p", {UtcDateTime{2020, 1, 2}, UtcDateTime{2020, 1, 3}}, true),
       split, split_triangles},
  };
  for (const Case& c : cases) {
    const BufferedTin result = rendered(mesh({tri(0, 1, 2), tri(0, 2, 3)}, 4, {c.cell_values}));
    EXPECT_EQ(xs(result.get_points()), c.points) << c.name;
    EXPECT_EQ(triangles_of(result), c.triangles) << c.name;
    ASSERT_EQ(result.get_property_count(), 1U) << c.name;
    EXPECT_FALSE(result.get_properties()[0].primitive_aligned) << c.name;
    EXPECT_EQ(result.get_properties()[0].raw.data.len(), result.get_points().size()) << c.name;
  }
}

TEST(RenderMeshTest, ValuesFollowTheirCorners) {
  // Triangle 2 repeats triangle 0 with another cell value: its corners get
  // copies of their own; point 4 is used by no triangle and vanishes.
  const BufferedTin result = rendered(mesh({tri(0, 1, 2), tri(2, 1, 3), tri(0, 1, 2)}, 5,
                                           {cached_property<std::int64_t>("cell", {1, 1, 2}, true),
                                            cached_property<double>("depth", {10, 11, 12, 13, 14})}));
  EXPECT_EQ(xs(result.get_points()), (std::vector<double>{0, 1, 2, 3, 0, 1, 2}));
  EXPECT_EQ(triangles_of(result), (Triangles{tri(0, 1, 2), tri(2, 1, 3), tri(4, 5, 6)}));
  ASSERT_EQ(result.get_property_count(), 2U);
  EXPECT_EQ(result.get_properties()[0].raw.name, "cell");
  EXPECT_EQ(cached_values<std::int64_t>(result.get_properties()[0]),
            (std::vector<std::optional<std::int64_t>>{1, 1, 1, 1, 2, 2, 2}));
  EXPECT_FALSE(result.get_properties()[1].primitive_aligned);
  EXPECT_EQ(cached_values<double>(result.get_properties()[1]),
            (std::vector<std::optional<double>>{10, 11, 12, 13, 10, 11, 12}));

  // Header kept.
  EXPECT_EQ(result.get_name(), "surface");
  EXPECT_EQ(result.get_origin(), (Point{4, 5, 6}));
  EXPECT_TRUE(result.get_temporal_z_axis());
  EXPECT_EQ(result.metadata.attributes, (ObjectAttributes{{kName, kText}}));
}

TEST(RenderMeshTest, TrianglesNamingMissingPointsFail) {
  const auto failed = prepare_for_rendering(mesh({tri(0, 1, 7)}, 3, {cached_property<std::int64_t>("p", {1}, true)}));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Primitive 0 refers to point 7 of 3 points");
}

using Ints = std::vector<std::optional<std::int64_t>>;

// Property "p" after a cell property of equal values, which makes the
// conversion necessary without splitting any point.
Outcome<BufferedTin> rendered_with_p(const Triangles& triangles, std::size_t point_count, const Ints& values,
                                     bool triangle_aligned) {
  CachedProperties properties;
  properties.push_back(cached_property<std::int64_t>("cell", Ints(triangles.size(), 1), true));
  properties.push_back(cached_property<std::int64_t>("p", values, triangle_aligned));
  return prepare_for_rendering(mesh(triangles, point_count, std::move(properties)));
}

const Triangles kTwo = {tri(0, 1, 2), tri(0, 2, 3)};

TEST(RenderMeshTest, PropertiesLongEnoughForTheirCornersConvert) {
  struct Case {
    std::string name;
    bool triangle_aligned;
    Ints values;
    std::size_t point_count;
    Triangles triangles;
    std::vector<double> points;  // source point of each result vertex
    Ints result_values;          // of "p"
  };
  const std::vector<Case> cases = {
      {"cells exact", true, {7, 8}, 4, kTwo, {0, 1, 2, 0, 2, 3}, {7, 7, 7, 8, 8, 8}},
      {"cells one more", true, {7, 8, 9}, 4, kTwo, {0, 1, 2, 0, 2, 3}, {7, 7, 7, 8, 8, 8}},
      {"cells empty without triangles", true, {}, 4, {}, {}, {}},
      {"points exact", false, {7, 8, 9, 10}, 4, kTwo, {0, 1, 2, 3}, {7, 8, 9, 10}},
      {"points one more", false, {7, 8, 9, 10, 11}, 4, kTwo, {0, 1, 2, 3}, {7, 8, 9, 10}},
      // Point 4 is used by no triangle and vanishes: its value is not needed.
      {"points short by an unused one", false, {7, 8, 9, 10}, 5, kTwo, {0, 1, 2, 3}, {7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = rendered_with_p(c.triangles, c.point_count, c.values, c.triangle_aligned);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(xs(result->get_points()), c.points);
    ASSERT_EQ(result->get_property_count(), 2U);
    EXPECT_EQ(cached_values<std::int64_t>(result->get_properties()[1]), c.result_values);
  }
}

TEST(RenderMeshTest, PropertiesTooShortForTheirCornersFail) {
  struct Case {
    std::string name;
    bool triangle_aligned;
    Ints values;
    std::size_t point_count;
    Triangles triangles;
    std::string error;
  };
  const std::string cannot = "Cannot prepare the mesh for rendering: the ";
  const std::string cells = cannot + R"(triangle-aligned property "p" has values for )";
  const std::string points = cannot + R"(vertex-aligned property "p" has values for )";
  const std::vector<Case> cases = {
      {"cells short by one", true, {7}, 4, kTwo, cells + "1 of 2 triangles"},
      // Every corner of the second triangle would match a vertex of the
      // first if a value past the end read as a missing one.
      {"missing cells short by one", true, {std::nullopt}, 3, {tri(0, 1, 2), tri(2, 1, 0)}, cells + "1 of 2 triangles"},
      {"cells empty", true, {}, 4, kTwo, cells + "0 of 2 triangles"},
      {"points short by one", false, {7, 8, 9}, 4, kTwo, points + "3 of 4 points, and triangle 1 uses point 3"},
      {"points empty", false, {}, 4, kTwo, points + "0 of 4 points, and triangle 0 uses point 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = rendered_with_p(c.triangles, c.point_count, c.values, c.triangle_aligned);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.error);
  }
}

}  // namespace
}  // namespace qvo::geometry
