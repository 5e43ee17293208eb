// The in-memory S-grid: a structured grid whose nodes carry free positions,
// with node flags, split nodes (extra positions of a node for some of the
// cells around it, on the far side of a fault), split faces, region flags
// and node- or cell-aligned properties.
//
// Nodes are numbered over `bounds` (the vertex bound), i fastest; cells
// over the cell bound, `bounds` with 1 taken from each upper end. Cell
// (i, j, k) has corner c at node (i + (c & 1), j + ((c >> 1) & 1),
// k + ((c >> 2) & 1)); the corner number is also the slot by which a split
// node says which cells see its position.
//
// Copies share the node positions, the node flag bytes, the split nodes and
// the split faces' lists until one of them writes. The "take" and
// "consumable" operations hand a part over and leave it empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/buffered/common_data.h"
#include "core/geometry/buffered/common_data_lists.h"
#include "core/geometry/buffered/segmentation_grid.h"
#include "core/geometry/common/concave_hull.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/grids/region_flags.h"
#include "core/geometry/point_set/interfaces.h"
#include "core/geometry/primitives/primitives.h"
#include "core/geometry/s_grids/interfaces.h"
#include "core/geometry/s_grids/node_flags.h"
#include "core/geometry/s_grids/prop_alignment.h"
#include "core/geometry/s_grids/split_faces.h"
#include "core/geometry/s_grids/split_nodes.h"

namespace qvo::geometry {

// The number of nodes of a vertex bound as room to reserve for their
// positions: the product of the extents, or the largest count when it
// overflows; `reserve_hint` caps what is actually reserved.
std::size_t sgrid_node_capacity(const GridBound& vertex_bound);

// The centre of every cell, cell by cell (k outer, then j, then i): the
// mean of its eight corner positions (their sum times 0.125), corners in
// corner order, split nodes not consulted. Empty when an axis has fewer
// than two nodes; the walk stops at the first cell whose corners are not
// all among `points`.
std::vector<Point> center_to_cells(const GridBound& vertex_bound, std::span<const Point> points);

class BufferedSGrid final : public SegmentationGrid, public CommonDataAccess<BufferedSGrid> {
 public:
  // Checks every property against the alignment first: a cell-aligned
  // grid needs primitive-aligned properties, a node-aligned one vertex-
  // aligned ones ("Expected SGrid property alignment does not match
  // property alignments."). With node flags the grid starts an empty store
  // of 4 bytes per node.
  static Outcome<BufferedSGrid> create(CommonData metadata, const GridBound& bounds, SharedList<Point> points,
                                       std::optional<RegionFlags> region_flags, bool with_node_flags,
                                       BufferedSplitNodes split_nodes, std::vector<BufferedSplitFace> split_faces,
                                       PropAlignment prop_alignment);

  // The empty grid a reader fills: room for one position per node of the
  // bound (a hint: overflow-checked and capped), no split nodes, room for
  // `split_face_count` faces (capped likewise), then `create`.
  static Outcome<BufferedSGrid> create_empty(CommonData metadata, const GridBound& bounds,
                                             std::optional<RegionFlags> region_flags, bool with_node_flags,
                                             std::size_t split_face_count, PropAlignment prop_alignment);

  BufferedSGrid(const BufferedSGrid&) = default;
  BufferedSGrid(BufferedSGrid&&) = default;
  BufferedSGrid& operator=(const BufferedSGrid&) = default;
  BufferedSGrid& operator=(BufferedSGrid&&) = default;

  // Keeps the common data, drops the grid.
  CommonData into_common_data() && { return std::move(metadata); }

  // --- node positions
  // The positions present now, in node order, over a share of the list.
  SharedListStream<Point> point_stream() const { return SharedListStream<Point>(points); }
  void reserve_points(std::size_t additional) { reserve_hint(points.make_mut(), additional); }
  std::optional<std::size_t> add_point(const Point& point) { return push_doubling(points.make_mut(), point); }
  std::vector<Point>& points_mut() { return points.make_mut(); }
  // Moves the list out and leaves an empty one.
  std::vector<Point> take_points();

  // The positions with split nodes resolved, node by node with its flag
  // word (0 for all without node flags): a DEAD_NODE gives nothing, a node
  // with split nodes gives their positions in stored order instead of its
  // own, any other node its own. Stops where the flag words end.
  std::vector<Point> points_resolved() const;
  std::vector<Point> cell_centers() const { return center_to_cells(bounds, *points); }
  // The cell bound, when an axis has more than one node.
  std::optional<GridBound> cell_centered_bounds() const;
  // The eight corner positions of a cell as the cell sees them (split
  // nodes for its corners where they serve it); nothing when the cell is
  // collapsed, beyond `collapsed`, or has a corner without a position.
  std::optional<std::array<Point, 8>> get_points_for_cell(std::uint64_t cell_index,
                                                          const std::vector<bool>& collapsed) const;
  // One flag per cell: DEAD_CELL of the flag word of its corner-0 node
  // (missing words count as 0); all false without node flags. A bound
  // that promises more cells than the grid has positions gets flags only
  // for as many cells as there are positions.
  std::vector<bool> collapsed_cells() const;

  BoundingBox get_bounding_box() const { return points_bounding_box(points_resolved()); }
  // The hull of the resolved positions' (x, y); its failures unchanged.
  Outcome<ConcaveHull> get_concave_hull(std::size_t k, std::size_t k_step) const;

  // --- taking the topology out
  BufferedSplitNodes take_split_nodes();
  Outcome<std::optional<RegionFlags>> take_region_flags();
  std::optional<FlagChunks> region_flag_data_stream() const;
  std::optional<NodeFlagStream> consumable_node_flag_stream();
  // Nothing (and the empty store stays) when there are no split nodes.
  std::optional<ItemStream<FullSplitNode>> consumable_split_node_stream();
  std::vector<SplitFaceStream> consumable_split_face_streams();

  // --- putting the topology in
  std::size_t add_split_face(std::size_t capacity, bool sided, std::string name);
  bool reserver_cells(std::size_t face_index, std::size_t additional);
  Outcome<std::optional<std::size_t>> add_cell_to_split_face(std::size_t face_index, std::size_t cell_index,
                                                             FaceOrientation orientation);
  Outcome<Ok> add_split_node(FullSplitNode node);
  // The vertex the flag bytes belong to; nothing without node flags; the
  // store's error (nothing added) for a wrong byte count.
  Outcome<std::optional<std::size_t>> add_node_flags_for_next_vertex(FlagView bytes);

  // --- the segmentation view
  std::optional<std::vector<bool>> get_collapsed_cells() const override { return collapsed_cells(); }
  GridBound get_vertex_bounds() const override { return bounds; }
  GridBound get_cell_bounds() const override;
  std::optional<FlagView> get_flags() const override;
  // The split node position serving the corner, else the node's own; a
  // node without a stored position is a broken invariant (fault).
  Point get_point(std::uint64_t node_index, std::size_t corner) const override;
  const CommonData& get_metadata() const override { return metadata; }
  PropAlignment get_prop_alignment() const override { return prop_alignment; }
  PropAlignment get_region_flags_alignment() const override { return PropAlignment::Point; }
  const RegionFlags* get_region_flags() const override { return region_flags ? &*region_flags : nullptr; }
  RegionsType get_regions_type() const override { return RegionsType::SGridBits; }

  CommonData metadata;
  // The nodes.
  GridBound bounds;
  SharedList<Point> points;
  std::optional<RegionFlags> region_flags;
  std::optional<BufferedNodeFlags> flags;
  BufferedSplitNodes split_nodes;
  std::vector<BufferedSplitFace> split_faces;
  PropAlignment prop_alignment = PropAlignment::Cell;

 private:
  BufferedSGrid(CommonData metadata_in, const GridBound& bounds_in, SharedList<Point> points_in,
                std::optional<RegionFlags> region_flags_in, std::optional<BufferedNodeFlags> flags_in,
                BufferedSplitNodes split_nodes_in, std::vector<BufferedSplitFace> split_faces_in,
                PropAlignment prop_alignment_in);
};

}  // namespace qvo::geometry
