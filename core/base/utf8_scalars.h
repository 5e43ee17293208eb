// Walking a text one Unicode scalar value at a time. Texts that reach the
// helpers are meant to be UTF-8, but nothing guarantees it: a byte that
// does not start a well-formed sequence counts as one character of its own,
// with a value outside Unicode (kStrayByteBase + byte), so it equals only
// the same stray byte and never a real character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/utf8.h"

namespace qvo {

inline constexpr char32_t kStrayByteBase = 0x110000;

struct Utf8Step {
  char32_t value = 0;
  std::size_t length = 0;  // bytes taken, 1 to 4
};

// The character at `pos` (pos < text.size()).
inline Utf8Step utf8_step(std::string_view text, std::size_t pos) noexcept {
  const auto first = static_cast<std::uint8_t>(text[pos]);
  if (first < 0x80) return {first, 1};
  const std::size_t width = utf8_sequence_length(text, pos);
  if (width == 0) return {kStrayByteBase + first, 1};
  // The lead keeps 7 - width value bits, every later byte six.
  char32_t value = first & (0x7Fu >> width);
  for (std::size_t k = 1; k < width; ++k) value = (value << 6) | (static_cast<std::uint8_t>(text[pos + k]) & 0x3Fu);
  return {value, width};
}

}  // namespace qvo
