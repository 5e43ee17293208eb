// The three-dimensional records of sections and boreholes: the ray `Ray3`
// with its test against an oriented box, and the plain records `Segment3`,
// `Triangle3` and `Tetrahedron3`, whose intersections with planes and rays
// live with the intersection code.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

// The points origin + t*direction with t >= 0; the direction need not be
// of unit length.
struct Ray3 {
  Point origin;
  Vec3 direction;
  bool operator==(const Ray3&) const = default;
};

struct Segment3 {
  Point origin;
  Point destination;
  bool operator==(const Segment3&) const = default;
};

struct Triangle3 {
  Point a;
  Point b;
  Point c;
  bool operator==(const Triangle3&) const = default;
};

struct Tetrahedron3 {
  Point a;
  Point b;
  Point c;
  Point d;
  bool operator==(const Tetrahedron3&) const = default;
};

// The ray parameters (t_min, t_max) of the stretch of the ray inside the
// box, by the slab test; absent when the ray misses it. An axis-aligned box
// is tested along x, y and z over the extent of its vertices; any other box
// in its own frame, centred, along its unit edge directions. A ray that
// starts inside enters at t_min = 0; t_max is at most the largest finite
// double. A direction coordinate below the machine epsilon in size runs
// parallel to its slab and must start within it. A zero edge of a rotated
// box is a slab of no width across the box's completed frame, and a NaN
// coordinate of the ray misses every box.
std::optional<std::pair<double, double>> bbox_intersection_inner(const Ray3& ray, const BoundingBox& box);
// Whether the ray meets the box (bbox_intersection_inner has a result).
bool is_intersecting(const Ray3& ray, const BoundingBox& box);
// The entry point origin + t_min*direction and the exit point
// origin + t_max*direction.
std::optional<std::pair<Point, Point>> intersection(const Ray3& ray, const BoundingBox& box);

// Debug forms: `Ray3 { origin: Point { ... }, direction: Vec3 { ... } }`,
// `Segment3 { origin: ..., destination: ... }`, `Triangle3 { a: ..., b: ...,
// c: ... }`, `Tetrahedron3 { a: ..., b: ..., c: ..., d: ... }`.
std::string debug_string(const Ray3& ray);
std::string debug_string(const Segment3& segment);
std::string debug_string(const Triangle3& triangle);
std::string debug_string(const Tetrahedron3& tetrahedron);

}  // namespace qvo::geometry
