// Flag bytes: the byte store under region flags and S-grid node flags.
//
// A flat byte array with a fixed number of bytes per element (a grid cell,
// a node, a vertex), element after element. The array sits in a
// copy-on-write handle: copies of a store and the chunk sequences made from
// it share the bytes until one of them writes, so a stream can read the
// bytes on another thread while the geometry keeps and changes them.
//
// Element n is always bytes n*esize up to (n+1)*esize. The element size is
// at least 1 (creation refuses 0). A trailing partial element (possible
// after an unchecked append) is not counted and not addressable; only the
// chunk sequence shows it, as its last, shorter chunk.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/base/cow_arc.h"
#include "core/base/error_report.h"

namespace qvo::geometry {

using FlagData = std::vector<std::uint8_t>;
using FlagView = std::span<const std::uint8_t>;

// A pulled sequence of flag chunks, one element's bytes at a time. A chunk
// stays valid until the next call of `next` or the source's end.
class FlagChunkSource {
 public:
  virtual ~FlagChunkSource() = default;
  // The next chunk; nothing at the end.
  virtual std::optional<FlagView> next() = 0;
};

// The chunks of a flag store as they were when the sequence was made. It
// holds a share of the bytes (no copy); later writes to the store copy them
// first, so the sequence never sees a change.
class FlagChunks final : public FlagChunkSource {
 public:
  // Number of chunks: whole elements, plus one for a trailing partial one.
  std::size_t size() const { return data_->size() / esize_ + (data_->size() % esize_ != 0 ? 1 : 0); }
  // Chunk n (n < size()): esize bytes, the last one shorter for a partial
  // element.
  FlagView at(std::size_t n) const;

  std::optional<FlagView> next() override;

  // Every byte the sequence covers.
  FlagView bytes() const { return FlagView(*data_); }

 private:
  friend class FlagBytes;  // the only maker: its element size is never 0
  FlagChunks(CowArc<FlagData> data, std::size_t esize) : data_(std::move(data)), esize_(esize) {}

  CowArc<FlagData> data_;
  std::size_t esize_;
  std::size_t position_ = 0;  // byte offset of the next chunk
};

class FlagBytes {
 public:
  // An empty store of `esize` bytes per element; the geometry error
  // InvalidRegionFlags for esize 0.
  static Outcome<FlagBytes> create(std::uint64_t esize);

  std::size_t esize() const { return esize_; }
  // Every byte, a trailing partial element included.
  FlagView bytes() const { return FlagView(*data_); }
  std::size_t byte_len() const { return data_->size(); }
  // Whole elements.
  std::size_t count() const { return data_->size() / esize_; }

  // The bytes of element n; nothing when the store has no whole element n.
  std::optional<FlagView> element(std::uint64_t n) const;

  // Room for `count` more elements of `bytes_each` bytes, as a hint:
  // capped, never a failure.
  void reserve(std::uint64_t count, std::uint64_t bytes_each);

  // Appends at the end, any byte count (copying first when shared).
  void append(FlagView bytes);
  void append(FlagData&& bytes);

  // Hands the bytes out (moved when this store is their only holder, copied
  // otherwise) and leaves the store with an empty buffer of its own.
  FlagData take();
  // Consumes the store: its bytes, moved or copied as by take().
  FlagData into_bytes() &&;
  // Installs `bytes` as a new buffer of this store alone.
  void replace(FlagData bytes);

  // The chunk sequence over a share of the bytes.
  FlagChunks chunks() const { return FlagChunks(data_, esize_); }

  // A new store of the same element size with the listed whole elements in
  // list order; indices without a whole element contribute nothing.
  FlagBytes select(std::span<const std::uint64_t> indices) const;

  // Whether both hold the same buffer.
  bool shares_buffer_with(const FlagBytes& other) const { return data_.get() == other.data_.get(); }

  // Equal element size, and one shared buffer or equal bytes.
  bool operator==(const FlagBytes& other) const;

  // For tests and diagnostics: the handles on the buffer.
  std::size_t use_count() const { return data_.use_count(); }

 private:
  explicit FlagBytes(std::size_t esize) : esize_(esize) {}

  CowArc<FlagData> data_;
  std::size_t esize_;
};

// A short list of bit numbers or region positions: the first two entries
// live inline, more grow on the heap.
class FlagPositions {
 public:
  void push_back(std::uint64_t value) {
    if (size_ < inline_.size()) {
      inline_[size_] = value;
    } else {
      if (size_ == inline_.size()) spill_.assign(inline_.begin(), inline_.end());
      spill_.push_back(value);
    }
    ++size_;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint64_t* begin() const { return size_ <= inline_.size() ? inline_.data() : spill_.data(); }
  const std::uint64_t* end() const { return begin() + size_; }
  std::uint64_t operator[](std::size_t i) const { return begin()[i]; }
  std::vector<std::uint64_t> to_vector() const { return {begin(), end()}; }

  bool operator==(const FlagPositions& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }

 private:
  std::array<std::uint64_t, 2> inline_{};
  std::vector<std::uint64_t> spill_;
  std::size_t size_ = 0;
};

}  // namespace qvo::geometry
