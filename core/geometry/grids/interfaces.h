// Reading the region flags of a regular grid (voxet, elevation grid, 3-D
// seismic volume). The grid's values are its properties; this interface
// only hands out the flags. Member functions of the payload:
// - `take_region_flags()`: moves the flags out and leaves the grid without
//   them; nothing when it has none, so a second call gives nothing.
// - `region_flag_data_stream()`: the flag bytes in element chunks over a
//   share of them (the grid keeps its flags); nothing without flags.
#pragma once

#include <concepts>
#include <optional>

#include "core/base/error_report.h"
#include "core/geometry/grids/flag_bytes.h"
#include "core/geometry/grids/region_flags.h"

namespace qvo::geometry {

template <class G>
concept ReadableVoxet = requires(G& geometry, const G& view) {
  { geometry.take_region_flags() } -> std::same_as<Outcome<std::optional<RegionFlags>>>;
  { view.region_flag_data_stream() } -> std::same_as<std::optional<FlagChunks>>;
};

}  // namespace qvo::geometry
