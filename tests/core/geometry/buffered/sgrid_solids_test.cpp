#include "core/geometry/buffered/sgrid_solids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/buffered/cached_property_ops.h"
#include "core/geometry/errors/error.h"
#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

using Doubles = std::vector<std::optional<double>>;
using Ints = std::vector<std::optional<std::int64_t>>;
using fixtures::cached_property;
using fixtures::cached_values;

// Node (i, j, k) of the bound at position (10i, 10j, 10k) relative to the
// bound's lower corner, in node order.
std::vector<Point> lattice(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  std::vector<Point> points;
  for (std::int64_t k = 0; k < nz; ++k) {
    for (std::int64_t j = 0; j < ny; ++j) {
      for (std::int64_t i = 0; i < nx; ++i) points.push_back(Point{10.0 * i, 10.0 * j, 10.0 * k});
    }
  }
  return points;
}

struct GridShape {
  PointI64 lower{0, 0, 0};
  PointI64 extents{2, 2, 2};
  PropAlignment alignment = PropAlignment::Cell;
  CachedProperties properties{};
  bool with_node_flags = false;
};

BufferedSGrid make_grid(GridShape shape) {
  const GridBound bound{
      shape.lower, {shape.lower.x + shape.extents.x, shape.lower.y + shape.extents.y, shape.lower.z + shape.extents.z}};
  CommonData metadata(
      "solid", Point{1, 2, 3}, std::move(shape.properties),
      {{ObjectAttributeKey{ObjectAttributeKey::Oname{}}, ObjectAttributeValue{ObjectAttributeValue::String{"grid"}}}},
      true);
  auto grid = BufferedSGrid::create(std::move(metadata), bound,
                                    SharedList<Point>(lattice(shape.extents.x, shape.extents.y, shape.extents.z)),
                                    std::nullopt, shape.with_node_flags, BufferedSplitNodes(), {}, shape.alignment);
  if (!grid) throw std::runtime_error(grid.error().message());
  return std::move(*grid);
}

std::array<std::uint8_t, 4> word_bytes(std::uint32_t word) {
  return {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
          static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

// One flag word per node: word(n) for node n.
template <class F>
void add_flags(BufferedSGrid& grid, F word) {
  for (std::size_t n = 0; n < grid.points->size(); ++n) {
    ASSERT_TRUE(grid.add_node_flags_for_next_vertex(word_bytes(word(n))).has_value());
  }
}

std::array<bool, 8> slots(std::initializer_list<std::size_t> served) {
  std::array<bool, 8> out{};
  for (const std::size_t s : served) out[s] = true;
  return out;
}

std::vector<std::uint32_t> flag_words(const BufferedNodeFlags& flags) {
  const auto bytes = flags.flag_data();
  std::vector<std::uint32_t> out;
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    out.push_back((std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                  (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]});
  }
  return out;
}

std::vector<std::size_t> cells_of(const BufferedSplitFace& face) {
  std::vector<std::size_t> out;
  for (const CellFace& entry : face) out.push_back(entry.cell_index);
  return out;
}

std::vector<Point> points_of(const BufferedMesh<Tetrahedron>& mesh) {
  return {mesh.get_points().begin(), mesh.get_points().end()};
}

Tetrahedron tet(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) { return {{a, b, c, d}}; }

// The corner numbers of the tetrahedra of one cell.
const std::vector<Tetrahedron> kSixTetras = {tet(0, 1, 5, 7), tet(0, 5, 4, 7), tet(0, 2, 3, 7),
                                             tet(0, 3, 1, 7), tet(0, 4, 6, 7), tet(0, 6, 2, 7)};
const std::vector<Tetrahedron> kFiveTetras = {tet(0, 2, 3, 6), tet(3, 6, 5, 0), tet(0, 4, 6, 5), tet(6, 5, 7, 3),
                                              tet(0, 3, 1, 5)};

// ---------------------------------------------------------------- solids

TEST(SGridSolidTest, OneCellGivesEightPointsAndItsTetrahedra) {
  struct Case {
    bool six;
    const std::vector<Tetrahedron>& tetras;
  };
  for (const Case& c : {Case{true, kSixTetras}, Case{false, kFiveTetras}}) {
    SCOPED_TRACE(c.six ? "six" : "five");
    auto solid =
        convert_to_solid(make_grid({.properties = {cached_property<double>("porosity", {0.25}, true),
                                                   cached_property<std::int64_t>("facies", {std::nullopt}, true)}}),
                         true, c.six);
    ASSERT_TRUE(solid.has_value()) << solid.error().message();
    // The corners of the only cell, in corner order, are the nodes in order.
    EXPECT_EQ(points_of(*solid), lattice(2, 2, 2));
    EXPECT_EQ(std::vector<Tetrahedron>(solid->get_primitives().begin(), solid->get_primitives().end()), c.tetras);
    ASSERT_TRUE(solid->check_primitive_indices().has_value());

    // Every tetrahedron carries its cell's values; alignment kept.
    const auto& properties = solid->metadata.properties;
    ASSERT_EQ(properties.size(), 2U);
    EXPECT_EQ(properties[0].raw.name, "porosity");
    EXPECT_TRUE(properties[0].primitive_aligned);
    EXPECT_EQ(cached_values<double>(properties[0]), Doubles(c.tetras.size(), 0.25));
    EXPECT_EQ(cached_values<std::int64_t>(properties[1]), Ints(c.tetras.size(), std::nullopt));

    EXPECT_EQ(solid->get_name(), "solid");
    EXPECT_EQ(solid->get_origin(), (Point{1, 2, 3}));
    EXPECT_TRUE(solid->get_temporal_z_axis());
    EXPECT_EQ(solid->metadata.attributes.size(), 1U);
  }
  auto bare = convert_to_solid(make_grid({.properties = {cached_property<double>("p", {1.0}, true)}}), false, true);
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->metadata.properties.empty());
  EXPECT_EQ(bare->get_primitives().size(), 6U);
}

TEST(SGridSolidTest, NodeAlignedGridsAreRefused) {
  auto solid = convert_to_solid(make_grid({.alignment = PropAlignment::Point}), true, true);
  ASSERT_FALSE(solid.has_value());
  EXPECT_EQ(solid.error().message(), "It is currently not possible to create this output for point-based properties.");
  ASSERT_TRUE((qvo::geometry::error_of(solid.error()) != nullptr));
  EXPECT_NE(qvo::geometry::error_of(solid.error())->get_if<Error::InvalidSGridPropertyOutputType>(), nullptr);
}

TEST(SGridSolidTest, NeighbouringCellsShareTheirNodes) {
  // Nodes i + 3j + 6k; cell 0 numbers its corners 0..7, cell 1 reuses the
  // four nodes of the shared face (1, 4, 7, 10 -> points 1, 3, 5, 7).
  auto solid = convert_to_solid(
      make_grid({.extents = {3, 2, 2}, .properties = {cached_property<double>("p", {1, 2}, true)}}), true, true);
  ASSERT_TRUE(solid.has_value());
  EXPECT_EQ(solid->get_points().size(), 12U);
  ASSERT_EQ(solid->get_primitives().size(), 12U);
  // Cell 1: c0..c7 = points 1, 8, 3, 9, 5, 10, 7, 11.
  EXPECT_EQ(solid->get_primitives()[6], tet(1, 8, 10, 11));
  EXPECT_EQ(solid->get_primitives()[11], tet(1, 7, 3, 11));
  EXPECT_EQ(solid->get_points()[8], (Point{20, 0, 0}));
  EXPECT_EQ(cached_values<double>(solid->metadata.properties[0]), (Doubles{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
}

TEST(SGridSolidTest, CollapsedCellsAddNothing) {
  auto grid = make_grid(
      {.extents = {3, 2, 2}, .properties = {cached_property<double>("p", {1, 2}, true)}, .with_node_flags = true});
  add_flags(grid, [](std::size_t n) { return n == 0 ? SGridFlags::DEAD_CELL.mask : 0U; });
  auto solid = convert_to_solid(std::move(grid), true, false);
  ASSERT_TRUE(solid.has_value());
  // Nodes 0, 3, 6 and 9 belong to cell 0 alone.
  const std::vector<Point> expected = {{10, 0, 0},  {20, 0, 0},  {10, 10, 0},  {20, 10, 0},
                                       {10, 0, 10}, {20, 0, 10}, {10, 10, 10}, {20, 10, 10}};
  EXPECT_EQ(points_of(*solid), expected);
  EXPECT_EQ(std::vector<Tetrahedron>(solid->get_primitives().begin(), solid->get_primitives().end()), kFiveTetras);
  EXPECT_EQ(cached_values<double>(solid->metadata.properties[0]), Doubles(5, 2.0));
}

TEST(SGridSolidTest, SplitNodesGiveOnePointPerNodeAndCorner) {
  // A fault between the two cells of a 3 x 2 x 2 grid: the right cell
  // (cell 1) sees the fault nodes 1, 4, 7, 10 one unit lower. The split
  // node of node 1 serves both its cells (slots 0 and 1), the others only
  // cell 1 (slots 2, 4, 6).
  auto grid = make_grid({.extents = {3, 2, 2}});
  ASSERT_TRUE(grid.add_split_node({1, {10, 0, -1}, slots({0, 1})}).has_value());
  ASSERT_TRUE(grid.add_split_node({4, {10, 10, -1}, slots({2})}).has_value());
  ASSERT_TRUE(grid.add_split_node({7, {10, 0, 9}, slots({4})}).has_value());
  ASSERT_TRUE(grid.add_split_node({10, {10, 10, 9}, slots({6})}).has_value());
  auto solid = convert_to_solid(std::move(grid), false, true);
  ASSERT_TRUE(solid.has_value());

  // clang-format off
  const std::vector<Point> expected = {
      // cell 0: node 1 from its split node (slot 1), the rest plain
      {0, 0, 0}, {10, 0, -1}, {0, 10, 0}, {10, 10, 0}, {0, 0, 10}, {10, 0, 10}, {0, 10, 10}, {10, 10, 10},
      // cell 1: the same split node again as corner 0 (a point of its own),
      // the other fault nodes from their split nodes, nodes 2, 5, 8, 11 plain
      {10, 0, -1}, {20, 0, 0}, {10, 10, -1}, {20, 10, 0}, {10, 0, 9}, {20, 0, 10}, {10, 10, 9}, {20, 10, 10}};
  // clang-format on
  EXPECT_EQ(points_of(*solid), expected);
  ASSERT_EQ(solid->get_primitives().size(), 12U);
  EXPECT_EQ(solid->get_primitives()[0], tet(0, 1, 5, 7));
  EXPECT_EQ(solid->get_primitives()[6], tet(8, 9, 13, 15));
  EXPECT_EQ(solid->get_primitives()[9], tet(8, 11, 9, 15));
}

TEST(SGridSolidTest, GridsShortOfDataFailInsteadOfReadingPastThem) {
  struct Case {
    const char* name;
    GridShape shape;
    std::size_t drop_points;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"property shorter than the cells",
       {.extents = {3, 2, 2}, .properties = {cached_property<double>("p", {1}, true)}},
       0,
       "Invalid SGrid: property \"p\" has no value for cell 1"},
      // 11 positions for 12 nodes: cell 0 is whole, cell 1 misses corner 7.
      {"positions missing", {.extents = {3, 2, 2}}, 1, "Invalid SGrid: corner 7 of cell 1 has no node position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = make_grid(c.shape);
    grid.points_mut().resize(grid.points->size() - c.drop_points);
    auto solid = convert_to_solid(std::move(grid), true, true);
    ASSERT_FALSE(solid.has_value());
    EXPECT_EQ(solid.error().message(), c.message);
    ASSERT_TRUE((qvo::geometry::error_of(solid.error()) != nullptr));
    EXPECT_NE(qvo::geometry::error_of(solid.error())->get_if<Error::InvalidSGrid>(), nullptr);
  }
}

// ---------------------------------------------------------------- trimming

BoundingBox axis_box(const Point& low, const Point& high) {
  return BoundingBox{low, {high.x - low.x, 0, 0}, {0, high.y - low.y, 0}, {0, 0, high.z - low.z}};
}

TEST(SGridTrimTest, BoxesThatKeepTheRangeChangeNothing) {
  // The whole grid inside; and every node but the centre one inside,
  // whose range is still the whole grid.
  auto grid = make_grid({.extents = {3, 3, 3}, .properties = {cached_property<double>("p", Doubles(8, 1.0), true)}});
  grid.points_mut()[13] = Point{1000, 1000, 1000};
  for (const BoundingBox& box : {axis_box({-1, -1, -1}, {1001, 1001, 1001}), axis_box({0, 0, 0}, {20, 20, 20})}) {
    const Point* before = grid.points->data();
    trim_sgrid_to_bbox(grid, box);
    EXPECT_EQ(grid.bounds, (GridBound{{0, 0, 0}, {3, 3, 3}}));
    EXPECT_EQ(grid.points->data(), before);
    EXPECT_EQ(len(grid.metadata.properties[0]), 8U);
  }
}

TEST(SGridTrimTest, OneNodeInsideLeavesThatNode) {
  auto grid = make_grid({.lower = {10, 20, 30},
                         .extents = {3, 3, 3},
                         .properties = {cached_property<double>("p", Doubles(8, 1.0), true)},
                         .with_node_flags = true});
  add_flags(grid, [](std::size_t n) { return static_cast<std::uint32_t>(n); });
  // Node (11, 21, 31) is node 13 at (10, 10, 10).
  ASSERT_TRUE(grid.add_split_node({13, {10, 10, 9}, slots({0, 1})}).has_value());
  ASSERT_TRUE(grid.add_split_node({12, {0, 10, 9}, slots({0})}).has_value());
  trim_sgrid_to_bbox(grid, axis_box({9, 9, 9}, {11, 11, 11}));

  EXPECT_EQ(grid.bounds, (GridBound{{11, 21, 31}, {12, 22, 32}}));
  EXPECT_EQ(*grid.points, (std::vector<Point>{{10, 10, 10}}));
  EXPECT_EQ(grid.split_nodes.nodes(), (BufferedSplitNodes::List{{0, {10, 10, 9}, slots({0, 1})}}));
  ASSERT_TRUE(grid.flags.has_value());
  EXPECT_EQ(flag_words(*grid.flags), std::vector<std::uint32_t>{13});
  // A single node bounds no cell.
  EXPECT_EQ(len(grid.metadata.properties[0]), 0U);
  EXPECT_TRUE(grid.collapsed_cells().empty());
}

// A faulted 4 x 3 x 2 grid (nodes i + 4j + 12k, cells i + 3j) cut to the
// nodes with i >= 1 and j <= 1: survivors 1 2 3 5 6 7 13 14 15 17 18 19.
struct FaultedSGridTrimTest : ::testing::Test {
  static BufferedSGrid build(PropAlignment alignment, CachedProperties properties) {
    auto grid = make_grid(
        {.extents = {4, 3, 2}, .alignment = alignment, .properties = std::move(properties), .with_node_flags = true});
    add_flags(grid, [](std::size_t n) { return 0x100U + static_cast<std::uint32_t>(n); });
    auto region_flags = RegionFlags::from_metadata({Region{"upper", 0}}, 1, 0, 8);
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t n = 0; n < 24; ++n) bytes.push_back(n);
    region_flags->add_flag_data_unchecked(std::move(bytes));
    grid.region_flags = std::move(*region_flags);
    // Stored out of node order; node 4 does not survive.
    for (const auto& [node, z] :
         std::vector<std::pair<std::size_t, double>>{{17, 1.0}, {2, 2.0}, {6, 3.0}, {2, 4.0}, {4, 5.0}}) {
      EXPECT_TRUE(grid.add_split_node({node, {0, 0, z}, slots({0})}).has_value());
    }
    // Face entries count a cell by its corner-0 node.
    const std::size_t f1 = grid.add_split_face(4, true, "F1");
    for (const auto& [cell, orientation] :
         std::vector<std::pair<std::size_t, FaceOrientation>>{{1, FaceOrientation::UPlus},
                                                              {0, FaceOrientation::UPlus},
                                                              {5, FaceOrientation::UPlus},
                                                              {6, FaceOrientation::VMinus}}) {
      EXPECT_TRUE(grid.add_cell_to_split_face(f1, cell, orientation).has_value());
    }
    const std::size_t f2 = grid.add_split_face(1, false, "F2");
    EXPECT_TRUE(grid.add_cell_to_split_face(f2, 4, FaceOrientation::WPlus).has_value());
    return grid;
  }
  static BoundingBox box() { return axis_box({5, -5, -5}, {35, 15, 15}); }
  const std::vector<std::uint64_t> survivors = {1, 2, 3, 5, 6, 7, 13, 14, 15, 17, 18, 19};
};

TEST_F(FaultedSGridTrimTest, TrimRenumbersNodesSplitNodesAndFaces) {
  auto grid = build(PropAlignment::Cell, {cached_property<std::int64_t>("cell", {0, 1, 2, 3, 4, 5}, true)});
  const BufferedSGrid copy = grid;
  trim_sgrid_to_bbox(grid, box());

  // A copy made before keeps every list it shared with the grid.
  EXPECT_EQ(copy.points->size(), 24U);
  EXPECT_EQ(copy.flags->count(), 24U);
  EXPECT_EQ(copy.split_nodes.size(), 5U);
  EXPECT_EQ(copy.split_faces[0].size(), 4U);
  EXPECT_EQ(len(copy.metadata.properties[0]), 6U);

  EXPECT_EQ(grid.bounds, (GridBound{{1, 0, 0}, {4, 2, 2}}));
  const std::vector<Point> all = lattice(4, 3, 2);
  std::vector<Point> expected_points;
  std::vector<std::uint32_t> expected_words;
  std::vector<std::uint8_t> expected_regions;
  for (const std::uint64_t old : survivors) {
    expected_points.push_back(all[old]);
    expected_words.push_back(0x100U + static_cast<std::uint32_t>(old));
    expected_regions.push_back(static_cast<std::uint8_t>(old));
  }
  EXPECT_EQ(*grid.points, expected_points);
  EXPECT_EQ(flag_words(*grid.flags), expected_words);
  ASSERT_TRUE(grid.region_flags.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(grid.region_flags->flag_data().begin(), grid.region_flags->flag_data().end()),
            expected_regions);
  EXPECT_EQ(grid.region_flags->regions(), (std::vector<Region>{{"upper", 0}}));

  // Split nodes: node 2 -> 1 (both, in stored order), 6 -> 4, 17 -> 9.
  EXPECT_EQ(grid.split_nodes.nodes(), (BufferedSplitNodes::List{{1, {0, 0, 2}, slots({0})},
                                                                {1, {0, 0, 4}, slots({0})},
                                                                {4, {0, 0, 3}, slots({0})},
                                                                {9, {0, 0, 1}, slots({0})}}));
  ASSERT_TRUE(grid.split_nodes.values_at_vertex(1).has_value());
  EXPECT_EQ(grid.split_nodes.values_at_vertex(1)->size(), 2U);

  // Face entries: corner-0 node 1 -> 0, 0 dropped, 5 -> 3, 6 -> 4; F2's
  // only entry (node 4) is dropped, the face stays.
  ASSERT_EQ(grid.split_faces.size(), 2U);
  EXPECT_EQ(grid.split_faces[0].name, "F1");
  EXPECT_TRUE(grid.split_faces[0].sided);
  EXPECT_EQ(cells_of(grid.split_faces[0]), (std::vector<std::size_t>{0, 3, 4}));
  EXPECT_EQ(grid.split_faces[0].at(2).face_orientation, FaceOrientation::VMinus);
  EXPECT_EQ(grid.split_faces[1].name, "F2");
  EXPECT_FALSE(grid.split_faces[1].sided);
  EXPECT_EQ(grid.split_faces[1].size(), 0U);
  // The renumbered entries still name the same faces: entry 0 (old node 1)
  // is now node 0 at grid point (1, 0, 0), its U face the same four
  // positions as before the cut.
  EXPECT_EQ(grid.bounds.index_to_gridpoint(0), (PointI64{1, 0, 0}));
  const auto face_points = grid.split_faces[0].at(0).convert_to_points(grid.bounds, *grid.points);
  ASSERT_TRUE(face_points.has_value());
  EXPECT_EQ(*face_points, (std::vector<Point>{{10, 0, 0}, {20, 0, 0}, {10, 10, 0}, {20, 10, 0}}));
  // Entry 1 (old node 5, now 3) keeps its grid point (1, 1, 0), although
  // its cell reaches beyond the cut range: entries go by their corner-0
  // node alone.
  EXPECT_EQ(grid.bounds.index_to_gridpoint(3), (PointI64{1, 1, 0}));

  // Cells 1 and 2 (j = 0) have all corners in the new range.
  EXPECT_EQ(cached_values<std::int64_t>(grid.metadata.properties[0]), (Ints{1, 2}));
  auto solid = convert_to_solid(std::move(grid), true, true);
  ASSERT_TRUE(solid.has_value());
  EXPECT_EQ(solid->get_primitives().size(), 12U);
}

TEST_F(FaultedSGridTrimTest, TrimKeepsTheSurvivingNodesValues) {
  Ints values;
  for (std::int64_t n = 0; n < 24; ++n) values.push_back(n);
  auto grid = build(PropAlignment::Point, {cached_property<std::int64_t>("node", values, false)});
  trim_sgrid_to_bbox(grid, box());
  Ints expected;
  for (const std::uint64_t old : survivors) expected.push_back(static_cast<std::int64_t>(old));
  EXPECT_EQ(cached_values<std::int64_t>(grid.metadata.properties[0]), expected);

  // A short property keeps what it has of the surviving values.
  auto short_grid = build(PropAlignment::Point,
                          {cached_property<std::int64_t>("node", Ints(values.begin(), values.begin() + 7), false)});
  trim_sgrid_to_bbox(short_grid, box());
  EXPECT_EQ(cached_values<std::int64_t>(short_grid.metadata.properties[0]), (Ints{1, 2, 3, 5, 6}));
}

TEST_F(FaultedSGridTrimTest, NoNodeInsideGivesAnEmptyGrid) {
  auto grid = build(PropAlignment::Cell, {cached_property<std::int64_t>("cell", {0, 1, 2, 3, 4, 5}, true)});
  trim_sgrid_to_bbox(grid, axis_box({100, 100, 100}, {200, 200, 200}));

  // The empty range at the old lower corner, never an inverted one.
  EXPECT_EQ(grid.bounds, (GridBound{{0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(grid.bounds.element_count(), std::optional<std::uint64_t>(0));
  EXPECT_TRUE(grid.points->empty());
  EXPECT_TRUE(grid.split_nodes.empty());
  ASSERT_EQ(grid.split_faces.size(), 2U);
  EXPECT_EQ(grid.split_faces[0].name, "F1");
  EXPECT_EQ(grid.split_faces[0].size(), 0U);
  ASSERT_TRUE(grid.flags.has_value());
  EXPECT_EQ(grid.flags->count(), 0U);
  EXPECT_EQ(grid.flags->flag_esize(), 4U);
  ASSERT_TRUE(grid.region_flags.has_value());
  EXPECT_EQ(grid.region_flags->len(), 0U);
  EXPECT_EQ(grid.region_flags->regions().size(), 1U);
  EXPECT_EQ(len(grid.metadata.properties[0]), 0U);

  // The empty grid stays empty and still converts.
  trim_sgrid_to_bbox(grid, box());
  EXPECT_EQ(grid.bounds, (GridBound{{0, 0, 0}, {0, 0, 0}}));
  EXPECT_TRUE(grid.collapsed_cells().empty());
  auto solid = convert_to_solid(std::move(grid), true, true);
  ASSERT_TRUE(solid.has_value());
  EXPECT_TRUE(solid->get_points().empty());
  EXPECT_TRUE(solid->get_primitives().empty());
}

// Two grids hold the same nodes, topology, flags and values.
void expect_same_grid(const BufferedSGrid& a, const BufferedSGrid& b) {
  EXPECT_EQ(a.bounds, b.bounds);
  EXPECT_EQ(*a.points, *b.points);
  EXPECT_EQ(a.split_nodes.nodes(), b.split_nodes.nodes());
  EXPECT_EQ(a.split_faces, b.split_faces);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.region_flags, b.region_flags);
  ASSERT_EQ(a.metadata.properties.size(), b.metadata.properties.size());
  for (std::size_t p = 0; p < a.metadata.properties.size(); ++p) {
    const CachedProperty& x = a.metadata.properties[p];
    const CachedProperty& y = b.metadata.properties[p];
    ASSERT_EQ(len(x), len(y));
    for (std::size_t i = 0; i < len(x); ++i) EXPECT_EQ(nth(x, i), nth(y, i));
  }
}

TEST(SGridTrimTest, AgreesWithTheStepByStepCutOnRandomGrids) {
  std::mt19937 random(20261217);
  const auto uniform = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  const auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  // Rounds that left the grid as it was, emptied it, or cut it.
  std::array<int, 3> outcomes{};
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const PointI64 extents{uniform(1, 4), uniform(1, 4), uniform(1, 4)};
    const auto nodes = static_cast<std::size_t>(extents.x * extents.y * extents.z);
    const bool cells = uniform(0, 1) == 1;
    const std::size_t elements =
        cells ? static_cast<std::size_t>((extents.x - 1) * (extents.y - 1) * (extents.z - 1)) : nodes;
    Ints values;
    const auto value_count = static_cast<std::int64_t>(elements) + uniform(-2, 1);
    for (std::int64_t v = 0; v < value_count; ++v) values.push_back(v);
    auto grid = make_grid({.lower = {uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)},
                           .extents = extents,
                           .alignment = cells ? PropAlignment::Cell : PropAlignment::Point,
                           .properties = {cached_property<std::int64_t>("v", values, cells)},
                           .with_node_flags = uniform(0, 1) == 1});
    for (Point& p : grid.points_mut()) p = Point{p.x + real(-4, 4), p.y + real(-4, 4), p.z + real(-4, 4)};
    if (uniform(0, 4) == 0) grid.points_mut().resize(nodes - std::min<std::size_t>(nodes, uniform(0, 2)));
    if (grid.flags) add_flags(grid, [&](std::size_t) { return static_cast<std::uint32_t>(random()); });
    if (uniform(0, 1) == 1) {
      auto regions = RegionFlags::from_metadata({Region{"r", 0}}, 1, 0, 8);
      std::vector<std::uint8_t> bytes;
      for (std::size_t n = 0; n < nodes; ++n) bytes.push_back(static_cast<std::uint8_t>(uniform(0, 255)));
      regions->add_flag_data_unchecked(std::move(bytes));
      grid.region_flags = std::move(*regions);
    }
    for (std::int64_t k = uniform(0, 6); k > 0; --k) {
      const auto node = static_cast<std::size_t>(uniform(0, static_cast<std::int64_t>(nodes) + 1));
      ASSERT_TRUE(grid.add_split_node({node, {real(0, 9), 0, 0}, slots({static_cast<std::size_t>(uniform(0, 7))})})
                      .has_value());
    }
    for (std::int64_t f = uniform(0, 2); f > 0; --f) {
      const std::size_t face = grid.add_split_face(0, f == 1, "F" + std::to_string(f));
      for (std::int64_t k = uniform(0, 6); k > 0; --k) {
        const auto cell = static_cast<std::size_t>(uniform(0, static_cast<std::int64_t>(nodes) + 1));
        ASSERT_TRUE(grid.add_cell_to_split_face(face, cell, FaceOrientation::WPlus).has_value());
      }
    }
    // Mostly a box around a random index range (positions jitter by less
    // than the margin), now and then any box.
    BoundingBox box;
    if (uniform(0, 3) == 0) {
      box = axis_box({real(-15, 40), real(-15, 40), real(-15, 40)}, {0, 0, 0});
      box.u = {real(0, 60), 0, 0};
      box.v = {0, real(0, 60), 0};
      box.w = {0, 0, real(0, 60)};
    } else {
      const auto range = [&](std::int64_t n) {
        const std::int64_t a = uniform(0, n - 1);
        const std::int64_t b = uniform(0, n - 1);
        return std::pair<double, double>{10.0 * std::min(a, b) - 5, 10.0 * std::max(a, b) + 5};
      };
      const auto [x0, x1] = range(extents.x);
      const auto [y0, y1] = range(extents.y);
      const auto [z0, z1] = range(extents.z);
      box = axis_box({x0, y0, z0}, {x1, y1, z1});
    }
    if (uniform(0, 3) == 0) box.u.v = real(-10, 10);  // a sheared box now and then

    BufferedSGrid fast = grid;
    BufferedSGrid literal = grid;
    trim_sgrid_to_bbox(fast, box);
    trim_sgrid_to_bbox_literal(literal, box);
    expect_same_grid(fast, literal);
    if (::testing::Test::HasFailure()) break;
    ++outcomes[fast.bounds == grid.bounds ? 0 : fast.points->empty() ? 1 : 2];
  }
  for (const int count : outcomes) EXPECT_GE(count, 20) << outcomes[0] << ' ' << outcomes[1] << ' ' << outcomes[2];
}

}  // namespace
}  // namespace qvo::geometry
