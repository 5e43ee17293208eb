#include "core/geometry/primitives/ray.h"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/geometry/primitives/bounding_box.h"
#include "core/geometry/primitives/tolerances.h"

namespace qvo::geometry {
namespace {

// One slab of the test: the ray's coordinate and direction along an axis,
// and the slab's ends along it.
struct Slab {
  double origin;
  double direction;
  double lower;
  double upper;
};

double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

// The slabs of a box that is not axis-aligned, in its own centred frame.
// A zero edge has no direction of its own: the completed frame of the box
// (the edge directions that stand in for zero edges) gives it one, and its
// slab has no width, so the ray must pass through the flat box.
std::array<Slab, 3> frame_slabs(const Ray3& ray, const BoundingBox& box) {
  const Point centre = box.o + ((box.u + box.v) + box.w) * 0.5;
  const Vec3 offset = ray.origin - centre;
  const std::array<Vec3, 3> edges{box.u, box.v, box.w};
  const std::array<bool, 3> zero{tolerance::is_zero_vector(box.u), tolerance::is_zero_vector(box.v),
                                 tolerance::is_zero_vector(box.w)};
  std::array<Vec3, 3> axes = edges;
  if ((zero[0] || zero[1] || zero[2]) && !(zero[0] && zero[1] && zero[2])) {
    axes = complete_frame(box.u, box.v, box.w, zero).axes;
  }
  std::array<Slab, 3> slabs{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double edge_length = zero[i] ? 0.0 : length(edges[i]);
    const Vec3 axis = axes[i] / length(axes[i]);
    const double half = edge_length / 2;
    slabs[i] = {dot(axis, offset), dot(axis, ray.direction), 0.0 - half, half};
  }
  return slabs;
}

std::array<Slab, 3> axis_slabs(const Ray3& ray, const BoundingBox& box) {
  const auto [lo, hi] = min_max_coords(box);
  return {Slab{ray.origin.x, ray.direction.u, lo.x, hi.x}, Slab{ray.origin.y, ray.direction.v, lo.y, hi.y},
          Slab{ray.origin.z, ray.direction.w, lo.z, hi.z}};
}

}  // namespace

std::optional<std::pair<double, double>> bbox_intersection_inner(const Ray3& ray, const BoundingBox& box) {
  const std::array<Slab, 3> slabs = is_axis_aligned(box) ? axis_slabs(ray, box) : frame_slabs(ray, box);
  double t_min = 0;
  double t_max = std::numeric_limits<double>::max();
  for (const Slab& s : slabs) {
    if (std::isnan(s.origin) || std::isnan(s.direction)) return std::nullopt;
    if (std::fabs(s.direction) < tolerance::kEpsilon) {
      if (s.origin < s.lower || s.origin > s.upper) return std::nullopt;
      continue;
    }
    const double inverse = 1.0 / s.direction;
    const double t1 = (s.lower - s.origin) * inverse;
    const double t2 = (s.upper - s.origin) * inverse;
    if (std::isnan(t1) || std::isnan(t2)) return std::nullopt;
    t_min = std::max(t_min, std::min(t1, t2));
    t_max = std::min(t_max, std::max(t1, t2));
    if (t_min > t_max) return std::nullopt;
  }
  return std::pair{t_min, t_max};
}

bool is_intersecting(const Ray3& ray, const BoundingBox& box) { return bbox_intersection_inner(ray, box).has_value(); }

std::optional<std::pair<Point, Point>> intersection(const Ray3& ray, const BoundingBox& box) {
  const auto t = bbox_intersection_inner(ray, box);
  if (!t) return std::nullopt;
  return std::pair{ray.origin + ray.direction * t->first, ray.origin + ray.direction * t->second};
}

std::string debug_string(const Ray3& ray) {
  return fmt::format("Ray3 {{ origin: {}, direction: {} }}", debug_string(ray.origin), debug_string(ray.direction));
}

std::string debug_string(const Segment3& segment) {
  return fmt::format("Segment3 {{ origin: {}, destination: {} }}", debug_string(segment.origin),
                     debug_string(segment.destination));
}

std::string debug_string(const Triangle3& triangle) {
  return fmt::format("Triangle3 {{ a: {}, b: {}, c: {} }}", debug_string(triangle.a), debug_string(triangle.b),
                     debug_string(triangle.c));
}

std::string debug_string(const Tetrahedron3& tetrahedron) {
  return fmt::format("Tetrahedron3 {{ a: {}, b: {}, c: {}, d: {} }}", debug_string(tetrahedron.a),
                     debug_string(tetrahedron.b), debug_string(tetrahedron.c), debug_string(tetrahedron.d));
}

}  // namespace qvo::geometry
