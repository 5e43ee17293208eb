#include "core/geometry/kd_tree/kd_tree.h"

#include <algorithm>
#include <cmath>

#include <oneapi/tbb/parallel_invoke.h>

namespace qvo::geometry {
namespace {

// Leaves above this many indices are worth a task of their own.
constexpr std::size_t kParallelLeafSize = 1000;

double coordinate(const Point& p, Dim axis) {
  switch (axis) {
    case Dim::X:
      return p.x;
    case Dim::Y:
      return p.y;
    case Dim::Z:
      return p.z;
  }
  return p.z;
}

// An index with its coordinate on the split axis, read once per split so
// that the selection and the partition work on contiguous memory.
struct Item {
  double c;
  std::size_t index;
};

// Numbers ascending, NaN after every number, NaNs tied: a strict weak order.
bool item_less(const Item& a, const Item& b) { return a.c < b.c || (std::isnan(b.c) && !std::isnan(a.c)); }

std::vector<Item> gather(const KdTree::Indices& indices, Dim axis, std::span<const Point> points) {
  std::vector<Item> items;
  items.reserve(indices.size());
  for (const std::size_t i : indices) items.push_back({coordinate(points[i], axis), i});
  return items;
}

using Iter = std::vector<Item>::iterator;

// Sorts a group of at most five, stably, by insertion.
void sort_group(Iter first, Iter last) {
  for (Iter i = first + (first != last ? 1 : 0); i < last; ++i) {
    for (Iter j = i; j > first && item_less(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
  }
}

// The pivot value: the upper median of up to four items, or the median of
// the group medians (groups of five, one level deep). Reorders `v`.
double select_pivot(std::vector<Item>& v) {
  const std::size_t n = v.size();
  if (n <= 4) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n / 2), v.end(), item_less);
    return v[n / 2].c;
  }
  const std::size_t full = n / 5;
  const std::size_t rest = n % 5;
  for (std::size_t g = 0; g < full; ++g) {
    const Iter first = v.begin() + static_cast<std::ptrdiff_t>(5 * g);
    sort_group(first, first + 5);
    std::iter_swap(v.begin() + static_cast<std::ptrdiff_t>(g), first + 2);
  }
  std::size_t medians = full;
  // A trailing group of one index gives no median.
  if (rest >= 2) {
    const Iter first = v.begin() + static_cast<std::ptrdiff_t>(5 * full);
    sort_group(first, v.end());
    std::iter_swap(v.begin() + static_cast<std::ptrdiff_t>(full), first + static_cast<std::ptrdiff_t>(rest / 2));
    ++medians;
  }
  const std::size_t rank = (n - 1) / 10;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(rank),
                   v.begin() + static_cast<std::ptrdiff_t>(medians), item_less);
  return v[rank].c;
}

// Halves items sorted stably by coordinate: the first n/2 go left.
KdTree halve_sorted(std::vector<Item>& items) {
  std::stable_sort(items.begin(), items.end(), item_less);
  const std::size_t half = items.size() / 2;
  KdTree::Indices left;
  KdTree::Indices right;
  left.reserve(half);
  right.reserve(items.size() - half);
  for (std::size_t k = 0; k < items.size(); ++k) (k < half ? left : right).push_back(items[k].index);
  return KdTree::node(KdTree::leaf(std::move(left)), KdTree::leaf(std::move(right)));
}

KdTree build(KdTree tree, std::span<const Point> points, AxisCycle axes, std::size_t max_leaf_size,
             KdExecution execution) {
  if (const auto* indices = tree.as_leaf()) {
    if (indices->size() <= max_leaf_size) return tree;
    const Dim axis = axes.next();
    return build(KdTree::split_indices(std::move(tree).take_indices(), axis, points), points, axes, max_leaf_size,
                 execution);
  }

  auto [left, right] = std::move(tree).take_children();
  const auto* left_leaf = left.as_leaf();
  const auto* right_leaf = right.as_leaf();
  bool parallel = false;
  if (execution == KdExecution::Parallel) {
    if (left_leaf != nullptr && right_leaf != nullptr) {
      parallel = left_leaf->size() > kParallelLeafSize && right_leaf->size() > kParallelLeafSize;
    } else if (right_leaf != nullptr) {
      parallel = right_leaf->size() > kParallelLeafSize;
    } else if (left_leaf != nullptr) {
      parallel = left_leaf->size() > kParallelLeafSize;
    }
  }
  if (parallel) {
    tbb::parallel_invoke([&] { left = build(std::move(left), points, axes, max_leaf_size, execution); },
                         [&] { right = build(std::move(right), points, axes, max_leaf_size, execution); });
  } else {
    left = build(std::move(left), points, axes, max_leaf_size, execution);
    right = build(std::move(right), points, axes, max_leaf_size, execution);
  }
  return KdTree::node(std::move(left), std::move(right));
}

}  // namespace

KdTree::~KdTree() = default;

std::pair<KdTree, KdTree> KdTree::take_children() && {
  auto& node = std::get<Node>(value_);
  return {std::move(*node.left), std::move(*node.right)};
}

Outcome<KdTree> KdTree::build_till(KdTree tree, std::span<const Point> points, AxisCycle axes,
                                   std::size_t max_leaf_size, KdExecution execution) {
  if (axes.axes.empty()) return qvo::unexpected(ErrorReport(kKdEmptyAxes));
  if (max_leaf_size == 0) return qvo::unexpected(ErrorReport(kKdZeroLeafSize));
  std::vector<const KdTree*> stack{&tree};
  while (!stack.empty()) {
    const KdTree* t = stack.back();
    stack.pop_back();
    if (const auto* node = std::get_if<Node>(&t->value_)) {
      stack.push_back(node->right.get());
      stack.push_back(node->left.get());
    } else {
      for (const std::size_t i : std::get<Indices>(t->value_)) {
        if (i >= points.size()) return qvo::unexpected(ErrorReport(kKdIndexOutOfRange));
      }
    }
  }
  axes.position %= axes.axes.size();
  return build(std::move(tree), points, axes, max_leaf_size, execution);
}

std::size_t KdTree::leaf_count() const {
  std::size_t count = 0;
  std::vector<const KdTree*> stack{this};
  while (!stack.empty()) {
    const KdTree* t = stack.back();
    stack.pop_back();
    if (const auto* node = std::get_if<Node>(&t->value_)) {
      stack.push_back(node->right.get());
      stack.push_back(node->left.get());
    } else {
      ++count;
    }
  }
  return count;
}

KdTree KdTree::split_indices(Indices indices, Dim axis, std::span<const Point> points) {
  if (indices.empty()) return leaf(std::move(indices));
  std::vector<Item> items = gather(indices, axis, points);
  indices = Indices();
  const double pivot = select_pivot(items);

  // Stable partition in list order; a NaN coordinate is never <= and goes
  // right.
  std::size_t left_count = 0;
  for (const Item& item : items) left_count += item.c <= pivot ? 1 : 0;
  if (left_count == 0 || left_count == items.size()) {
    // One side empty: the fall-back split, or the single index as a leaf.
    if (items.size() == 1) return leaf({items[0].index});
    return halve_sorted(items);
  }
  Indices left;
  Indices right;
  left.reserve(left_count);
  right.reserve(items.size() - left_count);
  for (const Item& item : items) (item.c <= pivot ? left : right).push_back(item.index);
  return node(leaf(std::move(left)), leaf(std::move(right)));
}

KdTree KdTree::explicit_median(Indices indices, Dim axis, std::span<const Point> points) {
  std::vector<Item> items = gather(indices, axis, points);
  indices = Indices();
  return halve_sorted(items);
}

}  // namespace qvo::geometry
