// Where the values of in-memory properties live: the container interface
// `CachedPropertyContainer<T>` and its representations.
//
// - `BufferedPropertyValues<T>`: a dense array of values and a bit vector
//   of missing flags beside it (64-bit integers and floats, 32-bit floats,
//   and the full date-time form `BufferedPropertyValues<UtcDateTime>`).
// - `MillisecondTimestampValues`: date-times stored densely as signed
//   milliseconds since the epoch (what every in-memory creator makes for
//   date-times); its storage is a `BufferedPropertyValues<std::int64_t>`
//   that only ever receives counts made from valid date-times, so reading
//   back always succeeds.
// - `OptionalValueArray<T>`: one optional per slot (booleans, texts and the
//   four array types).
//
// Containers have no locks: one thread uses a container at a time, sharing
// goes through the copy-on-write handle (property_shared.h). Index
// preconditions are checked: a broken one throws std::out_of_range, a
// fault, never an out-of-bounds access.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/cow_arc.h"
#include "core/geometry/common/property_value_types.h"

namespace qvo::geometry {

// A forward iterator over the slots of a container, owned by the caller;
// it borrows the container. `next` gives the next slot, nullopt at the end.
template <class T>
class PropertyValueIterator {
 public:
  virtual ~PropertyValueIterator() = default;
  virtual std::optional<PropertySlot<T>> next() = 0;
};

template <class T>
class CachedPropertyContainer {
 public:
  using Value = T;
  using View = PropertyView<T>;
  using Slot = PropertySlot<T>;

  virtual ~CachedPropertyContainer() = default;

  virtual std::unique_ptr<PropertyValueIterator<T>> iterate_values() const = 0;
  virtual Slot value_at(std::size_t index) const = 0;
  virtual void reserve_exact(std::size_t additional) = 0;
  virtual void shrink_to_fit() = 0;
  virtual std::size_t len() const = 0;
  virtual bool is_empty() const = 0;
  virtual void push(std::optional<T> value) = 0;
  // The value first, the index second.
  virtual void set(std::optional<T> value, std::size_t index) = 0;
  virtual void swap(std::size_t a, std::size_t b) = 0;
  // A deep copy in the same representation; its capacity is its length.
  virtual std::unique_ptr<CachedPropertyContainer> clone_helper() const = 0;
  // Moves every slot of `other` to the end of this container and leaves
  // `other` empty (its capacity stays). Two representations of one value
  // type (the millisecond and the full date-time form) are joined value by
  // value, converting each.
  virtual void append(CachedPropertyContainer& other) = 0;
  // The concrete container: a std::any holding `Concrete*`,
  // `const Concrete*`, or (into_any, the values moved out)
  // `std::shared_ptr<Concrete>`. See `downcast`.
  virtual std::any as_mut_any() = 0;
  virtual std::any as_any() const = 0;
  virtual std::any into_any() && = 0;
  virtual void clear() = 0;
  virtual void truncate_to(std::size_t n) = 0;

  // How the copy-on-write handle copies a shared container.
  std::unique_ptr<CachedPropertyContainer> box_clone() const { return clone_helper(); }

 protected:
  CachedPropertyContainer() = default;
  CachedPropertyContainer(const CachedPropertyContainer&) = default;
  CachedPropertyContainer(CachedPropertyContainer&&) noexcept = default;
  CachedPropertyContainer& operator=(const CachedPropertyContainer&) = default;
  CachedPropertyContainer& operator=(CachedPropertyContainer&&) noexcept = default;
};

// The concrete container behind an interface reference, or null.
template <class Concrete, class T>
Concrete* downcast(CachedPropertyContainer<T>& container) {
  std::any any = container.as_mut_any();
  Concrete** p = std::any_cast<Concrete*>(&any);
  return p ? *p : nullptr;
}
template <class Concrete, class T>
const Concrete* downcast(const CachedPropertyContainer<T>& container) {
  std::any any = container.as_any();
  const Concrete** p = std::any_cast<const Concrete*>(&any);
  return p ? *p : nullptr;
}

// "CachedPropertyContainer<f64>": the interface and the value type, no
// values.
template <class T>
std::string debug_string(const CachedPropertyContainer<T>&) {
  std::string out = "CachedPropertyContainer<";
  out += kPropertyElementTypeNames[kPropertyValueIndex<T>];
  out += '>';
  return out;
}

namespace detail {
[[noreturn]] void throw_index_out_of_range(std::size_t index, std::size_t length);
[[noreturn]] void throw_append_to_itself();

inline void check_index(std::size_t index, std::size_t length) {
  if (index >= length) throw_index_out_of_range(index, length);
}

// Append between different representations of one value type: slot by
// slot through the interface, then the source is cleared.
template <class T>
void append_by_value(CachedPropertyContainer<T>& target, CachedPropertyContainer<T>& source) {
  target.reserve_exact(source.len());
  auto it = source.iterate_values();
  while (auto slot = it->next()) target.push(owned_from_slot<T>(*slot));
  source.clear();
}
}  // namespace detail

// Dense values with a missing flag per slot. A missing slot holds T's
// default (0, 0.0, the epoch), so equality never depends on what a missing
// slot once held.
template <class T>
class BufferedPropertyValues final : public CachedPropertyContainer<T> {
  static_assert(std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> || std::is_same_v<T, float> ||
                std::is_same_v<T, UtcDateTime>);

 public:
  using Slot = PropertySlot<T>;

  BufferedPropertyValues() = default;
  BufferedPropertyValues(const BufferedPropertyValues& other) : missing_(other.missing_), values_(other.values_) {}
  BufferedPropertyValues& operator=(const BufferedPropertyValues&) = default;
  BufferedPropertyValues(BufferedPropertyValues&&) noexcept = default;
  BufferedPropertyValues& operator=(BufferedPropertyValues&&) noexcept = default;

  // --- the interface
  std::unique_ptr<PropertyValueIterator<T>> iterate_values() const override {
    return std::make_unique<Iterator>(*this);
  }
  Slot value_at(std::size_t index) const override {
    detail::check_index(index, missing_.size());
    if (missing_[index]) return std::nullopt;
    return values_[index];
  }
  void reserve_exact(std::size_t additional) override {
    values_.reserve(values_.size() + additional);
    missing_.reserve(missing_.size() + additional);
  }
  void shrink_to_fit() override {
    values_.shrink_to_fit();
    missing_.shrink_to_fit();
  }
  std::size_t len() const override { return values_.size(); }
  bool is_empty() const override { return values_.empty(); }
  void push(std::optional<T> value) override {
    values_.push_back(value ? *value : T{});
    missing_.push_back(!value.has_value());
  }
  void set(std::optional<T> value, std::size_t index) override {
    detail::check_index(index, values_.size());
    values_[index] = value ? *value : T{};
    missing_[index] = !value.has_value();
  }
  void swap(std::size_t a, std::size_t b) override {
    detail::check_index(a, values_.size());
    detail::check_index(b, values_.size());
    std::vector<bool>::swap(missing_[a], missing_[b]);
    std::swap(values_[a], values_[b]);
  }
  std::unique_ptr<CachedPropertyContainer<T>> clone_helper() const override {
    return std::make_unique<BufferedPropertyValues>(*this);
  }
  void append(CachedPropertyContainer<T>& other) override {
    if (&other == this) detail::throw_append_to_itself();
    auto* same = downcast<BufferedPropertyValues>(other);
    if (same == nullptr) {
      detail::append_by_value(*this, other);
      return;
    }
    missing_.insert(missing_.end(), same->missing_.begin(), same->missing_.end());
    same->missing_.clear();
    values_.insert(values_.end(), same->values_.begin(), same->values_.end());
    same->values_.clear();
  }
  std::any as_mut_any() override { return this; }
  std::any as_any() const override { return this; }
  std::any into_any() && override { return std::make_shared<BufferedPropertyValues>(std::move(*this)); }
  void clear() override {
    values_.clear();
    missing_.clear();
  }
  void truncate_to(std::size_t n) override {
    if (n >= values_.size()) return;
    missing_.resize(n);
    values_.resize(n);
  }

  // --- beyond the interface
  void push(T value) { push(std::optional<T>(value)); }
  std::optional<T> owned_value_at(std::size_t index) const { return value_at(index); }
  std::size_t capacity() const { return values_.capacity(); }
  const std::vector<T>& values() const { return values_; }
  bool is_missing(std::size_t index) const {
    detail::check_index(index, missing_.size());
    return missing_[index];
  }

  // Borrowed iteration: per slot a pointer to the stored value, null when
  // missing. `for (const T* v : container)`.
  class const_iterator {
   public:
    using value_type = const T*;
    using difference_type = std::ptrdiff_t;
    const_iterator() = default;
    const_iterator(const BufferedPropertyValues* owner, std::size_t i) : owner_(owner), i_(i) {}
    const T* operator*() const { return owner_->missing_[i_] ? nullptr : &owner_->values_[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const BufferedPropertyValues* owner_ = nullptr;
    std::size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, values_.size()}; }

  // Equal flags and equal values under T's own equality (a present NaN is
  // never equal, 0.0 equals -0.0).
  bool operator==(const BufferedPropertyValues& other) const {
    return missing_ == other.missing_ && values_ == other.values_;
  }

 private:
  class Iterator final : public PropertyValueIterator<T> {
   public:
    explicit Iterator(const BufferedPropertyValues& owner) : owner_(&owner) {}
    std::optional<Slot> next() override {
      if (i_ >= owner_->values_.size()) return std::nullopt;
      const std::size_t i = i_++;
      std::optional<Slot> out(std::in_place);
      if (!owner_->missing_[i]) out->emplace(owner_->values_[i]);
      return out;
    }

   private:
    const BufferedPropertyValues* owner_;
    std::size_t i_ = 0;
  };

  std::vector<bool> missing_;
  std::vector<T> values_;
};

// Date-times held as milliseconds since 1970-01-01T00:00:00Z. Writes
// convert (dropping sub-millisecond digits), reads convert back.
class MillisecondTimestampValues final : public CachedPropertyContainer<UtcDateTime> {
 public:
  using Slot = PropertySlot<UtcDateTime>;

  MillisecondTimestampValues() = default;

  // Counts from outside: every one must lie within the date-times' reach,
  // else the error report of decode_timestamp_millis and no container.
  static Outcome<MillisecondTimestampValues> from_millis(const BufferedPropertyValues<std::int64_t>& millis);

  std::unique_ptr<PropertyValueIterator<UtcDateTime>> iterate_values() const override;
  Slot value_at(std::size_t index) const override;
  void reserve_exact(std::size_t additional) override { millis_.reserve_exact(additional); }
  void shrink_to_fit() override { millis_.shrink_to_fit(); }
  std::size_t len() const override { return millis_.len(); }
  bool is_empty() const override { return millis_.is_empty(); }
  void push(std::optional<UtcDateTime> value) override;
  void set(std::optional<UtcDateTime> value, std::size_t index) override;
  void swap(std::size_t a, std::size_t b) override { millis_.swap(a, b); }
  std::unique_ptr<CachedPropertyContainer<UtcDateTime>> clone_helper() const override;
  void append(CachedPropertyContainer<UtcDateTime>& other) override;
  std::any as_mut_any() override { return this; }
  std::any as_any() const override { return this; }
  std::any into_any() && override { return std::make_shared<MillisecondTimestampValues>(std::move(*this)); }
  void clear() override { millis_.clear(); }
  void truncate_to(std::size_t n) override { millis_.truncate_to(n); }

  // The stored counts, read-only.
  const BufferedPropertyValues<std::int64_t>& millis() const { return millis_; }

  bool operator==(const MillisecondTimestampValues& other) const { return millis_ == other.millis_; }

 private:
  BufferedPropertyValues<std::int64_t> millis_;
};

// One optional value per slot; texts and arrays are owned by their slot.
template <class T>
class OptionalValueArray final : public CachedPropertyContainer<T> {
 public:
  using Slot = PropertySlot<T>;

  OptionalValueArray() = default;
  OptionalValueArray(const OptionalValueArray&) = default;
  OptionalValueArray& operator=(const OptionalValueArray&) = default;
  OptionalValueArray(OptionalValueArray&&) noexcept = default;
  OptionalValueArray& operator=(OptionalValueArray&&) noexcept = default;

  std::unique_ptr<PropertyValueIterator<T>> iterate_values() const override {
    return std::make_unique<Iterator>(*this);
  }
  Slot value_at(std::size_t index) const override {
    detail::check_index(index, values_.size());
    return view_of(values_[index]);
  }
  void reserve_exact(std::size_t additional) override { values_.reserve(values_.size() + additional); }
  void shrink_to_fit() override { values_.shrink_to_fit(); }
  std::size_t len() const override { return values_.size(); }
  bool is_empty() const override { return values_.empty(); }
  void push(std::optional<T> value) override { values_.push_back(std::move(value)); }
  void set(std::optional<T> value, std::size_t index) override {
    detail::check_index(index, values_.size());
    values_[index] = std::move(value);
  }
  void swap(std::size_t a, std::size_t b) override {
    detail::check_index(a, values_.size());
    detail::check_index(b, values_.size());
    if (a != b) std::swap(values_[a], values_[b]);
  }
  std::unique_ptr<CachedPropertyContainer<T>> clone_helper() const override {
    // A copy constructed from the elements has capacity == length.
    return std::make_unique<OptionalValueArray>(*this);
  }
  void append(CachedPropertyContainer<T>& other) override {
    if (&other == this) detail::throw_append_to_itself();
    auto* same = downcast<OptionalValueArray>(other);
    if (same == nullptr) {
      detail::append_by_value(*this, other);
      return;
    }
    values_.insert(values_.end(), std::make_move_iterator(same->values_.begin()),
                   std::make_move_iterator(same->values_.end()));
    same->values_.clear();
  }
  std::any as_mut_any() override { return this; }
  std::any as_any() const override { return this; }
  std::any into_any() && override { return std::make_shared<OptionalValueArray>(std::move(*this)); }
  void clear() override { values_.clear(); }
  void truncate_to(std::size_t n) override {
    if (n < values_.size()) values_.resize(n);
  }

  std::size_t capacity() const { return values_.capacity(); }
  const std::vector<std::optional<T>>& slots() const { return values_; }

  bool operator==(const OptionalValueArray& other) const { return values_ == other.values_; }

 private:
  static Slot view_of(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return PropertyValue<T>::view(*value);
  }

  class Iterator final : public PropertyValueIterator<T> {
   public:
    explicit Iterator(const OptionalValueArray& owner) : owner_(&owner) {}
    std::optional<Slot> next() override {
      if (i_ >= owner_->values_.size()) return std::nullopt;
      return view_of(owner_->values_[i_++]);
    }

   private:
    const OptionalValueArray* owner_;
    std::size_t i_ = 0;
  };

  std::vector<std::optional<T>> values_;
};

// The representation every in-memory creator makes for a value type.
template <class T>
using CachedRepresentation = std::conditional_t<
    std::is_same_v<T, UtcDateTime>, MillisecondTimestampValues,
    std::conditional_t<std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> || std::is_same_v<T, float>,
                       BufferedPropertyValues<T>, OptionalValueArray<T>>>;

}  // namespace qvo::geometry
