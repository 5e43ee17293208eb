// The colourising interface shared by colour maps and dynamic colour scales,
// and the rules by which one value becomes one colour.
//
// Every lookup works on the optimised form of a map (get_optimised_segments).
// A `ColorLookup` fetches that form and the no-data colour once and reads the
// keys of a discrete table as numbers once, so that colouring many values
// (the colour streams) costs one preparation, not one per value. The
// single-value operations of `Colorize` prepare a lookup per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/geometry/color/color.h"
#include "core/geometry/color/shared_color_types.h"
#include "core/geometry/common/property_value_types.h"

namespace qvo::geometry {

class Colorize;

// Reads a colour-map key as a number (the library's one float reader).
std::optional<double> read_decimal_number(std::string_view text);

// The text form of values, as the keys of discrete maps are written.
std::string value_text(std::int64_t value);
std::string value_text(double value);  // shortest, positional: 2.0 -> "2", 1e21 -> "1000...0"
std::string value_text(float value);   // the same at 32-bit precision: 0.1f -> "0.1"
std::string value_text(bool value);    // "true", "false"

// A present Integer, Float64, Float32 or Bool value as a number (Bool as 0
// or 1); nothing for missing values and the other value types.
std::optional<double> property_value_number(const SinglePropertyValueContainer& value);

// The lookup form of one map, ready for many values.
class ColorLookup {
 public:
  explicit ColorLookup(const Colorize& colorize);
  ColorLookup(OptimisedSegments segments, Color no_data);

  bool is_discrete() const { return std::holds_alternative<Discrete>(form_); }
  const Color& no_data() const { return no_data_; }

  // Discrete: the quantum under the text, else the no-data colour.
  Color match(std::string_view text) const;
  // Discrete: the first quantum (in table order) whose key reads as a number
  // within 1e-6 of v, else the no-data colour (always for NaN).
  Color match_fuzzy(double v) const;
  // Continuous: linear blend between the two neighbouring stops.
  Color interpolate(double v) const;

  // Class index of a text in a discrete map: the quantum's index, or the
  // number of table entries when no quantum has the text.
  std::size_t discrete_index(std::string_view text) const;
  // Class index of a number in a continuous map: the position of a stop
  // equal to x, else the number of stops below x (total order of doubles);
  // the number of stops for infinities and NaN.
  std::size_t continuous_index(double x) const;
  // The class index that missing values and unmatched values share.
  std::size_t no_match_index() const;
  // Class index of a property value: texts of Integer, Float64, Float32,
  // Bool and String values in a discrete map; Integer, Float64, Float32 and
  // Bool (0 / 1) as numbers in a continuous map. Missing values and every
  // other value type share no_match_index.
  std::size_t matching_index(const SinglePropertyValueContainer& value) const;

 private:
  struct Discrete {
    QuantumTable table;
    // The keys that read as numbers (NaN aside, it matches nothing),
    // sorted by number; `position` is the entry's place in table order.
    struct NumericKey {
      double number;
      std::size_t position;
      ColorNoAlpha color;
    };
    std::vector<NumericKey> numeric;
  };
  struct Continuous {
    Continuum continuum;
    // Stops before the first one whose value is not a number.
    std::size_t numeric_stops = 0;
  };
  std::variant<Discrete, Continuous> form_;
  Color no_data_;
};

class Colorize {
 public:
  virtual ~Colorize() = default;

  virtual std::string debug_string() const = 0;
  virtual std::int64_t get_database_id() const = 0;
  virtual Color get_no_data_color() const = 0;
  // Present exactly for a continuous map.
  virtual std::optional<std::vector<ColormapInterval>> get_intervals() const = 0;
  // Present exactly for a discrete map.
  virtual std::optional<std::vector<ColoredQuantum>> get_quanta() const = 0;
  virtual ColoredSegments get_segments() const = 0;
  virtual OptimisedSegments get_optimised_segments() const = 0;
  virtual std::string get_regex() const = 0;
  virtual std::string get_name() const = 0;

  // One behaviour for every map, on the optimised form. A discrete
  // operation on a continuous map (and the reverse) gives the no-data
  // colour.
  virtual Color match_color_single_value(std::string_view text) const;
  virtual Color match_color_single_value_fuzzy(double value) const;
  virtual Color interpolate_color_single_value(double value) const;
  virtual std::size_t get_matching_index(const SinglePropertyValueContainer& value) const;

  const Colorize& as_dyn_colorize() const { return *this; }

 protected:
  Colorize() = default;
  Colorize(const Colorize&) = default;
  Colorize& operator=(const Colorize&) = default;
};

// A present text is matched, a missing one gets the no-data colour.
Color calculate_discrete_color(const Colorize& colorize, const std::optional<std::string>& value);
// A present number is matched within the tolerance, a missing one gets the
// no-data colour.
Color calculate_discrete_color_f64(const Colorize& colorize, std::optional<double> value);
// A present number is interpolated, a missing one gets the no-data colour.
Color calculate_continuous_color(const Colorize& colorize, std::optional<double> value);

}  // namespace qvo::geometry
