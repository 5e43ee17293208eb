// The colours and properties the colour stream tests share.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/color/color_stream.h"

namespace qvo::geometry::color_stream_values {

inline const ColorNoAlpha kRed{1, 0, 0};
inline const ColorNoAlpha kGreen{0, 1, 0};
inline const ColorNoAlpha kBlue{0, 0, 1};
inline const Color kNoData{1, 0.5f, 0.5f, 0.5f};

inline Color opaque(ColorNoAlpha c) { return {1, c.r, c.g, c.b}; }

template <class T>
InMemoryProperty property(std::string name, const std::vector<std::optional<T>>& values,
                          bool primitive_aligned = false) {
  auto helper = PropertyIteratorHelper<T>::from_range(values);
  return InMemoryProperty{
      primitive_aligned,
      InMemoryRawProperty{std::move(name), InMemoryPropertyContainer::of<T>(std::move(helper.container))}};
}

}  // namespace qvo::geometry::color_stream_values
