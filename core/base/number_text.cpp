#include "core/base/number_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace qvo {
namespace {

// Shortest round-trip digits of `value` (finite, non-zero) and the decimal
// exponent of the first digit: value = 0.d1d2d3... * 10^(exponent + 1).
struct Digits {
  std::string digits;
  int exponent = 0;
};

template <class T>
Digits shortest_digits(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  Digits out;
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') out.digits += c;
  }
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  out.exponent = exponent;
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  return out;
}

template <class T>
std::string format_debug(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0.0";
  const Digits d = shortest_digits(std::fabs(value));
  if (d.exponent < -4 || d.exponent >= 16) {
    out += d.digits[0];
    if (d.digits.size() > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    return out + "e" + std::to_string(d.exponent);
  }
  if (d.exponent < 0) {
    return out + "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  }
  const auto integer_digits = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= integer_digits) {
    return out + d.digits + std::string(integer_digits - d.digits.size(), '0') + ".0";
  }
  return out + d.digits.substr(0, integer_digits) + "." + d.digits.substr(integer_digits);
}

template <class T>
std::string format_positional(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0";
  const Digits d = shortest_digits(std::fabs(value));
  if (d.exponent < 0) {
    return out + "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  }
  const auto integer_digits = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= integer_digits) return out + d.digits + std::string(integer_digits - d.digits.size(), '0');
  return out + d.digits.substr(0, integer_digits) + "." + d.digits.substr(integer_digits);
}

}  // namespace

std::string format_double(double value, NumberStyle style) {
  switch (style) {
    case NumberStyle::Debug:
      return format_debug(value);
    case NumberStyle::Positional:
      return format_positional(value);
  }
  return format_debug(value);
}

std::string format_float(float value, NumberStyle style) {
  switch (style) {
    case NumberStyle::Debug:
      return format_debug(value);
    case NumberStyle::Positional:
      return format_positional(value);
  }
  return format_debug(value);
}

std::string format_fixed(double value, unsigned decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The largest double has 309 integer digits; sign and point add two.
  std::string out(320 + static_cast<std::size_t>(decimals), '\0');
  const auto result =
      std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, static_cast<int>(decimals));
  out.resize(static_cast<std::size_t>(result.ptr - out.data()));
  return out;
}

}  // namespace qvo
