#include "core/geometry/primitives/simplify.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace qvo::geometry::algorithms {
namespace {

double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

// The deviation of p from the chord starting at a with unit direction
// `unit` (absent for a degenerate chord): the length of (p - a) x unit,
// which is the distance of p to the chord's line, or |p - a|.
double deviation(const Point& p, const Point& a, const std::optional<Vec3>& unit) {
  const Vec3 offset = p - a;
  if (!unit) return length(offset);
  return length(cross(offset, *unit));
}

}  // namespace

std::vector<Point> recursive_peucker_fit(std::span<const Point> points, double tolerance) {
  if (tolerance < 0) tolerance = 0;
  std::vector<Point> out;
  // Index ranges [first, last) still to simplify, the next one on top; the
  // right half is pushed first so that the left half's points come out
  // first, as the recursive formulation emits them.
  std::vector<std::pair<std::size_t, std::size_t>> pending{{0, points.size()}};
  while (!pending.empty()) {
    const auto [first, last] = pending.back();
    pending.pop_back();
    const std::size_t n = last - first;
    if (n <= 3) {
      out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(first),
                 points.begin() + static_cast<std::ptrdiff_t>(last));
      continue;
    }
    const Point& a = points[first];
    const Point& b = points[last - 1];
    const std::optional<Vec3> unit = normalize(b - a);
    double largest = 0;
    std::size_t split = 0;  // relative to `first`
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double d = deviation(points[first + i], a, unit);
      if (d > largest) {
        largest = d;
        split = i;
      }
    }
    if (tolerance < largest) {
      pending.emplace_back(first + split, last);
      pending.emplace_back(first, first + split);
    } else {
      out.push_back(a);
      out.push_back(b);
    }
  }
  return out;
}

}  // namespace qvo::geometry::algorithms
