// Date-times as text, both ways: the one formatter and parser of UTC
// timestamps in the core (GCC 12 has neither <format> nor
// std::chrono::parse, and every hand-rolled copy got leap seconds or
// negative years wrong somewhere).
//
// The calendar is the proleptic Gregorian one with a year 0. A leap second
// is kept as second 59 with a nanosecond of 1,000,000,000 or more, so that
// the seconds since the epoch stay a plain count; its text shows second 60.
// Years outside 0..9999 carry a sign and at least four digits ("+10000",
// "-0001"), the expanded form of ISO 8601.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvo {

struct UtcDateTime {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..31
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;       // 0..59; a leap second is 59 with nanosecond >= 1e9
  std::uint32_t nanosecond = 0;  // 0..1,999,999,999

  auto operator<=>(const UtcDateTime&) const = default;
};

// The calendar's reach: about 262,000 years either side of year 0.
inline constexpr std::int32_t kMinTimestampYear = -262143;
inline constexpr std::int32_t kMaxTimestampYear = 262142;
inline constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;
// The largest nanosecond a leap second can carry.
inline constexpr std::uint32_t kMaxNanosecond = 2 * kNanosPerSecond - 1;

// Fields in range, the day inside its month, the year inside the reach, and
// a nanosecond of 1e9 or more only on second 59.
bool is_valid(const UtcDateTime& time);

// Seconds since 1970-01-01T00:00:00 UTC and the nanoseconds of that second.
// nullopt when the date falls outside the calendar's reach, when the
// nanoseconds exceed 1,999,999,999, or when they are 1e9 or more on a
// second other than the 59th of its minute (only a leap second may).
std::optional<UtcDateTime> utc_from_unix(std::int64_t seconds, std::uint32_t nanoseconds);

// The inverse of utc_from_unix (the nanosecond is the field itself). The
// time must be valid.
std::int64_t unix_seconds(const UtcDateTime& time);

enum class FractionDigits : std::uint8_t {
  // Nothing for a whole second, else 3, 6 or 9 digits: the fewest that
  // show the nanoseconds exactly.
  Shortest,
  None,
  Milli,
  Micro,
  Nano,
};

enum class ZoneSuffix : std::uint8_t {
  None,  // "2024-05-01T08:15:42"
  Z,     // "2024-05-01T08:15:42Z", RFC 3339
};

struct TimestampFormat {
  FractionDigits fraction = FractionDigits::Shortest;
  ZoneSuffix zone = ZoneSuffix::None;
};

// "YYYY-MM-DDThh:mm:ss" with the fraction and the zone asked for; fixed
// fraction widths truncate. Throws std::invalid_argument for an invalid
// time.
std::string format_timestamp(const UtcDateTime& time, TimestampFormat format = {});

enum class TimestampSyntax : std::uint8_t {
  // What format_timestamp writes without a zone: "T" between date and
  // time, no offset, a fraction of any number of digits or none.
  Naive,
  // RFC 3339: "T" or "t", an offset "Z", "z" or "+hh:mm"/"-hh:mm", which is
  // applied to give UTC.
  Rfc3339,
};

// Year: four digits, or a sign and four or more digits (expanded form).
// Month, day, hour, minute and second: two digits each; second 60 is a leap
// second. Fraction: a dot and one or more digits, of which the first nine
// count. nullopt for anything else, for a date that does not exist, and
// for a result outside the calendar's reach.
std::optional<UtcDateTime> parse_timestamp(std::string_view text, TimestampSyntax syntax);

}  // namespace qvo
