// The in-memory collection: creating its parts through the in-memory
// factory, and reading the finished collection back.
//
// Each created part carries a copy of the collection's name, origin and
// temporal flag; its attributes are its own merged over a copy of the
// collection's (`merged_with_parent_attributes`); its properties are the
// explicit list it was given, or else copies of the collection's property
// template (the value containers are shared until the part's first write,
// so the template stays untouched). A creation that the factory refuses
// adds no part. On success the new part is the last one and the returned
// pointer (never null) is to its payload; it stays valid until the next
// part is created.
//
// The 2-D seismic line, 3-D seismic volume and elevation grid creators are
// the provided ones of core/geometry/collection/collection.h.
#pragma once

#include <optional>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_factory.h"
#include "core/geometry/collection/collection.h"

namespace qvo::geometry {

using BufferedCollectionProperty = CollectionProperty<BufferedFamily>;

// `attributes` merged with a copy of the collection's: own entries first
// (their set values win, empty ones are filled), then the collection's keys
// the list lacks, in the collection's order. The collection is unchanged.
ObjectAttributes merged_with_parent_attributes(const BufferedCollection& collection, ObjectAttributes attributes);

Outcome<BufferedPointSet*> create_pointset(BufferedCollection& collection, ObjectAttributes attributes,
                                           BufferedCollectionProperty properties);
Outcome<BufferedMesh<Triangle>*> create_tin(BufferedCollection& collection, ObjectAttributes attributes,
                                            BufferedCollectionProperty properties);
Outcome<BufferedMesh<LineSegment>*> create_multi_line(BufferedCollection& collection, ObjectAttributes attributes,
                                                      BufferedCollectionProperty properties);
Outcome<BufferedMesh<Tetrahedron>*> create_tetrahedral(BufferedCollection& collection, ObjectAttributes attributes,
                                                       BufferedCollectionProperty properties);
Outcome<BufferedVoxet*> create_voxet(BufferedCollection& collection, GridBound bound, GridOrientation orientation,
                                     std::optional<RegionFlags> region_flags,
                                     std::optional<BufferedFactory::Elevation> elevation, ObjectAttributes attributes,
                                     BufferedCollectionProperty properties);
Outcome<BufferedSGrid*> create_sgrid(BufferedCollection& collection, GridBound bound,
                                     std::optional<RegionFlags> region_flags, bool node_flags,
                                     std::vector<SplitFaceMetadata> split_faces, PropAlignment alignment,
                                     ObjectAttributes attributes, BufferedCollectionProperty properties);

// Empty property containers, exactly those of the in-memory factory.
inline auto create_int_property(const BufferedCollection&) { return BufferedFactory{}.create_int_property(); }
inline auto create_bool_property(const BufferedCollection&) { return BufferedFactory{}.create_bool_property(); }
inline auto create_string_property(const BufferedCollection&) { return BufferedFactory{}.create_string_property(); }
inline auto create_float32_property(const BufferedCollection&) { return BufferedFactory{}.create_float32_property(); }
inline auto create_float64_property(const BufferedCollection&) { return BufferedFactory{}.create_float64_property(); }
inline auto create_vec_int_property(const BufferedCollection&) { return BufferedFactory{}.create_vec_int_property(); }
inline auto create_vec_bool_property(const BufferedCollection&) { return BufferedFactory{}.create_vec_bool_property(); }
inline auto create_timestamp_property(const BufferedCollection&) {
  return BufferedFactory{}.create_timestamp_property();
}
inline auto create_vec_float32_property(const BufferedCollection&) {
  return BufferedFactory{}.create_vec_float32_property();
}
inline auto create_vec_float64_property(const BufferedCollection&) {
  return BufferedFactory{}.create_vec_float64_property();
}

// The finished collection (common data moved, parts converted in order).
ReadableSubdividedGeometry<BufferedFamily> into_readable(BufferedCollection&& collection);

// Consumes the collection: its parts in creation order, each as a finished
// geometry of its kind; the collection's own common data is dropped.
ItemStream<ReadableGeometry<BufferedFamily>> into_geometry_stream(BufferedCollection collection);

}  // namespace qvo::geometry
