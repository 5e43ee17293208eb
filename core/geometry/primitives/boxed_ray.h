// Does a cutting line pass through a mesh primitive (a triangle or polygon
// given by indices into a point array)?
//
// `BoxedRayIntersection`: a ray clipped to an oriented box, with the
// axis-aligned extent of the clipped stretch; `might_split_primitive` is the
// quick test whether a primitive can be cut by that stretch.
// `BoxedSegment`: a 2-D segment standing vertically in a box (a section
// along a line in plan view); `splits_primitive` decides whether the
// segment's line cuts a primitive in plan view.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"
#include "core/geometry/primitives/primitives_2d.h"
#include "core/geometry/primitives/ray.h"

namespace qvo::geometry {

class BoxedRayIntersection {
 public:
  // The clipped stretch of the ray.
  struct Clipped {
    Point lower;       // component-wise minimum of the stretch's two end points
    Point upper;       // component-wise maximum of the same points
    Ray3 ray;          // the ray, its direction of unit length
    BoundingBox bbox;  // the part of the box the stretch spans, parallel to the box
    bool operator==(const Clipped&) const = default;
  };

  // Clips `ray` to `box`, and to `max_distance` along the ray when given.
  // Empty when the ray misses the box, when the clipped stretch spans no box
  // inside it, or when the ray has no direction (a zero or non-finite
  // length).
  BoxedRayIntersection(Ray3 ray, std::optional<double> max_distance, const BoundingBox& box);

  bool empty() const { return !clipped_.has_value(); }
  const std::optional<Clipped>& clipped() const { return clipped_; }

  // Whether the primitive's points are not all on one side of the stretch's
  // extent along some axis: false for an empty value or no indices. A NaN
  // coordinate never counts as outside. An index beyond `points` is a
  // broken invariant of the caller (std::out_of_range, whether or not a
  // test would have reached it).
  bool might_split_primitive(std::span<const std::uint64_t> indices, std::span<const Point> points) const;

  bool operator==(const BoxedRayIntersection&) const = default;

 private:
  std::optional<Clipped> clipped_;
};

struct BoxedSegment {
  Segment2 segment;
  // Axis-aligned: the segment's extent in x and y, the full height of the
  // given box (over all eight vertices) in z.
  BoundingBox bbox;
  Point upper;  // the upper corner of `bbox`

  BoxedSegment(const BoundingBox& box, Point2 origin, Point2 destination);

  // Whether the segment's infinite line cuts or touches the primitive in
  // plan view, within the segment's extent: a point at an end or on the
  // line (approximately, on the doubled signed area) cuts, as do points on
  // both sides. An index beyond `points` is a broken invariant of the
  // caller (std::out_of_range).
  bool splits_primitive(std::span<const std::uint64_t> indices, std::span<const Point> points) const;

  bool operator==(const BoxedSegment&) const = default;
};

}  // namespace qvo::geometry
