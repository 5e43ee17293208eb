// The index range of a regular grid: a half-open box of integer grid
// points, `lower` inclusive, `upper` exclusive on every axis. Voxets,
// S-grids and elevation grids carry one to count their elements, to turn a
// grid point into the position of its value in a flat array and back, to
// combine ranges and, with a grid orientation, to derive real-space boxes
// and outlines.
//
// The extents are |lower - upper| per axis (unsigned, so they never
// overflow): a bound with lower above upper has positive extents but holds
// no grid point. Elements are laid out with x (i) varying fastest, then y
// (j), then z (k):
//   index = (x - lower.x) + nx * ((y - lower.y) + ny * (z - lower.z)).
// Bounds come from files and server answers, so every product of extents is
// checked: a count or index that does not fit 64 bits is reported as
// absent, never wrapped.
//
// `gridpoint_to_index` and `index_to_gridpoint` run once per element in the
// readers and writers: they are inline, integer-only and never allocate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/error_report.h"
#include "core/geometry/primitives/exact_box.h"
#include "core/geometry/grids/grid_orientation.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

struct ConcaveHull;  // common/concave_hull.h

struct GridBound {
  // First grid point, inclusive.
  PointI64 lower;
  // End grid point, exclusive on every axis.
  PointI64 upper;

  bool operator==(const GridBound&) const = default;

  // |lower - upper| per axis.
  std::uint64_t nx() const { return abs_diff(lower.x, upper.x); }
  std::uint64_t ny() const { return abs_diff(lower.y, upper.y); }
  std::uint64_t nz() const { return abs_diff(lower.z, upper.z); }

  // nx*ny*nz; nothing when it does not fit a signed 64-bit integer.
  std::optional<std::int64_t> get_cellcount() const {
    const auto count = element_count();
    if (!count || *count > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(*count);
  }
  // nx*ny*nz as unsigned; nothing when it does not fit 64 bits.
  std::optional<std::uint64_t> element_count() const {
    std::uint64_t xy = 0;
    std::uint64_t xyz = 0;
    if (__builtin_mul_overflow(nx(), ny(), &xy) || __builtin_mul_overflow(xy, nz(), &xyz)) return std::nullopt;
    return xyz;
  }

  // lower <= p < upper on every axis (tested x, y, z).
  bool contains(const PointI64& p) const {
    return lower.x <= p.x && p.x < upper.x && lower.y <= p.y && p.y < upper.y && lower.z <= p.z && p.z < upper.z;
  }

  // The position of grid point p in the element order; nothing for a point
  // outside the bound (and for an index that does not fit 64 bits).
  std::optional<std::uint64_t> gridpoint_to_index(const PointI64& p) const {
    if (!contains(p)) return std::nullopt;
    const std::uint64_t dx = abs_diff(p.x, lower.x);
    const std::uint64_t dy = abs_diff(p.y, lower.y);
    const std::uint64_t dz = abs_diff(p.z, lower.z);
    std::uint64_t plane = 0;
    std::uint64_t row = 0;
    std::uint64_t scaled = 0;
    std::uint64_t index = 0;
    if (__builtin_mul_overflow(dz, ny(), &plane) || __builtin_add_overflow(dy, plane, &row) ||
        __builtin_mul_overflow(nx(), row, &scaled) || __builtin_add_overflow(dx, scaled, &index)) {
      return std::nullopt;
    }
    return index;
  }

  // The grid point at position n; nothing when n >= nx*ny*nz. When the
  // element count exceeds 64 bits every n has a grid point.
  std::optional<PointI64> index_to_gridpoint(std::uint64_t n) const {
    const std::uint64_t x_len = nx();
    const std::uint64_t y_len = ny();
    std::uint64_t plane = 0;
    std::uint64_t count = 0;
    const bool plane_overflows = __builtin_mul_overflow(x_len, y_len, &plane);
    const bool count_overflows = plane_overflows || __builtin_mul_overflow(plane, nz(), &count);
    if (!count_overflows && n >= count) return std::nullopt;
    // n < count, so neither divisor below is zero.
    const std::uint64_t z = plane_overflows ? 0 : n / plane;
    const std::uint64_t r = plane_overflows ? n : n % plane;
    return PointI64{wrapping_add(lower.x, r % x_len), wrapping_add(lower.y, r / x_len), wrapping_add(lower.z, z)};
  }

  // The overlap: lower the component-wise maximum, upper the minimum;
  // nothing unless lower < upper on all three axes.
  std::optional<GridBound> intersection(const GridBound& other) const;
  // One bound covering both, when there is one: two bounds equal on two
  // axes merge along the third (a gap between them is included), a bound
  // containing the other gives itself. Nothing otherwise.
  std::optional<GridBound> union_with(const GridBound& other) const;
  // The part of this bound outside `other`, when that part is one bound.
  std::optional<GridBound> difference(const GridBound& other) const;

  // Near-cubic sizes (x, y, z) whose product approximates n: 1000 gives
  // (10, 10, 10), 1001 (11, 10, 10), 1200 (11, 11, 10), 0 (0, 0, 0).
  static std::array<std::uint64_t, 3> get_optimal_size(std::uint64_t n);

  // The real-space box of the bound: corner ((origin + lower.x*u) +
  // lower.y*v) + lower.z*w, edges nx*u, ny*v, nz*w.
  BoundingBox get_bbox(const Point& origin, const GridOrientation& orientation) const;
  // The same box in exact decimals. Fails for a NaN or infinite origin or
  // axis component, which has no exact value.
  Outcome<BigBoundingBox> get_big_bbox(const Point& origin, const GridOrientation& orientation) const;
  // The x-y footprint as a closed ring of five points, c, c + nx*u,
  // (c + nx*u) + ny*v, c + ny*v, c (c the box corner), with k = 3.
  ConcaveHull get_concave_hull(const Point& origin, const GridOrientation& orientation) const;
  // The bound spanned by the grid points of the box's eight corners
  // (`real_point_to_grid_point`): lower the smallest, upper the largest of
  // them, so a box from grid point 0 to 10 gives [0, 10).
  static GridBound from_bbox(const Point& origin, const GridOrientation& orientation, const BoundingBox& box);

 private:
  static std::uint64_t abs_diff(std::int64_t a, std::int64_t b) {
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    return a < b ? ub - ua : ua - ub;
  }
  static std::int64_t wrapping_add(std::int64_t a, std::uint64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + b);
  }
};

// `GridBound { lower: Point { x: 0, y: 0, z: 0 }, upper: Point { x: 10, y: 20, z: 5 } }`.
std::string debug_string(const GridBound& bound);
// `Point { x: 0, y: 0, z: 0 }`.
std::string debug_string(const PointI64& point);

}  // namespace qvo::geometry
