// Planes in normal form and the sets of cutting planes built from line
// strings and rectangles. A plane holds the points p with normal.p + d = 0;
// s(p) = ((normal.u*p.x + normal.v*p.y) + normal.w*p.z) + d is the side
// value of p, and the intersections of segments, triangles and tetrahedra
// with a plane use this value directly.
//
// "Near zero" is |s| <= machine epsilon (tolerance::near_zero, inclusive);
// NaN is never near zero. Every formula keeps the evaluation order written
// next to it, and a negation is 0 - x, so a zero result is +0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"
#include "core/geometry/primitives/primitives_2d.h"
#include "core/geometry/primitives/ray.h"

namespace qvo::geometry {

// Where a point lies relative to a plane: Below (s < 0), On (s near zero),
// Above (s > 0, and a NaN side value).
enum class PlaneSide : std::uint8_t { Below, On, Above };
std::string_view to_string(PlaneSide side);

struct Plane {
  Vec3 normal;  // of unit length when built by the constructors
  double d = 0;
  bool operator==(const Plane&) const = default;

  // Through three points, normal (p2 - p1) x (p3 - p1) made unit (the
  // right-hand rule over p1 -> p2 -> p3), d = 0 - p1.normal. Absent when
  // the points are collinear or coincide (every component of the cross
  // product near zero).
  static std::optional<Plane> from_points(const Point& p1, const Point& p2, const Point& p3);
  // The vertical plane through a 2-D segment, its normal to the right of
  // the direction of travel. A zero-length segment gives non-finite
  // numbers (not checked).
  static Plane from_segment_2d(const Segment2& segment);

  // The point (x, y, z) on the plane; a vertical plane gives a non-finite z.
  Point get_third_coordinate(double x, double y) const;
  // s(p) in the evaluation order above.
  double side_value(const Point& p) const;
  PlaneSide side(const Point& p) const;
  // This plane when p is on it or below it, otherwise the opposite plane
  // (0 - normal, 0 - d): afterwards p is never strictly above.
  Plane orient(const Point& p) const;
  // The point where the ray's whole line meets the plane (the parameter
  // may be negative); absent only for a direction exactly parallel to the
  // plane (normal.direction == 0).
  std::optional<Point> ray_intersection(const Ray3& ray) const;
};

// Whether the plane meets the box: the box's radius along the normal,
// |n.(u*0.5)| + |n.(v*0.5)| + |n.(w*0.5)|, is at least the distance of its
// centre o + (u + v + w)*0.5 (inclusive: a plane touching a corner meets).
bool is_intersecting(const Plane& plane, const BoundingBox& box);

// A set of cutting planes and the box they were made for (carried along
// unchanged).
struct Planes {
  std::vector<Plane> planes;
  BoundingBox bbox;
  bool operator==(const Planes&) const = default;

  // One vertical plane per pair of consecutive points, in order, each
  // with its normal to the right of p_i -> p_i+1. A pair of equal points
  // has no plane and is skipped; fewer than two points give no planes.
  static Planes vertical_planes_from_2d_linestring(std::span<const Point2> points, const BoundingBox& bbox);
  // Exactly one plane, z = height, with the normal (0, 0, 1) and
  // d = 0 - height: points above the height lie Above it.
  static Planes horizontal_plane_from_rectangle_with_height(const Rectangle2& rectangle, const BoundingBox& bbox,
                                                            double height);
};

// The four vertical planes from_segment_2d of the edges c0 -> c1, c1 -> c2,
// c2 -> c3, c3 -> c0 of the rectangle. For a positive width every normal
// points out of the rectangle, so an inside point is Below all four.
std::array<Plane, 4> half_spaces_3(const Rectangle2& rectangle);

// `Plane { normal: Vec3 { ... }, d: 0.0 }`.
std::string debug_string(const Plane& plane);

}  // namespace qvo::geometry
