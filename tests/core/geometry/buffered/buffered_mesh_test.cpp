#include "core/geometry/buffered/buffered_mesh.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace qvo::geometry {
namespace {

template <class E>
std::vector<E> drain(SharedListStream<E> stream) {
  std::vector<E> out;
  while (auto item = stream.next()) out.push_back(item->value());
  return out;
}

BufferedTin tin(std::vector<Point> points, std::vector<Triangle> triangles) {
  return BufferedTin::construct(CommonData("t", Point{}, {}, {}, false), std::move(points), std::move(triangles));
}

const std::vector<Point> kThree = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(BufferedMeshTest, NewMeshIsEmpty) {
  BufferedTin mesh("t", Point{1, 2, 3}, {}, {}, true);
  EXPECT_TRUE(drain(mesh.point_stream()).empty());
  EXPECT_TRUE(drain(mesh.primitive_stream()).empty());
  EXPECT_EQ(mesh.get_bounding_box(), BoundingBox{});
  EXPECT_EQ(mesh.get_name(), "t");
  EXPECT_EQ(mesh.get_origin(), (Point{1, 2, 3}));
  EXPECT_TRUE(mesh.get_temporal_z_axis());
  EXPECT_EQ(mesh.push_point(Point{}), 0u);
}

template <class T>
class BufferedMeshPrimitiveTest : public testing::Test {};
using PrimitiveTypes = testing::Types<Triangle, LineSegment, Tetrahedron>;
TYPED_TEST_SUITE(BufferedMeshPrimitiveTest, PrimitiveTypes);

TYPED_TEST(BufferedMeshPrimitiveTest, PrimitiveIndicesCountUpWithoutPoints) {
  BufferedMesh<TypeParam> mesh("m", Point{}, {}, {}, false);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(mesh.add_primitive(TypeParam{}), std::optional<std::size_t>(i));
  EXPECT_EQ(mesh.get_points().size(), 0u);
  EXPECT_EQ(drain(mesh.primitive_stream()).size(), 5u);
}

TEST(BufferedMeshTest, StreamIsASnapshotThatSharesUntilTheNextWrite) {
  BufferedTin mesh = tin(kThree, {Triangle{{0, 1, 2}}});
  PointStream stream = mesh.point_stream();
  EXPECT_EQ(stream.snapshot().data(), mesh.get_points().data());
  EXPECT_EQ(mesh.points.use_count(), 2u);

  mesh.push_point(Point{5, 5, 5});
  EXPECT_NE(stream.snapshot().data(), mesh.get_points().data());
  EXPECT_EQ(mesh.get_points().size(), 4u);
  EXPECT_EQ(drain(std::move(stream)), kThree);
  // Copied once: the mesh owns its list again and later writes append.
  EXPECT_TRUE(mesh.points.owned());
  const Point* after_copy = mesh.get_points().data();
  mesh.reserve_points(0);
  EXPECT_EQ(mesh.get_points().data(), after_copy);
}

TEST(BufferedMeshTest, CloneSharesEachListUntilThatListIsWritten) {
  BufferedTin original = tin(kThree, {Triangle{{0, 1, 2}}});
  BufferedTin clone = original;
  EXPECT_EQ(clone.get_points().data(), original.get_points().data());
  EXPECT_EQ(clone.get_primitives().data(), original.get_primitives().data());

  clone.push_point(Point{9, 9, 9});
  EXPECT_EQ(original.get_points().size(), 3u);
  EXPECT_NE(clone.get_points().data(), original.get_points().data());
  EXPECT_EQ(clone.get_primitives().data(), original.get_primitives().data());

  original.push_primitive(Triangle{{2, 1, 0}});
  EXPECT_EQ(clone.get_primitives().size(), 1u);
  EXPECT_NE(clone.get_primitives().data(), original.get_primitives().data());
}

TEST(BufferedMeshTest, DeconstructCopiesOnlyWhatIsShared) {
  BufferedTin alone = tin(kThree, {Triangle{{0, 1, 2}}});
  const Point* points = alone.get_points().data();
  const Triangle* triangles = alone.get_primitives().data();
  auto [data, point_list, triangle_list] = std::move(alone).deconstruct();
  EXPECT_EQ(point_list.data(), points);
  EXPECT_EQ(triangle_list.data(), triangles);
  EXPECT_EQ(data.name, "t");

  BufferedTin streamed = tin(kThree, {Triangle{{0, 1, 2}}});
  PointStream stream = streamed.point_stream();
  const Triangle* own = streamed.get_primitives().data();
  auto [data2, copied_points, kept_triangles] = std::move(streamed).deconstruct();
  EXPECT_NE(copied_points.data(), stream.snapshot().data());
  EXPECT_EQ(kept_triangles.data(), own);
  EXPECT_EQ(copied_points, kThree);
  EXPECT_EQ(drain(std::move(stream)), kThree);
}

TEST(BufferedMeshTest, BufferAndTakePropertiesMoveWithoutCopying) {
  BufferedTin mesh = tin(kThree, {Triangle{{0, 1, 2}}});
  mesh.metadata.properties.push_back(
      CachedProperty{false, RawProperty<CachedPropertyTypes>{"p", make_property<double>(CachedPropertyTypes{})}});
  const Point* points = mesh.get_points().data();
  auto buffered = std::move(mesh).buffer();
  ASSERT_TRUE(buffered);
  EXPECT_EQ(buffered->get_points().data(), points);
  EXPECT_EQ(buffered->get_property_count(), 1u);
  CachedProperties properties = std::move(*buffered).take_properties();
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0].raw.name, "p");
}

TEST(BufferedMeshTest, ReserveIsExactAndCapped) {
  struct Case {
    const char* name;
    std::size_t len;
    std::size_t room;  // capacity before
    std::size_t additional;
    std::size_t expected_room;
  };
  const std::size_t cap = kMaxReservedListBytes / sizeof(Point);
  const std::size_t huge = std::numeric_limits<std::size_t>::max();
  const std::vector<Case> cases = {
      {"zero keeps the room", 3, 8, 0, 8},     {"enough free room", 3, 8, 5, 8},
      {"exactly length plus n", 3, 8, 6, 9},   {"hint beyond the cap", 3, 8, cap, cap},
      {"sum would overflow", 3, 8, huge, cap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Point> points(c.len);
    points.reserve(c.room);
    BufferedTin mesh = tin(std::move(points), {});
    mesh.reserve_points(c.additional);
    EXPECT_EQ(mesh.points->capacity(), c.expected_room);
  }
  // Zero on a shared list still makes it this mesh's own.
  BufferedTin mesh = tin(kThree, {});
  BufferedTin clone = mesh;
  mesh.reserve_points(0);
  EXPECT_TRUE(mesh.points.owned());
  EXPECT_NE(mesh.get_points().data(), clone.get_points().data());
}

TEST(BufferedMeshTest, BoundingBox) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    BoundingBox box;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"one point", {{1, 2, 3}}, {{1, 2, 3}, {}, {}, {}}},
      {"unused points widen it", {{0, 0, 0}, {1, 1, 1}, {-2, 5, 0.5}}, {{-2, 0, 0}, {3, 0, 0}, {0, 5, 0}, {0, 0, 1}}},
      {"NaN takes no part", {{nan, 0, 0}, {1, 2, 3}}, {{1, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tin(c.points, {Triangle{{0, 0, 0}}}).get_bounding_box(), c.box);
  }
}

TEST(BufferedMeshTest, PrimitiveIndicesAreCheckedOnRequest) {
  EXPECT_TRUE(tin(kThree, {Triangle{{0, 1, 2}}}).check_primitive_indices());
  auto broken = tin(kThree, {Triangle{{0, 1, 2}}, Triangle{{0, 3, 1}}}).check_primitive_indices();
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "Primitive 1 refers to point 3 of 3 points");
}

TEST(BufferedMeshTest, ShrinkToFitTrimsListsAndProperties) {
  BufferedTin mesh("t", Point{}, {}, {}, false);
  mesh.metadata.properties.push_back(
      CachedProperty{false, RawProperty<CachedPropertyTypes>{"p", make_property<double>(CachedPropertyTypes{})}});
  mesh.reserve_points(100);
  mesh.reserve_primitives(100);
  mesh.push_point(Point{});
  mesh.push_primitive(Triangle{});
  BufferedTin clone = mesh;
  mesh.shrink_to_fit();
  EXPECT_EQ(mesh.points->capacity(), 1u);
  EXPECT_EQ(mesh.primitives->capacity(), 1u);
  EXPECT_EQ(clone.points->capacity(), 100u);
  EXPECT_EQ(mesh.metadata.properties[0].raw.data.get<double>().use_count(), 1u);
}

TEST(BufferedMeshTest, DebugText) {
  BufferedMultiLine mesh = BufferedMultiLine::from_iter("l", Point{}, std::vector<Point>{{1, 2, 3}},
                                                        std::vector<LineSegment>{{{0, 0}}}, {}, {}, false);
  EXPECT_EQ(debug_string(mesh),
            "BufferedMesh { metadata: CommonData { name: \"l\", properties: [], origin: Point { x: 0.0, y: 0.0, z: "
            "0.0 }, attributes: [], temporal_z_axis: false }, points: [Point { x: 1.0, y: 2.0, z: 3.0 }], "
            "primitives: [" +
                debug_string(LineSegment{{0, 0}}) + "] }");
}

// Streams read on other threads while the mesh keeps growing.
TEST(BufferedMeshThreadsTest, StreamsReadWhileTheMeshIsWritten) {
  BufferedTin mesh = tin(kThree, {Triangle{{0, 1, 2}}});
  std::vector<std::thread> readers;
  std::vector<std::size_t> counts(4);
  for (std::size_t r = 0; r < counts.size(); ++r) {
    readers.emplace_back([stream = mesh.point_stream(), &count = counts[r]]() mutable {
      while (auto item = stream.next()) count += item->has_value() ? 1 : 0;
    });
    for (int i = 0; i < 100; ++i) mesh.push_point(Point{1.0 * i, 0, 0});
  }
  for (auto& reader : readers) reader.join();
  for (std::size_t r = 0; r < counts.size(); ++r) EXPECT_EQ(counts[r], 3 + 100 * r);
}

}  // namespace
}  // namespace qvo::geometry
