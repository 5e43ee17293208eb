#include "core/geometry/primitives/intersections.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "core/geometry/primitives/tolerances.h"

namespace qvo::geometry {
namespace {

using tolerance::near_zero;

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool finite(const Vec3& v) { return std::isfinite(v.u) && std::isfinite(v.v) && std::isfinite(v.w); }
bool finite(const Plane& plane) { return finite(plane.normal) && std::isfinite(plane.d); }
bool finite(const Ray3& ray) { return finite(ray.origin) && finite(ray.direction); }

// A list of cut points with room for N: the distinct points of one
// primitive's edges. For finite coordinates a triangle gives at most three
// and a tetrahedron four; a side value that overflows can give more, which
// is stopped at N.
template <std::size_t N>
struct CutPoints {
  std::array<Point, N> points{};
  std::size_t count = 0;

  void insert_new(const Point& p) {
    if (ulp_contained(p, std::span<const Point>(points.data(), count))) return;
    if (count < N) points[count] = p;
    ++count;
  }
  void insert_cut(const Plane& plane, const Segment3& segment) {
    const auto cut = intersection(segment, plane);
    if (const auto* point = std::get_if<SegmentPlaneIntersection::Point>(&cut.value)) {
      insert_new(point->point);
    } else if (std::holds_alternative<SegmentPlaneIntersection::InPlane>(cut.value)) {
      insert_new(segment.origin);
      insert_new(segment.destination);
    }
  }
};

// The sort key of a quadrilateral's corner around the centroid: the
// quadrant of (sine, cosine) and their 32-bit quotient. Signed zeros count
// as +0, so a corner at a right angle to the first sorts at the end of its
// quadrant; an undefined quotient (both terms zero: a corner at the
// centroid) sorts after every number of its quadrant.
struct CornerKey {
  int quadrant = 1;
  float quotient = 0;

  bool operator<(const CornerKey& other) const {
    if (quadrant != other.quadrant) return quadrant < other.quadrant;
    if (std::isnan(quotient)) return false;
    return quotient < other.quotient || std::isnan(other.quotient);
  }
};

CornerKey corner_key(const Point& centroid, const Vec3& r, const Vec3& normal, const Point& p) {
  const Vec3 v = centroid - p;
  const float sine = static_cast<float>(dot(normal, cross(r, v))) + 0.0f;
  const float cosine = static_cast<float>(dot(r, v)) + 0.0f;
  int quadrant = 1;
  if (sine >= 0) {
    quadrant = cosine >= 0 ? 1 : 2;
  } else {
    quadrant = cosine < 0 ? 3 : 4;
  }
  return {quadrant, sine / cosine};
}

// p0 first, then p1..p3 by the corner key (insertion sort, stable).
std::array<Point, 4> order_quadrilateral(std::array<Point, 4> p, const Vec3& normal) {
  const Point centroid{((((0.0 + p[0].x) + p[1].x) + p[2].x) + p[3].x) * 0.25,
                       ((((0.0 + p[0].y) + p[1].y) + p[2].y) + p[3].y) * 0.25,
                       ((((0.0 + p[0].z) + p[1].z) + p[2].z) + p[3].z) * 0.25};
  const Vec3 r = centroid - p[0];
  std::array<CornerKey, 4> keys{};
  for (std::size_t i = 1; i < 4; ++i) keys[i] = corner_key(centroid, r, normal, p[i]);
  for (std::size_t i = 2; i < 4; ++i) {
    for (std::size_t j = i; j > 1 && keys[j] < keys[j - 1]; --j) {
      std::swap(keys[j], keys[j - 1]);
      std::swap(p[j], p[j - 1]);
    }
  }
  return p;
}

}  // namespace

SegmentPlaneIntersection intersection(const Segment3& segment, const Plane& plane) {
  using R = SegmentPlaneIntersection;
  if (!finite(segment.origin) || !finite(segment.destination) || !finite(plane)) return {R::None{}};
  const double so = plane.side_value(segment.origin);
  const double sd = plane.side_value(segment.destination);
  if ((so > 0 && sd > 0) || (so < 0 && sd < 0)) return {R::None{}};
  const bool origin_on = near_zero(so);
  const bool destination_on = near_zero(sd);
  if (origin_on && destination_on) return {R::InPlane{}};
  if (origin_on) return {R::Point{segment.origin}};
  if (destination_on) return {R::Point{segment.destination}};
  const Point& o = segment.origin;
  const Point& d = segment.destination;
  const double den = so - sd;
  const Point crossing{d.x + (sd * (d.x - o.x)) / den, d.y + (sd * (d.y - o.y)) / den, d.z + (sd * (d.z - o.z)) / den};
  // Side values that overflowed give no point.
  if (!finite(crossing)) return {R::None{}};
  return {R::Point{crossing}};
}

std::optional<Point> intersection(const Triangle3& triangle, const Ray3& ray) {
  if (!finite(triangle.a) || !finite(triangle.b) || !finite(triangle.c) || !finite(ray)) return std::nullopt;
  const Vec3 e1 = triangle.b - triangle.a;
  const Vec3 e2 = triangle.c - triangle.a;
  const Vec3 h = cross(ray.direction, e2);
  const double det = dot(e1, h);
  if (near_zero(det)) return std::nullopt;
  const double f = 1.0 / det;
  const Vec3 s = ray.origin - triangle.a;
  const double u = f * dot(s, h);
  if (u < 0 || u > 1) return std::nullopt;
  const Vec3 q = cross(s, e1);
  const double v = f * dot(ray.direction, q);
  if (v < 0 || u + v > 1) return std::nullopt;
  const double t = f * dot(e2, q);
  if (near_zero(t)) return ray.origin;
  if (!(t > 0)) return std::nullopt;
  const Point hit = ray.origin + ray.direction * t;
  if (!finite(hit)) return std::nullopt;
  return hit;
}

TrianglePlaneIntersection intersection(const Triangle3& triangle, const Plane& plane) {
  using R = TrianglePlaneIntersection;
  if (!finite(triangle.a) || !finite(triangle.b) || !finite(triangle.c) || !finite(plane)) return {R::None{}};
  CutPoints<6> cuts;
  cuts.insert_cut(plane, {triangle.a, triangle.b});
  cuts.insert_cut(plane, {triangle.a, triangle.c});
  cuts.insert_cut(plane, {triangle.b, triangle.c});
  switch (cuts.count) {
    case 1:
      return {R::Point{cuts.points[0]}};
    case 2:
      return {R::Segment{{cuts.points[0], cuts.points[1]}}};
    case 3:
      return {R::Triangle{}};
    default:
      return {R::None{}};
  }
}

TetrahedronPlaneIntersection intersection(const Tetrahedron3& tetrahedron, const Plane& plane) {
  using R = TetrahedronPlaneIntersection;
  const auto& [a, b, c, d] = tetrahedron;
  if (!finite(a) || !finite(b) || !finite(c) || !finite(d) || !finite(plane)) return {R::None{}};
  CutPoints<12> cuts;
  cuts.insert_cut(plane, {a, b});
  cuts.insert_cut(plane, {a, c});
  cuts.insert_cut(plane, {a, d});
  cuts.insert_cut(plane, {b, c});
  cuts.insert_cut(plane, {b, d});
  cuts.insert_cut(plane, {c, d});
  const auto& p = cuts.points;
  switch (cuts.count) {
    case 1:
      return {R::Point{p[0]}};
    case 2:
      return {R::Segment{{p[0], p[1]}}};
    case 3:
      return {R::Triangle{{p[0], p[1], p[2]}}};
    case 4:
      return {R::Quadrilateral{order_quadrilateral({p[0], p[1], p[2], p[3]}, plane.normal)}};
    default:
      return {R::None{}};
  }
}

TetrahedronRayIntersection intersection(const Tetrahedron3& tetrahedron, const Ray3& ray) {
  using R = TetrahedronRayIntersection;
  const auto& [a, b, c, d] = tetrahedron;
  if (!finite(a) || !finite(b) || !finite(c) || !finite(d) || !finite(ray)) return {R::None{}};
  const std::array<std::optional<Plane>, 4> faces{Plane::from_points(b, c, d), Plane::from_points(a, c, d),
                                                  Plane::from_points(a, b, d), Plane::from_points(a, b, c)};
  const std::array<Point, 4> opposite{a, b, c, d};
  double t_enter = 0;
  double t_exit = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < 4; ++i) {
    if (!faces[i]) return {R::None{}};
  }
  for (std::size_t i = 0; i < 4; ++i) {
    // The inside on the negative side of every face.
    const Plane face = faces[i]->orient(opposite[i]);
    const double q = dot(face.normal, ray.direction);
    const double s = face.side_value(ray.origin);
    if (near_zero(q)) {
      if (s > 0) return {R::None{}};
    } else {
      const double t = (0.0 - s) / q;
      if (q < 0) {
        if (t > t_enter) t_enter = t;
      } else if (t < t_exit) {
        t_exit = t;
      }
    }
    if (t_enter > t_exit) return {R::None{}};
  }
  const Point entry = ray.origin + ray.direction * t_enter;
  if (ulp_equal(t_enter, t_exit)) return {R::Point{entry}};
  return {R::Segment{{entry, ray.origin + ray.direction * t_exit}}};
}

void insert_new_point(std::vector<Point>& points, const Point& p) {
  if (!ulp_contained(p, points)) points.push_back(p);
}

void insert_plane_segment_isec_result(std::vector<Point>& points, const Plane& plane, const Segment3& segment) {
  const auto cut = intersection(segment, plane);
  if (const auto* point = std::get_if<SegmentPlaneIntersection::Point>(&cut.value)) {
    insert_new_point(points, point->point);
  } else if (std::holds_alternative<SegmentPlaneIntersection::InPlane>(cut.value)) {
    insert_new_point(points, segment.origin);
    insert_new_point(points, segment.destination);
  }
}

}  // namespace qvo::geometry
