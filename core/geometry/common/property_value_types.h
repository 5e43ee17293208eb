// The ten value types of geometry properties, in their fixed order, and
// everything that is decided per value type: the read-only view a
// container hands out, how a view becomes an owned value, the names, and
// the single optional value `SinglePropertyValueContainer`.
//
// One type list (`PropertyValueTypes`) drives every ten-way construct of
// the property model: the variants are built from it, the names are
// indexed by its positions, and code that must act per value type
// dispatches through `for_each_value_type` / `with_value_type` instead of
// spelling out ten cases.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/timestamp.h"
#include "core/base/error_report.h"

namespace qvo::geometry {

template <class... Ts>
struct TypeList {
  static constexpr std::size_t size = sizeof...(Ts);
};

// Integer, Float64, Float32, Bool, String, VecInt, VecFloat64, VecFloat32,
// VecBool, Timestamp: the position is the alternative index of every
// property variant.
using PropertyValueTypes = TypeList<std::int64_t, double, float, bool, std::string, std::vector<std::int64_t>,
                                    std::vector<double>, std::vector<float>, std::vector<bool>, UtcDateTime>;

inline constexpr std::size_t kPropertyValueTypeCount = PropertyValueTypes::size;

// Alternative names, in type-list order.
inline constexpr std::array<std::string_view, kPropertyValueTypeCount> kPropertyAlternativeNames = {
    "Integer", "Float64", "Float32", "Bool", "String", "VecInt", "VecFloat64", "VecFloat32", "VecBool", "Timestamp"};

// Display names, as texts shown to people name the value types.
inline constexpr std::array<std::string_view, kPropertyValueTypeCount> kPropertyDisplayNames = {
    "Integer",         "Float (64-bit)",         "Float (32-bit)",         "Boolean",         "String",
    "List of Integer", "List of Float (64-bit)", "List of Float (32-bit)", "List of Boolean", "Timestamp"};

// Element type names, as container debug texts show them.
inline constexpr std::array<std::string_view, kPropertyValueTypeCount> kPropertyElementTypeNames = {
    "i64", "f64", "f32", "bool", "String", "Vec<i64>", "Vec<f64>", "Vec<f32>", "Vec<bool>", "DateTime<Utc>"};

namespace detail {
template <class T, class List>
struct IndexOf;
template <class T, class... Ts>
struct IndexOf<T, TypeList<Ts...>> {
  static constexpr std::size_t value = [] {
    constexpr std::array<bool, sizeof...(Ts)> hits = {std::is_same_v<T, Ts>...};
    for (std::size_t i = 0; i < hits.size(); ++i) {
      if (hits[i]) return i;
    }
    return sizeof...(Ts);
  }();
};

template <std::size_t I, class List>
struct TypeAt;
template <std::size_t I, class... Ts>
struct TypeAt<I, TypeList<Ts...>> {
  using type = std::tuple_element_t<I, std::tuple<Ts...>>;
};

template <template <class> class F, class List>
struct MapToVariant;
template <template <class> class F, class... Ts>
struct MapToVariant<F, TypeList<Ts...>> {
  using type = std::variant<F<Ts>...>;
};
}  // namespace detail

template <class T>
inline constexpr std::size_t kPropertyValueIndex = detail::IndexOf<T, PropertyValueTypes>::value;

template <class T>
concept PropertyValueType = kPropertyValueIndex<T> < kPropertyValueTypeCount;

template <std::size_t I>
using PropertyValueTypeAt = typename detail::TypeAt<I, PropertyValueTypes>::type;

// std::variant<F<Integer>, ..., F<Timestamp>> in type-list order.
template <template <class> class F>
using PropertyVariant = typename detail::MapToVariant<F, PropertyValueTypes>::type;

// Calls f.template operator()<T>() for every value type in order.
template <class F>
void for_each_value_type(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) { (f.template operator()<PropertyValueTypeAt<I>>(), ...); }
  (std::make_index_sequence<kPropertyValueTypeCount>{});
}

// Calls f.template operator()<T>() for the value type at `index` (which
// must be below kPropertyValueTypeCount) and returns its result.
template <class F>
decltype(auto) with_value_type(std::size_t index, F&& f) {
  using R = decltype(f.template operator()<PropertyValueTypeAt<0>>());
  using Fn = R (*)(F&);
  static constexpr auto table = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Fn, kPropertyValueTypeCount>{
        +[](F& fn) -> R { return fn.template operator()<PropertyValueTypeAt<I>>(); }...};
  }
  (std::make_index_sequence<kPropertyValueTypeCount>{});
  return table.at(index)(f);
}

// Read-only view of a stored array of booleans (std::vector<bool> has no
// contiguous storage to span).
class BoolArrayView {
 public:
  explicit BoolArrayView(const std::vector<bool>& values) : values_(&values) {}
  std::size_t size() const { return values_->size(); }
  bool empty() const { return values_->empty(); }
  bool operator[](std::size_t i) const { return (*values_)[i]; }
  auto begin() const { return values_->begin(); }
  auto end() const { return values_->end(); }

 private:
  const std::vector<bool>* values_;
};

// Per value type: the view a container hands out (`View`), how a stored
// value is viewed, and `from_get`, which builds an owned value from a view
// (the value never refers to the view afterwards). Scalars, booleans and
// date-times are views of themselves.
template <class T>
struct PropertyValue {
  using View = T;
  static View view(const T& value) { return value; }
  static T from_get(View view) { return view; }
};

template <>
struct PropertyValue<std::string> {
  using View = std::string_view;
  static View view(const std::string& value) { return value; }
  static std::string from_get(View view) { return std::string(view); }
};

template <class E>
struct PropertyValue<std::vector<E>> {
  using View = std::span<const E>;
  static View view(const std::vector<E>& value) { return value; }
  static std::vector<E> from_get(View view) { return std::vector<E>(view.begin(), view.end()); }
};

template <>
struct PropertyValue<std::vector<bool>> {
  using View = BoolArrayView;
  static View view(const std::vector<bool>& value) { return BoolArrayView(value); }
  static std::vector<bool> from_get(View view) { return std::vector<bool>(view.begin(), view.end()); }
};

template <class T>
using PropertyView = typename PropertyValue<T>::View;

// One slot as a container hands it out: empty when the value is missing.
template <class T>
using PropertySlot = std::optional<PropertyView<T>>;

// An owned optional value from a slot.
template <class T>
std::optional<T> owned_from_slot(const PropertySlot<T>& slot) {
  if (!slot) return std::nullopt;
  return PropertyValue<T>::from_get(*slot);
}

// One optional value of one of the ten value types. An empty optional of
// this type (a read past the end) is distinct from every alternative
// holding a missing value.
class SinglePropertyValueContainer {
 public:
  template <class T>
  using Alternative = std::optional<T>;
  using Variant = PropertyVariant<Alternative>;

  template <PropertyValueType T>
  static SinglePropertyValueContainer of(std::optional<T> value) {
    return SinglePropertyValueContainer(Variant(std::in_place_index<kPropertyValueIndex<T>>, std::move(value)));
  }
  // A present value, its type deduced: present(1.5) is a Float64.
  template <class V>
  requires PropertyValueType<std::remove_cvref_t<V>>
  static SinglePropertyValueContainer present(V&& value) { return of<std::remove_cvref_t<V>>(std::forward<V>(value)); }
  template <PropertyValueType T>
  static SinglePropertyValueContainer missing() {
    return of<T>(std::nullopt);
  }

  // The conversions from optional read-only views: an absent view is a
  // missing value, an empty text or array a present one.
  static SinglePropertyValueContainer from_view(std::optional<std::string_view> text) {
    return from_slot<std::string>(text);
  }
  static SinglePropertyValueContainer from_view(std::optional<std::span<const float>> values) {
    return from_slot<std::vector<float>>(values);
  }
  static SinglePropertyValueContainer from_view(std::optional<std::span<const double>> values) {
    return from_slot<std::vector<double>>(values);
  }
  static SinglePropertyValueContainer from_view(std::optional<std::span<const std::int64_t>> values) {
    return from_slot<std::vector<std::int64_t>>(values);
  }
  static SinglePropertyValueContainer from_view(std::optional<BoolArrayView> values) {
    return from_slot<std::vector<bool>>(values);
  }
  static SinglePropertyValueContainer from_view(std::optional<std::span<const bool>> values) {
    if (!values) return missing<std::vector<bool>>();
    return of<std::vector<bool>>(std::vector<bool>(values->begin(), values->end()));
  }

  std::size_t index() const { return value_.index(); }
  std::string_view alternative_name() const { return kPropertyAlternativeNames.at(value_.index()); }

  // The optional element when the alternative is T's, else null.
  template <PropertyValueType T>
  const std::optional<T>* get_if() const {
    return std::get_if<kPropertyValueIndex<T>>(&value_);
  }
  template <PropertyValueType T>
  std::optional<T>* get_if() {
    return std::get_if<kPropertyValueIndex<T>>(&value_);
  }

  const Variant& variant() const { return value_; }
  Variant& variant() { return value_; }

  bool operator==(const SinglePropertyValueContainer&) const = default;

 private:
  explicit SinglePropertyValueContainer(Variant value) : value_(std::move(value)) {}

  template <class T>
  static SinglePropertyValueContainer from_slot(const PropertySlot<T>& view) {
    return of<T>(owned_from_slot<T>(view));
  }

  Variant value_;
};

// Debug form: the alternative's name and the optional value, e.g.
// `Integer(Some(5))`, `String(None)`.
std::string debug_string(const SinglePropertyValueContainer& value);

// Date-times as milliseconds since 1970-01-01T00:00:00Z: whole seconds
// times 1000 plus the nanoseconds of the second divided by 1,000,000, so
// sub-millisecond digits are dropped and instants before the epoch floor
// towards minus infinity. Throws std::invalid_argument for a time that
// is_valid rejects (a broken caller, not outside input).
std::int64_t timestamp_to_millis(const UtcDateTime& time);

// The inverse: nullopt when the count lies outside the date-times'
// reach.
std::optional<UtcDateTime> timestamp_from_millis(std::int64_t millis);

// The same for counts that come from outside (a stream, a file): a count
// out of reach is an error report "Timestamp out of range: <millis> ms".
Outcome<UtcDateTime> decode_timestamp_millis(std::int64_t millis);

}  // namespace qvo::geometry
