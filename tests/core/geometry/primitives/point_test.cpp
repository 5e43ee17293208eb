// Points and vectors: arithmetic, the three comparisons of float points,
// hashing, bounds of sequences and the client coordinate systems.
#include "core/geometry/primitives/point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double ulps_above(double v, int n) {
  for (int i = 0; i < n; ++i) v = std::nextafter(v, INFINITY);
  return v;
}

TEST(Point, Arithmetic) {
  const Point p{1, 2, 3};
  const Vec3 d{0.5, -1, 2};
  EXPECT_EQ(p + d, (Point{1.5, 1, 5}));
  EXPECT_EQ(p - d, (Point{0.5, 3, 1}));
  EXPECT_EQ((Point{4, 4, 4}) - p, (Vec3{3, 2, 1}));
  EXPECT_EQ(d * 2.0, (Vec3{1, -2, 4}));
  EXPECT_EQ(d / 2.0, (Vec3{0.25, -0.5, 1}));
  Point q = p;
  q += d;
  EXPECT_EQ(q, p + d);
  EXPECT_EQ(sum_vectors(std::vector<Vec3>{}), Vec3{});
  EXPECT_EQ(sum_vectors(std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}), (Vec3{5, 7, 9}));
  EXPECT_EQ(xy(p), (std::pair{1.0, 2.0}));
}

TEST(Point, IntegerCoordinatesWrap) {
  const PointI64 p{std::numeric_limits<std::int64_t>::max(), 0, 0};
  EXPECT_EQ((p + Vec3I64{1, 0, 0}).x, std::numeric_limits<std::int64_t>::min());
}

TEST(Point, UlpCompare) {
  struct Case {
    Point a, b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {-0.0, -0.0, -0.0}, true},        {{1, 1, 1}, {ulps_above(1, 4), 1, 1}, true},
      {{1, 1, 1}, {ulps_above(1, 5), 1, 1}, false}, {{1, 1, 1}, {1, 1, ulps_above(1, 5)}, false},
      {{kNaN, 0, 0}, {kNaN, 0, 0}, false},          {{0, 0, 0}, {0, kNaN, 0}, false},
      {{1e-300, 0, 0}, {-1e-300, 0, 0}, true},      {{1, 0, 0}, {-1, 0, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ulp_compare(c.a, c.b), c.equal) << c.a.x << " " << c.b.x;
    EXPECT_EQ(ulp_compare(c.b, c.a), c.equal);
  }
  const std::vector<Point> list = {{5, 5, 5}, {1, 1, 1}};
  EXPECT_TRUE(ulp_contained({ulps_above(1, 2), 1, 1}, list));
  EXPECT_FALSE(ulp_contained({2, 1, 1}, list));
  EXPECT_FALSE(ulp_contained({1, 1, 1}, {}));
}

TEST(Point, ApproxEq) {
  EXPECT_FALSE(approx_eq(Point{0, 0, 0}, Point{0, 0, 1e-11}));
  EXPECT_TRUE(approx_eq(Point{0, 0, 0}, Point{1e-12, 0, 0}));
}

TEST(Point, OrderAndHash) {
  EXPECT_EQ(compare_xyz({1, kNaN, 0}, {1, 5, -100}), std::weak_ordering::equivalent);
  EXPECT_EQ(compare_xyz({0, 9, 9}, {1, 0, 0}), std::weak_ordering::less);
  EXPECT_EQ(compare_xyz({1, 0, 1}, {1, 0, 0}), std::weak_ordering::greater);

  EXPECT_EQ(fnv1a_hash({0, 0, 0}), fnv1a_hash({-0.0, 0, -0.0}));
  const double nan_a = std::bit_cast<double>(0x7FF8000000000001ULL);
  const double nan_b = std::bit_cast<double>(0xFFF0000000000100ULL);
  EXPECT_EQ(hash_words({nan_a, 1, 2}), hash_words({nan_b, 1, 2}));
  EXPECT_EQ(hash_words({nan_a, 0, 0})[0], 0x7FF8000000000000ULL);
  EXPECT_NE(fnv1a_hash({1, 2, 3}), fnv1a_hash({3, 2, 1}));

  // Integer map keys run by z, then y, then x.
  std::map<PointI64, int, ZyxOrder> keys;
  keys[{5, 0, 1}] = 1;
  keys[{0, 9, 0}] = 2;
  keys[{9, 0, 0}] = 3;
  std::vector<int> order;
  for (const auto& [k, v] : keys) order.push_back(v);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST(Point, MinMaxCoords) {
  EXPECT_FALSE(min_max_coords(std::vector<Point>{}).has_value());
  auto mm = min_max_coords(std::vector<Point>{{1, 5, 0}, {3, 2, 0}});
  ASSERT_TRUE(mm);
  EXPECT_EQ(mm->first, (Point{1, 2, 0}));
  EXPECT_EQ(mm->second, (Point{3, 5, 0}));
  auto with_nan = min_max_coords(std::vector<Point>{{1, 1, 1}, {kNaN, 0, 2}});
  ASSERT_TRUE(with_nan);
  EXPECT_EQ(with_nan->first, (Point{1, 0, 1}));
  EXPECT_EQ(with_nan->second, (Point{1, 1, 2}));
}

TEST(Point, Normalize) {
  EXPECT_FALSE(normalize({1e-17, 0, 0}).has_value());
  EXPECT_EQ(normalize({3, 0, 4}), (Vec3{0.6, 0, 0.8}));
}

TEST(Point, ClientCoordinateSystems) {
  struct Case {
    UpAxis up;
    CoordinateOrientation orientation;
    Point into;
  };
  const Point p{1, 2, 3};
  const std::vector<Case> cases = {
      {UpAxis::Y, CoordinateOrientation::RightHanded, {1, 3, -2}},
      {UpAxis::Y, CoordinateOrientation::LeftHanded, {1, 3, 2}},
      {UpAxis::Z, CoordinateOrientation::LeftHanded, {1, -2, 3}},
      {UpAxis::Z, CoordinateOrientation::RightHanded, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(into_system(p, c.up, c.orientation), c.into);
    EXPECT_EQ(from_system(c.into, c.up, c.orientation), p);
    const Vec3 v = into_system(Vec3{1, 2, 3}, c.up, c.orientation);
    EXPECT_EQ((Point{v.u, v.v, v.w}), c.into);
  }
  // Negation is 0 - x: a zero stays positive.
  EXPECT_FALSE(std::signbit(into_system(Point{0, 0, 0}, UpAxis::Y, CoordinateOrientation::RightHanded).z));
  EXPECT_EQ(to_string(Dim::Y), "Y");
}

}  // namespace
}  // namespace qvo::geometry
