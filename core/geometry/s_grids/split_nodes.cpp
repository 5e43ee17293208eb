#include "core/geometry/s_grids/split_nodes.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

#include "core/geometry/errors/error.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

namespace {

// Reservations from a caller's count stop here; the lists grow past it.
constexpr std::size_t kMaxReserve = std::size_t{1} << 20;

ErrorReport slot_error(std::size_t slot) {
  return geometry::error_report(
      Error::InvalidSGrid{fmt::format("cell corner slot {} is not below {}", slot, kCornerSlots)});
}

std::string debug_cells(const std::array<bool, kCornerSlots>& cells) {
  std::string out = "[";
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (c > 0) out += ", ";
    out += cells[c] ? "true" : "false";
  }
  return out + "]";
}

std::string debug_positions(const SplitNodePositions& positions) {
  return fmt::format("[{}]", fmt::join(positions.items(), ", "));
}

}  // namespace

// --- The two addressings.

Outcome<GridIndexedSplitNode> FullSplitNode::into_grid_indexed(const GridBound& bound) const {
  const auto grid_point = bound.index_to_gridpoint(vertex_index);
  if (!grid_point) return qvo::unexpected(ErrorReport("SplitNode index outside of SGrid gridbound."));
  return GridIndexedSplitNode{*grid_point, destination, shifted_cells};
}

std::optional<FullSplitNode> GridIndexedSplitNode::to_full(const GridBound& bound) const {
  const auto index = bound.gridpoint_to_index(grid_point);
  if (!index) return std::nullopt;
  return FullSplitNode{static_cast<std::size_t>(*index), destination, shifted_cells};
}

// --- Positions of one node.

void SplitNodePositions::push_back(std::size_t position) {
  if (heap_.empty() && in_place_count_ < in_place_.size()) {
    in_place_[in_place_count_++] = position;
    return;
  }
  if (heap_.empty()) heap_.assign(in_place_.begin(), in_place_.end());
  heap_.push_back(position);
}

bool SplitNodePositions::operator==(const SplitNodePositions& other) const {
  const auto a = items();
  const auto b = other.items();
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

std::size_t VertexIndexHash::operator()(std::size_t vertex_index) const noexcept {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  auto value = static_cast<std::uint64_t>(vertex_index);
  for (int byte = 0; byte < 8; ++byte) {
    hash ^= value & 0xffU;
    hash *= 0x100000001b3ULL;
    value >>= 8;
  }
  return static_cast<std::size_t>(hash);
}

// --- The in-memory store.

BufferedSplitNodes BufferedSplitNodes::with_capacity(std::size_t n) {
  BufferedSplitNodes store;
  store.vec_.make_mut().reserve(std::min(n, kMaxReserve));
  return store;
}

BufferedSplitNodes BufferedSplitNodes::from_vector(List nodes) {
  BufferedSplitNodes store;
  Lookup& lookup = store.lookup_.make_mut();
  for (std::size_t position = 0; position < nodes.size(); ++position) {
    lookup[nodes[position].vertex_index].push_back(position);
  }
  store.vec_ = CowArc<List>(std::move(nodes));
  return store;
}

void BufferedSplitNodes::push(FullSplitNode node) {
  List& list = vec_.make_mut();
  const std::size_t position = list.size();
  const std::size_t vertex_index = node.vertex_index;
  list.push_back(std::move(node));
  lookup_.make_mut()[vertex_index].push_back(position);
}

std::span<FullSplitNode> BufferedSplitNodes::get_nodes_mut() { return vec_.make_mut(); }

std::optional<std::vector<const FullSplitNode*>> BufferedSplitNodes::values_at_vertex(std::size_t vertex_index) const {
  const auto entry = lookup_->find(vertex_index);
  if (entry == lookup_->end()) return std::nullopt;
  std::vector<const FullSplitNode*> out;
  out.reserve(entry->second.size());
  for (const std::size_t position : entry->second.items()) out.push_back(&(*vec_)[position]);
  return out;
}

std::optional<BufferedSplitNodes::List> BufferedSplitNodes::owned_values_at_vertex(std::size_t vertex_index) const {
  const auto entry = lookup_->find(vertex_index);
  if (entry == lookup_->end()) return std::nullopt;
  List out;
  out.reserve(entry->second.size());
  for (const std::size_t position : entry->second.items()) out.push_back((*vec_)[position]);
  return out;
}

Outcome<const FullSplitNode*> BufferedSplitNodes::value_at_vertex_for_shifted_cell(std::size_t vertex_index,
                                                                                   std::size_t slot) const {
  if (slot >= kCornerSlots) return qvo::unexpected(slot_error(slot));
  const auto entry = lookup_->find(vertex_index);
  if (entry == lookup_->end()) return static_cast<const FullSplitNode*>(nullptr);
  for (const std::size_t position : entry->second.items()) {
    const FullSplitNode& node = (*vec_)[position];
    if (node.shifted_cells[slot]) return &node;
  }
  return static_cast<const FullSplitNode*>(nullptr);
}

Outcome<Point> BufferedSplitNodes::point_or_destination(std::size_t vertex_index, std::size_t slot,
                                                        std::span<const Point> points) const {
  auto found = value_at_vertex_for_shifted_cell(vertex_index, slot);
  if (!found) return qvo::unexpected(std::move(found).error());
  if (*found != nullptr) return (*found)->destination;
  if (vertex_index >= points.size()) {
    return qvo::unexpected(geometry::error_report(
        Error::InvalidSGrid{fmt::format("node {} has no position among {} node points", vertex_index, points.size())}));
  }
  return points[vertex_index];
}

BufferedSplitNodes::List BufferedSplitNodes::into_nodes() && {
  // make_mut copies only when another handle shares the list.
  List nodes = std::move(vec_.make_mut());
  vec_ = CowArc<List>();
  lookup_ = CowArc<Lookup>();
  return nodes;
}

bool BufferedSplitNodes::operator==(const BufferedSplitNodes& other) const {
  return *vec_ == *other.vec_ && *lookup_ == *other.lookup_;
}

// --- Split nodes by grid point.

GridIndexedSplitNodes GridIndexedSplitNodes::from_vector(List nodes) {
  GridIndexedSplitNodes out;
  for (std::size_t position = 0; position < nodes.size(); ++position) {
    out.lookup_[nodes[position].grid_point].push_back(position);
  }
  out.nodes_ = std::move(nodes);
  return out;
}

void GridIndexedSplitNodes::push(GridIndexedSplitNode node) {
  lookup_[node.grid_point].push_back(nodes_.size());
  nodes_.push_back(std::move(node));
}

GridIndexedSplitNodes GridIndexedSplitNodes::from_owned_split_nodes(BufferedSplitNodes store, const GridBound& bound) {
  GridIndexedSplitNodes out;
  for (const FullSplitNode& node : std::move(store).into_nodes()) {
    // Nodes outside the bound are dropped: they belong to no node of it.
    if (auto converted = node.into_grid_indexed(bound)) out.push(std::move(*converted));
  }
  return out;
}

GridIndexedSplitNodes GridIndexedSplitNodes::from_split_nodes_and_indices(const BufferedSplitNodes& store,
                                                                          const GridBound& bound,
                                                                          std::span<const std::size_t> vertex_indices) {
  GridIndexedSplitNodes out;
  for (const std::size_t vertex_index : vertex_indices) {
    const auto nodes = store.values_at_vertex(vertex_index);
    if (!nodes) continue;
    for (const FullSplitNode* node : *nodes) {
      if (auto converted = node->into_grid_indexed(bound)) out.push(std::move(*converted));
    }
  }
  return out;
}

std::optional<std::vector<const GridIndexedSplitNode*>> GridIndexedSplitNodes::values_at_grid_point(
    const PointI64& grid_point) const {
  const auto entry = lookup_.find(grid_point);
  if (entry == lookup_.end()) return std::nullopt;
  std::vector<const GridIndexedSplitNode*> out;
  out.reserve(entry->second.size());
  for (const std::size_t position : entry->second.items()) out.push_back(&nodes_[position]);
  return out;
}

std::vector<PointI64> GridIndexedSplitNodes::grid_points() const {
  std::vector<PointI64> out;
  out.reserve(lookup_.size());
  for (const auto& entry : lookup_) out.push_back(entry.first);
  return out;
}

// --- Debug forms.

std::string debug_string(const FullSplitNode& node) {
  return fmt::format("FullSplitNode {{ vertex_index: {}, destination: {}, shifted_cells: {} }}", node.vertex_index,
                     debug_string(node.destination), debug_cells(node.shifted_cells));
}

std::string debug_string(const GridIndexedSplitNode& node) {
  return fmt::format("GridIndexedSplitNode {{ grid_point: {}, destination: {}, shifted_cells: {} }}",
                     debug_string(node.grid_point), debug_string(node.destination), debug_cells(node.shifted_cells));
}

std::string debug_string(const BufferedSplitNodes& store) {
  std::string vec;
  for (const FullSplitNode& node : store.nodes()) {
    if (!vec.empty()) vec += ", ";
    vec += debug_string(node);
  }
  std::string lookup;
  for (const auto& [vertex_index, positions] : *store.lookup_handle()) {
    if (!lookup.empty()) lookup += ", ";
    lookup += fmt::format("{}: {}", vertex_index, debug_positions(positions));
  }
  return fmt::format("BufferedSplitNodes {{ vec: [{}], lookup: {{{}}} }}", vec, lookup);
}

}  // namespace qvo::geometry
