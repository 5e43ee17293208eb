// value_ptr<T>: one T on the heap, owned, copied deeply. Records that
// contain themselves hold the inner record through it.
#pragma once

#include <memory>
#include <utility>

namespace bridgecodec {

template <class T>
class value_ptr {
 public:
  // A value-initialised T: records are read into default-made members. The
  // recursive records hold a unit alternative first, so this terminates.
  value_ptr() : ptr_(std::make_unique<T>()) {}
  value_ptr(const T& value) : ptr_(std::make_unique<T>(value)) {}        // NOLINT: implicit like the value it boxes
  value_ptr(T&& value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT
  // A copy of a box emptied by a move is empty too.
  value_ptr(const value_ptr& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  // The source is left empty: only assigning to it or destroying it is allowed.
  value_ptr(value_ptr&& other) noexcept = default;
  value_ptr& operator=(const value_ptr& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
    return *this;
  }
  value_ptr& operator=(value_ptr&& other) noexcept = default;
  ~value_ptr() = default;

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  T* get() { return ptr_.get(); }
  const T* get() const { return ptr_.get(); }

  friend bool operator==(const value_ptr& a, const value_ptr& b) {
    if (!a.ptr_ || !b.ptr_) return a.ptr_ == b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace bridgecodec
