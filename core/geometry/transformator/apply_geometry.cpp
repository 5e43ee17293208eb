#include "core/geometry/transformator/apply_geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>

namespace qvo::geometry::transformator {
namespace {

bool both_no_op(const PassManager& passes) { return passes.batch_pass()->no_op() && passes.single_pass()->no_op(); }

// The points of a copy-on-write list: made this holder's own first (copied
// when another holder shares them, in place otherwise).
Outcome<Ok> apply_to_shared_points(const PassManager& passes, SharedList<Point>& points) {
  return passes.apply_pass_to_points(std::span<Point>(points.make_mut()));
}

Outcome<Ok> apply_to_sgrid(const PassManager& passes, BufferedSGrid& grid) {
  // Split nodes first: their positions are alternatives of node positions
  // and move the same way.
  if (auto done = passes.transform_split_nodes(grid.split_nodes.get_nodes_mut()); !done) return done;
  return apply_to_shared_points(passes, grid.points);
}

template <class G>
Outcome<Ok> apply_to_geometry(const PassManager& passes, G& geometry) {
  using Subdivided = typename G::Subdivided;
  return std::visit(
      [&passes](auto& payload) -> Outcome<Ok> {
        using T = std::remove_cvref_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, Subdivided>) {
          for (G& part : payload.parts) {
            if (auto done = apply_to_geometry(passes, part); !done) return done;
          }
          return Ok{};
        } else if constexpr (std::is_same_v<T, BufferedVoxet>) {
          return apply_to_buffered_voxet(passes, payload);
        } else if constexpr (std::is_same_v<T, BufferedSGrid>) {
          return apply_to_sgrid(passes, payload);
        } else {
          // Point sets and the three meshes: their vertices.
          return apply_to_shared_points(passes, payload.points);
        }
      },
      geometry.payload());
}

}  // namespace

Outcome<Ok> apply_to_buffered_voxet(const PassManager& passes, BufferedVoxet& voxet) {
  // Nothing would move; recomputing the axes would only add rounding
  // (u * n / n is not always u).
  if (both_no_op(passes)) return Ok{};

  BoundingBox box = voxet.get_bounding_box();
  const std::array<std::uint64_t, 3> extents{voxet.bounds.nx(), voxet.bounds.ny(), voxet.bounds.nz()};
  const std::array<const Vec3*, 3> axes{&voxet.orientation.u_direction, &voxet.orientation.v_direction,
                                        &voxet.orientation.w_direction};
  const std::array<Vec3*, 3> edges{&box.u, &box.v, &box.w};
  // An axis without extent has a zero edge, and the transformed zero edge
  // divided by the zero extent would be 0/0. The vertical edge of an
  // elevation grid whose values all lie at one height is zero too and
  // would give a zero axis. Such an axis is measured over one step instead (edge = the
  // axis, divisor 1): it maps as a vector at the grid's corner, and keeps
  // its direction and length under passes that preserve them.
  std::array<double, 3> divisors{};
  for (std::size_t a = 0; a < 3; ++a) {
    const Vec3& edge = *edges[a];
    if (extents[a] == 0 || (edge.u == 0.0 && edge.v == 0.0 && edge.w == 0.0)) {
      *edges[a] = *axes[a];
      divisors[a] = 1.0;
    } else {
      divisors[a] = static_cast<double>(extents[a]);
    }
  }

  if (auto done = passes.transform_single_point(voxet.metadata.origin); !done) return done;
  if (auto done = passes.transform_bounding_box(box); !done) return done;

  voxet.orientation.u_direction = box.u / divisors[0];
  voxet.orientation.v_direction = box.v / divisors[1];
  voxet.orientation.w_direction = box.w / divisors[2];
  return Ok{};
}

Outcome<Ok> apply_pass_to_buffered_geometry(const PassManager& passes, BufferedReadableGeometry& geometry) {
  if (both_no_op(passes)) return Ok{};
  return apply_to_geometry(passes, geometry);
}

Outcome<Ok> apply_pass_to_buffered_geometry(const PassManager& passes, BufferedWriteableGeometry& geometry) {
  if (both_no_op(passes)) return Ok{};
  return apply_to_geometry(passes, geometry);
}

}  // namespace qvo::geometry::transformator
