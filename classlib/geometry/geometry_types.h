// Kinds of geometry and the places where the values of a simplex property
// live. Callers pass and receive both as plain numbers, so every 32-bit value
// is representable, also those without an enumerator; the numbers are fixed.
#pragma once

#include <cstdint>

namespace QVO::Geometry {

enum GeometryTypes : std::int32_t {
  GEOMETRY_NONE = 0,             // no kind (unset)
  GEOMETRY_MULTIPOINT = 1,       // point set
  GEOMETRY_MULTILINESTRING = 2,  // set of line strings
  GEOMETRY_TIN = 3,              // triangulated surface
  GEOMETRY_MULTIPOLYGON = 4,     // tetrahedral solid
  GEOMETRY_GEOCOLLECTION = 5,    // collection of geometries
  GEOMETRY_REGULARGRID = 6,      // regular grid (voxet)
  GEOMETRY_STRUCTUREDGRID = 7,   // structured grid (S-grid)
  GEOMETRY_PROFILE = 8,          // profile
  GEOMETRY_ELEVATIONGRID = 9,    // elevation grid
  GEOMETRY_SEGY2D = 10,          // 2-D seismic line
  GEOMETRY_SEGY3D = 11,          // 3-D seismic volume
};

enum PropertyAlignments : std::int32_t {
  ALIGNMENT_VERTEX = 0,    // one value per vertex
  ALIGNMENT_CENTROID = 1,  // one value per primitive (cell, triangle, segment)
  ALIGNMENT_UNKNOWN = 2,   // neither of the two
};

}  // namespace QVO::Geometry
