#include "core/geometry/primitives/clipping.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <variant>

#include "core/geometry/primitives/checks_2d.h"
#include "core/geometry/primitives/intersections.h"

namespace qvo::geometry::clipping {
namespace {

// Strictly to the left of the directed clip edge c0 -> c1.
bool inside(const Point2& p, const Point2& c0, const Point2& c1) {
  const double ex = c1.x - c0.x;
  const double ey = c1.y - c0.y;
  return ex * (p.y - c0.y) - ey * (p.x - c0.x) > 0;
}

// The crossing of the line through p and e with the line through c0 and c1,
// relative to p.
Point2 crossing(const Point2& p, const Point2& e, const Point2& c0, const Point2& c1) {
  const Point2 r1{c0.x - p.x, c0.y - p.y};
  const Point2 r2{c1.x - p.x, c1.y - p.y};
  const Point2 dc{r1.x - r2.x, r1.y - r2.y};
  const Point2 dp{p.x - e.x, p.y - e.y};
  const double n = r1.x * r2.y - r1.y * r2.x;
  const double den = dc.x * dp.y - dc.y * dp.x;
  const double f = n / den;
  return {p.x + f * dp.x, p.y + f * dp.y};
}

// The Point result of the segment-plane intersection, if any.
std::optional<Point> crossing_point(const Point& origin, const Point& destination, const Plane& plane) {
  const SegmentPlaneIntersection hit = intersection(Segment3{origin, destination}, plane);
  if (const auto* p = std::get_if<SegmentPlaneIntersection::Point>(&hit.value)) return p->point;
  return std::nullopt;
}

}  // namespace

Outcome<std::vector<Point2>> sutherland_hodgman_polygon_intersection(std::span<const Point2> subject,
                                                                     std::span<const Point2> clip) {
  if (subject.size() < 3 || clip.size() < 3) {
    return unexpected(ErrorReport("Can't clip polygons with less than 3 points."));
  }
  std::vector<Point2> output(subject.begin(), subject.end());
  std::vector<Point2> input;
  for (std::size_t k = 1; k < clip.size(); ++k) {
    input.swap(output);
    output.clear();
    if (input.size() < 2) return output;
    const Point2& c0 = clip[k - 1];
    const Point2& c1 = clip[k];
    for (std::size_t j = 1; j < input.size(); ++j) {
      const Point2& p = input[j - 1];
      const Point2& e = input[j];
      const bool e_inside = inside(e, c0, c1);
      const bool p_inside = inside(p, c0, c1);
      if (e_inside) {
        if (!p_inside) output.push_back(crossing(p, e, c0, c1));
        output.push_back(e);
      } else if (p_inside) {
        output.push_back(crossing(p, e, c0, c1));
      }
    }
    if (output.empty()) return output;
    output.push_back(output.front());
  }
  return output;
}

std::vector<Point> clip_polygon_half_spaces(std::vector<Point> polygon, std::span<const Plane> planes) {
  for (const Plane& plane : planes) {
    // Only an empty input polygon can get here without points: nothing of
    // it is left.
    if (polygon.empty()) return {};
    std::vector<Point> output;
    output.reserve(polygon.size() + 1);
    const Point* previous = &polygon.back();
    bool previous_kept = plane.side(*previous) == PlaneSide::Below;
    for (const Point& current : polygon) {
      const bool current_kept = plane.side(current) == PlaneSide::Below;
      if (current_kept != previous_kept) {
        if (auto x = crossing_point(*previous, current, plane)) output.push_back(*x);
      }
      if (current_kept) output.push_back(current);
      previous = &current;
      previous_kept = current_kept;
    }
    if (output.size() <= 2) return {};
    polygon = std::move(output);
  }
  return polygon;
}

std::optional<Segment3> clip_segment_half_spaces(Segment3 segment, std::span<const Plane> planes) {
  for (const Plane& plane : planes) {
    const PlaneSide origin = plane.side(segment.origin);
    const PlaneSide destination = plane.side(segment.destination);
    if (origin == PlaneSide::Above) {
      if (destination != PlaneSide::Below) return std::nullopt;
      auto x = crossing_point(segment.origin, segment.destination, plane);
      if (!x) return std::nullopt;
      segment.origin = *x;
    } else if (destination == PlaneSide::Above) {
      if (origin == PlaneSide::On) return std::nullopt;
      auto x = crossing_point(segment.origin, segment.destination, plane);
      if (!x) return std::nullopt;
      segment.destination = *x;
    }
  }
  return segment;
}

bool point_inside_half_spaces(const Point& point, std::span<const Plane> planes) {
  return std::none_of(planes.begin(), planes.end(),
                      [&](const Plane& plane) { return plane.side(point) == PlaneSide::Above; });
}

std::vector<Point2> sort_2d_polygon(std::vector<Point2> points) {
  const auto pivot_index = checks::find_min_y_point_index(points);
  if (!pivot_index) return points;
  const Point2 pivot = points[*pivot_index];
  constexpr double kTwoPi = 6.283185307179586;
  struct Keyed {
    double key;
    Point2 point;
  };
  std::vector<Keyed> ordered;
  std::vector<Point2> unordered;
  ordered.reserve(points.size());
  for (const Point2& p : points) {
    double key = checks::angle_between_2d_points(p, pivot);
    if (key < 0) key = key + kTwoPi;
    if (std::isnan(key) || std::isnan(p.x)) {
      unordered.push_back(p);
    } else {
      ordered.push_back({key, p});
    }
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.point.x < b.point.x;
  });
  std::vector<Point2> result;
  result.reserve(points.size());
  for (const Keyed& k : ordered) result.push_back(k.point);
  result.insert(result.end(), unordered.begin(), unordered.end());
  return result;
}

std::vector<Triangle3> triangulate_polygon(std::span<const Point> points) {
  std::vector<Triangle3> triangles;
  if (points.size() < 3) return triangles;
  triangles.reserve(points.size() - 2);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) triangles.push_back({points[0], points[i], points[i + 1]});
  return triangles;
}

}  // namespace qvo::geometry::clipping
