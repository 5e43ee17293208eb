// Functional equality of the in-memory point sets, voxets and S-grids.
//
// Two geometries are functionally equal when they describe the same thing:
// the order of a point set's points, of attributes and of properties does
// not matter, the bookkeeping attributes "oname" and "m_gid" are ignored,
// and voxet origins, orientations and S-grid node positions may differ by
// the absolute tolerance of `approx_eq`. Every comparison prints why two
// geometries differ to standard output (the first difference of a kind,
// and every differing value, point or flag chunk); the result is only the
// boolean.
//
// `functionally_equal` is the comparison; `operator==` of the three
// geometries is the same function (so `a == b` prints as well).
//
// The building blocks are public for the comparisons of other geometry
// kinds and for tests: attribute filtering (`helper`), property values
// under an index mapping (`properties`), and the S-grid parts (`s_grid`).
// Point matching and split-face lookups go through hash tables, so every
// comparison is linear in the size of the geometries (plus the sorting of
// attributes and split faces).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/geometry/buffered/buffered_point_set.h"
#include "core/geometry/buffered/buffered_sgrid.h"
#include "core/geometry/buffered/buffered_voxet.h"
#include "core/geometry/buffered/common_data.h"
#include "core/geometry/common/property.h"
#include "core/geometry/common/property_container_types.h"
#include "core/geometry/common/property_value_types.h"
#include "core/geometry/grids/region_flags.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/s_grids/split_faces.h"
#include "core/geometry/s_grids/split_nodes.h"

namespace qvo::geometry {

bool functionally_equal(const BufferedPointSet& a, const BufferedPointSet& b);
bool functionally_equal(const BufferedVoxet& a, const BufferedVoxet& b);
bool functionally_equal(const BufferedSGrid& a, const BufferedSGrid& b);

inline bool operator==(const BufferedPointSet& a, const BufferedPointSet& b) { return functionally_equal(a, b); }
inline bool operator==(const BufferedVoxet& a, const BufferedVoxet& b) { return functionally_equal(a, b); }
inline bool operator==(const BufferedSGrid& a, const BufferedSGrid& b) { return functionally_equal(a, b); }

namespace comparisons {

// Which value of the second property answers value i of the first: either
// an explicit list (entry i is the index in the second property, the list
// borrowed from the caller) or the identity 0 .. n - 1, which needs no
// list however large n is.
class IndexMapping {
 public:
  // The empty mapping.
  IndexMapping() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): a list is a mapping.
  IndexMapping(std::span<const std::size_t> entries) : entries_(entries), size_(entries.size()), identity_(false) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  IndexMapping(const std::vector<std::size_t>& entries) : IndexMapping(std::span<const std::size_t>(entries)) {}
  static IndexMapping identity(std::size_t n) {
    IndexMapping mapping;
    mapping.size_ = n;
    mapping.identity_ = true;
    return mapping;
  }

  std::size_t size() const { return size_; }
  // i must be below size().
  std::size_t operator[](std::size_t i) const { return identity_ ? i : entries_[i]; }

 private:
  std::span<const std::size_t> entries_;
  std::size_t size_ = 0;
  bool identity_ = false;
};

namespace helper {

// Both geometries' attribute lists without the entries whose key is the
// key made from one of `names`, each sorted by key (stable: entries with
// equal keys keep their order).
std::pair<ObjectAttributes, ObjectAttributes> remove_attribute(const CommonData& a, const CommonData& b,
                                                               std::span<const std::string_view> names);

}  // namespace helper

namespace properties {

namespace detail {

// Equality of two slots of one value type: both missing, or both present
// and equal under the type's own ==, lists element by element (so a NaN
// never equals anything, 0.0 equals -0.0).
template <PropertyValueType T>
bool slots_equal(const PropertySlot<T>& a, const PropertySlot<T>& b) {
  if (!a || !b) return !a && !b;
  if constexpr (std::is_same_v<T, std::string> || !std::ranges::range<PropertyView<T>>) {
    return *a == *b;
  } else {
    return a->size() == b->size() && std::ranges::equal(*a, *b);
  }
}

// The debug form of an optional value: "Some(1.5)", "Some(\"x\")", "None".
std::string optional_value_text(const SinglePropertyValueContainer& value);

void print_len_mismatch(std::size_t a_len, std::size_t b_len, std::size_t mapping_len);
void print_value_mismatch(std::size_t b_index, const SinglePropertyValueContainer& a_value,
                          const SinglePropertyValueContainer& b_value);

}  // namespace detail

// Whether value i of `a` equals value mapping[i] of `b` for every i. The
// two value counts and the mapping's length must agree ("Property len
// mismatched: ..." otherwise). Every differing value prints "Value
// mismatch at <index in b>: ..." and the walk goes on. A mapping entry
// past the end of `b` is a difference too, printed with b's value as None.
template <PropertyValueType T>
bool check_eq_data(const CachedPropertyContainer<T>& a, const CachedPropertyContainer<T>& b, IndexMapping mapping) {
  const std::size_t a_len = a.len();
  const std::size_t b_len = b.len();
  if (a_len != b_len || a_len != mapping.size()) {
    detail::print_len_mismatch(a_len, b_len, mapping.size());
    return false;
  }
  bool equal = true;
  for (std::size_t i = 0; i < a_len; ++i) {
    const std::size_t j = mapping[i];
    const PropertySlot<T> a_slot = a.value_at(i);
    if (j >= b_len) {
      detail::print_value_mismatch(j, SinglePropertyValueContainer::of<T>(owned_from_slot<T>(a_slot)),
                                   SinglePropertyValueContainer::missing<T>());
      equal = false;
      continue;
    }
    const PropertySlot<T> b_slot = b.value_at(j);
    if (detail::slots_equal<T>(a_slot, b_slot)) continue;
    detail::print_value_mismatch(j, SinglePropertyValueContainer::of<T>(owned_from_slot<T>(a_slot)),
                                 SinglePropertyValueContainer::of<T>(owned_from_slot<T>(b_slot)));
    equal = false;
  }
  return equal;
}

// Two properties: unequal without a word when the alignment flags or the
// names differ; otherwise prints the name, then compares the value types
// ("Mismatched property type! <a> -> <b>") and the values, with the
// primitive mapping for primitive-aligned properties, else the vertex
// mapping.
bool eq(const CachedProperty& a, const CachedProperty& b, IndexMapping vertex_mapping, IndexMapping primitive_mapping);

}  // namespace properties

namespace s_grid {

// Same length, and the points at each index within the tolerance on x, y
// and z; every differing point is printed.
bool compare_points(std::span<const Point> a, std::span<const Point> b);

// Same presence, regions, element size, byte count and bytes (every
// differing element chunk is printed). The offset and the bit length are
// not compared.
bool compare_region_flags(const std::optional<RegionFlags>& a, const std::optional<RegionFlags>& b);

// Same count, and for every split node of `a` one of `b` at the same
// vertex serving the same cells with a destination within the tolerance.
bool functionally_equivalent_split_nodes(const BufferedSplitNodes& a, const BufferedSplitNodes& b);

// Same count, and after sorting both lists by name, the faces at the same
// place with the same number of cells, every cell face of the first also
// in the second. Names only order the lists; the sided flag is ignored.
bool functionally_equivalent_split_faces(std::span<const BufferedSplitFace> a, std::span<const BufferedSplitFace> b);

}  // namespace s_grid

}  // namespace comparisons

}  // namespace qvo::geometry
