// The oriented box: factors and containment, construction, the parallel
// and axis-aligned tests, and the combinations of two boxes.
#include "core/geometry/primitives/bounding_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

BoundingBox aabb(Point o, double dx, double dy, double dz) {
  return {o, Vec3{dx, 0, 0}, Vec3{0, dy, 0}, Vec3{0, 0, dz}};
}
const BoundingBox kUnitCube = aabb({0, 0, 0}, 1, 1, 1);

Factor V(double v) { return Factor::of_value(v); }
Factor Z(double v) { return Factor::zero_axis(v); }

// A box rotated by 45 degrees about z, centred at `centre`, of edge `size`.
BoundingBox rotated(Point centre, double size) {
  const double h = size / std::sqrt(2.0);
  const Vec3 u{h, h, 0};
  const Vec3 v{-h, h, 0};
  const Vec3 w{0, 0, size};
  const Point o = centre - ((u + v) + w) * 0.5;
  return {o, u, v, w};
}

TEST(BoundingBoxFactors, Table) {
  struct Case {
    const char* name;
    BoundingBox box;
    Point p;
    Factors factors;
    bool contained;
  };
  const BoundingBox flat{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {}};
  const BoundingBox point_box{{1, 2, 3}, {}, {}, {}};
  const std::vector<Case> cases{
      {"unit cube on its top face", kUnitCube, {0.5, 0.25, 1}, {V(0.5), V(0.25), V(1)}, true},
      {"flat box in its plane", flat, {1, 1, 0}, {V(0.5), V(0.5), Z(0)}, true},
      {"flat box above its plane", flat, {1, 1, 1}, {V(0.5), V(0.5), Z(0.25)}, false},
      {"point box at its point", point_box, {1, 2, 3}, {V(0), V(0), V(0)}, true},
      {"point box off by epsilon", point_box, {1, 2, 3 + 4.440892098500626e-16}, {Z(42), Z(42), Z(42)}, false},
      {"segment along x", BoundingBox{{0, 0, 0}, {1, 0, 0}, {}, {}}, {0.5, 0, 0}, {V(0.5), Z(0), Z(0)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calculate_factors(c.box, c.p), c.factors);
    EXPECT_EQ(contains_point(c.box, c.p), c.contained);
    EXPECT_EQ(not_contains_point(c.box, c.p), !c.contained);
  }
  EXPECT_EQ(debug_string(V(0.5)), "Value(0.5)");
  EXPECT_EQ(debug_string(Z(42)), "ZeroAxis(42.0)");
}

TEST(BoundingBoxFactors, ToleranceOfContainment) {
  EXPECT_TRUE(contains_point(kUnitCube, {1 + 1e-13, 0.5, 0.5}));
  EXPECT_FALSE(contains_point(kUnitCube, {1 + 1e-11, 0.5, 0.5}));
  EXPECT_FALSE(strictly_contains_point(kUnitCube, {0.5, 0.25, 1}));
  EXPECT_TRUE(strictly_contains_point(kUnitCube, {0.5, 0.25, 0.75}));
}

// A single edge parallel to its own helper direction, and such an edge
// anywhere along the other two rules: the box holds its own points.
TEST(BoundingBoxFactors, SingleEdgeAlongItsHelperHoldsItsPoints) {
  const std::vector<BoundingBox> boxes{
      {{1, 1, 1}, {0, 2, 2}, {}, {}},
      {{1, 1, 1}, {}, {3, 0, 3}, {}},
      {{1, 1, 1}, {}, {}, {-1, -1, 0}},
  };
  for (const BoundingBox& box : boxes) {
    SCOPED_TRACE(debug_string(box));
    const Point mid = box.o + ((box.u + box.v) + box.w) * 0.5;
    const Factors f = calculate_factors(box, mid);
    for (const Factor& x : f) EXPECT_TRUE(std::isfinite(x.value));
    EXPECT_TRUE(contains_point(box, box.o));
    EXPECT_TRUE(contains_point(box, mid));
    EXPECT_TRUE(contains_point(box, get_upper_point(box)));
    EXPECT_FALSE(contains_point(box, mid + Vec3{1, 0, 0}));
    EXPECT_FALSE(contains_point(box, get_upper_point(box) + ((box.u + box.v) + box.w) * 0.5));
  }
}

// Dependent non-zero edges have no solution: non-finite factors, outside.
TEST(BoundingBoxFactors, DependentEdgesAreOutside) {
  const BoundingBox box{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}};
  for (const Factor& f : calculate_factors(box, {0.5, 0, 0.5})) EXPECT_FALSE(std::isfinite(f.value));
  EXPECT_FALSE(contains_point(box, {0.5, 0, 0.5}));
}

TEST(BoundingBoxShape, FromPoints) {
  EXPECT_EQ(from_points(std::vector<Point>{}), BoundingBox{});
  EXPECT_EQ(from_points(std::vector<Point>{{1, 5, 0}, {3, 2, 7}}), aabb({1, 2, 0}, 2, 3, 7));
  EXPECT_EQ(from_points(std::vector<std::pair<double, double>>{{1, 5}, {3, 2}}),
            (BoundingBox{{1, 2, 0}, {2, 0, 0}, {0, 3, 0}, {}}));
  EXPECT_EQ(from_points(std::vector<std::pair<double, double>>{}), BoundingBox{});
}

TEST(BoundingBoxShape, VerticesAndBounds) {
  const auto v = vertices(kUnitCube);
  const std::array<Point, 8> expected{Point{0, 0, 0}, Point{1, 0, 0}, Point{0, 1, 0}, Point{0, 0, 1},
                                      Point{1, 1, 0}, Point{1, 0, 1}, Point{0, 1, 1}, Point{1, 1, 1}};
  EXPECT_EQ(v, expected);
  const auto [lo, hi] = min_max_coords(rotated({0, 0, 0}, 2));
  EXPECT_NEAR(lo.x, -std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(hi.y, std::sqrt(2.0), 1e-15);
  EXPECT_EQ(get_upper_point(aabb({1, 1, 1}, 1, 2, 3)), (Point{2, 3, 4}));
}

TEST(BoundingBoxShape, ParallelAndAxisAligned) {
  const BoundingBox box = rotated({0, 0, 0}, 1);
  BoundingBox swapped = box;
  std::swap(swapped.u, swapped.v);
  BoundingBox reversed = box;
  reversed.u = reversed.u * -1.0;
  const BoundingBox point_box{{1, 2, 3}, {}, {}, {}};
  struct Case {
    const char* name;
    BoundingBox a, b;
    bool parallel;
  };
  const std::vector<Case> cases{
      {"itself", box, box, true},
      {"u and v exchanged", box, swapped, false},
      {"reversed u", box, reversed, false},
      {"two point boxes", point_box, point_box, false},
      {"longer edge, same directions", kUnitCube, aabb({5, 5, 5}, 3, 2, 1), true},
      {"flat against cube", BoundingBox{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {}}, kUnitCube, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parallel_bbox(c.a, c.b), c.parallel);
  }
  EXPECT_TRUE(is_axis_aligned(BoundingBox{{0, 0, 0}, {-2, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_TRUE(is_axis_aligned(BoundingBox{{0, 0, 0}, {1, 1e-13, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_FALSE(is_axis_aligned(box));
}

TEST(BoundingBoxShape, CreateParallelFromPoints) {
  EXPECT_EQ(create_parallel_from_points(kUnitCube, {3, 3, 3}, {1, 1, 1}), aabb({1, 1, 1}, 2, 2, 2));
  EXPECT_EQ(create_parallel_from_points(BoundingBox{{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {}}, {0, 0, 0}, {1, 1, 1}),
            std::nullopt);
  // Rotated reference: the two points become opposite corners.
  const BoundingBox ref = rotated({0, 0, 0}, 1);
  const Point p1{0, 0, 0};
  const Point p2{0, 2, 1};
  const auto box = create_parallel_from_points(ref, p2, p1);
  ASSERT_TRUE(box.has_value());
  EXPECT_TRUE(parallel_bbox(*box, ref));
  EXPECT_TRUE(approx_eq(box->o, p1) || approx_eq(get_upper_point(*box), p1));
  EXPECT_TRUE(contains_point(*box, p1));
  EXPECT_TRUE(contains_point(*box, p2));
}

TEST(BoundingBoxContainment, Boxes) {
  struct Case {
    const char* name;
    BoundingBox a, b;
    bool contained;
  };
  const std::vector<Case> cases{
      {"sticking out by 1e-13", kUnitCube, aabb({0, 0, 0}, 1 + 1e-13, 1, 1), true},
      {"sticking out by 1e-11", kUnitCube, aabb({0, 0, 0}, 1 + 1e-11, 1, 1), false},
      {"rotated inside an axis-aligned box", aabb({-2, -2, -2}, 4, 4, 4), rotated({0, 0, 0}, 1), true},
      {"rotated poking out of the unit cube", kUnitCube, rotated({0.5, 0.5, 0.5}, 1), false},
      {"parallel rotated boxes", rotated({0, 0, 0}, 2), rotated({0.1, 0, 0}, 1), true},
      {"axis-aligned inside a rotated box", rotated({0, 0, 0}, 4), aabb({-0.5, -0.5, -0.5}, 1, 1, 1), true},
      {"axis-aligned past a rotated box's side", rotated({0, 0, 0}, 2), aabb({-0.8, -0.8, -0.5}, 1.6, 1.6, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(contains(c.a, c.b), c.contained);
  }
  EXPECT_TRUE(aabb_contains_point(BoundingBox{{1, 1, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0.5, 0.5, 0.5}));
}

TEST(BoundingBoxContainment, DistanceToPoint) {
  EXPECT_EQ(distance_to_point(kUnitCube, {0.5, 0.5, 0.5}), std::nullopt);
  EXPECT_EQ(distance_to_point(kUnitCube, {2, 0.5, 0.5}), (std::pair{1.0, Point{1, 0.5, 0.5}}));
  // A zero edge is skipped: the nearest point of a flat box lies in its plane.
  const BoundingBox flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}};
  EXPECT_EQ(distance_to_point(flat, {2, 2, 1}), (std::pair{std::sqrt(3.0), Point{1, 1, 0}}));
}

TEST(BoundingBoxUnion, Table) {
  struct Case {
    const char* name;
    BoundingBox a, b, expected;
  };
  const BoundingBox r = rotated({0, 0, 0}, 1);
  BoundingBox r_shifted = r;
  r_shifted.o = r.o + r.u * 2.0;
  BoundingBox r_long = r;
  r_long.u = r.u * 3.0;
  const std::vector<Case> cases{
      {"axis-aligned cubes", kUnitCube, aabb({2, 0, 0}, 1, 1, 1), aabb({0, 0, 0}, 3, 1, 1)},
      {"a NaN coordinate is ignored", aabb({kNaN, 0, 0}, 1, 1, 1), aabb({2, 0, 0}, 1, 1, 1), aabb({2, 0, 0}, 1, 1, 1)},
      {"parallel rotated boxes", r, r_shifted, r_long},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundingBox u = bbox_union(c.a, c.b);
    EXPECT_TRUE(approx_eq(u, c.expected)) << debug_string(u);
  }
  // Neither axis-aligned nor parallel: the axis-aligned box of all corners.
  const BoundingBox mixed = bbox_union(kUnitCube, rotated({0, 0, 0}, 1));
  EXPECT_TRUE(is_axis_aligned(mixed));
  EXPECT_TRUE(contains(mixed, kUnitCube));
  EXPECT_TRUE(contains(mixed, rotated({0, 0, 0}, 1)));

  EXPECT_EQ(unify_bboxes({}), std::nullopt);
  EXPECT_EQ(unify_bboxes({kUnitCube}), kUnitCube);
  EXPECT_EQ(unify_bboxes({kUnitCube, aabb({2, 0, 0}, 1, 1, 1), aabb({0, 0, -1}, 1, 1, 1)}), aabb({0, 0, -1}, 3, 1, 2));
}

TEST(BoundingBoxIntersection, Table) {
  struct Case {
    const char* name;
    BoundingBox a, b;
    std::optional<BoundingBox> expected;
  };
  const BoundingBox flat{{0.2, 0.2, 0.5}, {0.5, 0, 0}, {0, 0.5, 0}, {}};
  const BoundingBox r = rotated({0, 0, 0}, 2);
  const double k = 1 / (2 * std::sqrt(2.0));
  const std::vector<Case> cases{
      {"sharing only a face", kUnitCube, aabb({1, 0, 0}, 1, 1, 1), std::nullopt},
      {"overlapping cubes", kUnitCube, aabb({0.5, 0.5, 0.5}, 1, 1, 1), aabb({0.5, 0.5, 0.5}, 0.5, 0.5, 0.5)},
      {"flat box inside", kUnitCube, flat, flat},
      {"apart", kUnitCube, aabb({3, 0, 0}, 1, 1, 1), std::nullopt},
      {"flat box crossing a cube", kUnitCube, BoundingBox{{0.5, -1, -1}, {}, {0, 3, 0}, {0, 0, 3}},
       BoundingBox{{0.5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      // In the factor space of the first box: a shift by (1, 0, 0) is
      // k = 1 / (2 sqrt 2) along u and -k along v.
      {"parallel rotated boxes", r, rotated({1, 0, 0}, 2),
       BoundingBox{r.o + r.u * k, r.u * (1 - k), r.v * (1 - k), r.w}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = intersection(c.a, c.b);
    ASSERT_TRUE(result.has_value());
    if (!c.expected) {
      EXPECT_EQ(*result, std::nullopt);
    } else {
      ASSERT_TRUE(result->has_value());
      EXPECT_TRUE(approx_eq(**result, *c.expected)) << debug_string(**result);
    }
  }
}

TEST(BoundingBoxIntersection, NonParallelFallsBackToSeparatingAxes) {
  const BoundingBox turned = rotated({0.5, 0.5, 0.5}, 1);
  const auto result = intersection(turned, kUnitCube);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().get_if<helper::Error::NonParallelBoundingBoxError>() != nullptr);
  EXPECT_EQ(result.error().text(), "Intersection of non-parallel bounding boxes is currently unsupported.");

  struct Case {
    const char* name;
    BoundingBox a, b;
    bool intersecting;
  };
  const std::vector<Case> cases{
      {"rotated box overlapping the cube", turned, kUnitCube, true},
      {"rotated box beyond the cube in x", rotated({2.1, 0.5, 0.5}, 1), kUnitCube, false},
      {"rotated box beyond the cube's corner (cross axis)", rotated({1.65, 1.65, 0.5}, 1), kUnitCube, false},
      {"rotated box above the cube", rotated({0.5, 0.5, 2.1}, 1), kUnitCube, false},
      {"flat box under a floating rotated box", BoundingBox{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}},
       BoundingBox{{0.5, 0, 5}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}, {0, 0, 1}}, true},
      {"parallel boxes that only touch", kUnitCube, aabb({1, 0, 0}, 1, 1, 1), false},
      {"overlapping axis-aligned boxes", kUnitCube, aabb({0.5, 0, 0}, 1, 1, 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = is_intersecting(c.a, c.b);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.intersecting);
  }
}

TEST(BoundingBoxComparison, Table) {
  EXPECT_EQ(*do_bbox_comparison(kUnitCube, kUnitCube), 0.0);
  EXPECT_EQ(*do_bbox_comparison(kUnitCube, aabb({0, 0, 0}, 2, 2, 2)), 7.0);
  EXPECT_EQ(*do_bbox_comparison(aabb({0, 0, 0}, 2, 2, 2), kUnitCube), 7.0);
  EXPECT_EQ(*do_bbox_comparison(kUnitCube, aabb({5, 0, 0}, 1, 1, 1)), std::nullopt);
  // A flat overlap is measured by its area.
  const BoundingBox flat{{0, 0, 0.5}, {1, 0, 0}, {0, 1, 0}, {}};
  EXPECT_EQ(*do_bbox_comparison(flat, kUnitCube), 0.0);
  const auto error = do_bbox_comparison(rotated({0.5, 0.5, 0.5}, 1), kUnitCube);
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error(), helper::Error(helper::Error::NonParallelBoundingBoxError{}));
}

TEST(BoundingBoxComparison, OrderAndApproximateEquality) {
  EXPECT_EQ(get_order(kUnitCube, aabb({0, 0, 1}, 1, 1, 1)), std::weak_ordering::less);
  EXPECT_EQ(get_order(aabb({0, 0, 1}, 1, 1, 1), kUnitCube), std::weak_ordering::greater);
  EXPECT_EQ(get_order(kUnitCube, kUnitCube), std::weak_ordering::equivalent);
  // A NaN in the corner passes the decision on to the edges.
  EXPECT_EQ(get_order(aabb({kNaN, 0, 0}, 1, 1, 1), aabb({0, 0, 0}, 2, 1, 1)), std::weak_ordering::less);
  EXPECT_EQ(get_order(aabb({kNaN, 0, 0}, 1, 1, 1), aabb({0, 0, 0}, 1, 1, 1)), std::weak_ordering::equivalent);

  EXPECT_TRUE(approx_eq(kUnitCube, aabb({1e-12, 0, 0}, 1, 1, 1)));
  EXPECT_FALSE(approx_eq(kUnitCube, aabb({0, 0, 0}, 1, 1, 1 + 1e-11)));
}

TEST(BoundingBoxDerived, SafeAreaAndColumn) {
  EXPECT_EQ(get_safe_area_bbox(kUnitCube, 1), aabb({-1, -1, -1}, 3, 3, 3));
  EXPECT_EQ(get_safe_area_bbox(kUnitCube, -0.25), aabb({0.25, 0.25, 0.25}, 0.5, 0.5, 0.5));
  const BoundingBox flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}};
  EXPECT_EQ(get_safe_area_bbox(flat, 1), (BoundingBox{{-1, -1, 0}, {3, 0, 0}, {0, 3, 0}, {}}));

  BoundingBox column = aabb({1, 2, 3}, 1, 1, 1);
  ASSERT_TRUE(axis_aligned_column(column).has_value());
  EXPECT_EQ(column.o, (Point{1, 2, -8.988465674311579e307}));
  EXPECT_EQ(column.w, (Vec3{0, 0, 1.7976931348623157e308}));
  EXPECT_TRUE(contains_point(column, {1.5, 2.5, -1e300}));

  BoundingBox turned = rotated({0, 0, 0}, 1);
  const BoundingBox before = turned;
  const auto failed = axis_aligned_column(turned);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Cannot make column from a non AABB.");
  EXPECT_EQ(turned, before);
}

TEST(BoundingBoxDerived, Planes) {
  const auto faces = planes(kUnitCube);
  EXPECT_EQ(faces[0], (Plane{{1, 0, 0}, 0}));
  EXPECT_EQ(faces[3], (Plane{{-1, 0, 0}, 1}));
  EXPECT_EQ(faces[5], (Plane{{0, 0, -1}, 1}));
  // Normals point into the box: its centre is on the positive side of all.
  for (const Plane& face : planes(aabb({1, 2, 3}, 2, 4, 6))) EXPECT_GT(face.side_value({2, 4, 6}), 0);
}

TEST(BoundingBoxDerived, MatchHeightTo) {
  BoundingBox box = aabb({0, 0, 5}, 1, 1, 1);
  ASSERT_TRUE(match_height_to(box, aabb({2, 2, -1}, 3, 3, 7)).has_value());
  EXPECT_EQ(box, aabb({0, 0, -1}, 1, 1, 7));

  struct Case {
    const char* name;
    BoundingBox reference;
    const char* message;
  };
  const std::vector<Case> failures{
      {"not parallel", rotated({0, 0, 0}, 1), "Cannot make column for non-parallel bboxes."},
      {"no base plane", BoundingBox{{0, 0, 0}, {}, {0, 1, 0}, {0, 0, 1}},
       "Could not create plane to match bbox height."},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    BoundingBox moved = kUnitCube;
    const auto result = match_height_to(moved, c.reference);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.message);
    EXPECT_EQ(moved, kUnitCube);
  }
}

TEST(GeometryHelperError, Texts) {
  const helper::Error comparison(helper::Error::BoundingBoxComparisonError{"no overlap"});
  EXPECT_EQ(comparison.text(), "Bounding boxes could not be compared: no overlap");
  EXPECT_EQ(comparison.debug_string(), "BoundingBoxComparisonError { msg: \"no overlap\" }");
  const helper::Error non_parallel(helper::Error::NonParallelBoundingBoxError{});
  EXPECT_EQ(non_parallel.debug_string(), "NonParallelBoundingBoxError");
}

}  // namespace
}  // namespace qvo::geometry
