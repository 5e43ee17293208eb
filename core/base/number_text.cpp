#include "core/base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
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

namespace {

bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> parse_double(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

  // digits [. digits] [e [sign] digits], at least one mantissa digit.
  std::size_t i = 0;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++int_digits;
  const std::size_t int_end = i;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  const std::size_t mantissa_end = i;
  std::int64_t exponent = 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) exp_negative = body[i++] == '-';
    const std::size_t exp_start = i;
    while (i < body.size() && is_digit(body[i])) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (body[i] - '0');
      ++i;
    }
    if (i == exp_start) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (i != body.size()) return std::nullopt;

  double value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large becomes infinity, too small zero: find the decimal position
    // of the first significant digit.
    std::int64_t position = exponent;
    std::size_t k = 0;
    while (k < int_end && body[k] == '0') ++k;
    if (k < int_end) {
      position += static_cast<std::int64_t>(int_end - k);
    } else {
      std::size_t f = int_end + 1;
      while (f < mantissa_end && body[f] == '0') ++f, --position;
    }
    value = position > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return sign * value;
}

}  // namespace qvo
