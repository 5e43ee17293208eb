// The shared element lists of in-memory geometries (points, primitives,
// S-grid node points) and what every holder of such a list does with it:
//
// - `SharedList<E>` is a copy-on-write handle of a vector. Copies of a
//   geometry and streams share the vector; the first write through a
//   handle that is not alone copies it (CowArc), every later write is a
//   plain append.
// - `SharedListStream<E>` yields the elements present when it was made,
//   whatever happens to the geometry afterwards: it holds its own handle
//   and reads only the first `len` elements.
// - Room requests are hints: `reserve_hint` checks the sum for overflow
//   and caps the allocation, so a count from a file header cannot ask for
//   more memory than a sane geometry needs before any element arrived.
//   The list still grows past the cap as elements come.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/base/cow_arc.h"
#include "core/base/error_report.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

template <class E>
using SharedList = CowArc<std::vector<E>>;

// The list for writing: the handle's own list when it knows it is alone
// (a relaxed load, inlined into fill loops), otherwise CowArc's full
// copy-on-write step. The value behind a CowArc is never a const object,
// so writing through the owned handle's pointer is sound.
template <class E>
inline std::vector<E>& writable(SharedList<E>& handle) {
  if (handle.owned()) [[likely]]
    return const_cast<std::vector<E>&>(*handle);
  return handle.make_mut();
}

// The most bytes a room request reserves up front (1 GiB per list).
inline constexpr std::size_t kMaxReservedListBytes = std::size_t{1} << 30;

// Room for `additional` more elements beyond the length: nothing when the
// list has it already, otherwise exactly length + additional, capped at
// kMaxReservedListBytes (the request is a hint, not a promise).
template <class E>
void reserve_hint(std::vector<E>& list, std::size_t additional) {
  const std::size_t len = list.size();
  if (list.capacity() - len >= additional) return;
  const std::size_t cap = std::max(len, kMaxReservedListBytes / sizeof(E));
  const std::size_t wanted = additional > cap - len ? cap : len + additional;
  if (wanted > list.capacity()) list.reserve(wanted);
}

namespace detail {
// Kept out of the append path so that the append itself inlines.
template <class E>
[[gnu::noinline, gnu::cold]] void grow_doubling(std::vector<E>& list) {
  list.reserve(std::max<std::size_t>(4, list.size() * 2));
}
}  // namespace detail

// Appends and gives the new element's index. A full list doubles its room
// (at least four places). The element comes by value: small records stay
// in registers instead of being stored and reloaded.
template <class E>
inline std::size_t push_doubling(std::vector<E>& list, E element) {
  const std::size_t len = list.size();
  if (len == list.capacity()) [[unlikely]]
    detail::grow_doubling(list);
  list.push_back(element);
  return len;
}

// The list moved out of its handle: without copying when the handle is the
// only one, else a copy (the other holders keep theirs).
template <class E>
std::vector<E> take_list(SharedList<E>&& handle) {
  std::vector<E> out = std::move(handle.make_mut());
  SharedList<E> released = std::move(handle);
  return out;
}

// The stream of a shared list: a second handle and the length at the
// moment it was made. Each `next` gives the following element as a
// success value, nullopt after the last; it never fails.
template <class E>
class SharedListStream {
 public:
  using Item = Outcome<E>;

  explicit SharedListStream(const SharedList<E>& list) : list_(list), len_(list->size()) {}

  std::optional<Item> next() {
    if (position_ >= len_) return std::nullopt;
    return Item((*list_)[position_++]);
  }
  // The elements the stream was made over (all of them, read or not).
  std::span<const E> snapshot() const { return {list_->data(), len_}; }
  std::size_t len() const { return len_; }
  // The handle, for tests and diagnostics (sharing, data pointers).
  const SharedList<E>& handle() const { return list_; }

 private:
  SharedList<E> list_;
  std::size_t len_ = 0;
  std::size_t position_ = 0;
};

// The axis-aligned box of the points: corner at the minima, edges along the
// axes with the extents; the all-zero box for no points. NaN coordinates do
// not take part unless every point has one there.
inline BoundingBox points_bounding_box(std::span<const Point> points) {
  if (points.empty()) return BoundingBox{};
  Point lo = points.front();
  Point hi = points.front();
  for (const Point& p : points.subspan(1)) {
    lo.x = std::fmin(lo.x, p.x);
    lo.y = std::fmin(lo.y, p.y);
    lo.z = std::fmin(lo.z, p.z);
    hi.x = std::fmax(hi.x, p.x);
    hi.y = std::fmax(hi.y, p.y);
    hi.z = std::fmax(hi.z, p.z);
  }
  return BoundingBox{lo, Vec3{hi.x - lo.x, 0, 0}, Vec3{0, hi.y - lo.y, 0}, Vec3{0, 0, hi.z - lo.z}};
}

// "[a, b]" from the elements' debug forms.
template <class E>
std::string debug_list(std::span<const E> elements) {
  std::string out = "[";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i != 0) out += ", ";
    out += debug_string(elements[i]);
  }
  out += ']';
  return out;
}

}  // namespace qvo::geometry
