#include "core/geometry/common/concave_hull.h"
#include "core/geometry/errors/error.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <gtest/gtest.h>

namespace qvo::geometry {
namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
// Counter-clockwise and closed, as the walk draws it.
using BgPolygon = bg::model::polygon<BgPoint, false, true>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<Point2> square_with_centre() { return {{1, 1}, {0, 1}, {0.5, 0.5}, {1, 0}, {0, 0}}; }

std::vector<Point2> random_points(std::uint64_t seed, std::size_t n) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> coord(0.0, 1000.0);
  std::vector<Point2> points;
  for (std::size_t i = 0; i < n; ++i) points.push_back({coord(rng), coord(rng)});
  return points;
}

TEST(ConcaveHull, FewerThanThreeDistinctPointsFail) {
  const std::vector<std::vector<Point2>> cases = {
      {}, {{1, 2}}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}, {1, 2}, {3, 4}, {3, 4}}, {{0, 0}, {-0.0, 0}, {0, 0}}};
  for (const auto& points : cases) {
    const auto hull = ConcaveHull::compute_concave_hull(points, 3, 1);
    ASSERT_FALSE(hull.has_value());
    EXPECT_EQ(hull.error().message(), "Cannot calculate the concave hull for less than 3 vertices");
    EXPECT_NE(qvo::geometry::error_of(hull.error())->get_if<Error::NotEnoughPointsForConcaveHull>(), nullptr);
  }
}

TEST(ConcaveHull, ThreeDistinctPointsComeBackSorted) {
  const std::vector<Point2> points = {{2, 0}, {0, 5}, {2, 0}, {0, 1}};
  const auto hull = ConcaveHull::compute_concave_hull(points, 40, 7);
  ASSERT_TRUE(hull.has_value());
  EXPECT_EQ(*hull, (ConcaveHull{{{0, 1}, {0, 5}, {2, 0}, {0, 1}}, 3}));
}

TEST(ConcaveHull, NonFinitePointsAreRefused) {
  for (const Point2 bad : {Point2{kNaN, 0}, Point2{0, kInf}, Point2{-kInf, 1}}) {
    auto points = square_with_centre();
    points.push_back(bad);
    const auto hull = ConcaveHull::compute_concave_hull(points, 3, 1);
    ASSERT_FALSE(hull.has_value());
    EXPECT_EQ(hull.error().message(), kNonFiniteHullPoint);
  }
}

struct KCase {
  std::size_t k;
  std::size_t k_step;
  std::size_t found_with;
};

TEST(ConcaveHull, SquareWithCentre) {
  // k is clamped to 3..n (n = 5 distinct points).
  const std::vector<KCase> cases = {{0, 1, 3}, {1, 0, 3}, {2, 5, 3}, {3, 1, 3}, {4, 1, 4}, {5, 1, 5}, {100, 1, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    auto points = square_with_centre();
    points.push_back({0.5, 0.5});  // a copy is dropped
    const auto hull = ConcaveHull::compute_concave_hull(points, c.k, c.k_step);
    ASSERT_TRUE(hull.has_value()) << hull.error().message();
    EXPECT_EQ(*hull, (ConcaveHull{{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, c.found_with}));
  }
}

TEST(ConcaveHull, CollinearPointsGiveARingOutAndBack) {
  const std::vector<Point2> points = {{3, 3}, {1, 1}, {0, 0}, {2, 2}, {4, 4}};
  const auto hull = ConcaveHull::compute_concave_hull(points, 3, 1);
  ASSERT_TRUE(hull.has_value()) << hull.error().message();
  EXPECT_EQ(*hull, (ConcaveHull{{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 0}}, 3}));
}

// Independent checks: the ring is closed, uses every point at most once, is
// a valid simple polygon for Boost.Geometry and covers every input point.
void expect_valid_hull(const std::vector<Point2>& points, const ConcaveHull& hull) {
  ASSERT_GE(hull.points.size(), 4U);
  EXPECT_EQ(hull.points.front(), hull.points.back());
  std::set<std::pair<double, double>> seen;
  for (std::size_t i = 0; i + 1 < hull.points.size(); ++i) {
    EXPECT_TRUE(seen.insert({hull.points[i].x, hull.points[i].y}).second) << "ring point repeated";
  }
  BgPolygon polygon;
  for (const Point2& p : hull.points) bg::append(polygon.outer(), BgPoint(p.x, p.y));
  std::string reason;
  EXPECT_TRUE(bg::is_valid(polygon, reason)) << reason;
  for (const Point2& p : points) {
    EXPECT_TRUE(seen.count({p.x, p.y}) == 1 || bg::covered_by(BgPoint(p.x, p.y), polygon))
        << p.x << " " << p.y << " outside";
  }
}

TEST(ConcaveHull, RandomSetsGiveSimpleClosedRingsHoldingEveryPoint) {
  std::size_t grown = 0;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    for (const std::size_t n : {6, 30, 200, 600}) {
      SCOPED_TRACE(std::to_string(seed) + "/" + std::to_string(n));
      const auto points = random_points(seed, n);
      const auto hull = ConcaveHull::compute_concave_hull(points, 3, 0);
      ASSERT_TRUE(hull.has_value()) << hull.error().message();
      expect_valid_hull(points, *hull);
      // A growth unit of 0 counts as 1.
      EXPECT_EQ(ConcaveHull::compute_concave_hull(points, 3, 1).value(), *hull);
      grown += hull->k > 3 ? 1 : 0;
    }
  }
  EXPECT_GT(grown, 0U) << "no input needed a second attempt";
}

TEST(ConcaveHull, LargeGrowthStepsSaturateAtTheNumberOfPoints) {
  const auto points = random_points(7, 300);
  const auto stepped = ConcaveHull::compute_concave_hull(points, 3, std::numeric_limits<std::size_t>::max());
  ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
  expect_valid_hull(points, *stepped);
  EXPECT_TRUE(stepped->k == 3 || stepped->k == 300);
}

TEST(ConcaveHull, RPoint2HasTwoCoordinates) {
  using Traits = rtree::PointTraits<RPoint2>;
  RPoint2 p = Traits::generate([](std::size_t i) { return i == 0 ? 4.0 : 5.0; });
  EXPECT_EQ(p, (RPoint2{4, 5}));
  Traits::nth_mut(p, 1) = 6;
  EXPECT_EQ(Traits::nth(p, 0), 4);
  EXPECT_EQ(p.to_point2(), (Point2{4, 6}));
  EXPECT_THROW((void)Traits::nth(p, 2), std::out_of_range);
}

}  // namespace
}  // namespace qvo::geometry
