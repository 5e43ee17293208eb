// Planes: constructors, side test, orientation, ray and box intersection,
// and the plane sets of line strings and rectangles.
#include "core/geometry/primitives/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Plane kGround{{0, 0, 1}, 0};  // z = 0

TEST(Plane, SideTable) {
  struct Case {
    double z;
    PlaneSide side;
  };
  const std::vector<Case> cases = {
      {0, PlaneSide::On},        {1e-16, PlaneSide::On},
      {-1e-16, PlaneSide::On},   {2.220446049250313e-16, PlaneSide::On},
      {1e-15, PlaneSide::Above}, {-1e-15, PlaneSide::Below},
      {kNaN, PlaneSide::Above},  {-5, PlaneSide::Below},
  };
  for (const auto& c : cases) EXPECT_EQ(kGround.side({3, 4, c.z}), c.side) << c.z;
}

TEST(Plane, FromPoints) {
  const Point o{0, 0, 0};
  EXPECT_FALSE(Plane::from_points(o, {1, 1, 1}, {2, 2, 2}));  // collinear
  EXPECT_FALSE(Plane::from_points({1, 2, 3}, {1, 2, 3}, {1, 2, 3}));
  EXPECT_FALSE(Plane::from_points(o, {1e-9, 0, 0}, {0, 1e-9, 0}));  // normal below the machine epsilon

  const auto plane = Plane::from_points(o, {1, 0, 0}, {0, 1, 0});
  ASSERT_TRUE(plane);
  EXPECT_EQ(plane->normal, (Vec3{0, 0, 1}));
  EXPECT_EQ(plane->d, 0.0);
  EXPECT_FALSE(std::signbit(plane->d));

  // The right-hand rule over p1 -> p2 -> p3, and the offset.
  const auto reversed = Plane::from_points({0, 0, 2}, {0, 1, 2}, {1, 0, 2});
  ASSERT_TRUE(reversed);
  EXPECT_EQ(reversed->normal, (Vec3{0, 0, -1}));
  EXPECT_EQ(reversed->d, 2.0);
}

TEST(Plane, FromSegmentAndThirdCoordinate) {
  // The normal points to the right of the direction of travel.
  const Plane east = Plane::from_segment_2d({{0, 3}, {2, 3}});
  EXPECT_EQ(east.normal, (Vec3{0, -1, 0}));
  EXPECT_EQ(east.d, 3.0);
  EXPECT_EQ(east.side({1, 0, 0}), PlaneSide::Above);
  EXPECT_FALSE(std::isfinite(Plane::from_segment_2d({{1, 1}, {1, 1}}).normal.u));

  const auto tilted = Plane::from_points({0, 0, 0}, {1, 0, 1}, {0, 1, 0});  // z = x
  ASSERT_TRUE(tilted);
  EXPECT_EQ(tilted->get_third_coordinate(2, 5), (Point{2, 5, 2}));
  EXPECT_FALSE(std::isfinite(east.get_third_coordinate(1, 1).z));
}

TEST(Plane, Orient) {
  const Plane high{{0, 0, 1}, -2};  // z = 2
  EXPECT_EQ(high.orient({0, 0, 2 + 1e-15}), (Plane{{0, 0, -1}, 2}));
  EXPECT_EQ(kGround.orient({0, 0, 1e-17}), kGround);
  EXPECT_EQ(kGround.orient({0, 0, -1}), kGround);
  const Plane flipped = kGround.orient({0, 0, 1});
  EXPECT_EQ(flipped, (Plane{{0, 0, -1}, 0}));
  EXPECT_FALSE(std::signbit(flipped.normal.u));  // 0 - 0 stays +0
  EXPECT_NE(flipped.side({0, 0, 1}), PlaneSide::Above);
}

TEST(Plane, RayIntersection) {
  // The whole line of the ray counts: the point lies behind the origin.
  EXPECT_EQ(kGround.ray_intersection({{0, 0, 1}, {0, 0, 1}}), (Point{0, 0, 0}));
  EXPECT_EQ(kGround.ray_intersection({{1, 2, 4}, {0, 0, -2}}), (Point{1, 2, 0}));
  EXPECT_FALSE(kGround.ray_intersection({{0, 0, 1}, {1, 0, 0}}));
  // Only an exactly parallel direction has no point.
  EXPECT_TRUE(kGround.ray_intersection({{0, 0, 1}, {1, 0, 1e-300}}));
}

TEST(Plane, MeetsBox) {
  const BoundingBox cube{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  struct Case {
    Plane plane;
    bool meets;
  };
  // The normal (1, 1, 1) keeps every number exact; the test does not need
  // a unit normal.
  const std::vector<Case> cases = {
      {{{1, 1, 1}, -3}, true},           // through the corner (1, 1, 1) only
      {{{1, 1, 1}, -3.0000001}, false},  // just beyond it
      {{{1, 1, 1}, 0}, true},            // through the corner o
      {{{0, 0, 1}, -0.5}, true},        {{{0, 0, 1}, 1}, false}, {{{0, 0, 1}, -1}, true},  // the top face
  };
  for (const auto& c : cases) EXPECT_EQ(is_intersecting(c.plane, cube), c.meets) << debug_string(c.plane);

  const double s = std::sqrt(0.5);
  const BoundingBox rotated{{0, 0, 0}, {s, s, 0}, {-s, s, 0}, {0, 0, 1}};
  EXPECT_TRUE(is_intersecting(Plane{{0, 1, 0}, -1.4}, rotated));  // y = 1.4 < 2s
  EXPECT_FALSE(is_intersecting(Plane{{0, 1, 0}, -1.5}, rotated));
}

TEST(Planes, VerticalPlanesFromLineString) {
  const BoundingBox box{{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const std::vector<Point2> line = {{0, 0}, {1, 0}, {1, 0}, {1, 2}};
  const Planes planes = Planes::vertical_planes_from_2d_linestring(line, box);
  EXPECT_EQ(planes.bbox, box);
  // The repeated point has no plane of its own and is skipped.
  ASSERT_EQ(planes.planes.size(), 2U);
  EXPECT_EQ(planes.planes[0], (Plane{{0, -1, 0}, 0}));
  EXPECT_EQ(planes.planes[1], (Plane{{1, 0, 0}, -1}));
  EXPECT_TRUE(Planes::vertical_planes_from_2d_linestring(std::vector<Point2>{{1, 1}}, box).planes.empty());
  EXPECT_TRUE(Planes::vertical_planes_from_2d_linestring({}, box).planes.empty());
}

TEST(Planes, HorizontalPlaneAndRectangleHalfSpaces) {
  const Rectangle2 rectangle{{{0, 0}, {1, 0}}, 1};
  const BoundingBox box{};
  const Planes level = Planes::horizontal_plane_from_rectangle_with_height(rectangle, box, 7.5);
  ASSERT_EQ(level.planes.size(), 1U);
  EXPECT_EQ(level.planes[0], (Plane{{0, 0, 1}, -7.5}));
  EXPECT_EQ(level.planes[0].side({0, 0, 8}), PlaneSide::Above);

  const auto halves = half_spaces_3(rectangle);
  for (const Plane& p : halves) {
    EXPECT_EQ(p.normal.w, 0.0);
    EXPECT_LT(p.side_value({0.5, 0.5, 100}), 0) << debug_string(p);
  }
  // Outside across the second edge (c1 -> c2) only.
  EXPECT_GT(halves[1].side_value({1.5, 0.5, 0}), 0);
  EXPECT_LT(halves[0].side_value({1.5, 0.5, 0}), 0);
}

}  // namespace
}  // namespace qvo::geometry
