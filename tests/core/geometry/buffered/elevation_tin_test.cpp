#include "core/geometry/buffered/elevation_tin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/grids/grid_orientation.h"
#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

using fixtures::cached_property;
using Z = std::optional<double>;
using Triangles = std::vector<Triangle>;

constexpr Z kNull = std::nullopt;
const GridOrientation kUnitAxes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

Triangle tri(std::uint64_t a, std::uint64_t b, std::uint64_t c) { return Triangle{{a, b, c}}; }

// A grid of ni x nj nodes whose bound starts at (5, 7).
BufferedVoxet grid(std::int64_t ni, std::int64_t nj, const std::vector<Z>& z, CachedProperties properties = {},
                   const GridOrientation& axes = kUnitAxes, const Point& origin = {}) {
  BufferedPropertyValues<double> values;
  for (const Z& value : z) values.push(value);
  return BufferedVoxet(
      "dem", origin, GridBound{{5, 7, 0}, {5 + ni, 7 + nj, 1}}, axes, std::move(properties),
      {{ObjectAttributeKey{ObjectAttributeKey::Oname{}}, ObjectAttributeValue{ObjectAttributeValue::String{"n"}}}},
      true, std::nullopt, std::move(values));
}

Triangles triangles_of(const BufferedTin& mesh) { return {mesh.get_primitives().begin(), mesh.get_primitives().end()}; }

TEST(ElevationTinTest, RefusesGridsItCannotTriangulate) {
  const std::string zero_width = "Cannot convert an elevation grid with zero width or length to a mesh.";
  const std::string wrong_size = "Elevation data does not correspond to grid size.";
  struct Case {
    std::string name;
    BufferedVoxet voxet;
    std::string expected;
  };
  BufferedVoxet without_values = grid(2, 2, {1, 2, 3, 4});
  without_values.elevation.reset();
  BufferedVoxet huge = grid(2, 2, {1, 2, 3, 4});
  huge.bounds =
      GridBound{{std::numeric_limits<std::int64_t>::min(), 0, 0}, {std::numeric_limits<std::int64_t>::max(), 3, 1}};
  BufferedVoxet inverted = grid(2, 2, {1, 2, 3, 4});
  inverted.bounds = GridBound{{4, 0, 0}, {1, 3, 1}};
  std::vector<Case> cases;
  cases.push_back(
      {"no elevation", std::move(without_values), "Cannot convert voxet to TIN: No elevation data present."});
  cases.push_back({"one node wide", grid(1, 3, {1, 2, 3}), zero_width});
  cases.push_back({"one node long", grid(3, 1, {1, 2, 3}), zero_width});
  cases.push_back({"inverted bound", std::move(inverted), zero_width});
  cases.push_back({"eight values for nine nodes", grid(3, 3, {1, 2, 3, 4, 5, 6, 7, 8}), wrong_size});
  cases.push_back({"extent beyond the integers", std::move(huge), wrong_size});
  cases.push_back({"property of the wrong length",
                   grid(2, 2, {1, 2, 3, 4}, {cached_property<std::int64_t>("depth", {1, 2, 3})}),
                   "Property length and filter list mismatch"});
  for (Case& c : cases) {
    auto mesh = convert_elevation_grid_to_tin(std::move(c.voxet));
    ASSERT_FALSE(mesh.has_value()) << c.name;
    EXPECT_EQ(mesh.error().message(), c.expected) << c.name;
  }
}

// Nodes of a 2 x 2 grid: A = (0, 0), C = (1, 0), B = (0, 1), D = (1, 1),
// stored in that node order A, C, B, D.
TEST(ElevationTinTest, TwoByTwoCellWithMissingCorners) {
  struct Case {
    std::string name;
    std::vector<Z> z;
    std::size_t vertices;
    Triangles triangles;
  };
  const std::vector<Case> cases = {
      {"flat cell splits along A-D", {0, 0, 0, 0}, 4, {tri(0, 2, 3), tri(0, 3, 1)}},
      {"no A", {kNull, 0, 0, 0}, 3, {tri(1, 0, 2)}},
      {"no C", {0, kNull, 0, 0}, 3, {tri(0, 1, 2)}},
      {"no B", {0, 0, kNull, 0}, 3, {tri(0, 1, 2)}},
      {"no D", {0, 0, 0, kNull}, 3, {tri(0, 2, 1)}},
      {"two missing", {0, kNull, kNull, 0}, 2, {}},
  };
  for (const Case& c : cases) {
    auto mesh = convert_elevation_grid_to_tin(grid(2, 2, c.z));
    ASSERT_TRUE(mesh.has_value()) << c.name;
    EXPECT_EQ(mesh->get_points().size(), c.vertices) << c.name;
    EXPECT_EQ(triangles_of(*mesh), c.triangles) << c.name;
  }
}

TEST(ElevationTinTest, DiagonalFollowsTheQuadrilateralTest) {
  // Heights whose rounding makes the B-C split the preferred one.
  const std::vector<double> heights = {0.1, 0.2, 0.3, 0.7, 1.1, 1e-3, 3.3, 1e10};
  std::optional<std::vector<Z>> found;
  for (const double a : heights) {
    for (const double b : heights) {
      for (const double c : heights) {
        for (const double d : heights) {
          if (!found && quadrilateral_distance_ad_is_shorter({0, 0, a}, {0, 1, b}, {1, 0, c}, {1, 1, d})) {
            found = std::vector<Z>{a, c, b, d};
          }
        }
      }
    }
  }
  ASSERT_TRUE(found.has_value());
  auto mesh = convert_elevation_grid_to_tin(grid(2, 2, *found));
  ASSERT_TRUE(mesh.has_value());
  EXPECT_EQ(triangles_of(*mesh), (Triangles{tri(0, 2, 1), tri(2, 3, 1)}));
}

TEST(ElevationTinTest, PlacesNodesFromTheLowerCornerAndKeepsIncludedValues) {
  // Nodes at (origin + i*u) + j*v in x and y, counted from the bound's
  // lower corner (5, 7) without adding it; the origin's z is not used.
  const GridOrientation axes{{2, 0, 9}, {0, 3, 9}, {0, 0, 1}};
  std::vector<Z> z = {1, 2, 3, 4, kNull, 6, 7, 8, 9};
  auto mesh = convert_elevation_grid_to_tin(
      grid(3, 3, z, {cached_property<std::int64_t>("depth", {10, 11, 12, 13, 14, 15, 16, 17, std::nullopt})}, axes,
           Point{100, 200, 50}));
  ASSERT_TRUE(mesh.has_value());
  ASSERT_EQ(mesh->get_points().size(), 8u);
  EXPECT_EQ(mesh->get_points()[0], (Point{100, 200, 1}));
  EXPECT_EQ(mesh->get_points()[4], (Point{104, 203, 6}));
  EXPECT_EQ(mesh->get_points()[7], (Point{104, 206, 9}));
  const auto& values = mesh->get_properties()[0].raw.data.get<std::int64_t>();
  ASSERT_EQ(values->len(), 8u);
  std::vector<std::optional<std::int64_t>> got;
  for (std::size_t k = 0; k < values->len(); ++k) got.push_back(values->value_at(k));
  EXPECT_EQ(got, (std::vector<std::optional<std::int64_t>>{10, 11, 12, 13, 15, 16, 17, std::nullopt}));
  // Four cells around the missing centre: each keeps three corners.
  EXPECT_EQ(mesh->get_primitives().size(), 4u);
  EXPECT_TRUE(mesh->check_primitive_indices().has_value());
  EXPECT_EQ(mesh->get_name(), "dem");
  EXPECT_EQ(mesh->get_origin(), (Point{100, 200, 50}));
  EXPECT_TRUE(mesh->get_temporal_z_axis());
  EXPECT_EQ(std::distance(mesh->object_attributes().begin(), mesh->object_attributes().end()), 1);
}

}  // namespace
}  // namespace qvo::geometry
