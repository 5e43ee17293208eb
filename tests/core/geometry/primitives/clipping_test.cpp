// Clipping of rings by convex rings (checked against GEOS intersection
// areas on random data), of polygons and segments by half-spaces, and the
// corner sort and fan triangulation of clipped polygons.
#include "core/geometry/primitives/clipping.h"

#include <gtest/gtest.h>

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace qvo::geometry::clipping {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Ring = std::vector<Point2>;

TEST(SutherlandHodgman, ExampleTable) {
  const Ring square2{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  const Ring shifted{{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}};
  const Ring inner{{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}, {0.5, 0.5}};
  const Ring clockwise{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}};
  const Ring far{{5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}};
  struct Case {
    const char* name;
    Ring subject;
    Ring clip;
    Ring expected;
  };
  const std::vector<Case> cases = {
      {"overlap", square2, shifted, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}},
      {"subject inside", inner, square2, inner},
      {"clockwise clip", inner, clockwise, {}},
      {"apart", far, square2, {}},
      // A subject edge along a clip edge lies outside it: nothing has area.
      {"touching", {{2, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 0}}, square2, {}},
  };
  for (const auto& c : cases) {
    const auto result = sutherland_hodgman_polygon_intersection(c.subject, c.clip);
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_EQ(*result, c.expected) << c.name;
  }
}

TEST(SutherlandHodgman, RingsOfFewerThanThreePointsFail) {
  const Ring square{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
  const Ring two{{0, 0}, {1, 0}};
  for (const auto& [subject, clip] : {std::pair{two, square}, std::pair{square, two}}) {
    const auto result = sutherland_hodgman_polygon_intersection(subject, clip);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "Can't clip polygons with less than 3 points.");
  }
}

// --- Against GEOS on random data.

double shoelace(const Ring& ring) {
  double twice = 0;
  for (std::size_t i = 1; i < ring.size(); ++i) twice += ring[i - 1].x * ring[i].y - ring[i].x * ring[i - 1].y;
  return twice / 2;
}

// A simple star-shaped ring around (cx, cy): n jittered angles (no gap of
// more than pi), random radii.
Ring random_star(std::mt19937_64& rng, double cx, double cy, double radius, int n) {
  std::uniform_real_distribution<double> jitter(0, 0.8);
  std::uniform_real_distribution<double> scale(0.2, 1.0);
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double a = (i + jitter(rng)) * (2 * std::numbers::pi / n);
    const double r = radius * scale(rng);
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

// A convex counter-clockwise ring: points on an ellipse at sorted angles.
Ring random_convex(std::mt19937_64& rng, double cx, double cy, int n) {
  std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
  std::uniform_real_distribution<double> axis(0.5, 3.0);
  const double a = axis(rng);
  const double b = axis(rng);
  std::vector<double> angles(static_cast<std::size_t>(n));
  for (double& t : angles) t = angle(rng);
  std::sort(angles.begin(), angles.end());
  angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
  Ring ring;
  for (double t : angles) ring.push_back({cx + a * std::cos(t), cy + b * std::sin(t)});
  ring.push_back(ring.front());
  return ring;
}

class Geos {
 public:
  Geos() : h_(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(h_); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSGeometry* polygon(const Ring& ring) const {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(ring.size()), 2);
    for (std::size_t i = 0; i < ring.size(); ++i) {
      GEOSCoordSeq_setXY_r(h_, seq, static_cast<unsigned>(i), ring[i].x, ring[i].y);
    }
    return GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, seq), nullptr, 0);
  }

  double intersection_area(const Ring& a, const Ring& b) const {
    GEOSGeometry* ga = polygon(a);
    GEOSGeometry* gb = polygon(b);
    GEOSGeometry* both = GEOSIntersection_r(h_, ga, gb);
    double area = -1;
    if (both != nullptr) GEOSArea_r(h_, both, &area);
    GEOSGeom_destroy_r(h_, ga);
    GEOSGeom_destroy_r(h_, gb);
    if (both != nullptr) GEOSGeom_destroy_r(h_, both);
    return area;
  }

 private:
  GEOSContextHandle_t h_;
};

TEST(SutherlandHodgman, ConvexClipsMatchGeosIntersectionAreas) {
  const Geos geos;
  std::mt19937_64 rng(20261217);
  std::uniform_real_distribution<double> centre(-2, 2);
  int overlapping = 0;
  for (int round = 0; round < 300; ++round) {
    const Ring subject = random_star(rng, centre(rng), centre(rng), 3.0, 3 + round % 17);
    const Ring clip = random_convex(rng, centre(rng), centre(rng), 3 + round % 11);
    if (clip.size() < 4) continue;
    const auto clipped = sutherland_hodgman_polygon_intersection(subject, clip);
    ASSERT_TRUE(clipped.has_value());
    const double expected = geos.intersection_area(subject, clip);
    ASSERT_GE(expected, 0) << round;
    if (expected > 1e-9) ++overlapping;
    // Concave subjects may leave zero-width spikes along a clip edge; they
    // add no area.
    EXPECT_NEAR(std::fabs(shoelace(*clipped)), expected, 1e-9 * std::max(1.0, expected)) << round;
    if (!clipped->empty()) {
      EXPECT_EQ(clipped->front(), clipped->back());
    }
  }
  EXPECT_GT(overlapping, 150);
}

// --- Half-spaces.

const Plane kBelowXOne{{1, 0, 0}, -1};  // keeps x < 1

TEST(HalfSpaces, PolygonClipping) {
  struct Case {
    const char* name;
    std::vector<Point> polygon;
    std::vector<Plane> planes;
    std::vector<Point> expected;
  };
  const std::vector<Point> triangle{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  const std::vector<Case> cases = {
      {"cut", triangle, {kBelowXOne}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 2, 0}}},
      {"no planes", triangle, {}, triangle},
      {"all away", {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}, {kBelowXOne}, {}},
      // A corner on the plane between kept corners is left twice.
      {"corner on plane",
       {{0, 0, 0}, {1, 1, 0}, {0, 2, 0}},
       {kBelowXOne},
       {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 2, 0}}},
      // Edges on the plane come back from the crossings of their ends.
      {"edges on plane", {{0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {kBelowXOne}, {{1, 1, 0}, {0.5, 0, 0}, {1, 0, 0}}},
      {"empty polygon", {}, {kBelowXOne}, {}},
      {"two planes", triangle, {kBelowXOne, Plane{{0, 1, 0}, -0.5}}, {{0, 0.5, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0.5, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_polygon_half_spaces(c.polygon, c.planes), c.expected) << c.name;
}

TEST(HalfSpaces, SegmentClipping) {
  struct Case {
    Segment3 segment;
    std::optional<Segment3> expected;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 0}, {2, 0, 0}}, Segment3{{0, 0, 0}, {1, 0, 0}}},
      {{{2, 0, 0}, {0, 0, 0}}, Segment3{{1, 0, 0}, {0, 0, 0}}},
      {{{1, 0, 0}, {2, 0, 0}}, std::nullopt},
      {{{1, 0, 0}, {0, 0, 0}}, Segment3{{1, 0, 0}, {0, 0, 0}}},
      {{{2, 0, 0}, {1, 0, 0}}, std::nullopt},
      {{{1, 0, 0}, {1, 5, 0}}, Segment3{{1, 0, 0}, {1, 5, 0}}},  // in the plane
      {{{3, 0, 0}, {4, 0, 0}}, std::nullopt},
      // A NaN end lies above every plane and has no crossing point.
      {{{kNaN, 0, 0}, {0, 0, 0}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clip_segment_half_spaces(c.segment, std::vector{kBelowXOne}), c.expected) << debug_string(c.segment);
  }
  const Segment3 any{{5, 5, 5}, {6, 6, 6}};
  EXPECT_EQ(clip_segment_half_spaces(any, {}), any);
}

TEST(HalfSpaces, SegmentClippedToRectangle) {
  // The unit square as the inside of four planes.
  const auto planes = half_spaces_3(Rectangle2{{{0, 0}, {1, 0}}, 1});
  const auto clipped = clip_segment_half_spaces({{-1, 0.5, 3}, {2, 0.5, 3}}, planes);
  ASSERT_TRUE(clipped.has_value());
  EXPECT_NEAR(clipped->origin.x, 0, 1e-15);
  EXPECT_NEAR(clipped->destination.x, 1, 1e-15);
  EXPECT_EQ(clipped->origin.z, 3);
}

TEST(HalfSpaces, PointInside) {
  const std::vector<Plane> planes{kBelowXOne};
  EXPECT_TRUE(point_inside_half_spaces({1, 0, 0}, planes));
  EXPECT_TRUE(point_inside_half_spaces({0.5, 7, 7}, planes));
  EXPECT_FALSE(point_inside_half_spaces({1.5, 0, 0}, planes));
  EXPECT_FALSE(point_inside_half_spaces({kNaN, 0, 0}, planes));
  EXPECT_TRUE(point_inside_half_spaces({100, 0, 0}, {}));
}

// --- Output preparation.

TEST(SortPolygon, AngularOrderTable) {
  struct Case {
    const char* name;
    std::vector<Point2> points;
    std::vector<Point2> expected;
  };
  const std::vector<Case> cases = {
      {"square", {{1, 1}, {0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      // Points on the pivot's line: to its right first, by x; to its left
      // last (angle pi).
      {"pivot line", {{0, 0}, {2, 0}, {1, 1}, {1, 0}, {-1, 0}}, {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {-1, 0}}},
      {"empty", {}, {}},
      {"no pivot", {{0, kNaN}, {1, kNaN}}, {{0, kNaN}, {1, kNaN}}},
      {"NaN x kept at the end", {{1, 1}, {kNaN, 2}, {0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {1, 1}, {kNaN, 2}}},
  };
  for (const auto& c : cases) {
    const auto sorted = sort_2d_polygon(c.points);
    ASSERT_EQ(sorted.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      EXPECT_TRUE((sorted[i].x == c.expected[i].x || (std::isnan(sorted[i].x) && std::isnan(c.expected[i].x))) &&
                  (sorted[i].y == c.expected[i].y || (std::isnan(sorted[i].y) && std::isnan(c.expected[i].y))))
          << c.name << " " << i;
    }
  }
}

TEST(TriangulatePolygon, Fan) {
  const std::vector<Point> p{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_EQ(triangulate_polygon(p), (std::vector<Triangle3>{{p[0], p[1], p[2]}, {p[0], p[2], p[3]}}));
  EXPECT_TRUE(triangulate_polygon(std::span(p).first(2)).empty());
  EXPECT_EQ(triangulate_polygon(std::span(p).first(3)).size(), 1u);
}

}  // namespace
}  // namespace qvo::geometry::clipping
