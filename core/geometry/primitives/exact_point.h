// Points and vectors over the exact decimal (exact_decimal.h): the generic
// `PointT` / `Vec3T` of point.h with `Decimal` coordinates, whose
// arithmetic (point + vector, vector * scalar, dot, cross, ...) is exact.
// Precision is given up only where named: `vec_len` takes a square root and
// `normalize` divides, both to 100 significant digits.
#pragma once

#include <optional>
#include <string>

#include "core/base/error_report.h"
#include "core/geometry/primitives/exact_decimal.h"
#include "core/geometry/primitives/point.h"

namespace qvo::geometry {

using ExactPoint = PointT<Decimal>;
using ExactVec3 = Vec3T<Decimal>;

// Exact values of float points and vectors, coordinate by coordinate in
// field order. A NaN or infinite coordinate has no exact value: the report
// names the field ("Coordinate y of the point is NaN and has no exact
// decimal value").
Outcome<ExactPoint> to_exact_point(const Point& p);
Outcome<ExactVec3> to_exact_vec(const Vec3& v);
// The vector from the origin to a float point: x becomes u, y v, z w.
Outcome<ExactVec3> to_exact_vec(const Point& p);

// The nearest floats, in field order. An exact value beyond the float range
// has no float form: an ExactArithmeticFault naming the field.
Point to_f64_point(const ExactPoint& p);
Vec3 to_f64_vec(const ExactVec3& v);

// (x*x' + y*y') + z*z', exact; the vector form is `dot` of point.h.
Decimal dot(const ExactPoint& a, const ExactPoint& b);
// sqrt((u^2 + v^2) + w^2): the sum exact, the root to 100 significant
// digits, half to even.
Decimal vec_len(const ExactVec3& v);
// Each component divided by `vec_len`; absent only when the length is
// exactly zero (no tolerance: (1e-20, 0, 0) normalizes to (1, 0, 0)).
std::optional<ExactVec3> normalize(const ExactVec3& v);

// `Point { x: 0.5, y: 0, z: -2 }`, `Vec3 { u: 1, v: 0, w: 0 }`.
std::string debug_string(const ExactPoint& p);
std::string debug_string(const ExactVec3& v);

}  // namespace qvo::geometry
