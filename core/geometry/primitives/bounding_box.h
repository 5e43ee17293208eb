// Operations on the oriented box `BoundingBox` (primitives.h): a corner `o`
// and three edges `u`, `v`, `w`, so a box may be axis-aligned, rotated,
// sheared or degenerate (flat, a segment, a point). The box is the set of
// points o + a*u + b*v + c*w with 0 <= a, b, c <= 1.
//
// Construction and shape, the decomposition of a point along the edges
// (`calculate_factors`), the containment tests built on it, and the
// combinations of two boxes: union, intersection, the separating-axis
// overlap test, comparisons and the shapes derived from one box.
//
// An edge is zero when each component is strictly below the machine epsilon
// in absolute value (tolerance::is_zero_vector). Every formula keeps the
// evaluation order written next to it: results are compared bit for bit.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/primitives/helper_error.h"
#include "core/geometry/primitives/plane.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

// --- Decomposition of a point along the edges.

// The coefficient of a point along one edge: `Value` for a non-zero edge;
// `ZeroAxis` for a zero edge, whose coefficient is along the helper
// direction standing in for it (non-zero: the point is off the flat box).
struct Factor {
  enum class Kind : std::uint8_t { Value, ZeroAxis };
  Kind kind = Kind::Value;
  double value = 0;

  static Factor of_value(double v) { return {Kind::Value, v}; }
  static Factor zero_axis(double v) { return {Kind::ZeroAxis, v}; }
  bool is_zero_axis() const { return kind == Kind::ZeroAxis; }
  bool operator==(const Factor&) const = default;
};
using Factors = std::array<Factor, 3>;

// `Value(0.5)` / `ZeroAxis(42.0)`.
std::string debug_string(const Factor& factor);

// The coefficients for a box whose three edges are zero and a point away
// from its corner: far outside every acceptance range.
inline constexpr double kPointBoxOutside = 42.0;

// det(a, b, c) of three vectors taken as the rows of a 3x3 matrix,
// evaluated as a . (b x c). The one determinant of both box kinds (float
// and exact decimal).
template <class T>
T determinant(const Vec3T<T>& a, const Vec3T<T>& b, const Vec3T<T>& c) {
  return dot(a, cross(b, c));
}

// The edges of a box made into a frame that spans space: every non-zero
// edge stays, every zero edge is replaced by a helper direction.
template <class T>
struct CompletedFrame {
  std::array<Vec3T<T>, 3> axes;
  T det{};  // determinant(axes[0], axes[1], axes[2])
};

// Completes the frame of the edges (u, v, w); `zero` tells which edges are
// zero, not all three. Rules (x is the cross product):
//   one zero edge: u' = v x w, v' = u x w or w' = u x v;
//   only u non-zero: w' = u x h, v' = u x w' with h = (0, 1, 1);
//   only v non-zero: w' = v x h, u' = v x w' with h = (1, 0, 1);
//   only w non-zero: v' = w x h, u' = w x v' with h = (1, 1, 0).
// A single edge parallel to its helper h gives a zero determinant, and the
// box would not hold its own points; the axis directions (1, 0, 0),
// (0, 1, 0), (0, 0, 1) then stand in for h, in this order, until the
// determinant is non-zero. Any other zero determinant (dependent non-zero
// edges) is left to the caller.
template <class T>
CompletedFrame<T> complete_frame(const Vec3T<T>& u, const Vec3T<T>& v, const Vec3T<T>& w,
                                 const std::array<bool, 3>& zero) {
  const T o = static_cast<T>(0);
  const T l = static_cast<T>(1);
  auto with_det = [](Vec3T<T> a, Vec3T<T> b, Vec3T<T> c) {
    CompletedFrame<T> f{{std::move(a), std::move(b), std::move(c)}, T{}};
    f.det = determinant(f.axes[0], f.axes[1], f.axes[2]);
    return f;
  };
  const int zeros = int(zero[0]) + int(zero[1]) + int(zero[2]);
  if (zeros == 0) return with_det(u, v, w);
  if (zeros == 1) {
    if (zero[0]) return with_det(cross(v, w), v, w);
    if (zero[1]) return with_det(u, cross(u, w), w);
    return with_det(u, v, cross(u, v));
  }
  // One non-zero edge: its helper first, then the axis directions.
  const int edge = !zero[0] ? 0 : (!zero[1] ? 1 : 2);
  const std::array<Vec3T<T>, 3> own_helpers{Vec3T<T>{o, l, l}, Vec3T<T>{l, o, l}, Vec3T<T>{l, l, o}};
  const std::array<Vec3T<T>, 4> helpers{own_helpers[edge], Vec3T<T>{l, o, o}, Vec3T<T>{o, l, o}, Vec3T<T>{o, o, l}};
  CompletedFrame<T> frame;
  for (const auto& h : helpers) {
    if (edge == 0) {
      Vec3T<T> w2 = cross(u, h);
      Vec3T<T> v2 = cross(u, w2);
      frame = with_det(u, std::move(v2), std::move(w2));
    } else if (edge == 1) {
      Vec3T<T> w2 = cross(v, h);
      Vec3T<T> u2 = cross(v, w2);
      frame = with_det(std::move(u2), v, std::move(w2));
    } else {
      Vec3T<T> v2 = cross(w, h);
      Vec3T<T> u2 = cross(w, v2);
      frame = with_det(std::move(u2), std::move(v2), w);
    }
    if (!(frame.det == o)) break;
  }
  return frame;
}

// The coefficients (a, b, c) of p = o + a*u' + b*v' + c*w' for a completed
// frame by Cramer's rule: the numerators det(d, v', w'), det(u', d, w'),
// det(u', v', d) with d = p - o; the caller divides them by the frame's
// determinant.
template <class T>
std::array<T, 3> cramer_numerators(const CompletedFrame<T>& frame, const Vec3T<T>& d) {
  const auto& [u, v, w] = frame.axes;
  return {determinant(d, v, w), determinant(u, d, w), determinant(u, v, d)};
}

// Three factors for the edges u, v, w of `box`. A box of three zero edges
// gives three `Value(0)` for a point within the machine epsilon of its
// corner on each axis, else three `ZeroAxis(42.0)`. A zero determinant of
// the completed frame gives not-a-number coefficients: outside.
Factors calculate_factors(const BoundingBox& box, const Point& p);

// The decomposition of many points along the edges of one box: the zero
// tests, the completed frame and its determinant are found once. Its
// results are those of calculate_factors and contains_point, bit for bit.
class BoxFactors {
 public:
  explicit BoxFactors(const BoundingBox& box);
  Factors calculate_factors(const Point& p) const;
  bool contains_point(const Point& p) const;

 private:
  BoundingBox box_;
  std::array<bool, 3> zero_{};
  bool point_box_ = false;
  CompletedFrame<double> frame_;
};

// Each factor passes: `Value` t with approx_ge(t, 0) and approx_le(t, 1),
// `ZeroAxis` t with approx_eq(t, 0).
bool check_inside(const Factors& factors);

// The diagnostic text of a containment test, shared by both box kinds:
// "<box> contains <point> -> <f1> <f2> <f3> => <answer>".
std::string describe_containment(const std::string& box, const std::string& point, const Factors& factors, bool answer);

// --- Construction and shape.

// The axis-aligned box around a sequence of points: corner = the minimum,
// edges along the axes to the maximum (min_max_coords). Empty sequences
// give the all-zero box. Elements are float points or 2-D points (pairs
// or arrays of two doubles, with z = 0 and a zero `w`).
template <class Range>
BoundingBox from_points(const Range& points);

// The box oriented like `reference` with p1 and p2 at opposite corners
// (as far as p2 - p1 lies in the span of its edge directions). Axis-aligned
// references give the axis-aligned box of the two points; a reference with
// a zero edge gives none.
std::optional<BoundingBox> create_parallel_from_points(const BoundingBox& reference, const Point& p1, const Point& p2);

// Whether every pair of corresponding non-zero edges points the same way
// (unit dot product approximately 1) and at least one pair was compared.
bool parallel_bbox(const BoundingBox& a, const BoundingBox& b);
// u.v, u.w, v.u, v.w, w.u, w.v all approximately 0; the signs of the
// remaining components are not looked at.
bool is_axis_aligned(const BoundingBox& box);
// ((o + u) + v) + w.
Point get_upper_point(const BoundingBox& box);
// o, o+u, o+v, o+w, (o+u)+v, (o+w)+u, (o+w)+v, ((o+u)+v)+w.
std::array<Point, 8> vertices(const BoundingBox& box);
// Per-coordinate minimum and maximum of the eight vertices.
std::pair<Point, Point> min_max_coords(const BoundingBox& box);

// --- Containment.

bool contains_point(const BoundingBox& box, const Point& p);
bool not_contains_point(const BoundingBox& box, const Point& p);
// Each `Value` factor strictly between 0 and 1 (no tolerance), each
// `ZeroAxis` factor approximately 0.
bool strictly_contains_point(const BoundingBox& box, const Point& p);
// Per axis the point between the corner and the upper point (either
// order), with tolerance; meaningful for axis-aligned boxes.
bool aabb_contains_point(const BoundingBox& box, const Point& p);
// Whether `a` holds the whole of `b`.
bool contains(const BoundingBox& a, const BoundingBox& b);
// Absent when the box holds p; otherwise the distance to the nearest point
// of the box (each edge's coefficient clamped to [0, 1]) and that point.
std::optional<std::pair<double, Point>> distance_to_point(const BoundingBox& box, const Point& p);

// --- Combinations of two boxes.

// The box holding both: axis-aligned for two axis-aligned boxes; in a's
// orientation for parallel boxes; otherwise the axis-aligned box of the
// sixteen vertices.
BoundingBox bbox_union(const BoundingBox& a, const BoundingBox& b);
// Absent for no boxes; else the first united with each further one in
// order.
std::optional<BoundingBox> unify_bboxes(std::vector<BoundingBox> boxes);

// The overlap of two boxes; absent when there is none (boxes that only
// touch do not overlap). Fails with NonParallelBoundingBoxError when
// neither holds the other and the boxes are neither both axis-aligned nor
// parallel.
Result<std::optional<BoundingBox>, helper::Error> intersection(const BoundingBox& a, const BoundingBox& b);
// Whether two boxes overlap; a non-parallel pair is decided by the
// separating-axis test over fifteen axes.
Result<bool, helper::Error> is_intersecting(const BoundingBox& a, const BoundingBox& b);
// How far two overlapping boxes differ: 0 for equal boxes, growing as
// the overlap shrinks; absent when they do not overlap.
Result<std::optional<double>, helper::Error> do_bbox_comparison(const BoundingBox& a, const BoundingBox& b);

// Corners, then u, v, w edges, each by its three numbers in field order;
// a group that is equal or holds an incomparable (NaN) deciding pair
// passes on to the next.
std::weak_ordering get_order(const BoundingBox& a, const BoundingBox& b);
// All twelve numbers approximately equal (absolute tolerance).
bool approx_eq(const BoundingBox& a, const BoundingBox& b);

// The six face planes, normals along the raw edges (not unit) pointing
// into the box: (u, 0 - u.o), (v, 0 - v.o), (w, 0 - w.o), then
// (0 - u, u.t), (0 - v, v.t), (0 - w, w.t) with t the upper point.
std::array<Plane, 6> planes(const BoundingBox& box);
// Grown by `margin` on every side along the unit edge directions; a
// negative margin shrinks, zero edges stay zero.
BoundingBox get_safe_area_bbox(const BoundingBox& box, double margin);
// An axis-aligned box made to cover every height (o.z = -max/2,
// w.z = max of the finite doubles). Fails, leaving the box unchanged, for a
// box that is not axis-aligned: "Cannot make column from a non AABB.".
Outcome<Ok> axis_aligned_column(BoundingBox& box);
// Moves `box` onto the base plane of `reference` (through r.o, r.o + r.u,
// r.o + r.v) along the plane's normal and gives it the reference's height
// edge `w`. Fails, leaving the box unchanged, for boxes that are not
// parallel ("Cannot make column for non-parallel bboxes.") or a reference
// without a base plane ("Could not create plane to match bbox height.").
Outcome<Ok> match_height_to(BoundingBox& box, const BoundingBox& reference);

// ---------------------------------------------------------------------------

namespace detail {
template <class E>
concept HasZ = requires(const E& e) {
  e.z;
};
}  // namespace detail

template <class Range>
BoundingBox from_points(const Range& points) {
  using Element = std::remove_cvref_t<decltype(*std::begin(points))>;
  if constexpr (detail::HasZ<Element>) {
    const auto bounds = min_max_coords(points);
    if (!bounds) return BoundingBox{};
    const auto& [lo, hi] = *bounds;
    return {Point{lo.x, lo.y, lo.z}, Vec3{hi.x - lo.x, 0, 0}, Vec3{0, hi.y - lo.y, 0}, Vec3{0, 0, hi.z - lo.z}};
  } else {
    // 2-D points: (x, y) pairs or two-element arrays.
    auto it = std::begin(points);
    const auto end = std::end(points);
    if (it == end) return BoundingBox{};
    auto [x0, y0] = *it;
    double lo_x = x0, lo_y = y0, hi_x = x0, hi_y = y0;
    for (++it; it != end; ++it) {
      const auto [x, y] = *it;
      if (x < lo_x) lo_x = x;
      if (y < lo_y) lo_y = y;
      if (x > hi_x) hi_x = x;
      if (y > hi_y) hi_y = y;
    }
    return {Point{lo_x, lo_y, 0}, Vec3{hi_x - lo_x, 0, 0}, Vec3{0, hi_y - lo_y, 0}, Vec3{}};
  }
}

}  // namespace qvo::geometry
