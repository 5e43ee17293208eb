#include "core/geometry/common/histogram.h"

#include <bit>

namespace qvo::geometry {

std::strong_ordering total_order(double a, double b) {
  // Flipping the magnitude bits of negative numbers turns the sign-magnitude
  // bit pattern into a two's-complement integer in the order wanted.
  auto key = [](double d) {
    auto bits = std::bit_cast<std::int64_t>(d);
    bits ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
    return bits;
  };
  return key(a) <=> key(b);
}

Outcome<Ok> HistogramBin::decrement() {
  if (number_of_values <= 0) return unexpected(ErrorReport("Cannot lower the number of values below 0"));
  --number_of_values;
  return Ok{};
}

namespace {

std::weak_ordering value_against_range(double v, const MapKey::Range& r) {
  if (v > r.upper) return std::weak_ordering::greater;
  if (v < r.lower) return std::weak_ordering::less;
  return std::weak_ordering::equivalent;
}

}  // namespace

std::weak_ordering operator<=>(const MapKey& a, const MapKey& b) {
  const auto* ar = std::get_if<MapKey::Range>(&a.key_);
  const auto* br = std::get_if<MapKey::Range>(&b.key_);
  const auto* av = std::get_if<MapKey::Value>(&a.key_);
  const auto* bv = std::get_if<MapKey::Value>(&b.key_);
  if (ar && br) return total_order(ar->lower, br->lower);
  if (av && bv) return total_order(av->value, bv->value);
  if (av) return value_against_range(av->value, *br);
  return 0 <=> value_against_range(bv->value, *ar);
}

}  // namespace qvo::geometry
