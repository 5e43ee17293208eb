// Walking a text one Unicode scalar value at a time. Texts that reach the
// helpers are meant to be UTF-8, but nothing guarantees it: a byte that
// does not start a well-formed sequence counts as one character of its own,
// with a value outside Unicode (kStrayByteBase + byte), so it equals only
// the same stray byte and never a real character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvo {

inline constexpr char32_t kStrayByteBase = 0x110000;

struct Utf8Step {
  char32_t value = 0;
  std::size_t length = 0;  // bytes taken, 1 to 4
};

// The character at `pos` (pos < text.size()).
inline Utf8Step utf8_step(std::string_view text, std::size_t pos) noexcept {
  const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t first = at(pos);
  const Utf8Step stray{kStrayByteBase + first, 1};
  if (first < 0x80) return {first, 1};
  std::size_t width = 0;
  char32_t value = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    width = 2;
    value = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    width = 3;
    value = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    width = 4;
    value = first & 0x07;
  } else {
    return stray;
  }
  if (pos + width > text.size()) return stray;
  // Overlong forms, surrogates and values past U+10FFFF are refused by the
  // range of the second byte.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (first == 0xE0) low = 0xA0;
  if (first == 0xED) high = 0x9F;
  if (first == 0xF0) low = 0x90;
  if (first == 0xF4) high = 0x8F;
  for (std::size_t k = 1; k < width; ++k) {
    const std::uint8_t b = at(pos + k);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return stray;
    value = (value << 6) | (b & 0x3F);
  }
  return {value, width};
}

}  // namespace qvo
