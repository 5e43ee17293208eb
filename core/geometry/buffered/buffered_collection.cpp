#include "core/geometry/buffered/buffered_collection.h"

#include <utility>

namespace qvo::geometry {
namespace {

GeometryHeader part_header(const BufferedCollection& collection, ObjectAttributes attributes) {
  return GeometryHeader{collection.common.name, collection.common.origin,
                        merged_with_parent_attributes(collection, std::move(attributes)),
                        collection.common.temporal_z_axis};
}

CachedProperties part_properties(const BufferedCollection& collection, BufferedCollectionProperty properties) {
  return std::move(properties).unwrap_or_else([&] { return collection.common.properties; });
}

// Appends a made payload as a part of kind K; the factory's error adds
// nothing.
template <GeometryKind K>
Outcome<BufferedWriteableGeometry::PayloadOf<K>*> append_part(BufferedCollection& collection,
                                                              Outcome<BufferedWriteableGeometry::PayloadOf<K>> made) {
  if (!made) return qvo::unexpected(std::move(made).error());
  collection.parts.push_back(BufferedWriteableGeometry::make<K>(std::move(*made)));
  return &std::get<payload_slot(K)>(collection.parts.back().payload());
}

}  // namespace

ObjectAttributes merged_with_parent_attributes(const BufferedCollection& collection, ObjectAttributes attributes) {
  return utils::merge_attrs_inner(collection.common.attributes, std::move(attributes));
}

Outcome<BufferedPointSet*> create_pointset(BufferedCollection& collection, ObjectAttributes attributes,
                                           BufferedCollectionProperty properties) {
  return append_part<GeometryKind::PointSet>(
      collection, BufferedFactory{}.create_pointset(part_header(collection, std::move(attributes)),
                                                    part_properties(collection, std::move(properties))));
}

Outcome<BufferedMesh<Triangle>*> create_tin(BufferedCollection& collection, ObjectAttributes attributes,
                                            BufferedCollectionProperty properties) {
  return append_part<GeometryKind::Tin>(
      collection, BufferedFactory{}.create_tin(part_header(collection, std::move(attributes)),
                                               part_properties(collection, std::move(properties))));
}

Outcome<BufferedMesh<LineSegment>*> create_multi_line(BufferedCollection& collection, ObjectAttributes attributes,
                                                      BufferedCollectionProperty properties) {
  return append_part<GeometryKind::MultiLine>(
      collection, BufferedFactory{}.create_multi_line(part_header(collection, std::move(attributes)),
                                                      part_properties(collection, std::move(properties))));
}

Outcome<BufferedMesh<Tetrahedron>*> create_tetrahedral(BufferedCollection& collection, ObjectAttributes attributes,
                                                       BufferedCollectionProperty properties) {
  return append_part<GeometryKind::Tetrahedral>(
      collection, BufferedFactory{}.create_tetrahedral(part_header(collection, std::move(attributes)),
                                                       part_properties(collection, std::move(properties))));
}

Outcome<BufferedVoxet*> create_voxet(BufferedCollection& collection, GridBound bound, GridOrientation orientation,
                                     std::optional<RegionFlags> region_flags,
                                     std::optional<BufferedFactory::Elevation> elevation, ObjectAttributes attributes,
                                     BufferedCollectionProperty properties) {
  return append_part<GeometryKind::Voxet>(
      collection, BufferedFactory{}.create_voxet(part_header(collection, std::move(attributes)), bound, orientation,
                                                 part_properties(collection, std::move(properties)),
                                                 std::move(region_flags), std::move(elevation)));
}

Outcome<BufferedSGrid*> create_sgrid(BufferedCollection& collection, GridBound bound,
                                     std::optional<RegionFlags> region_flags, bool node_flags,
                                     std::vector<SplitFaceMetadata> split_faces, PropAlignment alignment,
                                     ObjectAttributes attributes, BufferedCollectionProperty properties) {
  return append_part<GeometryKind::SGrid>(
      collection,
      BufferedFactory{}.create_sgrid(part_header(collection, std::move(attributes)), bound,
                                     part_properties(collection, std::move(properties)), std::move(region_flags),
                                     node_flags, std::move(split_faces), alignment));
}

ReadableSubdividedGeometry<BufferedFamily> into_readable(BufferedCollection&& collection) {
  ReadableSubdividedGeometry<BufferedFamily> out{std::move(collection.common), {}};
  out.parts.reserve(collection.parts.size());
  for (auto& part : collection.parts) out.parts.emplace_back(std::move(part));
  return out;
}

ItemStream<ReadableGeometry<BufferedFamily>> into_geometry_stream(BufferedCollection collection) {
  collection.common = CommonData();
  return into_geometry_stream(into_readable(std::move(collection)));
}

}  // namespace qvo::geometry
