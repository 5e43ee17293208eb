#include "core/geometry/grids/grid_orientation.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/base/log.h"
#include "core/base/number_text.h"
#include "core/base/float_compare.h"
#include "core/geometry/primitives/bounding_box.h"
#include "core/geometry/common/property_container_types.h"
#include "core/geometry/errors/error.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/primitives/point_json.h"
#include "core/geometry/primitives/tolerances.h"

namespace qvo::geometry {

namespace {

constexpr std::string_view kTarget = "qvo_geometry::grids::grid_orientation";

// Two unit vectors within this of the same or the opposite direction are
// parallel.
constexpr double kParallelTolerance = 1e-7;
// A fractional grid coordinate this close below an integer snaps up to it.
constexpr double kSnapTolerance = 1e-6;

ErrorReport invalid_orientation(const Vec3& u, const Vec3& v, const Vec3& w) {
  return geometry::error_report(Error(Error::InvalidGridOrientation{{u, v, w}}));
}

// v / sqrt((x*x + y*y) + z*z).
Vec3 unit(const Vec3& v) {
  const double length = std::sqrt(v.u * v.u + v.v * v.v + v.w * v.w);
  return v / length;
}

bool parallel(const Vec3& a, const Vec3& b) {
  const double d = dot(a, b);
  return std::fabs(d - 1.0) < kParallelTolerance || std::fabs(d + 1.0) < kParallelTolerance;
}

// Snaps a fractional grid coordinate: up to the integer above when within
// one millionth below it, else toward zero.
std::int64_t snap(double c) {
  const double up = std::ceil(c);
  return saturating_i64(up - c < kSnapTolerance ? up : std::trunc(c));
}

std::string point_fields(double x, double y, double z) {
  return fmt::format("({}, {}, {})", format_double(x, NumberStyle::Debug), format_double(y, NumberStyle::Debug),
                     format_double(z, NumberStyle::Debug));
}

}  // namespace

Outcome<GridOrientation> GridOrientation::create(const Vec3& u, const Vec3& v, const Vec3& w) {
  QVO_TRACE(kTarget, "new grid orientation", log::field("u", log::shown(debug_string(u))),
            log::field("v", log::shown(debug_string(v))), log::field("w", log::shown(debug_string(w))));
  if (tolerance::is_zero_vector(u) || tolerance::is_zero_vector(v) || tolerance::is_zero_vector(w)) {
    return unexpected(invalid_orientation(u, v, w));
  }
  const Vec3 nu = unit(u);
  const Vec3 nv = unit(v);
  const Vec3 nw = unit(w);
  if (parallel(nu, nv) || parallel(nu, nw) || parallel(nv, nw)) return unexpected(invalid_orientation(u, v, w));
  return GridOrientation{u, v, w};
}

GridOrientation GridOrientation::from_bounding_box(const BoundingBox& box, const GridBound& bound) {
  const auto nx = static_cast<double>(bound.nx());
  const auto ny = static_cast<double>(bound.ny());
  const auto nz = static_cast<double>(bound.nz());
  return {box.u / nx, box.v / ny, box.w / nz};
}

Point GridOrientation::grid_point_to_real_point(const Point& origin, const PointI64& grid_point) const {
  const auto i = static_cast<double>(grid_point.x);
  const auto j = static_cast<double>(grid_point.y);
  const auto k = static_cast<double>(grid_point.z);
  const Vec3& u = u_direction;
  const Vec3& v = v_direction;
  const Vec3& w = w_direction;
  return {((origin.x + i * u.u) + j * v.u) + k * w.u, ((origin.y + i * u.v) + j * v.v) + k * w.v,
          ((origin.z + i * u.w) + j * v.w) + k * w.w};
}

Outcome<ExactPoint> GridOrientation::grid_point_to_real_big_point(const Point& origin,
                                                                  const PointI64& grid_point) const {
  auto point = to_exact_point(origin);
  if (!point) return unexpected(std::move(point).error().context("The grid origin has no exact value"));
  auto u = to_exact_vec(u_direction);
  auto v = to_exact_vec(v_direction);
  auto w = to_exact_vec(w_direction);
  for (auto* axis : {&u, &v, &w}) {
    if (!*axis) return unexpected(std::move(*axis).error().context("A grid axis has no exact value"));
  }
  big_convert_helper(*point, std::move(*u), grid_point.x);
  big_convert_helper(*point, std::move(*v), grid_point.y);
  big_convert_helper(*point, std::move(*w), grid_point.z);
  return std::move(*point);
}

Point GridOrientation::real_point_to_grid_point_unrounded(const Point& origin, const Point& point) const {
  // The matrix with columns u, v, w has the determinant of its transpose,
  // whose rows are u, v, w.
  const Vec3 d = point - origin;
  const double det = determinant(u_direction, v_direction, w_direction);
  const Point result{determinant(d, v_direction, w_direction) / det, determinant(u_direction, d, w_direction) / det,
                     determinant(u_direction, v_direction, d) / det};
  QVO_TRACE(kTarget, "fractional grid coordinates", log::field("a", result.x), log::field("b", result.y),
            log::field("c", result.z));
  return result;
}

PointI64 GridOrientation::real_point_to_grid_point(const Point& origin, const Point& point) const {
  const Point c = real_point_to_grid_point_unrounded(origin, point);
  const PointI64 result{snap(c.x), snap(c.y), snap(c.z)};
  QVO_TRACE(kTarget, "grid point of a real point", log::field("unrounded", log::shown(point_fields(c.x, c.y, c.z))),
            log::field("truncated", log::shown(point_fields(std::trunc(c.x), std::trunc(c.y), std::trunc(c.z)))),
            log::field("result", log::shown(debug_string(result))));
  return result;
}

Outcome<GridOrientation> GridOrientation::inverse_transform() const {
  const Vec3& u = u_direction;
  const Vec3& v = v_direction;
  const Vec3& w = w_direction;
  const double det = determinant(u, v, w);
  // No inverse: the axes lie in one plane. Dividing would fill the result
  // with infinities and NaN that look like an orientation.
  if (det == 0.0) {
    return unexpected(invalid_orientation(u, v, w).context("The grid axes lie in one plane and have no inverse"));
  }
  // The rows of the inverse are the cross products of the columns (v x w,
  // w x u, u x v) divided by the determinant; the axes of the result are
  // its columns.
  const Vec3 r0 = cross(v, w) / det;
  const Vec3 r1 = cross(w, u) / det;
  const Vec3 r2 = cross(u, v) / det;
  return GridOrientation{{r0.u, r1.u, r2.u}, {r0.v, r1.v, r2.v}, {r0.w, r1.w, r2.w}};
}

bool GridOrientation::approx_eq(const GridOrientation& other) const {
  using ::qvo::helper::floats::approx_eq;
  const std::array<const Vec3*, 3> mine{&u_direction, &v_direction, &w_direction};
  const std::array<const Vec3*, 3> theirs{&other.u_direction, &other.v_direction, &other.w_direction};
  for (std::size_t n = 0; n < 3; ++n) {
    const Vec3& a = *mine[n];
    const Vec3& b = *theirs[n];
    if (!approx_eq(a.u, b.u) || !approx_eq(a.v, b.v) || !approx_eq(a.w, b.w)) return false;
  }
  return true;
}

std::string debug_string(const GridOrientation& orientation) {
  return fmt::format("GridOrientation {{ u_direction: {}, v_direction: {}, w_direction: {} }}",
                     debug_string(orientation.u_direction), debug_string(orientation.v_direction),
                     debug_string(orientation.w_direction));
}

void to_json(nlohmann::json& j, const GridOrientation& orientation) {
  j = nlohmann::json::object();
  j["u_direction"] = nlohmann::json(orientation.u_direction);
  j["v_direction"] = nlohmann::json(orientation.v_direction);
  j["w_direction"] = nlohmann::json(orientation.w_direction);
}

void from_json(const nlohmann::json& j, GridOrientation& orientation) {
  GridOrientation read;
  read.u_direction = j.at("u_direction").get<Vec3>();
  read.v_direction = j.at("v_direction").get<Vec3>();
  read.w_direction = j.at("w_direction").get<Vec3>();
  orientation = read;
}

nlohmann::json grid_orientation_schema() {
  static constexpr std::array<SchemaProperty, 3> kAxes{{
      {"u_direction", "The direction of the first axis of the grid coordinate system\nnormalized to one cell"},
      {"v_direction", "The direction of the second axis of the grid coordinate system\nnormalized to one cell"},
      {"w_direction", "The direction of the third axis of the grid coordinate system\nnormalized to one cell"},
  }};
  const nlohmann::json vector = object_schema(vec3_schema<double>());
  nlohmann::json properties = nlohmann::json::object();
  nlohmann::json required = nlohmann::json::array();
  for (const SchemaProperty& axis : kAxes) {
    nlohmann::json schema = vector;
    schema["description"] = axis.description;
    properties[std::string(axis.name)] = std::move(schema);
    required.push_back(axis.name);
  }
  return {{"$schema", "http://json-schema.org/draft-07/schema#"},
          {"title", kGridOrientationSchemaName},
          {"description", "Representation of the orientation of the coordinate system of a regular grid"},
          {"type", "object"},
          {"properties", std::move(properties)},
          {"required", std::move(required)}};
}

std::optional<Point> elevation_grid_point(const Point& origin, const GridOrientation& orientation,
                                          std::uint64_t row_length, std::uint64_t i, std::uint64_t j,
                                          const BufferedPropertyValues<double>& values) {
  std::uint64_t row_start = 0;
  std::uint64_t index = 0;
  if (__builtin_mul_overflow(row_length, j, &row_start) || __builtin_add_overflow(row_start, i, &index)) {
    throw std::out_of_range(
        fmt::format("elevation grid node ({}, {}) with {} nodes per row has no index", i, j, row_length));
  }
  // Throws std::out_of_range for an index beyond the values.
  if (values.is_missing(index)) return std::nullopt;
  const auto fi = static_cast<double>(i);
  const auto fj = static_cast<double>(j);
  const Vec3& u = orientation.u_direction;
  const Vec3& v = orientation.v_direction;
  return Point{(origin.x + fi * u.u) + fj * v.u, (origin.y + fi * u.v) + fj * v.v, values.values()[index]};
}

bool quadrilateral_distance_ad_is_shorter(const Point& a, const Point& b, const Point& c, const Point& d) {
  const Point m1{(a.x + d.x) * 0.5, (a.y + d.y) * 0.5, (a.z + d.z) * 0.5};
  const Point m2{(b.x + c.x) * 0.5, (b.y + c.y) * 0.5, (b.z + c.z) * 0.5};
  if (m1.x == m2.x && m1.y == m2.y && m1.z == m2.z) return false;
  const Point g{(((a.x + b.x) + c.x) + d.x) * 0.25, (((a.y + b.y) + c.y) + d.y) * 0.25,
                (((a.z + b.z) + c.z) + d.z) * 0.25};
  const double ad = std::fabs(m1.z - g.z) + (std::fabs(m1.y - g.y) + std::fabs(m1.x - g.x));
  if (::qvo::helper::floats::approx_eq(ad, 0.0)) return false;
  const double bc = std::fabs(m2.z - g.z) + (std::fabs(m2.y - g.y) + std::fabs(m2.x - g.x));
  return ad > bc;
}

void big_convert_helper(ExactPoint& point, ExactVec3 axis, std::int64_t index) {
  const Decimal n(index);
  point.x = point.x + axis.u * n;
  point.y = point.y + axis.v * n;
  point.z = point.z + axis.w * n;
}

}  // namespace qvo::geometry
