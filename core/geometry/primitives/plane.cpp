#include "core/geometry/primitives/plane.h"

#include <cmath>

#include <fmt/format.h>

#include "core/base/number_text.h"
#include "core/geometry/primitives/tolerances.h"

namespace qvo::geometry {
namespace {

// normal.p in the side value's order ((nx*px + ny*py) + nz*pz).
double dot_point(const Vec3& n, const Point& p) { return (n.u * p.x + n.v * p.y) + n.w * p.z; }

}  // namespace

std::string_view to_string(PlaneSide side) {
  switch (side) {
    case PlaneSide::Below:
      return "Below";
    case PlaneSide::On:
      return "On";
    case PlaneSide::Above:
      return "Above";
  }
  return "Above";
}

std::optional<Plane> Plane::from_points(const Point& p1, const Point& p2, const Point& p3) {
  const Vec3 n = cross(p2 - p1, p3 - p1);
  if (tolerance::near_zero(n.u) && tolerance::near_zero(n.v) && tolerance::near_zero(n.w)) return std::nullopt;
  const double k = 1.0 / std::sqrt((n.u * n.u + n.v * n.v) + n.w * n.w);
  const Vec3 normal{n.u * k, n.v * k, n.w * k};
  return Plane{normal, 0.0 - dot_point(normal, p1)};
}

Plane Plane::from_segment_2d(const Segment2& segment) {
  const double dx = segment.destination.x - segment.origin.x;
  const double dy = segment.destination.y - segment.origin.y;
  const double k = 1.0 / std::sqrt(dx * dx + dy * dy);
  const Vec3 normal{dy * k, 0.0 - dx * k, 0.0};
  return Plane{normal, 0.0 - (segment.origin.x * normal.u + segment.origin.y * normal.v)};
}

Point Plane::get_third_coordinate(double x, double y) const {
  return {x, y, (0.0 - ((normal.v * y + normal.u * x) + d)) / normal.w};
}

double Plane::side_value(const Point& p) const { return dot_point(normal, p) + d; }

PlaneSide Plane::side(const Point& p) const {
  const double s = side_value(p);
  if (tolerance::near_zero(s)) return PlaneSide::On;
  if (s < 0) return PlaneSide::Below;
  return PlaneSide::Above;
}

Plane Plane::orient(const Point& p) const {
  const double s = side_value(p);
  if (tolerance::near_zero(s) || s < 0) return *this;
  return Plane{Vec3{0.0 - normal.u, 0.0 - normal.v, 0.0 - normal.w}, 0.0 - d};
}

std::optional<Point> Plane::ray_intersection(const Ray3& ray) const {
  const double q = dot(normal, ray.direction);
  if (q == 0) return std::nullopt;
  const double t = ((0.0 - d) - dot_point(normal, ray.origin)) / q;
  return ray.origin + ray.direction * t;
}

bool is_intersecting(const Plane& plane, const BoundingBox& box) {
  const Point centre = box.o + ((box.u + box.v) + box.w) * 0.5;
  const Vec3& n = plane.normal;
  const double radius =
      (std::fabs(dot(n, box.u * 0.5)) + std::fabs(dot(n, box.v * 0.5))) + std::fabs(dot(n, box.w * 0.5));
  return radius >= std::fabs(dot_point(n, centre) + plane.d);
}

Planes Planes::vertical_planes_from_2d_linestring(std::span<const Point2> points, const BoundingBox& bbox) {
  Planes out{{}, bbox};
  if (points.size() < 2) return out;
  out.planes.reserve(points.size() - 1);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point2& a = points[i];
    const Point2& b = points[i + 1];
    if (auto plane = Plane::from_points({a.x, a.y, 0}, {b.x, b.y, 0}, {b.x, b.y, 1})) {
      out.planes.push_back(*plane);
    }
  }
  return out;
}

Planes Planes::horizontal_plane_from_rectangle_with_height(const Rectangle2& /*rectangle*/, const BoundingBox& bbox,
                                                           double height) {
  return Planes{{Plane{Vec3{0, 0, 1}, 0.0 - height}}, bbox};
}

std::array<Plane, 4> half_spaces_3(const Rectangle2& rectangle) {
  const auto c = rectangle.corners();
  return {Plane::from_segment_2d({c[0], c[1]}), Plane::from_segment_2d({c[1], c[2]}),
          Plane::from_segment_2d({c[2], c[3]}), Plane::from_segment_2d({c[3], c[0]})};
}

std::string debug_string(const Plane& plane) {
  return fmt::format("Plane {{ normal: {}, d: {} }}", debug_string(plane.normal),
                     format_double(plane.d, NumberStyle::Debug));
}

}  // namespace qvo::geometry
