// Thinning of densely sampled 3-D polylines (alignment curves of the IFC
// reader) in the manner of the Douglas-Peucker method.
#pragma once

#include <span>
#include <vector>

#include "core/geometry/primitives/point.h"

namespace qvo::geometry::algorithms {

// Keeps the end points a and b of the polyline and looks for the interior
// point p_u deviating most from the chord: its distance to the chord's
// line, or to a when the chord is degenerate (every component of b - a
// below the machine epsilon in size). The first of equal largest
// deviations wins; NaN deviations never do. When the largest deviation is
// strictly above the tolerance, the result is the simplification of
// p0 ... p(u-1) followed by that of p_u ... p(n-1) (so both p(u-1) and p_u
// stay); otherwise the two end points. Polylines of up to three points come
// back unchanged; a negative tolerance counts as 0, a NaN tolerance keeps
// only the end points. The halves are worked through without recursion, so
// long polylines cannot exhaust the stack.
std::vector<Point> recursive_peucker_fit(std::span<const Point> points, double tolerance);

}  // namespace qvo::geometry::algorithms
