// Clipping of polygons and segments to convex regions, and the two helpers
// that prepare clipped polygons for output:
//
// - sutherland_hodgman_polygon_intersection cuts a closed 2-D ring by a
//   convex closed 2-D ring (the area types cut their rings to a box
//   footprint with it);
// - clip_polygon_half_spaces, clip_segment_half_spaces and
//   point_inside_half_spaces work against a list of half-spaces, each the
//   Below side of its plane (PlaneSide of plane.h; points On a plane lie on
//   its boundary);
// - sort_2d_polygon orders the corners of a convex 2-D polygon around its
//   lowest point, triangulate_polygon splits a convex 3-D polygon into a
//   fan of triangles.
//
// All functions are pure. Formulas keep the evaluation order written next
// to them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/primitives/plane.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives_2d.h"
#include "core/geometry/primitives/ray.h"

namespace qvo::geometry::clipping {

// The part of the closed ring `subject` inside the convex closed ring
// `clip`, as a closed ring (empty when nothing is left). The clip ring must
// run counter-clockwise: a point is inside an edge c0 -> c1 when
// e x (p - c0) > 0 with e = c1 - c0 (strictly to its left; points on the
// edge's line and NaN points are outside). Each edge of the clip ring, in
// order, cuts the working ring once; a pass that leaves fewer than two
// points, or none, ends the clipping with what it has. The crossing of an
// edge P -> E with a clip edge's line is X = P + (n/den)*(P - E), worked
// out relative to P. Fails with "Can't clip polygons with less than 3
// points." when either ring has fewer than 3 points.
Outcome<std::vector<Point2>> sutherland_hodgman_polygon_intersection(std::span<const Point2> subject,
                                                                     std::span<const Point2> clip);

// The part of the open polygon (the edge from the last point back to the
// first is implied) that lies Below every plane, as an open polygon of at
// least 3 points, or empty when too little is left. Corners On a plane are
// cut away and come back as the crossing points of the edges into and out
// of them (possibly twice in a row). No planes: the polygon unchanged; an
// empty polygon stays empty.
std::vector<Point> clip_polygon_half_spaces(std::vector<Point> polygon, std::span<const Plane> planes);

// The part of the segment that lies Below or On every plane; absent when
// none does. An end Above a plane is moved to the crossing point when the
// other end is strictly Below; a segment lying in a plane is kept by it.
// A segment whose crossing has no finite point (a NaN or infinite
// coordinate) is absent.
std::optional<Segment3> clip_segment_half_spaces(Segment3 segment, std::span<const Plane> planes);

// Whether the point lies Above none of the planes (On counts as inside).
bool point_inside_half_spaces(const Point& point, std::span<const Plane> planes);

// The points in angular order around the first point of smallest y: key
// atan2(y - pivot.y, x - pivot.x), plus 2*pi when negative; ties by x;
// points equal in both keep their input order. For a convex polygon this is
// its counter-clockwise order from its lowest point. Points whose key or x
// is not a number, and every point when no pivot exists (no y below the
// largest finite double), keep their input order after the ordered ones.
std::vector<Point2> sort_2d_polygon(std::vector<Point2> points);

// The fan (p0, p_i, p_i+1) for i from 1 to n - 2, in this order; fewer
// than 3 points give no triangles.
std::vector<Triangle3> triangulate_polygon(std::span<const Point> points);

}  // namespace qvo::geometry::clipping
