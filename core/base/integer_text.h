// Decimal integers read from text with one grammar and one set of failure
// texts, wherever an integer comes from outside: an optional sign ("+"
// always, "-" only for signed types), then ASCII digits and nothing else —
// no blanks, no "0x", no exponent. Digits are taken from left to right, so
// a value that grows too large fails as out of range even when a bad
// character follows.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/base/result.h"

namespace qvo {

enum class IntegerTextError : std::uint8_t {
  Empty,         // "cannot parse integer from empty string"
  InvalidDigit,  // "invalid digit found in string"
  PosOverflow,   // "number too large to fit in target type"
  NegOverflow,   // "number too small to fit in target type"
};

// The failure's text, as callers show it.
std::string_view integer_text_message(IntegerTextError error);

template <std::integral T>
requires(!std::same_as<T, bool>) Result<T, IntegerTextError> parse_integer(std::string_view text) {
  if (text.empty()) return unexpected(IntegerTextError::Empty);
  bool negative = false;
  std::string_view digits = text;
  if (text[0] == '+' || (std::is_signed_v<T> && text[0] == '-')) {
    // A sign alone is a bad digit, not an empty number.
    if (text.size() == 1) return unexpected(IntegerTextError::InvalidDigit);
    negative = text[0] == '-';
    digits.remove_prefix(1);
  }
  T value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return unexpected(IntegerTextError::InvalidDigit);
    const T digit = static_cast<T>(c - '0');
    if (negative) {
      // Accumulate downwards so the type's minimum is reachable.
      if (value < (std::numeric_limits<T>::min() + digit) / 10) return unexpected(IntegerTextError::NegOverflow);
      value = static_cast<T>(value * 10 - digit);
    } else {
      if (value > (std::numeric_limits<T>::max() - digit) / 10) return unexpected(IntegerTextError::PosOverflow);
      value = static_cast<T>(value * 10 + digit);
    }
  }
  return value;
}

}  // namespace qvo
