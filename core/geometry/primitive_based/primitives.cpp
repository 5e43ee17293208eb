#include "core/geometry/primitive_based/primitives.h"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "core/geometry/primitives/plane.h"
#include "core/geometry/primitives/tolerances.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {
namespace {

template <Primitive P>
Outcome<Vec3> no_normal() {
  return qvo::unexpected(ErrorReport(fmt::format("A {} has no normal", PrimitiveTraits<P>::kName)));
}

}  // namespace

namespace detail {

const Point& corner_point(std::span<const Point> points, std::uint64_t index) {
  if (index >= points.size()) {
    throw std::out_of_range(
        fmt::format("index out of bounds: the len is {} but the index is {}", points.size(), index));
  }
  return points[static_cast<std::size_t>(index)];
}

}  // namespace detail

Outcome<Vec3> normal(const Triangle& triangle, std::span<const Point> points) {
  const Point& a = detail::corner_point(points, triangle.vertices[0]);
  const Point& b = detail::corner_point(points, triangle.vertices[1]);
  const Point& c = detail::corner_point(points, triangle.vertices[2]);
  const Vec3 n = cross(b - a, c - a);
  // Strictly below 2^-52 on every axis; a NaN component is not small.
  if (tolerance::is_zero_vector(n)) {
    return qvo::unexpected(geometry::error_report(Error::DegeneratedTriangle{triangle, {a, b, c}}));
  }
  return n;
}

Outcome<Vec3> normal(const LineSegment& /*segment*/, std::span<const Point> /*points*/) {
  return no_normal<LineSegment>();
}

Outcome<Vec3> normal(const Tetrahedron& /*tetrahedron*/, std::span<const Point> /*points*/) {
  return no_normal<Tetrahedron>();
}

std::optional<bool> Tetrahedron::contains_point(std::span<const Point> corners, const Point& point) {
  if (corners.size() < 4) {
    throw std::out_of_range(fmt::format("a tetrahedron needs four corners, got {}", corners.size()));
  }
  const Point& p0 = corners[0];
  const Point& p1 = corners[1];
  const Point& p2 = corners[2];
  const Point& p3 = corners[3];
  const std::optional<Plane> faces[4] = {Plane::from_points(p0, p2, p1), Plane::from_points(p0, p1, p3),
                                         Plane::from_points(p1, p2, p3), Plane::from_points(p0, p3, p2)};
  for (const auto& face : faces) {
    if (!face) return std::nullopt;
  }
  for (const auto& face : faces) {
    if (face->side(point) == PlaneSide::Below) return false;
  }
  return true;
}

std::vector<Tetrahedron> Tetrahedron::split_cuboid_into_tetras(std::span<const std::uint64_t> corners,
                                                               bool six_around_diagonal) {
  if (corners.size() < 8) {
    throw std::out_of_range(fmt::format("a hexahedral cell needs eight corners, got {}", corners.size()));
  }
  // Corner positions of each tetrahedron; every one has a negative
  // orientation determinant in a right-handed frame.
  static constexpr std::array<std::array<std::uint8_t, 4>, 6> kSix = {{
      {0, 1, 5, 7},
      {0, 5, 4, 7},
      {0, 2, 3, 7},
      {0, 3, 1, 7},
      {0, 4, 6, 7},
      {0, 6, 2, 7},
  }};
  static constexpr std::array<std::array<std::uint8_t, 4>, 5> kFive = {{
      {0, 2, 3, 6},
      {3, 6, 5, 0},
      {0, 4, 6, 5},
      {6, 5, 7, 3},
      {0, 3, 1, 5},
  }};
  const auto build = [&](const auto& table) {
    std::vector<Tetrahedron> out;
    out.reserve(table.size());
    for (const auto& t : table)
      out.push_back(Tetrahedron{{corners[t[0]], corners[t[1]], corners[t[2]], corners[t[3]]}});
    return out;
  };
  return six_around_diagonal ? build(kSix) : build(kFive);
}

std::string debug_string(const LineSegment& segment) {
  return fmt::format("LineSegment {{ vertices: [{}, {}] }}", segment.vertices[0], segment.vertices[1]);
}

std::string debug_string(const Tetrahedron& tetrahedron) {
  return fmt::format("Tetrahedron {{ vertices: [{}, {}, {}, {}] }}", tetrahedron.vertices[0], tetrahedron.vertices[1],
                     tetrahedron.vertices[2], tetrahedron.vertices[3]);
}

}  // namespace qvo::geometry
