// `BigBoundingBox`: the oriented box of bounding_box.h (a corner `o` and
// three edges `u`, `v`, `w`) held in exact decimals, so that containment in
// boxes derived from grids is decided without float rounding.
//
// Everything that decides the geometry is exact (zero tests against 2^-52,
// completion of a degenerate frame, the determinant and the numerators of
// Cramer's rule) except the three divisions, which keep 100 significant
// digits. Tolerance-based decisions (parallel edges, axis alignment,
// axis-aligned containment, the inside rule on the factors) are made on the
// nearest floats of the exact values, with the float box's tolerances.
#pragma once

#include <array>
#include <string>

#include "core/base/error_report.h"
#include "core/geometry/primitives/bounding_box.h"
#include "core/geometry/primitives/exact_point.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

struct BigBoundingBox {
  ExactPoint o;
  ExactVec3 u;
  ExactVec3 v;
  ExactVec3 w;
  bool operator==(const BigBoundingBox&) const = default;

  // Every component strictly below 2^-52 (the float machine epsilon, taken
  // exactly) in absolute value.
  static bool is_zero(const ExactVec3& vector);
};

// The exact value 2^-52 = 2.220446049250313080847263336181640625e-16.
const Decimal& exact_zero_threshold();

// The exact box of a float box: `o`, then `u`, `v`, `w`. A NaN or infinite
// number has no exact value and fails with the field named.
Outcome<BigBoundingBox> make_big_bbox(const BoundingBox& box);
// The nearest floats of the twelve numbers, `o` (x, y, z) first, then
// `u`, `v`, `w`. A value beyond the float range is an ExactArithmeticFault
// naming the field.
BoundingBox make_f64_bbox(BigBoundingBox box);

// The coefficients (a, b, c) of p = o + a*u' + b*v' + c*w' over the
// completed frame (complete_frame of bounding_box.h), as the float box
// defines them: three zero edges give three `Value(0)` when p is within
// 2^-52 of the corner on each axis (exactly), else three `ZeroAxis(42.0)`.
// The numerators and the determinant are exact, each quotient is taken to
// 100 significant digits and then rounded to the nearest float (beyond the
// float range: the infinity of its sign). A zero determinant is never
// divided by: its factors are infinite, or NaN for a zero numerator, and
// fail every inside test, as the float box's do.
Factors calculate_factors(const BigBoundingBox& box, const ExactPoint& p);
// check_inside of the factors (bounding_box.h).
bool contains_point(const BigBoundingBox& box, const ExactPoint& p);
// Every pair of corresponding edges of non-zero exact length has unit
// directions whose dot product is approximately 1.0, and at least one pair
// was compared.
bool parallel_bbox(const BigBoundingBox& box, const BigBoundingBox& other);
// ((o + u) + v) + w.
ExactPoint get_upper_point(const BigBoundingBox& box);
// u.v, u.w, v.u, v.w, w.u, w.v each approximately 0.0 as floats.
bool is_axis_aligned(const BigBoundingBox& box);
// Per axis the point's float between the corner's and the upper point's
// floats (either order), with tolerance.
bool aabb_contains_point(const BigBoundingBox& box, const ExactPoint& p);
// Whether `box` holds the whole of `other`.
bool contains(const BigBoundingBox& box, const BigBoundingBox& other);
// o, o+u, o+v, o+w, o+u+v, o+u+w, o+v+w, o+u+v+w.
std::array<ExactPoint, 8> vertices(const BigBoundingBox& box);

// `BigBoundingBox { o: Point { .. }, u: Vec3 { .. }, v: .., w: .. }`.
std::string debug_string(const BigBoundingBox& box);

}  // namespace qvo::geometry
