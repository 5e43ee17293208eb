// Line-segment meshes as polylines and back.
//
// A multi-line geometry is a `BufferedMultiLine`: points and segments, each
// segment a pair of point indices. Two segments are connected when they
// share a point index; coordinates are never compared.
//
// - `linestrings` cuts the segments, in stored order, into runs where each
//   segment starts at the previous one's second index.
// - `order_segments` rearranges (and reverses where needed) the segments
//   into chains and carries the segment-aligned property values along.
// - `into_ordered_pointsets` orders the segments and gives one point set
//   per chain with the point-aligned property values of its points.
// - `ordered_into_multiline` joins the points of a point set, in order, by
//   segments.
//
// How chains grow: the seed of a chain is the remaining segment stored
// last; then, over and over, the remaining segment stored first among
// those touching the chain's start or end point is attached (tests in this
// order: it continues the end, it leads into the start, it continues the
// end reversed, it leads into the start reversed) until none touches
// either end. Chains are emitted in the order they were grown. At a branch
// point the segment stored first wins; a closed loop is not treated
// specially (its start and end coincide and further segments touching
// that point still join the chain).
//
// The grown order is found through per-point lists of segments, each
// scanned once from its front, so ordering is linear in the segments (plus
// a sort when the point indices are sparse). `chain_order_literal` grows
// the chains the straightforward way (a full rescan of the remaining
// segments after every attachment, quadratic); tests compare the two.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_mesh.h"
#include "core/geometry/buffered/buffered_point_set.h"
#include "core/geometry/primitive_based/primitives.h"

namespace qvo::geometry {

// The segments in chain order and, for each output position j, the stored
// position of the segment that now sits there.
struct ChainOrder {
  std::vector<LineSegment> segments;
  std::vector<std::size_t> permutation;
};

// The chain order of `segments` through per-point lists.
ChainOrder chain_order(std::span<const LineSegment> segments);
// The same answer by rescanning the remaining segments after every
// attachment; quadratic, kept to check `chain_order`.
ChainOrder chain_order_literal(std::span<const LineSegment> segments);

// Rearranges the values of every segment-aligned property so that output
// position j holds the value stored at permutation[j]; point-aligned
// properties stay. Nothing happens for the identity. A segment-aligned
// property whose length is not the permutation's is left unchanged (and a
// warning names it): moving only part of its values would scramble it.
void reorder_primitive_properties(CachedProperties& properties, std::span<const std::size_t> permutation);

// One point list per run of connected segments in stored order. A segment
// (a, a) adds point a twice. A point index beyond the points is a fault
// (std::out_of_range).
std::vector<std::vector<Point>> linestrings(const BufferedMultiLine& mesh);

// The segments in chain order, in a new list of the mesh's own, and the
// segment-aligned property values moved along. An empty mesh stays as it
// is.
void order_segments(BufferedMultiLine& mesh);

// Orders the segments, then walks them and starts a new point set wherever
// a segment does not begin at the last point taken. A point equal to the
// last one taken is not taken again (a closed loop ends on its first
// point; a segment (a, a) gives its point once). Each point set carries the
// mesh's name, origin, attributes and temporal flag and its own values of
// the point-aligned properties; segment-aligned properties are dropped. A
// mesh without segments gives one point set without points. Fails with the
// index check's error when a segment names a point that is not there, and
// with a failed value copy's error; nothing partial is returned.
Outcome<std::vector<BufferedPointSet>> into_ordered_pointsets(BufferedMultiLine mesh);

// The points joined in order by segments (0, 1), (1, 2), ..., (n-2, n-1);
// the common data and points stay as they are. Fewer than 2 points give no
// segment.
BufferedMultiLine ordered_into_multiline(BufferedPointSet point_set);

}  // namespace qvo::geometry
