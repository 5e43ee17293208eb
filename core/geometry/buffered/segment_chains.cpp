#include "core/geometry/buffered/segment_chains.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/log.h"
#include "core/geometry/buffered/cached_property_ops.h"

namespace qvo::geometry {

namespace {

constexpr std::string_view kTarget = "qvo_geometry::buffered::segment_chains";
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

LineSegment reversed(const LineSegment& s) { return LineSegment{{s.vertices[1], s.vertices[0]}}; }

// Dense point numbers for the segment ends: slot 2p + e is end e of
// segment p. Point indices are used as they are when they are not much
// larger than the segment count, otherwise renumbered through a sort; the
// numbering is one to one, so equality of numbers is equality of indices.
std::size_t number_points(std::span<const LineSegment> segments, std::vector<std::size_t>& ids) {
  const std::size_t slots = segments.size() * 2;
  ids.resize(slots);
  std::uint64_t largest = 0;
  for (const LineSegment& s : segments) largest = std::max({largest, s.vertices[0], s.vertices[1]});
  if (largest < static_cast<std::uint64_t>(slots) * 2 + 64) {
    for (std::size_t k = 0; k < slots; ++k) ids[k] = static_cast<std::size_t>(segments[k / 2].vertices[k % 2]);
    return static_cast<std::size_t>(largest) + 1;
  }
  std::vector<std::pair<std::uint64_t, std::size_t>> keyed(slots);
  for (std::size_t k = 0; k < slots; ++k) keyed[k] = {segments[k / 2].vertices[k % 2], k};
  std::sort(keyed.begin(), keyed.end());
  std::size_t next = 0;
  for (std::size_t k = 0; k < slots; ++k) {
    if (k > 0 && keyed[k].first != keyed[k - 1].first) ++next;
    ids[keyed[k].second] = next;
  }
  return next + 1;
}

}  // namespace

ChainOrder chain_order(std::span<const LineSegment> segments) {
  const std::size_t n = segments.size();
  ChainOrder out;
  if (n == 0) return out;
  std::vector<std::size_t> ids;
  const std::size_t point_count = number_points(segments, ids);

  // Per point, the segments touching it in stored order (a segment (a, a)
  // twice), and a cursor past the ones already taken.
  std::vector<std::size_t> begin(point_count + 1, 0);
  for (const std::size_t id : ids) ++begin[id + 1];
  for (std::size_t v = 0; v < point_count; ++v) begin[v + 1] += begin[v];
  std::vector<std::size_t> cursor(begin.begin(), begin.end() - 1);
  std::vector<std::size_t> touching(2 * n);
  for (std::size_t k = 0; k < 2 * n; ++k) touching[cursor[ids[k]]++] = k / 2;
  std::copy(begin.begin(), begin.end() - 1, cursor.begin());

  std::vector<std::uint8_t> taken(n, 0);
  auto first_remaining = [&](std::size_t v) {
    std::size_t& at = cursor[v];
    while (at < begin[v + 1] && taken[touching[at]] != 0) ++at;
    return at < begin[v + 1] ? touching[at] : kNone;
  };

  out.segments.reserve(n);
  out.permutation.reserve(n);
  // The chain being grown: its front part (in reverse) and back part.
  std::vector<LineSegment> front_segments;
  std::vector<std::size_t> front_positions;
  std::size_t top = n;
  while (true) {
    while (top > 0 && taken[top - 1] != 0) --top;
    if (top == 0) break;
    const std::size_t seed = top - 1;
    taken[seed] = 1;
    front_segments.clear();
    front_positions.clear();
    const std::size_t chain_first = out.segments.size();
    out.segments.push_back(segments[seed]);
    out.permutation.push_back(seed);
    std::size_t start = ids[2 * seed];
    std::size_t end = ids[2 * seed + 1];
    while (true) {
      const std::size_t q = std::min(first_remaining(start), first_remaining(end));
      if (q == kNone) break;
      taken[q] = 1;
      const std::size_t a = ids[2 * q];
      const std::size_t b = ids[2 * q + 1];
      if (a == end) {
        out.segments.push_back(segments[q]);
        out.permutation.push_back(q);
        end = b;
      } else if (b == start) {
        front_segments.push_back(segments[q]);
        front_positions.push_back(q);
        start = a;
      } else if (b == end) {
        out.segments.push_back(reversed(segments[q]));
        out.permutation.push_back(q);
        end = a;
      } else {
        front_segments.push_back(reversed(segments[q]));
        front_positions.push_back(q);
        start = b;
      }
    }
    // The front part goes before the chain's back part, nearest first.
    out.segments.insert(out.segments.begin() + static_cast<std::ptrdiff_t>(chain_first), front_segments.rbegin(),
                        front_segments.rend());
    out.permutation.insert(out.permutation.begin() + static_cast<std::ptrdiff_t>(chain_first), front_positions.rbegin(),
                           front_positions.rend());
  }
  return out;
}

ChainOrder chain_order_literal(std::span<const LineSegment> segments) {
  std::vector<LineSegment> pool(segments.begin(), segments.end());
  std::vector<std::size_t> pool_positions(pool.size());
  for (std::size_t k = 0; k < pool_positions.size(); ++k) pool_positions[k] = k;
  std::deque<LineSegment> output;
  std::deque<std::size_t> permutation;
  while (!pool.empty()) {
    output.push_back(pool.back());
    permutation.push_back(pool_positions.back());
    pool.pop_back();
    pool_positions.pop_back();
    const std::size_t chain_first = output.size() - 1;
    std::uint64_t start = output.back().vertices[0];
    std::uint64_t end = output.back().vertices[1];
    const auto first = static_cast<std::ptrdiff_t>(chain_first);
    std::size_t k = 0;
    while (k < pool.size()) {
      const LineSegment p = pool[k];
      const std::size_t position = pool_positions[k];
      const std::uint64_t a = p.vertices[0];
      const std::uint64_t b = p.vertices[1];
      if (a != end && b != start && b != end && a != start) {
        ++k;
        continue;
      }
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
      pool_positions.erase(pool_positions.begin() + static_cast<std::ptrdiff_t>(k));
      if (a == end) {
        output.push_back(p);
        permutation.push_back(position);
        end = b;
      } else if (b == start) {
        output.insert(output.begin() + first, p);
        permutation.insert(permutation.begin() + first, position);
        start = a;
      } else if (b == end) {
        output.push_back(reversed(p));
        permutation.push_back(position);
        end = a;
      } else {
        output.insert(output.begin() + first, reversed(p));
        permutation.insert(permutation.begin() + first, position);
        start = b;
      }
      k = 0;
    }
  }
  return ChainOrder{{output.begin(), output.end()}, {permutation.begin(), permutation.end()}};
}

void reorder_primitive_properties(CachedProperties& properties, std::span<const std::size_t> permutation) {
  const std::size_t n = permutation.size();
  bool identity = true;
  for (std::size_t j = 0; j < n && identity; ++j) identity = permutation[j] == j;
  if (identity || properties.empty()) return;

  // Every cycle is walked from its smallest member; the others are marked.
  std::vector<std::uint8_t> marked(n, 0);
  for (std::size_t v = 0; v < n; ++v) {
    if (marked[v] != 0 || permutation[v] == v) continue;
    for (std::size_t i = permutation[v]; i != v; i = permutation[i]) marked[i] = 1;
  }
  for (CachedProperty& property : properties) {
    if (!property.primitive_aligned) continue;
    if (len(property) != n) {
      QVO_WARN(kTarget,
               "Left a segment property in stored order: its length is not the "
               "segment count",
               log::field("name", property.raw.name), log::field("values", len(property)), log::field("segments", n));
      continue;
    }
    property.raw.data.visit([&]<class T>(SharedPropertyContainer<T>& container) {
      CachedPropertyContainer<T>& values = container.make_mut();
      for (std::size_t k = 0; k < n; ++k) {
        if (marked[k] != 0) continue;
        for (std::size_t i = k; permutation[i] != k; i = permutation[i]) values.swap(i, permutation[i]);
      }
    });
  }
}

std::vector<std::vector<Point>> linestrings(const BufferedMultiLine& mesh) {
  const std::span<const Point> points = mesh.get_points();
  auto point_at = [&](std::uint64_t index) {
    if (index >= points.size()) {
      throw std::out_of_range("Segment point " + std::to_string(index) + " of " + std::to_string(points.size()) +
                              " points");
    }
    return points[static_cast<std::size_t>(index)];
  };
  std::vector<std::vector<Point>> result;
  std::uint64_t previous_end = std::numeric_limits<std::uint64_t>::max();
  for (const LineSegment& s : mesh.get_primitives()) {
    if (result.empty() || s.vertices[0] != previous_end) result.push_back({point_at(s.vertices[0])});
    result.back().push_back(point_at(s.vertices[1]));
    previous_end = s.vertices[1];
  }
  return result;
}

void order_segments(BufferedMultiLine& mesh) {
  if (mesh.get_primitives().empty()) return;
  ChainOrder order = chain_order(mesh.get_primitives());
  mesh.primitives = SharedList<LineSegment>(std::move(order.segments));
  reorder_primitive_properties(mesh.metadata.properties, order.permutation);
}

Outcome<std::vector<BufferedPointSet>> into_ordered_pointsets(BufferedMultiLine mesh) {
  if (auto checked = mesh.check_primitive_indices(); !checked) return qvo::unexpected(std::move(checked).error());
  order_segments(mesh);
  auto [metadata, points, segments] = std::move(mesh).deconstruct();

  std::vector<const CachedProperty*> sources;
  for (const CachedProperty& property : metadata.properties) {
    if (!property.primitive_aligned) sources.push_back(&property);
  }
  auto empty_targets = [&] {
    CachedProperties targets;
    targets.reserve(sources.size());
    for (const CachedProperty* source : sources) {
      targets.push_back(CachedProperty{false, source->create_raw_property(CachedPropertyTypes{})});
    }
    return targets;
  };

  std::vector<BufferedPointSet> result;
  CachedProperties targets = empty_targets();
  std::vector<Point> current;
  auto finish = [&] {
    result.push_back(BufferedPointSet::construct(
        CommonData(metadata.name, metadata.origin, std::move(targets), metadata.attributes, metadata.temporal_z_axis),
        std::move(current)));
    targets = empty_targets();
    current = {};
  };
  std::optional<std::uint64_t> last;
  auto take = [&](std::uint64_t v) -> Outcome<Ok> {
    if (last && *last == v) return Ok{};
    last = v;
    current.push_back(points[static_cast<std::size_t>(v)]);
    for (std::size_t p = 0; p < sources.size(); ++p) {
      auto copied = copy_value_to_other(*sources[p], static_cast<std::size_t>(v), targets[p]);
      if (!copied) return copied;
    }
    return Ok{};
  };
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const LineSegment& s = segments[k];
    if (k > 0 && last && s.vertices[0] != *last) finish();
    if (auto taken = take(s.vertices[0]); !taken) return qvo::unexpected(std::move(taken).error());
    if (auto taken = take(s.vertices[1]); !taken) return qvo::unexpected(std::move(taken).error());
  }
  finish();
  return result;
}

BufferedMultiLine ordered_into_multiline(BufferedPointSet point_set) {
  auto [metadata, points] = std::move(point_set).deconstruct();
  std::vector<LineSegment> segments;
  if (points.size() >= 2) {
    segments.reserve(points.size() - 1);
    for (std::uint64_t k = 0; k + 1 < points.size(); ++k) segments.push_back(LineSegment{{k, k + 1}});
  }
  return BufferedMultiLine::construct(std::move(metadata), std::move(points), std::move(segments));
}

}  // namespace qvo::geometry
