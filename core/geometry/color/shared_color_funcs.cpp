#include "core/geometry/color/shared_color_funcs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/base/number_text.h"
#include "core/geometry/common/histogram.h"

namespace qvo::geometry {

namespace {

constexpr double kFuzzyTolerance = 1e-6;

Color opaque(const ColorNoAlpha& c) { return Color{1.0f, c.r, c.g, c.b}; }

}  // namespace

std::optional<double> read_decimal_number(std::string_view text) { return parse_double(text); }

std::string value_text(std::int64_t value) { return std::to_string(value); }
std::string value_text(double value) { return format_double(value, NumberStyle::Positional); }
std::string value_text(float value) { return format_float(value, NumberStyle::Positional); }
std::string value_text(bool value) { return value ? "true" : "false"; }

ColorLookup::ColorLookup(const Colorize& colorize)
    : ColorLookup(colorize.get_optimised_segments(), colorize.get_no_data_color()) {}

ColorLookup::ColorLookup(OptimisedSegments segments, Color no_data) : no_data_(no_data) {
  if (auto* d = std::get_if<OptimisedSegments::Discrete>(&segments.value)) {
    Discrete discrete{std::move(d->table), {}};
    std::size_t position = 0;
    for (const auto& [key, quantum] : discrete.table) {
      const auto number = read_decimal_number(key);
      if (number && !std::isnan(*number)) discrete.numeric.push_back({*number, position, quantum.color});
      ++position;
    }
    std::sort(discrete.numeric.begin(), discrete.numeric.end(),
              [](const Discrete::NumericKey& a, const Discrete::NumericKey& b) {
                return a.number < b.number || (a.number == b.number && a.position < b.position);
              });
    form_ = std::move(discrete);
  } else {
    Continuous continuous{std::move(std::get<OptimisedSegments::Continuous>(segments.value).continuum), 0};
    auto& c = continuous.continuum;
    // The lists are built with equal lengths; keep the lookups inside both
    // should a caller hand over something else.
    const std::size_t n = std::min(c.segment_colors.size(), c.segment_values.size());
    c.segment_colors.resize(n);
    c.segment_values.resize(n);
    while (continuous.numeric_stops < n && !std::isnan(c.segment_values[continuous.numeric_stops])) {
      ++continuous.numeric_stops;
    }
    form_ = std::move(continuous);
  }
}

Color ColorLookup::match(std::string_view text) const {
  const auto* d = std::get_if<Discrete>(&form_);
  if (d == nullptr) return no_data_;
  const auto found = d->table.find(text);
  return found == d->table.end() ? no_data_ : opaque(found->second.color);
}

Color ColorLookup::match_fuzzy(double v) const {
  const auto* d = std::get_if<Discrete>(&form_);
  if (d == nullptr) return no_data_;
  if (std::isnan(v)) return no_data_;
  // The first entry in table order within the tolerance. k - v grows with
  // k, so the keys within it stand together in the sorted list: skip those
  // far below v by bisection, then take the earliest table position among
  // the ones within reach (usually one).
  const auto& keys = d->numeric;
  auto it = std::partition_point(keys.begin(), keys.end(),
                                 [v](const Discrete::NumericKey& k) { return k.number - v <= -kFuzzyTolerance; });
  const Discrete::NumericKey* best = nullptr;
  for (; it != keys.end() && std::fabs(it->number - v) < kFuzzyTolerance; ++it) {
    if (best == nullptr || it->position < best->position) best = &*it;
  }
  return best == nullptr ? no_data_ : opaque(best->color);
}

Color ColorLookup::interpolate(double v) const {
  const auto* c = std::get_if<Continuous>(&form_);
  if (c == nullptr || c->continuum.segment_values.empty()) return no_data_;
  // The colour of NaN is the no-data colour, as its class index is that of
  // missing values.
  if (std::isnan(v)) return no_data_;
  const auto& values = c->continuum.segment_values;
  const auto& colors = c->continuum.segment_colors;
  // Stops whose value is not a number sort last and can never be reached.
  const std::size_t n = c->numeric_stops;
  if (n == 0) return opaque(colors.front());
  if (v <= values[0]) return opaque(colors[0]);
  if (v >= values[n - 1]) return opaque(colors[n - 1]);
  // The first i with v < V[i+1]: V is ascending, so that is the first stop
  // above v, found by bisection.
  const auto above = std::upper_bound(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), v);
  const auto next = static_cast<std::size_t>(above - values.begin());
  const std::size_t i = next - 1;
  const double t64 = (v - values[i]) / (values[next] - values[i]);
  const auto t = static_cast<float>(t64);
  const ColorNoAlpha& a = colors[i];
  const ColorNoAlpha& b = colors[next];
  const float keep = 1.0f - t;
  return Color{1.0f, a.r * keep + b.r * t, a.g * keep + b.g * t, a.b * keep + b.b * t};
}

std::size_t ColorLookup::discrete_index(std::string_view text) const {
  const auto* d = std::get_if<Discrete>(&form_);
  if (d == nullptr) return no_match_index();
  const auto found = d->table.find(text);
  return found == d->table.end() ? d->table.size() : found->second.index;
}

std::size_t ColorLookup::continuous_index(double x) const {
  const auto* c = std::get_if<Continuous>(&form_);
  if (c == nullptr || !std::isfinite(x)) return no_match_index();
  const auto& values = c->continuum.segment_values;
  // Lower bound under the total order (-0.0 below +0.0): an equal stop's
  // position, else the count of stops below x.
  std::size_t low = 0;
  std::size_t high = c->numeric_stops;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (total_order(values[mid], x) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

std::size_t ColorLookup::no_match_index() const {
  if (const auto* d = std::get_if<Discrete>(&form_)) return d->table.size();
  return std::get<Continuous>(form_).continuum.segment_values.size();
}

std::size_t ColorLookup::matching_index(const SinglePropertyValueContainer& value) const {
  const auto& v = value.variant();
  if (is_discrete()) {
    if (const auto* i = std::get_if<kPropertyValueIndex<std::int64_t>>(&v); i && *i)
      return discrete_index(value_text(**i));
    if (const auto* d = std::get_if<kPropertyValueIndex<double>>(&v); d && *d) return discrete_index(value_text(**d));
    if (const auto* f = std::get_if<kPropertyValueIndex<float>>(&v); f && *f) return discrete_index(value_text(**f));
    if (const auto* b = std::get_if<kPropertyValueIndex<bool>>(&v); b && *b) return discrete_index(value_text(**b));
    if (const auto* s = std::get_if<kPropertyValueIndex<std::string>>(&v); s && *s) return discrete_index(**s);
    return no_match_index();
  }
  if (const auto x = property_value_number(value)) return continuous_index(*x);
  return no_match_index();
}

std::optional<double> property_value_number(const SinglePropertyValueContainer& value) {
  const auto& v = value.variant();
  if (const auto* i = std::get_if<kPropertyValueIndex<std::int64_t>>(&v); i && *i) return static_cast<double>(**i);
  if (const auto* d = std::get_if<kPropertyValueIndex<double>>(&v); d && *d) return **d;
  if (const auto* f = std::get_if<kPropertyValueIndex<float>>(&v); f && *f) return static_cast<double>(**f);
  if (const auto* b = std::get_if<kPropertyValueIndex<bool>>(&v); b && *b) return **b ? 1.0 : 0.0;
  return std::nullopt;
}

Color Colorize::match_color_single_value(std::string_view text) const { return ColorLookup(*this).match(text); }

Color Colorize::match_color_single_value_fuzzy(double value) const { return ColorLookup(*this).match_fuzzy(value); }

Color Colorize::interpolate_color_single_value(double value) const { return ColorLookup(*this).interpolate(value); }

std::size_t Colorize::get_matching_index(const SinglePropertyValueContainer& value) const {
  return ColorLookup(*this).matching_index(value);
}

Color calculate_discrete_color(const Colorize& colorize, const std::optional<std::string>& value) {
  return value ? colorize.match_color_single_value(*value) : colorize.get_no_data_color();
}

Color calculate_discrete_color_f64(const Colorize& colorize, std::optional<double> value) {
  return value ? colorize.match_color_single_value_fuzzy(*value) : colorize.get_no_data_color();
}

Color calculate_continuous_color(const Colorize& colorize, std::optional<double> value) {
  return value ? colorize.interpolate_color_single_value(*value) : colorize.get_no_data_color();
}

}  // namespace qvo::geometry
