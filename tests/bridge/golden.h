// Golden byte vectors for bridge records, checked both ways on both sides.
//
// A vector is written as segments, the way a reader takes it apart: one
// segment per fixed-width number, length, tag, index or string body. A
// proper prefix cut inside segment k lacks exactly (end of k - cut) bytes,
// which is what the core's decoder reports.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/xcodec.h"

namespace bridge_test {

using bridgecodec::Policy;
using Bytes = std::vector<std::uint8_t>;

inline constexpr Policy kPolicies[] = {Policy::ClassLibrary, Policy::Core};

inline const char* policy_name(Policy p) { return p == Policy::Core ? "core" : "class library"; }

inline Bytes hex(const std::string& text) {
  Bytes out;
  int nibble = -1;
  for (char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;  // spaces and separators
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

// A segment holding text bytes as they are.
inline std::string text(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The 8 little-endian bytes of a double's bit pattern.
inline std::string f64(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return text(bytes);
}

struct Golden {
  std::string name;
  std::vector<std::string> segments;
  std::function<Bytes(Policy)> encode;
  // Decodes and compares with the expected value; throws the codec's error.
  std::function<bool(std::span<const std::uint8_t>, Policy)> decodes_to_value;

  Bytes bytes() const {
    Bytes out;
    for (const auto& s : segments) {
      const auto b = hex(s);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }

  // The number of bytes a prefix of length `cut` lacks in its segment.
  std::size_t missing_at(std::size_t cut) const {
    std::size_t end = 0;
    for (const auto& s : segments) {
      end += hex(s).size();
      if (cut < end) return end - cut;
    }
    return 0;
  }
};

template <class T>
Golden golden(std::string name, T value, std::vector<std::string> segments) {
  Golden g;
  g.name = std::move(name);
  g.segments = std::move(segments);
  g.encode = [value](Policy p) { return bridgecodec::encode(value, p); };
  g.decodes_to_value = [value](std::span<const std::uint8_t> bytes, Policy p) {
    return bridgecodec::decode<T>(bytes, p) == value;
  };
  return g;
}

// The decode failure's text, or "" when it decoded.
template <class F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const bridgecodec::deserialization_error& e) {
    return e.what();
  }
  return "";
}

// A value nested deeper than the codec's limit, in each side's words.
inline std::string too_deep_text(Policy p) {
  if (p == Policy::ClassLibrary) return "Too many nested containers";
  return "OtherString(\"nesting deeper than 128 containers\")";
}

inline std::string short_text(Policy p, std::size_t missing) {
  if (p == Policy::ClassLibrary) return "Input is not large enough";
  return "UnexpectedEnd { additional: " + std::to_string(missing) + " }";
}

// Every check a golden table gets: both directions on both sides, every
// proper prefix, one trailing byte.
inline void check_golden(const Golden& g) {
  SCOPED_TRACE(g.name);
  const Bytes bytes = g.bytes();
  for (Policy p : kPolicies) {
    SCOPED_TRACE(policy_name(p));
    EXPECT_EQ(g.encode(p), bytes);
    EXPECT_TRUE(g.decodes_to_value(bytes, p));
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      const std::span<const std::uint8_t> prefix(bytes.data(), cut);
      EXPECT_EQ(failure_of([&] { g.decodes_to_value(prefix, p); }), short_text(p, g.missing_at(cut)))
          << "prefix of " << cut << " bytes";
    }
    Bytes longer = bytes;
    longer.push_back(0);
    if (p == Policy::ClassLibrary) {
      EXPECT_EQ(failure_of([&] { g.decodes_to_value(longer, p); }), "Some input bytes were not read");
    } else {
      // The exported entries ignore what follows an argument.
      EXPECT_TRUE(g.decodes_to_value(longer, p));
    }
  }
}

}  // namespace bridge_test
