#include "core/geometry/color/color_stream.h"

#include <span>
#include <string>
#include <utility>

#include "core/base/log.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {

namespace {

constexpr std::string_view kTarget = "qvo_geometry::color::shared_color_funcs";

ErrorReport type_mismatch() { return geometry::error_report(Error::PropertyTypeMismatch{}); }

// Colours each slot of a container with `color_of(lookup, view)`; missing
// slots get the no-data colour.
template <class T, class F>
class ValueSource final : public ColorStream::Source {
 public:
  ValueSource(ColorLookup lookup, std::unique_ptr<PropertyValueIterator<T>> values, F color_of)
      : lookup_(std::move(lookup)), values_(std::move(values)), color_of_(std::move(color_of)) {}

  std::optional<Color> next() override {
    auto slot = values_->next();
    if (!slot) return std::nullopt;
    if (!*slot) return lookup_.no_data();
    return color_of_(lookup_, **slot);
  }

 private:
  ColorLookup lookup_;
  std::unique_ptr<PropertyValueIterator<T>> values_;
  F color_of_;
};

template <class T, class F>
ColorStream value_stream(ColorLookup lookup, const SharedPropertyContainer<T>& container, F color_of) {
  return ColorStream(
      std::make_unique<ValueSource<T, F>>(std::move(lookup), container->iterate_values(), std::move(color_of)));
}

bool is_zero(float sample) { return sample == 0.0f; }  // -0.0 included, NaN not

// `samples_per_trace` colours per trace; see interpolate_colors_segy_intern.
class TraceSource final : public ColorStream::Source {
 public:
  TraceSource(ColorLookup lookup, std::unique_ptr<PropertyValueIterator<std::vector<float>>> traces,
              std::size_t samples_per_trace, bool trim_zero_samples)
      : lookup_(std::move(lookup)),
        traces_(std::move(traces)),
        samples_per_trace_(samples_per_trace),
        trim_(trim_zero_samples) {}

  std::optional<Color> next() override {
    if (samples_per_trace_ == 0) {
      // No colours for any trace: the stream ends once the traces do.
      while (traces_->next()) {
      }
      return std::nullopt;
    }
    if (position_ == samples_per_trace_ || !started_) {
      if (!start_trace()) return std::nullopt;
    }
    const std::size_t k = position_++;
    if (k < leading_ || k >= present_end_) return lookup_.no_data();
    const auto sample = static_cast<double>(trace_[k]);
    return lookup_.is_discrete() ? lookup_.match_fuzzy(sample) : lookup_.interpolate(sample);
  }

 private:
  bool start_trace() {
    auto slot = traces_->next();
    if (!slot) return false;
    started_ = true;
    position_ = 0;
    trace_ = *slot ? **slot : std::span<const float>();
    const std::size_t m = trace_.size();
    std::size_t leading = 0;
    std::size_t trailing = 0;
    if (trim_) {
      while (leading < m && is_zero(trace_[leading])) ++leading;
      if (leading < m) {
        while (trailing < m && is_zero(trace_[m - 1 - trailing])) ++trailing;
      }
    }
    leading_ = leading;
    present_end_ = m - trailing;
    return true;
  }

  ColorLookup lookup_;
  std::unique_ptr<PropertyValueIterator<std::vector<float>>> traces_;
  std::size_t samples_per_trace_;
  bool trim_;
  bool started_ = false;
  std::span<const float> trace_;
  std::size_t position_ = 0;
  std::size_t leading_ = 0;
  std::size_t present_end_ = 0;
};

}  // namespace

std::vector<Color> ColorStream::collect() {
  std::vector<Color> out;
  while (auto color = next()) out.push_back(*color);
  return out;
}

Outcome<ColorStream> interpolate_colors_intern(const Colorize& colorize, const InMemoryPropertyContainer& container) {
  const bool discrete = !colorize.get_intervals().has_value();
  ColorLookup lookup(colorize);
  if (discrete) {
    if (const auto* c = container.get_if<std::int64_t>()) {
      return value_stream(std::move(lookup), *c,
                          [](const ColorLookup& l, std::int64_t v) { return l.match(value_text(v)); });
    }
    if (const auto* c = container.get_if<double>()) {
      return value_stream(std::move(lookup), *c, [](const ColorLookup& l, double v) { return l.match_fuzzy(v); });
    }
    if (const auto* c = container.get_if<float>()) {
      return value_stream(std::move(lookup), *c,
                          [](const ColorLookup& l, float v) { return l.match_fuzzy(static_cast<double>(v)); });
    }
    if (const auto* c = container.get_if<bool>()) {
      return value_stream(std::move(lookup), *c, [](const ColorLookup& l, bool v) { return l.match(value_text(v)); });
    }
    if (const auto* c = container.get_if<std::string>()) {
      return value_stream(std::move(lookup), *c, [](const ColorLookup& l, std::string_view v) { return l.match(v); });
    }
    QVO_WARN(kTarget, "Invalid property type for discrete colormap",
             log::field("tpe", log::shown(debug_string(container))));
    return unexpected(type_mismatch());
  }
  if (const auto* c = container.get_if<std::int64_t>()) {
    return value_stream(std::move(lookup), *c,
                        [](const ColorLookup& l, std::int64_t v) { return l.interpolate(static_cast<double>(v)); });
  }
  if (const auto* c = container.get_if<double>()) {
    return value_stream(std::move(lookup), *c, [](const ColorLookup& l, double v) { return l.interpolate(v); });
  }
  if (const auto* c = container.get_if<float>()) {
    return value_stream(std::move(lookup), *c,
                        [](const ColorLookup& l, float v) { return l.interpolate(static_cast<double>(v)); });
  }
  QVO_WARN(kTarget, "", log::field("tpe", log::shown(debug_string(container))));
  return unexpected(type_mismatch());
}

Outcome<ColorStream> interpolate_colors_segy_intern(const Colorize& colorize,
                                                    const InMemoryPropertyContainer& container,
                                                    std::size_t samples_per_trace, bool trim_zero_samples) {
  const auto* traces = container.get_if<std::vector<float>>();
  if (traces == nullptr) {
    QVO_WARN(kTarget, "Invalid property type for segy colorizing",
             log::field("tpe", log::shown(debug_string(container))));
    return unexpected(type_mismatch());
  }
  return ColorStream(std::make_unique<TraceSource>(ColorLookup(colorize), (*traces)->iterate_values(),
                                                   samples_per_trace, trim_zero_samples));
}

const InMemoryProperty* find_property(const std::vector<InMemoryProperty>& properties, std::string_view name) {
  for (const auto& property : properties) {
    if (property.raw.name == name) return &property;
  }
  return nullptr;
}

namespace detail {

Outcome<std::reference_wrapper<const InMemoryRawProperty>> vertex_property(const InMemoryProperty* property) {
  if (property == nullptr) return unexpected(geometry::error_report(Error::PropertyNotFound{}));
  if (property->primitive_aligned) return unexpected(type_mismatch());
  return std::cref(property->raw);
}

}  // namespace detail

}  // namespace qvo::geometry
