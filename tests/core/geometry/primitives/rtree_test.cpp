// The R*-tree: insertion with one reinsertion then splits, choosing
// subtrees, removal without condensing, envelope queries, the neighbour
// iteration and copies; on random data the same answers as Boost.Geometry's
// rtree with the same parameters; NaN coordinates.
#include "core/geometry/primitives/rtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace qvo::geometry::rtree {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using P2 = std::array<double, 2>;
using Tree2 = RTree<P2>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The leaves directly under a node, in child order.
template <class T>
std::vector<T> leaves_of(const ParentNode<T>& node) {
  std::vector<T> out;
  for (const auto& child : node.children) {
    if (child.is_leaf()) out.push_back(child.object());
  }
  return out;
}

// Checks the invariants between operations and returns the leaf depth.
template <class T>
int check_node(const ParentNode<T>& node, bool is_root) {
  EXPECT_LE(node.children.size(), DefaultParams::kMaxSize);
  if (node.children.empty()) {
    EXPECT_TRUE(is_root);
    EXPECT_EQ(node.envelope, ParentNode<T>::Envelope::new_empty());
    return 0;
  }
  auto merged = ParentNode<T>::Envelope::new_empty();
  for (const auto& child : node.children) merged.merge(child.envelope());
  EXPECT_EQ(node.envelope, merged);
  const bool leaves = node.children.front().is_leaf();
  int depth = -1;
  for (const auto& child : node.children) {
    EXPECT_EQ(child.is_leaf(), leaves);
    if (leaves) continue;
    const int d = check_node(child.node(), false);
    if (depth >= 0) {
      EXPECT_EQ(d, depth) << "leaves at different depths";
    }
    depth = d;
  }
  return leaves ? 1 : depth + 1;
}

std::string exact(double x) {
  std::array<char, 64> text{};
  const int n = std::snprintf(text.data(), text.size(), "%a", x);
  return std::string(text.data(), static_cast<std::size_t>(n));
}

// The whole structure as text, to see that an operation changed nothing.
template <class T>
void dump(const ParentNode<T>& node, std::string& out) {
  using PT = PointTraits<typename ObjectTraits<T>::PointType>;
  out += "[";
  for (std::size_t i = 0; i < PT::kDimensions; ++i) {
    out += exact(PT::nth(node.envelope.lower, i)) + "," + exact(PT::nth(node.envelope.upper, i)) + ";";
  }
  for (const auto& child : node.children) {
    if (child.is_leaf()) {
      for (std::size_t i = 0; i < PT::kDimensions; ++i) out += exact(PT::nth(child.object(), i)) + " ";
      out += "|";
    } else {
      dump(child.node(), out);
    }
  }
  out += "]";
}

template <class T>
std::string dump(const RTree<T>& tree) {
  std::string out;
  dump(tree.root(), out);
  return out;
}

TEST(RTree, SevenPointsReinsertThenSplit) {
  Tree2 tree;
  for (int i = 0; i < 6; ++i) tree.insert({static_cast<double>(i), 0});
  EXPECT_EQ(leaves_of(tree.root()).size(), 6u);

  // The seventh overflows the root. (0,0) and (6,0) lie farthest from the
  // centre (3,0) and are reinserted, (6,0) first: the first fits, the
  // second overflows the root again, which splits 3/4 along x under a new
  // root.
  tree.insert({6, 0});
  EXPECT_EQ(tree.size(), 7u);
  const auto& root = tree.root();
  ASSERT_EQ(root.children.size(), 2u);
  ASSERT_FALSE(root.children[0].is_leaf());
  ASSERT_FALSE(root.children[1].is_leaf());
  EXPECT_EQ(leaves_of(root.children[0].node()), (std::vector<P2>{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(leaves_of(root.children[1].node()), (std::vector<P2>{{3, 0}, {4, 0}, {5, 0}, {6, 0}}));
  EXPECT_EQ(root.children[0].node().envelope, (AABB<P2>{{0, 0}, {2, 0}}));
  EXPECT_EQ(root.children[1].node().envelope, (AABB<P2>{{3, 0}, {6, 0}}));
  EXPECT_EQ(root.envelope, (AABB<P2>{{0, 0}, {6, 0}}));
  check_node(root, true);
}

TEST(RTree, ReinsertionOrderShowsAfterTheSplit) {
  // Tags 0 and 5 share the point (10,10), farthest from the centre (5,5):
  // both go out for reinsertion, the later one (the last after the stable
  // distance sort) first. Being equal on both axes, they keep that order
  // through the split's stable sorts: 5 before 0.
  struct Tagged {
    P2 p;
    int tag;
    AABB<P2> envelope() const { return AABB<P2>::from_point(p); }
    bool operator==(const Tagged&) const = default;
  };
  RTree<Tagged> tree;
  const std::vector<Tagged> items = {{{10, 10}, 0}, {{0, 4}, 1},   {{3, 0}, 2}, {{4, 4}, 3},
                                     {{5, 5}, 4},   {{10, 10}, 5}, {{6, 4}, 6}};
  for (const auto& t : items) tree.insert(t);
  const auto& root = tree.root();
  ASSERT_EQ(root.children.size(), 2u);
  std::vector<int> first_tags;
  for (const auto& t : leaves_of(root.children[0].node())) first_tags.push_back(t.tag);
  std::vector<int> second_tags;
  for (const auto& t : leaves_of(root.children[1].node())) second_tags.push_back(t.tag);
  EXPECT_EQ(first_tags, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(second_tags, (std::vector<int>{4, 6, 5, 0}));
  check_node(root, true);
}

TEST(RTree, ChooseSubtree) {
  const auto parent_of = [](std::vector<P2> corners) {
    std::vector<RTreeNode<P2>> leaves;
    for (const auto& p : corners) leaves.push_back(RTreeNode<P2>::leaf(p));
    return RTreeNode<P2>::parent(ParentNode<P2>(std::move(leaves)));
  };
  struct Case {
    const char* name;
    std::vector<std::vector<P2>> children;
    P2 point;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"inside two, the smaller wins", {{{0, 0}, {4, 4}}, {{1, 1}, {3, 3}}}, {2, 2}, 1},
      {"inside two of equal area, the earlier wins", {{{0, 0}, {2, 2}}, {{1, 1}, {3, 3}}}, {1.5, 1.5}, 0},
      {"outside all, the least growth wins", {{{0, 0}, {1, 1}}, {{5, 5}, {6, 6}}}, {4, 4}, 1},
      {"outside all, the least overlap increase wins",
       {{{0, 0}, {2, 2}}, {{3, 0}, {5, 2}}, {{2.5, -5}, {2.6, 5}}},
       {2.5, 1},
       2},
  };
  for (const auto& c : cases) {
    ParentNode<P2> node;
    for (const auto& corners : c.children) node.children.push_back(parent_of(corners));
    node.recompute_envelope();
    EXPECT_EQ(choose_subtree(node, AABB<P2>::from_point(c.point)), c.expected) << c.name;
  }
  ParentNode<P2> leaves;
  leaves.children.push_back(RTreeNode<P2>::leaf({0, 0}));
  EXPECT_EQ(choose_subtree(leaves, AABB<P2>::from_point({1, 1})), kInsertHere);
  EXPECT_EQ(choose_subtree(ParentNode<P2>(), AABB<P2>::from_point({1, 1})), kInsertHere);
}

std::vector<P2> random_points(std::size_t n, std::uint32_t seed, double grid) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> coord(0, 100);
  std::vector<P2> out;
  for (std::size_t i = 0; i < n; ++i) {
    P2 p{coord(rng), coord(rng)};
    if (grid > 0) p = {std::floor(p[0] / grid), std::floor(p[1] / grid)};
    out.push_back(p);
  }
  return out;
}

TEST(RTree, Removal) {
  Tree2 tree;
  const auto points = random_points(300, 7, 0);
  for (const auto& p : points) tree.insert(p);
  tree.insert(points[10]);  // stored twice
  EXPECT_EQ(tree.size(), 301u);

  // Not stored: none, and nothing moved.
  const std::string before = dump(tree);
  EXPECT_FALSE(tree.remove({-1, -1}));
  EXPECT_FALSE(tree.remove({points[3][0], points[4][1]}));
  EXPECT_EQ(tree.size(), 301u);
  EXPECT_EQ(dump(tree), before);

  // Stored twice: one copy goes, the other stays.
  EXPECT_EQ(tree.remove(points[10]), points[10]);
  EXPECT_EQ(tree.size(), 300u);
  auto nearest = tree.nearest_neighbor_iter_with_distance_2(points[10]);
  const auto first = nearest.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first->object, points[10]);
  EXPECT_EQ(first->distance_2, 0.0);
  check_node(tree.root(), true);

  for (const auto& p : points) {
    ASSERT_EQ(tree.remove(p), p);
    check_node(tree.root(), true);
  }
  EXPECT_EQ(tree.size(), 0u);
  EXPECT_TRUE(tree.root().children.empty());
  EXPECT_EQ(tree.root().envelope, AABB<P2>::new_empty());
  EXPECT_FALSE(tree.remove(points[0]));
  EXPECT_EQ(tree.iter().next(), nullptr);
  EXPECT_FALSE(tree.nearest_neighbor_iter({0, 0}).next());
}

TEST(RTree, CopyIsDeepAndTheWalkSeesEverything) {
  Tree2 tree;
  const auto points = random_points(500, 11, 10);  // many duplicates
  for (const auto& p : points) tree.insert(p);
  Tree2 copy = tree;
  for (std::size_t i = 0; i < 250; ++i) ASSERT_TRUE(copy.remove(points[i]));
  EXPECT_EQ(copy.size(), 250u);
  EXPECT_EQ(tree.size(), 500u);

  std::vector<P2> walked;
  for (const P2& p : tree.iter()) walked.push_back(p);
  std::vector<P2> expected = points;
  std::sort(walked.begin(), walked.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(walked, expected);

  walked.clear();
  for (const P2& p : copy.iter()) walked.push_back(p);
  expected.assign(points.begin() + 250, points.end());
  std::sort(walked.begin(), walked.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(walked, expected);
}

// An S-grid cell's box.
struct CellBox {
  AABB3 box;
  int cell = 0;
  AABB3 envelope() const { return box; }
  bool operator==(const CellBox&) const = default;
};

TEST(RTree, EnvelopeQueryIsInclusive) {
  RTree<CellBox> tree;
  for (int i = 0; i < 20; ++i) {
    const double x = 2.0 * i;
    tree.insert({{{x, 0, 0}, {x + 1, 1, 1}}, i});
  }
  struct Case {
    const char* name;
    AABB3 query;
    std::vector<int> cells;
  };
  const std::vector<Case> cases = {
      {"touching a face", {{3, 0, 0}, {3.5, 1, 1}}, {1}}, {"touching an edge of two", {{5, 1, 1}, {6, 2, 2}}, {2, 3}},
      {"in a gap", {{1.25, 0, 0}, {1.75, 1, 1}}, {}},     {"everything", {{-1, -1, -1}, {100, 2, 2}}, {}},
      {"NaN", {{kNaN, 0, 0}, {100, 2, 2}}, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> cells;
    for (const CellBox& b : tree.locate_in_envelope_intersecting(c.query)) cells.push_back(b.cell);
    std::sort(cells.begin(), cells.end());
    if (std::string(c.name) == "everything") {
      EXPECT_EQ(cells.size(), 20u);
    } else {
      EXPECT_EQ(cells, c.cells) << c.name;
    }
  }
  // Removal of a box object by value.
  const CellBox third{{{4, 0, 0}, {5, 1, 1}}, 2};
  EXPECT_EQ(tree.remove(third), third);
  EXPECT_FALSE(tree.remove(third));
  EXPECT_EQ(tree.size(), 19u);
}

TEST(RTree, BoxEnvelopes) {
  struct Case {
    BoundingBox box;
    AABB3 expected;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}}, {{0, 0, 0}, {1, 2, 3}}},
      {{{0, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, 0, 3}}, {{-1, 0, 0}, {0, 2, 3}}},
      {{{5, 5, 5}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{5, 5, 5}, {5, 5, 5}}},
  };
  for (const auto& c : cases) EXPECT_EQ(aabb_from_bounding_box(c.box), c.expected) << debug_string(c.box);
}

TEST(RTree, EnvelopeMeasures) {
  const AABB<P2> box{{0, 0}, {2, 3}};
  EXPECT_EQ(box.area(), 6.0);
  EXPECT_EQ(box.margin(), 5.0);
  EXPECT_EQ(box.center(), (P2{1, 1.5}));
  EXPECT_EQ(box.intersection_area({{1, 1}, {5, 5}}), 2.0);
  EXPECT_EQ(box.intersection_area({{3, 3}, {5, 5}}), 0.0);
  EXPECT_EQ(box.distance_2({1, 1}), 0.0);
  EXPECT_EQ(box.distance_2({2, 3}), 0.0);
  EXPECT_EQ(box.distance_2({5, 7}), 25.0);
  EXPECT_EQ(AABB<P2>::new_empty().area(), 0.0);
  EXPECT_EQ(AABB<P2>::new_empty().margin(), 0.0);
  EXPECT_EQ(AABB<P2>::new_empty().lower[0], 1.7976931348623157e308);
  auto merged = AABB<P2>::new_empty();
  merged.merge(AABB<P2>::from_point({kNaN, 1}));
  EXPECT_EQ(merged.lower, (P2{1.7976931348623157e308, 1}));
}

// --- Against Boost.Geometry's rtree with the same parameters.

template <class P>
using BoostPoint = bg::model::point<double, PointTraits<P>::kDimensions, bg::cs::cartesian>;

template <class P>
BoostPoint<P> to_boost(const P& p) {
  BoostPoint<P> b;
  if constexpr (PointTraits<P>::kDimensions == 2) {
    b = BoostPoint<P>(PointTraits<P>::nth(p, 0), PointTraits<P>::nth(p, 1));
  } else {
    b = BoostPoint<P>(PointTraits<P>::nth(p, 0), PointTraits<P>::nth(p, 1), PointTraits<P>::nth(p, 2));
  }
  return b;
}

template <class P>
P from_boost(const BoostPoint<P>& b) {
  if constexpr (PointTraits<P>::kDimensions == 2) {
    return PointTraits<P>::generate([&](std::size_t i) { return i == 0 ? bg::get<0>(b) : bg::get<1>(b); });
  } else {
    return PointTraits<P>::generate(
        [&](std::size_t i) { return i == 0 ? bg::get<0>(b) : (i == 1 ? bg::get<1>(b) : bg::get<2>(b)); });
  }
}

template <class P>
P random_point(std::mt19937_64& rng, double grid) {
  std::uniform_real_distribution<double> coord(0, 100);
  return PointTraits<P>::generate([&](std::size_t) {
    const double c = coord(rng);
    return grid > 0 ? std::floor(c / grid) : c;
  });
}

template <class P>
void compare_with_boost(std::uint32_t seed, double grid) {
  using PT = PointTraits<P>;
  using BP = BoostPoint<P>;
  std::mt19937_64 rng(seed);
  RTree<P> tree;
  bgi::rtree<BP, bgi::rstar<6, 3, 2>> peer;
  std::vector<P> stored;
  for (int i = 0; i < 3000; ++i) {
    const P p = random_point<P>(rng, grid);
    tree.insert(p);
    peer.insert(to_boost(p));
    stored.push_back(p);
  }
  for (int i = 0; i < 1000; ++i) {
    const P& p = stored[static_cast<std::size_t>(i) * 3];
    ASSERT_TRUE(tree.remove(p));
    ASSERT_EQ(peer.remove(to_boost(p)), 1u);
  }
  check_node(tree.root(), true);
  ASSERT_EQ(tree.size(), peer.size());

  const auto sorted = [](std::vector<P> v) {
    std::sort(v.begin(), v.end(), [](const P& a, const P& b) {
      for (std::size_t i = 0; i < PT::kDimensions; ++i) {
        if (PT::nth(a, i) != PT::nth(b, i)) return PT::nth(a, i) < PT::nth(b, i);
      }
      return false;
    });
    return v;
  };
  for (int q = 0; q < 200; ++q) {
    const P a = random_point<P>(rng, grid);
    const P b = random_point<P>(rng, grid);
    const auto query = AABB<P>::from_corners(a, b);
    std::vector<P> ours;
    for (const P& p : tree.locate_in_envelope_intersecting(query)) ours.push_back(p);
    std::vector<BP> theirs;
    peer.query(bgi::intersects(bg::model::box<BP>(to_boost(query.lower), to_boost(query.upper))),
               std::back_inserter(theirs));
    std::vector<P> theirs_p;
    for (const auto& t : theirs) theirs_p.push_back(from_boost<P>(t));
    ASSERT_EQ(sorted(ours), sorted(theirs_p)) << "query " << q;

    // The distance sequences of the nearest 25 (ties in any order).
    const P centre = random_point<P>(rng, grid);
    std::vector<double> our_distances;
    for (auto item : tree.nearest_neighbor_iter_with_distance_2(centre)) {
      EXPECT_EQ(item.distance_2, ObjectTraits<P>::distance_2(*item.object, centre));
      our_distances.push_back(item.distance_2);
      if (our_distances.size() == 25) break;
    }
    std::vector<BP> near;
    peer.query(bgi::nearest(to_boost(centre), 25), std::back_inserter(near));
    std::vector<double> their_distances;
    for (const auto& t : near) their_distances.push_back(ObjectTraits<P>::distance_2(from_boost<P>(t), centre));
    std::sort(their_distances.begin(), their_distances.end());
    ASSERT_TRUE(std::is_sorted(our_distances.begin(), our_distances.end()));
    ASSERT_EQ(our_distances, their_distances) << "query " << q;
  }
  // The whole iteration visits everything in non-decreasing distance.
  std::size_t count = 0;
  double last = 0;
  for (auto item : tree.nearest_neighbor_iter_with_distance_2(random_point<P>(rng, grid))) {
    EXPECT_GE(item.distance_2, last);
    last = item.distance_2;
    ++count;
  }
  EXPECT_EQ(count, tree.size());
}

TEST(RTree, SameAnswersAsBoost2d) {
  compare_with_boost<P2>(1, 0);
  compare_with_boost<Point2>(2, 5);  // grid coordinates: ties and duplicates
}

TEST(RTree, SameAnswersAsBoost3d) {
  compare_with_boost<Point>(3, 0);
  compare_with_boost<std::array<double, 3>>(4, 10);
}

TEST(RTree, NaNCoordinatesBreakNothing) {
  std::mt19937_64 rng(5);
  Tree2 tree;
  std::vector<P2> finite;
  for (int i = 0; i < 2000; ++i) {
    P2 p = random_point<P2>(rng, 0);
    if (i % 7 == 0) p[i % 2] = kNaN;
    if (i % 13 == 0) p = {kNaN, kNaN};
    if (!std::isnan(p[0]) && !std::isnan(p[1])) finite.push_back(p);
    tree.insert(p);
  }
  EXPECT_EQ(tree.size(), 2000u);
  std::size_t walked = 0;
  for ([[maybe_unused]] const P2& p : tree.iter()) ++walked;
  EXPECT_EQ(walked, 2000u);

  // Finite objects come first, in order; NaN distances last.
  std::size_t count = 0;
  double last = 0;
  bool in_nan = false;
  for (auto item : tree.nearest_neighbor_iter_with_distance_2({50, 50})) {
    if (std::isnan(item.distance_2)) {
      in_nan = true;
    } else {
      EXPECT_FALSE(in_nan);
      EXPECT_GE(item.distance_2, last);
      last = item.distance_2;
    }
    ++count;
  }
  EXPECT_EQ(count, 2000u);
  count = 0;
  for ([[maybe_unused]] const P2& p : tree.nearest_neighbor_iter({kNaN, 1})) ++count;
  EXPECT_EQ(count, 2000u);

  // An envelope query finds exactly the finite points inside.
  const AABB<P2> query{{20, 30}, {60, 45}};
  std::size_t expected = 0;
  for (const auto& p : finite) expected += query.contains_point(p) ? 1 : 0;
  std::size_t found = 0;
  for ([[maybe_unused]] const P2& p : tree.locate_in_envelope_intersecting(query)) ++found;
  EXPECT_EQ(found, expected);

  // A NaN point is never equal to anything; finite ones remove as usual.
  EXPECT_FALSE(tree.remove({kNaN, kNaN}));
  for (const auto& p : finite) ASSERT_EQ(tree.remove(p), p);
  EXPECT_EQ(tree.size(), 2000u - finite.size());
}

}  // namespace
}  // namespace qvo::geometry::rtree
