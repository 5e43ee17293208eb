// Split nodes of an S-grid: alternative positions of a node for some of the
// cells that meet at it.
//
// The eight cells around a node are told apart by the corner the node is in
// each of them: for the cell whose lowest corner is (i, j, k), the corner
// (i + di, j + dj, k + dk) has the slot di + 2·dj + 4·dk (0 to 7). A split
// node lists, per slot, whether that cell uses its `destination` instead of
// the node's regular position. A node may have several split nodes; the
// first one (in insertion order) that serves a slot wins.
//
// Two addressings: `FullSplitNode` by the node's linear index in the grid
// bound (i fastest, then j, then k), `GridIndexedSplitNode` by its grid
// point. `BufferedSplitNodes` is the in-memory store with a hash lookup by
// vertex index; `GridIndexedSplitNodes` the list with an ordered lookup by
// grid point, for readers that address nodes by grid point.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/cow_arc.h"
#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/primitives/point.h"

namespace qvo::geometry {

// The number of cells that meet at a node, and so of corner slots.
inline constexpr std::size_t kCornerSlots = 8;

struct GridIndexedSplitNode;

// One split node addressed by the node's linear index in the grid bound.
struct FullSplitNode {
  std::size_t vertex_index = 0;
  // The position that replaces the node's regular one in the cells it serves.
  Point destination;
  // Entry c: the cell of slot c uses `destination` for this corner.
  std::array<bool, kCornerSlots> shifted_cells{};

  bool operator==(const FullSplitNode&) const = default;

  // The same split node addressed by grid point; fails with "SplitNode index
  // outside of SGrid gridbound." when the index is not a node of the bound.
  Outcome<GridIndexedSplitNode> into_grid_indexed(const GridBound& bound) const;
};

// One split node addressed by the node's grid point (x = i, y = j, z = k).
struct GridIndexedSplitNode {
  PointI64 grid_point;
  Point destination;
  std::array<bool, kCornerSlots> shifted_cells{};

  bool operator==(const GridIndexedSplitNode&) const = default;

  // The same split node addressed by linear index; absent when the grid
  // point lies outside the bound.
  std::optional<FullSplitNode> to_full(const GridBound& bound) const;
};

// Positions of the split nodes of one node in their store's list: up to
// four in place (the common case), more on the heap.
class SplitNodePositions {
 public:
  void push_back(std::size_t position);
  std::span<const std::size_t> items() const {
    return heap_.empty() ? std::span<const std::size_t>(in_place_.data(), in_place_count_)
                         : std::span<const std::size_t>(heap_);
  }
  std::size_t size() const { return items().size(); }
  bool operator==(const SplitNodePositions& other) const;

 private:
  std::array<std::size_t, 4> in_place_{};
  std::uint8_t in_place_count_ = 0;
  std::vector<std::size_t> heap_;
};

// 64-bit FNV-1a over the eight bytes of a vertex index, least significant
// byte first.
struct VertexIndexHash {
  std::size_t operator()(std::size_t vertex_index) const noexcept;
};

// The in-memory split nodes of an S-grid. Both the list and the lookup sit
// in copy-on-write handles: copies of a store share them until one writes.
// Invariant: every entry of the list is listed exactly once in the lookup,
// under its own vertex index, and every listed position is in the list.
class BufferedSplitNodes {
 public:
  using List = std::vector<FullSplitNode>;
  using Lookup = std::unordered_map<std::size_t, SplitNodePositions, VertexIndexHash>;

  BufferedSplitNodes() = default;
  // Room for n split nodes (capped: n may come from a file).
  static BufferedSplitNodes with_capacity(std::size_t n);
  // The list as given; the lookup built by walking it in order.
  static BufferedSplitNodes from_vector(List nodes);

  // Appends a split node; duplicates are accepted.
  void push(FullSplitNode node);

  // Writable access to every split node, in order (the list made this
  // store's own first). Change destinations and slots only: the lookup is
  // keyed by `vertex_index`.
  std::span<FullSplitNode> get_nodes_mut();

  // All split nodes in insertion order.
  const List& nodes() const { return *vec_; }
  std::size_t size() const { return vec_->size(); }
  bool empty() const { return vec_->empty(); }
  auto begin() const { return vec_->begin(); }
  auto end() const { return vec_->end(); }

  // The split nodes of a vertex in insertion order; absent when it has none.
  std::optional<std::vector<const FullSplitNode*>> values_at_vertex(std::size_t vertex_index) const;
  std::optional<List> owned_values_at_vertex(std::size_t vertex_index) const;

  // The first split node of the vertex that serves the corner slot; null
  // when none does. A slot of 8 or more is refused with an error.
  Outcome<const FullSplitNode*> value_at_vertex_for_shifted_cell(std::size_t vertex_index, std::size_t slot) const;

  // The position of the vertex in the cell of the slot: the destination of
  // the split node serving it, else the regular position points[vertex].
  // A slot of 8 or more, or a regular position missing from `points`, is
  // refused with an error.
  Outcome<Point> point_or_destination(std::size_t vertex_index, std::size_t slot, std::span<const Point> points) const;

  // Consumes the store: its split nodes in order (moved out when this store
  // is the list's only holder, copied otherwise).
  List into_nodes() &&;

  // The store as a source of split nodes: itself, at once.
  Outcome<BufferedSplitNodes> buffer() && { return std::move(*this); }

  // For sharing checks and diagnostics.
  const CowArc<List>& vec_handle() const { return vec_; }
  const CowArc<Lookup>& lookup_handle() const { return lookup_; }

  bool operator==(const BufferedSplitNodes& other) const;

 private:
  CowArc<List> vec_;
  CowArc<Lookup> lookup_;
};

// A source of split nodes: consumed, it yields an in-memory store or an
// error (the in-memory store itself, the split nodes of a download).
template <class T>
concept ReadableSplitNodes = requires(T&& source) {
  { std::move(source).buffer() } -> std::same_as<Outcome<BufferedSplitNodes>>;
};

// Split nodes addressed by grid point, in insertion order, with a lookup
// ordered like the linear index (k, then j, then i).
class GridIndexedSplitNodes {
 public:
  using List = std::vector<GridIndexedSplitNode>;
  using Lookup = std::map<PointI64, SplitNodePositions, ZyxOrder>;

  GridIndexedSplitNodes() = default;
  static GridIndexedSplitNodes from_vector(List nodes);
  // Every split node of the store that is a node of the bound, in store
  // order; the others are dropped.
  static GridIndexedSplitNodes from_owned_split_nodes(BufferedSplitNodes store, const GridBound& bound);
  // The split nodes of the listed vertices (list order, then store order
  // per vertex) that are nodes of the bound.
  static GridIndexedSplitNodes from_split_nodes_and_indices(const BufferedSplitNodes& store, const GridBound& bound,
                                                            std::span<const std::size_t> vertex_indices);

  void push(GridIndexedSplitNode node);

  // The split nodes of a grid point in insertion order; absent without any.
  std::optional<std::vector<const GridIndexedSplitNode*>> values_at_grid_point(const PointI64& grid_point) const;

  // The grid points that have split nodes, in linear-index order.
  std::vector<PointI64> grid_points() const;

  const List& nodes() const { return nodes_; }
  std::size_t size() const { return nodes_.size(); }
  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }
  List into_nodes() && { return std::move(nodes_); }

 private:
  List nodes_;
  Lookup lookup_;
};

// Debug forms, e.g. `FullSplitNode { vertex_index: 5, destination: Point { x: 1.0, y: 2.0, z: 3.0 },
// shifted_cells: [true, false, ...] }`; the store prints "BufferedSplitNodes" with "vec" and "lookup".
std::string debug_string(const FullSplitNode& node);
std::string debug_string(const GridIndexedSplitNode& node);
std::string debug_string(const BufferedSplitNodes& store);

}  // namespace qvo::geometry
