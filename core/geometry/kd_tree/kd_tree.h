// The k-d tree that cuts a point set into leaves of bounded size by
// recursive halving along the coordinate axes. It holds only index lists
// into a point array the caller owns: no split axes, values or coordinates,
// and no queries. Writers build one leaf of every index, refine it with
// build_till and hand each leaf's indices to a callback with with_leaves
// (one tile or one chunk per leaf).
//
// A split takes an approximate median as pivot (median of groups of five,
// one level deep, then a selection): indices with a coordinate <= pivot go
// left, the others (and NaN coordinates) right. When that leaves one side
// empty, the fall-back sorts the list and halves it by position, so every
// split makes progress. Large subtrees are built in parallel on the shared
// TBB worker pool; the result is the same as the sequential build.
//
// Coordinates are ordered numbers first, NaN after every number (NaNs tie):
// a strict weak order for the selections and the sort, which puts NaN on
// the right wherever the split lets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/primitives/point.h"

namespace qvo::geometry {

// The axis sequence read cyclically without end, with its current position.
struct AxisCycle {
  std::span<const Dim> axes;
  std::size_t position = 0;

  // The axis at the current position; the position moves on by one.
  Dim next() {
    const Dim d = axes[position % axes.size()];
    position = (position + 1) % axes.size();
    return d;
  }
};

// Whether build_till may fork large subtrees onto the worker pool.
enum class KdExecution : std::uint8_t { Parallel, Sequential };

class KdTree {
 public:
  using Indices = std::vector<std::size_t>;
  struct Node {
    std::unique_ptr<KdTree> left;
    std::unique_ptr<KdTree> right;
  };

  // A single leaf (as a rule 0, 1, ..., n - 1).
  static KdTree leaf(Indices indices) { return KdTree(std::move(indices)); }
  static KdTree node(KdTree left, KdTree right) {
    return KdTree(Node{std::make_unique<KdTree>(std::move(left)), std::make_unique<KdTree>(std::move(right))});
  }

  KdTree(KdTree&&) noexcept = default;
  KdTree& operator=(KdTree&&) noexcept = default;
  ~KdTree();

  bool is_leaf() const { return value_.index() == 0; }
  const Indices* as_leaf() const { return std::get_if<Indices>(&value_); }
  const Node* as_node() const { return std::get_if<Node>(&value_); }

  // Refines the tree until no leaf holds more than `max_leaf_size` indices.
  // A leaf small enough comes back as it is and takes no axis; a larger leaf
  // is split on the next axis of `axes` and refined further; both subtrees
  // of a node continue from the same position, so every split at depth d
  // uses the axis at position d. Fails, before anything is split, for an
  // empty axis sequence, a maximum leaf size of 0 and an index that is not
  // below points.size().
  static Outcome<KdTree> build_till(KdTree tree, std::span<const Point> points, AxisCycle axes,
                                    std::size_t max_leaf_size, KdExecution execution = KdExecution::Parallel);

  // Hands every leaf's index list to `callback` (Indices -> Outcome<R>),
  // depth first, left before right, on the calling thread. The results in
  // leaf order, or the first error, after which no further leaf is visited.
  template <class F>
  static auto with_leaves(KdTree tree, F&& callback)
      -> Outcome<std::vector<typename std::invoke_result_t<F&, Indices>::value_type>> {
    using R = typename std::invoke_result_t<F&, Indices>::value_type;
    std::vector<R> results;
    // Explicit stack of subtrees still to visit, the right one below the left.
    std::vector<KdTree> stack;
    stack.push_back(std::move(tree));
    while (!stack.empty()) {
      KdTree current = std::move(stack.back());
      stack.pop_back();
      if (auto* indices = std::get_if<Indices>(&current.value_)) {
        auto r = callback(std::move(*indices));
        if (!r) return qvo::unexpected(std::move(r).error());
        results.push_back(std::move(r).value());
      } else {
        auto& node = std::get<Node>(current.value_);
        stack.push_back(std::move(*node.right));
        stack.push_back(std::move(*node.left));
      }
    }
    return results;
  }

  // The number of leaves; a single leaf counts 1.
  std::size_t leaf_count() const;

  // The index list of a leaf, moved out (the tree must be a leaf).
  Indices take_indices() && { return std::move(std::get<Indices>(value_)); }
  // The two subtrees of a node, moved out (the tree must be a node).
  std::pair<KdTree, KdTree> take_children() &&;

  // The split steps of build_till, exposed for their own tests. Both need
  // indices below points.size() and, for explicit_median, at least two.
  static KdTree split_indices(Indices indices, Dim axis, std::span<const Point> points);
  static KdTree explicit_median(Indices indices, Dim axis, std::span<const Point> points);

 private:
  explicit KdTree(Indices indices) : value_(std::in_place_type<Indices>, std::move(indices)) {}
  explicit KdTree(Node node) : value_(std::in_place_type<Node>, std::move(node)) {}

  std::variant<Indices, Node> value_;
};

// Error texts of build_till's refusals.
inline constexpr const char* kKdEmptyAxes = "The k-d tree needs at least one split axis";
inline constexpr const char* kKdZeroLeafSize = "The maximum leaf size of a k-d tree must be at least 1";
inline constexpr const char* kKdIndexOutOfRange = "A k-d tree index is not below the number of points";

}  // namespace qvo::geometry
