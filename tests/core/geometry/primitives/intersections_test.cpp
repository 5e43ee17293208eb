// Segments, triangles and tetrahedra cut by planes and rays, and the lists
// of distinct cut points.
#include "core/geometry/primitives/intersections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const Plane kGround{{0, 0, 1}, 0};  // z = 0, normal up

// The corner tetrahedron: a at the origin, b, c, d on the axes.
const Tetrahedron3 kCorner{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(Intersections, SegmentPlane) {
  using R = SegmentPlaneIntersection;
  struct Case {
    const char* name;
    Segment3 segment;
    R expected;
  };
  const std::vector<Case> cases = {
      {"origin on the plane", {{0, 0, 0}, {1, 1, 5}}, {R::Point{{0, 0, 0}}}},
      {"destination on the plane", {{1, 1, 5}, {2, 2, -1e-16}}, {R::Point{{2, 2, -1e-16}}}},
      {"both ends on the plane", {{0, 0, 1e-16}, {3, 3, -1e-16}}, {R::InPlane{}}},
      {"same side wins over near zero", {{0, 0, 1e-17}, {0, 0, 5}}, {R::None{}}},
      {"both below", {{0, 0, -1}, {0, 0, -5}}, {R::None{}}},
      {"crossing", {{0, 0, -1}, {2, 4, 3}}, {R::Point{{0.5, 1, 0}}}},
      {"NaN", {{0, 0, -1}, {kNaN, 4, 3}}, {R::None{}}},
      {"infinite", {{0, 0, -1}, {2, 4, std::numeric_limits<double>::infinity()}}, {R::None{}}},
  };
  for (const auto& c : cases) EXPECT_EQ(intersection(c.segment, kGround), c.expected) << c.name;
}

TEST(Intersections, TrianglePlane) {
  using R = TrianglePlaneIntersection;
  struct Case {
    const char* name;
    Triangle3 triangle;
    R expected;
  };
  const Point across{1, 0.5, 0};  // where the plane crosses the edge (1,0,1)-(1,1,-1)
  const std::vector<Case> cases = {
      {"in the plane", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {R::Triangle{}}},
      {"touching corner a", {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}}, {R::Point{{0, 0, 0}}}},
      {"through a and across bc", {{0, 0, 0}, {1, 0, 1}, {1, 1, -1}}, {R::Segment{{Point{0, 0, 0}, across}}}},
      {"through b and across ac", {{1, 0, 1}, {0, 0, 0}, {1, 1, -1}}, {R::Segment{{Point{0, 0, 0}, across}}}},
      {"through c and across ab", {{1, 0, 1}, {1, 1, -1}, {0, 0, 0}}, {R::Segment{{across, Point{0, 0, 0}}}}},
      {"cut across two edges", {{0, 0, -1}, {2, 0, 1}, {0, 2, 1}}, {R::Segment{{Point{1, 0, 0}, Point{0, 1, 0}}}}},
      {"above", {{0, 0, 1}, {1, 0, 1}, {0, 1, 2}}, {R::None{}}},
      {"NaN corner", {{0, 0, 0}, {1, 0, 0}, {kNaN, 1, 0}}, {R::None{}}},
  };
  for (const auto& c : cases) EXPECT_EQ(intersection(c.triangle, kGround), c.expected) << c.name;
}

TEST(Intersections, TetrahedronPlane) {
  using R = TetrahedronPlaneIntersection;
  struct Case {
    const char* name;
    Tetrahedron3 tetrahedron;
    Plane plane;
    R expected;
  };
  const std::vector<Case> cases = {
      {"touching d", kCorner, {{0, 0, 1}, -1}, {R::Point{{0, 0, 1}}}},
      {"containing the edge ab",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}},
       kGround,
       {R::Segment{{Point{0, 0, 0}, Point{1, 0, 0}}}}},
      {"containing the face abc", kCorner, kGround, {R::Triangle{{Point{0, 0, 0}, Point{1, 0, 0}, Point{0, 1, 0}}}}},
      {"across three edges",
       kCorner,
       {{0, 0, 1}, -0.5},
       {R::Triangle{{Point{0, 0, 0.5}, Point{0.5, 0, 0.5}, Point{0, 0.5, 0.5}}}}},
      // Crossings in edge order: (a,c) (0,1,0), (a,d) (0.5,0.5,0), (b,c)
      // (1,1,0), (b,d) (2,0.5,0); counter-clockwise from the first.
      {"across four edges",
       {{0, 0, -1}, {2, 0, -1}, {0, 2, 1}, {2, 2, 3}},
       kGround,
       {R::Quadrilateral{{Point{0, 1, 0}, Point{0.5, 0.5, 0}, Point{2, 0.5, 0}, Point{1, 1, 0}}}}},
      {"the same seen from below",
       {{0, 0, -1}, {2, 0, -1}, {0, 2, 1}, {2, 2, 3}},
       {{0, 0, -1}, 0},
       {R::Quadrilateral{{Point{0, 1, 0}, Point{1, 1, 0}, Point{2, 0.5, 0}, Point{0.5, 0.5, 0}}}}},
      {"missing", kCorner, {{0, 0, 1}, -2}, {R::None{}}},
      {"NaN plane", kCorner, {{0, 0, kNaN}, 0}, {R::None{}}},
  };
  for (const auto& c : cases) EXPECT_EQ(intersection(c.tetrahedron, c.plane), c.expected) << c.name;
}

TEST(Intersections, FlatTetrahedronKeepsAllFourPoints) {
  // Four collinear corners in the plane: the sort keys around the centroid
  // are partly undefined, the four points must all be there.
  const Tetrahedron3 flat{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  const auto result = intersection(flat, kGround);
  const auto* quad = std::get_if<TetrahedronPlaneIntersection::Quadrilateral>(&result.value);
  ASSERT_NE(quad, nullptr);
  std::vector<Point> points(quad->points.begin(), quad->points.end());
  std::sort(points.begin(), points.end(), XyzOrder{});
  EXPECT_EQ(points, (std::vector<Point>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(quad->points[0], (Point{0, 0, 0}));
}

TEST(Intersections, QuadrilateralCornerAtARightAngle) {
  // A flat tetrahedron in the plane gives its corners in order. Seen from
  // the centroid (the origin) the corners lie at 0, 45, 90 and 225 degrees;
  // the third's cosine term is -1e-300, which is -0 as a 32-bit float: it
  // still sorts after the 45-degree corner, as the walk around needs.
  const Tetrahedron3 flat{{1, 0, 0}, {-1e-300, 1, 0}, {1, 1, 0}, {-2, -2, 0}};
  const auto result = intersection(flat, kGround);
  EXPECT_EQ(result, (TetrahedronPlaneIntersection{TetrahedronPlaneIntersection::Quadrilateral{
                        {Point{1, 0, 0}, Point{1, 1, 0}, Point{-1e-300, 1, 0}, Point{-2, -2, 0}}}}));
}

TEST(Intersections, TetrahedronRay) {
  using R = TetrahedronRayIntersection;
  struct Case {
    const char* name;
    Tetrahedron3 tetrahedron;
    Ray3 ray;
    R expected;
  };
  const std::vector<Case> cases = {
      {"on a face, pointing out", kCorner, {{0.25, 0.25, 0}, {0, 0, -1}}, {R::Point{{0.25, 0.25, 0}}}},
      {"touching the corner d", kCorner, {{-1, 0, 1}, {1, 0, 0}}, {R::Point{{0, 0, 1}}}},
      {"missing", kCorner, {{2, 2, 2}, {1, 0, 0}}, {R::None{}}},
      {"pointing away", kCorner, {{-1, 0.1, 0.1}, {-1, 0, 0}}, {R::None{}}},
      {"parallel outside a face", kCorner, {{0.1, 0.1, -1}, {1, 0, 0}}, {R::None{}}},
      {"three collinear corners",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}},
       {{0.1, 0.1, 0.1}, {1, 0, 0}},
       {R::None{}}},
      {"NaN direction", kCorner, {{0.1, 0.1, 0.1}, {kNaN, 0, 0}}, {R::None{}}},
  };
  for (const auto& c : cases) EXPECT_EQ(intersection(c.tetrahedron, c.ray), c.expected) << c.name;

  // From inside: the origin, then the exit through x + y + z = 1.
  struct Crossing {
    const char* name;
    Ray3 ray;
    Point entry;
    Point exit;
  };
  const std::vector<Crossing> crossings = {
      {"from inside", {{0.1, 0.1, 0.1}, {1, 0, 0}}, {0.1, 0.1, 0.1}, {0.8, 0.1, 0.1}},
      {"from outside", {{-1, 0.1, 0.1}, {2, 0, 0}}, {0, 0.1, 0.1}, {0.8, 0.1, 0.1}},
  };
  for (const auto& c : crossings) {
    const auto result = intersection(kCorner, c.ray);
    const auto* segment = std::get_if<R::Segment>(&result.value);
    ASSERT_NE(segment, nullptr) << c.name;
    EXPECT_TRUE(approx_eq(segment->points[0], c.entry)) << c.name << " " << debug_string(segment->points[0]);
    EXPECT_TRUE(approx_eq(segment->points[1], c.exit)) << c.name << " " << debug_string(segment->points[1]);
  }
  const auto inside = intersection(kCorner, Ray3{{0.1, 0.1, 0.1}, {1, 0, 0}});
  EXPECT_EQ(std::get<R::Segment>(inside.value).points[0], (Point{0.1, 0.1, 0.1}));
}

TEST(Intersections, TriangleRay) {
  const Triangle3 triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  struct Case {
    const char* name;
    Ray3 ray;
    std::optional<Point> expected;
  };
  const std::vector<Case> cases = {
      {"inside", {{0.25, 0.25, 1}, {0, 0, -1}}, Point{0.25, 0.25, 0}},
      {"on an edge", {{0.5, 0.5, 2}, {0, 0, -2}}, Point{0.5, 0.5, 0}},
      {"at a corner", {{0, 0, 1}, {0, 0, -1}}, Point{0, 0, 0}},
      {"starting on the triangle", {{0.2, 0.3, 0}, {0, 0, 1}}, Point{0.2, 0.3, 0}},
      {"pointing away", {{0.25, 0.25, 1}, {0, 0, 1}}, std::nullopt},
      {"parallel", {{0.25, 0.25, 1}, {1, 0, 0}}, std::nullopt},
      {"beside it", {{0.75, 0.75, 1}, {0, 0, -1}}, std::nullopt},
      {"NaN origin", {{kNaN, 0.25, 1}, {0, 0, -1}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(intersection(triangle, c.ray), c.expected) << c.name;
}

TEST(Intersections, PointLists) {
  std::vector<Point> points{{0, 0, 0}, {1, 2, 3}};
  insert_new_point(points, {1e-17, -1e-17, 1e-17});
  insert_new_point(points, {std::nextafter(std::nextafter(1.0, 2.0), 2.0), 2, 3});  // two units in the last place
  EXPECT_EQ(points.size(), 2u);
  insert_new_point(points, {1 + 1e-15, 2, 3});
  EXPECT_EQ(points.size(), 3u);
  insert_new_point(points, {kNaN, 0, 0});
  insert_new_point(points, {kNaN, 0, 0});  // NaN is the same as nothing
  EXPECT_EQ(points.size(), 5u);

  std::vector<Point> cut;
  insert_plane_segment_isec_result(cut, kGround, {{1, 0, 0}, {2, 0, 0}});  // in the plane
  insert_plane_segment_isec_result(cut, kGround, {{2, 0, 0}, {2, 0, 5}});  // its known end
  insert_plane_segment_isec_result(cut, kGround, {{0, 0, 1}, {0, 0, 5}});  // nothing
  insert_plane_segment_isec_result(cut, kGround, {{0, 0, -1}, {0, 0, 1}});
  EXPECT_EQ(cut, (std::vector<Point>{{1, 0, 0}, {2, 0, 0}, {0, 0, 0}}));
}

}  // namespace
}  // namespace qvo::geometry
