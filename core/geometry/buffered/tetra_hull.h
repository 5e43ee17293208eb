// Tetrahedral meshes as triangle meshes, for writers and algorithms that
// only handle surfaces.
//
// - `extract_hull_surface` builds a new triangle mesh of the outer surface:
//   the faces that belong to exactly one tetrahedron.
// - `into_tin` turns every tetrahedron into its four faces, keeping all
//   points and property values.
//
// The faces of a tetrahedron (a, b, c, d) are, always in this order and
// with this corner order: (c, b, a), (b, c, d), (a, b, d), (c, a, d). Every
// edge occurs once in each direction among them, so the four faces are
// consistently oriented; when d lies on the positive side of (a, b, c) each
// face's normal points out of the tetrahedron.
//
// Faces are told apart by their vertex indices only (the three sorted
// indices form the key); coordinates are never compared, so two faces at
// one place over different indices are two faces.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_mesh.h"

namespace qvo::geometry {

// A mesh conversion met data that breaks the mesh's own invariants (a
// property shorter than the points or primitives it belongs to, a target
// property of another value type): reported as a fault, never as an
// out-of-bounds access.
class MeshConversionFault : public std::logic_error {
 public:
  explicit MeshConversionFault(const std::string& what) : std::logic_error(what) {}
};

// The four faces of a tetrahedron, in the order and orientation above.
inline std::array<Triangle, 4> tetrahedron_faces(const Tetrahedron& tetrahedron) {
  const auto [a, b, c, d] = tetrahedron.vertices;
  return {Triangle{{c, b, a}}, Triangle{{b, c, d}}, Triangle{{a, b, d}}, Triangle{{c, a, d}}};
}

// How many tetrahedra produced one face, held in eight bits. The count
// stops at 255 instead of wrapping: a face shared by 256 tetrahedra must
// never count as a hull face again.
constexpr std::uint8_t increment_face_count(std::uint8_t count) {
  return count == UINT8_MAX ? count : static_cast<std::uint8_t>(count + 1);
}

// The hull surface of the tetrahedral mesh as a new triangle mesh named
// after the source with "_hull_surface" appended; origin and attributes
// copied, temporal z-axis flag false whatever the source's. Triangles come
// in the order their faces were first met (tetrahedron by tetrahedron,
// face by face); a face met more than once (shared by two tetrahedra, or a
// tetrahedron stored twice) is interior.
//
// With `dedup_points` every hull vertex becomes one point, numbered by
// first use; without, every triangle corner gets a point of its own. With
// `with_props` the result has an empty property for each source property
// (same name, value type and alignment): vertex-aligned values follow
// their points, a tetrahedron's primitive-aligned value goes to each of its
// hull triangles. Without it, the result has no properties.
//
// Fails with the index check's error when a tetrahedron names a point
// that is not there. A property shorter than the points or tetrahedra it
// belongs to is a MeshConversionFault.
Outcome<BufferedTin> extract_hull_surface(const BufferedTetrahedral& mesh, bool dedup_points, bool with_props);

// The vertex-aligned values of source vertex `vertex` appended to the
// targets: for each position k below both property counts whose source
// property is vertex-aligned and whose target is too. Nothing without
// `with_props`. A vertex beyond a source property is a MeshConversionFault
// ("We are inside the bounds"), so is a target of another value type ("We
// created the container with the right type").
void copy_vertex_property_value(const BufferedTetrahedral& mesh, bool with_props, std::uint64_t vertex,
                                CachedProperties& targets);

// The primitive-aligned values of the given tetrahedra, in list order,
// appended to the targets at each position k below both property counts
// where source and target are primitive-aligned. Nothing without
// `with_props`; faults as above.
void copy_primitive_property_value(const BufferedTetrahedral& mesh, bool with_props,
                                   std::span<const std::uint64_t> tetrahedra, CachedProperties& targets);

// Every tetrahedron i as the triangles 4i .. 4i+3 (its faces in order). A
// primitive-aligned property repeats each value four times; every other
// property keeps its values as vertex-aligned. Name, origin, attributes,
// temporal flag and the point list (shared as it was) move over unchanged;
// the triangle list is new and the result's own. Nothing reads through the
// indices, so nothing is checked.
BufferedTin into_tin(BufferedTetrahedral mesh);

}  // namespace qvo::geometry
