// Filling and reading the points of a geometry: the points of a point set,
// the vertices of a mesh, the nodes of an S-grid.
//
// Payloads offer these as member functions; the concepts below are what
// readers, writers and the generic geometry rely on:
// - `ReadablePointSet`: `point_stream()` gives a stream of the points in
//   index order (`ElementStream<S, Point>`) (in memory a snapshot: later additions are not
//   seen; a download delivers them as they arrive, and only once).
// - `WriteablePointSet`: `add_point(Point)` gives the new point's index (the
//   number of points added before it): an error report where the payload
//   can fail (an upload), a plain optional index where it cannot (in
//   memory; `index_of` reads both);
//   `reserve_points(n)` is a capacity hint for n further points.
// Calls run on the caller's thread; an upload waits inside `add_point` while
// it sends a full chunk.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/primitives/point.h"

namespace qvo::geometry {

// A pull stream of the elements of a geometry (points, primitives, split
// nodes, cell faces) in index order. Each item is an element or an error
// report (a failed download); `next` gives nullopt after the last item.
// An empty stream gives nullopt at once.
template <class T>
class ItemStream {
 public:
  using Item = Outcome<T>;

  ItemStream() = default;
  explicit ItemStream(std::function<std::optional<Item>()> next) : next_(std::move(next)) {}

  // A stream over a list of its own, e.g. a copy of a point list.
  static ItemStream from_vector(std::vector<T> items) {
    return ItemStream([items = std::move(items), position = std::size_t{0}]() mutable -> std::optional<Item> {
      if (position >= items.size()) return std::nullopt;
      return Item(std::move(items[position++]));
    });
  }

  std::optional<Item> next() { return next_ ? next_() : std::nullopt; }

  // Every element in order, or the first error report (nothing partial).
  Outcome<std::vector<T>> collect() && {
    std::vector<T> out;
    while (auto item = next()) {
      if (!*item) return qvo::unexpected(std::move(*item).error());
      out.push_back(std::move(**item));
    }
    return out;
  }

 private:
  std::function<std::optional<Item>()> next_;
};

// Any pull stream of T: `next()` gives the next element or error report,
// nullopt after the last. Payloads choose their own stream types.
template <class S, class T>
concept ElementStream = requires(S& stream) {
  { stream.next() } -> std::same_as<std::optional<Outcome<T>>>;
};

// What an add operation yields: the index or an error report, or the index
// alone where the payload cannot fail.
template <class R>
concept IndexResult = std::same_as<R, Outcome<std::size_t>> || std::same_as<R, std::optional<std::size_t>>;

// The index an add operation yielded, or its error report (an empty
// optional reads as "no index").
inline Outcome<std::size_t> index_of(Outcome<std::size_t> result) { return result; }
inline Outcome<std::size_t> index_of(std::optional<std::size_t> result) {
  if (!result) return qvo::unexpected(ErrorReport("no index"));
  return *result;
}

template <class G>
concept ReadablePointSet = requires(const G& geometry) {
  { geometry.point_stream() } -> ElementStream<Point>;
};

template <class G>
concept WriteablePointSet = requires(G& geometry, Point point, std::size_t n) {
  { geometry.add_point(point) } -> IndexResult;
  geometry.reserve_points(n);
};

}  // namespace qvo::geometry
