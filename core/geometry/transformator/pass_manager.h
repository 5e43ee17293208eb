// `PassManager`: one batch pass and one single-point pass, applied to every
// kind of coordinates the core handles. Each operation changes its argument
// in place and returns the first error of a pass at once; what was written
// before the error stays (see each operation).
//
// Batch calls cover whole lists (a GDAL pass sets up its transformation per
// call), so the coordinates of one list are gathered into three arrays and
// written back afterwards. Single points (a ray's two points, one point)
// take one call each. A pass that reports `no_op` is not called at all: it
// would change nothing.
#pragma once

#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/polygon.h"
#include "core/geometry/primitives/primitives.h"
#include "core/geometry/primitives/primitives_2d.h"
#include "core/geometry/primitives/ray.h"
#include "core/geometry/s_grids/split_nodes.h"
#include "core/geometry/transformator/transformator.h"

namespace qvo::geometry::transformator {

using BatchPass = std::shared_ptr<BatchPointTransformator<double>>;
using SinglePass = std::shared_ptr<SinglePointTransformator<double>>;

class PassManager {
 public:
  // Both passes empty.
  PassManager();
  // Null passes are taken as empty passes.
  PassManager(BatchPass batch, SinglePass single);

  // The given batch pass (moved into a shared pointer) with an empty
  // single-point pass.
  template <class P>
  requires std::is_base_of_v<BatchPointTransformator<double>, std::decay_t<P>>
  static PassManager new_batch(P&& pass) {
    return PassManager(std::make_shared<std::decay_t<P>>(std::forward<P>(pass)), nullptr);
  }
  static PassManager new_batch(BatchPass pass) { return PassManager(std::move(pass), nullptr); }

  // The reverse of each pass.
  PassManager get_reverse_passes() const;

  const BatchPass& batch_pass() const { return batch_; }
  const SinglePass& single_pass() const { return single_; }

  // The single-point pass on the point, then the batch pass on it alone.
  Outcome<Ok> transform_single_point(Point& point) const;
  // The single-point pass on each point in order (in place), then one batch
  // call on all of them, whose results are written back. On a batch error
  // the single-point results stay and the batch results are not written.
  Outcome<Ok> apply_pass_to_points(std::span<Point> points) const;
  // Each (x, y) as (x, y, 0) through apply_pass_to_points; x and y come
  // back, z is dropped. All or nothing: on error the points are unchanged.
  Outcome<Ok> apply_pass_to_2d_points(std::span<Point2> points) const;
  // Each ring in order through apply_pass_to_points (z = 0), replaced by the
  // closed ring of its transformed (x, y); the ring types stay. A height
  // range goes through one call as the two points (centroid, min) and
  // (centroid, max), whose new z values become the range; the centroid is
  // the mean x and y of all untransformed ring points, or (0, 0) when the
  // rings hold no points (there is no mean then). On error the rings
  // already replaced stay.
  Outcome<Ok> apply_pass_to_polygons(ExtensiblePolygons& polygons) const;
  // origin and origin + direction each through transform_single_point;
  // the ray becomes (p0', p1' - p0').
  Outcome<Ok> apply_pass_to_ray(Ray3& ray) const;
  // Untouched (bit for bit) when both passes are no-ops. Otherwise the
  // corner and the ends of the three edges from it go through one batch
  // call, then each through the single-point pass; the box is rebuilt from
  // the results (corner, and edges as differences to the corner).
  Outcome<Ok> transform_bounding_box(BoundingBox& box) const;
  // The same for a list: one batch call for the four points of every box,
  // then the single-point pass on each point unless it is a no-op.
  Outcome<Ok> transform_bounding_boxes(std::span<BoundingBox> boxes) const;
  // The split nodes' positions (`destination`): the single-point pass on
  // each, then one batch call on all of them; results are written back. An
  // empty list does nothing.
  Outcome<Ok> transform_split_nodes(std::span<FullSplitNode> nodes) const;

 private:
  // One batch call on the points, written back only on success.
  Outcome<Ok> batch_on_points(std::span<Point> points) const;
  // The single-point pass on each point in order, in place.
  Outcome<Ok> single_on_points(std::span<Point> points) const;

  BatchPass batch_;
  SinglePass single_;
};

}  // namespace qvo::geometry::transformator
