#include "bridge/xcodec.h"

#include "core/base/utf8.h"

#include <optional>
#include <string>
#include <string_view>

namespace bridgecodec {

namespace {

constexpr bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The class library's check: lead bytes and continuation bytes in the right
// places, nothing more (overlong forms and surrogates pass).
bool structurally_utf8(std::span<const std::uint8_t> s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::uint8_t b = s[i];
    std::size_t follow = 0;
    if (b < 0x80)
      follow = 0;
    else if ((b & 0xE0) == 0xC0)
      follow = 1;
    else if ((b & 0xF0) == 0xE0)
      follow = 2;
    else if ((b & 0xF8) == 0xF0)
      follow = 3;
    else
      return false;
    if (follow > s.size() - i - 1) return false;
    for (std::size_t k = 1; k <= follow; ++k)
      if (!is_continuation(s[i + k])) return false;
    i += follow + 1;
  }
  return true;
}

[[noreturn]] void throw_decode(std::string text) { throw deserialization_error(text); }

// Both policies stop at kDepthLimit; the class library says so in its own
// fixed text, the core in its decoder's debug form.
std::string core_depth_text() {
  return "OtherString(\"nesting deeper than " + std::to_string(kDepthLimit) + " containers\")";
}

}  // namespace

// --- XcodecSerializer -------------------------------------------------------

XcodecSerializer::XcodecSerializer(Policy policy) : policy_(policy), depth_budget_(kDepthLimit) {}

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
    : owned_(std::move(input)), in_(owned_), policy_(policy), depth_budget_(kDepthLimit) {}

XcodecDeserializer::XcodecDeserializer(std::span<const std::uint8_t> input, Policy policy)
    : in_(input), policy_(policy), depth_budget_(kDepthLimit) {}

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
    if (const auto fault =
            qvo::find_utf8_fault(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      throw_decode("Utf8 { inner: Utf8Error { valid_up_to: " + std::to_string(fault->valid_up_to) + ", error_len: " +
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
