// Voxet slice templates: what the glTF and web-cache writers need to show
// slices through a voxet without sampling a single value here.
//
// For each slice direction (xy: normal along w, xz: normal along v, yz:
// normal along u) a `VoxetSlicePack` holds
// - the slab: the slice rectangle on the grid's lower boundary plane and
//   the same rectangle one cell further along the normal, closed into a box
//   of 12 triangles (points 2n and 2n + 1 belong to rectangle corner n);
// - the centre mesh: the centres of the four corner cells of the first
//   cell layer, 2 triangles;
// - the line cage: every grid line of the boundary plane and of the plane
//   one cell further in, plus the normal edges at the rim's nodes, each
//   edge once, each node once;
// - texture coordinates (u, v, w) of the slab and centre points: 0 on the
//   grid's lower side of an axis, 1 on its upper side.
// The writers move and scale these templates with the grid's axes and the
// zero-based bound that come with them.
//
// Positions: grid offset (x, y, z), counted from the bound's lower corner,
// lies at ((b + x*u) + y*v) + z*w with b = ((origin + lower.i*u) +
// lower.j*v) + lower.k*w, in this evaluation order. Extents are the
// voxet's cell counts |upper - lower| per axis.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_mesh.h"
#include "core/geometry/buffered/buffered_voxet.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/grids/grid_orientation.h"

namespace qvo::geometry {

// A slice direction, named by the plane it lies in.
enum class GridSlice : std::uint8_t { Xy = 0, Xz = 1, Yz = 2 };

// Cells along i, j and k.
struct SliceExtents {
  std::uint64_t nx = 0;
  std::uint64_t ny = 0;
  std::uint64_t nz = 0;
};

// A grid offset (x, y, z) from the bound's lower corner.
using GridOffset = std::array<std::uint64_t, 3>;
// A texture coordinate (u, v, w).
using SliceTexCoord = std::array<float, 3>;

struct VoxetSlicePack {
  BufferedTin slab_mesh;
  BufferedTin centre_mesh;
  BufferedMultiLine line_cage;
  // One per slab point, in point order.
  std::vector<SliceTexCoord> slab_tex_coords;
  // One per centre point, in point order.
  std::vector<SliceTexCoord> centre_tex_coords;

  // Three empty meshes named and placed like the voxet (no properties, no
  // attributes) and two empty coordinate lists.
  static VoxetSlicePack create(std::string_view name, const Point& origin, bool temporal_z_axis);
};

struct GridSliceTemplates {
  VoxetSlicePack xy;
  VoxetSlicePack xz;
  VoxetSlicePack yz;
  // The voxet's axes.
  GridOrientation orientation;
  // (0, 0, 0) to (nx, ny, nz).
  GridBound bound;
};

// The slice templates of a voxet; the voxet is consumed. Fails with
// "Elevation grids cannot be turned to Grid Slices." for a grid with
// elevation values, and with "Grid of <nx> x <ny> x <nz> cells is too large
// to be turned to Grid Slices." when an extent does not fit a signed 64-bit
// index or a line cage's node or edge count does not fit memory's range.
Outcome<GridSliceTemplates> convert_to_meshes(BufferedVoxet voxet);

// --- the steps, for the writers' tests and diagnostics

// The slice rectangle's corners: xy (0,0,0), (nx,0,0), (nx,ny,0), (0,ny,0);
// xz (0,0,0), (nx,0,0), (nx,0,nz), (0,0,nz); yz (0,0,0), (0,ny,0),
// (0,ny,nz), (0,0,nz).
std::array<GridOffset, 4> slice_rectangle(GridSlice direction, const SliceExtents& extents);

// For each rectangle corner in order: two slab points (the corner, then
// the corner one cell along the normal) and one centre point (the centre
// of the corner's cell in the first layer), each with the corner's texture
// coordinate.
void push_voxet_mesh_points(GridSlice direction, VoxetSlicePack& pack, const GridOrientation& axes, const Point& base,
                            const std::array<GridOffset, 4>& rectangle);

// The fixed triangles: each centre mesh (0,1,2), (2,3,0); each slab mesh
// the 12 triangles of the box, in a fixed order.
void push_voxet_triangles(VoxetSlicePack& xy, VoxetSlicePack& xz, VoxetSlicePack& yz);

// The edges cell (i, j, k) of a direction's boundary layer adds to the
// cage, `corners` being the cage point numbers of its eight corners in
// corner order (i, j, k), (i+1, j, k), (i, j+1, k), (i+1, j+1, k), then the
// same at k+1: its in-plane edges on the lower side of each axis always,
// and the rim's edges where the cell touches the rectangle's border.
void push_lines(GridSlice direction, std::uint64_t i, std::uint64_t j, std::uint64_t k,
                const std::array<std::uint64_t, 8>& corners, BufferedMultiLine& cage, const SliceExtents& extents);

}  // namespace qvo::geometry
