// The in-memory point set: a list of points with the common data of every
// geometry.
//
// The list sits behind a copy-on-write handle like the mesh's lists, so a
// copy of the point set and its point stream share it until one side
// writes; the stream still yields exactly the points present when it was
// made, and the point set may change or go away while the stream lives.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/buffered/common_data.h"
#include "core/geometry/buffered/common_data_lists.h"
#include "core/geometry/common/concave_hull.h"

namespace qvo::geometry {

class BufferedPointSet : public CommonDataAccess<BufferedPointSet> {
 public:
  CommonData metadata;
  SharedList<Point> points;

  BufferedPointSet() = default;
  // No points, nothing reserved.
  BufferedPointSet(std::string_view name, const Point& origin, CachedProperties properties, ObjectAttributes attributes,
                   bool temporal_z_axis)
      : metadata(name, origin, std::move(properties), std::move(attributes), temporal_z_axis) {}
  // The parts moved in as they are.
  static BufferedPointSet construct(CommonData metadata, std::vector<Point> points) {
    return BufferedPointSet(std::move(metadata), SharedList<Point>(std::move(points)));
  }
  // A point list held elsewhere too: shared until one side writes.
  BufferedPointSet(CommonData metadata_in, SharedList<Point> points_in)
      : metadata(std::move(metadata_in)), points(std::move(points_in)) {}

  // The common data; the points are released.
  CommonData into_common_data() && { return std::move(metadata); }
  // Common data and points; the list comes out without a copy when nothing
  // else shares it.
  std::pair<CommonData, std::vector<Point>> deconstruct() && {
    std::vector<Point> point_list = take_list(std::move(points));
    return {std::move(metadata), std::move(point_list)};
  }

  std::size_t push_point(Point point) { return push_doubling(writable(points), point); }
  std::optional<std::size_t> add_point(Point point) { return push_point(point); }
  void reserve_points(std::size_t additional) { reserve_hint(points.make_mut(), additional); }

  std::span<const Point> get_points() const { return *points; }
  SharedListStream<Point> point_stream() const { return SharedListStream<Point>(points); }
  BoundingBox get_bounding_box() const { return points_bounding_box(*points); }

  // The hull of the points' (x, y), one entry per point in point order
  // (duplicates kept, z dropped); the hull's own failures unchanged.
  Outcome<ConcaveHull> get_concave_hull(std::size_t k, std::size_t k_step) const;
};

// BufferedPointSet { metadata: CommonData { .. }, points: [..] }
std::string debug_string(const BufferedPointSet& set);

}  // namespace qvo::geometry
