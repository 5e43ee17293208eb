// Colours for whole properties: a lazy stream of one colour per property
// value (per vertex), or a fixed number of colours per SEG-Y trace.
//
// The mode is decided once when the stream is built (a map without
// intervals is discrete), and the map's lookup form is prepared once then
// too: the stream owns it, so the colourising object may go away. The
// stream borrows the property's values, which must outlive it. Values are
// read and coloured only as the stream is consumed; once built, a stream
// never fails.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/color/shared_color_funcs.h"
#include "core/geometry/common/property.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {

using InMemoryPropertyContainer = PropertyContainer<CachedPropertyTypes>;
using InMemoryRawProperty = RawProperty<CachedPropertyTypes>;
using InMemoryProperty = Property<CachedPropertyTypes>;

class ColorStream {
 public:
  class Source {
   public:
    virtual ~Source() = default;
    virtual std::optional<Color> next() = 0;
  };

  explicit ColorStream(std::unique_ptr<Source> source) : source_(std::move(source)) {}

  // The next colour; nothing after the last.
  std::optional<Color> next() { return source_->next(); }
  // The remaining colours.
  std::vector<Color> collect();

 private:
  std::unique_ptr<Source> source_;
};

// One colour per value of the container, in container order: Integer and
// Bool by text, Float64 and Float32 within the tolerance, String by text in
// a discrete map; Integer, Float64 and Float32 interpolated in a continuous
// one; missing values get the no-data colour. Other value types fail with
// PropertyTypeMismatch after a warning.
Outcome<ColorStream> interpolate_colors_intern(const Colorize& colorize, const InMemoryPropertyContainer& container);

// `samples_per_trace` colours per trace of a VecFloat32 container. With
// `trim_zero_samples` the leading and trailing zero samples of a trace are
// coloured as missing. A trace shorter than `samples_per_trace` is padded
// with missing samples, a longer one cut.
Outcome<ColorStream> interpolate_colors_segy_intern(const Colorize& colorize,
                                                    const InMemoryPropertyContainer& container,
                                                    std::size_t samples_per_trace, bool trim_zero_samples);

// Geometries whose properties can be looked up by name (the first property
// of the name, or null).
template <class G>
concept PropertyLookup = requires(const G& geometry, std::string_view name) {
  { geometry.get_property_by_name(name) } -> std::convertible_to<const InMemoryProperty*>;
};

// The first property of the name in the list, or null.
const InMemoryProperty* find_property(const std::vector<InMemoryProperty>& properties, std::string_view name);

namespace detail {
Outcome<std::reference_wrapper<const InMemoryRawProperty>> vertex_property(const InMemoryProperty* property);

template <class G>
const InMemoryProperty* property_by_name(const G& geometry, std::string_view name) {
  if constexpr (PropertyLookup<G>) {
    return geometry.get_property_by_name(name);
  } else {
    return find_property(geometry, name);
  }
}
}  // namespace detail

// The values of a per-vertex property: PropertyNotFound when the geometry
// has no property of the name, PropertyTypeMismatch when the property holds
// one value per primitive. G is a geometry with get_property_by_name, or a
// property list.
template <class G>
Outcome<std::reference_wrapper<const InMemoryRawProperty>> get_vertex_property(const G& geometry,
                                                                               std::string_view name) {
  return detail::vertex_property(detail::property_by_name(geometry, name));
}

// Colours of the per-vertex property of the name, one per value.
template <class G>
Outcome<ColorStream> interpolate_colors(const Colorize& colorize, const G& geometry, std::string_view name) {
  auto property = get_vertex_property(geometry, name);
  if (!property) return unexpected(std::move(property).error());
  return interpolate_colors_intern(colorize, property->get().data);
}

// Colours of the per-vertex SEG-Y trace property of the name.
template <class G>
Outcome<ColorStream> interpolate_colors_segy(const Colorize& colorize, const G& geometry, std::string_view name,
                                             std::size_t samples_per_trace, bool trim_zero_samples) {
  auto property = get_vertex_property(geometry, name);
  if (!property) return unexpected(std::move(property).error());
  return interpolate_colors_segy_intern(colorize, property->get().data, samples_per_trace, trim_zero_samples);
}

}  // namespace qvo::geometry
