// The descriptive part that every in-memory geometry carries: name,
// properties, origin, object attributes and the temporal z-axis flag.
//
// - `CommonData` is the record; point sets, meshes, voxets, S-grids and
//   collections hold it in their public field `metadata`.
// - `CommonDataAccess<Derived>` gives a geometry the operations it answers
//   from that record alone (names, properties, attributes, `buffer`), so
//   each geometry states them once by deriving from it.
// - Attribute look-ups take the first pair with an equal key; a missing key
//   reads as NotSet, and a mutable look-up of a missing key appends it.
//
// Nothing here locks; property containers inside may be shared with other
// geometries through their copy-on-write handles.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/common/object_attribute.h"
#include "core/geometry/common/property.h"
#include "core/geometry/primitives/point.h"

namespace qvo::geometry {

using CachedProperty = Property<CachedPropertyTypes>;
using CachedProperties = std::vector<CachedProperty>;

// The attribute pairs whose value is set, in list order (pairs holding
// NotSet stay in the list and are skipped). A view: it lives no longer
// than the list it reads.
class SetAttributesView {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ObjectAttribute;
    using difference_type = std::ptrdiff_t;
    using pointer = const ObjectAttribute*;
    using reference = const ObjectAttribute&;

    iterator() = default;
    iterator(const ObjectAttribute* at, const ObjectAttribute* end) : at_(at), end_(end) { skip(); }
    reference operator*() const { return *at_; }
    pointer operator->() const { return at_; }
    iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    void skip() {
      while (at_ != end_ && at_->second.is_not_set()) ++at_;
    }
    const ObjectAttribute* at_ = nullptr;
    const ObjectAttribute* end_ = nullptr;
  };

  explicit SetAttributesView(const ObjectAttributes& attributes)
      : first_(attributes.data()), last_(attributes.data() + attributes.size()) {}
  iterator begin() const { return {first_, last_}; }
  iterator end() const { return {last_, last_}; }

 private:
  const ObjectAttribute* first_;
  const ObjectAttribute* last_;
};

// Header forms a geometry can be built from: anything with `name`,
// `origin` and `attributes` (or `object_attributes`) members, and
// optionally `temporal_z_axis` (false when the form has none).
template <class H>
concept HeaderItems = requires(const H& h) {
  { h.name } -> std::convertible_to<std::string_view>;
  { h.origin } -> std::convertible_to<Point>;
}
&&(
    requires(const H& h) {
      { h.attributes } -> std::convertible_to<const ObjectAttributes&>;
    } ||
    requires(const H& h) {
      { h.object_attributes } -> std::convertible_to<const ObjectAttributes&>;
    });

struct CommonData {
  std::string name;
  CachedProperties properties;
  Point origin;
  ObjectAttributes attributes;
  bool temporal_z_axis = false;

  CommonData() = default;
  // The name is copied, the lists moved in.
  CommonData(std::string_view name_in, const Point& origin_in, CachedProperties properties_in,
             ObjectAttributes attributes_in, bool temporal_z_axis_in)
      : name(name_in),
        properties(std::move(properties_in)),
        origin(origin_in),
        attributes(std::move(attributes_in)),
        temporal_z_axis(temporal_z_axis_in) {}

  // From any header form plus a property list (moved in). The header's
  // items are copied; the header stays with the caller.
  template <HeaderItems H>
  static CommonData from_geometry_constructable(const H& header, CachedProperties properties) {
    const ObjectAttributes* attributes = nullptr;
    if constexpr (requires { header.attributes; }) {
      attributes = &header.attributes;
    } else {
      attributes = &header.object_attributes;
    }
    bool temporal = false;
    if constexpr (requires { header.temporal_z_axis; }) temporal = header.temporal_z_axis;
    return CommonData(std::string_view(header.name), Point(header.origin), std::move(properties), *attributes,
                      temporal);
  }

  // --- properties
  std::span<const CachedProperty> property_iter() const { return properties; }
  const CachedProperties& get_properties() const { return properties; }
  // Each property in place; the list itself cannot grow or shrink.
  std::span<CachedProperty> get_properties_mut() { return properties; }
  std::size_t get_property_count() const { return properties.size(); }

  // --- description
  std::string_view get_name() const { return name; }
  Point get_origin() const { return origin; }
  bool get_temporal_z_axis() const { return temporal_z_axis; }
  SetAttributesView object_attributes() const { return SetAttributesView(attributes); }

  // The value of the first pair with this key; NotSet when none has it.
  const ObjectAttributeValue& index(const ObjectAttributeKey& key) const;
  // The value of the first pair with this key, appending (key, NotSet)
  // first when none has it.
  ObjectAttributeValue& index_mut(const ObjectAttributeKey& key);
};

// CommonData { name: "a", properties: [...], origin: Point { .. }, attributes: [(Oname, NotSet)],
// temporal_z_axis: false }
std::string debug_string(const CommonData& data);
// Property { primitive_aligned: false, raw: RawProperty { .. } }
std::string debug_string(const CachedProperty& property);
std::string debug_string(const ObjectAttributes& attributes);

// The operations a geometry answers from its `metadata` alone. Derived
// must have a public `CommonData metadata` field.
template <class Derived>
class CommonDataAccess {
 public:
  std::span<const CachedProperty> property_iter() const { return md().property_iter(); }
  const CachedProperties& get_properties() const { return md().properties; }
  std::span<CachedProperty> get_properties_mut() { return md().get_properties_mut(); }
  std::size_t get_property_count() const { return md().properties.size(); }
  // Consumes the geometry; only its properties survive.
  CachedProperties take_properties() && {
    CachedProperties out = std::move(md().properties);
    Derived released = std::move(self());
    return out;
  }

  std::string_view get_name() const { return md().name; }
  Point get_origin() const { return md().origin; }
  bool get_temporal_z_axis() const { return md().temporal_z_axis; }
  SetAttributesView object_attributes() const { return md().object_attributes(); }

  const ObjectAttributeValue& index(const ObjectAttributeKey& key) const { return md().index(key); }
  ObjectAttributeValue& index_mut(const ObjectAttributeKey& key) { return md().index_mut(key); }

  // An in-memory geometry is already buffered: the geometry itself, moved,
  // never an error.
  Outcome<Derived> buffer() && { return Outcome<Derived>(std::move(self())); }

 protected:
  CommonDataAccess() = default;

 private:
  const CommonData& md() const { return static_cast<const Derived&>(*this).metadata; }
  CommonData& md() { return static_cast<Derived&>(*this).metadata; }
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace qvo::geometry
