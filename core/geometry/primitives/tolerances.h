// The tolerances of the geometry primitives, in one place. Each comparison
// names which one it applies and whether it is strict or inclusive:
//
// - a vector or a box edge is zero when every component is strictly below
//   kEpsilon in absolute value (`is_zero_vector`);
// - a value is near zero (a point on a plane, a parallel ray) when its
//   absolute value is at most kEpsilon, inclusive (`near_zero`);
// - approximate value comparisons (helper::floats) use the absolute
//   tolerance kApprox;
// - float points are identical within kMaxUlps units in the last place;
// - strict edge crossings of rings use kOrientation on orientation values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/geometry/primitives/point.h"

namespace qvo::geometry::tolerance {

// The machine epsilon of 64-bit floats, 2.220446049250313e-16.
inline constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Absolute tolerance of the approximate float comparisons (ten thousand
// machine epsilons), 2.220446049250313e-12.
inline constexpr double kApprox = 2.220446049250313e-12;
// Units in the last place within which two float coordinates are the same.
inline constexpr std::int64_t kMaxUlps = 4;
// Tolerance on orientation values of strict edge crossings of rings.
inline constexpr double kOrientation = 1e-6;

// |value| <= kEpsilon; NaN is never near zero.
inline bool near_zero(double value) { return std::fabs(value) <= kEpsilon; }

// Every component strictly below kEpsilon in absolute value; a NaN
// component makes the vector non-zero.
inline bool is_zero_vector(const Vec3& v) {
  return std::fabs(v.u) < kEpsilon && std::fabs(v.v) < kEpsilon && std::fabs(v.w) < kEpsilon;
}

}  // namespace qvo::geometry::tolerance
