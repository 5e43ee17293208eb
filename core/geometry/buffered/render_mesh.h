// Triangle meshes for renderers and scene formats, which attach every
// value to a vertex.
//
// `prepare_for_rendering` turns a mesh that carries triangle-aligned
// values into an equivalent one in which every property is vertex-aligned:
// a point is split into as many vertices as there are distinct
// combinations of property values among the triangle corners that use it,
// and corners that agree share one vertex.
//
// Vertices are numbered in order of first use, triangle by triangle and
// corner by corner; a corner takes the first earlier vertex made from the
// same point whose values all equal its own (its point's vertex-aligned
// values and its triangle's triangle-aligned ones), else a new one. Points
// no triangle uses vanish. Only the vertices made from the same point are
// searched, in the order they were made.
//
// Values compare by their type's equality: texts, integers, booleans and
// their lists when identical; floats and float lists by floating-point
// equality (a NaN equals nothing, so a triangle with a NaN value gets
// vertices of its own; 0.0 equals -0.0), lists also by length; date-times
// when date and time are equal; a missing value equals only a missing one.
#pragma once

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_mesh.h"
#include "core/geometry/buffered/tetra_hull.h"

namespace qvo::geometry {

// A mesh whose properties are all vertex-aligned (or that has none) comes
// back as it is, without a copy. Otherwise a new mesh with the source's
// name, origin, attributes and temporal flag, and one vertex-aligned
// property per source property (same name and value type) holding one value
// per vertex. Fails with the index check's error when a triangle names a
// point that is not there, and with an error naming the property and its
// length when a property is too short for the corners that read it: a
// triangle-aligned one with fewer values than triangles, a vertex-aligned
// one without a value for a point some triangle uses. Nothing is built
// then.
Outcome<BufferedTin> prepare_for_rendering(BufferedTin mesh);

}  // namespace qvo::geometry
