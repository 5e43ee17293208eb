#include "core/geometry/grids/flag_bytes.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/geometry/errors/error.h"

namespace qvo::geometry {

namespace {

// Capacity hints above this are not taken up front: the counts behind them
// may come from a file header, and the buffer grows as bytes arrive anyway.
constexpr std::uint64_t kMaxReservedBytes = std::uint64_t{16} << 20;

}  // namespace

FlagView FlagChunks::at(std::size_t n) const {
  const FlagData& data = *data_;
  const std::size_t start = n * esize_;  // n < size(), so no overflow
  return FlagView(data.data() + start, std::min(esize_, data.size() - start));
}

std::optional<FlagView> FlagChunks::next() {
  const FlagData& data = *data_;
  if (position_ >= data.size()) return std::nullopt;
  const std::size_t length = std::min(esize_, data.size() - position_);
  FlagView chunk(data.data() + position_, length);
  position_ += length;
  return chunk;
}

Outcome<FlagBytes> FlagBytes::create(std::uint64_t esize) {
  if (esize == 0) return qvo::unexpected(geometry::error_report(Error::InvalidRegionFlags{}));
  return FlagBytes(esize);
}

std::optional<FlagView> FlagBytes::element(std::uint64_t n) const {
  const FlagData& data = *data_;
  // Compared as element numbers, so n * esize cannot overflow.
  if (n >= data.size() / esize_) return std::nullopt;
  return FlagView(data.data() + n * esize_, esize_);
}

void FlagBytes::reserve(std::uint64_t count, std::uint64_t bytes_each) {
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(count, bytes_each, &bytes)) bytes = kMaxReservedBytes;
  bytes = std::min(bytes, kMaxReservedBytes);
  FlagData& data = data_.make_mut();
  if (data.size() <= std::numeric_limits<std::uint64_t>::max() - bytes) data.reserve(data.size() + bytes);
}

void FlagBytes::append(FlagView bytes) {
  if (bytes.empty()) return;
  FlagData& data = data_.make_mut();
  data.insert(data.end(), bytes.begin(), bytes.end());
}

void FlagBytes::append(FlagData&& bytes) {
  if (bytes.empty()) return;
  if (data_->empty()) {
    // Nothing to keep: the given array becomes the buffer (other holders
    // of the old, empty one keep theirs).
    data_ = CowArc<FlagData>(std::move(bytes));
    return;
  }
  append(FlagView(bytes));
}

FlagData FlagBytes::take() {
  CowArc<FlagData> old = std::exchange(data_, CowArc<FlagData>());
  // Writable access copies only when another handle still holds the bytes.
  return std::move(old.make_mut());
}

FlagData FlagBytes::into_bytes() && { return take(); }

void FlagBytes::replace(FlagData bytes) { data_ = CowArc<FlagData>(std::move(bytes)); }

FlagBytes FlagBytes::select(std::span<const std::uint64_t> indices) const {
  const std::size_t whole = count();
  // First the exact size, so the new buffer is allocated once and never
  // beyond the bytes that exist.
  std::size_t selected = 0;
  for (std::uint64_t index : indices) selected += index < whole ? 1 : 0;
  FlagData out;
  std::size_t bytes = 0;
  if (!__builtin_mul_overflow(selected, esize_, &bytes)) out.reserve(bytes);
  const FlagData& data = *data_;
  for (std::uint64_t index : indices) {
    if (index >= whole) continue;
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(index * esize_);
    out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(esize_));
  }
  FlagBytes result(esize_);
  result.replace(std::move(out));
  return result;
}

bool FlagBytes::operator==(const FlagBytes& other) const {
  return esize_ == other.esize_ && (shares_buffer_with(other) || *data_ == *other.data_);
}

}  // namespace qvo::geometry
