#include "core/geometry/common/concave_hull.h"
#include "core/geometry/errors/error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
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

TEST(ConcaveHull, UnusableCoordinatesAreRefused) {
  // Beyond 2^500 squared distances and crossing products could overflow.
  const double above = std::nextafter(kLargestHullCoordinate, kInf);
  const double largest = std::numeric_limits<double>::max();
  for (const Point2 bad : {Point2{kNaN, 0}, Point2{0, kInf}, Point2{-kInf, 1}, Point2{above, 0}, Point2{0, -above},
                           Point2{1e154, 1e154}, Point2{-largest, 2}}) {
    SCOPED_TRACE(debug_string(bad));
    auto points = square_with_centre();
    points.push_back(bad);
    const auto hull = ConcaveHull::compute_concave_hull(points, 3, 1);
    ASSERT_FALSE(hull.has_value());
    EXPECT_EQ(hull.error().message(), std::string(kUnusableHullPoint) + ": " + debug_string(bad));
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

// The walk as its rules read, over plain lists and without the spatial
// index: every remaining point sorted by squared distance for the k
// nearest, the crossing test and the point-in-polygon test written out.
// Quadratic; it only serves as the other side of the comparison below.
namespace literal {

bool same(const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; }

double distance_2(const Point2& a, const Point2& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// Closed segments AB and CD: with d = B - A, e = A - C, f = C - D they meet
// when den = dy fx - dx fy is not 0 and t = ex fy - ey fx and
// u = dx ey - dy ex both lie between 0 and den inclusive.
bool segments_intersect(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double ex = a.x - c.x, ey = a.y - c.y;
  const double fx = c.x - d.x, fy = c.y - d.y;
  const double den = dy * fx - dx * fy;
  if (den == 0) return false;
  const double t = ex * fy - ey * fx;
  const double u = dx * ey - dy * ex;
  if (den > 0) return 0 <= t && t <= den && 0 <= u && u <= den;
  return den <= t && t <= 0 && den <= u && u <= 0;
}

// Inside, on an edge or on a vertex of the ring (closed from its last point
// back to its first): crossings to the right of p among the edges that
// straddle p.y upwards, to the left among those that straddle it
// downwards; different parities mean on the boundary, odd means inside.
bool inside_or_on(const Point2& p, const std::vector<Point2>& ring) {
  if (ring.size() < 3) return false;
  for (const Point2& v : ring) {
    if (same(v, p)) return true;
  }
  std::size_t right = 0;
  std::size_t left = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point2& a = ring[i];
    const Point2& b = ring[(i + 1) % ring.size()];
    const bool upwards = (p.y < a.y) != (p.y < b.y);
    const bool downwards = (a.y < p.y) != (b.y < p.y);
    if (!upwards && !downwards) continue;
    const double x = (b.x - a.x) * ((p.y - a.y) / (b.y - a.y)) + a.x;
    if (upwards && x > p.x) ++right;
    if (downwards && x < p.x) ++left;
  }
  if (right % 2 != left % 2) return true;
  return right % 2 == 1;
}

struct Walk {
  std::optional<ConcaveHull> hull;  // empty when no ring was found
  // Two of the points compared for a choice were equally far from the
  // current point: the spatial index may order them either way, so the
  // comparison with it proves nothing for this input.
  bool ambiguous = false;
};

std::optional<std::vector<Point2>> attempt(const std::vector<Point2>& points, const Point2& start, std::size_t k,
                                           bool& ambiguous) {
  constexpr double kPi = 3.141592653589793;
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<Point2> ring{start};
  std::vector<Point2> work;
  for (const Point2& p : points) {
    if (!same(p, start)) work.push_back(p);
  }
  Point2 current = start;
  double previous_angle = kPi;
  std::size_t step = 1;
  while (!work.empty() && (step == 1 || !same(current, start))) {
    std::vector<Point2> nearest = work;
    std::stable_sort(nearest.begin(), nearest.end(),
                     [&](const Point2& a, const Point2& b) { return distance_2(a, current) < distance_2(b, current); });
    for (std::size_t i = 0; i + 1 < nearest.size() && i < k; ++i) {
      if (distance_2(nearest[i], current) == distance_2(nearest[i + 1], current)) ambiguous = true;
    }
    if (nearest.size() > k) nearest.resize(k);

    std::vector<std::pair<Point2, double>> candidates;
    for (const Point2& c : nearest) {
      double turn = previous_angle - std::atan2(c.y - current.y, c.x - current.x);
      if (turn < 0) turn += kTwoPi;
      candidates.emplace_back(c, turn);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    std::optional<Point2> chosen;
    for (const auto& [c, turn] : candidates) {
      const std::size_t len = ring.size();
      const std::size_t m = same(c, start) ? len - 1 : len;
      bool crosses = false;
      for (std::size_t j = 3; j <= m && !crosses; ++j) {
        crosses = segments_intersect(current, c, ring[len - j], ring[len - j + 1]);
      }
      if (!crosses) {
        chosen = c;
        break;
      }
    }
    if (!chosen) return std::nullopt;

    const Point2 before = ring.back();
    ring.push_back(*chosen);
    previous_angle = std::atan2(before.y - chosen->y, before.x - chosen->x);
    work.erase(std::find_if(work.begin(), work.end(), [&](const Point2& p) { return same(p, *chosen); }));
    ++step;
    if (step == 4) work.push_back(start);
    current = *chosen;
  }
  for (const Point2& p : work) {
    if (!inside_or_on(p, ring)) return std::nullopt;
  }
  return ring;
}

Walk concave_hull(std::vector<Point2> points, std::size_t k, std::size_t k_step) {
  std::stable_sort(points.begin(), points.end(),
                   [](const Point2& a, const Point2& b) { return a.x < b.x || (!(a.x > b.x) && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end(), same), points.end());
  if (points.size() < 3) return {};
  if (points.size() == 3) return {ConcaveHull{{points[0], points[1], points[2], points[0]}, 3}};

  Point2 start{};
  double lowest = std::numeric_limits<double>::max();
  for (const Point2& p : points) {
    if (p.y < lowest) {
      lowest = p.y;
      start = p;
    }
  }
  const std::size_t n = points.size();
  if (k_step == 0) k_step = 1;
  Walk walk;
  for (;;) {
    k = std::clamp<std::size_t>(k, 3, n);
    if (auto ring = attempt(points, start, k, walk.ambiguous)) {
      walk.hull = ConcaveHull{std::move(*ring), k};
      return walk;
    }
    if (k == n) return walk;
    k += k / k_step <= 4 ? k_step : 5 * k_step;
  }
}

}  // namespace literal

// Uniform in a square, or on a noisy annulus (a hollow outline that sends
// the walk round a deep concavity and often needs more than one attempt).
std::vector<Point2> random_annulus(std::uint64_t seed, std::size_t n) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> radius(700.0, 1000.0);
  std::uniform_real_distribution<double> angle(0.0, 6.0);  // a gap of about 16 degrees
  std::vector<Point2> points;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = radius(rng);
    const double a = angle(rng);
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return points;
}

struct RandomCase {
  std::uint64_t seed;
  std::size_t n;
  bool annulus;
  std::size_t k;
  std::size_t k_step;
};

std::vector<RandomCase> random_cases() {
  std::vector<RandomCase> cases;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    for (const std::size_t n : {6, 30, 200, 600}) {
      cases.push_back({seed, n, false, 3, 0});
      if (n <= 200) cases.push_back({seed, n, true, seed % 2 == 0 ? 3U : 7U, seed % 3});
    }
  }
  return cases;
}

TEST(ConcaveHull, RandomSetsGiveTheLiteralWalksRing) {
  std::size_t grown = 0;
  for (const RandomCase& c : random_cases()) {
    SCOPED_TRACE(std::to_string(c.seed) + "/" + std::to_string(c.n) + (c.annulus ? " annulus" : " square") + " k " +
                 std::to_string(c.k) + " step " + std::to_string(c.k_step));
    const auto points = c.annulus ? random_annulus(c.seed, c.n) : random_points(c.seed, c.n);
    const auto hull = ConcaveHull::compute_concave_hull(points, c.k, c.k_step);
    ASSERT_TRUE(hull.has_value()) << hull.error().message();
    const literal::Walk expected = literal::concave_hull(points, c.k, c.k_step);
    ASSERT_FALSE(expected.ambiguous) << "equal distances: pick another seed";
    ASSERT_TRUE(expected.hull.has_value());
    EXPECT_EQ(*hull, *expected.hull) << debug_string(*hull) << "\n" << debug_string(*expected.hull);
    expect_valid_hull(points, *hull);
    if (c.k_step == 0) {
      // A growth unit of 0 counts as 1.
      EXPECT_EQ(ConcaveHull::compute_concave_hull(points, c.k, 1).value(), *hull);
    }
    grown += hull->k > c.k ? 1 : 0;
  }
  EXPECT_GT(grown, 0U) << "no input needed a second attempt";
}

TEST(ConcaveHull, CoordinatesUpToTheLimitGiveTheLiteralWalksRing) {
  // Annuli reaching +-2^500 (before the limit, rings reaching 1e154 crossed
  // themselves). Scaling by a power of two keeps every point distinct.
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    auto points = random_annulus(seed, 200);
    for (Point2& p : points) p = {std::ldexp(p.x, 490), std::ldexp(p.y, 490)};
    points.push_back({kLargestHullCoordinate, -kLargestHullCoordinate});
    points.push_back({-kLargestHullCoordinate, kLargestHullCoordinate});
    const auto hull = ConcaveHull::compute_concave_hull(points, 3, 1);
    ASSERT_TRUE(hull.has_value()) << hull.error().message();
    const literal::Walk expected = literal::concave_hull(points, 3, 1);
    ASSERT_FALSE(expected.ambiguous);
    ASSERT_TRUE(expected.hull.has_value());
    EXPECT_EQ(*hull, *expected.hull);
    // Boost.Geometry's checks overflow at this size: they look at the same
    // figure scaled back down, exactly.
    const auto down = [](Point2 p) { return Point2{std::ldexp(p.x, -490), std::ldexp(p.y, -490)}; };
    std::vector<Point2> small_points;
    for (const Point2& p : points) small_points.push_back(down(p));
    ConcaveHull small_hull = *hull;
    for (Point2& p : small_hull.points) p = down(p);
    expect_valid_hull(small_points, small_hull);
  }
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
