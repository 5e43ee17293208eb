// CowArc<T>: a shared pointer with copy on write. Copies share the value
// until one of them writes; only then, and only when another handle still
// shares it, is the value copied. The geometry model keeps the property
// arrays of buffered geometries in it, so copying a geometry does not copy
// its arrays.
//
// T may be an interface: values behind an interface copy themselves
// through `box_clone` (the CowClone concept); other types are copied with
// their copy constructor.
//
// Threads: handles on one value may live on different threads. The count
// is atomic, a shared value is only read, and a write goes to a value that
// only the writing handle reaches. A handle itself is not shared: the owned
// flag belongs to it (it is atomic only so that copying from a handle that
// several threads read is not a race).
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace qvo {

// A value that copies itself into a new owned allocation; how a value held
// behind an interface type is copied.
template <class T>
concept CowClone = requires(const T& value) {
  { value.box_clone() } -> std::convertible_to<std::unique_ptr<T>>;
};

template <class T>
requires CowClone<T> || std::copy_constructible<T>
class CowArc {
 public:
  // T's default value in a new allocation, owned.
  CowArc() requires std::default_initializable<T> : CowArc(std::make_unique<T>()) {}

  // Takes the value over, owned.
  explicit CowArc(T value) requires std::move_constructible<T> : CowArc(std::make_unique<T>(std::move(value))) {}

  // Takes an allocation over (of a type derived from T, say), owned.
  // Null is not a value: std::invalid_argument.
  explicit CowArc(std::unique_ptr<T> value) : owned_(true) {
    if (!value) throw std::invalid_argument("CowArc of a null pointer");
    block_ = new Block(std::move(value));
  }

  // A second handle on the same value; neither handle is alone any more.
  CowArc(const CowArc& other) : block_(other.block_), owned_(false) {
    if (block_) block_->count.fetch_add(1, std::memory_order_relaxed);
    other.owned_.store(false, std::memory_order_relaxed);
  }
  CowArc& operator=(const CowArc& other) {
    if (this != &other) {
      if (other.block_) other.block_->count.fetch_add(1, std::memory_order_relaxed);
      release();
      block_ = other.block_;
      owned_.store(false, std::memory_order_relaxed);
      other.owned_.store(false, std::memory_order_relaxed);
    }
    return *this;
  }

  // Moving keeps the count and the flag; the moved-from handle is empty and
  // may only be assigned to or destroyed.
  CowArc(CowArc&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)), owned_(other.owned_.exchange(false, std::memory_order_relaxed)) {}
  CowArc& operator=(CowArc&& other) noexcept {
    if (this != &other) {
      release();
      block_ = std::exchange(other.block_, nullptr);
      owned_.store(other.owned_.exchange(false, std::memory_order_relaxed), std::memory_order_relaxed);
    }
    return *this;
  }

  ~CowArc() { release(); }

  // Read access, without checks.
  const T& operator*() const { return *block_->value; }
  const T* operator->() const { return block_->value.get(); }
  const T* get() const { return block_->value.get(); }

  // Write access: the value made writable first (copied when another
  // handle shares it).
  T& make_mut() {
    if (owned_.load(std::memory_order_relaxed)) return *block_->value;
    // Acquire: when the last other handle has just let go on another
    // thread, its reads of the value happen before this write.
    if (block_->count.load(std::memory_order_acquire) == 1) {
      owned_.store(true, std::memory_order_relaxed);
      return *block_->value;
    }
    std::unique_ptr<T> copy = clone_value(*block_->value);
    Block* fresh = new Block(std::move(copy));
    release();  // the last release of the old value frees it
    block_ = fresh;
    owned_.store(true, std::memory_order_relaxed);
    return *block_->value;
  }

  // For tests and diagnostics: the handles on the value, and whether this
  // handle knows it is alone.
  std::size_t use_count() const { return block_ ? block_->count.load(std::memory_order_relaxed) : 0; }
  bool owned() const { return owned_.load(std::memory_order_relaxed); }

 private:
  // The count and the value. Our own count rather than std::shared_ptr's:
  // the uniqueness test needs an acquire load, which use_count() does not
  // give.
  struct Block {
    explicit Block(std::unique_ptr<T> v) : value(std::move(v)) {}
    std::atomic<std::size_t> count{1};
    std::unique_ptr<T> value;
  };

  static std::unique_ptr<T> clone_value(const T& value) {
    if constexpr (CowClone<T>) {
      return value.box_clone();
    } else {
      return std::make_unique<T>(value);
    }
  }

  void release() noexcept {
    if (block_ && block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    block_ = nullptr;
  }

  Block* block_ = nullptr;
  mutable std::atomic<bool> owned_;
};

// The debug text of a handle is that of its value.
template <class T>
auto debug_string(const CowArc<T>& handle) -> decltype(debug_string(*handle)) {
  return debug_string(*handle);
}

}  // namespace qvo
