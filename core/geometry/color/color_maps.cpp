#include "core/geometry/color/color_maps.h"

#include <utility>

#include "core/base/debug_text.h"
#include "core/base/wildcard.h"

namespace qvo::geometry {

Colormap::Colormap(std::int64_t id, std::string name, ColorNoAlpha nodata_color, std::string regex,
                   std::int64_t web_access_level, bool nodata_is_transparent, Segments segments)
    : id_(id),
      name_(std::move(name)),
      nodata_color_(nodata_color),
      regex_(std::move(regex)),
      web_access_level_(web_access_level),
      nodata_is_transparent_(nodata_is_transparent),
      segments_(std::move(segments)) {
  optimize_segments();
}

void Colormap::set_segments(Segments segments) {
  segments_ = std::move(segments);
  optimize_segments();
}

void Colormap::optimize_segments() {
  if (auto* intervals = std::get_if<Segments::Intervals>(&segments_.value)) {
    sort_intervals(intervals->intervals);
    segments_optimised_ = optimise_sorted_intervals(intervals->intervals, nodata_color_);
  } else {
    segments_optimised_ = optimise_quanta(*get_quanta());
  }
}

std::optional<Color> Colormap::interpolate_single_property_value(SinglePropertyValueContainer value) const {
  const std::size_t type = value.index();
  const bool number_type = type == kPropertyValueIndex<std::int64_t> || type == kPropertyValueIndex<double> ||
                           type == kPropertyValueIndex<float> || type == kPropertyValueIndex<bool>;
  const bool text_type = type == kPropertyValueIndex<std::string>;
  const ColorLookup lookup(segments_optimised_, get_no_data_color());
  if (std::holds_alternative<Segments::Intervals>(segments_.value)) {
    if (!number_type) return std::nullopt;
    const auto number = property_value_number(value);
    return number ? lookup.interpolate(*number) : lookup.no_data();
  }
  if (!number_type && !text_type) return std::nullopt;
  const auto& v = value.variant();
  if (const auto* i = std::get_if<kPropertyValueIndex<std::int64_t>>(&v); i && *i) return lookup.match(value_text(**i));
  if (const auto* b = std::get_if<kPropertyValueIndex<bool>>(&v); b && *b) return lookup.match(value_text(**b));
  if (const auto* s = std::get_if<kPropertyValueIndex<std::string>>(&v); s && *s) return lookup.match(**s);
  if (const auto* d = std::get_if<kPropertyValueIndex<double>>(&v); d && *d) return lookup.match_fuzzy(**d);
  if (const auto* f = std::get_if<kPropertyValueIndex<float>>(&v); f && *f) {
    return lookup.match_fuzzy(static_cast<double>(**f));
  }
  return lookup.no_data();
}

bool Colormap::matches(std::string_view name) const { return helper::pseudo_regex::wildcard_cmp(regex_, name); }

Color Colormap::get_no_data_color() const {
  if (nodata_is_transparent_) return Color{0, 0, 0, 0};
  return Color{1.0f, nodata_color_.r, nodata_color_.g, nodata_color_.b};
}

std::optional<std::vector<ColormapInterval>> Colormap::get_intervals() const {
  if (const auto* intervals = std::get_if<Segments::Intervals>(&segments_.value)) return intervals->intervals;
  return std::nullopt;
}

std::optional<std::vector<ColoredQuantum>> Colormap::get_quanta() const {
  const auto* quanta = std::get_if<Segments::Quanta>(&segments_.value);
  if (quanta == nullptr) return std::nullopt;
  std::vector<ColoredQuantum> out;
  out.reserve(quanta->quanta.size());
  for (const auto& q : quanta->quanta) out.push_back(ColoredQuantum{q.value, q.label, q.ordering, q.color});
  return out;
}

ColoredSegments Colormap::get_segments() const {
  if (auto quanta = get_quanta()) return ColoredSegments{ColoredSegments::Quanta{std::move(*quanta)}};
  return ColoredSegments{ColoredSegments::Intervals{*get_intervals()}};
}

std::string Colormap::debug_string() const {
  std::string segments;
  if (const auto* quanta = std::get_if<Segments::Quanta>(&segments_.value)) {
    segments = "Quanta([";
    for (std::size_t i = 0; i < quanta->quanta.size(); ++i) {
      const auto& q = quanta->quanta[i];
      if (i > 0) segments += ", ";
      segments += "ColormapQuantum { value: " + debug_quote(q.value) + ", color: " + geometry::debug_string(q.color) +
                  ", ordering: " + std::to_string(q.ordering) + ", label: " + debug_quote(q.label) + " }";
    }
    segments += "])";
  } else {
    const auto& intervals = std::get<Segments::Intervals>(segments_.value).intervals;
    segments = "Intervals([";
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      if (i > 0) segments += ", ";
      segments += geometry::debug_string(intervals[i]);
    }
    segments += "])";
  }
  return "Colormap { id: " + std::to_string(id_) + ", name: " + debug_quote(name_) +
         ", nodata_color: " + geometry::debug_string(nodata_color_) + ", regex: " + debug_quote(regex_) +
         ", web_access_level: " + std::to_string(web_access_level_) +
         ", nodata_is_transparent: " + (nodata_is_transparent_ ? "true" : "false") + ", segments: " + segments +
         ", segments_optimised: " + geometry::debug_string(segments_optimised_) + " }";
}

}  // namespace qvo::geometry
