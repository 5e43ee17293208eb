#include "core/geometry/buffered/render_mesh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ranges>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/geometry/buffered/buffered_factory.h"
#include "core/geometry/buffered/cached_property_ops.h"

namespace qvo::geometry {
namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// check_property_lengths has made sure that every index read is inside
// its property; the result's properties hold one value per vertex made.
template <class T>
PropertySlot<T> slot_at(const SharedPropertyContainer<T>& container, std::size_t index) {
  if (index >= container->len()) throw MeshConversionFault("We are inside of the geometry bounds");
  return container->value_at(index);
}

// Equality of two read values of one value type: a missing value equals
// only a missing one.
template <class T>
bool slots_equal(const PropertySlot<T>& a, const PropertySlot<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a.has_value()) return true;
  if constexpr (std::ranges::input_range<PropertyView<T>>) {
    return std::ranges::equal(*a, *b);
  } else {
    return *a == *b;
  }
}

// Every corner reads one value of every property: a triangle-aligned one at
// its triangle, a vertex-aligned one at its point. A property too short for
// that is refused before anything is built; longer ones are fine (the
// values past the triangles or the used points are never read).
Outcome<Ok> check_property_lengths(const BufferedTin& mesh) {
  const std::span<const Triangle> triangles = mesh.get_primitives();
  const std::size_t point_count = mesh.get_points().size();
  for (const CachedProperty& property : mesh.metadata.properties) {
    const std::size_t values = len(property);
    if (property.primitive_aligned) {
      if (values >= triangles.size()) continue;
      return qvo::unexpected(ErrorReport(
          fmt::format("Cannot prepare the mesh for rendering: the triangle-aligned property \"{}\" has values for "
                      "{} of {} triangles",
                      property.raw.name, values, triangles.size())));
    }
    if (values >= point_count) continue;
    // Points no triangle uses vanish, so their values are not needed.
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      for (const std::uint64_t vertex : triangles[i].vertices) {
        if (vertex < values) continue;
        return qvo::unexpected(ErrorReport(
            fmt::format("Cannot prepare the mesh for rendering: the vertex-aligned property \"{}\" has values for "
                        "{} of {} points, and triangle {} uses point {}",
                        property.raw.name, values, point_count, i, vertex)));
      }
    }
  }
  return Ok{};
}

// Splits the points of a mesh by the values of their corners.
class RenderVertices {
 public:
  RenderVertices(const BufferedTin& source, BufferedTin& result)
      : source_(source),
        result_(result),
        property_count_(std::min(source.metadata.properties.size(), result.metadata.properties.size())),
        first_copy_(source.get_points().size(), kNone) {}

  // The result vertex of source point `vertex` as a corner of triangle
  // `triangle`.
  std::uint64_t map(std::uint64_t vertex, std::size_t triangle) {
    std::uint64_t last = kNone;
    for (std::uint64_t copy = first_copy_[vertex]; copy != kNone; copy = next_copy_[copy]) {
      if (matches(vertex, triangle, copy)) return copy;
      last = copy;
    }
    const std::uint64_t made = result_.push_point(source_.get_points()[vertex]);
    next_copy_.push_back(kNone);
    (last == kNone ? first_copy_[vertex] : next_copy_[last]) = made;
    for (std::size_t k = 0; k < property_count_; ++k) append_corner_value(k, vertex, triangle);
    return made;
  }

 private:
  std::size_t source_index(std::size_t k, std::uint64_t vertex, std::size_t triangle) const {
    return source_.metadata.properties[k].primitive_aligned ? triangle : static_cast<std::size_t>(vertex);
  }

  bool matches(std::uint64_t vertex, std::size_t triangle, std::uint64_t copy) const {
    for (std::size_t k = 0; k < property_count_; ++k) {
      const std::size_t index = source_index(k, vertex, triangle);
      const CachedProperty& target = result_.metadata.properties[k];
      const bool equal =
          source_.metadata.properties[k].raw.data.visit([&]<class T>(const SharedPropertyContainer<T>& values) {
            const auto* made = target.raw.data.get_if<T>();
            return made != nullptr && slots_equal<T>(slot_at<T>(*made, copy), slot_at<T>(values, index));
          });
      if (!equal) return false;
    }
    return true;
  }

  void append_corner_value(std::size_t k, std::uint64_t vertex, std::size_t triangle) {
    const std::size_t index = source_index(k, vertex, triangle);
    const CachedProperty& source = source_.metadata.properties[k];
    if (index >= len(source)) throw MeshConversionFault("We are inside of the geometry bounds");
    if (auto copied = copy_value_to_other(source, index, result_.metadata.properties[k]); !copied) {
      throw MeshConversionFault("Types must match here: " + copied.error().message());
    }
  }

  const BufferedTin& source_;
  BufferedTin& result_;
  std::size_t property_count_;
  // Per source point its first result vertex, per result vertex the next
  // one made from the same point: the copies of a point in creation order.
  std::vector<std::uint64_t> first_copy_;
  std::vector<std::uint64_t> next_copy_;
};

}  // namespace

Outcome<BufferedTin> prepare_for_rendering(BufferedTin mesh) {
  const auto& properties = mesh.metadata.properties;
  if (std::none_of(properties.begin(), properties.end(),
                   [](const CachedProperty& property) { return property.primitive_aligned; })) {
    return mesh;
  }
  // Points are read through the triangles' indices.
  if (auto checked = mesh.check_primitive_indices(); !checked) return qvo::unexpected(std::move(checked).error());
  if (auto checked = check_property_lengths(mesh); !checked) return qvo::unexpected(std::move(checked).error());

  BufferedFactory factory;
  const FactoryContainerCreator<BufferedFactory> creator(factory);
  CachedProperties targets;
  targets.reserve(properties.size());
  for (const CachedProperty& property : properties) {
    targets.push_back(CachedProperty{false, property.create_raw_property(creator)});
  }
  BufferedTin result(mesh.metadata.name, mesh.metadata.origin, std::move(targets), mesh.metadata.attributes,
                     mesh.metadata.temporal_z_axis);

  RenderVertices vertices(mesh, result);
  const std::span<const Triangle> triangles = mesh.get_primitives();
  result.reserve_primitives(triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    Triangle mapped;
    for (std::size_t c = 0; c < 3; ++c) mapped.vertices[c] = vertices.map(triangles[i].vertices[c], i);
    result.push_primitive(mapped);
  }
  return result;
}

}  // namespace qvo::geometry
