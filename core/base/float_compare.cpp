#include "core/base/float_compare.h"

#include <stdexcept>
#include <string_view>

#include "core/base/log.h"
#include "core/base/number_text.h"

namespace qvo::helper::floats {
namespace {

constexpr std::string_view kTarget = "qvo_helper::floats";
constexpr unsigned kMaxPrecision = 65'535;

}  // namespace

bool approx_ge(double a, double b) {
  const double diff = a - b;
  QVO_TRACE(kTarget, "diff: " + format_double(diff, NumberStyle::Positional) +
                         ", cmp: " + format_double(kTolerance, NumberStyle::Positional));
  return diff + kTolerance > 0;
}

bool approx_le(double a, double b) { return approx_ge(b, a); }

bool approx_eq(double a, double b) { return approx_ge(a, b) && approx_ge(b, a); }

bool value_is_approx_between(double first_bound, double second_bound, double value) {
  return (approx_le(first_bound, value) && approx_le(value, second_bound)) ||
         (approx_le(second_bound, value) && approx_le(value, first_bound));
}

std::string print_with_max_precision(unsigned precision, double value) {
  if (precision > kMaxPrecision) throw std::invalid_argument("print_with_max_precision: precision above 65535");
  std::string shortest = format_double(value, NumberStyle::Positional);
  std::string rounded = format_fixed(value, precision);
  return shortest.size() < rounded.size() ? shortest : rounded;
}

}  // namespace qvo::helper::floats
