// Rays against boxes, 2-D segments, rectangles, intervals and the bridge
// forms of rays, segments and rectangles.
#include "core/geometry/primitives/primitives_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/primitives/ray.h"

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kS = std::sqrt(0.5);

const BoundingBox kCube{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The unit cube turned 45 degrees about z: a diamond with corners (0, 0),
// (s, s), (0, 2s), (-s, s) in the plane.
const BoundingBox kDiamond{{0, 0, 0}, {kS, kS, 0}, {-kS, kS, 0}, {0, 0, 1}};
// The same diamond, flat at z = 0.
const BoundingBox kFlatDiamond{{0, 0, 0}, {kS, kS, 0}, {-kS, kS, 0}, {0, 0, 0}};

TEST(Ray3, BoxSlabTable) {
  using Range = std::optional<std::pair<double, double>>;
  struct Case {
    const char* name;
    Ray3 ray;
    const BoundingBox* box;
    Range expected;
  };
  const std::vector<Case> cases = {
      {"through", {{-1, 0.5, 0.5}, {1, 0, 0}}, &kCube, std::pair{1.0, 2.0}},
      {"unnormalised direction", {{-1, 0.5, 0.5}, {2, 0, 0}}, &kCube, std::pair{0.5, 1.0}},
      {"starts inside", {{0.5, 0.5, 0.5}, {1, 0, 0}}, &kCube, std::pair{0.0, 0.5}},
      {"starts inside, still",
       {{0.5, 0.5, 0.5}, {0, 0, 0}},
       &kCube,
       std::pair{0.0, std::numeric_limits<double>::max()}},
      {"parallel outside the slab", {{-1, 2, 0.5}, {1, 0, 0}}, &kCube, std::nullopt},
      {"parallel on the slab's end", {{-1, 1, 0.5}, {1, 0, 0}}, &kCube, std::pair{1.0, 2.0}},
      {"pointing away", {{2, 0.5, 0.5}, {1, 0, 0}}, &kCube, std::nullopt},
      {"passing by", {{-1, -1, 0.5}, {1, 3, 0}}, &kCube, std::nullopt},
      {"NaN direction", {{-1, 0.5, 0.5}, {kNaN, 0, 0}}, &kCube, std::nullopt},
      {"NaN origin", {{kNaN, 0.5, 0.5}, {1, 0, 0}}, &kCube, std::nullopt},
      {"rotated, outside", {{2, -5, 0.5}, {0, 1, 0}}, &kDiamond, std::nullopt},
      {"flat rotated box, crossing it", {{0, 0.7, 5}, {0, 0, -1}}, &kFlatDiamond, std::pair{5.0, 5.0}},
      {"flat rotated box, passing above it", {{-3, 0.7, 5}, {1, 0, 0}}, &kFlatDiamond, std::nullopt},
  };
  for (const auto& c : cases) {
    const Range got = bbox_intersection_inner(c.ray, *c.box);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_NEAR(got->first, c.expected->first, 1e-12) << c.name;
      EXPECT_NEAR(got->second, c.expected->second, 1e-12) << c.name;
    }
    EXPECT_EQ(is_intersecting(c.ray, *c.box), c.expected.has_value()) << c.name;
  }
}

TEST(Ray3, RotatedBoxEntryAndExit) {
  // Along x = 0 the ray crosses the diamond from (0, 0) to (0, 2s).
  const Ray3 ray{{0, -5, 0.5}, {0, 1, 0}};
  const auto t = bbox_intersection_inner(ray, kDiamond);
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->first, 5, 1e-12);
  EXPECT_NEAR(t->second, 5 + 2 * kS, 1e-12);
  const auto points = intersection(ray, kDiamond);
  ASSERT_TRUE(points);
  EXPECT_NEAR(points->first.y, 0, 1e-12);
  EXPECT_NEAR(points->second.y, 2 * kS, 1e-12);
  EXPECT_EQ(points->first.x, 0);
  EXPECT_EQ(points->first.z, 0.5);

  EXPECT_EQ(intersection(Ray3{{-1, 0.5, 0.25}, {1, 0, 0}}, kCube),
            (std::pair{Point{0, 0.5, 0.25}, Point{1, 0.5, 0.25}}));
  EXPECT_FALSE(intersection(Ray3{{2, 0.5, 0.5}, {1, 0, 0}}, kCube));
}

TEST(Segment2, ContainsPointTable) {
  struct Case {
    Segment2 segment;
    Point2 p;
    bool contained;
  };
  const Segment2 up{{0, 0}, {0, 1}};
  const Segment2 diagonal{{0, 0}, {2, 2}};
  const std::vector<Case> cases = {
      {up, {0, 0}, true},
      {up, {0, 1}, true},
      {up, {0, 0.5}, true},
      {up, {1e-9, 0.5}, true},      // within 2^-26 on the positive side
      {up, {-1e-9, 0.5}, false},    // ... but not on the negative side
      {up, {1e-7, 0.5}, false},     // beyond 2^-26
      {up, {0, -1e-12}, false},     // a hair before the origin
      {up, {0, 1.0000001}, false},  // beyond the destination
      {diagonal, {1, 1}, true},
      {diagonal, {1, 1.001}, false},
      {diagonal, {3, 3}, false},
      {diagonal, {-1, -1}, false},
      {{{2, 2}, {0, 0}}, {0.5, 0.5}, true},  // reversed direction
      {diagonal, {kNaN, 1}, false},
      {{{0, 0}, {0, kNaN}}, {0, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.segment.contains_point(c.p), c.contained) << debug_string(c.segment) << " " << debug_string(c.p);
  }
}

TEST(Segment2, DistanceLengthAndExtent) {
  const Segment2 s{{0, 0}, {2, 0}};
  EXPECT_EQ(s.distance_to_point({1, 1}), (std::pair{1.0, Point2{1, 0}}));
  EXPECT_EQ(s.distance_to_point({-1, 0}), (std::pair{1.0, Point2{0, 0}}));
  EXPECT_EQ(s.distance_to_point({5, 4}), (std::pair{5.0, Point2{2, 0}}));
  const Segment2 point{{1, 1}, {1, 1}};
  EXPECT_EQ(point.distance_to_point({4, 5}), (std::pair{5.0, Point2{1, 1}}));

  EXPECT_EQ((Segment2{{0, 0}, {3, 4}}).len(), 5.0);
  EXPECT_EQ((Segment2{{3, 0}, {1, 4}}).extent(), (std::pair{Point2{1, 0}, Point2{3, 4}}));
  EXPECT_EQ(debug_string(Segment2{{0, 1}, {2, 3}}),
            "Segment2 { origin: Point2 { x: 0.0, y: 1.0 }, destination: Point2 { x: 2.0, y: 3.0 } }");
}

TEST(Rectangle2, Corners) {
  using Corners = std::array<Point2, 4>;
  EXPECT_EQ((Rectangle2{{{0, 0}, {1, 0}}, 1}).corners(), (Corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}));
  EXPECT_EQ((Rectangle2{{{0, 0}, {1, 0}}, -1}).corners(), (Corners{{{0, 0}, {1, 0}, {1, -1}, {0, -1}}}));
  EXPECT_EQ((Rectangle2{{{1, 1}, {1, 3}}, 2}).corners(), (Corners{{{1, 1}, {1, 3}, {-1, 3}, {-1, 1}}}));
  EXPECT_FALSE(std::isfinite((Rectangle2{{{1, 1}, {1, 1}}, 2}).corners()[2].x));
}

TEST(Interval, IntersectionTable) {
  using I = Interval<double>;
  struct Case {
    I a, b;
    std::optional<I> expected;
  };
  const std::vector<Case> cases = {
      {{1, 2}, {2, 3}, std::nullopt},  // touching ends
      {{2, 2}, {1, 3}, I{2, 2}},         {{1, 3}, {2, 2}, I{2, 2}},
      {{1, 3}, {3, 3}, I{3, 3}},  // a point on the closed end
      {{3, 1}, {2, 5}, I{2, 3}},         {{0, 10}, {4, 3}, I{3, 4}},
      {{1, 2}, {4, 5}, std::nullopt},    {{2, 2}, {2, 2}, I{2, 2}},
      {{2, 2}, {3, 3}, std::nullopt},    {{2, 2}, {3, 4}, std::nullopt},
      {{kNaN, 1}, {0, 2}, std::nullopt}, {{0, 2}, {1, kNaN}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.intersection(c.b), c.expected) << c.a.start << " " << c.a.end << " / " << c.b.start << " " << c.b.end;
  }
  EXPECT_EQ((Interval<double>{3, 1}).lower(), 1);
  EXPECT_EQ((Interval<double>{3, 1}).upper(), 3);
}

}  // namespace
}  // namespace qvo::geometry
