// Elevation grids as triangulated surfaces.
//
// Every node of the grid with a z value becomes a vertex, numbered in node
// order (i fastest, then j); every cell gives up to two triangles; the
// node properties keep the values of the nodes that became vertices, so
// property value n belongs to vertex n.
//
// Node (i, j) is counted from the bound's lower corner and placed at
// x, y = (origin + i*u) + j*v (x and y of origin, u and v only), z = its
// value. The lower corner's own indices are deliberately not added: the
// surfaces this feeds (surface file writers) have always been placed that
// way, unlike the grid points of a voxet, which use absolute indices. Keep
// the two apart when changing either.
//
// A cell with corners A = (i, j), B = (i, j+1), C = (i+1, j),
// D = (i+1, j+1) and all four vertices is split along A-D into (A, B, D)
// and (A, D, C) unless `quadrilateral_distance_ad_is_shorter` answers true,
// which gives (A, B, C) and (B, D, C); with three vertices the one
// triangle of those present, in the order A, B, C, D; with fewer, none.
#pragma once

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_mesh.h"
#include "core/geometry/buffered/buffered_voxet.h"

namespace qvo::geometry {

// The voxet is consumed (its region flags dropped) whatever the outcome.
// Fails with "Cannot convert voxet to TIN: No elevation data present.",
// "Cannot convert an elevation grid with zero width or length to a mesh."
// (fewer than 2 nodes along i or j), "Elevation data does not correspond
// to grid size." or the filter error of a property whose length is not
// the node count.
Outcome<BufferedTin> convert_elevation_grid_to_tin(BufferedVoxet voxet);

}  // namespace qvo::geometry
