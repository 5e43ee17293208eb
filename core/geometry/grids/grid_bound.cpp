#include "core/geometry/grids/grid_bound.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/base/log.h"
#include "core/geometry/common/concave_hull.h"

namespace qvo::geometry {

namespace {

constexpr std::string_view kTarget = "qvo_geometry::grids::grid_bounds";

std::int64_t& axis_of(PointI64& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }
std::int64_t axis_of(const PointI64& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

// The axes (x = 0, y = 1, z = 2) on which a and b differ, and how many.
struct Differing {
  int count = 0;
  int first = -1;
};
Differing differing_axes(const PointI64& a, const PointI64& b) {
  Differing d;
  for (int axis = 0; axis < 3; ++axis) {
    if (axis_of(a, axis) != axis_of(b, axis)) {
      if (d.count++ == 0) d.first = axis;
    }
  }
  return d;
}

// Whether the x, y or z ranges (lower and upper) of two bounds are equal.
bool same_range(const GridBound& a, const GridBound& b, int axis) {
  return axis_of(a.lower, axis) == axis_of(b.lower, axis) && axis_of(a.upper, axis) == axis_of(b.upper, axis);
}

bool holds(const GridBound& outer, const GridBound& inner) {
  return outer.lower.x <= inner.lower.x && outer.lower.y <= inner.lower.y && outer.lower.z <= inner.lower.z &&
         outer.upper.x >= inner.upper.x && outer.upper.y >= inner.upper.y && outer.upper.z >= inner.upper.z;
}

// Products of sizes near the cube root of a 64-bit count can pass 2^64.
__extension__ typedef unsigned __int128 Wide;

// |a - b| without wrapping.
Wide wide_abs_diff(Wide a, Wide b) { return a < b ? b - a : a - b; }

}  // namespace

std::optional<GridBound> GridBound::intersection(const GridBound& other) const {
  const GridBound result{
      {std::max(lower.x, other.lower.x), std::max(lower.y, other.lower.y), std::max(lower.z, other.lower.z)},
      {std::min(upper.x, other.upper.x), std::min(upper.y, other.upper.y), std::min(upper.z, other.upper.z)}};
  if (result.lower.x < result.upper.x && result.lower.y < result.upper.y && result.lower.z < result.upper.z) {
    return result;
  }
  return std::nullopt;
}

std::optional<GridBound> GridBound::union_with(const GridBound& other) const {
  // Equal on the two other axes: merge along `axis`, gap included.
  for (int axis = 0; axis < 3; ++axis) {
    if (same_range(*this, other, (axis + 1) % 3) && same_range(*this, other, (axis + 2) % 3)) {
      GridBound merged = *this;
      axis_of(merged.lower, axis) = std::min(axis_of(lower, axis), axis_of(other.lower, axis));
      axis_of(merged.upper, axis) = std::max(axis_of(upper, axis), axis_of(other.upper, axis));
      return merged;
    }
  }
  if (holds(*this, other)) return *this;
  if (holds(other, *this)) return other;
  return std::nullopt;
}

std::optional<GridBound> GridBound::difference(const GridBound& other) const {
  const Differing lowers = differing_axes(lower, other.lower);
  if (lowers.count == 1) {
    const int a = lowers.first;
    if (axis_of(upper, (a + 1) % 3) != axis_of(other.upper, (a + 1) % 3) ||
        axis_of(upper, (a + 2) % 3) != axis_of(other.upper, (a + 2) % 3)) {
      return std::nullopt;
    }
    GridBound rest = *this;
    if (axis_of(lower, a) < axis_of(other.lower, a)) {
      // The part before `other`; a part beyond its end is dropped.
      axis_of(rest.upper, a) = std::min(axis_of(other.lower, a), axis_of(upper, a));
      return rest;
    }
    if (axis_of(upper, a) <= axis_of(other.upper, a)) return std::nullopt;
    axis_of(rest.lower, a) = std::max(axis_of(other.upper, a), axis_of(lower, a));
    return rest;
  }
  if (lowers.count == 0) {
    const Differing uppers = differing_axes(upper, other.upper);
    if (uppers.count != 1) return std::nullopt;
    const int a = uppers.first;
    if (axis_of(upper, a) <= axis_of(other.upper, a)) return std::nullopt;
    GridBound rest = *this;
    axis_of(rest.lower, a) = std::max(axis_of(other.upper, a), axis_of(lower, a));
    return rest;
  }
  return std::nullopt;
}

std::array<std::uint64_t, 3> GridBound::get_optimal_size(std::uint64_t n) {
  // The trial products such as (c + 1)^3 can pass 2^64 for counts near the
  // top of the range: they are formed in 128 bits.
  const std::uint64_t c = saturating_u64(std::floor(std::cbrt(static_cast<double>(n))));
  const Wide wn = n;
  const Wide wc = c;
  const Wide x = wc * wc * wc < wn ? wc + 1 : wc;
  Wide y = wc;
  if (wn > wc * wc * x && wide_abs_diff(wn, (wc + 1) * wc * x) < wide_abs_diff(wn, wc * wc * x)) y = wc + 1;
  Wide z = wc;
  if (wn > x * y * wc && wide_abs_diff(wn, x * y * (wc + 1)) < wide_abs_diff(wn, x * y * wc)) z = wc + 1;
  // c is at most the cube root of 2^64, so c + 1 fits 64 bits.
  return {static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), static_cast<std::uint64_t>(z)};
}

BoundingBox GridBound::get_bbox(const Point& origin, const GridOrientation& orientation) const {
  return {orientation.grid_point_to_real_point(origin, lower), orientation.u_direction * static_cast<double>(nx()),
          orientation.v_direction * static_cast<double>(ny()), orientation.w_direction * static_cast<double>(nz())};
}

Outcome<BigBoundingBox> GridBound::get_big_bbox(const Point& origin, const GridOrientation& orientation) const {
  auto corner = orientation.grid_point_to_real_big_point(origin, lower);
  if (!corner) return unexpected(std::move(corner).error());
  // The axes are finite here: the corner needed their exact values too.
  auto edge = [](const Vec3& axis, std::uint64_t extent) {
    return *to_exact_vec(axis) * Decimal(mpz_class(static_cast<unsigned long>(extent)), 0);
  };
  static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
  return BigBoundingBox{std::move(*corner), edge(orientation.u_direction, nx()), edge(orientation.v_direction, ny()),
                        edge(orientation.w_direction, nz())};
}

ConcaveHull GridBound::get_concave_hull(const Point& origin, const GridOrientation& orientation) const {
  const Point c = orientation.grid_point_to_real_point(origin, lower);
  const Vec3& u = orientation.u_direction;
  const Vec3& v = orientation.v_direction;
  const auto x_len = static_cast<double>(nx());
  const auto y_len = static_cast<double>(ny());
  const Point2 start{c.x, c.y};
  const Point2 along_u{c.x + x_len * u.u, c.y + x_len * u.v};
  const Point2 far{along_u.x + y_len * v.u, along_u.y + y_len * v.v};
  const Point2 along_v{c.x + y_len * v.u, c.y + y_len * v.v};
  return ConcaveHull{{start, along_u, far, along_v, start}, 3};
}

GridBound GridBound::from_bbox(const Point& origin, const GridOrientation& orientation, const BoundingBox& box) {
  QVO_DEBUG(kTarget, "Origin: " + debug_string(origin));
  QVO_DEBUG(kTarget, "Orientation: " + debug_string(orientation));
  QVO_DEBUG(kTarget, "BBox: " + debug_string(box));
  const Point& o = box.o;
  const std::array<Point, 8> corners{o,
                                     o + box.u,
                                     o + box.v,
                                     o + box.w,
                                     (o + box.u) + box.v,
                                     (o + box.u) + box.w,
                                     (o + box.w) + box.v,
                                     ((o + box.u) + box.v) + box.w};
  std::array<PointI64, 8> grid{};
  for (std::size_t n = 0; n < corners.size(); ++n) {
    grid[n] = orientation.real_point_to_grid_point(origin, corners[n]);
    QVO_TRACE(kTarget, fmt::format("E{}: {}", n + 1, debug_string(grid[n])));
  }
  std::array<std::int64_t, 8> xs{};
  std::array<std::int64_t, 8> ys{};
  std::array<std::int64_t, 8> zs{};
  for (std::size_t n = 0; n < grid.size(); ++n) {
    xs[n] = grid[n].x;
    ys[n] = grid[n].y;
    zs[n] = grid[n].z;
  }
  QVO_TRACE(kTarget, fmt::format("X: {}", xs));
  QVO_TRACE(kTarget, fmt::format("Y: {}", ys));
  QVO_TRACE(kTarget, fmt::format("Z: {}", zs));
  const auto [x_lo, x_hi] = std::minmax_element(xs.begin(), xs.end());
  const auto [y_lo, y_hi] = std::minmax_element(ys.begin(), ys.end());
  const auto [z_lo, z_hi] = std::minmax_element(zs.begin(), zs.end());
  return {{*x_lo, *y_lo, *z_lo}, {*x_hi, *y_hi, *z_hi}};
}

std::string debug_string(const PointI64& point) {
  return fmt::format("Point {{ x: {}, y: {}, z: {} }}", point.x, point.y, point.z);
}

std::string debug_string(const GridBound& bound) {
  return fmt::format("GridBound {{ lower: {}, upper: {} }}", debug_string(bound.lower), debug_string(bound.upper));
}

}  // namespace qvo::geometry
