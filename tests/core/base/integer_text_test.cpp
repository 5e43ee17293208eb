#include "core/base/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

namespace qvo {
namespace {

// The expected value, or the expected failure text.
using Expected = std::variant<std::int64_t, std::string>;

template <class T>
Expected read(std::string_view text) {
  const auto result = parse_integer<T>(text);
  if (!result) return std::string(integer_text_message(result.error()));
  return static_cast<std::int64_t>(*result);
}

struct Case {
  std::string_view text;
  Expected i32;
  Expected u32;
};

const std::string kEmpty = "cannot parse integer from empty string";
const std::string kDigit = "invalid digit found in string";
const std::string kLarge = "number too large to fit in target type";
const std::string kSmall = "number too small to fit in target type";

TEST(IntegerText, ReadsSignedAndUnsigned32Bit) {
  const Case cases[] = {
      {"0", 0, 0},
      {"4326", 4326, 4326},
      {"+4326", 4326, 4326},
      {"-4326", -4326, kDigit},
      {"007", 7, 7},
      {"", kEmpty, kEmpty},
      {"+", kDigit, kDigit},
      {"-", kDigit, kDigit},
      {"+-1", kDigit, kDigit},
      {" 1", kDigit, kDigit},
      {"1 ", kDigit, kDigit},
      {"1e3", kDigit, kDigit},
      {"0x10", kDigit, kDigit},
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", kLarge, 2147483648},
      {"-2147483648", -2147483648LL, kDigit},
      {"-2147483649", kSmall, kDigit},
      {"4294967295", kLarge, 4294967295LL},
      {"4294967296", kLarge, kLarge},
      // Digits are taken in order: the overflow comes before the bad digit.
      {"99999999999x", kLarge, kLarge},
      {"-99999999999x", kSmall, kDigit},
      {"12x99999999999", kDigit, kDigit},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read<std::int32_t>(c.text), c.i32) << "i32 " << c.text;
    EXPECT_EQ(read<std::uint32_t>(c.text), c.u32) << "u32 " << c.text;
  }
}

TEST(IntegerText, ReachesTheLimitsOf64BitTypes) {
  EXPECT_EQ(*parse_integer<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(*parse_integer<std::int64_t>("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(*parse_integer<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parse_integer<std::uint64_t>("18446744073709551616").error(), IntegerTextError::PosOverflow);
  EXPECT_EQ(parse_integer<std::int8_t>("-129").error(), IntegerTextError::NegOverflow);
  EXPECT_EQ(*parse_integer<std::int8_t>("-128"), -128);
}

}  // namespace
}  // namespace qvo
