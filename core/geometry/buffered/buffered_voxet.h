// The in-memory regular grid: voxets (cells carrying cell properties) and
// elevation grids (nodes carrying one z value each, held in `elevation`).
//
// Grid point (i, j, k) lies at origin + i*u + j*v + k*w with absolute
// indices (not offsets from `bounds.lower`). Cells are numbered i fastest,
// then j, then k, from `bounds.lower`; every cell property holds one value
// per cell in that order.
//
// Copies share the property containers and the region flag bytes (copy on
// write); the elevation values are copied.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/buffered/common_data.h"
#include "core/geometry/buffered/segmentation_grid.h"
#include "core/geometry/common/concave_hull.h"
#include "core/geometry/common/property_elevation.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/grids/grid_orientation.h"
#include "core/geometry/grids/region_flags.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

// The oriented box of a grid: corner origin + lower.i*u + lower.j*v +
// lower.k*w, edges nx*u, ny*v, nz*w. With node values and horizontal u and
// v (z components exactly 0) the corner's z is the lowest defined value and
// the third edge's z the highest minus the lowest (NaN values are not
// defined values); otherwise, or when no value is defined, the node values
// do not count.
BoundingBox inner_calculate_voxet_bbox(const GridBound& bound, const GridOrientation& orientation, const Point& origin,
                                       const BufferedPropertyValues<double>* elevation);

class BufferedVoxet final : public SegmentationGrid, public CommonDataAccess<BufferedVoxet> {
 public:
  BufferedVoxet(std::string_view name, const Point& origin, const GridBound& bounds_in,
                const GridOrientation& orientation_in, CachedProperties properties, ObjectAttributes attributes,
                bool temporal_z_axis, std::optional<RegionFlags> region_flags_in, ElevationValues elevation_in);

  BufferedVoxet(const BufferedVoxet&) = default;
  BufferedVoxet(BufferedVoxet&&) = default;
  BufferedVoxet& operator=(const BufferedVoxet&) = default;
  BufferedVoxet& operator=(BufferedVoxet&&) = default;

  // Keeps the common data, drops the grid.
  CommonData into_common_data() && { return std::move(metadata); }

  // --- reading the region flags
  // Moves the flags out; nothing when there are none (a second call).
  Outcome<std::optional<RegionFlags>> take_region_flags();
  // The flag bytes, one chunk per cell, over a share of them.
  std::optional<FlagChunks> region_flag_data_stream() const;

  BoundingBox get_bounding_box() const;
  // The outline of the grid's cells; the hull parameters do not matter.
  Outcome<ConcaveHull> get_concave_hull(std::size_t k, std::size_t k_step) const;

  // The eight corners of a cell (i, j, k), in the order (i, j, k),
  // (i+1, j, k), (i, j+1, k), (i+1, j+1, k), then the same at k+1; nothing
  // when the index is not below the cell count.
  std::optional<std::array<Point, 8>> get_points_for_cell(std::uint64_t cell_index) const;

  // Clears the values on the rim of the defined region of a float cell
  // property. Along every grid line the cells strictly after the first and
  // up to the last opaque cell (present and not approximately 0) are inside
  // on that axis; a cell inside on all three axes is interior. A cell that
  // is not interior keeps its value only when an interior cell lies in its
  // window of `depth` cells (offsets -depth to depth - 1 per axis, shrunk
  // symmetrically near the grid's ends); otherwise it becomes missing. A
  // depth above an extent counts as 0 (every non-interior cell cleared).
  // Other value types are left alone; cells beyond a property shorter than
  // the grid are never touched. Fails with `Property by the name of "<name>"
  // not found.` when no property has the name.
  Outcome<Ok> erode_voxet_edges(std::string_view property_name, std::int64_t depth);

  // --- the segmentation view
  std::optional<std::vector<bool>> get_collapsed_cells() const override { return std::nullopt; }
  // The cell bound with 1 added to each upper end.
  GridBound get_vertex_bounds() const override;
  GridBound get_cell_bounds() const override { return bounds; }
  std::optional<FlagView> get_flags() const override { return std::nullopt; }
  // The node's grid point placed in space; the corner does not matter.
  Point get_point(std::uint64_t node_index, std::size_t corner) const override;
  const CommonData& get_metadata() const override { return metadata; }
  PropAlignment get_prop_alignment() const override { return PropAlignment::Cell; }
  PropAlignment get_region_flags_alignment() const override { return PropAlignment::Cell; }
  const RegionFlags* get_region_flags() const override { return region_flags ? &*region_flags : nullptr; }
  RegionsType get_regions_type() const override { return RegionsType::VoxetBits; }

  CommonData metadata;
  // The cells (of an elevation grid: the nodes along i and j).
  GridBound bounds;
  GridOrientation orientation;
  std::optional<RegionFlags> region_flags;
  // The z value of each node of an elevation grid.
  ElevationValues elevation;
};

// Erosion in pieces, for the grid above and for tests that compare the two
// ways of finding the cells to clear.
namespace erosion {

// Extents of a grid, cells along i, j and k.
struct Extents {
  std::uint64_t nx = 0;
  std::uint64_t ny = 0;
  std::uint64_t nz = 0;
};

// Interior flags (1 or 0) of the cells 0 to cells - 1, `opaque[c]` telling
// whether cell c is opaque. `cells` is at most the grid's cell count;
// cells beyond it count as transparent and are cut off every line.
std::vector<std::uint8_t> interior_cells(const Extents& extents, const std::vector<std::uint8_t>& opaque);

// Which of the cells 0 to interior.size() - 1 keep their value (1) at
// effective depth e: interior cells, and cells with an interior cell in
// their window. The window test straight from its definition: a scan of
// up to (2e)^3 neighbours per cell.
std::vector<std::uint8_t> keep_cells_literal(const Extents& extents, const std::vector<std::uint8_t>& interior,
                                             std::int64_t e);
// The same answer from running counts: the window is a box whose range on
// each axis depends only on the cell's coordinate on that axis, so "an
// interior cell in the box" is three one-dimensional window tests, one
// pass per axis, each answered from a prefix count along the line. Linear
// in the number of cells whatever the depth.
std::vector<std::uint8_t> keep_cells(const Extents& extents, const std::vector<std::uint8_t>& interior, std::int64_t e);

}  // namespace erosion

}  // namespace qvo::geometry
