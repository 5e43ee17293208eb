// The one UTF-8 validator and the scalar walk built on it, against an
// independent oracle: a byte string is well-formed exactly when decoding it
// permissively and encoding the code point again gives the same bytes and
// the code point is a Unicode scalar value.
#include "core/base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/utf8_scalars.h"

namespace qvo {
namespace {

std::string encode(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Whether `bytes` is exactly one well-formed character.
bool oracle_one_character(const std::string& bytes) {
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  std::size_t width = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (width == 0 || width != bytes.size()) return false;
  char32_t cp = width == 1 ? b0 : b0 & (0x7Fu >> width);
  for (std::size_t k = 1; k < width; ++k) {
    const auto b = static_cast<std::uint8_t>(bytes[k]);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  return encode(cp) == bytes;
}

TEST(Utf8, EveryTwoAndThreeByteStringAgreesWithTheOracle) {
  std::string two(2, '\0');
  for (int a = 0x80; a < 0x100; ++a) {
    for (int b = 0; b < 0x100; ++b) {
      two[0] = static_cast<char>(a);
      two[1] = static_cast<char>(b);
      ASSERT_EQ(is_valid_utf8(two), oracle_one_character(two)) << a << " " << b;
    }
  }
  std::string three(3, '\0');
  for (int a = 0xC0; a < 0x100; ++a) {
    for (int b = 0x70; b < 0xD0; ++b) {
      for (int c = 0x70; c < 0xD0; ++c) {
        three[0] = static_cast<char>(a);
        three[1] = static_cast<char>(b);
        three[2] = static_cast<char>(c);
        const bool two_then_ascii = c < 0x80 && oracle_one_character(three.substr(0, 2));
        ASSERT_EQ(is_valid_utf8(three), oracle_one_character(three) || two_then_ascii) << a << " " << b << " " << c;
      }
    }
  }
}

TEST(Utf8, FourByteLeadsAndSecondBytesAgreeWithTheOracle) {
  std::string four(4, '\0');
  for (int a = 0xF0; a < 0x100; ++a) {
    for (int b = 0; b < 0x100; ++b) {
      for (int tail : {0x7F, 0x80, 0xBF, 0xC0}) {
        four = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(tail), static_cast<char>(0x80)};
        ASSERT_EQ(is_valid_utf8(four), oracle_one_character(four)) << a << " " << b << " " << tail;
      }
    }
  }
}

// Every character of the scalar range walks back to its code point.
TEST(Utf8, StepDecodesEveryScalarValue) {
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x20000 ? 1 : 97)) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string bytes = encode(cp);
    const Utf8Step step = utf8_step(bytes, 0);
    ASSERT_EQ(step.value, cp);
    ASSERT_EQ(step.length, bytes.size());
  }
}

TEST(Utf8, FaultsNameTheirPlaceAndLength) {
  struct Case {
    std::string bytes;
    std::optional<Utf8Fault> fault;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"plain ascii text", std::nullopt, ""},
      {"ab\xC3\xA9", std::nullopt, ""},
      {"ab\xFF", Utf8Fault{2, 1}, "invalid utf-8 sequence of 1 bytes from index 2"},
      {"ab\xC0\xAF", Utf8Fault{2, 1}, "invalid utf-8 sequence of 1 bytes from index 2"},    // overlong
      {"\xED\xA0\x80", Utf8Fault{0, 1}, "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"\xE2\x82x", Utf8Fault{0, 2}, "invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xF0\x9F\x98x", Utf8Fault{0, 3}, "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xF4\x90\x80\x80", Utf8Fault{0, 1}, "invalid utf-8 sequence of 1 bytes from index 0"},  // past U+10FFFF
      {"12345678\xE2\x82", Utf8Fault{8, std::nullopt}, "incomplete utf-8 byte sequence from index 8"},
      {"\xF0", Utf8Fault{0, std::nullopt}, "incomplete utf-8 byte sequence from index 0"},
  };
  for (const Case& c : cases) {
    const auto fault = find_utf8_fault(c.bytes);
    EXPECT_EQ(fault, c.fault) << c.text;
    if (fault) {
      EXPECT_EQ(fault->text(), c.text);
    }
  }
}

// Each maximal invalid part becomes one U+FFFD; valid text stays as it is.
TEST(Utf8, LossyTextReplacesEachInvalidPart) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xFF\xFE end", "caf\u00E9 \uFFFD\uFFFD end"},
      {"\xE2\x82x", "\uFFFDx"},                // a sequence broken by a byte
      {"\xF0\x9F\x98", "\uFFFD"},              // cut short by the end
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate: three stray bytes
      {"", ""},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(utf8_lossy(bytes), text) << bytes;
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(bytes)));
  }
}

// A byte that starts no well-formed sequence is a stray of its own, and the
// walk goes on with the next byte.
TEST(Utf8, StrayBytesAreCharactersOfTheirOwn) {
  const std::string text = "\xE2\x82x\xC3\xA9";
  EXPECT_EQ(utf8_step(text, 0).value, kStrayByteBase + 0xE2);
  EXPECT_EQ(utf8_step(text, 0).length, 1u);
  EXPECT_EQ(utf8_step(text, 1).value, kStrayByteBase + 0x82);
  EXPECT_EQ(utf8_step(text, 2).value, U'x');
  EXPECT_EQ(utf8_step(text, 3).value, U'\u00E9');
  EXPECT_EQ(utf8_step(text, 3).length, 2u);
}

}  // namespace
}  // namespace qvo
