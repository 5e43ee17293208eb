// Rays clipped to boxes and vertical segments in boxes, as quick tests of
// whether a cutting line can split a mesh primitive.
#include "core/geometry/primitives/boxed_ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/geometry/primitives/bounding_box.h"

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const BoundingBox kUnitCube{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(BoxedRay, ClippingTable) {
  struct Case {
    const char* name;
    Ray3 ray;
    std::optional<double> max_distance;
    std::optional<BoxedRayIntersection::Clipped> stretch;
  };
  const std::vector<Case> cases{
      {"crossing along x", Ray3{{-1, 0.5, 0.5}, {2, 0, 0}}, std::nullopt,
       BoxedRayIntersection::Clipped{{0, 0.5, 0.5},
                                     {1, 0.5, 0.5},
                                     Ray3{{-1, 0.5, 0.5}, {1, 0, 0}},
                                     BoundingBox{{0, 0.5, 0.5}, {1, 0, 0}, {}, {}}}},
      {"stopped inside by the maximum distance", Ray3{{-1, 0.5, 0.5}, {2, 0, 0}}, 1.5,
       BoxedRayIntersection::Clipped{{0, 0.5, 0.5},
                                     {0.5, 0.5, 0.5},
                                     Ray3{{-1, 0.5, 0.5}, {1, 0, 0}},
                                     BoundingBox{{0, 0.5, 0.5}, {0.5, 0, 0}, {}, {}}}},
      {"going down: the exit point comes first", Ray3{{0.25, 0.5, 3}, {0, 0, -5}}, std::nullopt,
       BoxedRayIntersection::Clipped{{0.25, 0.5, 0},
                                     {0.25, 0.5, 1},
                                     Ray3{{0.25, 0.5, 3}, {0, 0, -1}},
                                     BoundingBox{{0.25, 0.5, 0}, {}, {}, {0, 0, 1}}}},
      {"missing the box", Ray3{{2, 2, 2}, {1, 0, 0}}, std::nullopt, std::nullopt},
      {"zero direction", Ray3{{0.5, 0.5, 0.5}, {0, 0, 0}}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoxedRayIntersection boxed(c.ray, c.max_distance, kUnitCube);
    EXPECT_EQ(boxed.clipped(), c.stretch) << (boxed.clipped() ? debug_string(boxed.clipped()->bbox) : "empty");
  }
}

TEST(BoxedRay, DirectionIsMadeUnit) {
  const BoxedRayIntersection boxed(Ray3{{0.5, 0.5, -1}, {0, 0, 5}}, std::nullopt, kUnitCube);
  ASSERT_FALSE(boxed.empty());
  EXPECT_EQ(boxed.clipped()->ray.direction, (Vec3{0, 0, 1}));
}

TEST(BoxedRay, RotatedBoxKeepsItsOrientation) {
  const double h = 1 / std::sqrt(2.0);
  const BoundingBox box{{0, 0, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, 1}};
  // Along the box's own u direction, through its middle.
  const Point start = Point{0, 0, 0} + ((box.v + box.w) * 0.5) - box.u;
  const BoxedRayIntersection boxed(Ray3{start, box.u}, std::nullopt, box);
  ASSERT_FALSE(boxed.empty());
  const BoundingBox& spanned = boxed.clipped()->bbox;
  EXPECT_TRUE(parallel_bbox(spanned, box));
  EXPECT_TRUE(contains(box, spanned));
  EXPECT_NEAR(std::sqrt(dot(spanned.u, spanned.u)), 1.0, 1e-12);
}

TEST(BoxedRay, MightSplitPrimitive) {
  const BoxedRayIntersection boxed(Ray3{{-1, 0.5, 0.5}, {1, 0, 0}}, std::nullopt, kUnitCube);
  // lower = (0, 0.5, 0.5), upper = (1, 0.5, 0.5)
  const std::vector<Point> points{{0.5, 0, 0}, {0.5, 1, 0}, {0.5, 0.5, 1}, {2, 0, 0},    {3, 1, 1},
                                  {4, 0, 1},   {0, 0, 0},   {-1, 1, 1},    {-1, 0, 0.5}, {kNaN, 0, 0}};
  struct Case {
    const char* name;
    std::vector<std::uint64_t> indices;
    bool split;
  };
  const std::vector<Case> cases{
      {"no indices", {}, false},
      {"straddling the stretch", {0, 1, 2}, true},
      {"all beyond upper x", {3, 4, 5}, false},
      {"one point exactly on lower x, the others below it", {6, 7, 8}, true},
      {"all below lower x", {7, 8}, false},
      {"a NaN coordinate never counts as outside", {9, 7, 8}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(boxed.might_split_primitive(c.indices, points), c.split);
  }
  const std::vector<Point> touching{{0, 0.5, 0.5}, {-1, 0.5, 0.5}, {-2, 0.5, 0.5}};
  const std::vector<std::uint64_t> all{0, 1, 2};
  EXPECT_TRUE(boxed.might_split_primitive(all, touching));

  const BoxedRayIntersection missed(Ray3{{5, 5, 5}, {1, 0, 0}}, std::nullopt, kUnitCube);
  EXPECT_FALSE(missed.might_split_primitive(all, touching));
  const std::vector<std::uint64_t> broken{0, 7};
  EXPECT_THROW((void)boxed.might_split_primitive(broken, touching), std::out_of_range);
}

TEST(BoxedSegment, Construction) {
  // A rotated box: the height comes from all eight vertices.
  const double h = 1 / std::sqrt(2.0);
  const BoundingBox box{{0, 0, 0}, {h, 0, h}, {0, 1, 0}, {-h, 0, h}};
  const BoxedSegment boxed(box, {10, 0}, {0, 5});
  EXPECT_EQ(boxed.segment, (Segment2{{10, 0}, {0, 5}}));
  const auto [lowest, highest] = min_max_coords(box);
  EXPECT_EQ(lowest.z, 0);
  EXPECT_EQ(highest.z, get_upper_point(box).z);
  EXPECT_EQ(boxed.bbox, (BoundingBox{{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {0, 0, highest.z}}));
  EXPECT_EQ(boxed.upper, (Point{10, 5, highest.z}));

  const BoundingBox tilted{{0, 0, 0}, {1, 0, -2}, {0, 1, 0}, {0, 0, 1}};
  const BoxedSegment low(tilted, {0, 0}, {1, 1});
  EXPECT_EQ(low.bbox.o.z, -2);
  EXPECT_EQ(low.bbox.w, (Vec3{0, 0, 3}));
}

TEST(BoxedSegment, SplitsPrimitiveTable) {
  const BoxedSegment boxed(kUnitCube, {0, 0}, {10, 0});
  struct Case {
    const char* name;
    std::vector<Point> triangle;
    bool split;
  };
  const std::vector<Case> cases{
      {"points on both sides", {{2, -1, 0}, {3, 1, 0}, {4, -1, 0}}, true},
      {"all above: no point with y <= 0", {{2, 1, 0}, {3, 2, 0}, {4, 1, 0}}, false},
      {"beyond the segment's end", {{20, -1, 0}, {21, 1, 0}, {22, -1, 0}}, false},
      {"a point on the line", {{5, 0, 0}, {6, 1, 0}, {7, 2, 0}}, true},
      {"a point at the origin", {{0, 0, 0}, {6, 1, 0}, {7, 2, 0}}, true},
      {"a point at the destination", {{10, -1e-13, 7}, {6, 1, 0}, {7, 2, 0}}, true},
      {"line crossing beyond the segment's end", {{11, -1, 0}, {12, 1, 0}, {9, 5, 0}}, true},
      {"one point above, past the segment's end", {{2, -1, 0}, {3, -2, 0}, {12, 0.5, 0}}, true},
      {"all below the line", {{2, -1, 0}, {3, -2, 0}, {4, -1, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint64_t> indices{0, 1, 2};
    EXPECT_EQ(boxed.splits_primitive(indices, c.triangle), c.split);
  }
  EXPECT_FALSE(boxed.splits_primitive({}, std::vector<Point>{{1, 0, 0}}));
  const std::vector<std::uint64_t> broken{0, 3};
  EXPECT_THROW((void)boxed.splits_primitive(broken, std::vector<Point>{{1, 0, 0}}), std::out_of_range);
}

}  // namespace
}  // namespace qvo::geometry
