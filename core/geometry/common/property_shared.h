// The read and write sides of property containers, and the in-memory
// family `CachedPropertyTypes`, whose containers are copy-on-write shared
// handles (`CowArc`) of a `CachedPropertyContainer`.
//
// Every container family plugs into the property model through free
// functions found by argument-dependent lookup:
// - read side (`ReadablePropertyValues<C, T>`): `values(const C&)`, a pull
//   stream of the values, and `buffer(C&&)`, all values in a new in-memory
//   shared container;
// - write side (`WriteablePropertyValues<C, T>`): `add(C&, optional<T>)`,
//   the index of the stored value, and `reserve_values(C&, n)`.
// Calls run on the caller's thread; where a family has to wait (an upload
// sending a full chunk, a download receiving values) the call waits.
//
// Handles to one content may be read from several threads: the count is
// atomic and a content reachable from a second handle is never written.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <utility>

#include "core/base/cow_arc.h"
#include "core/base/error_report.h"
#include "core/geometry/common/property_container_types.h"

namespace qvo::geometry {

// The shared in-memory container of one value type.
template <class T>
using SharedPropertyContainer = CowArc<CachedPropertyContainer<T>>;

// A pull stream of a property's values in element order. Each item is an
// owned optional value (empty when missing) or an error report; `next`
// gives nullopt after the last item.
template <class T>
class PropertyValueStream {
 public:
  using Item = Outcome<std::optional<T>>;

  explicit PropertyValueStream(std::function<std::optional<Item>()> next) : next_(std::move(next)) {}

  std::optional<Item> next() { return next_(); }

 private:
  std::function<std::optional<Item>()> next_;
};

template <class C, class T>
concept ReadablePropertyValues = requires(const C& container, C&& owned) {
  { values(container) } -> std::same_as<PropertyValueStream<T>>;
  { buffer(std::move(owned)) } -> std::same_as<Outcome<SharedPropertyContainer<T>>>;
};

template <class C, class T>
concept WriteablePropertyValues = requires(C& container, std::optional<T> value, std::size_t n) {
  { add(container, std::move(value)) } -> std::same_as<Outcome<std::size_t>>;
  reserve_values(container, n);
};

// Builds a new shared container from a sequence of optional values, in
// the representation the value type gets in memory: count 1, marked as
// the only handle.
template <PropertyValueType T>
struct PropertyIteratorHelper {
  SharedPropertyContainer<T> container;

  template <std::ranges::input_range R>
  requires std::convertible_to<std::ranges::range_value_t<R>, std::optional<T>>
  static PropertyIteratorHelper from_range(R&& values) {
    auto content = std::make_unique<CachedRepresentation<T>>();
    // An in-memory range knows its size; nothing here comes from outside.
    if constexpr (std::ranges::sized_range<R>) content->reserve_exact(std::ranges::size(values));
    for (auto&& value : values) content->push(std::optional<T>(std::forward<decltype(value)>(value)));
    return PropertyIteratorHelper{
        SharedPropertyContainer<T>(std::unique_ptr<CachedPropertyContainer<T>>(std::move(content)))};
  }
};

// Drains a value stream into a new shared container; the first error
// report ends it and is the result (no partial container).
template <PropertyValueType T>
Outcome<SharedPropertyContainer<T>> collect_values(PropertyValueStream<T> stream) {
  auto content = std::make_unique<CachedRepresentation<T>>();
  while (auto item = stream.next()) {
    if (!*item) return qvo::unexpected(std::move(*item).error());
    content->push(std::move(**item));
  }
  return SharedPropertyContainer<T>(std::unique_ptr<CachedPropertyContainer<T>>(std::move(content)));
}

// --- the shared container's read and write sides

// The values in index order, owned copies; every item is ready and a
// success. The stream borrows the container.
template <PropertyValueType T>
PropertyValueStream<T> values(const SharedPropertyContainer<T>& container) {
  return PropertyValueStream<T>([it = std::shared_ptr<PropertyValueIterator<T>>(container->iterate_values())]()
                                    -> std::optional<typename PropertyValueStream<T>::Item> {
    auto slot = it->next();
    if (!slot) return std::nullopt;
    return typename PropertyValueStream<T>::Item(owned_from_slot<T>(*slot));
  });
}

// Already in memory: the handle itself.
template <PropertyValueType T>
Outcome<SharedPropertyContainer<T>> buffer(SharedPropertyContainer<T>&& container) {
  return std::move(container);
}

// Appends at the end (copying the content first when another handle
// shares it) and gives the new value's index. Never fails.
template <PropertyValueType T>
Outcome<std::size_t> add(SharedPropertyContainer<T>& container, std::optional<T> value) {
  const std::size_t index = container->len();
  container.make_mut().push(std::move(value));
  return index;
}

template <PropertyValueType T>
void reserve_values(SharedPropertyContainer<T>& container, std::size_t n) {
  container.make_mut().reserve_exact(n);
}

// The property-type family of the in-memory geometries. A family names
// one container type per value type and, for now, its own creators (the
// geometry factory supplies them later through the same shape: a
// `Family` type and a `create<T>()`).
struct CachedPropertyTypes {
  using Family = CachedPropertyTypes;

  template <class T>
  using Container = SharedPropertyContainer<T>;

  // An empty container in the value type's in-memory representation.
  template <PropertyValueType T>
  static Container<T> create() {
    return Container<T>(std::unique_ptr<CachedPropertyContainer<T>>(std::make_unique<CachedRepresentation<T>>()));
  }
};

}  // namespace qvo::geometry
