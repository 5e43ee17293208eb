// The primitives of mesh geometries: a primitive names its corners by their
// positions in the owning mesh's vertex list. `Triangle` (a face of a
// triangulated surface, oriented by its corner order), `LineSegment` (a
// segment of a line set) and `Tetrahedron` (a cell of a tetrahedral mesh)
// share one interface, `Primitive`: creation from an index list, the index
// list itself, the centre and, for triangles, the normal.
//
// `Triangle` is the record that also travels in error records and server
// answers, so it lives in core/geometry/primitives.h; this header adds the
// operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

struct LineSegment {
  std::array<std::uint64_t, 2> vertices{};
  bool operator==(const LineSegment&) const = default;
};

struct Tetrahedron {
  std::array<std::uint64_t, 4> vertices{};
  bool operator==(const Tetrahedron&) const = default;

  // Whether `point` lies in the tetrahedron whose corners p0..p3 are the
  // first four of `corners`, in index order. The four face planes are built
  // through (p0, p2, p1), (p0, p1, p3), (p1, p2, p3) and (p0, p3, p2); their
  // positive side faces the interior when det(p1 - p0, p2 - p0, p3 - p0) is
  // negative (the order split_cuboid_into_tetras produces). The point is
  // tested against them in that order and is outside as soon as it lies on
  // the negative side of one; points on a face (within the plane tolerance)
  // are inside. Absent when a face plane does not exist (two equal corners,
  // three collinear ones). Fewer than four corners is a fault
  // (std::out_of_range).
  static std::optional<bool> contains_point(std::span<const Point> corners, const Point& point);

  // The tetrahedra of a hexahedral grid cell. Corner n of `corners` sits at
  // the cell's grid node (i + bit 0 of n, j + bit 1 of n, k + bit 2 of n).
  // With `six_around_diagonal` six tetrahedra around the diagonal c0-c7,
  // otherwise five: four corner cells and a central one. In a right-handed
  // frame every tetrahedron has a negative orientation determinant. Fewer
  // than eight corners is a fault (std::out_of_range).
  static std::vector<Tetrahedron> split_cuboid_into_tetras(std::span<const std::uint64_t> corners,
                                                           bool six_around_diagonal);
};

// The corner count and name of each primitive type.
template <class P>
struct PrimitiveTraits;
template <>
struct PrimitiveTraits<Triangle> {
  static constexpr std::size_t kCount = 3;
  static constexpr std::string_view kName = "triangle";
};
template <>
struct PrimitiveTraits<LineSegment> {
  static constexpr std::size_t kCount = 2;
  static constexpr std::string_view kName = "line segment";
};
template <>
struct PrimitiveTraits<Tetrahedron> {
  static constexpr std::size_t kCount = 4;
  static constexpr std::string_view kName = "tetrahedron";
};

template <class P>
concept Primitive = requires(const P& p) {
  { PrimitiveTraits<P>::kCount } -> std::convertible_to<std::size_t>;
  { p.vertices[0] } -> std::convertible_to<std::uint64_t>;
};

// A primitive's indices without allocation: `len` entries (at most four),
// the slots beyond it zero.
struct PrimitiveVertices {
  std::uint16_t len = 0;
  std::array<std::uint64_t, 4> slots{};
  bool operator==(const PrimitiveVertices&) const = default;

  std::span<const std::uint64_t> indices() const { return {slots.data(), len}; }
};

// The primitive with the given indices in their order, when there are
// exactly as many as the type has corners; absent otherwise. The list is
// consumed either way.
template <Primitive P>
std::optional<P> new_primitive(std::vector<std::uint64_t> indices) {
  if (indices.size() != PrimitiveTraits<P>::kCount) return std::nullopt;
  P primitive;
  for (std::size_t i = 0; i < PrimitiveTraits<P>::kCount; ++i) primitive.vertices[i] = indices[i];
  return primitive;
}

template <Primitive P>
PrimitiveVertices into_vertices(const P& primitive) {
  PrimitiveVertices out;
  out.len = static_cast<std::uint16_t>(PrimitiveTraits<P>::kCount);
  for (std::size_t i = 0; i < PrimitiveTraits<P>::kCount; ++i) out.slots[i] = primitive.vertices[i];
  return out;
}

namespace detail {
// points[index], or std::out_of_range when the primitive does not belong to
// these points.
const Point& corner_point(std::span<const Point> points, std::uint64_t index);
}  // namespace detail

// The mean of the corner points: summed per component from zero in index
// order, then divided by the corner count. An index outside `points` is a
// fault (std::out_of_range).
template <Primitive P>
Point center(const P& primitive, std::span<const Point> points) {
  Point sum{0.0, 0.0, 0.0};
  for (const std::uint64_t index : primitive.vertices) {
    const Point& p = detail::corner_point(points, index);
    sum = Point{sum.x + p.x, sum.y + p.y, sum.z + p.z};
  }
  const auto count = static_cast<double>(PrimitiveTraits<P>::kCount);
  return Point{sum.x / count, sum.y / count, sum.z / count};
}

// (b - a) x (c - a) over the corners a, b, c, not normalised (right-hand
// rule over the corner order). A degenerate triangle, every component
// strictly smaller than 2^-52 in size, fails with DegeneratedTriangle; a NaN
// component is not small, so such a normal comes back as it is. An index
// outside `points` is a fault (std::out_of_range).
Outcome<Vec3> normal(const Triangle& triangle, std::span<const Point> points);
// Segments and tetrahedra have no normal: a generic caller gets an error
// report, never a made-up vector.
Outcome<Vec3> normal(const LineSegment& segment, std::span<const Point> points);
Outcome<Vec3> normal(const Tetrahedron& tetrahedron, std::span<const Point> points);

// `LineSegment { vertices: [0, 1] }`, `Tetrahedron { vertices: [0, 1, 2, 3] }`
// (Triangle's is in core/geometry/primitives.h).
std::string debug_string(const LineSegment& segment);
std::string debug_string(const Tetrahedron& tetrahedron);

}  // namespace qvo::geometry
