// Two-dimensional checks: point against ring, edge against edge, box
// against ring, lowest point and direction, and point or segment against a
// 3-D triangle.
#include "core/geometry/primitives/checks_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace qvo::geometry::checks {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const std::vector<Point2> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<Point2> kClosedSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

TEST(PointInRing, ClassificationTable) {
  // A concave ring (an L) besides the square: the notch is outside.
  const std::vector<Point2> ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  struct Case {
    const std::vector<Point2>* ring;
    Point2 p;
    RingPosition position;
  };
  const std::vector<Case> cases = {
      {&kSquare, {0, 0}, RingPosition::Vertex},       {&kSquare, {1, 1}, RingPosition::Vertex},
      {&kSquare, {0.5, 0}, RingPosition::Edge},       {&kSquare, {1, 0.5}, RingPosition::Edge},
      {&kSquare, {0, 0.5}, RingPosition::Edge},       {&kSquare, {0.5, 1}, RingPosition::Edge},
      {&kSquare, {0.5, 0.5}, RingPosition::Inside},   {&kSquare, {1.5, 0.5}, RingPosition::Outside},
      {&kSquare, {-0.5, 0.5}, RingPosition::Outside}, {&kSquare, {0.5, 2}, RingPosition::Outside},
      {&kSquare, {kNaN, 0.5}, RingPosition::Outside}, {&kSquare, {0.5, kNaN}, RingPosition::Outside},
      {&ell, {1.5, 1.5}, RingPosition::Outside},      {&ell, {0.5, 1.5}, RingPosition::Inside},
      {&ell, {1.5, 1}, RingPosition::Edge},           {&ell, {1, 1}, RingPosition::Vertex},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(point_in_polygon_calculations(*c.ring, c.p.x, c.p.y), c.position) << debug_string(c.p);
    // The same answers for a ring that repeats its first point.
    if (c.ring == &kSquare) {
      EXPECT_EQ(point_in_polygon_calculations(kClosedSquare, c.p.x, c.p.y), c.position) << debug_string(c.p);
    }
    const bool on_or_in = c.position != RingPosition::Outside;
    EXPECT_EQ(point_in_polygon(c.p, *c.ring), on_or_in) << debug_string(c.p);
    EXPECT_EQ(point_strictly_in_polygon(c.p, *c.ring), c.position == RingPosition::Inside) << debug_string(c.p);
  }
}

TEST(PointInRing, FewerThanThreePoints) {
  const std::vector<Point2> two = {{0, 0}, {1, 1}};
  EXPECT_EQ(point_in_polygon_calculations(two, 0, 0), RingPosition::Outside);
  EXPECT_FALSE(point_in_polygon({1, 1}, two));
  EXPECT_FALSE(point_in_polygon({0, 0}, std::vector<Point2>{}));
}

TEST(Edges, IntersectionTable) {
  struct Case {
    const char* name;
    Point2 p1, p2, q1, q2;
    bool touching, strict, alternate;
  };
  const std::vector<Case> cases = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true, true},
      {"meeting at an end point", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true, false, false},
      {"end point on the other edge", {0, 0}, {2, 0}, {1, 0}, {1, 1}, true, false, false},
      {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, false, false},
      {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, false, false},
      {"apart", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, false, false},
      {"within the orientation tolerance", {0, 0}, {1, 0}, {0.5, -1e-7}, {0.5, 1}, true, true, false},
      {"beyond the orientation tolerance", {0, 0}, {1, 0}, {0.5, -1e-5}, {0.5, 1}, true, true, true},
      {"NaN", {0, 0}, {2, 2}, {0, 2}, {kNaN, 0}, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edges_intersect(c.p1, c.p2, c.q1, c.q2), c.touching) << c.name;
    EXPECT_EQ(edges_intersect_strictly(c.p1, c.p2, c.q1, c.q2), c.strict) << c.name;
    EXPECT_EQ(edges_intersect_strictly_alternate(c.p1, c.p2, c.q1, c.q2), c.alternate) << c.name;
    // The order of the edges and of their ends does not matter.
    EXPECT_EQ(edges_intersect(c.q2, c.q1, c.p1, c.p2), c.touching) << c.name;
    EXPECT_EQ(edges_intersect_strictly(c.q1, c.q2, c.p2, c.p1), c.strict) << c.name;
  }
}

TEST(BoxAgainstRing, Table) {
  const std::vector<Point2> big = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  // A U-shaped ring: its opening (4..6 in x, above y = 2) is outside.
  const std::vector<Point2> u_ring = {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 2}, {4, 2}, {4, 10}, {0, 10}, {0, 0}};
  const BoundingBox inside{{2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 5}};
  const BoundingBox across_edge{{8, 2, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, 5}};
  const BoundingBox outside{{20, 20, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const BoundingBox around{{-5, -5, 0}, {20, 0, 0}, {0, 20, 0}, {0, 0, 1}};
  // Spanning the opening of the U: every corner in the ring, yet the ring
  // crosses its bottom edges.
  const BoundingBox over_opening{{3, 5, 0}, {4, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // A rotated box (a diamond around (5, 5)) inside the big ring.
  const double s = std::sqrt(0.5);
  const BoundingBox diamond{{5, 3, 0}, {2 * s, 2 * s, 0}, {-2 * s, 2 * s, 0}, {0, 0, 1}};
  struct Case {
    const char* name;
    BoundingBox box;
    const std::vector<Point2>* ring;
    HeightRange heights;
    bool in, meets;
  };
  const std::vector<Case> cases = {
      {"inside", inside, &big, std::nullopt, true, true},
      {"outside a small ring", inside, &kSquare, std::nullopt, false, false},
      {"inside within the heights", inside, &big, std::pair{-1.0, 6.0}, true, true},
      {"footprint inside, z leaving the heights", inside, &big, std::pair{1.0, 6.0}, false, true},
      {"z beyond the heights", inside, &big, std::pair{6.0, 8.0}, false, false},
      {"across an edge", across_edge, &big, std::nullopt, false, true},
      {"outside", outside, &big, std::nullopt, false, false},
      {"around the ring", around, &big, std::nullopt, false, true},
      {"over the opening", over_opening, &u_ring, std::nullopt, false, true},
      {"rotated, inside", diamond, &big, std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(box_in_polygon(c.box, *c.ring, c.heights), c.in) << c.name;
    EXPECT_EQ(box_intersects_polygon(c.box, *c.ring, c.heights), c.meets) << c.name;
  }
  EXPECT_FALSE(box_in_polygon(inside, std::vector<Point2>{}, std::nullopt));
  EXPECT_FALSE(box_intersects_polygon(inside, std::vector<Point2>{}, std::nullopt));
}

TEST(BoxAgainstRing, EdgeThroughTheBox) {
  // A two-point ring holds nothing, but its one edge runs through the box:
  // neither corner test nor ring point finds it, the edge test does.
  const BoundingBox cube{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const std::vector<Point2> line = {{-1, 0.5}, {2, 0.5}};
  EXPECT_TRUE(box_intersects_polygon(cube, line, std::nullopt));
  EXPECT_FALSE(box_in_polygon(cube, line, std::nullopt));
  const std::vector<Point2> beside = {{-1, 1.5}, {2, 1.5}};
  EXPECT_FALSE(box_intersects_polygon(cube, beside, std::nullopt));
}

TEST(Checks, LowestPointAndDirection) {
  EXPECT_EQ(find_min_y_point_index(std::vector<Point2>{{3, 1}, {0, 0}, {5, 0}}), 1U);
  EXPECT_EQ(find_min_y_point_index(std::vector<Point2>{}), std::nullopt);
  EXPECT_EQ(find_min_y_point_index(std::vector<Point2>{{0, kNaN}, {1, std::numeric_limits<double>::max()}}),
            std::nullopt);
  EXPECT_EQ(find_min_y_point_index(std::vector<Point2>{{0, kNaN}, {1, 2}}), 1U);

  EXPECT_EQ(angle_between_2d_points({0, 1}, {0, 0}), std::numbers::pi / 2);
  EXPECT_EQ(angle_between_2d_points({-1, 0}, {0, 0}), std::numbers::pi);
  EXPECT_DOUBLE_EQ(angle_between_2d_points({1, 1}, {2, 2}), -3 * std::numbers::pi / 4);
}

TEST(TriangleChecks, BarycentricCoordinates) {
  const Triangle3 flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const Triangle3 upright{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};  // in the x-z plane
  const Triangle3 side{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};     // in the y-z plane
  struct Case {
    Point p;
    const Triangle3* triangle;
    BarycentricCoordinates expected;
  };
  const std::vector<Case> cases = {
      {{0.25, 0.5, 0}, &flat, {0.25, 0.25, 0.5}},
      {{0.25, 0.5, 7}, &flat, {0.25, 0.25, 0.5}},  // projected onto the plane
      {{0, 0, 0}, &flat, {1, 0, 0}},
      {{0.25, 0, 0.5}, &upright, {0.25, 0.25, 0.5}},
      {{0, 0.25, 0.5}, &side, {0.25, 0.25, 0.5}},
      {{2, 2, 0}, &flat, {-3, 2, 2}},
  };
  for (const auto& c : cases) {
    const auto dot = calculate_barycentric_coordinates_with_dot_product(c.p, *c.triangle);
    const auto area = calculate_barycentric_coordinates_with_area(c.p, *c.triangle);
    for (const auto& got : {dot, area}) {
      EXPECT_NEAR(got.u, c.expected.u, 1e-15) << debug_string(c.p);
      EXPECT_NEAR(got.v, c.expected.v, 1e-15) << debug_string(c.p);
      EXPECT_NEAR(got.w, c.expected.w, 1e-15) << debug_string(c.p);
    }
  }
  const Triangle3 degenerate{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  EXPECT_FALSE(std::isfinite(calculate_barycentric_coordinates_with_dot_product({0, 0, 0}, degenerate).v));
}

TEST(TriangleChecks, PointInTriangle) {
  const Triangle3 flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  struct Case {
    Point p;
    bool inside;
  };
  const std::vector<Case> cases = {
      {{0.5, 0.5, 0}, true},  // on the hypotenuse
      {{0.2, 0.2, 5}, true},  // the projection lies inside
      {{0, 0, 0}, true},       {{1, 0, 0}, true},       {{0.6, 0.6, 0}, false},
      {{-0.1, 0.5, 0}, false}, {{kNaN, 0.5, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(point_in_triangle(c.p, flat), c.inside) << debug_string(c.p);
    EXPECT_EQ(point_in_triangle_alternative(c.p, flat), c.inside) << debug_string(c.p);
  }
  EXPECT_FALSE(point_in_triangle({0, 0, 0}, Triangle3{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
}

TEST(TriangleChecks, SegmentIntersectionTable) {
  const Triangle3 flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  struct Case {
    const char* name;
    Point p, q;
    std::optional<Point> expected;
  };
  const std::vector<Case> cases = {
      {"crossing downwards", {0.2, 0.2, 1}, {0.2, 0.2, -1}, Point{0.2, 0.2, 0}},
      {"crossing upwards", {0.2, 0.2, -1}, {0.2, 0.2, 1}, Point{0.2, 0.2, 0}},
      {"stopping short", {0.2, 0.2, 1}, {0.2, 0.2, 0.5}, std::nullopt},
      {"beside the triangle", {2, 2, 1}, {2, 2, -1}, std::nullopt},
      {"parallel above", {0.1, 0.1, 1}, {0.5, 0.2, 1}, std::nullopt},
      {"in the plane", {0.1, 0.1, 0}, {0.5, 0.2, 0}, std::nullopt},
      {"ending on the triangle", {0.25, 0.25, 2}, {0.25, 0.25, 0}, Point{0.25, 0.25, 0}},
      {"through an edge", {0.5, 0, 1}, {0.5, 0, -1}, Point{0.5, 0, 0}},
      {"through a corner", {0, 1, -3}, {0, 1, 1}, Point{0, 1, 0}},
  };
  for (const auto& c : cases) {
    const auto got = segment_triangle_intersection(c.p, c.q, flat);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.name << ": " << debug_string(*got);
    }
  }
}

}  // namespace
}  // namespace qvo::geometry::checks
