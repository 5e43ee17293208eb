#include "core/geometry/buffered/buffered_point_set.h"
#include "core/geometry/errors/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvo::geometry {
namespace {

std::vector<Point> drain(SharedListStream<Point> stream) {
  std::vector<Point> out;
  while (auto item = stream.next()) out.push_back(item->value());
  return out;
}

BufferedPointSet point_set(std::vector<Point> points) {
  return BufferedPointSet::construct(CommonData("p", Point{}, {}, {}, false), std::move(points));
}

TEST(BufferedPointSetTest, NewSetIsEmpty) {
  BufferedPointSet set("p", Point{}, {}, {}, false);
  EXPECT_TRUE(drain(set.point_stream()).empty());
  EXPECT_EQ(set.get_bounding_box(), BoundingBox{});
  EXPECT_EQ(set.points->capacity(), 0u);
  EXPECT_EQ(set.add_point(Point{1, 2, 3}), std::optional<std::size_t>(0));
  EXPECT_EQ(set.push_point(Point{4, 5, 6}), 1u);
  EXPECT_EQ(set.points->capacity(), 4u);
  EXPECT_EQ(set.get_bounding_box(), (BoundingBox{{1, 2, 3}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}}));
}

TEST(BufferedPointSetTest, StreamYieldsThePointsPresentWhenMade) {
  BufferedPointSet set = point_set({{1, 1, 1}, {2, 2, 2}});
  auto stream = set.point_stream();
  EXPECT_EQ(stream.snapshot().data(), set.get_points().data());
  set.push_point(Point{3, 3, 3});
  EXPECT_EQ(drain(std::move(stream)), (std::vector<Point>{{1, 1, 1}, {2, 2, 2}}));

  // The stream outlives the point set.
  auto orphan = point_set({{7, 7, 7}}).point_stream();
  EXPECT_EQ(drain(std::move(orphan)), (std::vector<Point>{{7, 7, 7}}));
}

TEST(BufferedPointSetTest, CopiesChangeIndependently) {
  BufferedPointSet original = point_set({{1, 1, 1}});
  original.metadata.properties.push_back(
      CachedProperty{false, RawProperty<CachedPropertyTypes>{"p", make_property<double>(CachedPropertyTypes{})}});
  (void)original.metadata.properties[0].raw.push_value(SinglePropertyValueContainer::present(1.5));
  BufferedPointSet copy = original;
  EXPECT_EQ(copy.get_points().data(), original.get_points().data());
  const auto& shared = copy.metadata.properties[0].raw.data.get<double>();
  EXPECT_EQ(shared.get(), original.metadata.properties[0].raw.data.get<double>().get());

  copy.push_point(Point{2, 2, 2});
  (void)copy.metadata.properties[0].raw.push_value(SinglePropertyValueContainer::present(2.5));
  EXPECT_EQ(original.get_points().size(), 1u);
  EXPECT_EQ(original.metadata.properties[0].raw.data.len(), 1u);
  EXPECT_EQ(copy.metadata.properties[0].raw.data.len(), 2u);
  EXPECT_NE(copy.metadata.properties[0].raw.data.get<double>().get(),
            original.metadata.properties[0].raw.data.get<double>().get());

  CommonData data = std::move(copy).into_common_data();
  EXPECT_EQ(data.name, "p");
  EXPECT_EQ(data.properties.size(), 1u);
}

TEST(BufferedPointSetTest, ConcaveHullIgnoresZ) {
  const std::vector<Point> flat = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {2, 1, 0}};
  std::vector<Point> lifted = flat;
  for (std::size_t i = 0; i < lifted.size(); ++i) lifted[i].z = 10.0 * static_cast<double>(i) - 7;
  auto a = point_set(flat).get_concave_hull(3, 1);
  auto b = point_set(lifted).get_concave_hull(3, 1);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, *b);

  // Points that differ only in z coincide in the plane: too few for a hull.
  auto column = point_set({{1, 1, 0}, {1, 1, 1}, {1, 1, 2}, {2, 2, 0}}).get_concave_hull(3, 1);
  ASSERT_FALSE(column);
  ASSERT_TRUE(qvo::geometry::error_of(column.error()));
  EXPECT_TRUE(qvo::geometry::error_of(column.error())->get_if<Error::NotEnoughPointsForConcaveHull>());
}

TEST(BufferedPointSetTest, DebugText) {
  EXPECT_EQ(debug_string(point_set({{1, 2, 3}})),
            "BufferedPointSet { metadata: CommonData { name: \"p\", properties: [], origin: Point { x: 0.0, y: 0.0, "
            "z: 0.0 }, attributes: [], temporal_z_axis: false }, points: [Point { x: 1.0, y: 2.0, z: 3.0 }] }");
}

}  // namespace
}  // namespace qvo::geometry
