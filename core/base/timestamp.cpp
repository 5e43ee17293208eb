#include "core/base/timestamp.h"

#include <cstdio>
#include <stdexcept>

namespace qvo {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

constexpr bool is_leap_year(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back. Eras of
// 400 years (146,097 days) keep every step in integers; floor division
// makes negative years work.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

constexpr std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = floor_div(year, 400);
  const auto yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = floor_div(days, 146097);
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// Bounds of the calendar in days since the epoch; checking days first
// keeps the year arithmetic far from overflow.
constexpr std::int64_t kMinDays = days_from_civil(kMinTimestampYear, 1, 1);
constexpr std::int64_t kMaxDays = days_from_civil(kMaxTimestampYear, 12, 31);

void append_digits(std::string& out, std::uint64_t value, int width) {
  char buffer[24];
  const int n = std::snprintf(buffer, sizeof(buffer), "%0*llu", width, static_cast<unsigned long long>(value));
  out.append(buffer, static_cast<std::size_t>(n));
}

// A cursor over the text; every reader consumes only on success.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  bool take_either(char a, char b) { return take(a) || take(b); }

  // Exactly `width` digits.
  bool fixed(int width, unsigned& value) {
    if (text_.size() - pos_ < static_cast<std::size_t>(width)) return false;
    unsigned v = 0;
    for (int i = 0; i < width; ++i) {
      const char c = text_[pos_ + static_cast<std::size_t>(i)];
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<unsigned>(c - '0');
    }
    pos_ += static_cast<std::size_t>(width);
    value = v;
    return true;
  }

  // At least `min` digits; false as well past `max` digits, which bounds
  // the value long before it could overflow.
  bool run(std::size_t min, std::size_t max, std::int64_t& value) {
    std::size_t n = 0;
    std::int64_t v = 0;
    while (pos_ + n < text_.size() && text_[pos_ + n] >= '0' && text_[pos_ + n] <= '9') {
      if (n == max) return false;
      v = v * 10 + (text_[pos_ + n] - '0');
      ++n;
    }
    if (n < min) return false;
    pos_ += n;
    value = v;
    return true;
  }

  // One or more digits after the dot; the first nine make the nanoseconds.
  bool fraction(std::uint32_t& nanos) {
    std::size_t n = 0;
    std::uint32_t v = 0;
    while (pos_ + n < text_.size() && text_[pos_ + n] >= '0' && text_[pos_ + n] <= '9') {
      if (n < 9) v = v * 10 + static_cast<std::uint32_t>(text_[pos_ + n] - '0');
      ++n;
    }
    if (n == 0) return false;
    for (std::size_t k = n; k < 9; ++k) v *= 10;
    pos_ += n;
    nanos = v;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool read_year(Scanner& in, std::int64_t& year) {
  // Nine digits at most: far beyond the calendar, far below overflow.
  if (in.take('+')) return in.run(4, 9, year);
  if (in.take('-')) {
    if (!in.run(4, 9, year)) return false;
    year = -year;
    return true;
  }
  unsigned four = 0;
  if (!in.fixed(4, four)) return false;
  year = four;
  return true;
}

}  // namespace

bool is_valid(const UtcDateTime& t) {
  if (t.year < kMinTimestampYear || t.year > kMaxTimestampYear) return false;
  if (t.month < 1 || t.month > 12) return false;
  if (t.day < 1 || t.day > days_in_month(t.year, t.month)) return false;
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return false;
  if (t.nanosecond > kMaxNanosecond) return false;
  return t.nanosecond < kNanosPerSecond || t.second == 59;
}

std::optional<UtcDateTime> utc_from_unix(std::int64_t seconds, std::uint32_t nanoseconds) {
  // Split without forming days * 86400, which leaves the 64-bit range near
  // its ends.
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t of_day = seconds % kSecondsPerDay;
  if (of_day < 0) {
    of_day += kSecondsPerDay;
    days -= 1;
  }
  if (days < kMinDays || days > kMaxDays) return std::nullopt;
  if (nanoseconds > kMaxNanosecond) return std::nullopt;
  if (nanoseconds >= kNanosPerSecond && of_day % 60 != 59) return std::nullopt;
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  civil_from_days(days, year, month, day);
  UtcDateTime out;
  out.year = static_cast<std::int32_t>(year);
  out.month = static_cast<std::uint8_t>(month);
  out.day = static_cast<std::uint8_t>(day);
  out.hour = static_cast<std::uint8_t>(of_day / 3600);
  out.minute = static_cast<std::uint8_t>(of_day / 60 % 60);
  out.second = static_cast<std::uint8_t>(of_day % 60);
  out.nanosecond = nanoseconds;
  return out;
}

std::int64_t unix_seconds(const UtcDateTime& t) {
  return days_from_civil(t.year, t.month, t.day) * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string format_timestamp(const UtcDateTime& t, TimestampFormat format) {
  if (!is_valid(t)) throw std::invalid_argument("format_timestamp: not a valid date-time");
  std::string out;
  out.reserve(40);
  if (t.year >= 0 && t.year <= 9999) {
    append_digits(out, static_cast<std::uint64_t>(t.year), 4);
  } else {
    out += t.year < 0 ? '-' : '+';
    append_digits(out, static_cast<std::uint64_t>(t.year < 0 ? -static_cast<std::int64_t>(t.year) : t.year), 4);
  }
  out += '-';
  append_digits(out, t.month, 2);
  out += '-';
  append_digits(out, t.day, 2);
  out += 'T';
  append_digits(out, t.hour, 2);
  out += ':';
  append_digits(out, t.minute, 2);
  out += ':';
  const bool leap = t.nanosecond >= kNanosPerSecond;
  append_digits(out, leap ? 60u : t.second, 2);
  const std::uint32_t nanos = leap ? t.nanosecond - kNanosPerSecond : t.nanosecond;
  switch (format.fraction) {
    case FractionDigits::Shortest:
      if (nanos == 0) break;
      out += '.';
      if (nanos % 1'000'000 == 0) {
        append_digits(out, nanos / 1'000'000, 3);
      } else if (nanos % 1'000 == 0) {
        append_digits(out, nanos / 1'000, 6);
      } else {
        append_digits(out, nanos, 9);
      }
      break;
    case FractionDigits::None:
      break;
    case FractionDigits::Milli:
      out += '.';
      append_digits(out, nanos / 1'000'000, 3);
      break;
    case FractionDigits::Micro:
      out += '.';
      append_digits(out, nanos / 1'000, 6);
      break;
    case FractionDigits::Nano:
      out += '.';
      append_digits(out, nanos, 9);
      break;
  }
  if (format.zone == ZoneSuffix::Z) out += 'Z';
  return out;
}

std::optional<UtcDateTime> parse_timestamp(std::string_view text, TimestampSyntax syntax) {
  Scanner in(text);
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  std::uint32_t nanos = 0;
  const bool rfc = syntax == TimestampSyntax::Rfc3339;
  if (!read_year(in, year) || !in.take('-') || !in.fixed(2, month) || !in.take('-') || !in.fixed(2, day)) {
    return std::nullopt;
  }
  if (!(rfc ? in.take_either('T', 't') : in.take('T'))) return std::nullopt;
  if (!in.fixed(2, hour) || !in.take(':') || !in.fixed(2, minute) || !in.take(':') || !in.fixed(2, second)) {
    return std::nullopt;
  }
  if (in.take('.') && !in.fraction(nanos)) return std::nullopt;
  std::int64_t offset_seconds = 0;
  if (rfc) {
    if (!in.take_either('Z', 'z')) {
      const bool plus = in.take('+');
      if (!plus && !in.take('-')) return std::nullopt;
      unsigned offset_hours = 0;
      unsigned offset_minutes = 0;
      if (!in.fixed(2, offset_hours) || !in.take(':') || !in.fixed(2, offset_minutes)) return std::nullopt;
      if (offset_hours > 23 || offset_minutes > 59) return std::nullopt;
      offset_seconds = (plus ? 1 : -1) * static_cast<std::int64_t>(offset_hours * 3600 + offset_minutes * 60);
    }
  }
  if (!in.at_end()) return std::nullopt;

  // The local date must exist before the offset moves it.
  if (year < kMinTimestampYear - 1 || year > kMaxTimestampYear + 1) return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  if (second == 60) {
    second = 59;
    nanos += kNanosPerSecond;
  }
  const std::int64_t local = days_from_civil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return utc_from_unix(local - offset_seconds, nanos);
}

}  // namespace qvo
