#include "core/geometry/buffered/sgrid_solids.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/debug_text.h"
#include "core/base/log.h"
#include "core/geometry/primitives/bounding_box.h"
#include "core/geometry/buffered/cached_property_ops.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {

namespace {

constexpr std::string_view kTarget = "qvo_geometry::buffered::sgrid_solids";
constexpr std::uint64_t kNoPoint = std::numeric_limits<std::uint64_t>::max();

std::int64_t wrapping_add(std::int64_t a, std::uint64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + b);
}

ErrorReport invalid_sgrid(std::string msg) { return geometry::error_report(Error::InvalidSGrid{std::move(msg)}); }

// Mesh point numbers of the grid's corners: one per plain node (a dense
// table over the node positions), one per (node, corner) that a split node
// takes over.
class SolidPoints {
 public:
  SolidPoints(const BufferedSGrid& grid, BufferedMesh<Tetrahedron>& mesh)
      : grid_(grid), nodes_(*grid.points), mesh_(mesh), node_numbers_(nodes_.size(), kNoPoint) {}

  // The mesh point of `node` as corner `corner` of a cell; nothing when the
  // node has no position.
  std::optional<std::uint64_t> number(std::uint64_t node, std::size_t corner) {
    if (!grid_.split_nodes.empty()) {
      const auto split = grid_.split_nodes.value_at_vertex_for_shifted_cell(static_cast<std::size_t>(node), corner);
      if (split && *split != nullptr) {
        auto [at, added] = split_numbers_.try_emplace(node);
        if (added) at->second.fill(kNoPoint);
        std::uint64_t& number = at->second[corner];
        if (number == kNoPoint) number = mesh_.push_point((*split)->destination);
        return number;
      }
    }
    if (node >= nodes_.size()) return std::nullopt;
    std::uint64_t& number = node_numbers_[static_cast<std::size_t>(node)];
    if (number == kNoPoint) number = mesh_.push_point(nodes_[static_cast<std::size_t>(node)]);
    return number;
  }

 private:
  const BufferedSGrid& grid_;
  std::span<const Point> nodes_;
  BufferedMesh<Tetrahedron>& mesh_;
  std::vector<std::uint64_t> node_numbers_;
  // Per node with split nodes, the mesh point of each corner taken over.
  std::unordered_map<std::uint64_t, std::array<std::uint64_t, kCornerSlots>> split_numbers_;
};

// Per-axis offsets from a bound's lower corner.
struct Offsets {
  std::array<std::uint64_t, 3> at{};
};

// The positions, in increasing order, of the elements of an (nx, ny, nz)
// layout whose offsets lie in [first, last] on every axis; none when a
// range is empty (first > last).
std::vector<std::uint64_t> positions_in_range(const std::array<std::uint64_t, 3>& extents, const Offsets& first,
                                              const Offsets& last) {
  std::vector<std::uint64_t> out;
  for (std::size_t a = 0; a < 3; ++a) {
    if (first.at[a] > last.at[a] || last.at[a] >= extents[a]) return out;
  }
  // The ranges come from nodes that have positions, so the count stays
  // below twice the number of positions (a partly walked last row or
  // layer at most doubles it).
  out.reserve(static_cast<std::size_t>((last.at[0] - first.at[0] + 1) * (last.at[1] - first.at[1] + 1) *
                                       (last.at[2] - first.at[2] + 1)));
  for (std::uint64_t k = first.at[2]; k <= last.at[2]; ++k) {
    for (std::uint64_t j = first.at[1]; j <= last.at[1]; ++j) {
      const std::uint64_t row = extents[0] * (j + extents[1] * k);
      for (std::uint64_t i = first.at[0]; i <= last.at[0]; ++i) out.push_back(row + i);
    }
  }
  return out;
}

// The rank of `old_index` in the sorted survivor list, if it survives.
std::optional<std::size_t> rank_of(std::span<const std::uint64_t> survivors, std::uint64_t old_index) {
  const auto at = std::lower_bound(survivors.begin(), survivors.end(), old_index);
  if (at == survivors.end() || *at != old_index) return std::nullopt;
  return static_cast<std::size_t>(at - survivors.begin());
}

// Split nodes of the survivors, renumbered: survivor by survivor, each
// one's split nodes in their stored order.
BufferedSplitNodes surviving_split_nodes(const BufferedSplitNodes& split_nodes,
                                         std::span<const std::uint64_t> survivors) {
  std::vector<std::pair<std::size_t, FullSplitNode>> kept;
  for (const FullSplitNode& node : split_nodes) {
    if (const auto rank = rank_of(survivors, node.vertex_index)) {
      FullSplitNode moved = node;
      moved.vertex_index = *rank;
      kept.emplace_back(*rank, std::move(moved));
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  BufferedSplitNodes::List list;
  list.reserve(kept.size());
  for (auto& entry : kept) list.push_back(std::move(entry.second));
  return BufferedSplitNodes::from_vector(std::move(list));
}

// The face with the entries whose corner-0 node survives, renumbered.
BufferedSplitFace surviving_split_face(const BufferedSplitFace& face, std::span<const std::uint64_t> survivors) {
  std::vector<std::size_t> cells;
  std::vector<FaceOrientation> orientations;
  const std::size_t count = face.size();
  for (std::size_t n = 0; n < count; ++n) {
    const CellFace entry = face.at(n);
    if (const auto rank = rank_of(survivors, entry.cell_index)) {
      cells.push_back(*rank);
      orientations.push_back(entry.face_orientation);
    }
  }
  BufferedSplitFace out(face.sided, face.name);
  out.cell_indices = CowArc<std::vector<std::size_t>>(std::move(cells));
  out.cell_orientations = CowArc<std::vector<FaceOrientation>>(std::move(orientations));
  return out;
}

// Gives the grid its new bound and keeps, of everything indexed by node,
// the survivors (old node indices in increasing order, each with a
// position), and of the property values the listed positions.
void keep_survivors(BufferedSGrid& sgrid, const GridBound& new_bound, std::span<const std::uint64_t> survivors,
                    std::span<const std::uint64_t> element_positions) {
  const std::vector<Point>& old_points = *sgrid.points;
  std::vector<Point> points;
  points.reserve(survivors.size());
  for (const std::uint64_t old : survivors) points.push_back(old_points[static_cast<std::size_t>(old)]);

  BufferedSplitNodes split_nodes;
  if (!sgrid.split_nodes.empty()) split_nodes = surviving_split_nodes(sgrid.split_nodes, survivors);

  std::vector<BufferedSplitFace> faces;
  faces.reserve(sgrid.split_faces.size());
  for (const BufferedSplitFace& face : sgrid.split_faces) faces.push_back(surviving_split_face(face, survivors));

  if (sgrid.flags) {
    if (auto kept = sgrid.flags->subclone(survivors)) {
      sgrid.flags = std::move(*kept);
    } else if (auto empty = BufferedNodeFlags::with_capacity(0, sgrid.flags->flag_esize())) {
      sgrid.flags = std::move(*empty);
    } else {
      (void)sgrid.flags->take_flag_data();
    }
  }
  if (sgrid.region_flags) {
    if (auto kept = sgrid.region_flags->recreate_for_indices(survivors)) {
      sgrid.region_flags = std::move(*kept);
    } else {
      sgrid.region_flags = sgrid.region_flags->copy_without_data();
    }
  }

  for (CachedProperty& property : sgrid.metadata.properties) {
    // A short property keeps what it has of the surviving positions: they
    // are sorted, so those are a prefix.
    const auto end =
        std::lower_bound(element_positions.begin(), element_positions.end(), static_cast<std::uint64_t>(len(property)));
    filter_by_indices(property,
                      std::span<const std::size_t>(element_positions.data(),
                                                   static_cast<std::size_t>(end - element_positions.begin())));
  }

  sgrid.bounds = new_bound;
  sgrid.points = SharedList<Point>(std::move(points));
  sgrid.split_nodes = std::move(split_nodes);
  sgrid.split_faces = std::move(faces);
}

}  // namespace

Outcome<BufferedMesh<Tetrahedron>> convert_to_solid(BufferedSGrid sgrid, bool with_properties,
                                                    bool six_tetras_per_cell) {
  const auto span = QVO_SPAN(log::Level::Info, kTarget, "convert_to_solid");
  if (sgrid.prop_alignment == PropAlignment::Point) {
    return qvo::unexpected(geometry::error_report(Error::InvalidSGridPropertyOutputType{}));
  }
  // One flag per cell, never more cells than node positions.
  const std::vector<bool> collapsed = sgrid.collapsed_cells();

  CachedProperties properties;
  if (with_properties) {
    properties.reserve(sgrid.metadata.properties.size());
    for (const CachedProperty& property : sgrid.metadata.properties) {
      properties.push_back(
          CachedProperty{property.primitive_aligned, property.create_raw_property(CachedPropertyTypes{})});
    }
  }
  BufferedMesh<Tetrahedron> mesh(sgrid.metadata.name, sgrid.metadata.origin, std::move(properties),
                                 std::move(sgrid.metadata.attributes), sgrid.metadata.temporal_z_axis);
  const std::size_t property_count = std::min(mesh.metadata.properties.size(), sgrid.metadata.properties.size());
  const std::size_t live_cells = static_cast<std::size_t>(std::count(collapsed.begin(), collapsed.end(), false));
  mesh.reserve_points(sgrid.points->size());
  mesh.reserve_primitives(live_cells * (six_tetras_per_cell ? 6 : 5));

  const GridBound cell_bound = sgrid.get_cell_bounds();
  SolidPoints numbers(sgrid, mesh);
  std::array<std::uint64_t, kCornerSlots> corners{};
  for (std::uint64_t n = 0; n < collapsed.size(); ++n) {
    if (collapsed[static_cast<std::size_t>(n)]) continue;
    const auto cell = cell_bound.index_to_gridpoint(n);
    if (!cell) return qvo::unexpected(invalid_sgrid(fmt::format("cell {} is outside the cell bound", n)));
    for (std::size_t c = 0; c < kCornerSlots; ++c) {
      const PointI64 corner{wrapping_add(cell->x, c & 1), wrapping_add(cell->y, (c >> 1) & 1),
                            wrapping_add(cell->z, (c >> 2) & 1)};
      const auto node = sgrid.bounds.gridpoint_to_index(corner);
      const auto number = node ? numbers.number(*node, c) : std::nullopt;
      if (!number) {
        return qvo::unexpected(invalid_sgrid(fmt::format("corner {} of cell {} has no node position", c, n)));
      }
      corners[c] = *number;
    }
    for (std::size_t p = 0; p < property_count; ++p) {
      const CachedProperty& source = sgrid.metadata.properties[p];
      if (n >= len(source)) {
        return qvo::unexpected(
            invalid_sgrid(fmt::format("property {} has no value for cell {}", debug_quote(source.raw.name), n)));
      }
    }
    for (const Tetrahedron& tetrahedron : Tetrahedron::split_cuboid_into_tetras(corners, six_tetras_per_cell)) {
      mesh.push_primitive(tetrahedron);
      for (std::size_t p = 0; p < property_count; ++p) {
        auto copied =
            copy_value_to_other(sgrid.metadata.properties[p], static_cast<std::size_t>(n), mesh.metadata.properties[p]);
        if (!copied) return qvo::unexpected(std::move(copied).error());
      }
    }
  }
  return mesh;
}

void trim_sgrid_to_bbox(BufferedSGrid& sgrid, const BoundingBox& box) {
  const auto span = QVO_SPAN(log::Level::Info, kTarget, "trim_sgrid_to_bbox");
  const GridBound old_bound = sgrid.bounds;
  const std::array<std::uint64_t, 3> extents = {old_bound.nx(), old_bound.ny(), old_bound.nz()};
  const std::vector<Point>& points = *sgrid.points;
  // Nodes are the positions the bound numbers; positions beyond it, or a
  // bound beyond the positions, do not count.
  const std::uint64_t node_count = std::min<std::uint64_t>(
      points.size(), old_bound.element_count().value_or(std::numeric_limits<std::uint64_t>::max()));

  // The range of the inside nodes' offsets, walking the nodes with their
  // offsets (i fastest) instead of dividing each index.
  const BoxFactors inside(box);
  Offsets first{{kNoPoint, kNoPoint, kNoPoint}};
  Offsets last{};
  bool any_inside = false;
  bool all_inside = true;
  std::array<std::uint64_t, 3> at{};
  for (std::uint64_t n = 0; n < node_count; ++n) {
    if (inside.contains_point(points[static_cast<std::size_t>(n)])) {
      any_inside = true;
      for (std::size_t a = 0; a < 3; ++a) {
        first.at[a] = std::min(first.at[a], at[a]);
        last.at[a] = std::max(last.at[a], at[a]);
      }
    } else {
      all_inside = false;
    }
    if (++at[0] == extents[0]) {
      at[0] = 0;
      if (++at[1] == extents[1]) {
        at[1] = 0;
        ++at[2];
      }
    }
  }
  if (all_inside) return;

  if (!any_inside) {
    keep_survivors(sgrid, GridBound{old_bound.lower, old_bound.lower}, {}, {});
    return;
  }

  const GridBound new_bound{
      {wrapping_add(old_bound.lower.x, first.at[0]), wrapping_add(old_bound.lower.y, first.at[1]),
       wrapping_add(old_bound.lower.z, first.at[2])},
      {wrapping_add(old_bound.lower.x, last.at[0] + 1), wrapping_add(old_bound.lower.y, last.at[1] + 1),
       wrapping_add(old_bound.lower.z, last.at[2] + 1)}};
  if (new_bound == old_bound) return;

  std::vector<std::uint64_t> survivors = positions_in_range(extents, first, last);

  // Property elements, counted over the bound whatever the point list
  // holds: nodes, or cells (one fewer per axis) whose corners all survive.
  std::vector<std::uint64_t> elements;
  if (!sgrid.metadata.properties.empty()) {
    if (sgrid.prop_alignment == PropAlignment::Point) {
      elements = survivors;
    } else {
      const std::array<std::uint64_t, 3> cell_extents = {extents[0] - 1, extents[1] - 1, extents[2] - 1};
      Offsets cell_last;
      bool has_cells = true;
      for (std::size_t a = 0; a < 3; ++a) {
        has_cells = has_cells && last.at[a] > first.at[a];
        cell_last.at[a] = last.at[a] - 1;
      }
      if (has_cells) elements = positions_in_range(cell_extents, first, cell_last);
    }
  }
  // Survivors without a position (a point list shorter than the bound)
  // are a suffix: the grid keeps only nodes it has.
  survivors.erase(std::lower_bound(survivors.begin(), survivors.end(), node_count), survivors.end());
  keep_survivors(sgrid, new_bound, survivors, elements);
}

void trim_sgrid_to_bbox_literal(BufferedSGrid& sgrid, const BoundingBox& box) {
  const GridBound old_bound = sgrid.bounds;
  const std::vector<Point>& points = *sgrid.points;
  const std::uint64_t node_count = std::min<std::uint64_t>(
      points.size(), old_bound.element_count().value_or(std::numeric_limits<std::uint64_t>::max()));
  std::vector<PointI64> grid_points;
  std::vector<bool> inside;
  for (std::uint64_t n = 0; n < node_count; ++n) {
    inside.push_back(contains_point(box, points[static_cast<std::size_t>(n)]));
    grid_points.push_back(*old_bound.index_to_gridpoint(n));
  }
  if (std::find(inside.begin(), inside.end(), false) == inside.end()) return;

  GridBound new_bound{old_bound.upper, old_bound.lower};
  bool any_inside = false;
  for (std::size_t n = 0; n < inside.size(); ++n) {
    if (!inside[n]) continue;
    any_inside = true;
    const PointI64& g = grid_points[n];
    new_bound.lower = {std::min(new_bound.lower.x, g.x), std::min(new_bound.lower.y, g.y),
                       std::min(new_bound.lower.z, g.z)};
    new_bound.upper = {std::max(new_bound.upper.x, wrapping_add(g.x, 1)),
                       std::max(new_bound.upper.y, wrapping_add(g.y, 1)),
                       std::max(new_bound.upper.z, wrapping_add(g.z, 1))};
  }
  if (!any_inside) new_bound = GridBound{old_bound.lower, old_bound.lower};
  if (new_bound == old_bound) return;

  std::vector<std::uint64_t> survivors;
  for (std::size_t n = 0; n < grid_points.size(); ++n) {
    if (new_bound.contains(grid_points[n])) survivors.push_back(n);
  }

  std::vector<Point> new_points;
  BufferedSplitNodes split_nodes;
  for (std::size_t m = 0; m < survivors.size(); ++m) {
    new_points.push_back(points[static_cast<std::size_t>(survivors[m])]);
    if (auto copies = sgrid.split_nodes.values_at_vertex(static_cast<std::size_t>(survivors[m]))) {
      for (const FullSplitNode* copy : *copies) {
        FullSplitNode moved = *copy;
        moved.vertex_index = m;
        split_nodes.push(std::move(moved));
      }
    }
  }

  std::vector<BufferedSplitFace> faces;
  for (const BufferedSplitFace& face : sgrid.split_faces) {
    BufferedSplitFace kept(face.sided, face.name);
    for (const CellFace& entry : face) {
      const auto at = std::find(survivors.begin(), survivors.end(), entry.cell_index);
      if (at != survivors.end()) kept.push(static_cast<std::size_t>(at - survivors.begin()), entry.face_orientation);
    }
    faces.push_back(std::move(kept));
  }

  if (sgrid.flags) {
    if (auto kept = sgrid.flags->subclone(survivors)) {
      sgrid.flags = std::move(*kept);
    } else {
      (void)sgrid.flags->take_flag_data();
    }
  }
  if (sgrid.region_flags) {
    auto kept = sgrid.region_flags->recreate_for_indices(survivors);
    sgrid.region_flags = kept ? std::move(*kept) : sgrid.region_flags->copy_without_data();
  }

  if (!sgrid.metadata.properties.empty()) {
    const bool cells = sgrid.prop_alignment == PropAlignment::Cell;
    const auto element_bound = [cells](const GridBound& nodes) {
      constexpr std::uint64_t kMinusOne = std::numeric_limits<std::uint64_t>::max();
      return cells ? GridBound{nodes.lower,
                               {wrapping_add(nodes.upper.x, kMinusOne), wrapping_add(nodes.upper.y, kMinusOne),
                                wrapping_add(nodes.upper.z, kMinusOne)}}
                   : nodes;
    };
    const GridBound old_elements = element_bound(old_bound);
    const GridBound new_elements = element_bound(new_bound);
    std::vector<std::size_t> positions;
    const std::uint64_t element_count = old_elements.element_count().value_or(0);
    for (std::uint64_t e = 0; e < element_count; ++e) {
      if (new_elements.contains(*old_elements.index_to_gridpoint(e))) positions.push_back(e);
    }
    for (CachedProperty& property : sgrid.metadata.properties) {
      std::vector<std::size_t> present;
      for (const std::size_t e : positions) {
        if (e < len(property)) present.push_back(e);
      }
      filter_by_indices(property, present);
    }
  }

  sgrid.bounds = new_bound;
  sgrid.points = SharedList<Point>(std::move(new_points));
  sgrid.split_nodes = std::move(split_nodes);
  sgrid.split_faces = std::move(faces);
}

}  // namespace qvo::geometry
