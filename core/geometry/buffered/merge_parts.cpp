#include "core/geometry/buffered/merge_parts.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/log.h"
#include "core/geometry/buffered/cached_property_ops.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {
namespace {

constexpr std::string_view kTarget = "qvo_geometry::buffered::merge_parts";

template <class Payload>
constexpr bool kIsPointSet = std::same_as<Payload, BufferedPointSet>;

template <class Payload>
struct PrimitiveOf {
  using type = void;
};
template <Primitive T>
struct PrimitiveOf<BufferedMesh<T>> {
  using type = T;
};

}  // namespace

template <GeometryKind K>
requires(has_part_merge(K)) Outcome<MergedPayload<K>> merge_parts(std::string_view name, const Point& origin,
                                                                  ObjectAttributes attributes,
                                                                  std::vector<InMemoryGeometry> parts,
                                                                  bool temporal_z_axis) {
  using Payload = MergedPayload<K>;

  // Sizes first. The counts are lengths of lists already in memory, so
  // their sum is bounded by what the parts hold.
  std::size_t point_total = 0;
  std::size_t primitive_total = 0;
  for (const InMemoryGeometry& part : parts) {
    const Payload* payload = part.template get_if<K>();
    if (payload == nullptr) continue;
    point_total += payload->get_points().size();
    if constexpr (!kIsPointSet<Payload>) primitive_total += payload->get_primitives().size();
  }

  std::vector<Point> points;
  points.reserve(point_total);
  using T = typename PrimitiveOf<Payload>::type;
  std::vector<std::conditional_t<kIsPointSet<Payload>, char, T>> primitives;
  if constexpr (!kIsPointSet<Payload>) primitives.reserve(primitive_total);

  MergeProperties merged;
  std::uint64_t offset = 0;
  std::size_t primitives_seen = 0;
  for (InMemoryGeometry& part : parts) {
    Payload* payload = part.template get_if<K>();
    if (payload == nullptr) {
      QVO_WARN(kTarget, "Skipped a geometry part of another kind while merging", log::field("part", part.get_name()),
               log::field("kind", to_string(part.kind())), log::field("merged_kind", to_string(K)));
      InMemoryGeometry released = std::move(part);
      continue;
    }
    const auto part_points = payload->get_points();
    points.insert(points.end(), part_points.begin(), part_points.end());
    if constexpr (!kIsPointSet<Payload>) {
      for (T primitive : payload->get_primitives()) {
        for (auto& vertex : primitive.vertices) vertex += offset;
        primitives.push_back(primitive);
      }
    }
    offset += part_points.size();
    if constexpr (!kIsPointSet<Payload>) primitives_seen += payload->get_primitives().size();
    const bool first_part = merged.first;
    // Takes the properties and releases the rest of the part (name,
    // attributes, point and primitive lists).
    auto added = merged.add(std::move(*payload).take_properties());
    if (!added) return qvo::unexpected(std::move(added).error());
    if (first_part) {
      // Room for the values of the parts still to come, by alignment: one
      // per point or one per primitive (a hint; a property of another length
      // still grows as needed).
      for (CachedProperty& property : merged.merged_properties) {
        property.raw.data.reserve(property.primitive_aligned ? primitive_total - primitives_seen
                                                             : point_total - points.size());
      }
    }
  }

  CommonData common(name, origin, std::move(merged.merged_properties), std::move(attributes), temporal_z_axis);
  if constexpr (kIsPointSet<Payload>) {
    return BufferedPointSet::construct(std::move(common), std::move(points));
  } else {
    return Payload::construct(std::move(common), std::move(points), std::move(primitives));
  }
}

template Outcome<MergedPayload<GeometryKind::PointSet>> merge_parts<GeometryKind::PointSet>(
    std::string_view, const Point&, ObjectAttributes, std::vector<InMemoryGeometry>, bool);
template Outcome<MergedPayload<GeometryKind::Tin>> merge_parts<GeometryKind::Tin>(std::string_view, const Point&,
                                                                                  ObjectAttributes,
                                                                                  std::vector<InMemoryGeometry>, bool);
template Outcome<MergedPayload<GeometryKind::MultiLine>> merge_parts<GeometryKind::MultiLine>(
    std::string_view, const Point&, ObjectAttributes, std::vector<InMemoryGeometry>, bool);
template Outcome<MergedPayload<GeometryKind::Segy2D>> merge_parts<GeometryKind::Segy2D>(std::string_view, const Point&,
                                                                                        ObjectAttributes,
                                                                                        std::vector<InMemoryGeometry>,
                                                                                        bool);
template Outcome<MergedPayload<GeometryKind::Tetrahedral>> merge_parts<GeometryKind::Tetrahedral>(
    std::string_view, const Point&, ObjectAttributes, std::vector<InMemoryGeometry>, bool);

namespace {

// The merge of kind K under the first part's name, origin, set attributes
// and temporal flag, wrapped into K again.
template <GeometryKind K>
Outcome<InMemoryGeometry> merge_as(std::vector<InMemoryGeometry> parts) {
  const MergedPayload<K>& first = *parts.front().template get_if<K>();
  const std::string name(first.get_name());
  const Point origin = first.get_origin();
  const bool temporal = first.get_temporal_z_axis();
  ObjectAttributes attributes;
  for (const ObjectAttribute& pair : first.object_attributes()) attributes.push_back(pair);

  auto merged = merge_parts<K>(name, origin, std::move(attributes), std::move(parts), temporal);
  if (!merged) return qvo::unexpected(std::move(merged).error());
  return InMemoryGeometry::make<K>(std::move(*merged));
}

}  // namespace

Outcome<InMemoryGeometry> merge_collection(ReadableSubdividedGeometry<BufferedFamily> collection) {
  std::vector<InMemoryGeometry>& parts = collection.parts;
  if (parts.empty()) return qvo::unexpected(geometry::error_report(Error::EmptyCollection{}));
  if (parts.size() == 1) return std::move(parts.front());
  const GeometryKind kind = parts.front().kind();
  switch (kind) {
    case GeometryKind::PointSet:
      return merge_as<GeometryKind::PointSet>(std::move(parts));
    case GeometryKind::Tin:
      return merge_as<GeometryKind::Tin>(std::move(parts));
    case GeometryKind::MultiLine:
      return merge_as<GeometryKind::MultiLine>(std::move(parts));
    case GeometryKind::Segy2D:
      return merge_as<GeometryKind::Segy2D>(std::move(parts));
    case GeometryKind::Tetrahedral:
      return merge_as<GeometryKind::Tetrahedral>(std::move(parts));
    default:
      break;
  }
  // Grids and nested collections: no merge exists for them.
  return qvo::unexpected(ErrorReport(
      fmt::format("Cannot merge {} geometry parts whose first part is of kind {}", parts.size(), to_string(kind))));
}

Outcome<InMemoryGeometry> into_merged_geometry(InMemoryGeometry geometry) {
  auto* collection = geometry.subdivided();
  if (collection == nullptr) return geometry;
  return merge_collection(std::move(*collection));
}

}  // namespace qvo::geometry
