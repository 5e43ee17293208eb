#include "core/geometry/primitive_based/primitives.h"
#include "core/geometry/errors/error.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double determinant(const Point& p0, const Point& p1, const Point& p2, const Point& p3) {
  return dot(cross(p1 - p0, p2 - p0), p3 - p0);
}

TEST(Primitives, NewTakesExactlyTheCornerCount) {
  EXPECT_EQ(new_primitive<Triangle>({4, 2}), std::nullopt);
  EXPECT_EQ(new_primitive<Triangle>({4, 2, 9}), (Triangle{{4, 2, 9}}));
  EXPECT_EQ(new_primitive<Triangle>({4, 2, 9, 1}), std::nullopt);
  EXPECT_EQ(new_primitive<LineSegment>({7, 3}), (LineSegment{{7, 3}}));
  EXPECT_EQ(new_primitive<LineSegment>({7}), std::nullopt);
  EXPECT_EQ(new_primitive<Tetrahedron>({3, 1, 2, 0}), (Tetrahedron{{3, 1, 2, 0}}));
  EXPECT_EQ(new_primitive<Tetrahedron>({}), std::nullopt);
}

TEST(Primitives, IntoVerticesFillsTheUsedSlotsOnly) {
  EXPECT_EQ(into_vertices(Triangle{{4, 2, 9}}), (PrimitiveVertices{3, {4, 2, 9, 0}}));
  EXPECT_EQ(into_vertices(LineSegment{{7, 3}}), (PrimitiveVertices{2, {7, 3, 0, 0}}));
  EXPECT_EQ(into_vertices(Tetrahedron{{3, 1, 2, 5}}), (PrimitiveVertices{4, {3, 1, 2, 5}}));
  const auto segment = into_vertices(LineSegment{{7, 3}});
  EXPECT_EQ(std::vector<std::uint64_t>(segment.indices().begin(), segment.indices().end()),
            (std::vector<std::uint64_t>{7, 3}));
}

TEST(Primitives, CentreIsTheMeanOfTheCorners) {
  const std::vector<Point> points = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 0, 4}, {1, 1, 1}};
  EXPECT_EQ(center(Triangle{{0, 1, 2}}, points), (Point{1, 1, 0}));
  EXPECT_EQ(center(LineSegment{{1, 3}}, points), (Point{1.5, 0, 2}));
  EXPECT_EQ(center(Tetrahedron{{0, 1, 2, 3}}, points), (Point{0.75, 0.75, 1}));
  EXPECT_THROW(center(Triangle{{0, 1, 5}}, points), std::out_of_range);
}

struct NormalCase {
  std::string name;
  std::array<Point, 3> corners;
  std::optional<Vec3> expected;  // absent: DegeneratedTriangle
};

TEST(Primitives, TriangleNormalFollowsTheCornerOrder) {
  const double tiny = 1e-9;  // cross product components around 1e-18
  const std::vector<NormalCase> cases = {
      {"counter-clockwise", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, Vec3{0, 0, 1}},
      {"clockwise", {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}}, Vec3{0, 0, -1}},
      {"not normalised", {{{1, 1, 1}, {3, 1, 1}, {1, 4, 1}}}, Vec3{0, 0, 6}},
      {"collinear", {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}, std::nullopt},
      {"coincident", {{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}}, std::nullopt},
      {"below the tolerance", {{{0, 0, 0}, {tiny, 0, 0}, {0, tiny, 0}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point> points(c.corners.begin(), c.corners.end());
    const Triangle triangle{{0, 1, 2}};
    const auto n = normal(triangle, points);
    if (c.expected) {
      ASSERT_TRUE(n.has_value()) << n.error().message();
      EXPECT_EQ(*n, *c.expected);
    } else {
      ASSERT_FALSE(n.has_value());
      const auto* error = qvo::geometry::error_of(n.error())->get_if<Error::DegeneratedTriangle>();
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->broken, triangle);
      EXPECT_EQ(error->vertices, c.corners);
    }
  }
}

TEST(Primitives, NaNNormalComesBackUnchanged) {
  const std::vector<Point> points = {{0, 0, 0}, {kNaN, 0, 0}, {0, 1, 0}};
  const auto n = normal(Triangle{{0, 1, 2}}, points);
  ASSERT_TRUE(n.has_value());
  EXPECT_TRUE(std::isnan(n->w));
}

TEST(Primitives, SegmentsAndTetrahedraHaveNoNormal) {
  const std::vector<Point> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const auto segment = normal(LineSegment{{0, 1}}, points);
  ASSERT_FALSE(segment.has_value());
  EXPECT_EQ(segment.error().message(), "A line segment has no normal");
  EXPECT_FALSE(normal(Tetrahedron{{0, 1, 2, 3}}, points).has_value());
  EXPECT_THROW((void)normal(Triangle{{0, 1, 7}}, points), std::out_of_range);
}

struct ContainCase {
  std::string name;
  Point point;
  bool inside;
};

TEST(Primitives, TetrahedronContainment) {
  // det(p1 - p0, p2 - p0, p3 - p0) < 0: the face planes look inwards.
  const std::array<Point, 4> corners = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
  ASSERT_LT(determinant(corners[0], corners[1], corners[2], corners[3]), 0);
  const std::array<Point, 4> swapped = {corners[0], corners[2], corners[1], corners[3]};
  const std::vector<ContainCase> cases = {
      {"interior", {0.1, 0.1, 0.1}, true},
      {"corner", {0, 1, 0}, true},
      {"on a face", {0.2, 0.2, 0}, true},
      {"on an edge", {0.5, 0.5, 0}, true},
      {"just off a face within tolerance", {0.2, 0.2, -1e-17}, true},
      {"just off a face", {0.2, 0.2, -1e-9}, false},
      {"outside", {1, 1, 1}, false},
      {"beyond the slanted face", {0.4, 0.4, 0.4}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tetrahedron::contains_point(corners, c.point), c.inside);
    EXPECT_EQ(Tetrahedron::contains_point(swapped, c.point), false);
  }
}

TEST(Primitives, DegenerateTetrahedronHasNoAnswer) {
  const Point p{0.1, 0.1, 0.1};
  const std::vector<std::pair<std::string, std::array<Point, 4>>> degenerate = {
      {"two equal corners", {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}},
      {"three collinear corners", {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}}}},
  };
  for (const auto& [name, corners] : degenerate) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Tetrahedron::contains_point(corners, p), std::nullopt);
  }
  // Four coplanar corners in general position: every face plane exists.
  const std::array<Point, 4> flat = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}};
  EXPECT_TRUE(Tetrahedron::contains_point(flat, p).has_value());
  const std::array<Point, 3> three = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}};
  EXPECT_THROW((void)Tetrahedron::contains_point(three, p), std::out_of_range);
}

struct SplitCase {
  bool six;
  std::vector<std::array<std::uint64_t, 4>> corner_positions;
};

TEST(Primitives, CuboidSplitsFillTheCellWithNegativelyOrientedTetrahedra) {
  const std::vector<SplitCase> cases = {
      {true, {{0, 1, 5, 7}, {0, 5, 4, 7}, {0, 2, 3, 7}, {0, 3, 1, 7}, {0, 4, 6, 7}, {0, 6, 2, 7}}},
      {false, {{0, 2, 3, 6}, {3, 6, 5, 0}, {0, 4, 6, 5}, {6, 5, 7, 3}, {0, 3, 1, 5}}},
  };
  // Cells with right-handed axes: the unit cube and a sheared, stretched one.
  const std::vector<std::array<Vec3, 3>> cells = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                                                  {{{2, 0.5, 0}, {0.25, 3, 0}, {0.5, 0.5, 4}}}};
  // Corner c sits at node (bit 0, bit 1, bit 2) of c; the mesh's vertex ids
  // are 10 + c so that the split visibly maps positions to ids.
  const std::array<std::uint64_t, 8> ids = {10, 11, 12, 13, 14, 15, 16, 17};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.six ? "six" : "five");
    const auto tetras = Tetrahedron::split_cuboid_into_tetras(ids, c.six);
    ASSERT_EQ(tetras.size(), c.corner_positions.size());
    for (std::size_t t = 0; t < tetras.size(); ++t) {
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(tetras[t].vertices[i], 10 + c.corner_positions[t][i]);
    }
    for (const auto& axes : cells) {
      std::vector<Point> points(18);
      for (std::uint64_t n = 0; n < 8; ++n) {
        Point p{0, 0, 0};
        if ((n & 1) != 0) p = p + axes[0];
        if ((n & 2) != 0) p = p + axes[1];
        if ((n & 4) != 0) p = p + axes[2];
        points[10 + n] = p;
      }
      const double cell_volume = dot(cross(axes[0], axes[1]), axes[2]);
      double volume = 0;
      for (const auto& tetra : tetras) {
        const double det = determinant(points[tetra.vertices[0]], points[tetra.vertices[1]], points[tetra.vertices[2]],
                                       points[tetra.vertices[3]]);
        EXPECT_LT(det, 0);
        volume += -det / 6;
      }
      EXPECT_NEAR(volume, cell_volume, 1e-12);
      // Every sample of the cell lies in at least one of its tetrahedra.
      for (int s = 1; s < 8; ++s) {
        for (int t = 1; t < 8; ++t) {
          for (int u = 1; u < 8; ++u) {
            const Point sample = ((Point{0, 0, 0} + axes[0] * (s / 8.0)) + axes[1] * (t / 8.0)) + axes[2] * (u / 8.0);
            bool found = false;
            for (const auto& tetra : tetras) {
              const std::array<Point, 4> corners = {points[tetra.vertices[0]], points[tetra.vertices[1]],
                                                    points[tetra.vertices[2]], points[tetra.vertices[3]]};
              found = found || Tetrahedron::contains_point(corners, sample).value_or(false);
            }
            EXPECT_TRUE(found) << s << " " << t << " " << u;
          }
        }
      }
    }
  }
  const std::array<std::uint64_t, 7> seven{};
  EXPECT_THROW((void)Tetrahedron::split_cuboid_into_tetras(seven, true), std::out_of_range);
}

TEST(Primitives, DebugForms) {
  EXPECT_EQ(debug_string(Triangle{{0, 1, 2}}), "Triangle { vertices: [0, 1, 2] }");
  EXPECT_EQ(debug_string(LineSegment{{4, 5}}), "LineSegment { vertices: [4, 5] }");
  EXPECT_EQ(debug_string(Tetrahedron{{0, 1, 2, 3}}), "Tetrahedron { vertices: [0, 1, 2, 3] }");
}

}  // namespace
}  // namespace qvo::geometry
