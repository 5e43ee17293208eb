// The elementary predicates of the area types, the clipping code, the
// concave hull and the sections: a point against a polygon ring, segment
// against segment in the plane, an oriented box against a ring, the lowest
// point of a list and the direction between two points, and a point or a
// segment against a 3-D triangle.
//
// The 2-D tests use only x and y. A ring is a list of 2-D points read as a
// closed polygon. The point tests and box_in_polygon close it themselves
// (and accept rings that already repeat their first point);
// box_intersects_polygon takes its edges as given, point k to point k+1, so
// a ring must repeat its first point for the closing edge to count.
//
// point_in_polygon, point_strictly_in_polygon, edges_intersect,
// edges_intersect_strictly, find_min_y_point_index and
// angle_between_2d_points each run in an info-level span named after
// themselves (target "qvo_geometryhelper::checks").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"
#include "core/geometry/primitives/primitives_2d.h"
#include "core/geometry/primitives/ray.h"

namespace qvo::geometry::checks {

// Where a point lies relative to a ring.
enum class RingPosition : std::uint8_t { Vertex = 0, Edge = 1, Inside = 2, Outside = 3 };
std::string_view to_string(RingPosition position);

// The (minimum, maximum) z that a box must keep to (box_in_polygon) or meet
// (box_intersects_polygon).
using HeightRange = std::optional<std::pair<double, double>>;

// Crossing counts from both sides of the query point (x, y): R counts the
// edges crossing its height to the right, straddling upwards
// ((y < yi) != (y < yj)); L those to the left, straddling downwards
// ((yi < y) != (yj < y)); the crossing x is
// (xj - xi) * ((y - yi) / (yj - yi)) + xi. A ring point equal to the query
// point is a Vertex at once; R and L of different parity mean Edge; else
// Inside for odd R, Outside for even R. Rings of fewer than 3 points, and
// NaN query coordinates, give Outside.
RingPosition point_in_polygon_calculations(std::span<const Point2> ring, double x, double y);
// Vertex, Edge or Inside.
bool point_in_polygon(const Point2& p, std::span<const Point2> ring);
// Inside only.
bool point_strictly_in_polygon(const Point2& p, std::span<const Point2> ring);

// Whether the closed segments p1-p2 and q1-q2 share a point; parallel and
// collinear segments never do (den = r x s exactly 0). End points count.
bool edges_intersect(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2);
// Whether the segments cross at a point interior to both: touching at or
// with an end point does not count. No tolerance.
bool edges_intersect_strictly(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2);
// A proper crossing by orientation signs: each end point at least 1e-6
// (cross-product value, tolerance::kOrientation) from the other edge's line
// and on the other side from that edge's second end point.
bool edges_intersect_strictly_alternate(const Point2& a1, const Point2& a2, const Point2& b1, const Point2& b2);

// Whether the box lies in the ring: within the height range (when given),
// all eight corner footprints in the closed ring, and no ring edge
// crossing the footprint of the bottom face's edges (and of the top face's
// for a box that is not axis-aligned). An empty ring holds no box.
bool box_in_polygon(const BoundingBox& box, std::span<const Point2> ring, const HeightRange& height_range);
// Whether the box meets the ring: z extents overlap the height range (when
// given), and a corner footprint lies in the ring, or a ring point (at the
// box's lowest z) lies in the box, or a ring edge crosses a face edge's
// footprint. An empty ring meets no box.
bool box_intersects_polygon(const BoundingBox& box, std::span<const Point2> ring, const HeightRange& height_range);

// The index of the first point with the smallest y; absent for an empty
// list and when no y is below the largest finite double.
std::optional<std::size_t> find_min_y_point_index(std::span<const Point2> points);
// atan2(a.y - b.y, a.x - b.x): the direction from b to a, in (-pi, pi].
double angle_between_2d_points(const Point2& a, const Point2& b);

// The weights (u, v, w) of the corners a, b, c; u + v + w = 1.
struct BarycentricCoordinates {
  double u = 0;
  double v = 0;
  double w = 0;
  bool operator==(const BarycentricCoordinates&) const = default;
};

// By dot products; a point off the triangle's plane gets the coordinates
// of its projection. A degenerate triangle gives non-finite coordinates.
BarycentricCoordinates calculate_barycentric_coordinates_with_dot_product(const Point& p, const Triangle3& triangle);
// By signed areas in the coordinate plane that drops the axis of the
// normal's largest component.
BarycentricCoordinates calculate_barycentric_coordinates_with_area(const Point& p, const Triangle3& triangle);
// v >= 0, w >= 0 and v + w <= 1 (edges and corners inside; NaN outside),
// by the dot-product or the area coordinates.
bool point_in_triangle(const Point& p, const Triangle3& triangle);
bool point_in_triangle_alternative(const Point& p, const Triangle3& triangle);

// Where the segment p-q meets the triangle, from either side; absent for a
// segment parallel to the triangle's plane (|(p - q).n| below the machine
// epsilon) or missing it. Bounds are inclusive: a segment ending on the
// triangle, or crossing it on an edge, yields that point.
std::optional<Point> segment_triangle_intersection(const Point& p, const Point& q, const Triangle3& triangle);

}  // namespace qvo::geometry::checks
