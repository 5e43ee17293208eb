#include "core/geometry/primitives/checks_2d.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/base/log.h"
#include "core/geometry/primitives/bounding_box.h"
#include "core/geometry/primitives/tolerances.h"

namespace qvo::geometry::checks {
namespace {

constexpr std::string_view kTarget = "qvo_geometryhelper::checks";

log::Span info_span(std::string_view name) { return QVO_SPAN(log::Level::Info, kTarget, name); }

// a x b = a.x*b.y - a.y*b.x of the vectors a and b.
double cross2(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// (b - a) x (c - a).
double orient(const Point2& a, const Point2& b, const Point2& c) {
  return cross2(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

bool in_polygon(const Point2& p, std::span<const Point2> ring) {
  return point_in_polygon_calculations(ring, p.x, p.y) != RingPosition::Outside;
}

// The parameters of the crossing of p1-p2 with q1-q2, scaled by den; absent
// for parallel or collinear edges.
struct Crossing {
  double den;
  double t;
  double n;
};
std::optional<Crossing> crossing(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2) {
  const double rx = p2.x - p1.x, ry = p2.y - p1.y;
  const double sx = q2.x - q1.x, sy = q2.y - q1.y;
  const double den = cross2(rx, ry, sx, sy);
  if (den == 0) return std::nullopt;
  const double ex = q1.x - p1.x, ey = q1.y - p1.y;
  return Crossing{den, cross2(ex, ey, sx, sy), cross2(ex, ey, rx, ry)};
}

bool edges_meet(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2) {
  const auto c = crossing(p1, p2, q1, q2);
  if (!c) return false;
  if (c->den > 0) return 0 <= c->t && c->t <= c->den && 0 <= c->n && c->n <= c->den;
  return c->den <= c->t && c->t <= 0 && c->den <= c->n && c->n <= 0;
}

bool edges_cross(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2) {
  const auto c = crossing(p1, p2, q1, q2);
  if (!c) return false;
  if (c->den > 0) return 0 < c->t && c->t < c->den && 0 < c->n && c->n < c->den;
  return c->den < c->t && c->t < 0 && c->den < c->n && c->n < 0;
}

Point2 footprint(const Point& p) { return {p.x, p.y}; }

// The face edges whose footprints the ring's edges are tested against:
// the bottom face's c0-c1, c0-c2, c1-c4, c2-c4 always, the top face's
// c3-c5, c3-c6, c5-c7, c6-c7 for a box that is not axis-aligned.
constexpr std::array<std::pair<int, int>, 8> kFaceEdges{
    {{0, 1}, {0, 2}, {1, 4}, {2, 4}, {3, 5}, {3, 6}, {5, 7}, {6, 7}}};

bool crosses_face_edges(const Point2& a, const Point2& b, const std::array<Point2, 8>& corners, bool both_faces) {
  const std::size_t count = both_faces ? 8 : 4;
  for (std::size_t i = 0; i < count; ++i) {
    const auto [from, to] = kFaceEdges[i];
    if (edges_cross(a, b, corners[from], corners[to])) return true;
  }
  return false;
}

std::pair<double, double> z_extent(const std::array<Point, 8>& corners) {
  double lowest = corners[0].z, highest = corners[0].z;
  for (const Point& c : corners) {
    if (c.z < lowest) lowest = c.z;
    if (c.z > highest) highest = c.z;
  }
  return {lowest, highest};
}

std::array<Point2, 8> footprints(const std::array<Point, 8>& corners) {
  std::array<Point2, 8> out;
  for (std::size_t i = 0; i < 8; ++i) out[i] = footprint(corners[i]);
  return out;
}

bool in_triangle(const BarycentricCoordinates& c) { return c.v >= 0 && c.w >= 0 && c.v + c.w <= 1; }

}  // namespace

std::string_view to_string(RingPosition position) {
  switch (position) {
    case RingPosition::Vertex:
      return "Vertex";
    case RingPosition::Edge:
      return "Edge";
    case RingPosition::Inside:
      return "Inside";
    case RingPosition::Outside:
      return "Outside";
  }
  return "Outside";
}

RingPosition point_in_polygon_calculations(std::span<const Point2> ring, double x, double y) {
  const std::size_t n = ring.size();
  if (n < 3) return RingPosition::Outside;
  std::size_t right = 0;
  std::size_t left = 0;
  // The edges of the ring followed by the one back to its first point.
  for (std::size_t i = 0; i < n; ++i) {
    const Point2& a = ring[i];
    const Point2& b = ring[i + 1 < n ? i + 1 : 0];
    if (a.x == x && a.y == y) return RingPosition::Vertex;
    const bool upwards = (y < a.y) != (y < b.y);
    const bool downwards = (a.y < y) != (b.y < y);
    if (!upwards && !downwards) continue;
    const double c = (b.x - a.x) * ((y - a.y) / (b.y - a.y)) + a.x;
    if (upwards && c > x) ++right;
    if (downwards && c < x) ++left;
  }
  if (right % 2 != left % 2) return RingPosition::Edge;
  return right % 2 == 1 ? RingPosition::Inside : RingPosition::Outside;
}

bool point_in_polygon(const Point2& p, std::span<const Point2> ring) {
  const auto span = info_span("point_in_polygon");
  return in_polygon(p, ring);
}

bool point_strictly_in_polygon(const Point2& p, std::span<const Point2> ring) {
  const auto span = info_span("point_strictly_in_polygon");
  return point_in_polygon_calculations(ring, p.x, p.y) == RingPosition::Inside;
}

bool edges_intersect(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2) {
  const auto span = info_span("edges_intersect");
  return edges_meet(p1, p2, q1, q2);
}

bool edges_intersect_strictly(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2) {
  const auto span = info_span("edges_intersect_strictly");
  return edges_cross(p1, p2, q1, q2);
}

bool edges_intersect_strictly_alternate(const Point2& a1, const Point2& a2, const Point2& b1, const Point2& b2) {
  constexpr double kTolerance = tolerance::kOrientation;
  const double o1 = orient(a1, a2, b2);
  if (std::fabs(o1) < kTolerance) return false;
  const double o2 = orient(a1, a2, b1);
  if (!(o1 * o2 < 0) || std::fabs(o2) < kTolerance) return false;
  const double o3 = orient(b1, b2, a1);
  if (std::fabs(o3) < kTolerance) return false;
  const double o4 = orient(b1, b2, a2);
  return o3 * o4 < 0 && std::fabs(o4) >= kTolerance;
}

bool box_in_polygon(const BoundingBox& box, std::span<const Point2> ring, const HeightRange& height_range) {
  const std::array<Point, 8> corners = vertices(box);
  if (height_range) {
    const auto [lowest, highest] = z_extent(corners);
    if (!(height_range->first <= lowest && highest <= height_range->second)) return false;
  }
  if (ring.empty()) return false;
  std::vector<Point2> closed(ring.begin(), ring.end());
  closed.push_back(ring.front());
  const std::array<Point2, 8> feet = footprints(corners);
  for (const Point2& foot : feet) {
    if (!in_polygon(foot, closed)) return false;
  }
  const bool both_faces = !is_axis_aligned(box);
  for (std::size_t k = 0; k + 1 < closed.size(); ++k) {
    if (crosses_face_edges(closed[k], closed[k + 1], feet, both_faces)) return false;
  }
  return true;
}

bool box_intersects_polygon(const BoundingBox& box, std::span<const Point2> ring, const HeightRange& height_range) {
  const std::array<Point, 8> corners = vertices(box);
  const auto [lowest, highest] = z_extent(corners);
  if (height_range && !(height_range->first <= highest && lowest <= height_range->second)) return false;
  const std::array<Point2, 8> feet = footprints(corners);
  for (const Point2& foot : feet) {
    if (in_polygon(foot, ring)) return true;
  }
  for (const Point2& p : ring) {
    if (contains_point(box, Point{p.x, p.y, lowest})) return true;
  }
  const bool both_faces = !is_axis_aligned(box);
  for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
    if (crosses_face_edges(ring[k], ring[k + 1], feet, both_faces)) return true;
  }
  return false;
}

std::optional<std::size_t> find_min_y_point_index(std::span<const Point2> points) {
  const auto span = info_span("find_min_y_point_index");
  double lowest = std::numeric_limits<double>::max();
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].y < lowest) {
      lowest = points[i].y;
      index = i;
    }
  }
  return index;
}

double angle_between_2d_points(const Point2& a, const Point2& b) {
  const auto span = info_span("angle_between_2d_points");
  return std::atan2(a.y - b.y, a.x - b.x);
}

BarycentricCoordinates calculate_barycentric_coordinates_with_dot_product(const Point& p, const Triangle3& triangle) {
  const Vec3 e1 = triangle.b - triangle.a;
  const Vec3 e2 = triangle.c - triangle.a;
  const Vec3 e3 = p - triangle.a;
  const double a = dot(e1, e1);
  const double b = dot(e1, e2);
  const double c = dot(e2, e2);
  const double d = dot(e3, e1);
  const double e = dot(e3, e2);
  const double den = a * c - b * b;
  const double v = (c * d - b * e) / den;
  const double w = (a * e - b * d) / den;
  return {(1 - v) - w, v, w};
}

BarycentricCoordinates calculate_barycentric_coordinates_with_area(const Point& p, const Triangle3& triangle) {
  const Point& a = triangle.a;
  const Point& b = triangle.b;
  const Point& c = triangle.c;
  const Vec3 n = cross(b - a, c - a);
  const double nx = std::fabs(n.u), ny = std::fabs(n.v), nz = std::fabs(n.w);
  // The two kept coordinates (s, t) of a point, and the divisor, for the
  // dropped axis.
  int dropped = 2;
  if (nx >= ny && nx >= nz) {
    dropped = 0;
  } else if (ny >= nx && ny >= nz) {
    dropped = 1;
  }
  auto st = [dropped](const Point& q) -> std::pair<double, double> {
    if (dropped == 0) return {q.y, q.z};
    if (dropped == 1) return {q.x, q.z};
    return {q.x, q.y};
  };
  const double divisor = dropped == 0 ? n.u : (dropped == 1 ? 0.0 - n.v : n.w);
  auto area2 = [&st](const Point& q1, const Point& q2, const Point& q3) {
    const auto [s1, t1] = st(q1);
    const auto [s2, t2] = st(q2);
    const auto [s3, t3] = st(q3);
    return (s1 - s2) * (t2 - t3) - (s2 - s3) * (t1 - t2);
  };
  const double u = area2(p, b, c) / divisor;
  const double v = area2(p, c, a) / divisor;
  return {u, v, (1 - u) - v};
}

bool point_in_triangle(const Point& p, const Triangle3& triangle) {
  return in_triangle(calculate_barycentric_coordinates_with_dot_product(p, triangle));
}

bool point_in_triangle_alternative(const Point& p, const Triangle3& triangle) {
  return in_triangle(calculate_barycentric_coordinates_with_area(p, triangle));
}

std::optional<Point> segment_triangle_intersection(const Point& p_in, const Point& q_in, const Triangle3& triangle) {
  Point p = p_in;
  Point q = q_in;
  const Vec3 ab = triangle.b - triangle.a;
  const Vec3 ac = triangle.c - triangle.a;
  const Vec3 n = cross(ab, ac);
  Vec3 qp = p - q;
  double d = dot(qp, n);
  if (std::fabs(d) < tolerance::kEpsilon) return std::nullopt;
  if (d < 0) {
    std::swap(p, q);
    d = 0.0 - d;
    qp = Vec3{} - qp;
  }
  const Vec3 ap = p - triangle.a;
  const double t = dot(ap, n);
  if (!(0 <= t && t <= d)) return std::nullopt;
  const Vec3 e = cross(qp, ap);
  const double v = dot(ac, e);
  if (!(0 <= v && v <= d)) return std::nullopt;
  const double w = 0.0 - dot(ab, e);
  if (!(w >= 0 && v + w <= d)) return std::nullopt;
  return p + (q - p) * (t / d);
}

}  // namespace qvo::geometry::checks
