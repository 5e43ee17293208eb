// The concave hull of a point set in the horizontal plane, by the
// k-nearest-neighbours walk: from the lowest point the ring steps to the
// neighbour, among the k nearest points not yet on it, with the largest
// clockwise turn from the direction back to the previous ring point that
// does not cross the ring drawn so far. When no neighbour qualifies, or a
// point is left outside the closed ring, the walk starts over with a larger
// k, up to the number of points.
//
// Point sets and S-grids hand the x and y of their points to
// ConcaveHull::compute_concave_hull; regular grids answer their outline.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/primitives/primitives_2d.h"
#include "core/geometry/primitives/rtree.h"

namespace qvo::geometry {

// The point stored in the hull's spatial index: x is coordinate 0, y
// coordinate 1.
struct RPoint2 {
  double x = 0;
  double y = 0;
  bool operator==(const RPoint2&) const = default;

  static RPoint2 from(const Point2& p) { return {p.x, p.y}; }
  Point2 to_point2() const { return {x, y}; }
};

struct ConcaveHull {
  // The ring: it starts at the start point and ends with it again.
  std::vector<Point2> points;
  // The neighbour count that found the ring.
  std::size_t k = 0;
  bool operator==(const ConcaveHull&) const = default;

  // The hull of `points` (consumed; sorted and de-duplicated here), starting
  // with `k` neighbours (below 3 counts as 3, above the number of distinct
  // points as that number) and growing by `k_step` (0 counts as 1) per failed
  // attempt: by k_step while k / k_step <= 4, by 5 * k_step from then on.
  // Fails with NotEnoughPointsForConcaveHull for fewer than three distinct
  // points, BrokenConcaveHull when even k = n finds no ring, and with an
  // error report (kUnusableHullPoint and the first such point) for a
  // coordinate that is NaN, infinite or beyond kLargestHullCoordinate,
  // refused before anything is computed. Three distinct points come back in
  // sorted order, closed, with k 3.
  static Outcome<ConcaveHull> compute_concave_hull(std::vector<Point2> points, std::size_t k, std::size_t k_step);
};

// Geometries that have a concave hull.
class CalculateConcaveHull {
 public:
  virtual ~CalculateConcaveHull() = default;
  virtual Outcome<ConcaveHull> get_concave_hull(std::size_t k, std::size_t k_step) const = 0;
};

// The largest coordinate magnitude the walk computes with. The difference of
// two coordinates then stays within 2^501, and the squared distances, the
// crossing tests' products and the spatial index's areas (sums of a few
// products of differences) within about 2^1006, far below the largest
// double (about 2^1024). Beyond it they overflow to infinity, crossing tests
// turn NaN and say "no crossing", and the walk would hand out a ring that
// crosses itself.
inline constexpr double kLargestHullCoordinate = 0x1p500;

// The text of the refusal of coordinates the walk cannot compute with,
// followed by ": " and the first such point.
inline constexpr const char* kUnusableHullPoint =
    "Cannot calculate the concave hull of points with NaN, infinite or too large coordinates (magnitude above "
    "2^500, about 3.27e150)";

std::string debug_string(const ConcaveHull& hull);

}  // namespace qvo::geometry

namespace qvo::geometry::rtree {

template <>
struct PointTraits<RPoint2> {
  static constexpr std::size_t kDimensions = 2;
  static double nth(const RPoint2& p, std::size_t i) { return i == 0 ? p.x : (i == 1 ? p.y : out_of_range(i)); }
  static double& nth_mut(RPoint2& p, std::size_t i) {
    if (i == 0) return p.x;
    if (i == 1) return p.y;
    out_of_range(i);
    return p.y;
  }
  template <class F>
  static RPoint2 generate(F&& f) {
    return {f(std::size_t{0}), f(std::size_t{1})};
  }

 private:
  [[noreturn]] static double out_of_range(std::size_t i);
};

}  // namespace qvo::geometry::rtree
