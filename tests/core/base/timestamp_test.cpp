#include "core/base/timestamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvo {
namespace {

struct UnixCase {
  std::int64_t seconds;
  std::uint32_t nanos;
  const char* text;  // nullptr: refused
};

// Seconds since the epoch to text and back, with the shortest fraction.
TEST(Timestamp, UnixSecondsToTextAndBack) {
  const std::vector<UnixCase> cases = {
      {0, 0, "1970-01-01T00:00:00"},
      {1, 500'000'000, "1970-01-01T00:00:01.500"},
      {0, 1'000, "1970-01-01T00:00:00.000001"},
      {0, 1, "1970-01-01T00:00:00.000000001"},
      {0, 123'456'789, "1970-01-01T00:00:00.123456789"},
      {0, 120'000'000, "1970-01-01T00:00:00.120"},
      {-1, 0, "1969-12-31T23:59:59"},
      {-86'400, 0, "1969-12-31T00:00:00"},
      {951'782'400, 0, "2000-02-29T00:00:00"},
      {1'714'551'342, 0, "2024-05-01T08:15:42"},
      {253'402'300'799, 0, "9999-12-31T23:59:59"},
      {253'402'300'800, 0, "+10000-01-01T00:00:00"},
      {-62'167'219'200, 0, "0000-01-01T00:00:00"},
      {-62'167'219'201, 0, "-0001-12-31T23:59:59"},
      {-62'198'755'200, 0, "-0001-01-01T00:00:00"},
      // Leap seconds: the nanoseconds beyond one second on second 59.
      {59, 1'000'000'000, "1970-01-01T00:00:60"},
      {1'483'228'799, 1'500'000'000, "2016-12-31T23:59:60.500"},
      {119, 1'999'999'999, "1970-01-01T00:01:60.999999999"},
      // The calendar's ends.
      {8'210'266'876'799, 0, "+262142-12-31T23:59:59"},
      {-8'334'601'228'800, 0, "-262143-01-01T00:00:00"},
      // Refused.
      {8'210'266'876'800, 0, nullptr},
      {-8'334'601'228'801, 0, nullptr},
      {INT64_MAX, 0, nullptr},
      {INT64_MIN, 0, nullptr},
      {0, 1'000'000'000, nullptr},
      {58, 1'000'000'000, nullptr},
      {59, 2'000'000'000, nullptr},
      {0, UINT32_MAX, nullptr},
  };
  for (const auto& c : cases) {
    const auto time = utc_from_unix(c.seconds, c.nanos);
    if (c.text == nullptr) {
      EXPECT_FALSE(time.has_value()) << c.seconds << " " << c.nanos;
      continue;
    }
    ASSERT_TRUE(time.has_value()) << c.text;
    EXPECT_TRUE(is_valid(*time)) << c.text;
    EXPECT_EQ(format_timestamp(*time), c.text);
    EXPECT_EQ(unix_seconds(*time), c.seconds) << c.text;
    const auto back = parse_timestamp(c.text, TimestampSyntax::Naive);
    ASSERT_TRUE(back.has_value()) << c.text;
    EXPECT_EQ(*back, *time) << c.text;
  }
}

TEST(Timestamp, FractionWidthsAndZone) {
  const UtcDateTime time{2024, 5, 1, 8, 15, 42, 120'000'000};
  struct Case {
    TimestampFormat format;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{FractionDigits::Shortest, ZoneSuffix::None}, "2024-05-01T08:15:42.120"},
      {{FractionDigits::None, ZoneSuffix::None}, "2024-05-01T08:15:42"},
      {{FractionDigits::Milli, ZoneSuffix::Z}, "2024-05-01T08:15:42.120Z"},
      {{FractionDigits::Micro, ZoneSuffix::Z}, "2024-05-01T08:15:42.120000Z"},
      {{FractionDigits::Nano, ZoneSuffix::Z}, "2024-05-01T08:15:42.120000000Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_timestamp(time, c.format), c.text);
  // Fixed widths truncate.
  EXPECT_EQ(format_timestamp(UtcDateTime{2024, 5, 1, 8, 15, 42, 999'999'999}, {FractionDigits::Milli, ZoneSuffix::Z}),
            "2024-05-01T08:15:42.999Z");
  EXPECT_THROW(format_timestamp(UtcDateTime{2023, 2, 29, 0, 0, 0, 0}), std::invalid_argument);
}

struct ParseCase {
  const char* text;
  TimestampSyntax syntax;
  std::optional<std::int64_t> seconds;  // nullopt: refused
  std::uint32_t nanos = 0;
};

TEST(Timestamp, Parsing) {
  constexpr auto kNaive = TimestampSyntax::Naive;
  constexpr auto kRfc = TimestampSyntax::Rfc3339;
  const std::vector<ParseCase> cases = {
      {"2024-05-01T08:15:42", kNaive, 1'714'551'342},
      {"2024-05-01T08:15:42.5", kNaive, 1'714'551'342, 500'000'000},
      {"2024-05-01T08:15:42.1234567891234", kNaive, 1'714'551'342, 123'456'789},
      {"+2024-05-01T08:15:42", kNaive, 1'714'551'342},
      {"2016-12-31T23:59:60", kNaive, 1'483'228'799, 1'000'000'000},
      {"2024-05-01T08:15:42Z", kRfc, 1'714'551'342},
      {"2024-05-01t08:15:42z", kRfc, 1'714'551'342},
      {"2024-05-01T10:15:42.25+02:00", kRfc, 1'714'551'342, 250'000'000},
      {"2024-05-01T00:15:42-08:00", kRfc, 1'714'551'342},
      {"2017-01-01T00:59:60+01:00", kRfc, 1'483'228'799, 1'000'000'000},
      {"-0001-12-31T23:59:59Z", kRfc, -62'167'219'201},
      // Refused.
      {"", kNaive, std::nullopt},
      {"2024-05-01", kNaive, std::nullopt},
      {"2024-05-01 08:15:42", kNaive, std::nullopt},
      {"2024-05-01t08:15:42", kNaive, std::nullopt},
      {"2024-05-01T08:15:42Z", kNaive, std::nullopt},
      {"2024-05-01T08:15:42", kRfc, std::nullopt},
      {"2024-05-01T08:15:42.", kNaive, std::nullopt},
      {"2024-5-01T08:15:42", kNaive, std::nullopt},
      {"24-05-01T08:15:42", kNaive, std::nullopt},
      {"10000-01-01T00:00:00", kNaive, std::nullopt},
      {"2023-02-29T00:00:00", kNaive, std::nullopt},
      {"2024-13-01T00:00:00", kNaive, std::nullopt},
      {"2024-04-31T00:00:00", kNaive, std::nullopt},
      {"2024-05-01T24:00:00", kNaive, std::nullopt},
      {"2024-05-01T23:60:00", kNaive, std::nullopt},
      {"2024-05-01T23:59:61", kNaive, std::nullopt},
      {"2024-05-01T08:15:42 ", kNaive, std::nullopt},
      {"2024-05-01T08:15:42+24:00", kRfc, std::nullopt},
      {"2024-05-01T08:15:42+0200", kRfc, std::nullopt},
      {"+262143-01-01T00:00:00", kNaive, std::nullopt},
      {"+999999999-01-01T00:00:00", kNaive, std::nullopt},
      {"+9999999999-01-01T00:00:00", kNaive, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto time = parse_timestamp(c.text, c.syntax);
    if (!c.seconds) {
      EXPECT_FALSE(time.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(time.has_value()) << c.text;
    EXPECT_EQ(unix_seconds(*time), *c.seconds) << c.text;
    EXPECT_EQ(time->nanosecond, c.nanos) << c.text;
  }
}

}  // namespace
}  // namespace qvo
