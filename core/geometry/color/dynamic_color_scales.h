// Dynamic colour scales as colourising objects. The scale record is the one
// the stable client reads from the server (QVO3::DynamicColorScaleComplete);
// this wrapper owns a copy and answers the colourising interface from it.
// Nothing is cached: the optimised form is computed anew on every request.
//
// The entries: quanta when the record carries quanta; otherwise intervals
// when it carries intervals; with neither, an empty list of the kind its
// scale type names (discrete for Discrete, continuous otherwise).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/colors.h"
#include "core/geometry/color/shared_color_funcs.h"

namespace qvo::geometry {

class DynamicColorScaleColorize : public Colorize {
 public:
  explicit DynamicColorScaleColorize(QVO3::DynamicColorScaleComplete scale);

  const QVO3::DynamicColorScaleComplete& scale() const { return scale_; }
  bool is_discrete() const;

  std::string debug_string() const override;
  std::int64_t get_database_id() const override { return scale_.id; }
  // The scale's no-data colour as stored.
  Color get_no_data_color() const override { return scale_.ndv_color; }
  // Stored order, not sorted.
  std::optional<std::vector<ColormapInterval>> get_intervals() const override;
  std::optional<std::vector<ColoredQuantum>> get_quanta() const override;
  ColoredSegments get_segments() const override;
  OptimisedSegments get_optimised_segments() const override;
  // The pattern list of a regular-expression matcher, else empty.
  std::string get_regex() const override;
  // The scale's label.
  std::string get_name() const override { return scale_.label; }

 private:
  QVO3::DynamicColorScaleComplete scale_;
};

}  // namespace qvo::geometry
