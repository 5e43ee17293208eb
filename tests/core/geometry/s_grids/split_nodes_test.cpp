#include "core/geometry/s_grids/split_nodes.h"
#include "core/geometry/errors/error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qvo::geometry {
namespace {

std::array<bool, kCornerSlots> slots(std::initializer_list<std::size_t> on) {
  std::array<bool, kCornerSlots> cells{};
  for (const std::size_t c : on) cells[c] = true;
  return cells;
}

FullSplitNode node(std::size_t vertex, double x, std::initializer_list<std::size_t> on = {0}) {
  return {vertex, Point{x, 0, 0}, slots(on)};
}

const GridBound kBound{{0, 0, 0}, {3, 2, 2}};

TEST(SplitNodeTest, LinearIndexAndGridPoint) {
  struct Case {
    GridBound bound;
    std::size_t index;
    std::optional<PointI64> grid_point;
  };
  const std::vector<Case> cases = {
      {kBound, 0, PointI64{0, 0, 0}},
      {kBound, 7, PointI64{1, 0, 1}},
      {kBound, 11, PointI64{2, 1, 1}},
      {kBound, 12, std::nullopt},
      {{{10, 20, 30}, {12, 22, 32}}, 0, PointI64{10, 20, 30}},
      {{{10, 20, 30}, {12, 22, 32}}, 7, PointI64{11, 21, 31}},
      {{{0, 0, 0}, {0, 5, 5}}, 0, std::nullopt},  // no nodes at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(debug_string(c.bound) + " index " + std::to_string(c.index));
    const FullSplitNode full{c.index, Point{1.5, -2, 3}, slots({1, 6})};
    const auto indexed = full.into_grid_indexed(c.bound);
    if (!c.grid_point) {
      ASSERT_FALSE(indexed);
      EXPECT_EQ(indexed.error().message(), "SplitNode index outside of SGrid gridbound.");
      continue;
    }
    ASSERT_TRUE(indexed);
    EXPECT_EQ(*indexed, (GridIndexedSplitNode{*c.grid_point, full.destination, full.shifted_cells}));
    EXPECT_EQ(indexed->to_full(c.bound), full);
  }
  for (const PointI64& outside : {PointI64{3, 0, 0}, PointI64{-1, 0, 0}, PointI64{0, 2, 0}, PointI64{0, 0, 2}}) {
    EXPECT_EQ((GridIndexedSplitNode{outside, {}, {}}.to_full(kBound)), std::nullopt) << debug_string(outside);
  }
}

// Vertex 5 has two split nodes (slots 0-1 and 2-7), vertex 6 one that
// serves slot 3 only; vertex 0 has none.
class SplitNodeSlotsTest : public ::testing::Test {
 protected:
  SplitNodeSlotsTest() {
    store.push(node(5, 10, {0, 1}));
    store.push(node(6, 30, {3}));
    store.push(node(5, 20, {2, 3, 4, 5, 6, 7}));
    for (int i = 0; i < 12; ++i) points.push_back(Point{static_cast<double>(-i), 0, 0});
  }
  BufferedSplitNodes store;
  std::vector<Point> points;
};

TEST_F(SplitNodeSlotsTest, SlotLookupTable) {
  struct Case {
    std::size_t vertex;
    std::size_t slot;
    // x of the node found (the destination), none, or an error.
    std::optional<double> found;
    bool error = false;
  };
  const std::vector<Case> cases = {
      {5, 0, 10},
      {5, 1, 10},
      {5, 2, 20},
      {5, 4, 20},
      {5, 7, 20},
      {6, 3, 30},
      {6, 4, std::nullopt},
      {0, 0, std::nullopt},
      {5, 8, std::nullopt, true},
      {0, 8, std::nullopt, true},
      {5, std::size_t(-1), std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("vertex " + std::to_string(c.vertex) + " slot " + std::to_string(c.slot));
    const auto found = store.value_at_vertex_for_shifted_cell(c.vertex, c.slot);
    const auto position = store.point_or_destination(c.vertex, c.slot, points);
    if (c.error) {
      ASSERT_FALSE(found);
      ASSERT_FALSE(position);
      EXPECT_EQ(found.error().message(),
                "Invalid SGrid: cell corner slot " + std::to_string(c.slot) + " is not below 8");
      EXPECT_TRUE(qvo::geometry::error_of(found.error())->get_if<Error::InvalidSGrid>());
      continue;
    }
    ASSERT_TRUE(found);
    ASSERT_TRUE(position);
    if (c.found) {
      ASSERT_NE(*found, nullptr);
      EXPECT_EQ((*found)->destination.x, *c.found);
      EXPECT_EQ(position->x, *c.found);
    } else {
      EXPECT_EQ(*found, nullptr);
      EXPECT_EQ(*position, points[c.vertex]);  // the regular position
    }
  }
}

TEST_F(SplitNodeSlotsTest, RegularPositionMissingIsAnError) {
  const auto position = store.point_or_destination(99, 0, points);
  ASSERT_FALSE(position);
  EXPECT_EQ(position.error().message(), "Invalid SGrid: node 99 has no position among 12 node points");
  // A split node that serves the slot needs no regular position.
  EXPECT_EQ(store.point_or_destination(5, 0, std::span<const Point>()).value().x, 10);
}

TEST_F(SplitNodeSlotsTest, ValuesAtVertexInInsertionOrder) {
  for (int i = 0; i < 4; ++i) store.push(node(7, 100 + i));
  store.push(node(7, 104));  // the fifth moves the positions to the heap
  const auto refs = store.values_at_vertex(7);
  const auto copies = store.owned_values_at_vertex(7);
  ASSERT_TRUE(refs && copies);
  ASSERT_EQ(refs->size(), 5u);
  ASSERT_EQ(copies->size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ((*refs)[i]->destination.x, 100.0 + static_cast<double>(i));
    EXPECT_EQ((*copies)[i], *(*refs)[i]);
  }
  EXPECT_EQ(store.values_at_vertex(5).value().size(), 2u);
  EXPECT_EQ(store.values_at_vertex(1), std::nullopt);
  EXPECT_EQ(store.owned_values_at_vertex(1), std::nullopt);
  // from_vector builds the same lookup as pushing one by one.
  EXPECT_EQ(BufferedSplitNodes::from_vector(store.nodes()), store);
}

TEST_F(SplitNodeSlotsTest, CopiesShareUntilWritten) {
  const BufferedSplitNodes copy = store;
  EXPECT_EQ(copy.vec_handle().use_count(), 2u);
  store.push(node(8, 40));
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy.values_at_vertex(8), std::nullopt);
  EXPECT_EQ(store.size(), 4u);
  EXPECT_EQ(copy.vec_handle().use_count(), 1u);

  BufferedSplitNodes second = copy;
  second.get_nodes_mut()[0].destination.x = -7;
  EXPECT_EQ(copy.nodes()[0].destination.x, 10);
  EXPECT_EQ(second.value_at_vertex_for_shifted_cell(5, 0).value()->destination.x, -7);
  // Consuming a shared store copies its list; the copy keeps its own.
  EXPECT_EQ(BufferedSplitNodes(copy).into_nodes(), copy.nodes());
}

TEST(SplitNodeTest, GridIndexedFromStore) {
  BufferedSplitNodes store;
  store.push(node(11, 1));
  store.push(node(12, 2));  // not a node of the bound
  store.push(node(0, 3));
  store.push(node(11, 4));
  store.push(node(std::size_t(-1), 5));

  const auto all = GridIndexedSplitNodes::from_owned_split_nodes(store, kBound);
  std::vector<double> xs;
  for (const GridIndexedSplitNode& n : all) xs.push_back(n.destination.x);
  EXPECT_EQ(xs, (std::vector<double>{1, 3, 4}));
  EXPECT_EQ(all.values_at_grid_point({2, 1, 1}).value().size(), 2u);
  EXPECT_EQ(all.values_at_grid_point({2, 1, 1}).value()[1]->destination.x, 4);
  EXPECT_EQ(all.values_at_grid_point({1, 1, 1}), std::nullopt);

  const std::vector<std::size_t> wanted = {12, 0, 3, 11};
  const auto some = GridIndexedSplitNodes::from_split_nodes_and_indices(store, kBound, wanted);
  xs.clear();
  for (const GridIndexedSplitNode& n : some) xs.push_back(n.destination.x);
  EXPECT_EQ(xs, (std::vector<double>{3, 1, 4}));
}

TEST(SplitNodeTest, GridPointsInLinearOrder) {
  GridIndexedSplitNodes nodes;
  for (const PointI64& p : {PointI64{2, 0, 0}, PointI64{0, 0, 1}, PointI64{0, 1, 0}, PointI64{1, 0, 0}}) {
    nodes.push({p, {}, {}});
  }
  EXPECT_EQ(nodes.grid_points(), (std::vector<PointI64>{{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  // Iteration keeps the insertion order.
  EXPECT_EQ(nodes.nodes().front().grid_point, (PointI64{2, 0, 0}));
}

TEST(SplitNodeTest, HashIsFnv1aOverLittleEndianBytes) {
  // Independently computed FNV-1a 64 values of the eight bytes.
  EXPECT_EQ(VertexIndexHash{}(0), 0xa8c7f832281a39c5ULL);
  EXPECT_EQ(VertexIndexHash{}(1), 0x89cd31291d2aefa4ULL);
  EXPECT_EQ(VertexIndexHash{}(0x0102030405060708ULL), 0x0c6d4496e17859d5ULL);
}

TEST(SplitNodeTest, DebugForms) {
  BufferedSplitNodes store;
  store.push(FullSplitNode{4, Point{1, 2, 3}, slots({0, 7})});
  EXPECT_EQ(
      debug_string(store),
      "BufferedSplitNodes { vec: [FullSplitNode { vertex_index: 4, destination: Point { x: 1.0, y: 2.0, z: 3.0 }, "
      "shifted_cells: [true, false, false, false, false, false, false, true] }], lookup: {4: [0]} }");
  EXPECT_EQ(debug_string(GridIndexedSplitNode{{1, 0, -1}, Point{0.5, 0, 0}, {}}),
            "GridIndexedSplitNode { grid_point: Point { x: 1, y: 0, z: -1 }, destination: Point { x: 0.5, y: 0.0, z: "
            "0.0 }, shifted_cells: [false, false, false, false, false, false, false, false] }");
}

static_assert(ReadableSplitNodes<BufferedSplitNodes>);

TEST(SplitNodeTest, BufferYieldsTheStoreItself) {
  BufferedSplitNodes store;
  store.push(node(3, 1));
  const BufferedSplitNodes expected = store;
  auto buffered = std::move(store).buffer();
  ASSERT_TRUE(buffered);
  EXPECT_EQ(*buffered, expected);
}

// Copies sharing one list and lookup are read on several threads while a
// further copy is written on another.
TEST(SplitNodesThreadsTest, SharedStoresReadWhileACopyIsWritten) {
  BufferedSplitNodes store;
  for (std::size_t v = 0; v < 64; ++v) store.push(node(v, static_cast<double>(v), {v % kCornerSlots}));
  std::vector<std::thread> threads;
  std::vector<int> hits(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([copy = store, &hit = hits[static_cast<std::size_t>(t)]] {
      for (std::size_t v = 0; v < 64; ++v) {
        if (copy.value_at_vertex_for_shifted_cell(v, v % kCornerSlots).value() != nullptr) ++hit;
      }
    });
  }
  threads.emplace_back([writer = store]() mutable {
    for (std::size_t v = 0; v < 64; ++v) writer.push(node(v, -1.0, {0, 1, 2, 3, 4, 5, 6, 7}));
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(hits, (std::vector<int>(4, 64)));
  EXPECT_EQ(store.size(), 64u);
}

}  // namespace
}  // namespace qvo::geometry
