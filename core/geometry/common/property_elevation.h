// The z values of an elevation grid in memory: an optional container of
// 64-bit floats. It fills and reads like a property (reserve_values, add,
// values); without a container it stores nothing and yields no stream.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "core/base/error_report.h"
#include "core/geometry/common/property_container_types.h"
#include "core/geometry/common/property_shared.h"

namespace qvo::geometry {

using ElevationValues = std::optional<BufferedPropertyValues<double>>;

inline void reserve_values(ElevationValues& elevation, std::size_t n) {
  if (elevation) elevation->reserve_exact(n);
}

// The new slot's index (a missing value is stored as 0.0 with its flag
// set); without a container nothing is stored and the index is 0. Never
// fails.
inline Outcome<std::size_t> add(ElevationValues& elevation, std::optional<double> value) {
  if (!elevation) return std::size_t{0};
  elevation->push(value);
  return elevation->len() - 1;
}

// The z values in index order, every item a success; none without a
// container. The stream borrows the container.
inline std::optional<PropertyValueStream<double>> values(const ElevationValues& elevation) {
  if (!elevation) return std::nullopt;
  return PropertyValueStream<double>(
      [values = &*elevation, i = std::size_t{0}]() mutable -> std::optional<PropertyValueStream<double>::Item> {
        if (i >= values->len()) return std::nullopt;
        return PropertyValueStream<double>::Item(values->owned_value_at(i++));
      });
}

}  // namespace qvo::geometry
