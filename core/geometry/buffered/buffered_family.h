// The in-memory geometry family: the payload type of every kind, shared by
// the readable and the writeable geometry, so that a finished writeable
// geometry becomes readable by moving its payload. Also where buffering a
// generic geometry of any family into this one is defined.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/base/error_report.h"
#include "core/geometry/buffered/buffered_mesh.h"
#include "core/geometry/buffered/buffered_point_set.h"
#include "core/geometry/buffered/buffered_sgrid.h"
#include "core/geometry/buffered/buffered_voxet.h"
#include "core/geometry/common/property_shared.h"
#include "core/geometry/geometry.h"
#include "core/geometry/primitive_based/primitives.h"

namespace qvo::geometry {

struct BufferedFamily {
  using PropertyTypes = CachedPropertyTypes;
  using PointSet = BufferedPointSet;
  template <class T>
  using Mesh = BufferedMesh<T>;
  using Voxet = BufferedVoxet;
  using SGrid = BufferedSGrid;
};

using BufferedReadableGeometry = ReadableGeometry<BufferedFamily>;
using BufferedWriteableGeometry = WriteableGeometry<BufferedFamily>;

template <class F>
template <class B>
Outcome<ReadableGeometry<B>> ReadableGeometry<F>::buffer() && {
  using Out = ReadableGeometry<B>;
  using Result = Outcome<Out>;
  const GeometryKind kind = this->kind();
  return std::visit(
      [kind](auto& p) -> Result {
        using T = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::same_as<T, Subdivided>) {
          // Every part in order; the first failure is the result.
          ReadableSubdividedGeometry<B> out{std::move(p.common), {}};
          out.parts.reserve(p.parts.size());
          for (auto& part : p.parts) {
            auto buffered = std::move(part).template buffer<B>();
            if (!buffered) return qvo::unexpected(std::move(buffered).error());
            out.parts.push_back(std::move(*buffered));
          }
          return Out(kind, typename Out::Payloads(std::in_place_index<kSubdividedSlot>, std::move(out)));
        } else {
          auto buffered = std::move(p).buffer();
          if (!buffered) return qvo::unexpected(std::move(buffered).error());
          using Buffered = std::remove_cvref_t<decltype(*buffered)>;
          return Out(kind, typename Out::Payloads(std::in_place_type<Buffered>, std::move(*buffered)));
        }
      },
      this->payload());
}

}  // namespace qvo::geometry
