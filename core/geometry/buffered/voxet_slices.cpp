#include "core/geometry/buffered/voxet_slices.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/log.h"

namespace qvo::geometry {

namespace {

constexpr std::string_view kTarget = "qvo_geometry::buffered::voxet_slices";
constexpr std::uint64_t kNoPoint = std::numeric_limits<std::uint64_t>::max();

// The grid axes of a direction: two in the slice plane (a, visited inner;
// b, visited outer) and the normal c. 0 = i, 1 = j, 2 = k.
struct DirectionAxes {
  int a;
  int b;
  int c;
};

constexpr DirectionAxes axes_of(GridSlice direction) {
  switch (direction) {
    case GridSlice::Xy:
      return {0, 1, 2};
    case GridSlice::Xz:
      return {0, 2, 1};
    case GridSlice::Yz:
      return {1, 2, 0};
  }
  return {0, 1, 2};
}

std::uint64_t extent_along(const SliceExtents& extents, int axis) {
  return axis == 0 ? extents.nx : (axis == 1 ? extents.ny : extents.nz);
}

// ((b + x*u) + y*v) + z*w.
Point offset_position(const Point& base, const GridOrientation& axes, std::uint64_t x, std::uint64_t y,
                      std::uint64_t z) {
  return ((base + axes.u_direction * static_cast<double>(x)) + axes.v_direction * static_cast<double>(y)) +
         axes.w_direction * static_cast<double>(z);
}

// Nodes and edges of one direction's cage, or nothing when a count does
// not fit 64 bits or a list of that many elements could not exist. A grid
// without cells has an empty cage.
struct CageSize {
  std::uint64_t nodes = 0;
  std::uint64_t edges = 0;
};

std::optional<CageSize> cage_size(GridSlice direction, const SliceExtents& extents) {
  if (extents.nx == 0 || extents.ny == 0 || extents.nz == 0) return CageSize{};
  const DirectionAxes d = axes_of(direction);
  const std::uint64_t na = extent_along(extents, d.a);
  const std::uint64_t nb = extent_along(extents, d.b);
  std::uint64_t na1 = 0;
  std::uint64_t nb1 = 0;
  std::uint64_t plane_nodes = 0;
  std::uint64_t nodes = 0;
  // Per plane na*(nb+1) + nb*(na+1) grid lines; two planes; 2*(na+nb)
  // normal edges at the rim.
  std::uint64_t lines_a = 0;
  std::uint64_t lines_b = 0;
  std::uint64_t plane_lines = 0;
  std::uint64_t both_planes = 0;
  std::uint64_t rim = 0;
  std::uint64_t rim_edges = 0;
  std::uint64_t edges = 0;
  if (__builtin_add_overflow(na, 1, &na1) || __builtin_add_overflow(nb, 1, &nb1) ||
      __builtin_mul_overflow(na1, nb1, &plane_nodes) || __builtin_mul_overflow(plane_nodes, 2, &nodes) ||
      __builtin_mul_overflow(na, nb1, &lines_a) || __builtin_mul_overflow(nb, na1, &lines_b) ||
      __builtin_add_overflow(lines_a, lines_b, &plane_lines) || __builtin_mul_overflow(plane_lines, 2, &both_planes) ||
      __builtin_add_overflow(na, nb, &rim) || __builtin_mul_overflow(rim, 2, &rim_edges) ||
      __builtin_add_overflow(both_planes, rim_edges, &edges)) {
    return std::nullopt;
  }
  if (nodes > std::vector<Point>().max_size() || edges > std::vector<LineSegment>().max_size()) return std::nullopt;
  return CageSize{nodes, edges};
}

// Builds one direction's cage: the cells of its boundary layer, row by row
// along b (outer) and a (inner), each corner entering the cage once, then
// the cell's edges. A cell's corners lie in its own row of nodes along b or
// the next one, so two rows of point numbers (both planes of each) stand
// in for a map over every node.
void build_cage(GridSlice direction, const SliceExtents& extents, const CageSize& size, const Point& base,
                const GridOrientation& axes, BufferedMultiLine& cage) {
  if (size.nodes == 0) return;
  cage.reserve_points(static_cast<std::size_t>(size.nodes));
  cage.reserve_primitives(static_cast<std::size_t>(size.edges));
  const DirectionAxes d = axes_of(direction);
  const std::uint64_t na = extent_along(extents, d.a);
  const std::uint64_t nb = extent_along(extents, d.b);
  // Slot of a node in a row: its a offset, plus na + 1 on the far plane.
  // Both na + 1 and 2 * (na + 1) fit: the node count was checked.
  const std::uint64_t row_length = 2 * (na + 1);
  std::vector<std::uint64_t> row(row_length, kNoPoint);
  std::vector<std::uint64_t> next_row(row_length, kNoPoint);
  std::array<std::uint64_t, 8> corners{};
  for (std::uint64_t ib = 0; ib < nb; ++ib) {
    for (std::uint64_t ia = 0; ia < na; ++ia) {
      GridOffset cell{0, 0, 0};
      cell[static_cast<std::size_t>(d.a)] = ia;
      cell[static_cast<std::size_t>(d.b)] = ib;
      for (std::size_t n = 0; n < 8; ++n) {
        const GridOffset corner{cell[0] + (n & 1), cell[1] + ((n >> 1) & 1), cell[2] + ((n >> 2) & 1)};
        const std::uint64_t pa = corner[static_cast<std::size_t>(d.a)];
        const std::uint64_t pb = corner[static_cast<std::size_t>(d.b)];
        const std::uint64_t pc = corner[static_cast<std::size_t>(d.c)];
        std::uint64_t& slot = (pb == ib ? row : next_row)[pa + (na + 1) * pc];
        if (slot == kNoPoint) slot = cage.push_point(offset_position(base, axes, corner[0], corner[1], corner[2]));
        corners[n] = slot;
      }
      push_lines(direction, cell[0], cell[1], cell[2], corners, cage, extents);
    }
    std::swap(row, next_row);
    std::fill(next_row.begin(), next_row.end(), kNoPoint);
  }
}

std::string too_large(const SliceExtents& extents) {
  return "Grid of " + std::to_string(extents.nx) + " x " + std::to_string(extents.ny) + " x " +
         std::to_string(extents.nz) + " cells is too large to be turned to Grid Slices.";
}

}  // namespace

VoxetSlicePack VoxetSlicePack::create(std::string_view name, const Point& origin, bool temporal_z_axis) {
  return VoxetSlicePack{BufferedTin(name, origin, {}, {}, temporal_z_axis),
                        BufferedTin(name, origin, {}, {}, temporal_z_axis),
                        BufferedMultiLine(name, origin, {}, {}, temporal_z_axis),
                        {},
                        {}};
}

std::array<GridOffset, 4> slice_rectangle(GridSlice direction, const SliceExtents& e) {
  switch (direction) {
    case GridSlice::Xy:
      return {GridOffset{0, 0, 0}, GridOffset{e.nx, 0, 0}, GridOffset{e.nx, e.ny, 0}, GridOffset{0, e.ny, 0}};
    case GridSlice::Xz:
      return {GridOffset{0, 0, 0}, GridOffset{e.nx, 0, 0}, GridOffset{e.nx, 0, e.nz}, GridOffset{0, 0, e.nz}};
    case GridSlice::Yz:
      return {GridOffset{0, 0, 0}, GridOffset{0, e.ny, 0}, GridOffset{0, e.ny, e.nz}, GridOffset{0, 0, e.nz}};
  }
  return {};
}

void push_voxet_mesh_points(GridSlice direction, VoxetSlicePack& pack, const GridOrientation& axes, const Point& base,
                            const std::array<GridOffset, 4>& rectangle) {
  const auto normal = static_cast<std::size_t>(axes_of(direction).c);
  const Vec3& u = axes.u_direction;
  const Vec3& v = axes.v_direction;
  const Vec3& w = axes.w_direction;
  for (const GridOffset& corner : rectangle) {
    const auto [x, y, z] = corner;
    const SliceTexCoord t{x != 0 ? 1.0F : 0.0F, y != 0 ? 1.0F : 0.0F, z != 0 ? 1.0F : 0.0F};
    GridOffset moved = corner;
    // An offset at the largest count cannot move further; such a grid is
    // refused before (its extent does not fit a signed index).
    moved[normal] += 1;
    pack.slab_mesh.push_point(offset_position(base, axes, x, y, z));
    pack.slab_mesh.push_point(offset_position(base, axes, moved[0], moved[1], moved[2]));
    pack.slab_tex_coords.push_back(t);
    pack.slab_tex_coords.push_back(t);
    const auto first_cell = [](std::uint64_t offset) { return static_cast<double>(offset == 0 ? 0 : offset - 1); };
    const Point centre =
        (((((base + u * first_cell(x)) + v * first_cell(y)) + w * first_cell(z)) + u * 0.5) + v * 0.5) + w * 0.5;
    pack.centre_mesh.push_point(centre);
    pack.centre_tex_coords.push_back(t);
  }
}

void push_voxet_triangles(VoxetSlicePack& xy, VoxetSlicePack& xz, VoxetSlicePack& yz) {
  // Bottom (corners on the boundary plane), top (moved corners), then the
  // four sides, two triangles each.
  using Corners = std::array<std::uint64_t, 3>;
  static constexpr std::array<Corners, 12> kSlab = {
      Corners{0, 2, 4}, Corners{4, 6, 0}, Corners{1, 3, 5}, Corners{5, 7, 1}, Corners{0, 2, 3}, Corners{3, 1, 0},
      Corners{4, 6, 7}, Corners{7, 5, 4}, Corners{0, 1, 7}, Corners{7, 6, 0}, Corners{2, 4, 5}, Corners{5, 3, 2}};
  static constexpr std::array<Corners, 2> kCentre = {Corners{0, 1, 2}, Corners{2, 3, 0}};
  for (VoxetSlicePack* pack : {&xy, &xz, &yz}) {
    for (const auto& t : kCentre) pack->centre_mesh.push_primitive(Triangle{t});
    for (const auto& t : kSlab) pack->slab_mesh.push_primitive(Triangle{t});
  }
}

void push_lines(GridSlice direction, std::uint64_t i, std::uint64_t j, std::uint64_t k,
                const std::array<std::uint64_t, 8>& c, BufferedMultiLine& cage, const SliceExtents& extents) {
  const auto edge = [&](std::size_t a, std::size_t b) { cage.push_primitive(LineSegment{{c[a], c[b]}}); };
  // "Last cell along an axis"; an empty axis has no cells to visit.
  const auto last = [](std::uint64_t index, std::uint64_t n) { return n != 0 && index == n - 1; };
  switch (direction) {
    case GridSlice::Xy:
      edge(0, 1);
      edge(4, 5);
      edge(0, 2);
      edge(4, 6);
      if (i == 0) edge(0, 4);
      if (last(i, extents.nx)) {
        edge(3, 7);
        edge(5, 7);
        edge(1, 3);
      }
      if (j == 0) edge(1, 5);
      if (last(j, extents.ny)) {
        edge(2, 6);
        edge(6, 7);
        edge(2, 3);
      }
      break;
    case GridSlice::Xz:
      edge(0, 1);
      edge(2, 3);
      edge(0, 4);
      edge(2, 6);
      if (i == 0) edge(0, 2);
      if (last(i, extents.nx)) {
        edge(3, 7);
        edge(5, 7);
        edge(1, 5);
      }
      if (k == 0) edge(1, 3);
      if (last(k, extents.nz)) {
        edge(4, 5);
        edge(4, 6);
        edge(6, 7);
      }
      break;
    case GridSlice::Yz:
      edge(0, 2);
      edge(1, 3);
      edge(0, 4);
      edge(1, 5);
      if (j == 0) edge(0, 1);
      if (last(j, extents.ny)) {
        edge(2, 6);
        edge(6, 7);
        edge(3, 7);
      }
      if (k == 0) edge(2, 3);
      if (last(k, extents.nz)) {
        edge(4, 5);
        edge(4, 6);
        edge(5, 7);
      }
      break;
  }
}

Outcome<GridSliceTemplates> convert_to_meshes(BufferedVoxet voxet) {
  const auto span = QVO_SPAN(log::Level::Info, kTarget, "convert_to_meshes");
  if (voxet.elevation) {
    return qvo::unexpected(ErrorReport(std::string("Elevation grids cannot be turned to Grid Slices.")));
  }
  const SliceExtents extents{voxet.bounds.nx(), voxet.bounds.ny(), voxet.bounds.nz()};
  constexpr auto kMaxIndex = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (extents.nx > kMaxIndex || extents.ny > kMaxIndex || extents.nz > kMaxIndex) {
    return qvo::unexpected(ErrorReport(too_large(extents)));
  }
  constexpr std::array<GridSlice, 3> kDirections = {GridSlice::Xy, GridSlice::Xz, GridSlice::Yz};
  std::array<CageSize, 3> sizes{};
  for (std::size_t d = 0; d < 3; ++d) {
    const auto size = cage_size(kDirections[d], extents);
    if (!size) return qvo::unexpected(ErrorReport(too_large(extents)));
    sizes[d] = *size;
  }

  const VoxetSlicePack empty =
      VoxetSlicePack::create(voxet.metadata.name, voxet.metadata.origin, voxet.metadata.temporal_z_axis);
  std::array<VoxetSlicePack, 3> packs = {empty, empty, empty};
  const GridOrientation& axes = voxet.orientation;
  const Point base = axes.grid_point_to_real_point(voxet.metadata.origin, voxet.bounds.lower);
  for (std::size_t d = 0; d < 3; ++d) {
    push_voxet_mesh_points(kDirections[d], packs[d], axes, base, slice_rectangle(kDirections[d], extents));
  }
  push_voxet_triangles(packs[0], packs[1], packs[2]);
  for (std::size_t d = 0; d < 3; ++d) build_cage(kDirections[d], extents, sizes[d], base, axes, packs[d].line_cage);

  const GridBound bound{{0, 0, 0},
                        {static_cast<std::int64_t>(extents.nx), static_cast<std::int64_t>(extents.ny),
                         static_cast<std::int64_t>(extents.nz)}};
  return GridSliceTemplates{std::move(packs[0]), std::move(packs[1]), std::move(packs[2]), voxet.orientation, bound};
}

}  // namespace qvo::geometry
