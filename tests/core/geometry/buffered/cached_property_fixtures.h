// Small builders shared by the geometry tests: a cached property made from a
// list of values, the values read back from one, and points numbered along x.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/buffered/common_data.h"
#include "core/geometry/primitives/point.h"

namespace qvo::geometry::fixtures {

// A property named `name` holding `values` in order (nullopt is a missing value).
template <class T>
CachedProperty cached_property(std::string name, std::vector<std::optional<T>> values, bool primitive_aligned = false) {
  auto container = CachedPropertyTypes::create<T>();
  for (auto& value : values) container.make_mut().push(std::move(value));
  return CachedProperty{primitive_aligned,
                        RawProperty<CachedPropertyTypes>{
                            std::move(name), PropertyContainer<CachedPropertyTypes>::of<T>(std::move(container))}};
}

// The values of a property holding T, read straight from its container.
template <class T>
std::vector<std::optional<T>> cached_values(const CachedProperty& property) {
  std::vector<std::optional<T>> out;
  const auto& container = property.raw.data.get<T>();
  for (std::size_t i = 0; i < container->len(); ++i) out.push_back(owned_from_slot<T>(container->value_at(i)));
  return out;
}

// Point k sits at (k, 0, 0), so a result point's x names its source point.
inline std::vector<Point> numbered_points(std::size_t n) {
  std::vector<Point> out;
  for (std::size_t k = 0; k < n; ++k) out.push_back(Point{static_cast<double>(k), 0, 0});
  return out;
}

}  // namespace qvo::geometry::fixtures
