// Colour types shared by colour maps and dynamic colour scales: the entries
// handed to consumers (sections, boreholes, iso-face segmentation) and the
// optimised form every lookup works on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/geometry/color/color.h"

namespace qvo::geometry {

// One colour stop of a continuous map.
struct ColormapInterval {
  double to_value = 0;
  ColorNoAlpha to_color;
  bool operator==(const ColormapInterval&) const = default;
};

// One entry of a discrete map as consumers see it.
struct ColoredQuantum {
  std::string value;
  std::string label;
  std::int64_t ordering = 0;
  ColorNoAlpha color;
  bool operator==(const ColoredQuantum&) const = default;
};

struct ColoredSegments {
  struct Quanta {
    std::vector<ColoredQuantum> quanta;
    bool operator==(const Quanta&) const = default;
  };
  struct Intervals {
    std::vector<ColormapInterval> intervals;
    bool operator==(const Intervals&) const = default;
  };
  std::variant<Quanta, Intervals> value;
  bool operator==(const ColoredSegments&) const = default;
};

// A quantum in the lookup table, under its value text.
struct OptimisedQuantum {
  ColorNoAlpha color;
  std::int64_t order = 0;
  std::string label;
  // Position of the quantum in the map's list of quanta.
  std::size_t index = 0;
  bool operator==(const OptimisedQuantum&) const = default;
};

// The stops of a continuous map: equally long lists, at least one stop,
// values ascending (stops whose value is not a number stand last).
struct Continuum {
  std::vector<ColorNoAlpha> segment_colors;
  std::vector<double> segment_values;
  bool operator==(const Continuum&) const = default;
};

// Looks texts up without making a std::string of each one.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Value text -> quantum. Its iteration order is arbitrary and may change
// from run to run; the tolerant number match takes the first entry in that
// order.
using QuantumTable = std::unordered_map<std::string, OptimisedQuantum, TextHash, std::equal_to<>>;

struct OptimisedSegments {
  struct Discrete {
    QuantumTable table;
    bool operator==(const Discrete&) const = default;
  };
  struct Continuous {
    Continuum continuum;
    bool operator==(const Continuous&) const = default;
  };
  std::variant<Discrete, Continuous> value;
  bool operator==(const OptimisedSegments&) const = default;
};

// The optimised form of a list of quanta: the last of equal value texts
// wins, with its own index.
OptimisedSegments optimise_quanta(const std::vector<ColoredQuantum>& quanta);
// The optimised form of a list of intervals sorted by value (see
// sort_intervals); an empty list gives one stop at 0.0 in `empty_color`.
OptimisedSegments optimise_sorted_intervals(const std::vector<ColormapInterval>& sorted, ColorNoAlpha empty_color);
// Stable sort by ascending value. Intervals whose value is not a number go
// after all others, in their given order, so the order stays a strict weak
// one (numbers come out exactly as a plain ascending stable sort gives
// them).
void sort_intervals(std::vector<ColormapInterval>& intervals);

std::string debug_string(const ColormapInterval& interval);
std::string debug_string(const ColoredQuantum& quantum);
std::string debug_string(const OptimisedSegments& segments);

}  // namespace qvo::geometry
