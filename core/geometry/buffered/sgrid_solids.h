// Two whole-grid operations on the in-memory S-grid:
//
// - `convert_to_solid` turns the grid into a tetrahedral mesh: every cell
//   that is not collapsed becomes six (or five) tetrahedra over its eight
//   corners, and each tetrahedron carries the values of its cell. Section
//   and borehole algorithms and the writers that want a solid read this.
// - `trim_sgrid_to_bbox` cuts the grid in place down to the index range of
//   the nodes inside a box, renumbering nodes, split nodes, split faces,
//   flags and property values to the smaller range.
#pragma once

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_mesh.h"
#include "core/geometry/buffered/buffered_sgrid.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

// The tetrahedral mesh of the grid's cells, cell by cell in linear order
// over the cell bound (k outer, then j, then i), collapsed cells (DEAD_CELL
// on their corner-0 node) skipped.
//
// Mesh points: a plain node becomes one point shared by every cell that
// uses it; a corner a split node takes over for the cell (its slot is the
// corner number) gets one point per (node, corner). Points are numbered in
// the order they are first used.
//
// With `with_properties` the mesh has empty copies of the grid's
// properties (name, value type, alignment) and each tetrahedron appends
// its cell's value to every one of them; without, it has none. Name,
// origin, attributes and temporal flag are the grid's; region flags, node
// flags and split faces are dropped.
//
// Failures (the grid is consumed either way):
// - a node-aligned grid: InvalidSGridPropertyOutputType ("It is currently
//   not possible to create this output for point-based properties.");
// - a grid whose data does not cover its cells (a corner outside the node
//   bound or without a position, a property with fewer values than a cell
//   needs): InvalidSGrid naming the cell;
// - a value copy between properties of different types.
Outcome<BufferedMesh<Tetrahedron>> convert_to_solid(BufferedSGrid sgrid, bool with_properties,
                                                    bool six_tetras_per_cell);

// Cuts the grid to the smallest index range holding every node whose
// position lies in `box` (BoundingBox containment, with its tolerance).
// Nodes inside that range survive even when they lie outside the box, so
// the grid stays structured; a surviving node's new index is its rank
// among the survivors (old index order).
//
// - Every node inside, or a range equal to the old bound: nothing changes.
// - Points, node flags and region flags (one element per node) keep the
//   survivors' entries; split nodes of survivors are kept and renumbered.
// - Split face entries count a cell by its corner-0 node in the node
//   bound: an entry whose node survives is renumbered like that node,
//   others are dropped.
// - Properties keep the values of the surviving elements: nodes for a
//   node-aligned grid, cells whose corners all survive for a cell-aligned
//   one. Positions a short property does not have are left out.
// - No node inside: the grid becomes empty. Its bound is the empty range
//   at the old lower corner (lower = upper), with no points, split nodes
//   or property values; split faces keep their names and flags without
//   entries, node flags and region flags their layout without elements.
//
// Never fails: nothing here depends on more than the grid holds.
void trim_sgrid_to_bbox(BufferedSGrid& sgrid, const BoundingBox& box);

// The same cut done step by step as the rules above read: every node and
// every property element scanned against the new range, each split face
// entry searched linearly among the survivors. Quadratic in the worst
// case; kept as the reference that tests compare trim_sgrid_to_bbox with.
void trim_sgrid_to_bbox_literal(BufferedSGrid& sgrid, const BoundingBox& box);

}  // namespace qvo::geometry
