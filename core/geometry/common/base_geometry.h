// The interfaces every geometry shares, over its property-type family P:
// - `BaseGeometry<G, P>`: its properties. `property_iter()` and
//   `get_properties()` read the list, `get_properties_mut()` changes the
//   properties in place (the list cannot grow or shrink),
//   `get_property_count()`, and `take_properties() &&` consumes the
//   geometry and hands the list back. `get_property_by_name` is provided
//   here for all.
// - `ReadableBaseGeometry<G>`: the description of a finished geometry:
//   `get_name()`, `get_origin()`, `get_temporal_z_axis()` and
//   `object_attributes()` (a range of the attribute entries).
// - `BufferedGeometry<G>`: `buffer() &&`, the in-memory counterpart or an
//   error report.
// - `CalculateBoundingBox<G>`: `get_bounding_box()`.
// Payloads offer them as member functions; the generic geometry
// (core/geometry/geometry.h) forwards to them.
#pragma once

#include <concepts>
#include <cstddef>
#include <iterator>
#include <ranges>
#include <span>
#include <string_view>
#include <vector>

#include "core/geometry/common/object_attribute.h"
#include "core/geometry/common/property.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

template <class G, class P>
concept BaseGeometry = requires(G& geometry, const G& view) {
  { view.property_iter() } -> std::convertible_to<std::span<const Property<P>>>;
  { view.get_properties() } -> std::convertible_to<std::span<const Property<P>>>;
  { geometry.get_properties_mut() } -> std::convertible_to<std::span<Property<P>>>;
  { view.get_property_count() } -> std::same_as<std::size_t>;
  { std::move(geometry).take_properties() } -> std::same_as<std::vector<Property<P>>>;
};

template <class R>
concept ObjectAttributeRange = std::ranges::forward_range<R> && std::same_as < std::ranges::range_reference_t<R>,
const ObjectAttribute& > ;

template <class G>
concept ReadableBaseGeometry = requires(const G& view) {
  { view.get_name() } -> std::convertible_to<std::string_view>;
  { view.get_origin() } -> std::same_as<Point>;
  { view.get_temporal_z_axis() } -> std::same_as<bool>;
  { view.object_attributes() } -> ObjectAttributeRange;
};

template <class G>
concept BufferedGeometry = requires(G&& geometry) {
  std::move(geometry).buffer();
};

template <class G>
concept CalculateBoundingBox = requires(const G& view) {
  { view.get_bounding_box() } -> std::same_as<BoundingBox>;
};

// The first property, in property_iter order, whose name equals `name`
// byte for byte; null when none does.
template <class G>
auto get_property_by_name(const G& geometry, std::string_view name) -> decltype(&*geometry.property_iter().begin()) {
  for (const auto& property : geometry.property_iter()) {
    if (property.raw.name == name) return &property;
  }
  return nullptr;
}

// The attribute entries a geometry lists, as one type whatever the
// geometry's own range is: references in order, living no longer than
// the geometry.
class AttributeView {
 public:
  using iterator = std::vector<const ObjectAttribute*>::const_iterator;

  AttributeView() = default;
  // Every entry of a list (NotSet values included).
  static AttributeView all(const ObjectAttributes& attributes) {
    AttributeView view;
    view.entries_.reserve(attributes.size());
    for (const auto& entry : attributes) view.entries_.push_back(&entry);
    return view;
  }
  // The entries a geometry's own range yields.
  template <ObjectAttributeRange R>
  static AttributeView of(const R& range) {
    AttributeView view;
    for (const ObjectAttribute& entry : range) view.entries_.push_back(&entry);
    return view;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const ObjectAttribute& operator[](std::size_t n) const { return *entries_[n]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ObjectAttribute;
    using difference_type = std::ptrdiff_t;
    using pointer = const ObjectAttribute*;
    using reference = const ObjectAttribute&;
    const_iterator() = default;
    explicit const_iterator(iterator at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    iterator at_{};
  };
  const_iterator begin() const { return const_iterator(entries_.begin()); }
  const_iterator end() const { return const_iterator(entries_.end()); }

 private:
  std::vector<const ObjectAttribute*> entries_;
};

}  // namespace qvo::geometry
