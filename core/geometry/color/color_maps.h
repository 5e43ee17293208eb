// Colour maps as the core holds them: discrete (quanta, matched by value
// text) or continuous (intervals, blended between stops). A map keeps the
// optimised lookup form of its entries beside them and recomputes it
// whenever the entries are set; every lookup reads that form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/geometry/color/color.h"
#include "core/geometry/color/shared_color_funcs.h"
#include "core/geometry/color/shared_color_types.h"

namespace qvo::geometry {

struct ColormapQuantum {
  // The property value the entry stands for, compared as text.
  std::string value;
  ColorNoAlpha color;
  // Order number for presentation.
  std::int64_t ordering = 0;
  std::string label;
  bool operator==(const ColormapQuantum&) const = default;
};

struct Segments {
  struct Quanta {
    std::vector<ColormapQuantum> quanta;
    bool operator==(const Quanta&) const = default;
  };
  struct Intervals {
    std::vector<ColormapInterval> intervals;
    bool operator==(const Intervals&) const = default;
  };
  std::variant<Quanta, Intervals> value;
  bool operator==(const Segments&) const = default;
};

class Colormap : public Colorize {
 public:
  Colormap(std::int64_t id, std::string name, ColorNoAlpha nodata_color, std::string regex,
           std::int64_t web_access_level, bool nodata_is_transparent, Segments segments);

  // Replaces the entries and optimises them again (needs exclusive access).
  void set_segments(Segments segments);
  // The colour of one property value. Continuous: Integer, Float64,
  // Float32 and Bool values as numbers, missing ones the no-data colour,
  // other types (String included) no colour. Discrete: Integer, Bool and
  // String by text, Float64 and Float32 within the tolerance, missing ones
  // the no-data colour, other types no colour.
  std::optional<Color> interpolate_single_property_value(SinglePropertyValueContainer value) const;
  // True when the name matches one of the ";"-separated wildcard patterns.
  bool matches(std::string_view name) const;

  std::int64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  const ColorNoAlpha& nodata_color() const { return nodata_color_; }
  const std::string& regex() const { return regex_; }
  std::int64_t web_access_level() const { return web_access_level_; }
  bool nodata_is_transparent() const { return nodata_is_transparent_; }
  // Intervals are kept sorted by value.
  const Segments& segments() const { return segments_; }
  const OptimisedSegments& segments_optimised() const { return segments_optimised_; }

  std::string debug_string() const override;
  std::int64_t get_database_id() const override { return id_; }
  Color get_no_data_color() const override;
  std::optional<std::vector<ColormapInterval>> get_intervals() const override;
  std::optional<std::vector<ColoredQuantum>> get_quanta() const override;
  ColoredSegments get_segments() const override;
  OptimisedSegments get_optimised_segments() const override { return segments_optimised_; }
  std::string get_regex() const override { return regex_; }
  std::string get_name() const override { return name_; }

 private:
  void optimize_segments();

  std::int64_t id_;
  std::string name_;
  ColorNoAlpha nodata_color_;
  std::string regex_;
  std::int64_t web_access_level_;
  bool nodata_is_transparent_;
  Segments segments_;
  OptimisedSegments segments_optimised_;
};

}  // namespace qvo::geometry
