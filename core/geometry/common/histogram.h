// Histogram bins of property values and the key under which bins sit in an
// ordered map: a bin's key is its range, and a single value looked up in the
// map compares equal to the bin whose range holds it.
#pragma once

#include <compare>
#include <cstdint>
#include <variant>

#include "core/base/error_report.h"

namespace qvo::geometry {

// The total order of doubles: -NaN < -inf < ... < -0.0 < +0.0 < ... < +inf
// < +NaN.
std::strong_ordering total_order(double a, double b);

struct HistogramBin {
  double lower = 0;
  double upper = 0;
  // Values counted in the bin, never below 0.
  std::int64_t number_of_values = 0;

  // One value less; fails with "Cannot lower the number of values below 0"
  // when the bin is empty, leaving it unchanged.
  Outcome<Ok> decrement();

  bool operator==(const HistogramBin&) const = default;
};

class MapKey {
 public:
  // The key of a bin. Both bounds belong to the range.
  struct Range {
    double lower = 0;
    double upper = 0;
  };
  // The key a value is looked up with.
  struct Value {
    double value = 0;
  };
  using Variant = std::variant<Range, Value>;

  MapKey(Range range) : key_(range) {}  // NOLINT: implicit by design
  MapKey(Value value) : key_(value) {}  // NOLINT: implicit by design

  const Variant& key() const { return key_; }

  // Always an order. Ranges compare by lower bound, values by value (both in
  // the total order of doubles); a value against a range is less below the
  // lower bound, greater above the upper bound and equal inside. A NaN value
  // is therefore equal to every range.
  friend std::weak_ordering operator<=>(const MapKey& a, const MapKey& b);
  friend bool operator==(const MapKey& a, const MapKey& b) { return (a <=> b) == 0; }

 private:
  Variant key_;
};

}  // namespace qvo::geometry
