#include "core/geometry/buffered/buffered_sgrid.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace qvo::geometry {

namespace {

// Split faces an empty grid makes room for up front, whatever its header
// announces.
constexpr std::size_t kMaxReservedSplitFaces = 4096;

std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

PointI64 corner_node(const PointI64& cell, std::size_t corner) {
  return {wrapping_add(cell.x, static_cast<std::int64_t>(corner & 1)),
          wrapping_add(cell.y, static_cast<std::int64_t>((corner >> 1) & 1)),
          wrapping_add(cell.z, static_cast<std::int64_t>((corner >> 2) & 1))};
}

// The flag word of node n (four bytes, most significant first); 0 when the
// bytes hold no word n.
std::uint32_t flag_word(FlagView bytes, std::uint64_t n) {
  if (n >= bytes.size() / 4) return 0;
  const std::size_t at = static_cast<std::size_t>(n) * 4;
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         std::uint32_t{bytes[at + 3]};
}

}  // namespace

std::size_t sgrid_node_capacity(const GridBound& vertex_bound) {
  return vertex_bound.element_count().value_or(std::numeric_limits<std::size_t>::max());
}

std::vector<Point> center_to_cells(const GridBound& vertex_bound, std::span<const Point> points) {
  const std::uint64_t nx = vertex_bound.nx();
  const std::uint64_t ny = vertex_bound.ny();
  const std::uint64_t nz = vertex_bound.nz();
  std::vector<Point> centers;
  if (nx < 2 || ny < 2 || nz < 2) return centers;
  const std::uint64_t available = points.size();
  // Index arithmetic in 128 bits: a corner index beyond the positions ends
  // the walk, whatever the extents.
  __extension__ using Wide = unsigned __int128;
  const Wide plane = Wide{nx} * ny;
  // Corner 4 of every cell lies at least a plane further on.
  if (plane >= available) return centers;
  const Wide cell_count = Wide{nx - 1} * (ny - 1) * (nz - 1);
  centers.reserve(static_cast<std::size_t>(std::min<Wide>(cell_count, available)));
  for (std::uint64_t k = 0; k + 1 < nz; ++k) {
    for (std::uint64_t j = 0; j + 1 < ny; ++j) {
      for (std::uint64_t i = 0; i + 1 < nx; ++i) {
        const auto node = [&](std::uint64_t c) {
          return Wide{i + (c & 1)} + Wide{nx} * (j + ((c >> 1) & 1)) + plane * (k + ((c >> 2) & 1));
        };
        // Corner 7 has the largest index of the cell.
        if (node(7) >= available) return centers;
        Vec3 sum{};
        for (std::uint64_t c = 0; c < 8; ++c) {
          const Point& p = points[static_cast<std::size_t>(node(c))];
          sum = sum + Vec3{p.x, p.y, p.z};
        }
        centers.push_back(Point{sum.u * 0.125, sum.v * 0.125, sum.w * 0.125});
      }
    }
  }
  return centers;
}

BufferedSGrid::BufferedSGrid(CommonData metadata_in, const GridBound& bounds_in, SharedList<Point> points_in,
                             std::optional<RegionFlags> region_flags_in, std::optional<BufferedNodeFlags> flags_in,
                             BufferedSplitNodes split_nodes_in, std::vector<BufferedSplitFace> split_faces_in,
                             PropAlignment prop_alignment_in)
    : metadata(std::move(metadata_in)),
      bounds(bounds_in),
      points(std::move(points_in)),
      region_flags(std::move(region_flags_in)),
      flags(std::move(flags_in)),
      split_nodes(std::move(split_nodes_in)),
      split_faces(std::move(split_faces_in)),
      prop_alignment(prop_alignment_in) {}

Outcome<BufferedSGrid> BufferedSGrid::create(CommonData metadata, const GridBound& bounds, SharedList<Point> points,
                                             std::optional<RegionFlags> region_flags, bool with_node_flags,
                                             BufferedSplitNodes split_nodes, std::vector<BufferedSplitFace> split_faces,
                                             PropAlignment prop_alignment) {
  if (auto checked = check_prop_alignments(prop_alignment, metadata.properties); !checked) {
    return qvo::unexpected(std::move(checked).error());
  }
  std::optional<BufferedNodeFlags> flags;
  if (with_node_flags) flags = BufferedNodeFlags::new_empty();
  return BufferedSGrid(std::move(metadata), bounds, std::move(points), std::move(region_flags), std::move(flags),
                       std::move(split_nodes), std::move(split_faces), prop_alignment);
}

Outcome<BufferedSGrid> BufferedSGrid::create_empty(CommonData metadata, const GridBound& bounds,
                                                   std::optional<RegionFlags> region_flags, bool with_node_flags,
                                                   std::size_t split_face_count, PropAlignment prop_alignment) {
  // Refused grids reserve nothing.
  if (auto checked = check_prop_alignments(prop_alignment, metadata.properties); !checked) {
    return qvo::unexpected(std::move(checked).error());
  }
  SharedList<Point> points;
  reserve_hint(points.make_mut(), sgrid_node_capacity(bounds));
  std::vector<BufferedSplitFace> faces;
  faces.reserve(std::min(split_face_count, kMaxReservedSplitFaces));
  return create(std::move(metadata), bounds, std::move(points), std::move(region_flags), with_node_flags,
                BufferedSplitNodes(), std::move(faces), prop_alignment);
}

std::vector<Point> BufferedSGrid::take_points() {
  std::vector<Point> out = take_list(std::move(points));
  points = SharedList<Point>();
  return out;
}

std::vector<Point> BufferedSGrid::points_resolved() const {
  const std::vector<Point>& nodes = *points;
  std::size_t count = nodes.size();
  FlagView words;
  if (flags) {
    words = flags->flag_data();
    count = std::min(count, words.size() / 4);
  }
  std::vector<Point> out;
  out.reserve(count);
  const std::uint32_t dead_node = SGridFlags::DEAD_NODE.mask;
  for (std::size_t n = 0; n < count; ++n) {
    if (flags && (flag_word(words, n) & dead_node) != 0) continue;
    if (!split_nodes.empty()) {
      if (auto copies = split_nodes.values_at_vertex(n)) {
        for (const FullSplitNode* copy : *copies) out.push_back(copy->destination);
        continue;
      }
    }
    out.push_back(nodes[n]);
  }
  return out;
}

std::optional<GridBound> BufferedSGrid::cell_centered_bounds() const {
  if (bounds.nx() > 1 || bounds.ny() > 1 || bounds.nz() > 1) return get_cell_bounds();
  return std::nullopt;
}

std::optional<std::array<Point, 8>> BufferedSGrid::get_points_for_cell(std::uint64_t cell_index,
                                                                       const std::vector<bool>& collapsed) const {
  if (cell_index >= collapsed.size() || collapsed[cell_index]) return std::nullopt;
  const auto cell = get_cell_bounds().index_to_gridpoint(cell_index);
  if (!cell) return std::nullopt;
  std::array<Point, 8> corners;
  for (std::size_t c = 0; c < corners.size(); ++c) {
    const auto node = bounds.gridpoint_to_index(corner_node(*cell, c));
    if (!node) return std::nullopt;
    auto position = split_nodes.point_or_destination(*node, c, *points);
    if (!position) return std::nullopt;
    corners[c] = *position;
  }
  return corners;
}

std::vector<bool> BufferedSGrid::collapsed_cells() const {
  const GridBound cells = get_cell_bounds();
  // A valid grid has fewer cells than positions; a bound promising more is
  // not believed beyond the positions present.
  const std::uint64_t count = std::min<std::uint64_t>(
      cells.element_count().value_or(std::numeric_limits<std::uint64_t>::max()), points->size());
  std::vector<bool> collapsed(static_cast<std::size_t>(count), false);
  if (!flags) return collapsed;
  const FlagView bytes = flags->flag_data();
  const std::uint32_t dead_cell = SGridFlags::DEAD_CELL.mask;
  for (std::uint64_t c = 0; c < count; ++c) {
    const auto cell = cells.index_to_gridpoint(c);
    if (!cell) break;
    const auto node = bounds.gridpoint_to_index(*cell);
    if (node && (flag_word(bytes, *node) & dead_cell) != 0) collapsed[static_cast<std::size_t>(c)] = true;
  }
  return collapsed;
}

Outcome<ConcaveHull> BufferedSGrid::get_concave_hull(std::size_t k, std::size_t k_step) const {
  const std::vector<Point> resolved = points_resolved();
  std::vector<Point2> flat;
  flat.reserve(resolved.size());
  for (const Point& p : resolved) flat.push_back(Point2{p.x, p.y});
  return ConcaveHull::compute_concave_hull(std::move(flat), k, k_step);
}

BufferedSplitNodes BufferedSGrid::take_split_nodes() { return std::exchange(split_nodes, BufferedSplitNodes()); }

Outcome<std::optional<RegionFlags>> BufferedSGrid::take_region_flags() {
  return std::exchange(region_flags, std::nullopt);
}

std::optional<FlagChunks> BufferedSGrid::region_flag_data_stream() const {
  if (!region_flags) return std::nullopt;
  return region_flags->region_flag_data_stream();
}

std::optional<NodeFlagStream> BufferedSGrid::consumable_node_flag_stream() {
  if (!flags) return std::nullopt;
  NodeFlagStream stream{flags->flag_esize(), flags->stream()};
  flags.reset();
  return stream;
}

std::optional<ItemStream<FullSplitNode>> BufferedSGrid::consumable_split_node_stream() {
  if (split_nodes.empty()) return std::nullopt;
  BufferedSplitNodes taken = take_split_nodes();
  return ItemStream<FullSplitNode>::from_vector(std::move(taken).into_nodes());
}

std::vector<SplitFaceStream> BufferedSGrid::consumable_split_face_streams() {
  std::vector<BufferedSplitFace> faces = std::exchange(split_faces, {});
  std::vector<SplitFaceStream> streams;
  streams.reserve(faces.size());
  for (BufferedSplitFace& face : faces) {
    SplitFaceMetadata metadata_of_face = face.get_metadata();
    streams.push_back(SplitFaceStream{std::move(metadata_of_face),
                                      ItemStream<CellFace>::from_vector(std::move(face).into_cell_faces())});
  }
  return streams;
}

std::size_t BufferedSGrid::add_split_face(std::size_t capacity, bool sided, std::string name) {
  for (std::size_t i = 0; i < split_faces.size(); ++i) {
    if (split_faces[i].name == name && split_faces[i].sided == sided) return i;
  }
  split_faces.push_back(BufferedSplitFace::with_capacity(sided, std::move(name), capacity));
  return split_faces.size() - 1;
}

bool BufferedSGrid::reserver_cells(std::size_t face_index, std::size_t additional) {
  if (face_index >= split_faces.size()) return false;
  split_faces[face_index].reserve_vals(additional);
  return true;
}

Outcome<std::optional<std::size_t>> BufferedSGrid::add_cell_to_split_face(std::size_t face_index,
                                                                          std::size_t cell_index,
                                                                          FaceOrientation orientation) {
  if (face_index >= split_faces.size()) return std::optional<std::size_t>();
  auto count = split_faces[face_index].add_cell(cell_index, orientation);
  if (!count) return qvo::unexpected(std::move(count).error());
  return std::optional<std::size_t>(*count);
}

Outcome<Ok> BufferedSGrid::add_split_node(FullSplitNode node) {
  split_nodes.push(std::move(node));
  return Ok{};
}

Outcome<std::optional<std::size_t>> BufferedSGrid::add_node_flags_for_next_vertex(FlagView bytes) {
  if (!flags) return std::optional<std::size_t>();
  if (auto pushed = flags->push_flag_data_for_vertex(bytes); !pushed) return qvo::unexpected(std::move(pushed).error());
  return std::optional<std::size_t>(flags->count() - 1);
}

GridBound BufferedSGrid::get_cell_bounds() const {
  return {bounds.lower,
          {wrapping_add(bounds.upper.x, -1), wrapping_add(bounds.upper.y, -1), wrapping_add(bounds.upper.z, -1)}};
}

std::optional<FlagView> BufferedSGrid::get_flags() const {
  if (!flags) return std::nullopt;
  return flags->flag_data();
}

Point BufferedSGrid::get_point(std::uint64_t node_index, std::size_t corner) const {
  auto position = split_nodes.point_or_destination(static_cast<std::size_t>(node_index), corner, *points);
  if (!position) throw GridInvariantFault(position.error().message());
  return *position;
}

}  // namespace qvo::geometry
