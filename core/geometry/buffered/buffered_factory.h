// The in-memory geometry factory: every geometry a reader creates through
// it stays in memory (local parsing, conversion between file formats,
// algorithms). It has no state; any two instances are equivalent and it
// may be used from any thread.
//
// Every geometry operation takes the header and the property list by value:
// name, origin, attributes and temporal flag become the geometry's common
// data, the property list is moved in unchanged. The geometries start with
// no points, primitives or parts. Only `create_sgrid` can fail (property
// alignments that disagree with the S-grid's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_family.h"
#include "core/geometry/buffered/common_data.h"
#include "core/geometry/factory/geometry_factory.h"

namespace qvo::geometry {

// A collection being written in memory.
using BufferedCollection = WriteableSubdividedGeometry<BufferedFamily>;

struct BufferedFactory : BufferedFamily {
  using Elevation = BufferedPropertyValues<double>;
  using Collection = BufferedCollection;
  using Properties = CachedProperties;

  Outcome<Mesh<Triangle>> create_tin(GeometryHeader header, Properties properties) const;
  Outcome<SGrid> create_sgrid(GeometryHeader header, GridBound bound, Properties properties,
                              std::optional<RegionFlags> region_flags, bool node_flags,
                              std::vector<SplitFaceMetadata> split_faces, PropAlignment alignment) const;
  Outcome<Voxet> create_voxet(GeometryHeader header, GridBound bound, GridOrientation orientation,
                              Properties properties, std::optional<RegionFlags> region_flags,
                              std::optional<Elevation> elevation) const;
  Outcome<PointSet> create_pointset(GeometryHeader header, Properties properties) const;
  Outcome<Mesh<LineSegment>> create_multi_line(GeometryHeader header, Properties properties) const;
  Outcome<Mesh<Tetrahedron>> create_tetrahedral(GeometryHeader header, Properties properties) const;

  // Empty containers, owned by the caller alone (written without a copy).
  auto create_int_property() const { return CachedPropertyTypes::create<std::int64_t>(); }
  auto create_bool_property() const { return CachedPropertyTypes::create<bool>(); }
  auto create_string_property() const { return CachedPropertyTypes::create<std::string>(); }
  auto create_float32_property() const { return CachedPropertyTypes::create<float>(); }
  auto create_float64_property() const { return CachedPropertyTypes::create<double>(); }
  auto create_vec_int_property() const { return CachedPropertyTypes::create<std::vector<std::int64_t>>(); }
  auto create_vec_bool_property() const { return CachedPropertyTypes::create<std::vector<bool>>(); }
  auto create_timestamp_property() const { return CachedPropertyTypes::create<UtcDateTime>(); }
  auto create_vec_float32_property() const { return CachedPropertyTypes::create<std::vector<float>>(); }
  auto create_vec_float64_property() const { return CachedPropertyTypes::create<std::vector<double>>(); }

  // A collection without parts; its properties are the template its parts
  // copy. In memory a profile is held the same way (no create_profile of
  // its own: the factory-independent `create_profile` falls back to this).
  template <GeometryConstructable H>
  Outcome<Collection> create_empty_collection(const H& header, Properties properties) const {
    return Collection{CommonData::from_geometry_constructable(header, std::move(properties)), {}};
  }
};

static_assert(GeometryFactory<BufferedFactory>);

}  // namespace qvo::geometry
