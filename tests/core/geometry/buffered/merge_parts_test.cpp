#include "core/geometry/buffered/merge_parts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/buffered/cached_property_ops.h"
#include "tests/core/base/log_capture.h"
#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

using Ints = std::vector<std::optional<std::int64_t>>;
using K = ObjectAttributeKey;
using V = ObjectAttributeValue;
using fixtures::cached_property;
using fixtures::cached_values;

std::vector<Point> points(std::size_t n, double base) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(Point{base + static_cast<double>(i), 0, 0});
  return out;
}

ObjectAttributes attributes(std::string name) { return {{K{K::Oname{}}, V{V::String{std::move(name)}}}}; }

// A TIN part of `n` points with one triangle (0, 1, 2) and the given
// properties; its own name and attributes must not reach a merged result.
InMemoryGeometry tin(std::size_t n, double base, CachedProperties properties = {}) {
  CommonData common("part", Point{}, std::move(properties), attributes("part"), false);
  return InMemoryGeometry::make<GeometryKind::Tin>(
      BufferedTin::construct(std::move(common), points(n, base), {Triangle{{0, 1, 2}}}));
}

InMemoryGeometry point_set(std::string name, std::size_t n, CachedProperties properties = {}) {
  CommonData common(name, Point{}, std::move(properties), attributes(name), true);
  return InMemoryGeometry::make<GeometryKind::PointSet>(BufferedPointSet::construct(std::move(common), points(n, 0)));
}

template <class... G>
std::vector<InMemoryGeometry> list(G&&... parts) {
  std::vector<InMemoryGeometry> out;
  (out.push_back(std::forward<G>(parts)), ...);
  return out;
}

TEST(MergePartsTest, NothingToMergeKeepsTheGivenHeader) {
  struct Case {
    const char* name;
    std::vector<InMemoryGeometry> (*parts)();
  };
  const std::vector<Case> cases = {
      {"no parts", [] { return list(); }},
      {"only other kinds", [] { return list(point_set("p", 2)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto merged = merge_parts<GeometryKind::Tin>("merged", Point{1, 2, 3}, attributes("given"), c.parts(), true);
    ASSERT_TRUE(merged.has_value());
    EXPECT_TRUE(merged->get_points().empty());
    EXPECT_TRUE(merged->get_primitives().empty());
    EXPECT_EQ(merged->get_property_count(), 0U);
    EXPECT_EQ(merged->get_name(), "merged");
    EXPECT_EQ(merged->get_origin(), (Point{1, 2, 3}));
    EXPECT_EQ(merged->metadata.attributes, attributes("given"));
    EXPECT_TRUE(merged->get_temporal_z_axis());
  }
}

TEST(MergePartsTest, TinsOfThreeAndFourPointsWithAPointSetBetween) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger logger(std::make_shared<log::Logger>(log::Filter::parse("warn"), sink, false));

  CachedProperties first;
  first.push_back(cached_property<std::int64_t>("z", {1, 2, 3}));
  first.push_back(cached_property<std::int64_t>("cell", {10}, true));
  CachedProperties second;
  second.push_back(cached_property<std::int64_t>("cell", {20}, true));
  second.push_back(cached_property<std::int64_t>("z", {4, 5, 6, 7}));
  auto merged = merge_parts<GeometryKind::Tin>(
      "merged", Point{}, {}, list(tin(3, 0, std::move(first)), point_set("skipped", 5), tin(4, 100, std::move(second))),
      false);
  ASSERT_TRUE(merged.has_value());

  ASSERT_EQ(merged->get_points().size(), 7U);
  EXPECT_EQ(merged->get_points()[3], (Point{100, 0, 0}));
  ASSERT_EQ(merged->get_primitives().size(), 2U);
  EXPECT_EQ(merged->get_primitives()[0].vertices, (std::array<std::uint64_t, 3>{0, 1, 2}));
  EXPECT_EQ(merged->get_primitives()[1].vertices, (std::array<std::uint64_t, 3>{3, 4, 5}));

  // Name order, values part after part, each aligned with its elements.
  const auto& properties = merged->get_properties();
  ASSERT_EQ(properties.size(), 2U);
  EXPECT_EQ(properties[0].raw.name, "cell");
  EXPECT_EQ(cached_values<std::int64_t>(properties[0]), (Ints{10, 20}));
  EXPECT_EQ(properties[1].raw.name, "z");
  EXPECT_EQ(cached_values<std::int64_t>(properties[1]), (Ints{1, 2, 3, 4, 5, 6, 7}));

  EXPECT_EQ(merged->get_name(), "merged");
  EXPECT_TRUE(merged->metadata.attributes.empty());

  // The merged lists are the result's own: the first write copies nothing.
  EXPECT_TRUE(merged->points.owned());
  EXPECT_TRUE(merged->primitives.owned());
  const Point* data = merged->get_points().data();
  EXPECT_EQ(merged->points_mut().data(), data);
  EXPECT_EQ(merged->points.use_count(), 1U);

  bool warned = false;
  for (const auto& line : sink->lines()) {
    warned = warned || (line.find("WARN") != std::string::npos && line.find("skipped") != std::string::npos &&
                        line.find("PointSet") != std::string::npos);
  }
  EXPECT_TRUE(warned);
}

TEST(MergePartsTest, LineKindsAreKeptApart) {
  auto line = [](GeometryKind kind, double base) {
    CommonData common("line", Point{}, {}, {}, false);
    auto mesh = BufferedMultiLine::construct(std::move(common), points(2, base), {LineSegment{{0, 1}}});
    return kind == GeometryKind::MultiLine ? InMemoryGeometry::make<GeometryKind::MultiLine>(std::move(mesh))
                                           : InMemoryGeometry::make<GeometryKind::Segy2D>(std::move(mesh));
  };
  auto merged = merge_parts<GeometryKind::Segy2D>(
      "m", Point{}, {},
      list(line(GeometryKind::Segy2D, 0), line(GeometryKind::MultiLine, 10), line(GeometryKind::Segy2D, 20)), false);
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->get_points().size(), 4U);
  EXPECT_EQ(merged->get_points()[2], (Point{20, 0, 0}));
  EXPECT_EQ(merged->get_primitives()[1].vertices, (std::array<std::uint64_t, 2>{2, 3}));
}

TEST(MergePartsTest, PropertyMismatchesFailTheWholeMerge) {
  struct Case {
    const char* name;
    std::vector<std::string> second_names;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"other names", {"a", "c"}, "Geometry parts should have the same properties"},
      {"more properties", {"a", "b", "c"}, "Geometry parts should have the same number of properties"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CachedProperties first;
    for (const char* name : {"a", "b"}) first.push_back(cached_property<std::int64_t>(name, {1}));
    CachedProperties second;
    for (const auto& name : c.second_names) second.push_back(cached_property<std::int64_t>(name, {2}));
    auto merged = merge_parts<GeometryKind::PointSet>(
        "m", Point{}, {}, list(point_set("one", 1, std::move(first)), point_set("two", 1, std::move(second))), false);
    ASSERT_FALSE(merged.has_value());
    EXPECT_EQ(merged.error().message(), c.error);
  }
}

InMemoryGeometry collection(std::vector<InMemoryGeometry> parts) {
  ReadableSubdividedGeometry<BufferedFamily> sub{CommonData("collection", Point{}, {}, attributes("collection"), false),
                                                 std::move(parts)};
  return InMemoryGeometry::make<GeometryKind::SubdividedGeometry>(std::move(sub));
}

TEST(MergePartsTest, IntoMergedGeometry) {
  // Not a collection: unchanged.
  auto plain = into_merged_geometry(point_set("alone", 2));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->kind(), GeometryKind::PointSet);
  EXPECT_EQ(plain->get_name(), "alone");

  // One part: that part itself, the collection's header dropped.
  auto single = into_merged_geometry(collection(list(tin(3, 0))));
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->kind(), GeometryKind::Tin);
  EXPECT_EQ(single->get_name(), "part");

  auto empty = into_merged_geometry(collection(list()));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message(), "The collection is empty.");

  // A point set first: the TIN after it is skipped; the first part's
  // header names the result.
  auto mixed = into_merged_geometry(collection(list(point_set("first", 2), tin(3, 0), point_set("third", 1))));
  ASSERT_TRUE(mixed.has_value());
  ASSERT_EQ(mixed->kind(), GeometryKind::PointSet);
  const auto* set = mixed->get_if<GeometryKind::PointSet>();
  EXPECT_EQ(set->get_points().size(), 3U);
  EXPECT_EQ(set->get_name(), "first");
  EXPECT_EQ(set->metadata.attributes, attributes("first"));
  EXPECT_TRUE(set->get_temporal_z_axis());

  // A collection first has no merge: an error, never a partial geometry.
  auto nested = into_merged_geometry(collection(list(collection(list(tin(3, 0))), tin(3, 0))));
  ASSERT_FALSE(nested.has_value());
  EXPECT_EQ(nested.error().message(), "Cannot merge 2 geometry parts whose first part is of kind SubdividedGeometry");
}

TEST(MergePartsTest, FirstPartAttributesWithoutUnsetValues) {
  CommonData common("first", Point{}, {}, {{K{K::Oname{}}, V{}}, {K{K::Id{}}, V{V::Integer{4}}}}, false);
  auto first = InMemoryGeometry::make<GeometryKind::PointSet>(BufferedPointSet::construct(std::move(common), {}));
  auto merged = into_merged_geometry(collection(list(std::move(first), point_set("second", 1))));
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->get_if<GeometryKind::PointSet>()->metadata.attributes,
            (ObjectAttributes{{K{K::Id{}}, V{V::Integer{4}}}}));
}

}  // namespace
}  // namespace qvo::geometry
