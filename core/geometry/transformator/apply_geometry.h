// A `PassManager` applied to whole in-memory geometries: every point of a
// point set, mesh or S-grid (S-grid split nodes included), the placement of
// a regular grid, and every part of a collection.
//
// Point lists are copy-on-write: a list that another geometry (a copy made
// earlier, a point stream) still shares is copied before it is written, so
// those holders keep the old coordinates; a list this geometry holds alone
// is changed in place.
//
// Every operation returns the first error of a pass at once and keeps what
// was written before it (see each operation). When both passes of the
// manager are no-ops nothing is touched at all: no list is copied and no
// grid axis is recomputed.
#pragma once

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_family.h"
#include "core/geometry/buffered/buffered_voxet.h"
#include "core/geometry/transformator/pass_manager.h"

namespace qvo::geometry::transformator {

// How a pass chain moves a regular grid (voxet, elevation grid, 3-D
// seismic volume). The grid bound, the cell values, the region flags and
// the elevation values stay as they are; the origin and the three axis
// vectors change:
// 1. the grid's box (`inner_calculate_voxet_bbox`): corner at the first
//    grid point of the bound, edges nx*u, ny*v, nz*w (with elevation values
//    and horizontal u and v the vertical part from the values);
// 2. the origin through the single-point pass, then the batch pass;
// 3. the box through `transform_bounding_box`;
// 4. each new axis is its transformed edge divided by the extent: the chord
//    of the transformed grid edge, so a non-linear pass is approximated by
//    the affine map that agrees with it at the corner and at the far ends
//    of the three edges from it.
// An axis with extent 0 has no edge to measure (and the vertical edge of an
// elevation grid whose values all lie at one height has length 0): its edge
// is taken as one step of the axis (the axis vector itself, divided by 1),
// so the axis follows the pass at the grid's corner, and an affine pass
// maps it exactly as it maps every other vector, instead of a division of
// zero by zero or a zero axis.
// When the box cannot be transformed the new origin stays and the axes are
// unchanged.
Outcome<Ok> apply_to_buffered_voxet(const PassManager& passes, BufferedVoxet& voxet);

// The passes on a whole in-memory geometry, by kind:
// - point set: its points through `apply_pass_to_points`;
// - Tin, MultiLine, Tetrahedral, Segy2D: the vertex list made this mesh's
//   own (copied only when shared), then its vertices through
//   `apply_pass_to_points`; the primitives are not touched;
// - Voxet, ElevationGrid, Segy3D: `apply_to_buffered_voxet`;
// - SGrid: all split-node positions as in `transform_split_nodes`, then the
//   node points (made the grid's own like a mesh's vertices) through
//   `apply_pass_to_points`;
// - Profile, SubdividedGeometry: every part in order, recursively; the
//   first error ends the walk and the parts already done keep their new
//   coordinates.
Outcome<Ok> apply_pass_to_buffered_geometry(const PassManager& passes, BufferedReadableGeometry& geometry);
// The same for a geometry still being written (a reader's collection).
Outcome<Ok> apply_pass_to_buffered_geometry(const PassManager& passes, BufferedWriteableGeometry& geometry);

}  // namespace qvo::geometry::transformator
