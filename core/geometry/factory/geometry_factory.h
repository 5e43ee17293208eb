// The geometry factory: how a reader creates the writeable geometries and
// the property containers it fills, without knowing whether the geometry
// stays in memory or streams to the server.
//
// A factory G is a type with member types naming what it makes:
// - `PropertyTypes`: the property-type family of every property it makes
//   and accepts (core/geometry/common/property.h);
// - `PointSet`, `Mesh<T>` for T = Triangle, LineSegment, Tetrahedron,
//   `Voxet`, `SGrid`, `Collection`: the writeable payload of each result;
// - `Elevation`: the container of a voxet's elevation values it accepts;
// and these member functions, in this order (geometry operations give an
// error report when the factory refuses the geometry; an upload factory
// may wait on its stream inside them):
//   1 create_tin(header, properties)
//   2 create_sgrid(header, bound, properties, region flags, node flags wanted, split faces, alignment)
//   3 create_voxet(header, bound, orientation, properties, region flags, elevation)
//   4 create_pointset(header, properties)
//   5 create_multi_line(header, properties)
//   6 create_tetrahedral(header, properties)
//   7..16 create_int_property() ... create_vec_float64_property(): an empty
//     container of the family, never failing
//   17 create_empty_collection(header form, properties)
//   18 create_profile(header form, properties): optional; the free
//     `create_profile` falls back to create_empty_collection
//   19 create_raw_property<T>(factory, name): provided here for every factory
// Every argument is handed over to the new geometry.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/timestamp.h"
#include "core/base/error_report.h"
#include "core/geometry/common/object_attribute.h"
#include "core/geometry/common/property.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/grids/grid_orientation.h"
#include "core/geometry/grids/region_flags.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitive_based/primitives.h"
#include "core/geometry/s_grids/prop_alignment.h"
#include "core/geometry/s_grids/split_faces.h"

namespace qvo::geometry {

// What every geometry operation starts from: name, origin, the object
// attributes in the reader's order, and whether the z axis is time.
struct GeometryHeader {
  std::string name;
  Point origin;
  ObjectAttributes attributes;
  bool temporal_z_axis = false;
};

// Anything that can supply the four header items: the header itself, or a
// reader's own parse state with the same members.
template <class H>
concept GeometryConstructable = requires(const H& header) {
  { header.name } -> std::convertible_to<std::string_view>;
  { header.origin } -> std::convertible_to<Point>;
  { header.attributes } -> std::convertible_to<const ObjectAttributes&>;
  { header.temporal_z_axis } -> std::convertible_to<bool>;
};

// The four items of any header form, copied.
template <GeometryConstructable H>
GeometryHeader to_geometry_header(const H& header) {
  return GeometryHeader{std::string(std::string_view(header.name)), Point(header.origin), header.attributes,
                        static_cast<bool>(header.temporal_z_axis)};
}

template <class G>
using FactoryProperties = std::vector<Property<typename G::PropertyTypes>>;

template <class G, class T>
using FactoryContainer = typename G::PropertyTypes::template Container<T>;

template <class G>
concept GeometryFactory = requires(G& factory, GeometryHeader header, FactoryProperties<G> properties, GridBound bound,
                                   GridOrientation orientation, std::optional<RegionFlags> region_flags,
                                   bool node_flags, std::vector<SplitFaceMetadata> split_faces, PropAlignment alignment,
                                   std::optional<typename G::Elevation> elevation) {
  typename G::PropertyTypes;
  { factory.create_tin(header, properties) } -> std::same_as<Outcome<typename G::template Mesh<Triangle>>>;
  {
    factory.create_sgrid(header, bound, properties, region_flags, node_flags, split_faces, alignment)
    } -> std::same_as<Outcome<typename G::SGrid>>;
  {
    factory.create_voxet(header, bound, orientation, properties, region_flags, elevation)
    } -> std::same_as<Outcome<typename G::Voxet>>;
  { factory.create_pointset(header, properties) } -> std::same_as<Outcome<typename G::PointSet>>;
  { factory.create_multi_line(header, properties) } -> std::same_as<Outcome<typename G::template Mesh<LineSegment>>>;
  { factory.create_tetrahedral(header, properties) } -> std::same_as<Outcome<typename G::template Mesh<Tetrahedron>>>;
  { factory.create_int_property() } -> std::same_as<FactoryContainer<G, std::int64_t>>;
  { factory.create_bool_property() } -> std::same_as<FactoryContainer<G, bool>>;
  { factory.create_string_property() } -> std::same_as<FactoryContainer<G, std::string>>;
  { factory.create_float32_property() } -> std::same_as<FactoryContainer<G, float>>;
  { factory.create_float64_property() } -> std::same_as<FactoryContainer<G, double>>;
  { factory.create_vec_int_property() } -> std::same_as<FactoryContainer<G, std::vector<std::int64_t>>>;
  { factory.create_vec_bool_property() } -> std::same_as<FactoryContainer<G, std::vector<bool>>>;
  { factory.create_timestamp_property() } -> std::same_as<FactoryContainer<G, UtcDateTime>>;
  { factory.create_vec_float32_property() } -> std::same_as<FactoryContainer<G, std::vector<float>>>;
  { factory.create_vec_float64_property() } -> std::same_as<FactoryContainer<G, std::vector<double>>>;
  { factory.create_empty_collection(header, properties) } -> std::same_as<Outcome<typename G::Collection>>;
};

// Operation 18: the factory's own profile when it has one, otherwise the
// same collection as create_empty_collection.
template <GeometryFactory G, GeometryConstructable H>
Outcome<typename G::Collection> create_profile(G& factory, const H& header, FactoryProperties<G> properties) {
  if constexpr (requires { factory.create_profile(header, std::move(properties)); }) {
    return factory.create_profile(header, std::move(properties));
  } else {
    return factory.create_empty_collection(header, std::move(properties));
  }
}

// The empty container of value type T, through the factory's operation for
// T (7 to 16).
template <PropertyValueType T, GeometryFactory G>
FactoryContainer<G, T> create_container(G& factory) {
  if constexpr (std::same_as<T, std::int64_t>) {
    return factory.create_int_property();
  } else if constexpr (std::same_as<T, double>) {
    return factory.create_float64_property();
  } else if constexpr (std::same_as<T, float>) {
    return factory.create_float32_property();
  } else if constexpr (std::same_as<T, bool>) {
    return factory.create_bool_property();
  } else if constexpr (std::same_as<T, std::string>) {
    return factory.create_string_property();
  } else if constexpr (std::same_as<T, std::vector<std::int64_t>>) {
    return factory.create_vec_int_property();
  } else if constexpr (std::same_as<T, std::vector<double>>) {
    return factory.create_vec_float64_property();
  } else if constexpr (std::same_as<T, std::vector<float>>) {
    return factory.create_vec_float32_property();
  } else if constexpr (std::same_as<T, std::vector<bool>>) {
    return factory.create_vec_bool_property();
  } else {
    return factory.create_timestamp_property();
  }
}

// A factory seen as a container creator of its property-type family, so
// that `make_property<T>` and `Property::create_raw_property` work through
// any factory. It refers to the factory and lives no longer than it.
template <GeometryFactory G>
class FactoryContainerCreator {
 public:
  using Family = typename G::PropertyTypes;

  explicit FactoryContainerCreator(G& factory) : factory_(&factory) {}

  template <PropertyValueType T>
  FactoryContainer<G, T> create() const {
    return create_container<T>(*factory_);
  }

 private:
  G* factory_;
};

// Operation 19: a raw property named `name` (copied) holding an empty
// container of T's alternative, made by the factory.
template <PropertyValueType T, GeometryFactory G>
RawProperty<typename G::PropertyTypes> create_raw_property(G& factory, std::string_view name) {
  return RawProperty<typename G::PropertyTypes>{std::string(name),
                                                make_property<T>(FactoryContainerCreator<G>(factory))};
}

}  // namespace qvo::geometry
