// Properties of geometries: a named array of typed optional values, one
// per vertex or one per primitive, generic over a property-type family P
// (in memory, upload stream, download stream).
//
// - `PropertyContainer<P>`: the ten-way variant (type-list order), one
//   container of the family per alternative; it owns the container.
// - `RawProperty<P>`: name and container. `Property<P>`: the
//   `primitive_aligned` flag and the raw property.
// - Copying copies the container the family's way: an in-memory copy is a
//   second handle on the same values (constant time); the first write
//   through either handle copies the values.
// - For the in-memory family only, synchronous single-value operations:
//   push_value, get_value, len, is_empty, reserve, shrink_to_fit.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/debug_text.h"
#include "core/base/error_report.h"
#include "core/geometry/common/property_shared.h"
#include "core/geometry/common/property_value_types.h"

namespace qvo::geometry {

// The text of a value offered to a property of another value type.
inline constexpr std::string_view kPropertyTypeMismatch = "Property type mismatch";

// Anything that makes the empty containers of one family: the family
// itself (its static creators) or a geometry factory of that family.
template <class C>
concept PropertyContainerCreator = requires(const C& creator) {
  typename C::Family;
  { creator.template create<std::int64_t>() } -> std::same_as<typename C::Family::template Container<std::int64_t>>;
};

namespace detail {
template <class P, class List>
struct FamilyIs;
template <class P, class... Ts>
struct FamilyIs<P, TypeList<Ts...>> {
  static constexpr bool writeable = (WriteablePropertyValues<typename P::template Container<Ts>, Ts> && ...);
  static constexpr bool readable = (ReadablePropertyValues<typename P::template Container<Ts>, Ts> && ...);
};

// Namespace-scope callers of the family's free functions: inside a member
// of the same name, unqualified lookup would find the member and skip the
// family's functions.
template <class C>
auto buffer_container(C&& container) {
  return buffer(std::forward<C>(container));
}
template <class C, class Sender, class Context>
void initialize_container_buffer(C& container, Sender& sender, std::size_t number, const Context& context) {
  initialize_buffer(container, sender, number, context);
}
}  // namespace detail

// Families whose containers implement the write side (in memory, upload)
// or the read side (in memory, download) for all ten value types.
template <class P>
concept WriteablePropertyTypes = detail::FamilyIs<P, PropertyValueTypes>::writeable;
template <class P>
concept ReadablePropertyTypes = detail::FamilyIs<P, PropertyValueTypes>::readable;

template <class P>
class PropertyContainer {
 public:
  template <class T>
  using Container = typename P::template Container<T>;
  using Variant = PropertyVariant<Container>;

  template <PropertyValueType T>
  static PropertyContainer of(Container<T> container) {
    return PropertyContainer(Variant(std::in_place_index<kPropertyValueIndex<T>>, std::move(container)));
  }

  std::size_t index() const { return data_.index(); }
  std::string_view alternative_name() const { return kPropertyAlternativeNames.at(data_.index()); }

  template <PropertyValueType T>
  const Container<T>* get_if() const {
    return std::get_if<kPropertyValueIndex<T>>(&data_);
  }
  template <PropertyValueType T>
  Container<T>* get_if() {
    return std::get_if<kPropertyValueIndex<T>>(&data_);
  }
  // T's container; std::bad_variant_access for another alternative.
  template <PropertyValueType T>
  const Container<T>& get() const {
    return std::get<kPropertyValueIndex<T>>(data_);
  }
  template <PropertyValueType T>
  Container<T>& get() {
    return std::get<kPropertyValueIndex<T>>(data_);
  }

  // f.template operator()<T>(container) on the held alternative.
  template <class F>
  decltype(auto) visit(F&& f) const {
    return with_value_type(data_.index(), [&]<class T>() -> decltype(auto) {
      return f.template operator()<T>(std::get<kPropertyValueIndex<T>>(data_));
    });
  }
  template <class F>
  decltype(auto) visit(F&& f) {
    return with_value_type(data_.index(), [&]<class T>() -> decltype(auto) {
      return f.template operator()<T>(std::get<kPropertyValueIndex<T>>(data_));
    });
  }

  // --- in-memory family

  // Values, missing ones included.
  std::size_t len() const requires std::same_as<P, CachedPropertyTypes> {
    return visit([]<class T>(const Container<T>& c) { return c->len(); });
  }
  // From len, not from the container's own test.
  bool is_empty() const requires std::same_as<P, CachedPropertyTypes> { return len() == 0; }
  // Room for exactly n further values (the values made this handle's own
  // first).
  void reserve(std::size_t n) requires std::same_as<P, CachedPropertyTypes> {
    visit([n]<class T>(Container<T>& c) { c.make_mut().reserve_exact(n); });
  }
  void shrink_to_fit() requires std::same_as<P, CachedPropertyTypes> {
    visit([]<class T>(Container<T>& c) { c.make_mut().shrink_to_fit(); });
  }

 private:
  explicit PropertyContainer(Variant data) : data_(std::move(data)) {}

  Variant data_;
};

// "Integer(" container ")".
template <class P>
std::string debug_string(const PropertyContainer<P>& container) {
  std::string out(container.alternative_name());
  out += '(';
  out += container.visit([]<class T>(const auto& c) { return debug_string(c); });
  out += ')';
  return out;
}

// An empty container of T's alternative, made by the creator.
template <PropertyValueType T, PropertyContainerCreator C>
PropertyContainer<typename C::Family> make_property(const C& creator) {
  return PropertyContainer<typename C::Family>::template of<T>(creator.template create<T>());
}

// The same, as the element type's conversion: IntoPropertyContainer<T>::
// make_property(creator).
template <PropertyValueType T>
struct IntoPropertyContainer {
  template <PropertyContainerCreator C>
  static PropertyContainer<typename C::Family> make_property(const C& creator) {
    return geometry::make_property<T>(creator);
  }
};

// The upload family's hook on one container: `initialize_buffer(container,
// sender, number, context)` gives the container a new chunk buffer of its
// value type for that sender and context, dropping any state it had, and
// records the property number.
template <class C, class Sender, class Context>
concept InitializeBuffer = requires(C& container, Sender& sender, std::size_t number, const Context& context) {
  initialize_buffer(container, sender, number, context);
};

template <class P>
struct RawProperty {
  std::string name;
  PropertyContainer<P> data;

  // Appends a value of the property's own alternative (its text or array
  // moved in) and gives the container's `add` result; a value of another
  // alternative is refused with "Property type mismatch" and dropped.
  Outcome<std::size_t> add_value(SinglePropertyValueContainer value) requires WriteablePropertyTypes<P> {
    if (value.index() != data.index()) return qvo::unexpected(ErrorReport(std::string(kPropertyTypeMismatch)));
    return data.visit([&]<class T>(auto& container) {
      return add(container, std::move(std::get<kPropertyValueIndex<T>>(value.variant())));
    });
  }

  // --- in-memory family

  // The same as add_value, synchronously.
  Outcome<std::size_t> push_value(SinglePropertyValueContainer value) requires std::same_as<P, CachedPropertyTypes> {
    if (value.index() != data.index()) return qvo::unexpected(ErrorReport(std::string(kPropertyTypeMismatch)));
    return data.visit([&]<class T>(SharedPropertyContainer<T>& container) -> std::size_t {
      auto& content = container.make_mut();
      const std::size_t index = content.len();
      content.push(std::move(std::get<kPropertyValueIndex<T>>(value.variant())));
      return index;
    });
  }

  // The value at `index` as an owned copy in the property's alternative;
  // nullopt when the index is not below the length. Never copies the
  // container and never changes the handle.
  std::optional<SinglePropertyValueContainer> get_value(
      std::size_t index) const requires std::same_as<P, CachedPropertyTypes> {
    return data.visit(
        [index]<class T>(const SharedPropertyContainer<T>& container) -> std::optional<SinglePropertyValueContainer> {
          if (index >= container->len()) return std::nullopt;
          return SinglePropertyValueContainer::of<T>(owned_from_slot<T>(container->value_at(index)));
        });
  }
};

// RawProperty { name: "depth", data: Float64(CachedPropertyContainer<f64>) }
template <class P>
std::string debug_string(const RawProperty<P>& property) {
  return "RawProperty { name: " + debug_quote(property.name) + ", data: " + debug_string(property.data) + " }";
}

template <class P>
struct Property {
  // One value per primitive (cell, triangle, segment, tetrahedron) when
  // true, one per vertex when false.
  bool primitive_aligned = false;
  RawProperty<P> raw;

  // A raw property of the creator's family with this one's name and value
  // type and no values. The caller gives a Property built from it this
  // one's primitive_aligned.
  template <PropertyContainerCreator C>
  RawProperty<typename C::Family> create_raw_property(const C& creator) const {
    return raw.data.visit([&]<class T>(const auto&) {
      return RawProperty<typename C::Family>{raw.name, make_property<T>(creator)};
    });
  }

  // All values held in memory: the same flag, name and alternative over
  // the container's buffered values, or the container's error (no partial
  // property).
  Outcome<Property<CachedPropertyTypes>> buffer() && requires ReadablePropertyTypes<P>;

  // The upload family's hook: attaches the property to its stream as
  // property number `number` (InitializeBuffer on the held container). The
  // upload stream calls it once per attached property, numbering them
  // consecutively; the context is passed on unchanged.
  template <class Sender, class Context>
  void initialize_buffer(Sender& sender, std::size_t number, const Context& context) {
    raw.data.visit([&]<class T>(auto& container) {
      static_assert(InitializeBuffer<std::remove_cvref_t<decltype(container)>, Sender, Context>);
      detail::initialize_container_buffer(container, sender, number, context);
    });
  }
};

template <class P>
    Outcome<Property<CachedPropertyTypes>> Property<P>::buffer() && requires ReadablePropertyTypes<P> {
  using Result = Outcome<Property<CachedPropertyTypes>>;
  return raw.data.visit([&]<class T>(auto& container) -> Result {
    auto buffered = detail::buffer_container(std::move(container));
    if (!buffered) return qvo::unexpected(std::move(buffered).error());
    return Property<CachedPropertyTypes>{
        primitive_aligned,
        RawProperty<CachedPropertyTypes>{std::move(raw.name),
                                         PropertyContainer<CachedPropertyTypes>::of<T>(std::move(*buffered))}};
  });
}

// Buffers the properties of one geometry in property order on the
// caller's thread. The first failure in property order is the result and
// the properties after it are not buffered.
template <class P>
Outcome<std::vector<Property<CachedPropertyTypes>>> buffer_properties(std::vector<Property<P>> properties) {
  std::vector<Property<CachedPropertyTypes>> out;
  out.reserve(properties.size());
  for (auto& property : properties) {
    auto buffered = std::move(property).buffer();
    if (!buffered) return qvo::unexpected(std::move(buffered).error());
    out.push_back(std::move(*buffered));
  }
  return out;
}

}  // namespace qvo::geometry
