// The in-memory primitive-based geometry: points and primitives (triangles,
// line segments or tetrahedra) that name their corners by point index.
//
// Both lists sit behind copy-on-write handles: a copy of the mesh and the
// point and primitive streams share them, and only the list that is
// written after sharing gets copied, once. Once a list is this mesh's own,
// a push is a plain append (the handle's owned mark is a relaxed load).
//
// Primitives are stored as given; `check_primitive_indices` is the one
// check that conversions reading points through primitives run first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/buffered/common_data.h"
#include "core/geometry/buffered/common_data_lists.h"
#include "core/geometry/primitive_based/primitives.h"

namespace qvo::geometry {

using PointStream = SharedListStream<Point>;
template <class T>
using PrimitiveStream = SharedListStream<T>;

// "Primitive 3 refers to point 9 of 4 points" when an index of a
// primitive is not below the point count.
template <Primitive T>
Outcome<Ok> check_primitive_indices(std::span<const T> primitives, std::size_t point_count) {
  for (std::size_t i = 0; i < primitives.size(); ++i) {
    for (const std::uint64_t vertex : primitives[i].vertices) {
      if (vertex >= point_count) {
        return qvo::unexpected(ErrorReport("Primitive " + std::to_string(i) + " refers to point " +
                                           std::to_string(vertex) + " of " + std::to_string(point_count) + " points"));
      }
    }
  }
  return Ok{};
}

template <Primitive T>
class BufferedMesh : public CommonDataAccess<BufferedMesh<T>> {
 public:
  using PrimitiveType = T;

  CommonData metadata;
  SharedList<Point> points;
  SharedList<T> primitives;

  BufferedMesh() = default;

  // Empty lists, each this mesh's own.
  BufferedMesh(std::string_view name, const Point& origin, CachedProperties properties, ObjectAttributes attributes,
               bool temporal_z_axis)
      : metadata(name, origin, std::move(properties), std::move(attributes), temporal_z_axis) {}

  // Lists held elsewhere too (a conversion that keeps the points of its
  // source, say): shared until one side writes.
  BufferedMesh(CommonData metadata_in, SharedList<Point> points_in, SharedList<T> primitives_in)
      : metadata(std::move(metadata_in)), points(std::move(points_in)), primitives(std::move(primitives_in)) {}

  // The parts moved in as they are; nothing is checked.
  static BufferedMesh construct(CommonData metadata, std::vector<Point> points, std::vector<T> primitives) {
    return BufferedMesh(std::move(metadata), SharedList<Point>(std::move(points)),
                        SharedList<T>(std::move(primitives)));
  }

  // The lists filled from the ranges, in order.
  template <class PointRange, class PrimitiveRange>
  static BufferedMesh from_iter(std::string_view name, const Point& origin, PointRange&& point_range,
                                PrimitiveRange&& primitive_range, CachedProperties properties,
                                ObjectAttributes attributes, bool temporal_z_axis) {
    std::vector<Point> point_list;
    for (auto&& p : point_range) point_list.push_back(p);
    std::vector<T> primitive_list;
    for (auto&& p : primitive_range) primitive_list.push_back(p);
    return construct(CommonData(name, origin, std::move(properties), std::move(attributes), temporal_z_axis),
                     std::move(point_list), std::move(primitive_list));
  }

  // Common data, points and primitives; a list that nothing else shares
  // comes out without a copy.
  std::tuple<CommonData, std::vector<Point>, std::vector<T>> deconstruct() && {
    std::vector<Point> point_list = take_list(std::move(points));
    std::vector<T> primitive_list = take_list(std::move(primitives));
    return {std::move(metadata), std::move(point_list), std::move(primitive_list)};
  }

  // The common data; the lists are released.
  CommonData into_common_data() && { return std::move(metadata); }

  // --- writing

  std::size_t push_point(Point point) { return push_doubling(writable(points), point); }
  // The indices are not checked here (see check_primitive_indices).
  std::size_t push_primitive(const T& primitive) { return push_doubling(writable(primitives), primitive); }
  // The points in place; their number cannot change.
  std::span<Point> points_mut() { return points.make_mut(); }

  std::optional<std::size_t> add_point(Point point) { return push_point(point); }
  void reserve_points(std::size_t additional) { reserve_hint(points.make_mut(), additional); }
  std::optional<std::size_t> add_primitive(const T& primitive) { return push_primitive(primitive); }
  void reserve_primitives(std::size_t additional) { reserve_hint(primitives.make_mut(), additional); }

  // Both lists made this mesh's own and trimmed to their length, then the
  // value containers of the properties, in order.
  void shrink_to_fit() {
    points.make_mut().shrink_to_fit();
    primitives.make_mut().shrink_to_fit();
    for (auto& property : metadata.properties) property.raw.data.shrink_to_fit();
  }

  // --- reading

  std::span<const Point> get_points() const { return *points; }
  std::span<const T> get_primitives() const { return *primitives; }

  // Snapshots: later changes of the mesh go to a copy, never to them.
  PointStream point_stream() const { return PointStream(points); }
  PrimitiveStream<T> primitive_stream() const { return PrimitiveStream<T>(primitives); }

  BoundingBox get_bounding_box() const { return points_bounding_box(*points); }

  Outcome<Ok> check_primitive_indices() const {
    return geometry::check_primitive_indices<T>(*primitives, points->size());
  }
};

// BufferedMesh { metadata: CommonData { .. }, points: [..], primitives: [..] }
template <Primitive T>
std::string debug_string(const BufferedMesh<T>& mesh) {
  return "BufferedMesh { metadata: " + debug_string(mesh.metadata) +
         ", points: " + debug_list<Point>(mesh.get_points()) + ", primitives: " + debug_list<T>(mesh.get_primitives()) +
         " }";
}

using BufferedTin = BufferedMesh<Triangle>;
using BufferedMultiLine = BufferedMesh<LineSegment>;
using BufferedTetrahedral = BufferedMesh<Tetrahedron>;

}  // namespace qvo::geometry
