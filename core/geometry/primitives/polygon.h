// Two-dimensional selection areas and the one interface through which
// geometry is tested against an area, whatever its shape:
//
// - `Polygon`: one ring of 2-D points;
// - `ExtensiblePolygons`: rings read with the even-odd rule (a ring inside
//   an odd number of other rings is a hole) and an optional height range;
// - `BoxOrPolygon`: an oriented `BoundingBox` or an `ExtensiblePolygons`;
// - `GeometryCheckable`: containment of a box and of a point (inclusive and
//   strict), overlap with a box, the enclosing box and the corner points.
//   `Polygon`, `ExtensiblePolygons`, `BoxOrPolygon` and `CheckableBox` (a
//   `BoundingBox` seen through the interface) implement it.
//
// Areas lie in the x-y plane; z matters only for the height range and the
// z extent of boxes. The ring tests are those of checks_2d.h. Two edges
// cross strictly by `checks::edges_intersect_strictly_alternate`: every
// orientation value at least 1e-6 in size and of opposite signs, so edges
// that touch, overlap or are collinear do not cross.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/primitives/checks_2d.h"
#include "core/geometry/primitives/helper_error.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"
#include "core/geometry/primitives/primitives_2d.h"

namespace qvo::geometry {

// The (minimum, maximum) height of an area; absent means unbounded.
using ZRange = checks::HeightRange;

class GeometryCheckable {
 public:
  virtual ~GeometryCheckable() = default;

  // The box lies wholly in the area.
  virtual bool contains_bbox(const BoundingBox& box) const = 0;
  // The point lies in the area, boundary included.
  virtual bool contains_point(const Point& p) const = 0;
  // The box meets the area; only a box area can fail (boxes that cannot be
  // compared).
  virtual Result<bool, helper::Error> intersects_bbox(const BoundingBox& box) const = 0;
  // The box enclosing the area.
  virtual BoundingBox get_bounding_box() const = 0;
  // The point lies in the area's interior, boundary excluded.
  virtual bool contains_point_strictly(const Point& p) const = 0;
  // The area's corner points.
  virtual std::vector<Point> vertices() const = 0;

 protected:
  GeometryCheckable() = default;
  GeometryCheckable(const GeometryCheckable&) = default;
  GeometryCheckable(GeometryCheckable&&) = default;
  GeometryCheckable& operator=(const GeometryCheckable&) = default;
  GeometryCheckable& operator=(GeometryCheckable&&) = default;
};

// A `BoundingBox` as an area: its own containment and overlap tests; its
// corners in the order o, o+u, o+v, o+w, o+u+v, o+u+w, o+v+w, o+u+v+w.
class CheckableBox final : public GeometryCheckable {
 public:
  explicit CheckableBox(const BoundingBox& area) : box(area) {}

  bool contains_bbox(const BoundingBox& other) const override;
  bool contains_point(const Point& p) const override;
  Result<bool, helper::Error> intersects_bbox(const BoundingBox& other) const override;
  BoundingBox get_bounding_box() const override { return box; }
  bool contains_point_strictly(const Point& p) const override;
  std::vector<Point> vertices() const override;

  BoundingBox box;
};

// One ring of 2-D points. Rings made by `create` are closed (the last
// point equals the first); no orientation is required.
class Polygon final : public GeometryCheckable {
 public:
  Polygon() = default;
  // Keeps the ring as given.
  explicit Polygon(std::vector<Point2> ring) : points(std::move(ring)) {}
  // Closes the ring: appends a copy of the first point when the list is not
  // empty and its last point differs from the first in x or y (a NaN
  // coordinate differs). Empty and one-point lists stay as they are.
  static Polygon create(std::vector<Point2> points);

  // Ring tests without a height range; the point tests use x and y only.
  bool contains_bbox(const BoundingBox& box) const override;
  bool contains_point(const Point& p) const override;
  Result<bool, helper::Error> intersects_bbox(const BoundingBox& box) const override;
  // (min x, min y, 0) with the extents along x and y; NaN coordinates are
  // passed over; an empty ring gives the all-zero box.
  BoundingBox get_bounding_box() const override;
  bool contains_point_strictly(const Point& p) const override;
  // Every ring point as (x, y, 0).
  std::vector<Point> vertices() const override;

  // Some point of `other` lies in this ring, or some point of this ring in
  // `other`, or an edge of each crosses strictly.
  bool intersects(const Polygon& other) const;
  // Every point of `other` lies in this ring (boundary included) and no
  // edge of this ring strictly crosses one of `other`.
  bool contains(const Polygon& other) const;
  // Whether two edges of the ring cross at a point interior to both
  // (checks::edges_intersect_strictly). Every edge takes part, the closing
  // one too: point k to point k+1 for each k, and from the last point back
  // to the first when the ring does not repeat its first point. Rings of
  // up to 2 points are not self-intersecting.
  bool is_self_intersecting() const;
  // Whether an edge of ring a strictly crosses an edge of ring b; edges
  // join consecutive points as given. Rings of fewer than 2 points have no
  // edges.
  static bool edges_intersect_polygon_strictly(std::span<const Point2> a, std::span<const Point2> b);

  bool operator==(const Polygon& other) const { return points == other.points; }

  std::vector<Point2> points;
};

// Whether a ring of an `ExtensiblePolygons` adds area or removes it.
enum class PolygonType : std::uint8_t { Hole = 0, Outer = 1 };
std::string_view to_string(PolygonType type);

class BoxOrPolygon;

// Rings read with the even-odd rule, with an optional height range. Only
// the first min(rings, types) rings take part in the point tests.
class ExtensiblePolygons final : public GeometryCheckable {
 public:
  ExtensiblePolygons() = default;
  // The rings and types as given.
  ExtensiblePolygons(std::vector<Polygon> rings, std::vector<PolygonType> types, ZRange range)
      : polygons(std::move(rings)), polygon_types(std::move(types)), z_range(range) {}

  // Keeps the rings and the range; a ring contained (Polygon::contains) by
  // an odd number of the other rings is a `Hole`, any other ring `Outer`.
  // Two identical rings contain each other and are both holes.
  static ExtensiblePolygons create(std::vector<Polygon> rings, ZRange range);
  // The rings and the range; the types are dropped.
  std::pair<std::vector<Polygon>, ZRange> deconstruct() &&;

  // Box-in-area rule: among the rings the box meets, it lies in an odd
  // number, and in all of them.
  bool contains_bbox(const BoundingBox& box) const override;
  // Within the height range (bounds included), and in an odd number of
  // rings: `Outer` rings with their boundary, `Hole` rings without.
  bool contains_point(const Point& p) const override;
  // Box-meets-area rule: the box meets a ring and lies in an odd number of
  // rings or in none. Never fails.
  Result<bool, helper::Error> intersects_bbox(const BoundingBox& box) const override;
  // The extent of all ring points, with the height range as its z extent.
  BoundingBox get_bounding_box() const override;
  // Strictly within the height range, and in an odd number of rings:
  // `Outer` rings without their boundary, `Hole` rings with it.
  bool contains_point_strictly(const Point& p) const override;
  // Every point of every ring as (x, y, 0), ring after ring.
  std::vector<Point> vertices() const override;

  // Whether `other` lies in this area: height range within this one's (when
  // this one has a range), every point of other's rings in the area, and no
  // edge of other crossing an edge of this area strictly.
  bool contains(const ExtensiblePolygons& other) const;
  // For the Polygon variant `contains`, for the Box variant the box-in-area
  // rule.
  bool contains_area(const BoxOrPolygon& area) const;
  // Height ranges overlap (when both have one), and a ring point of either
  // lies in the other area or two edges cross strictly.
  bool intersects(const ExtensiblePolygons& other) const;
  // Whether a ring crosses itself, or two distinct rings overlap without
  // one lying wholly in the other.
  bool is_self_intersecting() const;
  // The part of the area within the box's footprint (o, u, v) and z extent,
  // with a height range clipped to the box; absent when nothing of the area
  // lies in the box. Fails when a ring of fewer than 3 points is clipped
  // ("Can't clip polygons with less than 3 points.").
  Outcome<std::optional<ExtensiblePolygons>> intersect_with_bbox(const BoundingBox& box) const;
  // The area widened by `width` on every side: outer rings move outwards,
  // holes shrink, by buffering each ring with round joins. A ring that
  // buffers to nothing (a hole narrower than twice the width) is left out.
  // Types are computed afresh; the height range is kept.
  ExtensiblePolygons compute_safe_area_polygons(double width) const;

  bool operator==(const ExtensiblePolygons& other) const {
    return polygons == other.polygons && polygon_types == other.polygon_types && z_range == other.z_range;
  }

  std::vector<Polygon> polygons;
  std::vector<PolygonType> polygon_types;
  ZRange z_range;
};

// An oriented box or a set of polygons.
class BoxOrPolygon final : public GeometryCheckable {
 public:
  using Variant = std::variant<BoundingBox, ExtensiblePolygons>;  // index 0 Box, 1 Polygon

  explicit BoxOrPolygon(BoundingBox box) : value(box) {}
  explicit BoxOrPolygon(ExtensiblePolygons area) : value(std::move(area)) {}

  bool is_box() const { return value.index() == 0; }
  const BoundingBox* box() const { return std::get_if<BoundingBox>(&value); }
  const ExtensiblePolygons* polygons() const { return std::get_if<ExtensiblePolygons>(&value); }

  bool contains_bbox(const BoundingBox& box) const override;
  bool contains_point(const Point& p) const override;
  Result<bool, helper::Error> intersects_bbox(const BoundingBox& box) const override;
  BoundingBox get_bounding_box() const override;
  bool contains_point_strictly(const Point& p) const override;
  std::vector<Point> vertices() const override;

  // Two boxes by their overlap test (whose error is passed on), two
  // polygon sets by ExtensiblePolygons::intersects, a box and a polygon set
  // by the box-meets-area rule.
  Result<bool, helper::Error> intersects(const BoxOrPolygon& other) const;
  // Whether this area holds the whole of `other`.
  bool contains(const BoxOrPolygon& other) const;
  // The part of the area within the box: for a box the boxes' intersection,
  // for polygons ExtensiblePolygons::intersect_with_bbox; absent when
  // nothing is left. A box error is reported with its text.
  Outcome<std::optional<BoxOrPolygon>> bbox_intersection(const BoundingBox& box) const;

  bool operator==(const BoxOrPolygon& other) const { return value == other.value; }

  Variant value;
};

// Whether the polygon set's height range and every ring point (at the box's
// lowest z) lie in the box. A set without rings only needs its range to
// fit.
bool contains_polygon(const BoundingBox& box, const ExtensiblePolygons& polygons);
// `contains` for the Box variant, contains_polygon for the Polygon variant.
bool contains_area(const BoundingBox& box, const BoxOrPolygon& area);

}  // namespace qvo::geometry
