#include "classlib/bridge/xcodec.h"

#include <limits>
#include <optional>
#include <string>

namespace bridgecodec {

namespace {

constexpr std::uint64_t depth_budget_of(Policy policy) {
  return policy == Policy::Core ? kCoreDepthLimit : std::numeric_limits<std::uint64_t>::max();
}

constexpr bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The class library's check: lead bytes and continuation bytes in the right
// places, nothing more (overlong forms and surrogates pass).
bool structurally_utf8(std::span<const std::uint8_t> s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::uint8_t b = s[i];
    std::size_t follow = 0;
    if (b < 0x80) follow = 0;
    else if ((b & 0xE0) == 0xC0) follow = 1;
    else if ((b & 0xF0) == 0xE0) follow = 2;
    else if ((b & 0xF8) == 0xF0) follow = 3;
    else return false;
    if (follow > s.size() - i - 1) return false;
    for (std::size_t k = 1; k <= follow; ++k)
      if (!is_continuation(s[i + k])) return false;
    i += follow + 1;
  }
  return true;
}

struct Utf8Fault {
  std::size_t valid_up_to;
  std::optional<std::size_t> error_len;  // none: the text ends inside a sequence
};

// The core's check: well-formed UTF-8 only (no overlong forms, surrogates or
// code points above U+10FFFF), reporting where and how long the fault is.
std::optional<Utf8Fault> strict_utf8_fault(std::span<const std::uint8_t> s) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = 0;
    if (b >= 0xC2 && b <= 0xDF) width = 2;
    else if (b >= 0xE0 && b <= 0xEF) width = 3;
    else if (b >= 0xF0 && b <= 0xF4) width = 4;
    else return Utf8Fault{i, 1};
    // The second byte's range depends on the lead byte.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b == 0xE0) lo = 0xA0;
    else if (b == 0xED) hi = 0x9F;
    else if (b == 0xF0) lo = 0x90;
    else if (b == 0xF4) hi = 0x8F;
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= n) return Utf8Fault{i, std::nullopt};
      const std::uint8_t c = s[i + k];
      const bool ok = k == 1 ? (c >= lo && c <= hi) : is_continuation(c);
      if (!ok) return Utf8Fault{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

[[noreturn]] void throw_decode(std::string text) { throw deserialization_error(text); }

std::string core_depth_text() {
  return "OtherString(\"nesting deeper than " + std::to_string(kCoreDepthLimit) + " containers\")";
}

}  // namespace

// --- XcodecSerializer -------------------------------------------------------

XcodecSerializer::XcodecSerializer(Policy policy) : policy_(policy), depth_budget_(depth_budget_of(policy)) {}

void XcodecSerializer::serialize_len(std::uint64_t n) {
  if (policy_ == Policy::ClassLibrary && n > kMaxLength) throw serialization_error("Length is too large");
  serialize_u64(n);
}

void XcodecSerializer::serialize_str(std::string_view s) {
  serialize_len(s.size());
  out_.insert(out_.end(), s.begin(), s.end());
}

void XcodecSerializer::serialize_raw(std::span<const std::uint8_t> bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void XcodecSerializer::increase_container_depth() {
  if (depth_budget_ == 0)
    throw serialization_error(policy_ == Policy::Core ? core_depth_text() : "Too many nested containers");
  --depth_budget_;
}

// --- XcodecDeserializer -----------------------------------------------------

XcodecDeserializer::XcodecDeserializer(std::vector<std::uint8_t> input, Policy policy)
    : owned_(std::move(input)), in_(owned_), policy_(policy), depth_budget_(depth_budget_of(policy)) {}

XcodecDeserializer::XcodecDeserializer(std::span<const std::uint8_t> input, Policy policy)
    : in_(input), policy_(policy), depth_budget_(depth_budget_of(policy)) {}

void XcodecDeserializer::fail_short(std::uint64_t missing) const {
  if (policy_ == Policy::Core) throw_decode("UnexpectedEnd { additional: " + std::to_string(missing) + " }");
  throw_decode("Input is not large enough");
}

std::span<const std::uint8_t> XcodecDeserializer::take(std::size_t n) {
  // The whole width is checked before anything is consumed, so the core's
  // text can say how many bytes are missing.
  if (n > remaining()) fail_short(n - remaining());
  const auto out = in_.subspan(pos_, n);
  pos_ += n;
  return out;
}

std::uint8_t XcodecDeserializer::read_byte() { return take(1)[0]; }

bool XcodecDeserializer::deserialize_bool() {
  const std::uint8_t b = read_byte();
  if (b > 1) {
    if (policy_ == Policy::Core) throw_decode("InvalidBooleanValue(" + std::to_string(b) + ")");
    throw_decode("Invalid boolean value");
  }
  return b == 1;
}

bool XcodecDeserializer::deserialize_option_tag() {
  const std::uint8_t b = read_byte();
  if (b > 1) {
    if (policy_ == Policy::Core)
      throw_decode("UnexpectedVariant { type_name: \"Option<T>\", allowed: Range { min: 0, max: 1 }, found: " +
                   std::to_string(b) + " }");
    throw_decode("Invalid boolean value");
  }
  return b == 1;
}

std::uint64_t XcodecDeserializer::deserialize_len() {
  const std::uint64_t n = deserialize_u64();
  if (policy_ == Policy::ClassLibrary && n > kMaxLength) throw_decode("Length is too large");
  return n;
}

std::string XcodecDeserializer::deserialize_str() {
  const std::uint64_t n = deserialize_len();
  // Compared with what is left before anything is allocated.
  if (n > remaining()) fail_short(n - remaining());
  const auto bytes = take(static_cast<std::size_t>(n));
  if (policy_ == Policy::Core) {
    if (const auto fault = strict_utf8_fault(bytes)) {
      throw_decode("Utf8 { inner: Utf8Error { valid_up_to: " + std::to_string(fault->valid_up_to) +
                   ", error_len: " +
                   (fault->error_len ? "Some(" + std::to_string(*fault->error_len) + ")" : std::string("None")) +
                   " } }");
    }
  } else if (!structurally_utf8(bytes)) {
    std::string text = "Invalid UTF8 string: ";
    text.append(bytes.begin(), bytes.end());
    throw_decode(std::move(text));
  }
  return std::string(bytes.begin(), bytes.end());
}

std::uint32_t XcodecDeserializer::deserialize_variant_index(std::size_t variant_count) {
  const std::uint32_t index = deserialize_u32();
  if (index >= variant_count) {
    if (policy_ == Policy::Core)
      throw_decode("OtherString(\"invalid value: integer `" + std::to_string(index) +
                   "`, expected variant index 0 <= i < " + std::to_string(variant_count) + "\")");
    throw_decode("Unknown variant index for enum");
  }
  return index;
}

void XcodecDeserializer::increase_container_depth() {
  if (depth_budget_ == 0)
    throw_decode(policy_ == Policy::Core ? core_depth_text() : std::string("Too many nested containers"));
  --depth_budget_;
}

void XcodecDeserializer::expect_end() const {
  if (pos_ < in_.size()) throw_decode("Some input bytes were not read");
}

}  // namespace bridgecodec
