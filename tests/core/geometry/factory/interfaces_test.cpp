#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/buffered/buffered_family.h"
#include "core/geometry/grids/interfaces.h"
#include "core/geometry/point_set/interfaces.h"
#include "core/geometry/primitive_based/interfaces.h"
#include "core/geometry/s_grids/interfaces.h"

namespace qvo::geometry {
namespace {

// What a reader does with any point-bearing payload: indices as it adds,
// then every point back through the payload's stream.
template <class G>
requires WriteablePointSet<G> && ReadablePointSet<G>
void expect_points_round_trip(G& geometry) {
  const std::vector<Point> points = {{0, 0, 0}, {1, 2, 3}, {-1, 0, 5}};
  auto empty = geometry.point_stream();
  EXPECT_FALSE(empty.next().has_value());
  geometry.reserve_points(points.size());
  for (std::size_t n = 0; n < points.size(); ++n) {
    auto index = index_of(geometry.add_point(points[n]));
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, n);
  }
  auto stream = geometry.point_stream();
  std::vector<Point> read;
  while (auto item = stream.next()) {
    ASSERT_TRUE(*item);
    read.push_back(**item);
  }
  EXPECT_EQ(read, points);
}

TEST(GeometryInterfacesTest, PointPayloadsNumberTheirPointsInOrder) {
  BufferedPointSet set("p", Point{}, {}, {}, false);
  expect_points_round_trip(set);
  BufferedMesh<Tetrahedron> mesh("m", Point{}, {}, {}, false);
  expect_points_round_trip(mesh);
  auto grid = BufferedSGrid::create_empty(CommonData("s", Point{}, {}, {}, false), GridBound{{0, 0, 0}, {1, 1, 1}},
                                          std::nullopt, false, 0, PropAlignment::Point);
  ASSERT_TRUE(grid);
  expect_points_round_trip(*grid);
}

template <Primitive T, class G>
requires WriteablePrimitiveBased<G, T> && ReadablePrimitiveBased<G, T> std::vector<T> add_and_read(
    G& mesh, const std::vector<T>& primitives) {
  const std::size_t before = mesh.get_primitives().size();
  for (std::size_t n = 0; n < primitives.size(); ++n) {
    EXPECT_EQ(*index_of(mesh.add_primitive(primitives[n])), before + n);
  }
  auto collected = ItemStream<T>([stream = mesh.primitive_stream()]() mutable { return stream.next(); }).collect();
  EXPECT_TRUE(collected);
  return collected ? std::move(*collected) : std::vector<T>{};
}

TEST(GeometryInterfacesTest, MeshCopiesKeepTheirPrimitives) {
  BufferedMesh<Triangle> mesh("t", Point{}, {}, {}, false);
  const std::vector<Triangle> first = {Triangle{{0, 1, 2}}};
  EXPECT_EQ(add_and_read<Triangle>(mesh, first), first);
  BufferedMesh<Triangle> copy = mesh;
  const std::vector<Triangle> more = {Triangle{{0, 1, 2}}, Triangle{{2, 1, 0}}};
  EXPECT_EQ(add_and_read<Triangle>(copy, more),
            (std::vector<Triangle>{Triangle{{0, 1, 2}}, Triangle{{0, 1, 2}}, Triangle{{2, 1, 0}}}));
  EXPECT_EQ(mesh.get_primitives().size(), 1u);
}

TEST(GeometryInterfacesTest, StreamsCollectOrStopAtTheFirstError) {
  struct Case {
    const char* name;
    std::vector<Outcome<int>> items;
    std::optional<std::vector<int>> expected;  // nullopt: the error
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, std::vector<int>{}});
  cases.push_back({"values", {1, 2, 3}, std::vector<int>{1, 2, 3}});
  cases.push_back({"error after one", {1, qvo::unexpected(ErrorReport("stream broke")), 3}, std::nullopt});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t pulled = 0;
    ItemStream<int> stream([&]() -> std::optional<Outcome<int>> {
      if (pulled >= c.items.size()) return std::nullopt;
      return c.items[pulled++];
    });
    auto collected = std::move(stream).collect();
    ASSERT_EQ(static_cast<bool>(collected), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(*collected, *c.expected);
    } else {
      EXPECT_EQ(collected.error().message(), "stream broke");
      EXPECT_EQ(pulled, 2u);  // nothing read past the error
    }
  }
  EXPECT_EQ(*ItemStream<int>::from_vector({4, 5}).collect(), (std::vector<int>{4, 5}));
  EXPECT_FALSE(ItemStream<int>().next().has_value());
}

TEST(GeometryInterfacesTest, SGridTopologyIsHandedOverOnce) {
  auto grid = BufferedSGrid::create_empty(CommonData("s", Point{}, {}, {}, false), GridBound{{0, 0, 0}, {2, 2, 2}},
                                          std::nullopt, true, 1, PropAlignment::Point);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->add_split_face(4, true, "fault"), 0u);
  EXPECT_EQ(grid->add_split_face(4, true, "fault"), 0u);
  EXPECT_EQ(grid->add_split_face(4, false, "fault"), 1u);
  EXPECT_TRUE(grid->reserver_cells(1, 2));
  EXPECT_FALSE(grid->reserver_cells(2, 2));
  EXPECT_EQ(*grid->add_cell_to_split_face(0, 3, FaceOrientation::VPlus), std::optional<std::size_t>(1));
  EXPECT_EQ(*grid->add_cell_to_split_face(9, 3, FaceOrientation::VPlus), std::nullopt);

  const std::vector<std::uint8_t> word = {1, 0, 0, 0};
  const std::vector<std::uint8_t> short_word = {1, 0, 0};
  EXPECT_EQ(*grid->add_node_flags_for_next_vertex(word), std::optional<std::size_t>(0));
  EXPECT_FALSE(grid->add_node_flags_for_next_vertex(short_word));
  EXPECT_EQ(*grid->add_node_flags_for_next_vertex(word), std::optional<std::size_t>(1));

  auto flags = grid->consumable_node_flag_stream();
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->flag_esize, 4u);
  EXPECT_FALSE(grid->consumable_node_flag_stream());

  auto faces = grid->consumable_split_face_streams();
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].metadata.name, "fault");
  auto cells = std::move(faces[0].cell_faces).collect();
  ASSERT_TRUE(cells);
  EXPECT_EQ(*cells, (std::vector<CellFace>{{FaceOrientation::VPlus, 3}}));

  EXPECT_FALSE(grid->consumable_split_node_stream());  // an empty store gives nothing
  EXPECT_FALSE(*grid->take_region_flags());
  EXPECT_FALSE(grid->region_flag_data_stream());
}

}  // namespace
}  // namespace qvo::geometry
