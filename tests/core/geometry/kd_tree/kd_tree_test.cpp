#include "core/geometry/kd_tree/kd_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvo::geometry {
namespace {

using Indices = KdTree::Indices;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::array<Dim, 3> kXyz = {Dim::X, Dim::Y, Dim::Z};

Indices iota(std::size_t n) {
  Indices v(n);
  std::iota(v.begin(), v.end(), std::size_t{0});
  return v;
}

std::vector<Point> on_x(const std::vector<double>& xs) {
  std::vector<Point> points;
  for (const double x : xs) points.push_back({x, 0, 0});
  return points;
}

std::vector<Point> random_points(std::uint64_t seed, std::size_t n, double nan_share = 0) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> coord(-100.0, 100.0);
  std::uniform_int_distribution<int> small(0, 9);
  std::bernoulli_distribution nan(nan_share);
  std::vector<Point> points;
  for (std::size_t i = 0; i < n; ++i) {
    // Every third point on a coarse lattice: many equal coordinates.
    Point p = i % 3 == 0 ? Point{double(small(rng)), double(small(rng)), double(small(rng))}
                         : Point{coord(rng), coord(rng), coord(rng)};
    if (nan(rng)) p.x = kNaN;
    if (nan(rng)) p.z = kNaN;
    points.push_back(p);
  }
  return points;
}

std::vector<Indices> leaves(KdTree tree) {
  std::vector<Indices> out;
  auto r = KdTree::with_leaves(std::move(tree), [&out](Indices l) -> Outcome<Ok> {
    out.push_back(std::move(l));
    return Ok{};
  });
  EXPECT_TRUE(r.has_value());
  return out;
}

KdTree build(const std::vector<Point>& points, std::span<const Dim> axes, std::size_t max_leaf,
             KdExecution execution = KdExecution::Parallel, std::size_t position = 0) {
  auto tree =
      KdTree::build_till(KdTree::leaf(iota(points.size())), points, AxisCycle{axes, position}, max_leaf, execution);
  EXPECT_TRUE(tree.has_value()) << tree.error().message();
  return std::move(tree).value();
}

double coord(const Point& p, Dim d) { return d == Dim::X ? p.x : (d == Dim::Y ? p.y : p.z); }

void collect(const KdTree& tree, Indices& out) {
  if (const auto* l = tree.as_leaf()) {
    out.insert(out.end(), l->begin(), l->end());
  } else if (const auto* node = tree.as_node()) {
    collect(*node->left, out);
    collect(*node->right, out);
  }
}

// At every node of depth d, split on axes[d]: no number on the left is above
// a number on the right, and NaN stays right unless the right holds only NaN.
void expect_ordered_splits(const KdTree& tree, const std::vector<Point>& points, AxisCycle axes) {
  const auto* node = tree.as_node();
  if (node == nullptr) return;
  const Dim axis = axes.next();
  Indices left;
  Indices right;
  collect(*node->left, left);
  collect(*node->right, right);
  double left_max = -std::numeric_limits<double>::infinity();
  double right_min = std::numeric_limits<double>::infinity();
  bool left_nan = false;
  bool right_number = false;
  for (const auto i : left) {
    const double c = coord(points[i], axis);
    left_nan = left_nan || std::isnan(c);
    if (!std::isnan(c)) left_max = std::max(left_max, c);
  }
  for (const auto i : right) {
    const double c = coord(points[i], axis);
    right_number = right_number || !std::isnan(c);
    if (!std::isnan(c)) right_min = std::min(right_min, c);
  }
  EXPECT_LE(left_max, right_min);
  EXPECT_FALSE(left_nan && right_number);
  expect_ordered_splits(*node->left, points, axes);
  expect_ordered_splits(*node->right, points, axes);
}

struct SplitCase {
  std::string name;
  std::vector<double> xs;
  std::vector<Indices> expected;  // leaves of the split, sorted within each
};

TEST(KdTree, SplitIndicesPivotAndFallBack) {
  const std::vector<SplitCase> cases = {
      {"two: pivot is the upper one, fall-back sorts", {5, 2}, {{1}, {0}}},
      {"three distinct: middle pivot", {3, 1, 2}, {{1, 2}, {0}}},
      {"four distinct: third smallest", {4, 1, 3, 2}, {{1, 2, 3}, {0}}},
      {"five: median of one group", {9, 7, 1, 3, 5}, {{2, 3, 4}, {0, 1}}},
      {"one index", {1}, {{0}}},
      {"NaN goes right", {kNaN, 1, 2, kNaN, 3, 4}, {{1, 2, 4}, {0, 3, 5}}},
      {"NaN is never at or below the pivot", {kNaN, 2, 2, 2}, {{1, 2, 3}, {0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto points = on_x(c.xs);
    auto got = leaves(KdTree::split_indices(iota(points.size()), Dim::X, points));
    for (auto& l : got) std::sort(l.begin(), l.end());
    EXPECT_EQ(got, c.expected);
  }
}

TEST(KdTree, EqualCoordinatesSplitByPosition) {
  for (const double y : {2.0, kNaN}) {
    for (const std::size_t n : {2, 5, 7, 12}) {
      SCOPED_TRACE(n);
      const std::vector<Point> points(n, Point{1, y, 3});
      const auto got = leaves(KdTree::split_indices(iota(n), Dim::Y, points));
      ASSERT_EQ(got.size(), 2U);
      EXPECT_EQ(got[0].size(), n / 2);
      EXPECT_EQ(got[1].size(), n - n / 2);
    }
  }
  // The fall-back keeps the previous order of equal coordinates.
  const auto points = on_x({4, 4, 4, 4});
  EXPECT_EQ(leaves(KdTree::explicit_median({3, 1, 0, 2}, Dim::X, points)), (std::vector<Indices>{{3, 1}, {0, 2}}));
  // NaN sorts after every number.
  const auto with_nan = on_x({kNaN, 2, kNaN, 1, 2});
  EXPECT_EQ(leaves(KdTree::explicit_median(iota(5), Dim::X, with_nan)), (std::vector<Indices>{{3, 1}, {4, 0, 2}}));
}

TEST(KdTree, SmallLeavesComeBackUnchanged) {
  const auto points = on_x({3, 1, 2});
  for (const Indices& list : {Indices{}, Indices{2, 0, 1}, Indices{1}}) {
    auto tree = KdTree::build_till(KdTree::leaf(list), points, AxisCycle{kXyz}, 3);
    ASSERT_TRUE(tree.has_value());
    ASSERT_TRUE(tree->is_leaf());
    EXPECT_EQ(*tree->as_leaf(), list);
  }
}

struct AxisCase {
  std::vector<Dim> axes;
  std::size_t position;
  std::array<int, 3> order;  // coordinate indices, most significant first
};

TEST(KdTree, EachDepthTakesTheNextAxis) {
  // The eight corners of a cube, cut down to single points: the leaves come
  // out sorted by the axes in the order they were used.
  std::vector<Point> points;
  for (int n = 7; n >= 0; --n) points.push_back({double(n & 1), double((n >> 1) & 1), double((n >> 2) & 1)});
  const std::vector<AxisCase> cases = {
      {{Dim::X, Dim::Y, Dim::Z}, 0, {0, 1, 2}},
      {{Dim::Z, Dim::Y, Dim::X}, 0, {2, 1, 0}},
      {{Dim::X, Dim::Y, Dim::Z}, 2, {2, 0, 1}},
      {{Dim::Y, Dim::X, Dim::Z, Dim::Y}, 0, {1, 0, 2}},
  };
  for (const auto& c : cases) {
    auto tree = build(points, c.axes, 1, KdExecution::Sequential, c.position);
    expect_ordered_splits(tree, points, AxisCycle{c.axes, c.position});
    const auto got = leaves(std::move(tree));
    ASSERT_EQ(got.size(), 8U);
    for (std::size_t i = 0; i < 8; ++i) {
      const Point& p = points[got[i].at(0)];
      const std::array<double, 3> xyz = {p.x, p.y, p.z};
      const auto key =
          (std::size_t(xyz[c.order[0]]) << 2) | (std::size_t(xyz[c.order[1]]) << 1) | std::size_t(xyz[c.order[2]]);
      EXPECT_EQ(key, i);
    }
  }
}

TEST(KdTree, RefusesWhatItCannotBuild) {
  const auto points = on_x({1, 2, 3});
  const auto expect_refused = [](const Outcome<KdTree>& result, const std::string& text) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), text);
  };
  expect_refused(KdTree::build_till(KdTree::leaf(iota(3)), points, AxisCycle{}, 1), kKdEmptyAxes);
  expect_refused(KdTree::build_till(KdTree::leaf(iota(3)), points, AxisCycle{kXyz}, 0), kKdZeroLeafSize);
  expect_refused(KdTree::build_till(KdTree::leaf({0, 3}), points, AxisCycle{kXyz}, 1), kKdIndexOutOfRange);
  expect_refused(KdTree::build_till(KdTree::node(KdTree::leaf({0}), KdTree::leaf({1, 9})), points, AxisCycle{kXyz}, 5),
                 kKdIndexOutOfRange);
}

TEST(KdTree, EveryIndexOnceAndNoLeafOverTheLimit) {
  for (const double nan_share : {0.0, 0.2}) {
    for (const std::size_t max_leaf : {1, 7, 100}) {
      SCOPED_TRACE(std::to_string(nan_share) + "/" + std::to_string(max_leaf));
      const auto points = random_points(max_leaf, 3000, nan_share);
      auto tree = build(points, kXyz, max_leaf);
      expect_ordered_splits(tree, points, AxisCycle{kXyz});
      const std::size_t count = tree.leaf_count();
      const auto got = leaves(std::move(tree));
      EXPECT_EQ(got.size(), count);
      Indices all;
      for (const auto& l : got) {
        EXPECT_LE(l.size(), max_leaf);
        EXPECT_FALSE(l.empty());
        all.insert(all.end(), l.begin(), l.end());
      }
      std::sort(all.begin(), all.end());
      EXPECT_EQ(all, iota(points.size()));
    }
  }
}

TEST(KdTree, WithLeavesStopsAtTheFirstError) {
  const auto make = [] {
    return KdTree::node(KdTree::node(KdTree::leaf({0}), KdTree::leaf({1, 2})),
                        KdTree::node(KdTree::leaf({3}), KdTree::leaf({4})));
  };
  EXPECT_EQ(make().leaf_count(), 4U);
  EXPECT_EQ(KdTree::leaf({}).leaf_count(), 1U);
  EXPECT_EQ(KdTree::node(KdTree::leaf({0}), KdTree::node(KdTree::leaf({1}), KdTree::leaf({2}))).leaf_count(), 3U);

  std::vector<Indices> visited;
  const auto ok = KdTree::with_leaves(make(), [&visited](Indices l) -> Outcome<std::size_t> {
    visited.push_back(l);
    return l.size();
  });
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (std::vector<std::size_t>{1, 2, 1, 1}));
  EXPECT_EQ(visited, (std::vector<Indices>{{0}, {1, 2}, {3}, {4}}));

  visited.clear();
  const auto failed = KdTree::with_leaves(make(), [&visited](Indices l) -> Outcome<std::size_t> {
    visited.push_back(l);
    if (l.size() == 2) return qvo::unexpected(ErrorReport("tile failed"));
    return l.size();
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "tile failed");
  EXPECT_EQ(visited, (std::vector<Indices>{{0}, {1, 2}}));
}

// Large enough that subtrees are built on the worker pool.
TEST(KdTreeThreadsTest, ParallelBuildEqualsSequentialBuild) {
  for (const double nan_share : {0.0, 0.05}) {
    const auto points = random_points(42, 60000, nan_share);
    const auto parallel = leaves(build(points, kXyz, 500, KdExecution::Parallel));
    const auto sequential = leaves(build(points, kXyz, 500, KdExecution::Sequential));
    EXPECT_GT(parallel.size(), 100U);
    EXPECT_EQ(parallel, sequential);
  }
}

}  // namespace
}  // namespace qvo::geometry
