// Merging the parts of a collection into one in-memory geometry.
//
// `merge_parts<K>` concatenates the parts of kind K (point set, TIN,
// multi-line, 2-D seismic line, tetrahedral mesh) into one geometry of K's
// payload: points in part order, primitives with their vertex indices moved
// past the points of the parts before them, property values joined by
// `MergeProperties` (each part's list sorted by name, then appended
// property by property). Parts of another kind are skipped with a warning
// naming them. The parts' own names and attributes are dropped; the result
// carries the given ones.
//
// The output lists are sized once from the parts before anything is
// copied, every point and primitive is copied exactly once, and the merged
// lists start out owned by the result alone. Each part is released as soon
// as its values have been taken.
//
// `into_merged_geometry` turns a geometry that holds a collection into one
// geometry: an empty collection fails ("The collection is empty."), a single
// part is returned as it is, and two or more parts are merged by the merge
// of the first part's kind under the first part's name, origin, set
// attributes and temporal flag. Grids (voxets, S-grids, elevation grids,
// 3-D seismic volumes) and nested collections have no merge: two or more
// such parts fail with an error report, never a partial geometry.
#pragma once

#include <string_view>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_family.h"
#include "core/geometry/common/object_attribute.h"
#include "core/geometry/geometry.h"
#include "core/geometry/primitives/point.h"

namespace qvo::geometry {

// A finished in-memory geometry of any kind.
using InMemoryGeometry = ReadableGeometry<BufferedFamily>;

// The kinds with a merge of their parts.
constexpr bool has_part_merge(GeometryKind kind) {
  return kind == GeometryKind::PointSet || kind == GeometryKind::Tin || kind == GeometryKind::MultiLine ||
         kind == GeometryKind::Segy2D || kind == GeometryKind::Tetrahedral;
}

template <GeometryKind K>
using MergedPayload = typename InMemoryGeometry::template PayloadOf<K>;

// The parts of kind K merged into one payload (a BufferedPointSet or a
// BufferedMesh), or the first property error of MergeProperties (all parts
// released, nothing partial).
template <GeometryKind K>
requires(has_part_merge(K)) Outcome<MergedPayload<K>> merge_parts(std::string_view name, const Point& origin,
                                                                  ObjectAttributes attributes,
                                                                  std::vector<InMemoryGeometry> parts,
                                                                  bool temporal_z_axis);

// One geometry from a geometry of any kind (see above); a geometry that
// holds no collection comes back unchanged.
Outcome<InMemoryGeometry> into_merged_geometry(InMemoryGeometry geometry);
// The same for the collection itself.
Outcome<InMemoryGeometry> merge_collection(ReadableSubdividedGeometry<BufferedFamily> collection);

}  // namespace qvo::geometry
