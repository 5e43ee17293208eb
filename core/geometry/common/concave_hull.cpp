#include "core/geometry/common/concave_hull.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "core/base/log.h"
#include "core/geometry/primitives/checks_2d.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {
namespace {

constexpr std::string_view kTarget = "qvo_geometry::common::concave_hull";
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

using Tree = rtree::RTree<RPoint2>;

// A broken invariant of the walk (a point the index must hold is missing).
class ConcaveHullFault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// False for NaN, infinities and magnitudes the walk's products would
// overflow with.
bool usable_coordinate(double v) { return std::fabs(v) <= kLargestHullCoordinate; }

bool same_point(const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; }

std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}
std::size_t saturating_mul(std::size_t a, std::size_t b) {
  return b != 0 && a > std::numeric_limits<std::size_t>::max() / b ? std::numeric_limits<std::size_t>::max() : a * b;
}

void remove_from(Tree& tree, const Point2& p) {
  if (!tree.remove(RPoint2::from(p))) {
    throw ConcaveHullFault(fmt::format("the hull's index does not hold {}", debug_string(p)));
  }
}

// Whether the segment current -> c crosses the ring drawn so far. The last
// ring edge ends at `current` and is never tested; when c closes the ring,
// the first edge (which begins at c) is not tested either.
bool crosses_ring(const std::vector<Point2>& ring, const Point2& current, const Point2& c, const Point2& start) {
  const std::size_t len = ring.size();
  const std::size_t m = same_point(c, start) ? len - 1 : len;
  if (m < 3) return false;
  for (std::size_t j = 3; j <= m; ++j) {
    if (checks::edges_intersect(current, c, ring[len - j], ring[len - j + 1])) return true;
  }
  return false;
}

struct Candidate {
  Point2 point;
  double turn = 0;
};

// One walk with neighbour count k (already clamped); the ring, or nothing
// when it fails.
std::optional<std::vector<Point2>> attempt(const Tree& all, const Point2& start, std::size_t k) {
  std::vector<Point2> ring{start};
  Tree work = all;
  remove_from(work, start);
  Point2 current = start;
  double previous_angle = kPi;
  std::size_t step = 1;
  std::vector<Candidate> candidates;
  candidates.reserve(k);

  while (work.size() > 0 && (step == 1 || !same_point(current, start))) {
    const auto span = QVO_SPAN(log::Level::Info, kTarget, "find_next_hull_vertex");
    candidates.clear();
    for (const RPoint2& c : work.nearest_neighbor_iter(RPoint2::from(current))) {
      const Point2 p = c.to_point2();
      double turn = previous_angle - checks::angle_between_2d_points(p, current);
      if (turn < 0) turn += kTwoPi;
      candidates.push_back({p, turn});
      if (candidates.size() == k) break;
    }
    // Largest turn first; equal turns stay nearest first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.turn > b.turn; });

    const Candidate* chosen = nullptr;
    for (const Candidate& c : candidates) {
      if (!crosses_ring(ring, current, c.point, start)) {
        chosen = &c;
        break;
      }
    }
    if (chosen == nullptr) {
      QVO_INFO(kTarget, "all edges are intersecting previous ones");
      return std::nullopt;
    }

    const Point2 next = chosen->point;
    const Point2 before = ring.back();
    ring.push_back(next);
    previous_angle = std::atan2(before.y - next.y, before.x - next.x);
    remove_from(work, next);
    ++step;
    // From now on the ring may close.
    if (step == 4) work.insert(RPoint2::from(start));
    current = next;
  }

  for (const RPoint2& left : work.iter()) {
    const Point2 p = left.to_point2();
    if (!checks::point_in_polygon(p, ring)) {
      QVO_INFO(kTarget, fmt::format("point was not in polygon: {}", debug_string(p)));
      return std::nullopt;
    }
  }
  return ring;
}

}  // namespace

Outcome<ConcaveHull> ConcaveHull::compute_concave_hull(std::vector<Point2> points, std::size_t k, std::size_t k_step) {
  const auto span = QVO_SPAN(log::Level::Info, kTarget, "compute_concave_hull");
  for (const Point2& p : points) {
    if (!usable_coordinate(p.x) || !usable_coordinate(p.y)) {
      return qvo::unexpected(ErrorReport(fmt::format("{}: {}", kUnusableHullPoint, debug_string(p))));
    }
  }

  std::stable_sort(points.begin(), points.end(),
                   [](const Point2& a, const Point2& b) { return a.x < b.x || (!(a.x > b.x) && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end(), same_point), points.end());

  if (points.size() < 3) {
    return qvo::unexpected(geometry::error_report(Error::NotEnoughPointsForConcaveHull{}));
  }
  if (points.size() == 3) {
    return ConcaveHull{{points[0], points[1], points[2], points[0]}, 3};
  }

  const auto start_index = checks::find_min_y_point_index(points);
  if (!start_index) throw ConcaveHullFault("no start point among finite points");
  const Point2 start = points[*start_index];

  Tree tree;
  for (const Point2& p : points) tree.insert(RPoint2::from(p));
  const std::size_t n = tree.size();
  if (k_step == 0) k_step = 1;

  for (;;) {
    QVO_INFO(kTarget, fmt::format("concave_hull: start at {} with k {}", debug_string(start), k));
    k = std::clamp<std::size_t>(k, 3, n);
    if (auto ring = attempt(tree, start, k)) return ConcaveHull{std::move(*ring), k};
    if (k == n) return qvo::unexpected(geometry::error_report(Error::BrokenConcaveHull{}));
    k = saturating_add(k, k / k_step <= 4 ? k_step : saturating_mul(5, k_step));
  }
}

std::string debug_string(const ConcaveHull& hull) {
  std::string out = "ConcaveHull { points: [";
  for (std::size_t i = 0; i < hull.points.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_string(hull.points[i]);
  }
  out += fmt::format("], k: {} }}", hull.k);
  return out;
}

}  // namespace qvo::geometry

namespace qvo::geometry::rtree {

double PointTraits<RPoint2>::out_of_range(std::size_t i) {
  throw std::out_of_range(fmt::format("RPoint2 has two coordinates, not {}", i + 1));
}

}  // namespace qvo::geometry::rtree
