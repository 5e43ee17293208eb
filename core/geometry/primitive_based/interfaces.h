// Filling and reading the primitives of a mesh (`Triangle`, `LineSegment`,
// `Tetrahedron`). A mesh offers these beside the point interfaces of its
// vertices (core/geometry/point_set/interfaces.h), as member functions:
// - `ReadablePrimitiveBased<G, T>`: `primitive_stream()` gives a stream of
//   the primitives in index order (`ElementStream<S, T>`).
// - `WriteablePrimitiveBased<G, T>`: `add_primitive(T)` gives the new
//   primitive's index (the number added before it), as `add_point` does;
//   `reserve_primitives(n)` is a capacity hint.
#pragma once

#include <concepts>
#include <cstddef>

#include "core/base/error_report.h"
#include "core/geometry/point_set/interfaces.h"
#include "core/geometry/primitive_based/primitives.h"

namespace qvo::geometry {

template <class G, class T>
concept ReadablePrimitiveBased = Primitive<T> && requires(const G& geometry) {
  { geometry.primitive_stream() } -> ElementStream<T>;
};

template <class G, class T>
concept WriteablePrimitiveBased = Primitive<T> && requires(G& geometry, T primitive, std::size_t n) {
  { geometry.add_primitive(primitive) } -> IndexResult;
  geometry.reserve_primitives(n);
};

}  // namespace qvo::geometry
