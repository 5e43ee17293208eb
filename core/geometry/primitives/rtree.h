// An R*-tree (Beckmann, Kriegel, Schneider and Seeger, 1990) over objects
// with an axis-aligned envelope in two or three dimensions. It indexes the
// 2-D points of the concave hull (inserted one at a time, removed by value,
// visited nearest first) and the 3-D boxes of S-grid cells (visited by an
// envelope query).
//
// The variant is fixed: at most 6 children per node (a seventh overflows
// it), a minimum of 3 for the split, 2 entries reinserted on the first
// overflow of an insertion and splits for every later one, and no condensing
// after removals (nodes may keep fewer than 3 children; only empty nodes go).
// The tree is a plain value: copying it copies every node.
//
// Coordinates that are NaN never break the tree: every sort of children and
// the neighbour heap order NaN after every number, merging an envelope never
// takes a NaN coordinate in, and a NaN point is found by no envelope query
// and by no removal; the neighbour iteration returns such objects last.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/geometry/primitives/point.h"
#include "core/geometry/primitives/primitives.h"
#include "core/geometry/primitives/primitives_2d.h"

namespace qvo::geometry::rtree {

// A broken invariant of the tree (a leaf where only parents may be): a fault
// of this code, never of its input.
class RTreeFault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// --- The point interface of the tree.

// PointTraits<P> describes a point type: kDimensions, nth (read coordinate
// i), nth_mut (write coordinate i) and generate (a point from a function of
// the axis index). Given for std::array<double, N>, the 2-D Point2 and the
// 3-D Point.
template <class P>
struct PointTraits;

template <std::size_t N>
struct PointTraits<std::array<double, N>> {
  static constexpr std::size_t kDimensions = N;
  static double nth(const std::array<double, N>& p, std::size_t i) { return p[i]; }
  static double& nth_mut(std::array<double, N>& p, std::size_t i) { return p[i]; }
  template <class F>
  static std::array<double, N> generate(F&& f) {
    std::array<double, N> p{};
    for (std::size_t i = 0; i < N; ++i) p[i] = f(i);
    return p;
  }
};

template <>
struct PointTraits<Point2> {
  static constexpr std::size_t kDimensions = 2;
  static double nth(const Point2& p, std::size_t i) { return i == 0 ? p.x : p.y; }
  static double& nth_mut(Point2& p, std::size_t i) { return i == 0 ? p.x : p.y; }
  template <class F>
  static Point2 generate(F&& f) {
    return {f(std::size_t{0}), f(std::size_t{1})};
  }
};

template <>
struct PointTraits<Point> {
  static constexpr std::size_t kDimensions = 3;
  static double nth(const Point& p, std::size_t i) { return i == 0 ? p.x : (i == 1 ? p.y : p.z); }
  static double& nth_mut(Point& p, std::size_t i) { return i == 0 ? p.x : (i == 1 ? p.y : p.z); }
  template <class F>
  static Point generate(F&& f) {
    return {f(std::size_t{0}), f(std::size_t{1}), f(std::size_t{2})};
  }
};

template <class P>
concept TreePoint = requires(const P& p) {
  { PointTraits<P>::kDimensions } -> std::convertible_to<std::size_t>;
  { PointTraits<P>::nth(p, std::size_t{0}) } -> std::convertible_to<double>;
};

// --- Helper operations on points (component_wise, all_component_wise, fold).

template <TreePoint P, class F>
P component_wise(const P& a, const P& b, F&& f) {
  using T = PointTraits<P>;
  return T::generate([&](std::size_t i) { return f(T::nth(a, i), T::nth(b, i)); });
}

template <TreePoint P, class F>
bool all_component_wise(const P& a, const P& b, F&& f) {
  using T = PointTraits<P>;
  for (std::size_t i = 0; i < T::kDimensions; ++i) {
    if (!f(T::nth(a, i), T::nth(b, i))) return false;
  }
  return true;
}

template <TreePoint P, class F>
double fold(const P& p, double start, F&& f) {
  using T = PointTraits<P>;
  double acc = start;
  for (std::size_t i = 0; i < T::kDimensions; ++i) acc = f(acc, T::nth(p, i));
  return acc;
}

namespace detail {

inline double min_inline(double a, double b) { return a < b ? a : b; }
inline double max_inline(double a, double b) { return a > b ? a : b; }
// The minimum and maximum of a merge: a NaN of the incoming value never
// replaces the value held.
inline double merge_min(double held, double incoming) {
  return std::isnan(incoming) ? held : min_inline(held, incoming);
}
inline double merge_max(double held, double incoming) {
  return std::isnan(incoming) ? held : max_inline(held, incoming);
}
// A strict total order on doubles for the child sorts and the neighbour
// heap: numbers as usual, NaN after every number (NaNs tie).
inline bool total_less(double a, double b) { return a < b || (std::isnan(b) && !std::isnan(a)); }

// Sum of the squared coordinates, in axis order from 0.
template <TreePoint P>
double length_2(const P& p) {
  return fold(p, 0.0, [](double acc, double x) { return acc + x * x; });
}

}  // namespace detail

// --- Envelopes.

template <TreePoint P>
struct AABB {
  using PointType = P;
  using Traits = PointTraits<P>;
  static constexpr double kMax = std::numeric_limits<double>::max();

  P lower;
  P upper;

  bool operator==(const AABB&) const = default;

  // lower = the largest finite double, upper = its negative, on every axis.
  static AABB new_empty() {
    return {Traits::generate([](std::size_t) { return kMax; }), Traits::generate([](std::size_t) { return -kMax; })};
  }
  // The degenerate box lower = upper = p.
  static AABB from_point(const P& p) { return {p, p}; }
  // The box spanned by two corners in any order.
  static AABB from_corners(const P& a, const P& b) {
    return {component_wise(a, b, detail::min_inline), component_wise(a, b, detail::max_inline)};
  }

  void merge(const AABB& other) {
    lower = component_wise(lower, other.lower, detail::merge_min);
    upper = component_wise(upper, other.upper, detail::merge_max);
  }
  AABB merged(const AABB& other) const {
    AABB copy = *this;
    copy.merge(other);
    return copy;
  }
  // other.lower >= lower and upper >= other.upper on every axis.
  bool contains_envelope(const AABB& other) const {
    return all_component_wise(other.lower, lower, [](double a, double b) { return a >= b; }) &&
           all_component_wise(upper, other.upper, [](double a, double b) { return a >= b; });
  }
  // lower <= p <= upper on every axis.
  bool contains_point(const P& p) const {
    return all_component_wise(p, lower, [](double a, double b) { return a >= b; }) &&
           all_component_wise(upper, p, [](double a, double b) { return a >= b; });
  }
  // other.upper >= lower and upper >= other.lower on every axis.
  bool intersects(const AABB& other) const {
    return all_component_wise(other.upper, lower, [](double a, double b) { return a >= b; }) &&
           all_component_wise(upper, other.lower, [](double a, double b) { return a >= b; });
  }
  P center() const {
    return component_wise(lower, upper, [](double a, double b) { return (a + b) * 0.5; });
  }
  // Product over the axes of max(upper - lower, 0).
  double area() const {
    const P diagonal = component_wise(upper, lower, [](double a, double b) { return a - b; });
    return fold(diagonal, 1.0, [](double acc, double x) { return detail::max_inline(x, 0.0) * acc; });
  }
  // max(sum over the axes of (upper - lower), 0).
  double margin() const {
    const P diagonal = component_wise(upper, lower, [](double a, double b) { return a - b; });
    return detail::max_inline(fold(diagonal, 0.0, [](double acc, double x) { return acc + x; }), 0.0);
  }
  double intersection_area(const AABB& other) const {
    return AABB{component_wise(lower, other.lower, detail::max_inline),
                component_wise(upper, other.upper, detail::min_inline)}
        .area();
  }
  // 0 inside or on the box, else the squared distance to the point clamped
  // into the box (min(upper, max(lower, p)) per axis).
  double distance_2(const P& p) const {
    if (contains_point(p)) return 0.0;
    const P clamped = component_wise(upper, component_wise(lower, p, detail::max_inline), detail::min_inline);
    return detail::length_2(component_wise(clamped, p, [](double a, double b) { return a - b; }));
  }
};

using AABB2 = AABB<std::array<double, 2>>;
using AABB3 = AABB<std::array<double, 3>>;

// The 3-D envelope of a box: with the far corner f = ((o + u) + v) + w,
// lower and upper are the per-axis minimum and maximum of o and f (only the
// two opposite corners are used; exact for axis-aligned boxes).
inline AABB3 aabb_from_bounding_box(const BoundingBox& box) {
  const Point f = ((box.o + box.u) + box.v) + box.w;
  return AABB3::from_corners({box.o.x, box.o.y, box.o.z}, {f.x, f.y, f.z});
}

// --- Stored objects.

// ObjectTraits<T> gives a stored object's envelope, its squared distance to
// a query point and the equality used by removal. A point type is its own
// object (degenerate envelope, sum of squared coordinate differences, equal
// when every coordinate is ==). Any other type provides `envelope()` (an
// AABB) and optionally `distance_2(point)` (the envelope's distance when
// absent); removal compares such objects with ==.
template <class T>
struct ObjectTraits {
  using Envelope = std::remove_cvref_t<decltype(std::declval<const T&>().envelope())>;
  using PointType = typename Envelope::PointType;
  static Envelope envelope(const T& t) { return t.envelope(); }
  static double distance_2(const T& t, const PointType& p) {
    if constexpr (requires { t.distance_2(p); }) {
      return t.distance_2(p);
    } else {
      return t.envelope().distance_2(p);
    }
  }
  static bool equals(const T& a, const T& b) { return a == b; }
};

template <TreePoint P>
struct ObjectTraits<P> {
  using Envelope = AABB<P>;
  using PointType = P;
  static Envelope envelope(const P& p) { return Envelope::from_point(p); }
  static double distance_2(const P& a, const P& p) {
    return detail::length_2(component_wise(a, p, [](double x, double y) { return x - y; }));
  }
  static bool equals(const P& a, const P& b) {
    return all_component_wise(a, b, [](double x, double y) { return x == y; });
  }
};

// An object the tree can store: it has an envelope.
template <class T>
concept RTreeObject = requires(const T& t) {
  typename ObjectTraits<T>::Envelope;
  { ObjectTraits<T>::envelope(t) } -> std::same_as<typename ObjectTraits<T>::Envelope>;
};

// An object with a squared distance to a query point (the neighbour search).
template <class T>
concept PointDistance = RTreeObject<T> && requires(const T& t, const typename ObjectTraits<T>::PointType& p) {
  { ObjectTraits<T>::distance_2(t, p) } -> std::convertible_to<double>;
};

// --- Parameters.

struct DefaultParams {
  static constexpr std::size_t kMaxSize = 6;
  static constexpr std::size_t kMinSize = 3;
  static constexpr std::size_t kReinsertionCount = 2;
};

// --- Nodes.

template <class T>
class RTreeNode;

template <class T>
struct ParentNode {
  using Envelope = typename ObjectTraits<T>::Envelope;
  // Room for one more child than the maximum, for the transient overflow.
  static constexpr std::size_t kCapacity = DefaultParams::kMaxSize + 1;

  std::vector<RTreeNode<T>> children;
  Envelope envelope = Envelope::new_empty();

  ParentNode() { children.reserve(kCapacity); }
  explicit ParentNode(std::vector<RTreeNode<T>> nodes) : children(std::move(nodes)) {
    children.reserve(kCapacity);
    recompute_envelope();
  }
  ParentNode(const ParentNode& other) : envelope(other.envelope) {
    children.reserve(std::max(kCapacity, other.children.size()));
    children.insert(children.end(), other.children.begin(), other.children.end());
  }
  ParentNode(ParentNode&&) noexcept = default;
  ParentNode& operator=(const ParentNode& other) {
    if (this != &other) *this = ParentNode(other);
    return *this;
  }
  ParentNode& operator=(ParentNode&&) noexcept = default;
  ~ParentNode() = default;

  // The merge of every child's envelope into the empty envelope.
  void recompute_envelope();
};

// A stored object (leaf) or an inner node (parent).
template <class T>
class RTreeNode {
 public:
  using Envelope = typename ObjectTraits<T>::Envelope;

  static RTreeNode leaf(T object) { return RTreeNode(std::in_place_index<0>, std::move(object)); }
  static RTreeNode parent(ParentNode<T> node) { return RTreeNode(std::in_place_index<1>, std::move(node)); }

  bool is_leaf() const { return value_.index() == 0; }
  const T& object() const { return std::get<0>(value_); }
  T& object() { return std::get<0>(value_); }
  const ParentNode<T>& node() const { return std::get<1>(value_); }
  ParentNode<T>& node() { return std::get<1>(value_); }
  const ParentNode<T>* as_parent() const { return std::get_if<1>(&value_); }
  ParentNode<T>* as_parent() { return std::get_if<1>(&value_); }

  Envelope envelope() const {
    if (const T* t = std::get_if<0>(&value_)) return ObjectTraits<T>::envelope(*t);
    return std::get<1>(value_).envelope;
  }

 private:
  template <std::size_t I, class V>
  RTreeNode(std::in_place_index_t<I> index, V&& v) : value_(index, std::forward<V>(v)) {}

  std::variant<T, ParentNode<T>> value_;
};

template <class T>
void ParentNode<T>::recompute_envelope() {
  envelope = Envelope::new_empty();
  for (const auto& child : children) envelope.merge(child.envelope());
}

namespace detail {

// Insertion sort, stable: an element moves before another only when
// `less` says so strictly.
template <class V, class Less>
void insertion_sort(std::vector<V>& v, Less less) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    std::size_t j = i;
    while (j > 0 && less(v[j], v[j - 1])) {
      std::swap(v[j], v[j - 1]);
      --j;
    }
  }
}

// a < b for triples and pairs compared component by component: a smaller
// component decides, an equal one passes on, an unordered one (NaN) ends
// the comparison as "not smaller".
template <std::size_t N>
bool lexicographic_less(const std::array<double, N>& a, const std::array<double, N>& b) {
  for (std::size_t i = 0; i < N; ++i) {
    if (a[i] < b[i]) return true;
    if (!(a[i] == b[i])) return false;
  }
  return false;
}

template <class T>
std::vector<RTreeNode<T>> split_off(std::vector<RTreeNode<T>>& children, std::size_t at) {
  std::vector<RTreeNode<T>> rest;
  rest.reserve(ParentNode<T>::kCapacity);
  for (std::size_t i = at; i < children.size(); ++i) rest.push_back(std::move(children[i]));
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(at), children.end());
  return rest;
}

}  // namespace detail

// --- The R* insertion strategy.

inline constexpr std::size_t kInsertHere = std::numeric_limits<std::size_t>::max();

// The child of `node` into which an entry with envelope `e` goes, or
// kInsertHere when the node's children are leaves (or it has none).
template <class T>
std::size_t choose_subtree(const ParentNode<T>& node, const typename ObjectTraits<T>::Envelope& e) {
  const auto& children = node.children;
  if (children.empty() || children.front().is_leaf()) return kInsertHere;
  const auto& first = children.front().node();
  const bool all_leaves = first.children.empty() || first.children.front().is_leaf();

  // The smallest child that holds e already; on equal areas the earliest.
  // Should no area be below the largest finite double (infinite areas), the
  // first child that holds e.
  std::size_t best = kInsertHere;
  std::size_t first_containing = kInsertHere;
  double min_area = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto& envelope = children[i].node().envelope;
    if (!envelope.contains_envelope(e)) continue;
    if (first_containing == kInsertHere) first_containing = i;
    const double area = envelope.area();
    if (area < min_area) {
      min_area = area;
      best = i;
    }
  }
  if (best != kInsertHere) return best;
  if (first_containing != kInsertHere) return first_containing;

  // The smallest (overlap increase, area increase, area).
  std::array<double, 3> min{};
  std::size_t min_index = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto& envelope = children[i].node().envelope;
    const auto enlarged = envelope.merged(e);
    double overlap_increase = 0.0;
    if (all_leaves) {
      double overlap = 0.0;
      double new_overlap = 0.0;
      for (std::size_t k = 0; k < children.size(); ++k) {
        if (k == i) continue;
        const auto& other = children[k].node().envelope;
        overlap = overlap + envelope.intersection_area(other);
        new_overlap = new_overlap + enlarged.intersection_area(other);
      }
      overlap_increase = new_overlap - overlap;
    }
    const double area = enlarged.area();
    const std::array<double, 3> candidate{overlap_increase, area - envelope.area(), area};
    if (i == 0 || detail::lexicographic_less(candidate, min)) {
      min = candidate;
      min_index = i;
    }
  }
  return min_index;
}

// Sorts children in place by the lower corner of their envelope on `axis`,
// stably (ties keep their current order).
template <class T>
void sort_by_lower(std::vector<RTreeNode<T>>& children, std::size_t axis) {
  using PT = PointTraits<typename ObjectTraits<T>::PointType>;
  detail::insertion_sort(children, [axis](const RTreeNode<T>& a, const RTreeNode<T>& b) {
    return detail::total_less(PT::nth(a.envelope().lower, axis), PT::nth(b.envelope().lower, axis));
  });
}

// Splits an overflowing node: the margin-sum chooses the axis, the
// (overlap, area sum) the split point; the children from that point on move
// into the returned sibling.
template <class T, class Params = DefaultParams>
RTreeNode<T> split(ParentNode<T>& node) {
  using Envelope = typename ObjectTraits<T>::Envelope;
  using PT = PointTraits<typename ObjectTraits<T>::PointType>;
  auto& children = node.children;
  const std::size_t count = children.size();
  const std::size_t m = Params::kMinSize;
  if (count < 2 * m) throw RTreeFault("split of a node with too few children");

  const auto envelope_of = [&children](std::size_t from, std::size_t to) {
    Envelope e = Envelope::new_empty();
    for (std::size_t i = from; i < to; ++i) e.merge(children[i].envelope());
    return e;
  };

  double best_value = std::numeric_limits<double>::max();
  std::size_t best_axis = 0;
  for (std::size_t axis = 0; axis < PT::kDimensions; ++axis) {
    sort_by_lower(children, axis);
    for (std::size_t k = m; k <= count - m; ++k) {
      const double value = envelope_of(0, k).margin() + envelope_of(k, count).margin();
      if (value < best_value) {
        best_value = value;
        best_axis = axis;
      }
    }
  }

  sort_by_lower(children, best_axis);
  std::array<double, 2> best{};
  std::size_t best_index = m;
  for (std::size_t k = m; k <= count - m; ++k) {
    const Envelope a = envelope_of(0, k);
    const Envelope b = envelope_of(k, count);
    const std::array<double, 2> candidate{a.intersection_area(b), a.area() + b.area()};
    if (k == m || detail::lexicographic_less(candidate, best)) {
      best = candidate;
      best_index = k;
    }
  }
  ParentNode<T> sibling(detail::split_off(children, best_index));
  node.recompute_envelope();
  return RTreeNode<T>::parent(std::move(sibling));
}

// Result of the recursive insertion steps.
template <class T>
struct InsertionResult {
  enum class Kind : std::uint8_t { SplitOff, Reinsert, Done };
  Kind kind = Kind::Done;
  std::vector<RTreeNode<T>> nodes;  // the split-off sibling, or the nodes to reinsert
  std::size_t depth = 0;            // of the node the reinserted nodes came from

  static InsertionResult done() { return {}; }
  static InsertionResult split_off(RTreeNode<T> sibling) {
    InsertionResult r;
    r.kind = Kind::SplitOff;
    r.nodes.push_back(std::move(sibling));
    return r;
  }
};

namespace detail {

template <class T, class Params>
InsertionResult<T> resolve_overflow(ParentNode<T>& node, std::size_t depth) {
  auto& children = node.children;
  if (children.size() <= Params::kMaxSize) return InsertionResult<T>::done();
  // The entries farthest from the node's centre go out for reinsertion:
  // children and their keys sorted together, stably.
  const auto center = node.envelope.center();
  std::vector<double> keys;
  keys.reserve(children.size());
  for (const auto& child : children) {
    const auto c = child.envelope().center();
    keys.push_back(length_2(component_wise(c, center, [](double a, double b) { return a - b; })));
  }
  for (std::size_t i = 1; i < children.size(); ++i) {
    for (std::size_t j = i; j > 0 && total_less(keys[j], keys[j - 1]); --j) {
      std::swap(keys[j], keys[j - 1]);
      std::swap(children[j], children[j - 1]);
    }
  }
  InsertionResult<T> result;
  result.kind = InsertionResult<T>::Kind::Reinsert;
  result.depth = depth;
  result.nodes = split_off(children, children.size() - Params::kReinsertionCount);
  node.recompute_envelope();
  return result;
}

template <class T, class Params>
InsertionResult<T> resolve_overflow_by_split(ParentNode<T>& node) {
  if (node.children.size() <= Params::kMaxSize) return InsertionResult<T>::done();
  return InsertionResult<T>::split_off(split<T, Params>(node));
}

template <class T>
ParentNode<T>& chosen_parent(ParentNode<T>& node, std::size_t index) {
  ParentNode<T>* parent = node.children[index].as_parent();
  if (parent == nullptr) throw RTreeFault("the chosen subtree is a leaf");
  return *parent;
}

template <class T, class Params>
InsertionResult<T> recursive_insert(ParentNode<T>& node, RTreeNode<T> t, std::size_t depth) {
  const auto e = t.envelope();
  node.envelope.merge(e);
  const std::size_t index = choose_subtree(node, e);
  if (index >= node.children.size()) {
    node.children.push_back(std::move(t));
    return resolve_overflow<T, Params>(node, depth);
  }
  InsertionResult<T> result = recursive_insert<T, Params>(chosen_parent(node, index), std::move(t), depth + 1);
  switch (result.kind) {
    case InsertionResult<T>::Kind::SplitOff:
      node.envelope.merge(result.nodes.front().envelope());
      node.children.push_back(std::move(result.nodes.front()));
      return resolve_overflow<T, Params>(node, depth);
    case InsertionResult<T>::Kind::Reinsert:
      node.recompute_envelope();
      return result;
    case InsertionResult<T>::Kind::Done:
      break;
  }
  return result;
}

template <class T, class Params>
InsertionResult<T> forced_insertion(ParentNode<T>& node, RTreeNode<T> t, std::size_t target_depth) {
  const auto e = t.envelope();
  node.envelope.merge(e);
  const std::size_t index = choose_subtree(node, e);
  if (target_depth == 0 || index >= node.children.size()) {
    node.children.push_back(std::move(t));
    return resolve_overflow_by_split<T, Params>(node);
  }
  InsertionResult<T> result = forced_insertion<T, Params>(chosen_parent(node, index), std::move(t), target_depth - 1);
  if (result.kind == InsertionResult<T>::Kind::SplitOff) {
    node.envelope.merge(result.nodes.front().envelope());
    node.children.push_back(std::move(result.nodes.front()));
    return resolve_overflow_by_split<T, Params>(node);
  }
  if (result.kind == InsertionResult<T>::Kind::Reinsert) throw RTreeFault("a forced insertion asked for reinsertion");
  return result;
}

}  // namespace detail

// --- Selection functions.

// Selects the stored objects equal to the one looked for.
template <class T>
struct SelectEqualsFunction {
  const T& object;
  bool should_unpack_parent(const typename ObjectTraits<T>::Envelope& envelope) const {
    return envelope.contains_envelope(ObjectTraits<T>::envelope(object));
  }
  bool should_unpack_leaf(const T& leaf) const { return ObjectTraits<T>::equals(leaf, object); }
};

// Selects the objects whose envelope meets a query envelope (inclusive).
template <class T>
struct SelectInEnvelopeFuncIntersecting {
  typename ObjectTraits<T>::Envelope envelope;
  bool should_unpack_parent(const typename ObjectTraits<T>::Envelope& e) const { return e.intersects(envelope); }
  bool should_unpack_leaf(const T& leaf) const { return ObjectTraits<T>::envelope(leaf).intersects(envelope); }
};

// Selects everything: the walk over all stored objects.
template <class T>
struct SelectAllFunc {
  bool should_unpack_parent(const typename ObjectTraits<T>::Envelope&) const { return true; }
  bool should_unpack_leaf(const T&) const { return true; }
};

// --- Lazy iteration.

// Input-range adaptor over a source with `next()` (an optional-like or
// pointer-like value, empty at the end), so that range-for works and
// leaving the loop early stops the search.
template <class Source>
class LazyIterator {
 public:
  using Item = decltype(std::declval<Source&>().next());
  using difference_type = std::ptrdiff_t;
  using value_type = std::remove_cvref_t<decltype(*std::declval<Item&>())>;

  LazyIterator() = default;
  explicit LazyIterator(Source* source) : source_(source), item_(source->next()) {}
  decltype(auto) operator*() const { return *item_; }
  LazyIterator& operator++() {
    item_ = source_->next();
    return *this;
  }
  void operator++(int) { ++*this; }
  bool operator==(std::default_sentinel_t) const { return !item_; }

 private:
  Source* source_ = nullptr;
  Item item_{};
};

// A stack of node references with a fixed area for the first N, grown onto
// the heap only beyond it.
template <class V, std::size_t N>
class SmallStack {
 public:
  bool empty() const { return size_ == 0; }
  void push(V v) {
    if (size_ < N) {
      fixed_[size_] = v;
    } else {
      if (spilled_.empty()) spilled_.reserve(2 * N);
      spilled_.push_back(v);
    }
    ++size_;
  }
  V pop() {
    --size_;
    if (size_ < N) return fixed_[size_];
    V v = spilled_.back();
    spilled_.pop_back();
    return v;
  }

 private:
  std::array<V, N> fixed_{};
  std::vector<V> spilled_;
  std::size_t size_ = 0;
};

// The envelope query and the walk: depth first, within a node from the last
// child to the first.
template <class T, class Func>
class SelectionIterator {
 public:
  SelectionIterator(const ParentNode<T>& root, Func func) : func_(std::move(func)) {
    if (!root.children.empty() && func_.should_unpack_parent(root.envelope)) {
      for (const auto& child : root.children) stack_.push(&child);
    }
  }
  // The next selected object, nullptr at the end.
  const T* next() {
    while (!stack_.empty()) {
      const RTreeNode<T>* node = stack_.pop();
      if (const ParentNode<T>* parent = node->as_parent()) {
        if (func_.should_unpack_parent(parent->envelope)) {
          for (const auto& child : parent->children) stack_.push(&child);
        }
      } else if (func_.should_unpack_leaf(node->object())) {
        return &node->object();
      }
    }
    return nullptr;
  }
  LazyIterator<SelectionIterator> begin() { return LazyIterator<SelectionIterator>(this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  Func func_;
  SmallStack<const RTreeNode<T>*, 24> stack_;
};

// A node and its squared distance to the query point.
template <class T>
struct RTreeNodeDistanceWrapper {
  const RTreeNode<T>* node = nullptr;
  double distance_2 = 0;
};

// The heap of the neighbour search: a fixed area of 32 entries, spilled into
// a growable heap once it would overflow. The top is the nearest entry; NaN
// distances come after every number.
template <class T>
class SmallHeap {
 public:
  using Entry = RTreeNodeDistanceWrapper<T>;
  static constexpr std::size_t kFixed = 32;

  bool empty() const { return spilled_ ? heap_.empty() : size_ == 0; }

  // Adds entries; `make(i)` gives the i-th of `count` new entries.
  template <class Make>
  void extend(std::size_t count, Make&& make) {
    if (!spilled_ && size_ + count <= kFixed) {
      for (std::size_t i = 0; i < count; ++i) push_fixed(make(i));
      return;
    }
    if (!spilled_) spill(count);
    for (std::size_t i = 0; i < count; ++i) {
      heap_.push_back(make(i));
      std::push_heap(heap_.begin(), heap_.end(), farther);
    }
  }

  Entry pop() {
    if (spilled_) {
      std::pop_heap(heap_.begin(), heap_.end(), farther);
      Entry top = heap_.back();
      heap_.pop_back();
      return top;
    }
    Entry top = fixed_[0];
    --size_;
    if (size_ > 0) {
      fixed_[0] = fixed_[size_];
      sift_down(0);
    }
    return top;
  }

 private:
  // Heap order "a below b": a is farther than b.
  static bool farther(const Entry& a, const Entry& b) { return detail::total_less(b.distance_2, a.distance_2); }

  void push_fixed(Entry e) {
    std::size_t i = size_++;
    fixed_[i] = e;
    while (i > 0) {
      const std::size_t parent = (i - 1) / 2;
      if (!farther(fixed_[parent], fixed_[i])) break;
      std::swap(fixed_[parent], fixed_[i]);
      i = parent;
    }
  }
  void sift_down(std::size_t i) {
    for (;;) {
      const std::size_t l = 2 * i + 1;
      const std::size_t r = l + 1;
      std::size_t nearest = i;
      if (l < size_ && farther(fixed_[nearest], fixed_[l])) nearest = l;
      if (r < size_ && farther(fixed_[nearest], fixed_[r])) nearest = r;
      if (nearest == i) return;
      std::swap(fixed_[i], fixed_[nearest]);
      i = nearest;
    }
  }
  void spill(std::size_t additional) {
    heap_.reserve(size_ + additional);
    heap_.assign(fixed_.begin(), fixed_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ = 0;
    spilled_ = true;
  }

  std::array<Entry, kFixed> fixed_{};
  std::size_t size_ = 0;
  bool spilled_ = false;
  std::vector<Entry> heap_;
};

// The stored objects with their squared distance to a query point, nearest
// first, computed lazily; the order among equal distances is the heap's.
template <class T>
class NearestNeighborDistance2Iterator {
 public:
  using PointType = typename ObjectTraits<T>::PointType;
  struct Item {
    const T* object = nullptr;
    double distance_2 = 0;
  };

  NearestNeighborDistance2Iterator(const ParentNode<T>& root, const PointType& query) : query_(query) {
    extend_heap(root.children);
  }
  // The next object and its squared distance, empty at the end.
  std::optional<Item> next() {
    while (!heap_.empty()) {
      const auto current = heap_.pop();
      if (const ParentNode<T>* parent = current.node->as_parent()) {
        extend_heap(parent->children);
      } else {
        return Item{&current.node->object(), current.distance_2};
      }
    }
    return std::nullopt;
  }
  LazyIterator<NearestNeighborDistance2Iterator> begin() {
    return LazyIterator<NearestNeighborDistance2Iterator>(this);
  }
  std::default_sentinel_t end() const { return {}; }

 private:
  void extend_heap(const std::vector<RTreeNode<T>>& children) {
    heap_.extend(children.size(), [&](std::size_t i) {
      const RTreeNode<T>& child = children[i];
      const ParentNode<T>* parent = child.as_parent();
      const double d2 =
          parent != nullptr ? parent->envelope.distance_2(query_) : ObjectTraits<T>::distance_2(child.object(), query_);
      return RTreeNodeDistanceWrapper<T>{&child, d2};
    });
  }

  PointType query_;
  SmallHeap<T> heap_;
};

// The stored objects nearest first (the distances left out).
template <class T>
class NearestNeighborIterator {
 public:
  using PointType = typename ObjectTraits<T>::PointType;
  NearestNeighborIterator(const ParentNode<T>& root, const PointType& query) : inner_(root, query) {}
  const T* next() {
    const auto item = inner_.next();
    return item ? item->object : nullptr;
  }
  LazyIterator<NearestNeighborIterator> begin() { return LazyIterator<NearestNeighborIterator>(this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  NearestNeighborDistance2Iterator<T> inner_;
};

// --- The tree.

template <RTreeObject T, class Params = DefaultParams>
class RTree {
 public:
  using Envelope = typename ObjectTraits<T>::Envelope;
  using PointType = typename ObjectTraits<T>::PointType;
  using Node = RTreeNode<T>;

  RTree() = default;

  std::size_t size() const { return size_; }
  const ParentNode<T>& root() const { return root_; }

  void insert(T object) {
    enum class Action : std::uint8_t { SplitRoot, ReinsertNode };
    std::vector<std::pair<Action, Node>> stack;
    std::size_t target_depth = 0;
    auto first = detail::recursive_insert<T, Params>(root_, Node::leaf(std::move(object)), 0);
    switch (first.kind) {
      case InsertionResult<T>::Kind::SplitOff:
        stack.emplace_back(Action::SplitRoot, std::move(first.nodes.front()));
        break;
      case InsertionResult<T>::Kind::Reinsert:
        for (auto& node : first.nodes) stack.emplace_back(Action::ReinsertNode, std::move(node));
        target_depth = first.depth;
        break;
      case InsertionResult<T>::Kind::Done:
        break;
    }
    while (!stack.empty()) {
      auto [action, node] = std::move(stack.back());
      stack.pop_back();
      if (action == Action::SplitRoot) {
        ParentNode<T> new_root;
        new_root.envelope = root_.envelope.merged(node.envelope());
        new_root.children.push_back(Node::parent(std::move(root_)));
        new_root.children.push_back(std::move(node));
        root_ = std::move(new_root);
        ++target_depth;
      } else {
        auto result = detail::forced_insertion<T, Params>(root_, std::move(node), target_depth);
        if (result.kind == InsertionResult<T>::Kind::SplitOff) {
          stack.emplace_back(Action::SplitRoot, std::move(result.nodes.front()));
        }
      }
    }
    ++size_;
  }

  // Removes one stored object equal to `object` and returns it; none when
  // nothing equal is stored (the tree is then unchanged).
  std::optional<T> remove(const T& object) { return remove_with_selection_function(SelectEqualsFunction<T>{object}); }

  // The objects whose envelope meets `envelope` (inclusive).
  SelectionIterator<T, SelectInEnvelopeFuncIntersecting<T>> locate_in_envelope_intersecting(
      const Envelope& envelope) const {
    return {root_, SelectInEnvelopeFuncIntersecting<T>{envelope}};
  }
  // Every stored object (order unspecified).
  SelectionIterator<T, SelectAllFunc<T>> iter() const { return {root_, SelectAllFunc<T>{}}; }
  NearestNeighborIterator<T> nearest_neighbor_iter(const PointType& query) const { return {root_, query}; }
  NearestNeighborDistance2Iterator<T> nearest_neighbor_iter_with_distance_2(const PointType& query) const {
    return {root_, query};
  }

 private:
  struct DrainEntry {
    ParentNode<T> node;
    std::size_t index = 0;
    std::size_t removed = 0;
  };

  // Takes the top entry off the stack: its envelope is recomputed when
  // something below it was removed; a non-empty node goes back to its
  // parent (into the parent's current position when advancing, which then
  // moves on). Returns the root entry when it was the last one.
  static std::optional<std::pair<ParentNode<T>, std::size_t>> pop_node(std::vector<DrainEntry>& stack, bool advance) {
    DrainEntry entry = std::move(stack.back());
    stack.pop_back();
    if (entry.removed > 0) entry.node.recompute_envelope();
    if (stack.empty()) return std::pair{std::move(entry.node), entry.removed};
    DrainEntry& parent = stack.back();
    parent.removed += entry.removed;
    if (entry.node.children.empty()) return std::nullopt;
    parent.node.children.push_back(Node::parent(std::move(entry.node)));
    if (advance) {
      std::swap(parent.node.children[parent.index], parent.node.children.back());
      ++parent.index;
    }
    return std::nullopt;
  }

  template <class Func>
  std::optional<T> remove_with_selection_function(const Func& func) {
    const std::size_t original_size = size_;
    std::vector<DrainEntry> stack;
    const float levels =
        original_size == 0
            ? 0.0f
            : std::ceil(std::log(static_cast<float>(original_size)) / std::log(static_cast<float>(Params::kMinSize)));
    stack.reserve(static_cast<std::size_t>(std::max(levels, 0.0f)) + 1);
    stack.push_back(DrainEntry{std::exchange(root_, ParentNode<T>()), 0, 0});
    size_ = 0;

    std::optional<T> found;
    while (!found) {
      DrainEntry& top = stack.back();
      bool descended = false;
      if (top.index > 0 || func.should_unpack_parent(top.node.envelope)) {
        auto& children = top.node.children;
        while (top.index < children.size()) {
          Node& child = children[top.index];
          if (child.as_parent() != nullptr) {
            ParentNode<T> taken = std::move(child.node());
            if (top.index + 1 != children.size()) children[top.index] = std::move(children.back());
            children.pop_back();
            stack.push_back(DrainEntry{std::move(taken), 0, 0});  // `top` and `children` dangle from here
            descended = true;
            break;
          }
          if (func.should_unpack_leaf(child.object())) {
            ++top.removed;
            found = std::move(child.object());
            if (top.index + 1 != children.size()) children[top.index] = std::move(children.back());
            children.pop_back();
            break;
          }
          ++top.index;
        }
      }
      if (descended || found) continue;
      if (auto root = pop_node(stack, true)) {
        root_ = std::move(root->first);
        size_ = original_size - root->second;
        return std::nullopt;
      }
    }
    for (;;) {
      if (auto root = pop_node(stack, false)) {
        root_ = std::move(root->first);
        size_ = original_size - root->second;
        return found;
      }
    }
  }

  ParentNode<T> root_;
  std::size_t size_ = 0;
};

}  // namespace qvo::geometry::rtree
