// Tolerant comparison and printing of 64-bit floats, for bounding-box
// tests, segment splitting and SEG-Y point creation. The tolerance is
// absolute, not relative: the coordinates compared are of similar size.
#pragma once

#include <string>

namespace qvo::helper::floats {

// Ten thousand times the machine epsilon of a double.
inline constexpr double kTolerance = 2.220446049250313e-12;

// a - b + tolerance > 0 (strictly); false when either is NaN.
bool approx_ge(double a, double b);
bool approx_le(double a, double b);
bool approx_eq(double a, double b);

// first <= value <= second, or second <= value <= first, each <= being
// approx_le: the bounds may come in either order.
bool value_is_approx_between(double first_bound, double second_bound, double value);

// At most `precision` decimals: the shortest text that reads back as the
// value when that is strictly shorter than the value rounded to exactly
// `precision` decimals, otherwise the rounded text. 0.1 with 3 gives "0.1",
// 1/3 with 3 gives "0.333", 100 with 2 gives "100.00". Throws
// std::invalid_argument for a precision above 65,535.
std::string print_with_max_precision(unsigned precision, double value);

}  // namespace qvo::helper::floats
