#include "core/geometry/buffered/buffered_sgrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/geometry/point_set/interfaces.h"
#include "core/geometry/s_grids/interfaces.h"

namespace qvo::geometry {
namespace {

static_assert(ReadablePointSet<BufferedSGrid>);
static_assert(WriteablePointSet<BufferedSGrid>);
static_assert(ReadableSGrid<BufferedSGrid>);
static_assert(WriteableSGrid<BufferedSGrid>);

using Cached = CachedPropertyTypes;

// The nodes of an nx x ny x nz grid at (i, j, k) * 10, in node order.
SharedList<Point> lattice(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  std::vector<Point> points;
  for (std::int64_t k = 0; k < nz; ++k) {
    for (std::int64_t j = 0; j < ny; ++j) {
      for (std::int64_t i = 0; i < nx; ++i) points.push_back(Point{10.0 * i, 10.0 * j, 10.0 * k});
    }
  }
  return SharedList<Point>(std::move(points));
}

BufferedSGrid make_grid(std::int64_t nx, std::int64_t ny, std::int64_t nz, bool with_flags) {
  auto grid = BufferedSGrid::create(CommonData("s", {}, {}, {}, false), {{0, 0, 0}, {nx, ny, nz}}, lattice(nx, ny, nz),
                                    std::nullopt, with_flags, BufferedSplitNodes(), {}, PropAlignment::Point);
  if (!grid) throw std::runtime_error(grid.error().message());
  return std::move(*grid);
}

std::array<std::uint8_t, 4> word_bytes(std::uint32_t word) {
  return {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
          static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

// The vertex an add of node flags named; a failure reads as a marker that
// no test expects.
std::optional<std::size_t> vertex_of(const Outcome<std::optional<std::size_t>>& added) {
  return added ? *added : std::optional<std::size_t>(std::numeric_limits<std::size_t>::max());
}

// Node flags for every node: `special` at node `at`, 0 elsewhere.
void add_flags(BufferedSGrid& grid, std::size_t at, std::uint32_t special) {
  for (std::size_t n = 0; n < grid.points->size(); ++n) {
    const auto bytes = word_bytes(n == at ? special : 0);
    ASSERT_EQ(vertex_of(grid.add_node_flags_for_next_vertex(bytes)), std::optional<std::size_t>(n));
  }
}

FullSplitNode split_node(std::size_t vertex, const Point& destination, std::array<bool, 8> cells) {
  return FullSplitNode{vertex, destination, cells};
}

TEST(BufferedSGridTest, OneCellGridWithoutFlags) {
  auto grid = make_grid(2, 2, 2, false);
  EXPECT_EQ(grid.collapsed_cells(), std::vector<bool>{false});
  EXPECT_EQ(grid.cell_centers(), (std::vector<Point>{{5, 5, 5}}));
  EXPECT_EQ(grid.cell_centered_bounds(), (GridBound{{0, 0, 0}, {1, 1, 1}}));
  const auto corners = grid.get_points_for_cell(0, grid.collapsed_cells());
  ASSERT_TRUE(corners.has_value());
  EXPECT_EQ((*corners)[7], (Point{10, 10, 10}));
  EXPECT_FALSE(grid.get_points_for_cell(1, grid.collapsed_cells()).has_value());
}

TEST(BufferedSGridTest, DeadCellOnTheLowestNodeCollapsesCellZero) {
  auto grid = make_grid(3, 2, 2, true);
  add_flags(grid, 0, SGridFlags::DEAD_CELL.mask);
  EXPECT_EQ(grid.collapsed_cells(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(grid.get_points_for_cell(0, grid.collapsed_cells()).has_value());
  EXPECT_TRUE(grid.get_points_for_cell(1, grid.collapsed_cells()).has_value());
}

TEST(BufferedSGridTest, ResolvedPointsDropDeadNodesAndReplaceSplitNodes) {
  auto grid = make_grid(2, 2, 2, true);
  add_flags(grid, 7, SGridFlags::DEAD_NODE.mask);  // (10, 10, 10) is left out
  ASSERT_TRUE(grid.add_split_node(split_node(1, {-5, 0, 0}, {true})).has_value());
  ASSERT_TRUE(grid.add_split_node(split_node(1, {11, 0, 0}, {false, true})).has_value());
  const std::vector<Point> expected = {{0, 0, 0},   {-5, 0, 0}, {11, 0, 0},  {0, 10, 0},
                                       {10, 10, 0}, {0, 0, 10}, {10, 0, 10}, {0, 10, 10}};
  EXPECT_EQ(grid.points_resolved(), expected);
  EXPECT_EQ(grid.get_bounding_box(), (BoundingBox{{-5, 0, 0}, {16, 0, 0}, {0, 10, 0}, {0, 0, 10}}));
  // Without node flags every node counts; with too few words the walk stops.
  auto short_flags = make_grid(2, 2, 2, true);
  ASSERT_TRUE(short_flags.add_node_flags_for_next_vertex(word_bytes(0)).has_value());
  EXPECT_EQ(short_flags.points_resolved().size(), 1U);
  EXPECT_EQ(make_grid(2, 2, 2, false).points_resolved().size(), 8U);
}

TEST(BufferedSGridTest, DeadNodesAreLeftOutOfTheHull) {
  auto grid = make_grid(3, 3, 1, true);
  add_flags(grid, 8, SGridFlags::DEAD_NODE.mask);  // the corner (20, 20)
  const auto hull = grid.get_concave_hull(3, 1);
  ASSERT_TRUE(hull.has_value());
  for (const Point2& p : hull->points) EXPECT_FALSE(p.x == 20 && p.y == 20);
  EXPECT_NE(std::find(hull->points.begin(), hull->points.end(), Point2{20, 10}), hull->points.end());
}

TEST(BufferedSGridTest, SegmentationViewSeesSplitNodesPerCorner) {
  auto grid = make_grid(2, 2, 2, false);
  // Node 1 is corner 1 of cell 0; its copy serves slot 1 only.
  ASSERT_TRUE(grid.add_split_node(split_node(1, {99, 0, 0}, {false, true})).has_value());
  const SegmentationGrid& view = grid;
  EXPECT_EQ(view.get_point(1, 1), (Point{99, 0, 0}));
  EXPECT_EQ(view.get_point(1, 0), (Point{10, 0, 0}));
  EXPECT_THROW(view.get_point(8, 0), GridInvariantFault);
  EXPECT_EQ((*grid.get_points_for_cell(0, grid.collapsed_cells()))[1], (Point{99, 0, 0}));
  EXPECT_EQ(view.get_vertex_bounds(), (GridBound{{0, 0, 0}, {2, 2, 2}}));
  EXPECT_EQ(view.get_cell_bounds(), (GridBound{{0, 0, 0}, {1, 1, 1}}));
  EXPECT_EQ(view.get_collapsed_cells(), std::vector<bool>{false});
  EXPECT_FALSE(view.get_flags().has_value());
  EXPECT_EQ(view.get_prop_alignment(), PropAlignment::Point);
  EXPECT_EQ(view.get_region_flags_alignment(), PropAlignment::Point);
  EXPECT_EQ(view.get_regions_type(), RegionsType::SGridBits);
}

TEST(BufferedSGridTest, SplitFacesAreFoundByNameAndSidedFlag) {
  auto grid = make_grid(2, 2, 2, false);
  EXPECT_EQ(grid.add_split_face(4, false, "F1"), 0U);
  EXPECT_EQ(grid.add_split_face(9, false, "F1"), 0U);
  EXPECT_EQ(grid.add_split_face(4, true, "F1"), 1U);
  EXPECT_TRUE(grid.reserver_cells(1, 10));
  EXPECT_FALSE(grid.reserver_cells(2, 10));
  EXPECT_EQ(*grid.add_cell_to_split_face(0, 3, FaceOrientation::VPlus), std::optional<std::size_t>(1));
  EXPECT_EQ(*grid.add_cell_to_split_face(0, 5, FaceOrientation::WMinus), std::optional<std::size_t>(2));
  EXPECT_EQ(*grid.add_cell_to_split_face(2, 5, FaceOrientation::WMinus), std::nullopt);
  auto streams = grid.consumable_split_face_streams();
  ASSERT_EQ(streams.size(), 2U);
  EXPECT_EQ(streams[0].metadata, (SplitFaceMetadata{"F1", 2, false}));
  const auto cells = std::move(streams[0].cell_faces).collect();
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(*cells, (std::vector<CellFace>{{FaceOrientation::VPlus, 3}, {FaceOrientation::WMinus, 5}}));
  EXPECT_TRUE(grid.consumable_split_face_streams().empty());
}

TEST(BufferedSGridTest, NodeFlagsCountVerticesAndRefuseWrongSizes) {
  auto grid = make_grid(2, 2, 2, true);
  const std::array<std::uint8_t, 4> four{};
  const std::array<std::uint8_t, 3> three{};
  for (std::size_t expected = 0; expected < 3; ++expected) {
    EXPECT_EQ(vertex_of(grid.add_node_flags_for_next_vertex(four)), std::optional<std::size_t>(expected));
  }
  EXPECT_FALSE(grid.add_node_flags_for_next_vertex(three).has_value());
  EXPECT_EQ(vertex_of(grid.add_node_flags_for_next_vertex(four)), std::optional<std::size_t>(3));
  ASSERT_TRUE(grid.get_flags().has_value());
  EXPECT_EQ(grid.get_flags()->size(), 16U);

  auto stream = grid.consumable_node_flag_stream();
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(stream->flag_esize, 4U);
  int chunks = 0;
  while (stream->chunks->next()) ++chunks;
  EXPECT_EQ(chunks, 4);
  EXPECT_FALSE(grid.consumable_node_flag_stream().has_value());
  // Without a store nothing is kept and no vertex is named.
  EXPECT_EQ(vertex_of(grid.add_node_flags_for_next_vertex(four)), std::optional<std::size_t>());
}

TEST(BufferedSGridTest, SplitNodeStreamIsHandedOutOnce) {
  auto grid = make_grid(2, 2, 2, false);
  EXPECT_FALSE(grid.consumable_split_node_stream().has_value());
  ASSERT_TRUE(grid.add_split_node(split_node(3, {1, 2, 3}, {true})).has_value());
  auto stream = grid.consumable_split_node_stream();
  ASSERT_TRUE(stream.has_value());
  const auto nodes = std::move(*stream).collect();
  ASSERT_TRUE(nodes.has_value());
  ASSERT_EQ(nodes->size(), 1U);
  EXPECT_EQ((*nodes)[0].vertex_index, 3U);
  EXPECT_FALSE(grid.consumable_split_node_stream().has_value());
  EXPECT_TRUE(grid.take_split_nodes().empty());
}

TEST(BufferedSGridTest, PropertiesMustMatchTheGridAlignment) {
  auto cell_property = CachedProperty{true, RawProperty<Cached>{"c", make_property<double>(Cached{})}};
  auto node_property = CachedProperty{false, RawProperty<Cached>{"n", make_property<double>(Cached{})}};
  struct Case {
    PropAlignment alignment;
    CachedProperty property;
    bool accepted;
  };
  const std::vector<Case> cases = {{PropAlignment::Point, cell_property, false},
                                   {PropAlignment::Point, node_property, true},
                                   {PropAlignment::Cell, node_property, false},
                                   {PropAlignment::Cell, cell_property, true}};
  for (const auto& c : cases) {
    auto grid = BufferedSGrid::create_empty(CommonData("s", {}, {c.property}, {}, false), {{0, 0, 0}, {2, 2, 2}},
                                            std::nullopt, false, 3, c.alignment);
    EXPECT_EQ(grid.has_value(), c.accepted) << c.property.raw.name;
    if (!grid) {
      EXPECT_EQ(grid.error().message(), "Expected SGrid property alignment does not match property alignments.");
    }
  }
}

TEST(BufferedSGridTest, CapacitiesFromTheBoundAreHints) {
  struct Case {
    std::string name;
    GridBound bound;
    std::size_t exact;
  };
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const std::vector<Case> cases = {
      {"small", {{0, 0, 0}, {2, 3, 4}}, 24},
      {"reversed", {{2, 3, 4}, {0, 0, 0}}, 24},
      {"huge", {{0, 0, 0}, {1 << 20, 1 << 20, 1 << 20}}, 0},
      {"overflowing", {{-big, -big, -big}, {big, big, big}}, 0},
  };
  for (const auto& c : cases) {
    auto grid = BufferedSGrid::create_empty(CommonData(), c.bound, std::nullopt, true, std::size_t{1} << 60,
                                            PropAlignment::Cell);
    ASSERT_TRUE(grid.has_value()) << c.name;
    if (c.exact != 0) {
      EXPECT_EQ(grid->points->capacity(), c.exact) << c.name;
    } else {
      EXPECT_LE(grid->points->capacity() * sizeof(Point), kMaxReservedListBytes) << c.name;
    }
    EXPECT_TRUE(grid->split_faces.empty()) << c.name;
  }
}

TEST(BufferedSGridTest, CopiesSharePositionsUntilTheFirstWrite) {
  auto grid = make_grid(2, 2, 2, true);
  const BufferedSGrid copy = grid;
  auto stream = grid.point_stream();
  EXPECT_EQ(copy.points->data(), grid.points->data());
  ASSERT_EQ(grid.add_point({1, 1, 1}), std::optional<std::size_t>(8));
  EXPECT_NE(copy.points->data(), grid.points->data());
  EXPECT_EQ(copy.points->size(), 8U);
  std::size_t streamed = 0;
  while (stream.next()) ++streamed;
  EXPECT_EQ(streamed, 8U);
  const auto taken = grid.take_points();
  EXPECT_EQ(taken.size(), 9U);
  EXPECT_TRUE(grid.points->empty());
}

TEST(BufferedSGridTest, BoundsPromisingMoreNodesThanStoredAreNotBelieved) {
  auto grid = BufferedSGrid::create(CommonData(), {{0, 0, 0}, {1000000, 1000000, 1000000}}, lattice(2, 2, 2),
                                    std::nullopt, false, BufferedSplitNodes(), {}, PropAlignment::Cell);
  ASSERT_TRUE(grid.has_value());
  EXPECT_EQ(grid->collapsed_cells().size(), 8U);
  EXPECT_TRUE(grid->cell_centers().empty());
  // A 3 x 2 x 2 lattice read as 3 x 2 x 3 nodes: the second layer of
  // cells has no top corners.
  auto short_list = BufferedSGrid::create(CommonData(), {{0, 0, 0}, {3, 2, 3}}, lattice(3, 2, 2), std::nullopt, false,
                                          BufferedSplitNodes(), {}, PropAlignment::Cell);
  ASSERT_TRUE(short_list.has_value());
  EXPECT_EQ(short_list->cell_centers(), (std::vector<Point>{{5, 5, 5}, {15, 5, 5}}));
}

}  // namespace
}  // namespace qvo::geometry

namespace qvo::geometry {
namespace {

// Copies read their shared positions and flag bytes on other threads while
// the original writes: every write copies first, so the readers see the
// grid as it was when they were made.
TEST(BufferedSGridThreadsTest, CopiesReadWhileTheOriginalWrites) {
  auto grid = make_grid(3, 3, 3, true);
  add_flags(grid, 13, SGridFlags::DEAD_NODE.mask);
  std::vector<std::thread> readers;
  std::vector<std::size_t> seen(4, 0);
  for (std::size_t t = 0; t < seen.size(); ++t) {
    readers.emplace_back([copy = grid, &count = seen[t]] {
      for (int round = 0; round < 50; ++round) count = copy.points_resolved().size() + copy.collapsed_cells().size();
    });
  }
  for (int n = 0; n < 200; ++n) {
    ASSERT_TRUE(grid.add_point({1, 2, 3}).has_value());
    ASSERT_TRUE(grid.add_node_flags_for_next_vertex(word_bytes(0)).has_value());
  }
  for (auto& reader : readers) reader.join();
  for (const std::size_t count : seen) EXPECT_EQ(count, 26U + 8U);
}

}  // namespace
}  // namespace qvo::geometry
