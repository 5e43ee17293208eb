#include "core/geometry/primitives/boxed_ray.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/base/float_compare.h"
#include "core/geometry/primitives/bounding_box.h"

namespace qvo::geometry {
namespace {

namespace floats = qvo::helper::floats;

// Every index must lie below the number of points: a broken index is the
// caller's broken invariant, reported the same way whichever test would
// have reached it.
void check_indices(std::span<const std::uint64_t> indices, std::span<const Point> points) {
  for (const std::uint64_t index : indices) {
    if (index >= points.size()) {
      throw std::out_of_range("primitive index " + std::to_string(index) + " beyond " + std::to_string(points.size()) +
                              " points");
    }
  }
}

// Whether some listed point passes `test` (indices checked before).
template <class Test>
bool some_point(std::span<const std::uint64_t> indices, std::span<const Point> points, Test test) {
  return std::any_of(indices.begin(), indices.end(), [&](std::uint64_t i) { return test(points[i]); });
}

}  // namespace

BoxedRayIntersection::BoxedRayIntersection(Ray3 ray, std::optional<double> max_distance, const BoundingBox& box) {
  const Vec3& d = ray.direction;
  const double length = std::sqrt((d.u * d.u + d.v * d.v) + d.w * d.w);
  if (!(length > 0) || !std::isfinite(length)) return;  // no direction to follow
  const double reciprocal = 1.0 / length;
  ray.direction = Vec3{d.u * reciprocal, d.v * reciprocal, d.w * reciprocal};

  const auto stretch = bbox_intersection_inner(ray, box);
  if (!stretch) return;
  const double t_enter = stretch->first;
  double t_exit = stretch->second;
  if (max_distance) t_exit = std::min(*max_distance, t_exit);

  const Point entry = ray.origin + ray.direction * t_enter;
  const Point exit = ray.origin + ray.direction * t_exit;
  const bool exit_first = compare_xyz(exit, entry) < 0;
  const Point& first = exit_first ? exit : entry;
  const Point& second = exit_first ? entry : exit;

  const auto spanned = create_parallel_from_points(box, first, second);
  if (!spanned) return;
  // A failed or empty intersection leaves the value empty; there is
  // nothing to report.
  auto inside = intersection(box, *spanned);
  if (!inside || !inside->has_value()) return;

  clipped_ =
      Clipped{Point{std::fmin(entry.x, exit.x), std::fmin(entry.y, exit.y), std::fmin(entry.z, exit.z)},
              Point{std::fmax(entry.x, exit.x), std::fmax(entry.y, exit.y), std::fmax(entry.z, exit.z)}, ray, **inside};
}

bool BoxedRayIntersection::might_split_primitive(std::span<const std::uint64_t> indices,
                                                 std::span<const Point> points) const {
  if (!clipped_) return false;
  check_indices(indices, points);
  const Point& lo = clipped_->lower;
  const Point& hi = clipped_->upper;
  // Each test passes unless the comparison shows the point strictly
  // outside, so a NaN coordinate passes.
  return some_point(indices, points, [&](const Point& q) { return !(q.x < lo.x); }) &&
         some_point(indices, points, [&](const Point& q) { return !(q.y < lo.y); }) &&
         some_point(indices, points, [&](const Point& q) { return !(q.z < lo.z); }) &&
         some_point(indices, points, [&](const Point& q) { return !(q.x > hi.x); }) &&
         some_point(indices, points, [&](const Point& q) { return !(q.y > hi.y); }) &&
         some_point(indices, points, [&](const Point& q) { return !(q.z > hi.z); });
}

BoxedSegment::BoxedSegment(const BoundingBox& box, Point2 origin, Point2 destination) : segment{origin, destination} {
  const auto [lowest, highest] = min_max_coords(box);
  const double x_min = std::min(origin.x, destination.x);
  const double x_max = std::max(origin.x, destination.x);
  const double y_min = std::min(origin.y, destination.y);
  const double y_max = std::max(origin.y, destination.y);
  bbox = BoundingBox{Point{x_min, y_min, lowest.z}, Vec3{x_max - x_min, 0, 0}, Vec3{0, y_max - y_min, 0},
                     Vec3{0, 0, highest.z - lowest.z}};
  upper = Point{x_max, y_max, highest.z};
}

bool BoxedSegment::splits_primitive(std::span<const std::uint64_t> indices, std::span<const Point> points) const {
  check_indices(indices, points);
  const Point& lo = bbox.o;
  const bool overlaps = some_point(indices, points, [&](const Point& q) { return !(q.x < lo.x); }) &&
                        some_point(indices, points, [&](const Point& q) { return !(q.y < lo.y); }) &&
                        some_point(indices, points, [&](const Point& q) { return !(q.x > upper.x); }) &&
                        some_point(indices, points, [&](const Point& q) { return !(q.y > upper.y); });
  if (!overlaps) return false;

  const double x0 = segment.origin.x, y0 = segment.origin.y;
  const double x1 = segment.destination.x, y1 = segment.destination.y;
  std::size_t on_left = 0;
  for (const std::uint64_t index : indices) {
    const Point& q = points[index];
    if (floats::approx_eq(q.x, x0) && floats::approx_eq(q.y, y0)) return true;
    if (floats::approx_eq(q.x, x1) && floats::approx_eq(q.y, y1)) return true;
    // a - b is twice the signed area of the triangle (q, origin, destination).
    const double a = (y1 - q.y) * (x0 - q.x);
    const double b = (x1 - q.x) * (y0 - q.y);
    const bool ge = floats::approx_ge(a, b);
    if (ge && floats::approx_le(a, b)) return true;  // on the line
    if (ge) ++on_left;
  }
  return on_left > 0 && on_left < indices.size();
}

}  // namespace qvo::geometry
