// Strict UTF-8 validation of the core side: what it accepts and how it
// describes a fault match the text handling of the server side and of the
// core's callers (no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace qvo {

struct Utf8Fault {
  // Bytes before the faulty sequence that form valid text.
  std::size_t valid_up_to = 0;
  // Length of the invalid sequence (1 to 3); nothing when the input ends
  // inside a sequence that more bytes could have completed.
  std::optional<std::uint8_t> error_len;

  bool operator==(const Utf8Fault&) const = default;

  // "invalid utf-8 sequence of 1 bytes from index 2", or
  // "incomplete utf-8 byte sequence from index 5".
  std::string text() const {
    if (error_len) {
      return "invalid utf-8 sequence of " + std::to_string(*error_len) + " bytes from index " +
             std::to_string(valid_up_to);
    }
    return "incomplete utf-8 byte sequence from index " + std::to_string(valid_up_to);
  }
};

// The first fault in `bytes`; nothing for valid text.
inline std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes) noexcept {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  auto continuation = [](std::uint8_t b) { return b >= 0x80 && b <= 0xBF; };
  while (i < n) {
    // Eight ASCII bytes at a time: most text is plain ASCII.
    if (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const std::uint8_t first = at(i);
    if (first < 0x80) {
      ++i;
      continue;
    }
    const auto fault = [&](std::optional<std::uint8_t> len) { return Utf8Fault{i, len}; };
    std::size_t width = 0;
    if (first >= 0xC2 && first <= 0xDF) {
      width = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
      width = 3;
    } else if (first >= 0xF0 && first <= 0xF4) {
      width = 4;
    } else {
      return fault(1);
    }
    if (i + 1 >= n) return fault(std::nullopt);
    const std::uint8_t second = at(i + 1);
    // The second byte's range depends on the first: this is where overlong
    // forms, surrogates and code points past U+10FFFF are refused.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
    if (second < low || second > high) return fault(1);
    for (std::size_t k = 2; k < width; ++k) {
      if (i + k >= n) return fault(std::nullopt);
      if (!continuation(at(i + k))) return fault(static_cast<std::uint8_t>(k));
    }
    i += width;
  }
  return std::nullopt;
}

inline bool is_valid_utf8(std::string_view bytes) noexcept { return !find_utf8_fault(bytes).has_value(); }

}  // namespace qvo
