#include "core/geometry/common/property_container_types.h"

#include <string>

#include "core/base/debug_text.h"
#include "core/base/number_text.h"

namespace qvo::geometry {

namespace {

constexpr std::int64_t kMillisPerSecond = 1000;
constexpr std::uint32_t kNanosPerMilli = 1'000'000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int64_t timestamp_to_millis(const UtcDateTime& time) {
  if (!is_valid(time)) throw std::invalid_argument("timestamp_to_millis: not a valid date-time");
  // Valid years keep |seconds| below 2^43, so the product cannot overflow.
  return unix_seconds(time) * kMillisPerSecond + static_cast<std::int64_t>(time.nanosecond / kNanosPerMilli);
}

std::optional<UtcDateTime> timestamp_from_millis(std::int64_t millis) {
  const std::int64_t seconds = floor_div(millis, kMillisPerSecond);
  const auto rest = static_cast<std::uint32_t>(millis - seconds * kMillisPerSecond);  // 0..999
  return utc_from_unix(seconds, rest * kNanosPerMilli);
}

Outcome<UtcDateTime> decode_timestamp_millis(std::int64_t millis) {
  if (auto time = timestamp_from_millis(millis)) return *time;
  return qvo::unexpected(ErrorReport("Timestamp out of range: " + std::to_string(millis) + " ms"));
}

namespace {

template <class T>
std::string debug_value(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return debug_quote(value);
  } else if constexpr (std::is_same_v<T, UtcDateTime>) {
    return is_valid(value) ? format_timestamp(value, {FractionDigits::Shortest, ZoneSuffix::Z}) : "<invalid>";
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return format_float(value, NumberStyle::Debug);
  } else if constexpr (std::is_same_v<T, double>) {
    return format_double(value, NumberStyle::Debug);
  } else {
    std::string out = "[";
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ", ";
      first = false;
      out += debug_value(static_cast<typename T::value_type>(element));
    }
    out += ']';
    return out;
  }
}

}  // namespace

std::string debug_string(const SinglePropertyValueContainer& value) {
  std::string out(value.alternative_name());
  out += '(';
  std::visit(
      [&](const auto& optional) {
        if (optional) {
          out += "Some(" + debug_value(*optional) + ")";
        } else {
          out += "None";
        }
      },
      value.variant());
  out += ')';
  return out;
}

namespace detail {

void throw_index_out_of_range(std::size_t index, std::size_t length) {
  throw std::out_of_range("property value index " + std::to_string(index) + " out of range for length " +
                          std::to_string(length));
}

void throw_append_to_itself() { throw std::invalid_argument("a property container cannot be appended to itself"); }

}  // namespace detail

// --- MillisecondTimestampValues

namespace {

class MillisecondIterator final : public PropertyValueIterator<UtcDateTime> {
 public:
  explicit MillisecondIterator(const BufferedPropertyValues<std::int64_t>& millis) : millis_(millis.iterate_values()) {}
  std::optional<PropertySlot<UtcDateTime>> next() override {
    auto slot = millis_->next();
    if (!slot) return std::nullopt;
    if (!*slot) return PropertySlot<UtcDateTime>();
    return PropertySlot<UtcDateTime>(to_time(**slot));
  }

  // Every stored count was made from a valid date-time (push, set) or
  // checked on the way in (from_millis).
  static UtcDateTime to_time(std::int64_t millis) {
    auto time = timestamp_from_millis(millis);
    if (!time) throw std::logic_error("millisecond timestamp container holds an out-of-range count");
    return *time;
  }

 private:
  std::unique_ptr<PropertyValueIterator<std::int64_t>> millis_;
};

std::optional<std::int64_t> to_millis(const std::optional<UtcDateTime>& value) {
  if (!value) return std::nullopt;
  return timestamp_to_millis(*value);
}

}  // namespace

Outcome<MillisecondTimestampValues> MillisecondTimestampValues::from_millis(
    const BufferedPropertyValues<std::int64_t>& millis) {
  for (const std::int64_t* value : millis) {
    if (value == nullptr) continue;
    if (auto checked = decode_timestamp_millis(*value); !checked) return qvo::unexpected(std::move(checked).error());
  }
  MillisecondTimestampValues out;
  out.millis_ = millis;
  return out;
}

std::unique_ptr<PropertyValueIterator<UtcDateTime>> MillisecondTimestampValues::iterate_values() const {
  return std::make_unique<MillisecondIterator>(millis_);
}

MillisecondTimestampValues::Slot MillisecondTimestampValues::value_at(std::size_t index) const {
  auto millis = millis_.value_at(index);
  if (!millis) return std::nullopt;
  return MillisecondIterator::to_time(*millis);
}

void MillisecondTimestampValues::push(std::optional<UtcDateTime> value) { millis_.push(to_millis(value)); }

void MillisecondTimestampValues::set(std::optional<UtcDateTime> value, std::size_t index) {
  millis_.set(to_millis(value), index);
}

std::unique_ptr<CachedPropertyContainer<UtcDateTime>> MillisecondTimestampValues::clone_helper() const {
  return std::make_unique<MillisecondTimestampValues>(*this);
}

void MillisecondTimestampValues::append(CachedPropertyContainer<UtcDateTime>& other) {
  if (&other == this) detail::throw_append_to_itself();
  if (auto* same = downcast<MillisecondTimestampValues>(other)) {
    millis_.append(same->millis_);
  } else {
    detail::append_by_value(*this, other);
  }
}

}  // namespace qvo::geometry
