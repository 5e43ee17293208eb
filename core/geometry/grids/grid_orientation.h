// How the integer grid points of a regular grid (voxet, seismic cube,
// elevation grid) sit in real space: three step vectors, one per grid axis.
// Grid point (i, j, k) lies at origin + i*u + j*v + k*w; the origin belongs
// to the grid geometry, so every conversion takes it as an argument.
//
// Each vector is the full real-space extent of one cell along its axis (not
// a unit vector). The axes need not be orthogonal, of equal length or
// right-handed; `create` only makes sure that none is zero and that no two
// point in the same or in opposite directions.
//
// The module also holds the grid functions that build on the orientation:
// the real point of an elevation-grid node, the diagonal that splits a grid
// quadrilateral into triangles, and the exact accumulation behind the
// exact-decimal conversion. Every formula keeps the evaluation order given
// next to it: results are compared bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/error_report.h"
#include "core/geometry/primitives/exact_point.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

struct GridBound;  // grid_bound.h
template <class T>
class BufferedPropertyValues;  // common/property_container_types.h

// --- Saturating float -> integer conversions.
//
// A plain cast of an out-of-range float is undefined behaviour. These give
// 0 for NaN and the type's limit for values beyond its range (infinities
// included); everything else is truncated toward zero.
inline std::int64_t saturating_i64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double; every double below it (and at least -2^63)
  // truncates into the range.
  if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (value < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}
inline std::uint64_t saturating_u64(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

struct GridOrientation {
  // Step from a grid point to the next one along the first axis (i).
  Vec3 u_direction;
  // Along the second axis (j).
  Vec3 v_direction;
  // Along the third axis (k).
  Vec3 w_direction;

  bool operator==(const GridOrientation&) const = default;

  // A checked orientation. Fails with the geometry error
  // `InvalidGridOrientation` holding the three vectors as given when an
  // axis is zero (every component strictly below 2^-52 in size, tested u,
  // v, w) or when two axes are parallel: their unit vectors' dot product
  // within 1e-7 of 1 or of -1 (pairs (u, v), (u, w), (v, w)). Three
  // pairwise non-parallel axes in one plane pass; `inverse_transform`
  // refuses them.
  static Outcome<GridOrientation> create(const Vec3& u, const Vec3& v, const Vec3& w);

  // Unchecked: each edge of the box divided by the bound's extent along
  // that axis. A zero extent gives infinite or NaN components.
  static GridOrientation from_bounding_box(const BoundingBox& box, const GridBound& bound);

  // ((origin + i*u) + j*v) + k*w per coordinate, in doubles.
  Point grid_point_to_real_point(const Point& origin, const PointI64& grid_point) const;
  // The same sum, exactly: origin and axes become the exact decimals of
  // their doubles, then u*i, v*j and w*k are added (`big_convert_helper`).
  // A NaN or infinite origin or axis component has no exact value: the
  // report names it.
  Outcome<ExactPoint> grid_point_to_real_big_point(const Point& origin, const PointI64& grid_point) const;
  // The fractional grid coordinates (a, b, c) with
  // origin + a*u + b*v + c*w = point, by Cramer's rule. A degenerate
  // orientation gives non-finite coordinates.
  Point real_point_to_grid_point_unrounded(const Point& origin, const Point& point) const;
  // Each unrounded coordinate c becomes ceil(c) when ceil(c) - c < 1e-6,
  // else c truncated toward zero; saturating (`saturating_i64`).
  PointI64 real_point_to_grid_point(const Point& origin, const Point& point) const;
  // The orientation whose axes are the columns of the inverse of the
  // matrix with columns u, v, w. Fails (`InvalidGridOrientation`) when the
  // determinant is zero: such axes have no inverse.
  Outcome<GridOrientation> inverse_transform() const;
  // The nine components pairwise within 2.220446049250313e-12, compared in
  // the order u, v, w, each x, y, z.
  bool approx_eq(const GridOrientation& other) const;
};

// `GridOrientation { u_direction: Vec3 { u: 1.0, v: 0.0, w: 0.0 }, ... }`.
std::string debug_string(const GridOrientation& orientation);

// JSON: {"u_direction": {"u", "v", "w"}, "v_direction": ..., "w_direction": ...}.
// Reading needs all three members; a NaN or infinite component is written
// as null and cannot be read back.
void to_json(nlohmann::json& j, const GridOrientation& orientation);
void from_json(const nlohmann::json& j, GridOrientation& orientation);

// The JSON schema of the record, as published with the web-cache
// descriptors: "GridOrientation", identity
// "qvo_geometry::grids::GridOrientation".
inline constexpr std::string_view kGridOrientationSchemaName = "GridOrientation";
inline constexpr std::string_view kGridOrientationSchemaIdentity = "qvo_geometry::grids::GridOrientation";
// The object schema with its three required axes, each the double vector's
// schema with its own description. A self-contained draft-07 document.
nlohmann::json grid_orientation_schema();

// The real point of node (i, j) of an elevation grid whose rows hold
// `row_length` nodes along u: x = (origin.x + i*u.x) + j*v.x, likewise y,
// and z the elevation value at row_length*j + i; nothing when that value is
// missing. Only x and y of the origin and of u and v are used. A node
// beyond the values is a broken invariant of the grid: std::out_of_range.
std::optional<Point> elevation_grid_point(const Point& origin, const GridOrientation& orientation,
                                          std::uint64_t row_length, std::uint64_t i, std::uint64_t j,
                                          const BufferedPropertyValues<double>& values);

// Whether the grid quadrilateral A, B, C, D (A and D opposite corners) is
// better split along A-D. Compares the distances of the two diagonal
// midpoints from the centroid; equal in exact arithmetic, so the answer
// comes from the rounding of exactly these double operations in this order.
bool quadrilateral_distance_ad_is_shorter(const Point& a, const Point& b, const Point& c, const Point& d);

// point += axis * index, exactly, coordinate by coordinate.
void big_convert_helper(ExactPoint& point, ExactVec3 axis, std::int64_t index);

}  // namespace qvo::geometry
