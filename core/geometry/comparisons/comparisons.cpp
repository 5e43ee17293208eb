#include "core/geometry/comparisons/comparisons.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/base/debug_text.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/grids/grid_orientation.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

namespace {

// Every finding goes to standard output, as the comparison's report.
template <class... Args>
void say(fmt::format_string<Args...> format, Args&&... args) {
  fmt::print(stdout, format, std::forward<Args>(args)...);
}

constexpr std::array<std::string_view, 2> kIgnoredAttributes = {"oname", "m_gid"};

bool points_approx_eq(const Point& a, const Point& b) { return approx_eq(a, b); }

// Points are matched with the exact equality of doubles (-0.0 equals 0.0,
// PointHash hashes both alike); a point with a NaN equals nothing, so it
// never goes into a lookup table.
bool has_nan(const Point& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

// --- attributes

enum class AttributeFinding {
  Equal,
  // The counts differ (already printed).
  Lengths,
  // An entry of the first list has no equal key with an equal value in
  // the second.
  FirstNotInSecond,
  // An entry of the second list answered no entry of the first.
  SecondUnmatched,
};

AttributeFinding compare_attributes(const CommonData& a, const CommonData& b) {
  const auto [own, other] = comparisons::helper::remove_attribute(a, b, kIgnoredAttributes);
  if (own.size() != other.size()) {
    say("Attributes lengths (self={}, other={}) do not match.\n", own.size(), other.size());
    return AttributeFinding::Lengths;
  }
  // Both lists are sorted by key: the first entry of `other` with a key is
  // found by bisection.
  std::vector<bool> marked(other.size(), false);
  const auto key_less = [](const ObjectAttribute& entry, const ObjectAttributeKey& key) {
    return compare_keys(entry.first, key) < 0;
  };
  for (const ObjectAttribute& entry : own) {
    const auto found = std::lower_bound(other.begin(), other.end(), entry.first, key_less);
    if (found == other.end() || compare_keys(found->first, entry.first) != 0 || !(found->second == entry.second)) {
      return AttributeFinding::FirstNotInSecond;
    }
    marked[static_cast<std::size_t>(found - other.begin())] = true;
  }
  if (std::find(marked.begin(), marked.end(), false) != marked.end()) return AttributeFinding::SecondUnmatched;
  return AttributeFinding::Equal;
}

// The attribute step of a comparison: `entry_text` is printed when an entry
// of the first list has no counterpart, `leftover_text` when one of the
// second list is left over (an empty text prints nothing).
bool attributes_match(const CommonData& a, const CommonData& b, std::string_view entry_text,
                      std::string_view leftover_text) {
  switch (compare_attributes(a, b)) {
    case AttributeFinding::Equal:
      return true;
    case AttributeFinding::Lengths:
      return false;
    case AttributeFinding::FirstNotInSecond:
      fmt::print(stdout, "{}", entry_text);
      return false;
    case AttributeFinding::SecondUnmatched:
      fmt::print(stdout, "{}", leftover_text);
      return false;
  }
  return false;
}

// --- properties

// The index of the first property of each name.
std::unordered_map<std::string_view, std::size_t> first_by_name(std::span<const CachedProperty> properties) {
  std::unordered_map<std::string_view, std::size_t> out;
  out.reserve(properties.size());
  for (std::size_t i = 0; i < properties.size(); ++i) out.emplace(properties[i].raw.name, i);
  return out;
}

bool all_marked(const std::vector<bool>& marked) {
  return std::find(marked.begin(), marked.end(), false) == marked.end();
}

// Pairs every property of `a` with the first same-named one of `b` and
// compares them; `missing(name)` and `unequal()` print the finding. Equal
// when nothing failed and every property of `b` was paired.
template <class Missing, class Unequal>
bool compare_property_lists(std::span<const CachedProperty> a, std::span<const CachedProperty> b,
                            comparisons::IndexMapping vertex_mapping, comparisons::IndexMapping primitive_mapping,
                            Missing missing, Unequal unequal) {
  const auto by_name = first_by_name(b);
  std::vector<bool> marked(b.size(), false);
  for (const CachedProperty& property : a) {
    const auto found = by_name.find(property.raw.name);
    if (found == by_name.end()) {
      missing(property.raw.name);
      return false;
    }
    if (!comparisons::properties::eq(property, b[found->second], vertex_mapping, primitive_mapping)) {
      unequal();
      return false;
    }
    marked[found->second] = true;
  }
  return all_marked(marked);
}

// a * b, the largest count when it does not fit.
std::size_t saturating_mul(std::size_t a, std::size_t b) {
  std::size_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::size_t>::max() : out;
}

// The number of values every property of an S-grid holds: nodes (the
// product of the extents) or cells (the product of the extents less one,
// an extent of 0 giving no cells).
std::size_t sgrid_value_count(const GridBound& bound, PropAlignment alignment) {
  std::array<std::uint64_t, 3> extents = {bound.nx(), bound.ny(), bound.nz()};
  if (alignment == PropAlignment::Cell) {
    for (auto& e : extents) e = e == 0 ? 0 : e - 1;
  }
  return saturating_mul(saturating_mul(extents[0], extents[1]), extents[2]);
}

// --- debug forms of lists

std::string regions_text(const std::vector<Region>& regions) {
  std::string out = "[";
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (i != 0) out += ", ";
    out += debug_string(regions[i]);
  }
  return out + "]";
}

std::string bytes_text(FlagView bytes) { return fmt::format("[{}]", fmt::join(bytes, ", ")); }

std::string face_names_text(std::span<const BufferedSplitFace> faces) {
  std::string out = "[";
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (i != 0) out += ", ";
    out += fmt::format("({}, {})", debug_quote(faces[i].name), faces[i].sided);
  }
  return out + "]";
}

}  // namespace

// ---------------------------------------------------------------- helpers

namespace comparisons {

namespace helper {

std::pair<ObjectAttributes, ObjectAttributes> remove_attribute(const CommonData& a, const CommonData& b,
                                                               std::span<const std::string_view> names) {
  std::vector<ObjectAttributeKey> removed;
  removed.reserve(names.size());
  for (const std::string_view name : names) removed.push_back(key_from_text(name));
  const auto filtered = [&](const ObjectAttributes& attributes) {
    ObjectAttributes out;
    out.reserve(attributes.size());
    for (const ObjectAttribute& entry : attributes) {
      const bool drop = std::any_of(removed.begin(), removed.end(),
                                    [&](const ObjectAttributeKey& key) { return compare_keys(key, entry.first) == 0; });
      if (!drop) out.push_back(entry);
    }
    std::stable_sort(out.begin(), out.end(), [](const ObjectAttribute& x, const ObjectAttribute& y) {
      return compare_keys(x.first, y.first) < 0;
    });
    return out;
  };
  return {filtered(a.attributes), filtered(b.attributes)};
}

}  // namespace helper

namespace properties {

namespace detail {

std::string optional_value_text(const SinglePropertyValueContainer& value) {
  // The container's debug form is "<Alternative>(<optional>)".
  const std::string text = debug_string(value);
  const std::size_t skip = value.alternative_name().size() + 1;
  if (text.size() < skip + 1) return text;
  return text.substr(skip, text.size() - skip - 1);
}

void print_len_mismatch(std::size_t a_len, std::size_t b_len, std::size_t mapping_len) {
  say("Property len mismatched: {} vs {} vs {}\n", a_len, b_len, mapping_len);
}

void print_value_mismatch(std::size_t b_index, const SinglePropertyValueContainer& a_value,
                          const SinglePropertyValueContainer& b_value) {
  say("Value mismatch at {}: a has {}, but b has {}\n", b_index, optional_value_text(a_value),
      optional_value_text(b_value));
}

}  // namespace detail

bool eq(const CachedProperty& a, const CachedProperty& b, IndexMapping vertex_mapping, IndexMapping primitive_mapping) {
  if (a.primitive_aligned != b.primitive_aligned || a.raw.name != b.raw.name) return false;
  say("{}\n", a.raw.name);
  if (a.raw.data.index() != b.raw.data.index()) {
    say("Mismatched property type! {} -> {}\n", kPropertyDisplayNames.at(a.raw.data.index()),
        kPropertyDisplayNames.at(b.raw.data.index()));
    return false;
  }
  const IndexMapping mapping = a.primitive_aligned ? primitive_mapping : vertex_mapping;
  return a.raw.data.visit([&]<class T>(const SharedPropertyContainer<T>& container) {
    return check_eq_data<T>(*container, *b.raw.data.get<T>(), mapping);
  });
}

}  // namespace properties

// ---------------------------------------------------------------- S-grid parts

namespace s_grid {

bool compare_points(std::span<const Point> a, std::span<const Point> b) {
  if (a.size() != b.size()) {
    say("Points length is not equal ({} ves {})\n", a.size(), b.size());
    return false;
  }
  bool equal = true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (points_approx_eq(a[i], b[i])) continue;
    say("Point {} does not equal ({} vs {})\n", i, debug_string(a[i]), debug_string(b[i]));
    equal = false;
  }
  return equal;
}

bool compare_region_flags(const std::optional<RegionFlags>& a, const std::optional<RegionFlags>& b) {
  if (!a && !b) return true;
  if (!a) {
    say("Own geometry lacks region flags, but foreign geometry has flags.\n");
    return false;
  }
  if (!b) {
    say("Own geometry has region flags, but other does not.\n");
    return false;
  }
  if (a->regions() != b->regions()) {
    say("Mismatch regarding regions. ({} vs {})\n", regions_text(a->regions()), regions_text(b->regions()));
    return false;
  }
  if (a->flag_esize() != b->flag_esize()) {
    say("Mismatch in region flag esize. ({} vs {}\n", a->flag_esize(), b->flag_esize());
    return false;
  }
  const FlagView a_bytes = a->flag_data();
  const FlagView b_bytes = b->flag_data();
  if (a_bytes.size() != b_bytes.size()) {
    say("Mismatch in region flag data length. ({} vs {})\n", a_bytes.size(), b_bytes.size());
    return false;
  }
  // Flags always have an element size of at least 1; the guard keeps the
  // walk finite whatever they hold.
  const std::size_t esize = std::max<std::uint64_t>(a->flag_esize(), 1);
  bool equal = true;
  for (std::size_t start = 0, chunk = 0; start < a_bytes.size(); start += esize, ++chunk) {
    const std::size_t len = std::min(esize, a_bytes.size() - start);
    const FlagView a_chunk = a_bytes.subspan(start, len);
    const FlagView b_chunk = b_bytes.subspan(start, len);
    if (std::equal(a_chunk.begin(), a_chunk.end(), b_chunk.begin())) continue;
    say("Region flag data differs ({}. = {} vs {}\n", chunk, bytes_text(a_chunk), bytes_text(b_chunk));
    equal = false;
  }
  return equal;
}

bool functionally_equivalent_split_nodes(const BufferedSplitNodes& a, const BufferedSplitNodes& b) {
  if (a.size() != b.size()) {
    say("Split node lengths differ ({} vs {})\n", a.size(), b.size());
    return false;
  }
  bool equal = true;
  for (const FullSplitNode& node : a) {
    const auto candidates = b.values_at_vertex(node.vertex_index);
    if (!candidates) {
      say("Node ({}) from own nodes missing from other nodes\n", debug_string(node));
      equal = false;
      continue;
    }
    const bool found = std::any_of(candidates->begin(), candidates->end(), [&](const FullSplitNode* other) {
      return other->shifted_cells == node.shifted_cells && points_approx_eq(other->destination, node.destination);
    });
    if (!found) {
      say("No corresponding cell for {}\n", debug_string(node));
      equal = false;
    }
  }
  return equal;
}

namespace {

struct CellFaceHash {
  std::size_t operator()(const CellFace& face) const noexcept {
    return std::hash<std::size_t>{}(face.cell_index) * 8 + static_cast<std::size_t>(face.face_orientation);
  }
};

// The faces in name order (byte-wise, equal names in list order).
std::vector<const BufferedSplitFace*> sorted_by_name(std::span<const BufferedSplitFace> faces) {
  std::vector<const BufferedSplitFace*> out;
  out.reserve(faces.size());
  for (const BufferedSplitFace& face : faces) out.push_back(&face);
  std::stable_sort(out.begin(), out.end(),
                   [](const BufferedSplitFace* x, const BufferedSplitFace* y) { return x->name < y->name; });
  return out;
}

}  // namespace

bool functionally_equivalent_split_faces(std::span<const BufferedSplitFace> a, std::span<const BufferedSplitFace> b) {
  if (a.size() != b.size()) {
    say("Different number of split faces.\n");
    return false;
  }
  const auto own = sorted_by_name(a);
  const auto other = sorted_by_name(b);
  for (std::size_t i = 0; i < own.size(); ++i) {
    const std::size_t own_len = own[i]->cell_indices->size();
    const std::size_t other_len = other[i]->cell_indices->size();
    if (own_len != other_len) {
      say("sf1({}).len()={}, sf2({}).len()={}\n", own[i]->name, own_len, other[i]->name, other_len);
      return false;
    }
  }
  for (std::size_t i = 0; i < own.size(); ++i) {
    // The cell faces of the second face, pairs up to the shorter list.
    std::unordered_set<CellFace, CellFaceHash> others;
    others.reserve(other[i]->size());
    for (const CellFace face : *other[i]) others.insert(face);
    for (const CellFace face : *own[i]) {
      if (others.contains(face)) continue;
      say("split face is found in self bbut not other.\n");
      return false;
    }
  }
  return true;
}

}  // namespace s_grid

}  // namespace comparisons

// ---------------------------------------------------------------- geometries

bool functionally_equal(const BufferedPointSet& a, const BufferedPointSet& b) {
  const CommonData& own = a.metadata;
  const CommonData& other = b.metadata;
  if (own.name != other.name) {
    say("Names do not match {} vs {}\n", own.name, other.name);
    return false;
  }
  if (!attributes_match(own, other, "attributes do not match.\n", "attributes do not match.\n")) return false;
  if (own.properties.size() != other.properties.size()) {
    say("property lengths do not match\n");
    return false;
  }

  // Points as sets of exact coordinates. The mapping takes each point of
  // the first set to its index in the second (the last one when a point
  // occurs several times there).
  const std::span<const Point> own_points = a.get_points();
  const std::span<const Point> other_points = b.get_points();
  std::unordered_map<Point, std::size_t, PointHash> other_index;
  other_index.reserve(other_points.size());
  for (std::size_t i = 0; i < other_points.size(); ++i) {
    if (!has_nan(other_points[i])) other_index.insert_or_assign(other_points[i], i);
  }
  std::vector<std::size_t> mapping;
  mapping.reserve(own_points.size());
  bool points_equal = true;
  for (const Point& point : own_points) {
    const auto found = other_index.find(point);
    if (found != other_index.end()) {
      mapping.push_back(found->second);
    } else {
      say("There is a point in a that is not in b {}\n", debug_string(point));
      points_equal = false;
    }
  }
  std::unordered_set<Point, PointHash> own_set;
  own_set.reserve(own_points.size());
  for (const Point& point : own_points) {
    if (!has_nan(point)) own_set.insert(point);
  }
  for (const Point& point : other_points) {
    if (own_set.contains(point)) continue;
    say("There is a point in b that is not in a {}\n", debug_string(point));
    points_equal = false;
  }
  if (!points_equal) return false;

  const auto complain = [] { say("properties do not match\n"); };
  return compare_property_lists(
      own.properties, other.properties, comparisons::IndexMapping(mapping), comparisons::IndexMapping(),
      [&](std::string_view) { complain(); }, complain);
}

bool functionally_equal(const BufferedVoxet& a, const BufferedVoxet& b) {
  const CommonData& own = a.metadata;
  const CommonData& other = b.metadata;
  if (!points_approx_eq(own.origin, other.origin)) {
    say("self.o, other.o = {} {}\n", debug_string(own.origin), debug_string(other.origin));
    return false;
  }
  if (own.name != other.name) {
    say("self.name, other.name = {} {}\n", own.name, other.name);
    return false;
  }
  if (a.bounds != b.bounds) {
    say("self.bound, other.bound = {} {}\n", debug_string(a.bounds), debug_string(b.bounds));
    return false;
  }
  if (!a.orientation.approx_eq(b.orientation)) {
    say("self.orientation, other.orientation = \n\t{} \n\t{}\n", debug_string(a.orientation),
        debug_string(b.orientation));
    return false;
  }
  if (a.elevation.has_value() != b.elevation.has_value()) {
    say("self.has_elevation()={}, other.has_elevation={}\n", a.elevation.has_value(), b.elevation.has_value());
    return false;
  }
  if (!attributes_match(own, other, "attributes do not match\n", "attributes do not match\n")) return false;
  if (own.properties.size() != other.properties.size()) {
    say("property lengths do not match\n");
    return false;
  }
  if (a.elevation && b.elevation) {
    if (a.elevation->len() != b.elevation->len()) {
      say("elevation lengths do not match.\n");
      return false;
    }
    if (!(*a.elevation == *b.elevation)) {
      say("elevations do not match.\n");
      return false;
    }
  }
  // One value per cell, in cell order, whichever alignment flag a property
  // carries (cell properties are primitive-aligned): the identity serves as
  // both mappings. A property of another length compares unequal through
  // the mapping's length.
  const std::size_t cells = a.bounds.element_count().value_or(std::numeric_limits<std::uint64_t>::max());
  const comparisons::IndexMapping identity = comparisons::IndexMapping::identity(cells);
  const auto complain = [] { say("properties do not match.\n"); };
  return compare_property_lists(
      own.properties, other.properties, identity, identity, [&](std::string_view) { complain(); }, complain);
}

bool functionally_equal(const BufferedSGrid& a, const BufferedSGrid& b) {
  namespace sg = comparisons::s_grid;
  const CommonData& own = a.metadata;
  const CommonData& other = b.metadata;
  if (!(own.origin == other.origin)) {
    say("SGrid origins do not match (\n\t{} \nvs \n\t{}.\n", debug_string(own.origin), debug_string(other.origin));
    return false;
  }
  if (own.name != other.name) {
    say("SGrid names do not match. ({} vs {})\n", own.name, other.name);
    return false;
  }
  if (a.bounds != b.bounds) {
    say("SGrid bounds do not match. ({} vs {})\n", debug_string(a.bounds), debug_string(b.bounds));
    return false;
  }
  // S-grids print nothing for an entry of the first list without a match.
  if (!attributes_match(own, other, "", "SGrid attributes do not match.\n")) return false;
  if (own.properties.size() != other.properties.size()) {
    say("SGrid prop counts do not match. ({} vs {})\n", own.properties.size(), other.properties.size());
    return false;
  }
  const std::span<const Point> own_points = *a.points;
  const std::span<const Point> other_points = *b.points;
  if (own_points.size() != other_points.size()) {
    say("SGrid point counts do not match. ({} vs {})\n", own_points.size(), other_points.size());
    return false;
  }
  if (!sg::compare_points(own_points, other_points)) {
    say("SGrid points do not match.\n");
    return false;
  }
  if (!sg::compare_region_flags(a.region_flags, b.region_flags)) {
    say("SGrid region flags do not match.\n");
    return false;
  }
  if (a.flags.has_value() != b.flags.has_value() || (a.flags && !(*a.flags == *b.flags))) {
    say("SGrid node flags do not match.\n");
    return false;
  }
  if (a.split_nodes.size() != b.split_nodes.size()) {
    say("split nodes length does not match. ({} vs {})\n", a.split_nodes.size(), b.split_nodes.size());
  }
  if (a.split_faces.size() != b.split_faces.size()) {
    say("SGrid SplitFace count does not match. ({} vs {})\n", a.split_faces.size(), b.split_faces.size());
    say("Own faces: {}\n", face_names_text(a.split_faces));
    say("other faces: {}\n", face_names_text(b.split_faces));
    return false;
  }
  if (!sg::functionally_equivalent_split_nodes(a.split_nodes, b.split_nodes)) {
    say("SGrid split nodes do not match.\n");
    return false;
  }
  if (!sg::functionally_equivalent_split_faces(a.split_faces, b.split_faces)) {
    say("SGrid split faces do not match.\n");
    return false;
  }
  if (a.prop_alignment != b.prop_alignment) say("Mismatched property alignment.\n");

  const comparisons::IndexMapping identity =
      comparisons::IndexMapping::identity(sgrid_value_count(a.bounds, a.prop_alignment));
  return compare_property_lists(
      own.properties, other.properties, identity, identity,
      [](std::string_view name) { say("SGrid properties do not match: other missing ({})\n", name); },
      [] { say("SGrid property does not match.\n"); });
}

}  // namespace qvo::geometry
