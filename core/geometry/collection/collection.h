// Collections: geometries that readers build part by part (tiles of a
// model, sections of a profile, surfaces sharing one property set).
//
// A writeable collection is a `WriteableSubdividedGeometry<F>`: its common
// data (name, property template, origin, attributes, temporal flag) and its
// parts in creation order. A family's collection offers, as free functions
// found by argument-dependent lookup:
//   create_pointset / create_tin / create_multi_line / create_tetrahedral
//     (collection, attributes, CollectionProperty)
//   create_voxet(collection, bound, orientation, region flags, elevation,
//   attributes, CollectionProperty) create_sgrid(collection, bound, region
//   flags, node flags wanted, split faces, alignment, attributes,
//                CollectionProperty)
// each giving mutable access to the payload of the appended part, or the
// factory's error report (then no part is added). The kinds that share a
// payload with those (2-D seismic line, 3-D seismic volume, elevation grid)
// are provided here once for every family: they create the plain part and
// retag it. A family with its own way of announcing these kinds (an upload
// stream) declares more specialised overloads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/common/object_attribute.h"
#include "core/geometry/common/property.h"
#include "core/geometry/errors/error.h"
#include "core/geometry/geometry.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/grids/grid_orientation.h"
#include "core/geometry/grids/region_flags.h"
#include "core/geometry/point_set/interfaces.h"

namespace qvo::geometry {

// Which properties a new part gets: an explicit list of its own, or copies
// of the collection's property template.
template <class F>
class CollectionProperty {
 public:
  using List = std::vector<Property<typename F::PropertyTypes>>;

  // The part takes the collection's properties.
  static CollectionProperty inherit() { return CollectionProperty(); }
  // The part takes this list (an empty list: no properties at all).
  static CollectionProperty own(List properties) { return CollectionProperty(std::move(properties)); }

  bool is_own() const { return own_.has_value(); }

  // The explicit list, or else what `fallback()` gives.
  template <class Fallback>
  List unwrap_or_else(Fallback&& fallback) && {
    if (own_) return std::move(*own_);
    return fallback();
  }

 private:
  CollectionProperty() = default;
  explicit CollectionProperty(List properties) : own_(std::move(properties)) {}

  std::optional<List> own_;
};

// The collection's name becomes a copy of `name`; parts made earlier keep
// theirs.
template <class Collection>
requires requires(Collection& c) { c.common.name; }
void update_name(Collection& collection, std::string_view name) { collection.common.name = std::string(name); }

// Retags the last part to `kind` (same payload type). False when there is
// no part or the kind holds another payload.
template <class F>
bool retag_last_part(WriteableSubdividedGeometry<F>& collection, GeometryKind kind) {
  if (collection.parts.empty()) return false;
  return collection.parts.back().set_kind(kind);
}

// --- kinds provided on top of the plain creators

template <class C, class P>
auto create_segy2d(C& collection, ObjectAttributes attributes, P properties)
    -> decltype(create_multi_line(collection, std::move(attributes), std::move(properties))) {
  auto made = create_multi_line(collection, std::move(attributes), std::move(properties));
  if (made) retag_last_part(collection, GeometryKind::Segy2D);
  return made;
}

template <class C, class P>
auto create_segy3d(C& collection, GridBound bound, GridOrientation orientation, std::optional<RegionFlags> region_flags,
                   ObjectAttributes attributes, P properties)
    -> decltype(create_voxet(collection, bound, orientation, std::move(region_flags), std::nullopt,
                             std::move(attributes), std::move(properties))) {
  auto made = create_voxet(collection, bound, orientation, std::move(region_flags), std::nullopt, std::move(attributes),
                           std::move(properties));
  if (made) retag_last_part(collection, GeometryKind::Segy3D);
  return made;
}

template <class C, class E, class P>
auto create_elevation_grid(C& collection, GridBound bound, GridOrientation orientation,
                           std::optional<RegionFlags> region_flags, std::optional<E> elevation,
                           ObjectAttributes attributes, P properties)
    -> decltype(create_voxet(collection, bound, orientation, std::move(region_flags), std::move(elevation),
                             std::move(attributes), std::move(properties))) {
  auto made = create_voxet(collection, bound, orientation, std::move(region_flags), std::move(elevation),
                           std::move(attributes), std::move(properties));
  if (made) retag_last_part(collection, GeometryKind::ElevationGrid);
  return made;
}

// --- properties of a collection: those of its first part (descending
// through first parts that are collections themselves); none without parts.
// The collection's own list is only the template for new parts.

template <class S>
concept SubdividedRecord = requires(S& s) {
  s.common;
  s.parts.front().get_properties();
};

template <SubdividedRecord S>
auto get_properties(const S& collection) -> decltype(collection.parts.front().get_properties()) {
  if (collection.parts.empty()) return {};
  return collection.parts.front().get_properties();
}
template <SubdividedRecord S>
auto get_properties_mut(S& collection) -> decltype(collection.parts.front().get_properties_mut()) {
  if (collection.parts.empty()) return {};
  return collection.parts.front().get_properties_mut();
}
template <SubdividedRecord S>
std::size_t get_property_count(const S& collection) {
  return collection.parts.empty() ? 0 : collection.parts.front().get_property_count();
}

// --- finished collections

// Whether the first part is of exactly `kind` (a nested collection is not);
// later parts are not looked at. "The collection is empty." without parts.
template <class F>
Outcome<bool> first_part_is(const ReadableSubdividedGeometry<F>& collection, GeometryKind kind) {
  if (collection.parts.empty()) {
    return qvo::unexpected(geometry::error_report(Error::EmptyCollection{}));
  }
  return collection.parts.front().kind() == kind;
}
template <class F>
Outcome<bool> is_tin(const ReadableSubdividedGeometry<F>& collection) {
  return first_part_is(collection, GeometryKind::Tin);
}
template <class F>
Outcome<bool> is_sgrid(const ReadableSubdividedGeometry<F>& collection) {
  return first_part_is(collection, GeometryKind::SGrid);
}

// Consumes the collection: its parts in order, each moved out; the
// collection's own common data is dropped.
template <class F>
ItemStream<ReadableGeometry<F>> into_geometry_stream(ReadableSubdividedGeometry<F> collection) {
  return ItemStream<ReadableGeometry<F>>::from_vector(std::move(collection.parts));
}

}  // namespace qvo::geometry
