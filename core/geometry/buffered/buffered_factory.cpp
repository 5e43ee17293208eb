#include "core/geometry/buffered/buffered_factory.h"

namespace qvo::geometry {
namespace {

template <class Payload>
Outcome<Payload> plain(GeometryHeader header, CachedProperties properties) {
  return Payload(header.name, header.origin, std::move(properties), std::move(header.attributes),
                 header.temporal_z_axis);
}

}  // namespace

Outcome<BufferedFactory::Mesh<Triangle>> BufferedFactory::create_tin(GeometryHeader header,
                                                                     Properties properties) const {
  return plain<Mesh<Triangle>>(std::move(header), std::move(properties));
}

Outcome<BufferedFactory::SGrid> BufferedFactory::create_sgrid(GeometryHeader header, GridBound bound,
                                                              Properties properties,
                                                              std::optional<RegionFlags> region_flags, bool node_flags,
                                                              std::vector<SplitFaceMetadata> split_faces,
                                                              PropAlignment alignment) const {
  // The metadata only sizes the split-face list; the faces come later.
  return BufferedSGrid::create_empty(CommonData::from_geometry_constructable(header, std::move(properties)), bound,
                                     std::move(region_flags), node_flags, split_faces.size(), alignment);
}

Outcome<BufferedFactory::Voxet> BufferedFactory::create_voxet(GeometryHeader header, GridBound bound,
                                                              GridOrientation orientation, Properties properties,
                                                              std::optional<RegionFlags> region_flags,
                                                              std::optional<Elevation> elevation) const {
  return BufferedVoxet(header.name, header.origin, bound, orientation, std::move(properties),
                       std::move(header.attributes), header.temporal_z_axis, std::move(region_flags),
                       std::move(elevation));
}

Outcome<BufferedFactory::PointSet> BufferedFactory::create_pointset(GeometryHeader header,
                                                                    Properties properties) const {
  return plain<PointSet>(std::move(header), std::move(properties));
}

Outcome<BufferedFactory::Mesh<LineSegment>> BufferedFactory::create_multi_line(GeometryHeader header,
                                                                               Properties properties) const {
  return plain<Mesh<LineSegment>>(std::move(header), std::move(properties));
}

Outcome<BufferedFactory::Mesh<Tetrahedron>> BufferedFactory::create_tetrahedral(GeometryHeader header,
                                                                                Properties properties) const {
  return plain<Mesh<Tetrahedron>>(std::move(header), std::move(properties));
}

}  // namespace qvo::geometry
