#include "core/geometry/grids/grid_bound.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/common/concave_hull.h"

namespace qvo::geometry {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kUMax = std::numeric_limits<std::uint64_t>::max();

const GridOrientation kUnit{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(GridBoundIndex, GridPointsAndIndicesMapBothWays) {
  const GridBound bound{{0, 0, 0}, {3, 2, 2}};
  EXPECT_EQ(bound.get_cellcount(), 12);
  struct Case {
    PointI64 point;
    std::optional<std::uint64_t> index;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, 0},
      {{2, 1, 1}, 11},
      {{1, 0, 1}, 7},
      {{3, 0, 0}, std::nullopt},
      {{0, 2, 0}, std::nullopt},
      {{0, 0, -1}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bound.gridpoint_to_index(c.point), c.index) << debug_string(c.point);
    if (c.index) {
      EXPECT_EQ(bound.index_to_gridpoint(*c.index), c.point);
    }
  }
  EXPECT_EQ(bound.index_to_gridpoint(12), std::nullopt);

  // Every index of a bound away from the origin goes there and back.
  const GridBound shifted{{-4, 7, -2}, {1, 10, 2}};
  const std::uint64_t count = static_cast<std::uint64_t>(*shifted.get_cellcount());
  ASSERT_EQ(count, 60u);
  for (std::uint64_t n = 0; n < count; ++n) {
    const auto point = shifted.index_to_gridpoint(n);
    ASSERT_TRUE(point.has_value());
    EXPECT_TRUE(shifted.contains(*point));
    EXPECT_EQ(shifted.gridpoint_to_index(*point), n);
  }
  EXPECT_EQ(shifted.index_to_gridpoint(count), std::nullopt);
}

TEST(GridBoundIndex, ReversedAndHugeBounds) {
  // Lower above upper: positive extents, no grid point inside.
  const GridBound reversed{{5, 5, 5}, {2, 2, 2}};
  EXPECT_EQ(reversed.get_cellcount(), 27);
  EXPECT_EQ(reversed.gridpoint_to_index({3, 3, 3}), std::nullopt);
  EXPECT_EQ(reversed.gridpoint_to_index({5, 5, 5}), std::nullopt);

  struct Case {
    GridBound bound;
    std::optional<std::uint64_t> elements;
    std::optional<std::int64_t> cells;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 0}, {kMax, 1, 1}}, std::uint64_t(kMax), kMax},
      {{{0, 0, 0}, {kMax, 2, 1}}, std::uint64_t(kMax) * 2, std::nullopt},  // fits unsigned only
      {{{kMin, 0, 0}, {kMax, 1, 1}}, kUMax, std::nullopt},                 // extent 2^64 - 1
      {{{kMin, 0, 0}, {kMax, 2, 1}}, std::nullopt, std::nullopt},          // beyond 64 bits
      {{{0, 0, 0}, {1 << 22, 1 << 21, 1 << 21}}, std::nullopt, std::nullopt},
      {{{0, 0, 0}, {0, 5, 5}}, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.bound.element_count(), c.elements) << debug_string(c.bound);
    EXPECT_EQ(c.bound.get_cellcount(), c.cells) << debug_string(c.bound);
  }

  // An index beyond 64 bits is absent, never wrapped; with more elements
  // than 64 bits can count, every index has its grid point.
  const GridBound huge{{kMin, 0, 0}, {kMax, 4, 1}};
  EXPECT_EQ(huge.gridpoint_to_index({kMin + 5, 0, 0}), 5u);
  EXPECT_EQ(huge.gridpoint_to_index({kMin, 1, 0}), kUMax);
  EXPECT_EQ(huge.gridpoint_to_index({kMin + 1, 1, 0}), std::nullopt);
  EXPECT_EQ(huge.gridpoint_to_index({kMin, 2, 0}), std::nullopt);
  EXPECT_EQ(huge.index_to_gridpoint(kUMax), (PointI64{kMin, 1, 0}));
  const GridBound wide{{0, 0, 0}, {1 << 22, 1 << 21, 1 << 21}};
  EXPECT_EQ(wide.index_to_gridpoint((std::uint64_t{1} << 43) + 3), (PointI64{3, 0, 1}));
  EXPECT_EQ(wide.gridpoint_to_index({3, 0, 1}), (std::uint64_t{1} << 43) + 3);
}

TEST(GridBoundAlgebra, IntersectionUnionDifference) {
  using B = GridBound;
  using Opt = std::optional<GridBound>;
  struct Case {
    B a, b;
    Opt intersection, union_, difference;
  };
  const B ten{{0, 0, 0}, {10, 4, 4}};
  const std::vector<Case> cases = {
      // Apart on x: the union spans the gap.
      {{{0, 0, 0}, {2, 4, 4}}, {{5, 0, 0}, {7, 4, 4}}, std::nullopt, B{{0, 0, 0}, {7, 4, 4}}, B{{0, 0, 0}, {2, 4, 4}}},
      // Sharing a face only.
      {{{0, 0, 0}, {2, 4, 4}}, {{2, 0, 0}, {5, 4, 4}}, std::nullopt, B{{0, 0, 0}, {5, 4, 4}}, B{{0, 0, 0}, {2, 4, 4}}},
      {ten, {{3, 0, 0}, {5, 4, 4}}, B{{3, 0, 0}, {5, 4, 4}}, ten, B{{0, 0, 0}, {3, 4, 4}}},
      {ten, {{-2, 0, 0}, {5, 4, 4}}, B{{0, 0, 0}, {5, 4, 4}}, B{{-2, 0, 0}, {10, 4, 4}}, B{{5, 0, 0}, {10, 4, 4}}},
      {ten, ten, ten, ten, std::nullopt},
      {ten, {{0, 0, 0}, {4, 4, 4}}, B{{0, 0, 0}, {4, 4, 4}}, ten, B{{4, 0, 0}, {10, 4, 4}}},
      // Other covers the end of self: nothing is left.
      {{{0, 0, 0}, {4, 4, 4}}, ten, B{{0, 0, 0}, {4, 4, 4}}, ten, std::nullopt},
      {{{3, 0, 0}, {5, 4, 4}}, ten, B{{3, 0, 0}, {5, 4, 4}}, ten, std::nullopt},
      // Merges along y and along z.
      {{{0, 0, 0}, {4, 2, 4}}, {{0, 3, 0}, {4, 6, 4}}, std::nullopt, B{{0, 0, 0}, {4, 6, 4}}, B{{0, 0, 0}, {4, 2, 4}}},
      {{{0, 0, 2}, {4, 4, 9}},
       {{0, 0, 0}, {4, 4, 5}},
       B{{0, 0, 2}, {4, 4, 5}},
       B{{0, 0, 0}, {4, 4, 9}},
       B{{0, 0, 5}, {4, 4, 9}}},
      // Differing lowers on x and uppers on y.
      {{{0, 0, 0}, {4, 4, 4}}, {{1, 0, 0}, {4, 3, 4}}, B{{1, 0, 0}, {4, 3, 4}}, B{{0, 0, 0}, {4, 4, 4}}, std::nullopt},
      // Lowers equal, uppers differ on two axes; containment gives the union.
      {{{0, 0, 0}, {4, 4, 4}}, {{0, 0, 0}, {3, 3, 4}}, B{{0, 0, 0}, {3, 3, 4}}, B{{0, 0, 0}, {4, 4, 4}}, std::nullopt},
      // Lowers differ on two axes; neither contains the other.
      {{{0, 0, 0}, {4, 4, 4}}, {{1, 1, 0}, {5, 5, 4}}, B{{1, 1, 0}, {4, 4, 4}}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(debug_string(c.a) + " and " + debug_string(c.b));
    EXPECT_EQ(c.a.intersection(c.b), c.intersection);
    EXPECT_EQ(c.a.union_with(c.b), c.union_);
    EXPECT_EQ(c.a.difference(c.b), c.difference);
  }
}

TEST(GridBoundSize, OptimalSizes) {
  struct Case {
    std::uint64_t n;
    std::array<std::uint64_t, 3> size;
  };
  const std::vector<Case> cases = {
      {0, {0, 0, 0}},
      {1, {1, 1, 1}},
      {2, {2, 1, 1}},
      {9, {3, 2, 2}},
      {27, {3, 3, 3}},
      {1000, {10, 10, 10}},
      {1001, {11, 10, 10}},
      {1200, {11, 11, 10}},
      {1330, {11, 11, 11}},
      {std::uint64_t{1} << 63, {2097152, 2097152, 2097152}},
      // The trial products pass 2^64 here.
      {kUMax, {2642246, 2642246, 2642246}},
  };
  for (const auto& c : cases) EXPECT_EQ(GridBound::get_optimal_size(c.n), c.size) << c.n;
}

TEST(GridBoundShapes, BoxesAndOutline) {
  const GridOrientation orientation{{0.5, 0.5, 0}, {-1, 1, 0}, {0, 0, 2}};
  const Point origin{100, 200, -10};
  const GridBound bound{{2, 1, -1}, {6, 4, 3}};
  const BoundingBox box = bound.get_bbox(origin, orientation);
  EXPECT_EQ(box, (BoundingBox{{((100 + 2 * 0.5) + 1 * -1.0) + 0.0, ((200 + 2 * 0.5) + 1 * 1.0) + 0.0, -12},
                              {2, 2, 0},
                              {-3, 3, 0},
                              {0, 0, 8}}));

  const auto big = bound.get_big_bbox(origin, orientation);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(make_f64_bbox(*big), box);
  const GridOrientation tenths{{0.1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const auto exact = GridBound{{3, 0, 0}, {10, 1, 1}}.get_big_bbox({0, 0, 0}, tenths);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->o.x, *Decimal::from_f64(0.1) * Decimal(3));
  EXPECT_EQ(exact->u.u, *Decimal::from_f64(0.1) * Decimal(7));
  EXPECT_FALSE(bound.get_big_bbox({std::numeric_limits<double>::quiet_NaN(), 0, 0}, orientation).has_value());

  const ConcaveHull hull = GridBound{{0, 0, 0}, {2, 3, 1}}.get_concave_hull({0, 0, 0}, kUnit);
  EXPECT_EQ(hull.points, (std::vector<Point2>{{0, 0}, {2, 0}, {2, 3}, {0, 3}, {0, 0}}));
  EXPECT_EQ(hull.k, 3u);
  const ConcaveHull turned = bound.get_concave_hull(origin, orientation);
  EXPECT_EQ(turned.points, (std::vector<Point2>{{100, 202}, {102, 204}, {99, 207}, {97, 205}, {100, 202}}));
}

TEST(GridBoundShapes, FromBoxSnapsCornersToGridPoints) {
  const GridOrientation skewed{{2, 0.5, 0}, {-0.25, 3, 0.1}, {0.3, 0.2, -1.5}};
  const Point origin{10, 20, 30};
  struct Case {
    GridOrientation orientation;
    BoundingBox box;
    GridBound expected;
  };
  const std::vector<Case> cases = {
      // Corners exactly on grid points 0 and 10: ten elements.
      {kUnit, {{0, 10, 20}, {10, 0, 0}, {0, 5, 0}, {0, 0, 2}}, {{-10, -10, -10}, {0, -5, -8}}},
      // Within a millionth below a grid point counts as that point.
      {kUnit, {{10.0000001, 19.9999996, 30}, {9.9999995, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0, 0}, {10, 1, 1}}},
      {kUnit, {{10, 20, 30}, {3.999998, 0, 0}, {0, 1.5, 0}, {0, 0, -2.5}}, {{0, 0, -2}, {3, 1, 0}}},
      // A bound's own box gives the bound back (non-negative, where rounding
      // errors on either side of a grid point snap to it).
      {skewed, GridBound{{1, 2, 1}, {4, 9, 5}}.get_bbox(origin, skewed), {{1, 2, 1}, {4, 9, 5}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GridBound::from_bbox(origin, c.orientation, c.box), c.expected) << debug_string(c.box);
  }
}

TEST(GridBoundText, DebugForm) {
  EXPECT_EQ(debug_string(GridBound{{0, 0, 0}, {10, 20, 5}}),
            "GridBound { lower: Point { x: 0, y: 0, z: 0 }, upper: Point { x: 10, y: 20, z: 5 } }");
  EXPECT_EQ(debug_string(PointI64{-1, kMax, kMin}), "Point { x: -1, y: 9223372036854775807, z: -9223372036854775808 }");
}

}  // namespace
}  // namespace qvo::geometry
