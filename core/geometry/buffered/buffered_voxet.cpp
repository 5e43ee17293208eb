#include "core/geometry/buffered/buffered_voxet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/base/float_compare.h"

namespace qvo::geometry {

namespace {

std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

PointI64 shifted(const PointI64& p, std::int64_t di, std::int64_t dj, std::int64_t dk) {
  return {wrapping_add(p.x, di), wrapping_add(p.y, dj), wrapping_add(p.z, dk)};
}

// a + b, or nothing when it passes 64 bits.
std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

// nx * ny, or the largest count when it passes 64 bits (then no cell
// index below any real length reaches the second plane).
std::uint64_t plane_size(const erosion::Extents& extents) {
  std::uint64_t plane = 0;
  if (__builtin_mul_overflow(extents.nx, extents.ny, &plane)) return std::numeric_limits<std::uint64_t>::max();
  return plane;
}

// Visits the positions of one grid line that lie below `cells`: start,
// start + step, ... at most `length` of them.
template <class F>
void for_line(std::uint64_t start, std::uint64_t step, std::uint64_t length, std::uint64_t cells, F&& visit) {
  std::uint64_t index = start;
  for (std::uint64_t t = 0; t < length && index < cells; ++t) {
    visit(t, index);
    const auto next = checked_add(index, step);
    if (!next) break;
    index = *next;
  }
}

// Calls line(start, step, length) for every line along one axis (0 = i,
// 1 = j, 2 = k) that has a cell below `cells`.
template <class F>
void for_each_line(const erosion::Extents& extents, int axis, std::uint64_t cells, F&& line) {
  const std::uint64_t plane = plane_size(extents);
  if (cells == 0 || extents.nx == 0) return;
  if (axis == 0) {
    for (std::uint64_t start = 0; start < cells;) {
      line(start, std::uint64_t{1}, extents.nx);
      const auto next = checked_add(start, extents.nx);
      if (!next) break;
      start = *next;
    }
  } else if (axis == 1) {
    for (std::uint64_t plane_start = 0; plane_start < cells;) {
      for (std::uint64_t x = 0; x < extents.nx && plane_start + x < cells; ++x) {
        line(plane_start + x, extents.nx, extents.ny);
      }
      const auto next = checked_add(plane_start, plane);
      if (!next) break;
      plane_start = *next;
    }
  } else {
    for (std::uint64_t start = 0; start < plane && start < cells; ++start) line(start, plane, extents.nz);
  }
}

// The range of neighbour coordinates in the window of coordinate x on an
// axis of n cells at depth e: offsets d from -e to e - 1 with |d| <= x and
// x + |d| < n. Nothing when the window is empty.
std::optional<std::pair<std::uint64_t, std::uint64_t>> window(std::uint64_t x, std::uint64_t n, std::int64_t e) {
  if (e <= 0 || x >= n) return std::nullopt;
  const std::uint64_t reach = std::min(x, n - 1 - x);
  const auto depth = static_cast<std::uint64_t>(e);
  return std::pair{x - std::min(depth, reach), x + std::min(depth - 1, reach)};
}

// The smallest box of whole lines holding the cells 0 to cells - 1 (cells
// at most nx*ny*nz): the grid itself when it is filled, fewer planes or
// rows when the cells stop early. A cell's index in it is its grid index,
// and it holds at most about twice `cells` cells, so nothing is sized from
// the extents alone.
erosion::Extents covering_box(const erosion::Extents& extents, std::uint64_t cells) {
  if (cells == 0) return {0, 0, 0};
  std::uint64_t plane = 0;
  if (!__builtin_mul_overflow(extents.nx, extents.ny, &plane) && plane < cells) {
    return {extents.nx, extents.ny, cells / plane + (cells % plane != 0 ? 1 : 0)};
  }
  if (extents.nx < cells) return {extents.nx, cells / extents.nx + (cells % extents.nx != 0 ? 1 : 0), 1};
  return {cells, 1, 1};
}

// One axis of the window test: out[c] = whether `in` holds a 1 in c's
// window along the axis. Lines are those of `box`; the windows use the
// grid's extent `n` on that axis and are cut at the box's end.
void window_pass(const erosion::Extents& box, int axis, std::uint64_t n, std::int64_t e,
                 const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
  const std::uint64_t cells = in.size();
  const std::uint64_t length = axis == 0 ? box.nx : (axis == 1 ? box.ny : box.nz);
  std::vector<std::uint64_t> counts;
  std::vector<std::uint64_t> positions;
  for_each_line(box, axis, cells, [&](std::uint64_t start, std::uint64_t step, std::uint64_t) {
    positions.clear();
    counts.assign(1, 0);
    for_line(start, step, length, cells, [&](std::uint64_t, std::uint64_t index) {
      positions.push_back(index);
      counts.push_back(counts.back() + in[index]);
    });
    const std::uint64_t line_cells = positions.size();
    for (std::uint64_t t = 0; t < line_cells; ++t) {
      const auto range = window(t, n, e);
      std::uint8_t hit = 0;
      if (range) {
        const std::uint64_t hi = std::min(range->second, line_cells - 1);
        if (range->first <= hi) hit = counts[hi + 1] - counts[range->first] > 0 ? 1 : 0;
      }
      out[positions[t]] = hit;
    }
  });
}

std::string property_not_found(std::string_view name) {
  std::string text = "Property by the name of \"";
  text += name;
  text += "\" not found.";
  return text;
}

// Clears the cells of one float container that erosion does not keep.
template <class T>
void erode_container(SharedPropertyContainer<T>& handle, const GridBound& bounds, std::int64_t e) {
  CachedPropertyContainer<T>& values = handle.make_mut();
  const std::uint64_t cell_count = bounds.element_count().value_or(std::numeric_limits<std::uint64_t>::max());
  const std::uint64_t cells = std::min<std::uint64_t>(cell_count, values.len());
  std::vector<std::uint8_t> opaque(cells);
  for (std::uint64_t c = 0; c < cells; ++c) {
    const auto value = values.value_at(c);
    opaque[c] = value && !qvo::helper::floats::approx_eq(static_cast<double>(*value), 0.0) ? 1 : 0;
  }
  const erosion::Extents extents{bounds.nx(), bounds.ny(), bounds.nz()};
  const auto interior = erosion::interior_cells(extents, opaque);
  const auto keep = erosion::keep_cells(extents, interior, e);
  for (std::uint64_t c = 0; c < cells; ++c) {
    if (keep[c] == 0) values.set(std::nullopt, c);
  }
}

}  // namespace

BoundingBox inner_calculate_voxet_bbox(const GridBound& bound, const GridOrientation& orientation, const Point& origin,
                                       const BufferedPropertyValues<double>* elevation) {
  BoundingBox box = bound.get_bbox(origin, orientation);
  if (elevation == nullptr || orientation.u_direction.w != 0.0 || orientation.v_direction.w != 0.0) return box;
  std::optional<double> lowest;
  std::optional<double> highest;
  for (const double* value : *elevation) {
    if (value == nullptr || std::isnan(*value)) continue;
    if (!lowest || *value < *lowest) lowest = *value;
    if (!highest || *value > *highest) highest = *value;
  }
  if (!lowest) return box;
  box.o.z = *lowest;
  box.w.w = *highest - *lowest;
  return box;
}

BufferedVoxet::BufferedVoxet(std::string_view name, const Point& origin, const GridBound& bounds_in,
                             const GridOrientation& orientation_in, CachedProperties properties,
                             ObjectAttributes attributes, bool temporal_z_axis,
                             std::optional<RegionFlags> region_flags_in, ElevationValues elevation_in)
    : metadata(name, origin, std::move(properties), std::move(attributes), temporal_z_axis),
      bounds(bounds_in),
      orientation(orientation_in),
      region_flags(std::move(region_flags_in)),
      elevation(std::move(elevation_in)) {}

Outcome<std::optional<RegionFlags>> BufferedVoxet::take_region_flags() {
  return std::exchange(region_flags, std::nullopt);
}

std::optional<FlagChunks> BufferedVoxet::region_flag_data_stream() const {
  if (!region_flags) return std::nullopt;
  return region_flags->region_flag_data_stream();
}

BoundingBox BufferedVoxet::get_bounding_box() const {
  return inner_calculate_voxet_bbox(bounds, orientation, metadata.origin, elevation ? &*elevation : nullptr);
}

Outcome<ConcaveHull> BufferedVoxet::get_concave_hull(std::size_t, std::size_t) const {
  return bounds.get_concave_hull(metadata.origin, orientation);
}

std::optional<std::array<Point, 8>> BufferedVoxet::get_points_for_cell(std::uint64_t cell_index) const {
  const auto cell = bounds.index_to_gridpoint(cell_index);
  if (!cell) return std::nullopt;
  std::array<Point, 8> corners;
  for (std::size_t c = 0; c < corners.size(); ++c) {
    const PointI64 node = shifted(*cell, static_cast<std::int64_t>(c & 1), static_cast<std::int64_t>((c >> 1) & 1),
                                  static_cast<std::int64_t>((c >> 2) & 1));
    corners[c] = orientation.grid_point_to_real_point(metadata.origin, node);
  }
  return corners;
}

Outcome<Ok> BufferedVoxet::erode_voxet_edges(std::string_view property_name, std::int64_t depth) {
  auto found = std::find_if(metadata.properties.begin(), metadata.properties.end(),
                            [&](const CachedProperty& p) { return p.raw.name == property_name; });
  if (found == metadata.properties.end()) {
    return qvo::unexpected(ErrorReport(property_not_found(property_name)));
  }
  // Signed comparisons: a negative depth passes them and leaves the window
  // empty, as 0 does.
  const auto reaches = [depth](std::uint64_t extent) {
    return depth < 0 || extent >= static_cast<std::uint64_t>(depth);
  };
  const std::int64_t e = reaches(bounds.nx()) && reaches(bounds.ny()) && reaches(bounds.nz()) ? depth : 0;
  auto& data = found->raw.data;
  if (auto* doubles = data.get_if<double>()) {
    erode_container(*doubles, bounds, e);
  } else if (auto* floats = data.get_if<float>()) {
    erode_container(*floats, bounds, e);
  }
  return Ok{};
}

GridBound BufferedVoxet::get_vertex_bounds() const { return {bounds.lower, shifted(bounds.upper, 1, 1, 1)}; }

Point BufferedVoxet::get_point(std::uint64_t node_index, std::size_t) const {
  const auto node = get_vertex_bounds().index_to_gridpoint(node_index);
  if (!node) throw GridInvariantFault("We are always inside the grid");
  return orientation.grid_point_to_real_point(metadata.origin, *node);
}

namespace erosion {

std::vector<std::uint8_t> interior_cells(const Extents& extents, const std::vector<std::uint8_t>& opaque) {
  const std::uint64_t cells = opaque.size();
  // Bit a of a cell's mask: the cell is padding along axis a (outside the
  // span after the line's first opaque cell up to its last one).
  std::vector<std::uint8_t> mask(cells, 0b111);
  for (int axis = 0; axis < 3; ++axis) {
    const auto bit = static_cast<std::uint8_t>(1U << axis);
    for_each_line(extents, axis, cells, [&](std::uint64_t start, std::uint64_t step, std::uint64_t length) {
      std::optional<std::uint64_t> first;
      std::uint64_t last = 0;
      for_line(start, step, length, cells, [&](std::uint64_t, std::uint64_t index) {
        if (opaque[index] == 0) return;
        if (!first) first = index;
        last = index;
      });
      if (!first || *first == last) return;
      // Positions after the first opaque cell up to the last one.
      for (std::uint64_t index = *first + step;; index += step) {
        mask[index] = static_cast<std::uint8_t>(mask[index] & ~bit);
        if (index == last) break;
      }
    });
  }
  // Interior: inside on all three axes. The mask becomes the answer.
  for (std::uint8_t& cell : mask) cell = cell == 0 ? 1 : 0;
  return mask;
}

std::vector<std::uint8_t> keep_cells_literal(const Extents& extents, const std::vector<std::uint8_t>& interior,
                                             std::int64_t e) {
  const std::uint64_t cells = interior.size();
  std::vector<std::uint8_t> keep(interior);
  const auto nx = static_cast<std::int64_t>(extents.nx);
  const auto ny = static_cast<std::int64_t>(extents.ny);
  const auto nz = static_cast<std::int64_t>(extents.nz);
  if (nx == 0 || ny == 0) return keep;  // no cell lies in the grid
  const auto considered = [](std::int64_t x, std::int64_t d, std::int64_t n) {
    return x - (d < 0 ? -d : d) >= 0 && x + d < n && x - d < n;
  };
  for (std::uint64_t c = 0; c < cells; ++c) {
    if (interior[c] != 0) continue;
    const auto index = static_cast<std::int64_t>(c);
    const std::int64_t x = index % nx;
    const std::int64_t y = (index / nx) % ny;
    const std::int64_t z = index / (nx * ny);
    bool found = false;
    for (std::int64_t dx = -e; dx < e && !found; ++dx) {
      for (std::int64_t dy = -e; dy < e && !found; ++dy) {
        for (std::int64_t dz = -e; dz < e && !found; ++dz) {
          if (!considered(x, dx, nx) || !considered(y, dy, ny) || !considered(z, dz, nz)) continue;
          const std::int64_t neighbour = (x + dx) + nx * ((y + dy) + ny * (z + dz));
          found = static_cast<std::uint64_t>(neighbour) < cells && interior[static_cast<std::uint64_t>(neighbour)] != 0;
        }
      }
    }
    keep[c] = found ? 1 : 0;
  }
  return keep;
}

std::vector<std::uint8_t> keep_cells(const Extents& extents, const std::vector<std::uint8_t>& interior,
                                     std::int64_t e) {
  const std::uint64_t cells = interior.size();
  std::vector<std::uint8_t> keep(interior);
  if (e <= 0 || cells == 0) return keep;
  const Extents box = covering_box(extents, cells);
  // The box's cells; those at or beyond `cells` are never interior.
  std::vector<std::uint8_t> a(box.nx * box.ny * box.nz, 0);
  std::copy(interior.begin(), interior.end(), a.begin());
  std::vector<std::uint8_t> b(a.size(), 0);
  window_pass(box, 0, extents.nx, e, a, b);
  window_pass(box, 1, extents.ny, e, b, a);
  window_pass(box, 2, extents.nz, e, a, b);
  for (std::uint64_t c = 0; c < cells; ++c) keep[c] = static_cast<std::uint8_t>(keep[c] | b[c]);
  return keep;
}

}  // namespace erosion

}  // namespace qvo::geometry
