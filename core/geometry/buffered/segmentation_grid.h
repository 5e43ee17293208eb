// The read-only grid view that the segmentation algorithms (hull, surface,
// iso-face and slice meshes) walk: cells, nodes, node positions, flags and
// the grid's common data. The in-memory voxet and S-grid implement it; the
// algorithms hold it as `const SegmentationGrid&` and never learn which
// grid they read.
//
// Indexing: nodes are numbered over the vertex bound, cells over the cell
// bound (the vertex bound with 1 taken from each upper end), i fastest. A
// cell is named by its lowest node; its corner c (0 to 7) is the node
// (i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1)).
//
// No operation fails: a question the walk never asks (a voxet node outside
// its vertex bound) is a broken invariant and throws `GridInvariantFault`.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geometry/buffered/common_data.h"
#include "core/geometry/grids/flag_bytes.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/grids/region_flags.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/s_grids/prop_alignment.h"

namespace qvo::geometry {

// A question about a grid that valid callers never ask; reported as a
// fault, never as an out-of-bounds access.
class GridInvariantFault : public std::logic_error {
 public:
  explicit GridInvariantFault(const std::string& what) : std::logic_error(what) {}
};

// How the region bits of a grid's elements are decoded.
enum class RegionsType : std::uint8_t {
  // RegionFlags::positive_flags_for_sgrid_bits.
  SGridBits = 0,
  // RegionFlags::positive_flags_for_voxet_bits.
  VoxetBits = 1,
};

class SegmentationGrid {
 public:
  virtual ~SegmentationGrid() = default;

  // One flag per cell of the cell bound in linear cell order (true: the
  // cell is skipped); nothing when the grid has no collapsed cells.
  virtual std::optional<std::vector<bool>> get_collapsed_cells() const = 0;
  virtual GridBound get_vertex_bounds() const = 0;
  virtual GridBound get_cell_bounds() const = 0;
  // The raw node flag bytes (4 per node, most significant byte first); a
  // view into the grid.
  virtual std::optional<FlagView> get_flags() const = 0;
  // The position of a node as the cell that has it at `corner` (0 to 7)
  // sees it.
  virtual Point get_point(std::uint64_t node_index, std::size_t corner) const = 0;
  virtual const CommonData& get_metadata() const = 0;
  // Whether the property values lie on nodes or on cells.
  virtual PropAlignment get_prop_alignment() const = 0;
  // Whether the region flags lie on nodes or on cells.
  virtual PropAlignment get_region_flags_alignment() const = 0;
  // A view into the grid; null without region flags.
  virtual const RegionFlags* get_region_flags() const = 0;
  virtual RegionsType get_regions_type() const = 0;

 protected:
  SegmentationGrid() = default;
  SegmentationGrid(const SegmentationGrid&) = default;
  SegmentationGrid(SegmentationGrid&&) = default;
  SegmentationGrid& operator=(const SegmentationGrid&) = default;
  SegmentationGrid& operator=(SegmentationGrid&&) = default;
};

}  // namespace qvo::geometry
