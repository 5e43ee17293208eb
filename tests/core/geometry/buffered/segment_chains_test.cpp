#include "core/geometry/buffered/segment_chains.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/buffered/cached_property_ops.h"
#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

using Ints = std::vector<std::optional<std::int64_t>>;
using fixtures::cached_property;
using fixtures::cached_values;
using fixtures::numbered_points;
using Segments = std::vector<LineSegment>;

const ObjectAttributeKey kName{ObjectAttributeKey::Oname{}};
const ObjectAttributeValue kText{ObjectAttributeValue::String{"n"}};

LineSegment seg(std::uint64_t a, std::uint64_t b) { return LineSegment{{a, b}}; }

BufferedMultiLine multiline(const Segments& segments, std::size_t point_count, CachedProperties properties = {}) {
  return BufferedMultiLine::construct(
      CommonData("lines", Point{1, 2, 3}, std::move(properties), {{kName, kText}}, true), numbered_points(point_count),
      segments);
}

std::vector<double> xs(const std::vector<Point>& points) {
  std::vector<double> out;
  for (const Point& p : points) out.push_back(p.x);
  return out;
}

TEST(SegmentChainsTest, LinestringsSplitStoredRuns) {
  struct Case {
    std::string name;
    Segments segments;
    std::vector<std::vector<double>> expected;
  };
  const std::vector<Case> cases = {
      {"two runs", {seg(0, 1), seg(1, 2), seg(5, 6)}, {{0, 1, 2}, {5, 6}}},
      {"not reversed", {seg(0, 1), seg(2, 1)}, {{0, 1}, {2, 1}}},
      {"empty", {}, {}},
      {"degenerate segment twice", {seg(3, 3), seg(3, 4)}, {{3, 3, 4}}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<double>> got;
    for (const auto& line : linestrings(multiline(c.segments, 7))) got.push_back(xs(line));
    EXPECT_EQ(got, c.expected) << c.name;
  }
  EXPECT_THROW(linestrings(multiline({seg(0, 9)}, 2)), std::out_of_range);
}

TEST(SegmentChainsTest, ChainOrderExamples) {
  struct Case {
    std::string name;
    Segments segments;
    Segments expected;
    std::vector<std::size_t> permutation;
  };
  const std::vector<Case> cases = {
      {"front then back", {seg(0, 1), seg(2, 3), seg(1, 2)}, {seg(0, 1), seg(1, 2), seg(2, 3)}, {0, 2, 1}},
      {"reversed in front", {seg(1, 0), seg(1, 2)}, {seg(0, 1), seg(1, 2)}, {0, 1}},
      {"ring", {seg(0, 1), seg(1, 2), seg(2, 0)}, {seg(2, 0), seg(0, 1), seg(1, 2)}, {2, 0, 1}},
      {"branch starts a second chain", {seg(0, 1), seg(0, 2), seg(0, 3)}, {seg(1, 0), seg(0, 3), seg(0, 2)}, {0, 2, 1}},
      {"empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    for (const auto& order : {chain_order(c.segments), chain_order_literal(c.segments)}) {
      EXPECT_EQ(order.segments, c.expected) << c.name;
      EXPECT_EQ(order.permutation, c.permutation) << c.name;
    }
  }
}

// The per-point lists give exactly the order of the full rescan, dense or
// sparse point indices, loops, branches and degenerate segments included;
// a property holding each segment's stored position ends up holding the
// permutation.
TEST(SegmentChainsTest, ChainOrderMatchesRescanOnRandomSegments) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = random() % 40;
    const std::uint64_t points = 1 + random() % 30;
    const std::uint64_t spread = round % 4 == 0 ? 1'000'000'007ULL : 1;
    Segments segments;
    Ints positions;
    for (std::size_t k = 0; k < n; ++k) {
      segments.push_back(seg(random() % points * spread, random() % points * spread));
      positions.push_back(static_cast<std::int64_t>(k));
    }
    const ChainOrder fast = chain_order(segments);
    const ChainOrder literal = chain_order_literal(segments);
    ASSERT_EQ(fast.segments, literal.segments) << "round " << round;
    ASSERT_EQ(fast.permutation, literal.permutation) << "round " << round;
    CachedProperties properties = {cached_property<std::int64_t>("pos", positions, true)};
    reorder_primitive_properties(properties, fast.permutation);
    const Ints expected(fast.permutation.begin(), fast.permutation.end());
    ASSERT_EQ(cached_values<std::int64_t>(properties[0]), expected) << "round " << round;
  }
}

TEST(SegmentChainsTest, OrderSegmentsCarriesSegmentValuesOnly) {
  BufferedMultiLine mesh = multiline(
      {seg(0, 1), seg(2, 3), seg(1, 2)}, 4,
      {cached_property<std::int64_t>("seg", {10, 20, 30}, true), cached_property<std::int64_t>("vertex", {1, 2, 3, 4}),
       cached_property<std::int64_t>("short", {7, 8}, true)});
  const BufferedMultiLine before = mesh;
  order_segments(mesh);
  EXPECT_EQ(std::vector<LineSegment>(mesh.get_primitives().begin(), mesh.get_primitives().end()),
            (Segments{seg(0, 1), seg(1, 2), seg(2, 3)}));
  EXPECT_EQ(cached_values<std::int64_t>(mesh.get_properties()[0]), (Ints{10, 30, 20}));
  EXPECT_EQ(cached_values<std::int64_t>(mesh.get_properties()[1]), (Ints{1, 2, 3, 4}));
  // A segment property of the wrong length stays as it was.
  EXPECT_EQ(cached_values<std::int64_t>(mesh.get_properties()[2]), (Ints{7, 8}));
  // The copy taken before keeps its segments and values.
  EXPECT_EQ(before.get_primitives()[1], seg(2, 3));
  EXPECT_EQ(cached_values<std::int64_t>(before.get_properties()[0]), (Ints{10, 20, 30}));
}

TEST(SegmentChainsTest, IntoOrderedPointsets) {
  struct Case {
    std::string name;
    Segments segments;
    std::vector<std::vector<double>> points;
  };
  const std::vector<Case> cases = {
      {"ring closes on its first point", {seg(0, 1), seg(1, 2), seg(2, 0)}, {{2, 0, 1, 2}}},
      {"branch", {seg(0, 1), seg(0, 2), seg(0, 3)}, {{1, 0, 3}, {0, 2}}},
      {"degenerate segment gives its point once", {seg(3, 3)}, {{3}}},
      {"no segments", {}, {{}}},
  };
  for (const Case& c : cases) {
    const std::size_t count = c.segments.size();
    auto sets = into_ordered_pointsets(multiline(c.segments, 4,
                                                 {cached_property<std::int64_t>("seg", Ints(count, 5), true),
                                                  cached_property<std::int64_t>("vertex", {100, 101, 102, 103})}));
    ASSERT_TRUE(sets.has_value()) << c.name;
    ASSERT_EQ(sets->size(), c.points.size()) << c.name;
    for (std::size_t s = 0; s < sets->size(); ++s) {
      const BufferedPointSet& set = (*sets)[s];
      const std::vector<double> got = xs({set.get_points().begin(), set.get_points().end()});
      EXPECT_EQ(got, c.points[s]) << c.name;
      ASSERT_EQ(set.get_property_count(), 1u) << c.name;
      const CachedProperty& vertex = set.get_properties()[0];
      EXPECT_EQ(vertex.raw.name, "vertex");
      EXPECT_FALSE(vertex.primitive_aligned);
      Ints expected;
      for (const double x : got) expected.push_back(100 + static_cast<std::int64_t>(x));
      EXPECT_EQ(cached_values<std::int64_t>(vertex), expected) << c.name;
      EXPECT_EQ(set.get_name(), "lines");
      EXPECT_EQ(set.get_origin(), (Point{1, 2, 3}));
      EXPECT_TRUE(set.get_temporal_z_axis());
      EXPECT_EQ(set.index(kName), kText);
    }
  }
  auto broken = into_ordered_pointsets(multiline({seg(0, 1), seg(1, 5)}, 2));
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().message(), "Primitive 1 refers to point 5 of 2 points");
}

TEST(SegmentChainsTest, OrderedIntoMultilineJoinsNeighbours) {
  struct Case {
    std::size_t points;
    Segments expected;
  };
  const std::vector<Case> cases = {{0, {}}, {1, {}}, {4, {seg(0, 1), seg(1, 2), seg(2, 3)}}};
  for (const Case& c : cases) {
    BufferedPointSet set = BufferedPointSet::construct(
        CommonData("p", Point{4, 5, 6}, {cached_property<std::int64_t>("vertex", Ints(c.points, 1))}, {}, true),
        numbered_points(c.points));
    const BufferedMultiLine mesh = ordered_into_multiline(std::move(set));
    EXPECT_EQ(Segments(mesh.get_primitives().begin(), mesh.get_primitives().end()), c.expected);
    EXPECT_EQ(mesh.get_points().size(), c.points);
    EXPECT_EQ(mesh.get_name(), "p");
    EXPECT_EQ(cached_values<std::int64_t>(mesh.get_properties()[0]).size(), c.points);
  }
}

}  // namespace
}  // namespace qvo::geometry
