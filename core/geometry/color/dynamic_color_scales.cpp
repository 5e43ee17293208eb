#include "core/geometry/color/dynamic_color_scales.h"

#include <utility>
#include <variant>

#include "core/base/debug_text.h"
#include "core/base/number_text.h"

namespace qvo::geometry {

DynamicColorScaleColorize::DynamicColorScaleColorize(QVO3::DynamicColorScaleComplete scale)
    : scale_(std::move(scale)) {}

bool DynamicColorScaleColorize::is_discrete() const {
  if (scale_.quantum_dcv) return true;
  if (scale_.interval_dcv) return false;
  return std::holds_alternative<QVO3::ScaleType::Discrete>(scale_.scale_type.value);
}

std::optional<std::vector<ColormapInterval>> DynamicColorScaleColorize::get_intervals() const {
  if (is_discrete()) return std::nullopt;
  std::vector<ColormapInterval> out;
  if (scale_.interval_dcv) {
    out.reserve(scale_.interval_dcv->size());
    for (const auto& i : *scale_.interval_dcv) {
      out.push_back(ColormapInterval{i.to_value, ColorNoAlpha{i.color.r, i.color.g, i.color.b}});
    }
  }
  return out;
}

std::optional<std::vector<ColoredQuantum>> DynamicColorScaleColorize::get_quanta() const {
  if (!is_discrete()) return std::nullopt;
  std::vector<ColoredQuantum> out;
  if (scale_.quantum_dcv) {
    out.reserve(scale_.quantum_dcv->size());
    for (const auto& q : *scale_.quantum_dcv) {
      out.push_back(ColoredQuantum{q.value, q.label, static_cast<std::int64_t>(q.order),
                                   ColorNoAlpha{q.color.r, q.color.g, q.color.b}});
    }
  }
  return out;
}

ColoredSegments DynamicColorScaleColorize::get_segments() const {
  if (auto quanta = get_quanta()) return ColoredSegments{ColoredSegments::Quanta{std::move(*quanta)}};
  return ColoredSegments{ColoredSegments::Intervals{*get_intervals()}};
}

OptimisedSegments DynamicColorScaleColorize::get_optimised_segments() const {
  if (auto quanta = get_quanta()) return optimise_quanta(*quanta);
  auto intervals = *get_intervals();
  sort_intervals(intervals);
  const auto& ndv = scale_.ndv_color;
  return optimise_sorted_intervals(intervals, ColorNoAlpha{ndv.r, ndv.g, ndv.b});
}

std::string DynamicColorScaleColorize::get_regex() const {
  if (const auto* regex = std::get_if<QVO3::ColorScaleMatcher::Regex>(&scale_.matcher.value)) {
    return regex->value;
  }
  return "";
}

std::string DynamicColorScaleColorize::debug_string() const {
  std::string entries;
  if (auto quanta = get_quanta()) {
    entries = "Quanta([";
    for (std::size_t i = 0; i < quanta->size(); ++i) entries += (i ? ", " : "") + geometry::debug_string((*quanta)[i]);
  } else {
    const auto intervals = *get_intervals();
    entries = "Intervals([";
    for (std::size_t i = 0; i < intervals.size(); ++i)
      entries += (i ? ", " : "") + geometry::debug_string(intervals[i]);
  }
  return "DynamicColorScaleComplete { id: " + std::to_string(scale_.id) + ", label: " + debug_quote(scale_.label) +
         ", ndv_color: " + geometry::debug_string(scale_.ndv_color) + ", regex: " + debug_quote(get_regex()) +
         ", entries: " + entries + "]) }";
}

}  // namespace qvo::geometry
