// Intersections of 3-D segments, triangles and tetrahedra with planes and
// rays, for sections, boreholes and clipping, as overloads of
// `intersection` beside the ray-box one of ray.h; and the two list helpers
// that collect distinct cut points.
//
// Tolerances: a side value or parameter is "near zero" when its size is at
// most the machine epsilon (inclusive); two points are the same when every
// coordinate pair is within the machine epsilon or four units in the last
// place (ulp_compare).
//
// Non-finite input (a NaN or infinite coordinate of the primitive, the plane
// or the ray) has no intersection: every result is the "None" alternative.
#pragma once

#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "core/geometry/primitives/plane.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/ray.h"

namespace qvo::geometry {

struct SegmentPlaneIntersection {
  struct Point {
    geometry::Point point;
    bool operator==(const Point&) const = default;
  };
  // The whole segment lies in the plane.
  struct InPlane {
    bool operator==(const InPlane&) const = default;
  };
  struct None {
    bool operator==(const None&) const = default;
  };
  using Variant = std::variant<Point, InPlane, None>;
  Variant value;
  bool operator==(const SegmentPlaneIntersection&) const = default;
};

struct TrianglePlaneIntersection {
  struct Point {
    geometry::Point point;
    bool operator==(const Point&) const = default;
  };
  struct Segment {
    std::array<geometry::Point, 2> points;
    bool operator==(const Segment&) const = default;
  };
  // The triangle lies in the plane.
  struct Triangle {
    bool operator==(const Triangle&) const = default;
  };
  struct None {
    bool operator==(const None&) const = default;
  };
  using Variant = std::variant<Point, Segment, Triangle, None>;
  Variant value;
  bool operator==(const TrianglePlaneIntersection&) const = default;
};

struct TetrahedronPlaneIntersection {
  struct Point {
    geometry::Point point;
    bool operator==(const Point&) const = default;
  };
  struct Segment {
    std::array<geometry::Point, 2> points;
    bool operator==(const Segment&) const = default;
  };
  struct Triangle {
    std::array<geometry::Point, 3> points;
    bool operator==(const Triangle&) const = default;
  };
  // Ordered around the centroid, counter-clockwise seen from the side the
  // plane's normal points to, starting at the first point found.
  struct Quadrilateral {
    std::array<geometry::Point, 4> points;
    bool operator==(const Quadrilateral&) const = default;
  };
  struct None {
    bool operator==(const None&) const = default;
  };
  using Variant = std::variant<Point, Segment, Triangle, Quadrilateral, None>;
  Variant value;
  bool operator==(const TetrahedronPlaneIntersection&) const = default;
};

struct TetrahedronRayIntersection {
  // The ray touches the tetrahedron in one point.
  struct Point {
    geometry::Point point;
    bool operator==(const Point&) const = default;
  };
  // Entry point, then exit point.
  struct Segment {
    std::array<geometry::Point, 2> points;
    bool operator==(const Segment&) const = default;
  };
  struct None {
    bool operator==(const None&) const = default;
  };
  using Variant = std::variant<Point, Segment, None>;
  Variant value;
  bool operator==(const TetrahedronRayIntersection&) const = default;
};

// Both ends strictly on one side: None; both near zero: InPlane; one near
// zero: that end; otherwise the crossing
// destination + (s_d*(destination - origin))/(s_o - s_d), per coordinate.
SegmentPlaneIntersection intersection(const Segment3& segment, const Plane& plane);

// Moller-Trumbore: edges and corners count as hits (inclusive bounds); a
// hit at a parameter near zero is the ray's origin itself; none behind the
// origin or for a ray parallel to the triangle's plane.
std::optional<Point> intersection(const Triangle3& triangle, const Ray3& ray);

// The edges (a,b), (a,c), (b,c) cut by the plane, distinct points kept in
// the order found: 0 None, 1 Point, 2 Segment, 3 Triangle (all corners on
// the plane).
TrianglePlaneIntersection intersection(const Triangle3& triangle, const Plane& plane);

// The edges (a,b), (a,c), (a,d), (b,c), (b,d), (c,d) cut by the plane; four
// distinct points form a Quadrilateral (see its order above).
TetrahedronPlaneIntersection intersection(const Tetrahedron3& tetrahedron, const Plane& plane);

// The ray clipped by the four faces, each oriented with the inside on its
// negative side: None when it misses or a face is degenerate; Point when
// entry and exit coincide; otherwise Segment. A ray starting inside enters
// at its origin.
TetrahedronRayIntersection intersection(const Tetrahedron3& tetrahedron, const Ray3& ray);

// Appends p unless the list already holds the same point (ulp_compare).
void insert_new_point(std::vector<Point>& points, const Point& p);

// Adds the cut of the segment with the plane: nothing, its point, or (in the
// plane) the origin and then the destination, each through insert_new_point.
void insert_plane_segment_isec_result(std::vector<Point>& points, const Plane& plane, const Segment3& segment);

}  // namespace qvo::geometry
