#include "core/geometry/color/shared_color_types.h"

#include <algorithm>
#include <cmath>

#include "core/base/debug_text.h"
#include "core/base/number_text.h"

namespace qvo::geometry {

OptimisedSegments optimise_quanta(const std::vector<ColoredQuantum>& quanta) {
  OptimisedSegments::Discrete discrete;
  discrete.table.reserve(quanta.size());
  for (std::size_t i = 0; i < quanta.size(); ++i) {
    const auto& q = quanta[i];
    discrete.table.insert_or_assign(q.value, OptimisedQuantum{q.color, q.ordering, q.label, i});
  }
  return OptimisedSegments{std::move(discrete)};
}

OptimisedSegments optimise_sorted_intervals(const std::vector<ColormapInterval>& sorted, ColorNoAlpha empty_color) {
  Continuum continuum;
  if (sorted.empty()) {
    continuum.segment_colors.push_back(empty_color);
    continuum.segment_values.push_back(0.0);
  } else {
    continuum.segment_colors.reserve(sorted.size());
    continuum.segment_values.reserve(sorted.size());
    for (const auto& interval : sorted) {
      continuum.segment_colors.push_back(interval.to_color);
      continuum.segment_values.push_back(interval.to_value);
    }
  }
  return OptimisedSegments{OptimisedSegments::Continuous{std::move(continuum)}};
}

void sort_intervals(std::vector<ColormapInterval>& intervals) {
  // "Strictly smaller" alone is no strict weak order once a value is NaN
  // (NaN would be equivalent to both 1 and 2 while 1 < 2), and sorting with
  // such a comparison is undefined. NaN values form their own class after
  // all numbers instead.
  std::stable_sort(intervals.begin(), intervals.end(), [](const ColormapInterval& a, const ColormapInterval& b) {
    const bool a_nan = std::isnan(a.to_value);
    const bool b_nan = std::isnan(b.to_value);
    if (a_nan || b_nan) return !a_nan && b_nan;
    return a.to_value < b.to_value;
  });
}

std::string debug_string(const ColormapInterval& interval) {
  return "ColormapInterval { to_value: " + format_double(interval.to_value, NumberStyle::Debug) +
         ", to_color: " + debug_string(interval.to_color) + " }";
}

std::string debug_string(const ColoredQuantum& quantum) {
  return "ColoredQuantum { value: " + debug_quote(quantum.value) + ", label: " + debug_quote(quantum.label) +
         ", ordering: " + std::to_string(quantum.ordering) + ", color: " + debug_string(quantum.color) + " }";
}

namespace {

template <class T, class F>
std::string list_text(const std::vector<T>& items, F&& item_text) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += item_text(items[i]);
  }
  return out + "]";
}

}  // namespace

std::string debug_string(const OptimisedSegments& segments) {
  if (const auto* d = std::get_if<OptimisedSegments::Discrete>(&segments.value)) {
    std::string out = "Discrete({";
    bool first = true;
    for (const auto& [key, q] : d->table) {
      if (!first) out += ", ";
      first = false;
      out += debug_quote(key) + ": OptimisedQuantum { color: " + debug_string(q.color) +
             ", order: " + std::to_string(q.order) + ", label: " + debug_quote(q.label) +
             ", index: " + std::to_string(q.index) + " }";
    }
    return out + "})";
  }
  const auto& c = std::get<OptimisedSegments::Continuous>(segments.value).continuum;
  return "Continuous(Continuum { segment_colors: " +
         list_text(c.segment_colors, [](const ColorNoAlpha& color) { return debug_string(color); }) +
         ", segment_values: " +
         list_text(c.segment_values, [](double v) { return format_double(v, NumberStyle::Debug); }) + " })";
}

}  // namespace qvo::geometry
