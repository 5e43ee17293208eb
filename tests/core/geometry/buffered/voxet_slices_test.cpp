#include "core/geometry/buffered/voxet_slices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

using fixtures::cached_property;
using Triangles = std::vector<Triangle>;
using Segments = std::vector<LineSegment>;

const GridOrientation kUnitAxes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr std::array<GridSlice, 3> kDirections = {GridSlice::Xy, GridSlice::Xz, GridSlice::Yz};

const char* name_of(GridSlice direction) {
  return direction == GridSlice::Xy ? "xy" : (direction == GridSlice::Xz ? "xz" : "yz");
}

const VoxetSlicePack& pack_of(const GridSliceTemplates& templates, GridSlice direction) {
  return direction == GridSlice::Xy ? templates.xy : (direction == GridSlice::Xz ? templates.xz : templates.yz);
}

BufferedVoxet voxet(const GridBound& bound, const GridOrientation& axes = kUnitAxes, const Point& origin = {},
                    CachedProperties properties = {}, ElevationValues elevation = std::nullopt) {
  return BufferedVoxet("cube", origin, bound, axes, std::move(properties), {}, false, std::nullopt,
                       std::move(elevation));
}

GridSliceTemplates convert(BufferedVoxet grid) {
  auto templates = convert_to_meshes(std::move(grid));
  if (!templates) throw std::runtime_error(templates.error().message());
  return std::move(*templates);
}

TEST(VoxetSlicesTest, SlabAndCentreTrianglesInFixedOrder) {
  // Bottom (corner points 0, 2, 4, 6), top (moved points 1, 3, 5, 7), then
  // the sides.
  const Triangles slab = {{{0, 2, 4}}, {{4, 6, 0}}, {{1, 3, 5}}, {{5, 7, 1}}, {{0, 2, 3}}, {{3, 1, 0}},
                          {{4, 6, 7}}, {{7, 5, 4}}, {{0, 1, 7}}, {{7, 6, 0}}, {{2, 4, 5}}, {{5, 3, 2}}};
  const Triangles centre = {{{0, 1, 2}}, {{2, 3, 0}}};
  const auto templates = convert(voxet({{0, 0, 0}, {2, 3, 4}}));
  for (const GridSlice direction : kDirections) {
    const VoxetSlicePack& pack = pack_of(templates, direction);
    EXPECT_EQ(Triangles(pack.slab_mesh.get_primitives().begin(), pack.slab_mesh.get_primitives().end()), slab)
        << name_of(direction);
    EXPECT_EQ(Triangles(pack.centre_mesh.get_primitives().begin(), pack.centre_mesh.get_primitives().end()), centre)
        << name_of(direction);
    EXPECT_TRUE(pack.slab_mesh.check_primitive_indices().has_value());
    EXPECT_TRUE(pack.centre_mesh.check_primitive_indices().has_value());
    EXPECT_TRUE(pack.line_cage.check_primitive_indices().has_value());
  }
}

TEST(VoxetSlicesTest, SlabCentreAndTextureCoordinatesOfEachDirection) {
  // 2 x 3 x 4 cells from lower (1, 2, 3) with steps 2, 3, 5: the lower
  // corner sits at (100, 200, 300) + (2, 6, 15).
  const GridOrientation axes{{2, 0, 0}, {0, 3, 0}, {0, 0, 5}};
  const auto templates = convert(voxet({{1, 2, 3}, {3, 5, 7}}, axes, {100, 200, 300}));
  // The slab's points come in pairs: a corner of the slice's face, then that
  // corner moved one step across the slice.
  struct Case {
    GridSlice direction;
    std::vector<Point> corners;
    Vec3 step;
    std::vector<Point> centre;
    std::vector<SliceTexCoord> corner_tex;
  };
  const std::vector<Case> cases = {
      {GridSlice::Xy,
       {{102, 206, 315}, {106, 206, 315}, {106, 215, 315}, {102, 215, 315}},
       {0, 0, 5},
       {{103, 207.5, 317.5}, {105, 207.5, 317.5}, {105, 213.5, 317.5}, {103, 213.5, 317.5}},
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {GridSlice::Xz,
       {{102, 206, 315}, {106, 206, 315}, {106, 206, 335}, {102, 206, 335}},
       {0, 3, 0},
       {{103, 207.5, 317.5}, {105, 207.5, 317.5}, {105, 207.5, 332.5}, {103, 207.5, 332.5}},
       {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
      {GridSlice::Yz,
       {{102, 206, 315}, {102, 215, 315}, {102, 215, 335}, {102, 206, 335}},
       {2, 0, 0},
       {{103, 207.5, 317.5}, {103, 213.5, 317.5}, {103, 213.5, 332.5}, {103, 207.5, 332.5}},
       {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}},
  };
  for (const Case& c : cases) {
    const VoxetSlicePack& pack = pack_of(templates, c.direction);
    const auto slab = pack.slab_mesh.get_points();
    const auto centre = pack.centre_mesh.get_points();
    std::vector<Point> expected_slab;
    for (const Point& corner : c.corners) expected_slab.insert(expected_slab.end(), {corner, corner + c.step});
    EXPECT_EQ(std::vector<Point>(slab.begin(), slab.end()), expected_slab) << name_of(c.direction);
    EXPECT_EQ(std::vector<Point>(centre.begin(), centre.end()), c.centre) << name_of(c.direction);
    // A moved slab point repeats its corner's coordinate.
    std::vector<SliceTexCoord> slab_tex;
    for (const auto& t : c.corner_tex) slab_tex.insert(slab_tex.end(), {t, t});
    EXPECT_EQ(pack.slab_tex_coords, slab_tex) << name_of(c.direction);
    EXPECT_EQ(pack.centre_tex_coords, c.corner_tex) << name_of(c.direction);
  }
}

TEST(VoxetSlicesTest, UnitCubeGivesOneCentreAndTheTwelveCubeEdges) {
  const auto templates = convert(voxet({{4, 4, 4}, {5, 5, 5}}, kUnitAxes, {0.5, 0.5, 0.5}));
  for (const GridSlice direction : kDirections) {
    const VoxetSlicePack& pack = pack_of(templates, direction);
    EXPECT_EQ(pack.slab_mesh.get_points().size(), 8U);
    EXPECT_EQ(pack.slab_mesh.get_primitives().size(), 12U);
    for (const Point& p : pack.centre_mesh.get_points()) EXPECT_EQ(p, (Point{5, 5, 5})) << name_of(direction);
    EXPECT_EQ(pack.centre_mesh.get_primitives().size(), 2U);
    const auto points = pack.line_cage.get_points();
    EXPECT_EQ(points.size(), 8U) << name_of(direction);
    std::set<std::pair<std::array<double, 3>, std::array<double, 3>>> edges;
    for (const LineSegment& s : pack.line_cage.get_primitives()) {
      const Point& a = points[s.vertices[0]];
      const Point& b = points[s.vertices[1]];
      const Vec3 d = b - a;
      EXPECT_EQ(std::abs(d.u) + std::abs(d.v) + std::abs(d.w), 1.0) << name_of(direction);
      edges.insert(std::minmax(std::array{a.x, a.y, a.z}, std::array{b.x, b.y, b.z}));
    }
    EXPECT_EQ(edges.size(), 12U) << name_of(direction);
  }
}

TEST(VoxetSlicesTest, CageOfTwoCellsInVisitOrder) {
  // Cell (0, 0, 0) brings its eight corners as points 0 to 7; cell
  // (1, 0, 0) reuses points 1, 3, 5, 7 and adds its far corners 8 to 11.
  const auto templates = convert(voxet({{0, 0, 0}, {2, 1, 1}}));
  const std::vector<Point> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1},
                                     {0, 1, 1}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1}};
  const Segments edges = {{{0, 1}},   {{4, 5}}, {{0, 2}},  {{4, 6}},  {{0, 4}},  {{1, 5}}, {{2, 6}},
                          {{6, 7}},   {{2, 3}}, {{1, 8}},  {{5, 10}}, {{1, 3}},  {{5, 7}}, {{9, 11}},
                          {{10, 11}}, {{8, 9}}, {{8, 10}}, {{3, 7}},  {{7, 11}}, {{3, 9}}};
  const auto& cage = templates.xy.line_cage;
  EXPECT_EQ(std::vector<Point>(cage.get_points().begin(), cage.get_points().end()), points);
  EXPECT_EQ(Segments(cage.get_primitives().begin(), cage.get_primitives().end()), edges);
}

// The grid lines of the two planes c = 0 and c = 1 of a direction, plus
// the normal edge at every rim node, as pairs of unit-grid positions.
using Edge = std::pair<std::array<double, 3>, std::array<double, 3>>;
std::set<Edge> expected_cage(GridSlice direction, const SliceExtents& n) {
  const int a = direction == GridSlice::Yz ? 1 : 0;
  const int b = direction == GridSlice::Xy ? 1 : 2;
  const int c = 3 - a - b;
  const std::array<std::uint64_t, 3> ext = {n.nx, n.ny, n.nz};
  const auto at = [&](std::uint64_t pa, std::uint64_t pb, std::uint64_t pc) {
    std::array<double, 3> p{};
    p[a] = static_cast<double>(pa);
    p[b] = static_cast<double>(pb);
    p[c] = static_cast<double>(pc);
    return p;
  };
  std::set<Edge> edges;
  for (std::uint64_t pc = 0; pc < 2; ++pc) {
    for (std::uint64_t pa = 0; pa <= ext[a]; ++pa) {
      for (std::uint64_t pb = 0; pb <= ext[b]; ++pb) {
        if (pa < ext[a]) edges.insert(std::minmax(at(pa, pb, pc), at(pa + 1, pb, pc)));
        if (pb < ext[b]) edges.insert(std::minmax(at(pa, pb, pc), at(pa, pb + 1, pc)));
        const bool rim = pa == 0 || pa == ext[a] || pb == 0 || pb == ext[b];
        if (pc == 0 && rim) edges.insert(std::minmax(at(pa, pb, 0), at(pa, pb, 1)));
      }
    }
  }
  return edges;
}

TEST(VoxetSlicesTest, CagesHoldEachBoundaryLineOnceAlongEveryAxis) {
  const std::vector<SliceExtents> sizes = {{1, 1, 1}, {2, 3, 4}, {3, 1, 2}, {1, 5, 1}, {4, 4, 1}};
  for (const SliceExtents& n : sizes) {
    const auto lower = PointI64{-2, 7, 1};
    const auto templates =
        convert(voxet({lower,
                       {lower.x + static_cast<std::int64_t>(n.nx), lower.y + static_cast<std::int64_t>(n.ny),
                        lower.z + static_cast<std::int64_t>(n.nz)}},
                      kUnitAxes, {2, -7, -1}));
    for (const GridSlice direction : kDirections) {
      const std::string label = std::string(name_of(direction)) + " " + std::to_string(n.nx) + "x" +
                                std::to_string(n.ny) + "x" + std::to_string(n.nz);
      const auto& cage = pack_of(templates, direction).line_cage;
      const auto points = cage.get_points();
      // Each node once.
      std::set<std::array<double, 3>> distinct;
      for (const Point& p : points) distinct.insert({p.x, p.y, p.z});
      EXPECT_EQ(distinct.size(), points.size()) << label;
      // Each edge once, and exactly the expected ones.
      std::set<Edge> edges;
      for (const LineSegment& s : cage.get_primitives()) {
        const Point& p = points[s.vertices[0]];
        const Point& q = points[s.vertices[1]];
        edges.insert(std::minmax(std::array{p.x, p.y, p.z}, std::array{q.x, q.y, q.z}));
      }
      EXPECT_EQ(edges.size(), cage.get_primitives().size()) << label;
      EXPECT_EQ(edges, expected_cage(direction, n)) << label;
    }
  }
}

// The cage as the line-by-line description builds it: every boundary cell
// in k, j, i order, a hash map per direction keyed by the node's vertex
// index x + (y + z*(ny+1))*(nx+1).
std::array<BufferedMultiLine, 3> literal_cages(const SliceExtents& n, const GridOrientation& axes, const Point& base) {
  std::array<BufferedMultiLine, 3> cages;
  std::array<std::unordered_map<std::uint64_t, std::uint64_t>, 3> maps;
  for (std::uint64_t k = 0; k < n.nz; ++k) {
    for (std::uint64_t j = 0; j < n.ny; ++j) {
      for (std::uint64_t i = 0; i < n.nx; ++i) {
        const std::array<bool, 3> in_layer = {k == 0, j == 0, i == 0};
        for (std::size_t d = 0; d < 3; ++d) {
          if (!in_layer[d]) continue;
          std::array<std::uint64_t, 8> corners{};
          for (std::uint64_t c = 0; c < 8; ++c) {
            const std::uint64_t x = i + (c & 1);
            const std::uint64_t y = j + ((c >> 1) & 1);
            const std::uint64_t z = k + ((c >> 2) & 1);
            const std::uint64_t vertex = x + (y + z * (n.ny + 1)) * (n.nx + 1);
            auto [slot, added] = maps[d].try_emplace(vertex, cages[d].get_points().size());
            if (added) {
              cages[d].push_point(
                  ((base + axes.u_direction * static_cast<double>(x)) + axes.v_direction * static_cast<double>(y)) +
                  axes.w_direction * static_cast<double>(z));
            }
            corners[c] = slot->second;
          }
          push_lines(kDirections[d], i, j, k, corners, cages[d], n);
        }
      }
    }
  }
  return cages;
}

TEST(VoxetSlicesTest, CagesMatchTheCellByCellWalkOnRandomGrids) {
  std::mt19937_64 random(20261217);
  std::uniform_int_distribution<std::int64_t> extent(0, 6);
  std::uniform_int_distribution<std::int64_t> offset(-50, 50);
  std::uniform_real_distribution<double> step(-3.0, 3.0);
  for (int round = 0; round < 60; ++round) {
    const PointI64 lower{offset(random), offset(random), offset(random)};
    const SliceExtents n{static_cast<std::uint64_t>(extent(random)), static_cast<std::uint64_t>(extent(random)),
                         static_cast<std::uint64_t>(extent(random))};
    const GridOrientation axes{{step(random), step(random), step(random)},
                               {step(random), step(random), step(random)},
                               {step(random), step(random), step(random)}};
    const Point origin{step(random) * 1000, step(random) * 1000, step(random) * 1000};
    const GridBound bound{lower,
                          {lower.x + static_cast<std::int64_t>(n.nx), lower.y + static_cast<std::int64_t>(n.ny),
                           lower.z + static_cast<std::int64_t>(n.nz)}};
    const auto templates = convert(voxet(bound, axes, origin));
    const auto literal = literal_cages(n, axes, axes.grid_point_to_real_point(origin, lower));
    for (std::size_t d = 0; d < 3; ++d) {
      const auto& cage = pack_of(templates, kDirections[d]).line_cage;
      const auto points = cage.get_points();
      const auto expected_points = literal[d].get_points();
      EXPECT_EQ(std::vector<Point>(points.begin(), points.end()),
                std::vector<Point>(expected_points.begin(), expected_points.end()))
          << "round " << round << " " << name_of(kDirections[d]);
      const auto segments = cage.get_primitives();
      const auto expected_segments = literal[d].get_primitives();
      EXPECT_EQ(Segments(segments.begin(), segments.end()),
                Segments(expected_segments.begin(), expected_segments.end()))
          << "round " << round << " " << name_of(kDirections[d]);
    }
  }
}

TEST(VoxetSlicesTest, MeshesCarryNameOriginAndFlagButNoValues) {
  // 2 x 2 x 2 cells with a cell property: the templates sample nothing, so
  // the property stays behind with the voxet; so do the attributes.
  std::vector<std::optional<double>> values;
  for (int c = 0; c < 8; ++c) values.emplace_back(0.1 * c);
  const GridOrientation axes{{1, 1, 0}, {-1, 1, 0}, {0, 0, 2}};
  BufferedVoxet grid(
      "rock", {10, 20, 30}, GridBound{{3, 3, 3}, {5, 5, 5}}, axes, {cached_property<double>("porosity", values, true)},
      {{ObjectAttributeKey{ObjectAttributeKey::Oname{}}, ObjectAttributeValue{ObjectAttributeValue::String{"r"}}}},
      true, std::nullopt, std::nullopt);
  const auto templates = convert(std::move(grid));
  EXPECT_EQ(templates.orientation, axes);
  EXPECT_EQ(templates.bound, (GridBound{{0, 0, 0}, {2, 2, 2}}));
  for (const GridSlice direction : kDirections) {
    const VoxetSlicePack& pack = pack_of(templates, direction);
    for (const CommonData* data : {&pack.slab_mesh.metadata, &pack.centre_mesh.metadata, &pack.line_cage.metadata}) {
      EXPECT_EQ(data->name, "rock") << name_of(direction);
      EXPECT_EQ(data->origin, (Point{10, 20, 30})) << name_of(direction);
      EXPECT_TRUE(data->temporal_z_axis) << name_of(direction);
      EXPECT_TRUE(data->properties.empty()) << name_of(direction);
      EXPECT_TRUE(data->attributes.empty()) << name_of(direction);
    }
  }
}

TEST(VoxetSlicesTest, GridsWithoutCellsGiveSlabsAndEmptyCages) {
  const auto templates = convert(voxet({{0, 0, 0}, {3, 0, 2}}));
  EXPECT_EQ(templates.bound, (GridBound{{0, 0, 0}, {3, 0, 2}}));
  for (const GridSlice direction : kDirections) {
    const VoxetSlicePack& pack = pack_of(templates, direction);
    EXPECT_EQ(pack.slab_mesh.get_points().size(), 8U);
    EXPECT_EQ(pack.centre_mesh.get_points().size(), 4U);
    EXPECT_TRUE(pack.line_cage.get_points().empty()) << name_of(direction);
    EXPECT_TRUE(pack.line_cage.get_primitives().empty()) << name_of(direction);
  }
}

TEST(VoxetSlicesTest, RefusedGrids) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kBig = std::int64_t{1} << 40;
  BufferedPropertyValues<double> heights;
  heights.push(1.0);
  heights.push(std::nullopt);
  BufferedPropertyValues<double> no_heights;
  no_heights.push(std::nullopt);
  struct Case {
    std::string name;
    GridBound bound;
    ElevationValues elevation;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"elevation grid", {{0, 0, 0}, {2, 1, 1}}, heights, "Elevation grids cannot be turned to Grid Slices."},
      {"elevation grid without values",
       {{0, 0, 0}, {1, 1, 1}},
       no_heights,
       "Elevation grids cannot be turned to Grid Slices."},
      {"extent past a signed index",
       {{kMin, 0, 0}, {1, 1, 1}},
       std::nullopt,
       "Grid of 9223372036854775809 x 1 x 1 cells is too large to be turned to Grid Slices."},
      {"xy cage node count past 64 bits",
       {{0, 0, 0}, {kBig, kBig, 1}},
       std::nullopt,
       "Grid of 1099511627776 x 1099511627776 x 1 cells is too large to be turned to Grid Slices."},
      {"yz cage node count past 64 bits",
       {{0, 0, 0}, {1, kBig, kBig}},
       std::nullopt,
       "Grid of 1 x 1099511627776 x 1099511627776 cells is too large to be turned to Grid Slices."},
  };
  for (const Case& c : cases) {
    const auto templates = convert_to_meshes(voxet(c.bound, kUnitAxes, {}, {}, c.elevation));
    ASSERT_FALSE(templates.has_value()) << c.name;
    EXPECT_EQ(templates.error().message(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qvo::geometry
