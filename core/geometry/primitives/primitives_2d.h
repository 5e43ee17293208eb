// Primitives in the plane: the 2-D point, the segment `Segment2`, the
// base-line rectangle `Rectangle2` and the closed interval `Interval`.
// Every formula keeps the evaluation order written next to it, and a
// negation is 0 - x.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace qvo::geometry {

// A point in the plane (x, y). Also readable as a pair:
// `auto [x, y] = point;`.
struct Point2 {
  double x = 0;
  double y = 0;
  bool operator==(const Point2&) const = default;
};

struct Segment2 {
  Point2 origin;
  Point2 destination;
  bool operator==(const Segment2&) const = default;

  // Whether p lies on the segment. With (dx, dy) = destination - origin and
  // (ax, ay) = p - origin:
  //  - dy*ax and dx*ay are equal, or both finite and at most 2^-13 apart
  //    or at most the larger of their sizes times the machine epsilon;
  //  - 0 <= sgn(dx)*ax <= max(|dx|, 2^-26), and the same along y, where
  //    sgn follows the sign bit (+0 is +1, -0 is -1).
  // So an axis-parallel segment accepts offsets up to 2^-26 across it, on
  // its positive side only; a NaN anywhere gives false.
  bool contains_point(const Point2& p) const;
  // The distance to the closest point q of the segment, and q: the
  // projection parameter ((p - origin).g)/(g.g), g = destination - origin,
  // clamped to [0, 1]; q = origin when both ends are equal. The distance
  // is sqrt((p.y - q.y)^2 + (p.x - q.x)^2).
  std::pair<double, Point2> distance_to_point(const Point2& p) const;
  // sqrt(dx^2 + dy^2) of origin - destination.
  double len() const;
  // (min x, min y) and (max x, max y) of the two ends.
  std::pair<Point2, Point2> extent() const;
};

// A rectangle over a base line from c0 to c1, reaching `width` to its left
// (a quarter turn counter-clockwise from the base direction). Its corners
// are c0 = origin, c1 = destination, c2 = c1 + offset, c3 = c0 + offset with
// offset = (((0 - dy)*k)*width, (dx*k)*width), k = 1/sqrt(dx^2 + dy^2);
// for a positive width they run counter-clockwise. A zero-length base line
// gives non-finite corners (not checked).
struct Rectangle2 {
  Segment2 segment;
  double width = 0;
  bool operator==(const Rectangle2&) const = default;

  std::array<Point2, 4> corners() const;
};

// A closed interval given by two bounds in either order.
template <class T = double>
struct Interval {
  T start{};
  T end{};
  bool operator==(const Interval&) const = default;

  T lower() const { return std::min(start, end); }
  T upper() const { return std::max(start, end); }

  // The common part of two intervals. Two proper intervals (lower < upper)
  // must overlap with positive length (touching ends give none); a point
  // interval meets a proper one when it lies within it (ends included),
  // and another point interval when equal. A NaN bound meets nothing.
  std::optional<Interval> intersection(const Interval& other) const {
    if (has_nan() || other.has_nan()) return std::nullopt;
    const T lo = lower(), hi = upper();
    const T other_lo = other.lower(), other_hi = other.upper();
    const bool proper = lo < hi;
    const bool other_proper = other_lo < other_hi;
    if (proper && other_proper) {
      if (hi > other_lo && other_hi > lo) return Interval{std::max(lo, other_lo), std::min(hi, other_hi)};
      return std::nullopt;
    }
    if (proper) {
      if (lo <= other_lo && other_lo <= hi) return Interval{other_lo, other_lo};
      return std::nullopt;
    }
    if (other_proper) {
      if (other_lo <= lo && lo <= other_hi) return Interval{lo, lo};
      return std::nullopt;
    }
    if (lo == other_lo) return Interval{lo, lo};
    return std::nullopt;
  }

 private:
  bool has_nan() const {
    if constexpr (std::is_floating_point_v<T>) {
      return std::isnan(start) || std::isnan(end);
    } else {
      return false;
    }
  }
};

// Debug forms: `Point2 { x: 1.0, y: 2.0 }`, `Segment2 { origin: Point2 {
// ... }, destination: Point2 { ... } }`, `Rectangle2 { segment: Segment2 {
// ... }, width: 1.0 }`.
std::string debug_string(const Point2& point);
std::string debug_string(const Segment2& segment);
std::string debug_string(const Rectangle2& rectangle);

}  // namespace qvo::geometry
