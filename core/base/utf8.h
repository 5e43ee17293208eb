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

// What a lead byte starts: the width of its sequence (0 when no sequence
// starts with it) and the range of the second byte. That range depends on
// the lead and is where overlong forms, surrogates and code points past
// U+10FFFF are refused; later bytes are plain continuation bytes.
struct Utf8Lead {
  std::size_t width = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
};

constexpr Utf8Lead utf8_lead(std::uint8_t first) noexcept {
  if (first < 0x80) return {1, 0x80, 0xBF};
  if (first >= 0xC2 && first <= 0xDF) return {2, 0x80, 0xBF};
  if (first == 0xE0) return {3, 0xA0, 0xBF};
  if (first == 0xED) return {3, 0x80, 0x9F};
  if (first >= 0xE1 && first <= 0xEF) return {3, 0x80, 0xBF};
  if (first == 0xF0) return {4, 0x90, 0xBF};
  if (first == 0xF4) return {4, 0x80, 0x8F};
  if (first >= 0xF1 && first <= 0xF3) return {4, 0x80, 0xBF};
  return {};
}

constexpr bool utf8_continuation(std::uint8_t byte) noexcept { return byte >= 0x80 && byte <= 0xBF; }

// How many bytes from `pos` (pos < text.size()) form the longest prefix of
// a well-formed sequence: the whole width for a complete one, fewer (at
// least 1 when the lead starts a sequence) when a byte breaks it or the
// text ends; 0 when the byte at `pos` starts no sequence.
constexpr std::size_t utf8_valid_prefix(std::string_view text, std::size_t pos) noexcept {
  const auto lead = utf8_lead(static_cast<std::uint8_t>(text[pos]));
  if (lead.width <= 1) return lead.width;
  std::size_t good = 1;
  while (good < lead.width && pos + good < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[pos + good]);
    if (good == 1 ? (b < lead.low || b > lead.high) : !utf8_continuation(b)) break;
    ++good;
  }
  return good;
}

// The length of the well-formed sequence at `pos` (pos < text.size()), or
// 0 when none starts there.
constexpr std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) noexcept {
  const std::size_t width = utf8_lead(static_cast<std::uint8_t>(text[pos])).width;
  return width != 0 && utf8_valid_prefix(text, pos) == width ? width : 0;
}

// The first fault in `bytes`; nothing for valid text.
inline std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes) noexcept {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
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
    const std::size_t width = utf8_lead(static_cast<std::uint8_t>(bytes[i])).width;
    if (width == 0) return Utf8Fault{i, 1};
    const std::size_t good = utf8_valid_prefix(bytes, i);
    if (good == width) {
      i += width;
      continue;
    }
    // A broken sequence is as long as its valid prefix (at least the lead);
    // one the end of the input cut short could still have been completed.
    if (i + good == n) return Utf8Fault{i, std::nullopt};
    return Utf8Fault{i, static_cast<std::uint8_t>(good)};
  }
  return std::nullopt;
}

inline bool is_valid_utf8(std::string_view bytes) noexcept { return !find_utf8_fault(bytes).has_value(); }

// The text with each maximal invalid part replaced by U+FFFD, the valid
// parts kept as they are: for texts from outside (a server's status text, a
// file, a URL) that must become UTF-8 text.
inline std::string utf8_lossy(std::string_view bytes) {
  auto fault = find_utf8_fault(bytes);
  if (!fault) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  while (fault) {
    out.append(bytes.substr(0, fault->valid_up_to));
    out += "\xEF\xBF\xBD";
    // A sequence the end cut short is the last invalid part.
    const std::size_t skip = fault->error_len ? *fault->error_len : bytes.size() - fault->valid_up_to;
    bytes.remove_prefix(fault->valid_up_to + skip);
    fault = find_utf8_fault(bytes);
  }
  out.append(bytes);
  return out;
}

}  // namespace qvo
