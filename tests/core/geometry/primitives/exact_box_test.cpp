// The exact box: factors over the completed frame, containment, the
// parallel and axis-aligned tests, the round trip through the float box,
// and agreement with the float box where floats are well-conditioned.
#include "core/geometry/primitives/exact_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/primitives/bounding_box.h"
#include "tests/core/base/log_capture.h"

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Decimal dec(std::string_view text) { return *Decimal::parse(text); }

BigBoundingBox big(const BoundingBox& box) { return *make_big_bbox(box); }
ExactPoint exact(const Point& p) { return *to_exact_point(p); }

BoundingBox aabb(Point o, double dx, double dy, double dz) {
  return {o, Vec3{dx, 0, 0}, Vec3{0, dy, 0}, Vec3{0, 0, dz}};
}
const BoundingBox kUnitCube = aabb({0, 0, 0}, 1, 1, 1);

// A box rotated by 45 degrees about z, centred at `centre`, of edge `size`.
BoundingBox rotated(Point centre, double size) {
  const double h = size / std::sqrt(2.0);
  const Vec3 u{h, h, 0};
  const Vec3 v{-h, h, 0};
  const Vec3 w{0, 0, size};
  const Point o = centre - ((u + v) + w) * 0.5;
  return {o, u, v, w};
}

Factor V(double v) { return Factor::of_value(v); }
Factor Z(double v) { return Factor::zero_axis(v); }

bool same_factor(const Factor& a, const Factor& b) {
  return a.kind == b.kind && (a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)));
}

TEST(BigBoundingBoxFactors, Table) {
  const BigBoundingBox point_box = big(aabb({1, 2, 3}, 0, 0, 0));
  const BigBoundingBox segment = big({{0, 0, 0}, {1, 0, 0}, {}, {}});
  // A single edge along its own helper direction (0, 1, 1): another helper
  // stands in, so the box still holds its own points.
  const BigBoundingBox along_helper = big({{0, 0, 0}, {0, 2, 2}, {}, {}});
  // Dependent edges: no solution, never a division by zero.
  const BigBoundingBox dependent = big({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}});
  struct Case {
    const char* name;
    BigBoundingBox box;
    ExactPoint p;
    Factors factors;
    bool inside;
  };
  const std::vector<Case> cases = {
      {"point box, its corner", point_box, exact({1, 2, 3}), {V(0), V(0), V(0)}, true},
      {"point box, 1e-10 off", point_box, exact({1 + 1e-10, 2, 3}), {Z(42), Z(42), Z(42)}, false},
      {"point box, exactly 1e-20 off",
       point_box,
       {dec("1.00000000000000000001"), Decimal(2), Decimal(3)},
       {V(0), V(0), V(0)},
       true},
      {"segment completed by (0,-1,1), (0,-1,-1)", segment, exact({0.5, 0, 0}), {V(0.5), Z(0), Z(0)}, true},
      {"segment, point off its line", segment, exact({0.5, 0, 1}), {V(0.5), Z(-0.5), Z(0.5)}, false},
      {"unit cube", big(kUnitCube), exact({0.5, 0.25, 1}), {V(0.5), V(0.25), V(1)}, true},
      {"a third to 100 digits", big(aabb({0, 0, 0}, 3, 1, 1)), exact({1, 0, 0}), {V(1.0 / 3), V(0), V(0)}, true},
      {"edge along its helper", along_helper, exact({0, 1, 1}), {V(0.5), Z(0), Z(0)}, true},
      {"edge along its helper, off", along_helper, exact({0, 1, 1.5}), {V(0.625), Z(0), Z(-0.125)}, false},
      {"dependent edges", dependent, exact({0.5, 0, 0.5}), {V(kNaN), V(kNaN), V(kNaN)}, false},
  };
  for (const Case& c : cases) {
    const Factors got = calculate_factors(c.box, c.p);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(same_factor(got[i], c.factors[i]))
          << c.name << " factor " << i << ": " << debug_string(got[i]) << " != " << debug_string(c.factors[i]);
    }
    EXPECT_EQ(contains_point(c.box, c.p), c.inside) << c.name;
  }
}

TEST(BigBoundingBox, ZeroTestIsExactAndStrict) {
  struct Case {
    ExactVec3 vector;
    bool zero;
  };
  const std::vector<Case> cases = {
      {{}, true},
      {{dec("1e-17"), Decimal(), Decimal()}, true},
      {{dec("-2.2204460492503130808472633361816406249e-16"), Decimal(), Decimal()}, true},
      {{dec("3e-16"), Decimal(), Decimal()}, false},
      {{Decimal(), Decimal(), dec("2.220446049250313080847263336181640625e-16")}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(BigBoundingBox::is_zero(c.vector), c.zero) << debug_string(c.vector);
  EXPECT_EQ(exact_zero_threshold(), dec("2.220446049250313080847263336181640625e-16"));
}

std::array<double, 12> numbers(const BoundingBox& b) {
  return {b.o.x, b.o.y, b.o.z, b.u.u, b.u.v, b.u.w, b.v.u, b.v.v, b.v.w, b.w.u, b.w.v, b.w.w};
}

TEST(BigBoundingBox, FloatBoxRoundTripIsBitIdentical) {
  std::mt19937_64 rng(0xb0c5);
  auto random_double = [&] {
    for (;;) {
      const double value = std::bit_cast<double>(rng());
      if (std::isfinite(value) && value != 0) return value;
    }
  };
  for (int i = 0; i < 200; ++i) {
    BoundingBox box{{random_double(), random_double(), random_double()},
                    {random_double(), random_double(), random_double()},
                    {random_double(), random_double(), random_double()},
                    {random_double(), random_double(), random_double()}};
    if (i % 5 == 0) box.o.y = std::numeric_limits<double>::denorm_min();
    const BoundingBox back = make_f64_bbox(big(box));
    const auto a = numbers(box);
    const auto b = numbers(back);
    for (std::size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(a[k]), std::bit_cast<std::uint64_t>(b[k])) << debug_string(box);
    }
  }
  // An exact decimal has no negative zero: -0 comes back as +0.
  EXPECT_EQ(make_f64_bbox(big({{-0.0, 0, 0}, {}, {}, {}})).o.x, 0.0);
}

TEST(BigBoundingBox, NonFiniteNumbersAreErrorsAndUnrepresentableFloatsFaults) {
  const auto nan_box = make_big_bbox({{0, 0, 0}, {1, 0, 0}, {0, kNaN, 0}, {0, 0, 1}});
  ASSERT_FALSE(nan_box);
  EXPECT_EQ(nan_box.error().message(), "The edge v of the box has no exact value");
  EXPECT_EQ(nan_box.error().root_message(), "Coordinate v of the vector is NaN and has no exact decimal value");
  EXPECT_FALSE(make_big_bbox({{std::numeric_limits<double>::infinity(), 0, 0}, {}, {}, {}}));

  BigBoundingBox huge = big(kUnitCube);
  huge.w.w = dec("1e400");
  try {
    (void)make_f64_bbox(huge);
    FAIL() << "no fault";
  } catch (const ExactArithmeticFault& fault) {
    EXPECT_STREQ(fault.what(), "Exact value of w could not be converted into a 64-bit float");
  }
  huge.w = {Decimal(), dec("1e400"), Decimal(1)};
  EXPECT_THROW((void)is_axis_aligned(huge), ExactArithmeticFault);
}

TEST(BigBoundingBox, ParallelTable) {
  const BigBoundingBox cube = big(kUnitCube);
  struct Case {
    const char* name;
    BigBoundingBox a, b;
    bool parallel;
  };
  const std::vector<Case> cases = {
      {"itself", cube, cube, true},
      {"u reversed", cube, big({{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), false},
      {"all edges zero", cube, big(aabb({0, 0, 0}, 0, 0, 0)), false},
      {"only u, of different length", big({{0, 0, 0}, {2, 0, 0}, {}, {}}), big({{1, 1, 1}, {5, 0, 0}, {}, {}}), true},
      {"u and v exchanged", cube, big({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), false},
      {"rotated and scaled alike", big(rotated({0, 0, 0}, 2)), big(rotated({5, 5, 5}, 0.5)), true},
      // Below the zero threshold for the other tests, but of non-zero exact
      // length here: compared, and pointing the same way.
      {"tiny edge", cube, BigBoundingBox{{}, {dec("1e-20"), Decimal(), Decimal()}, {}, {}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(parallel_bbox(c.a, c.b), c.parallel) << c.name;
}

TEST(BigBoundingBox, ShapeAndContainment) {
  const BigBoundingBox cube = big(kUnitCube);
  const auto corners = vertices(cube);
  const std::vector<Point> expected = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                       {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(to_f64_point(corners[i]), expected[i]) << i;
  EXPECT_EQ(get_upper_point(big(aabb({1, 2, 3}, 0.5, 0.25, 4))), exact({1.5, 2.25, 7}));
  EXPECT_TRUE(is_axis_aligned(big(aabb({0, 0, 0}, -2, 1, 1))));
  EXPECT_FALSE(is_axis_aligned(big(rotated({0, 0, 0}, 1))));

  EXPECT_TRUE(aabb_contains_point(cube, exact({1 + 1e-13, 0.5, 0.5})));
  EXPECT_FALSE(aabb_contains_point(cube, exact({1 + 1e-11, 0.5, 0.5})));
  EXPECT_TRUE(contains_point(cube, exact({1 + 1e-13, 0.5, 0.5})));
  EXPECT_FALSE(contains_point(cube, exact({1 + 1e-11, 0.5, 0.5})));

  const BigBoundingBox big_cube = big(aabb({-2, -2, -2}, 4, 4, 4));
  struct Case {
    const char* name;
    BigBoundingBox a, b;
    bool contains;
  };
  const std::vector<Case> cases = {
      {"axis-aligned, itself", cube, cube, true},
      {"axis-aligned, sticking out by 1e-13", cube, big(aabb({0, 0, 0}, 1 + 1e-13, 1, 1)), true},
      {"axis-aligned, sticking out by 1e-11", cube, big(aabb({0, 0, 0}, 1 + 1e-11, 1, 1)), false},
      {"rotated inside an axis-aligned box", big_cube, big(rotated({0, 0, 0}, 2)), true},
      {"rotated corners outside", big_cube, big(rotated({0, 0, 0}, 3.5)), false},
      {"parallel rotated boxes", big(rotated({0, 0, 0}, 3)), big(rotated({0.2, 0, 0}, 1)), true},
      {"parallel, outside", big(rotated({0, 0, 0}, 3)), big(rotated({1.5, 1.5, 0}, 1)), false},
      {"rotated holding an axis-aligned cube", big(rotated({0.5, 0.5, 0.5}, 3)), cube, true},
      {"rotated missing an axis-aligned corner", big(rotated({0.5, 0.5, 0.5}, 1.2)), cube, false},
  };
  for (const Case& c : cases) EXPECT_EQ(contains(c.a, c.b), c.contains) << c.name;

  EXPECT_EQ(debug_string(big({{0.5, 0, 0}, {1, 0, 0}, {}, {0, 0, -2}})),
            "BigBoundingBox { o: Point { x: 0.5, y: 0, z: 0 }, u: Vec3 { u: 1, v: 0, w: 0 }, "
            "v: Vec3 { u: 0, v: 0, w: 0 }, w: Vec3 { u: 0, v: 0, w: -2 } }");
}

TEST(BigBoundingBox, ContainmentIsLoggedAtDebugLevel) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger logger(std::make_shared<log::Logger>(log::Filter::parse("debug"), sink, false));
  EXPECT_TRUE(contains_point(big(kUnitCube), exact({0.5, 0.25, 1})));
  const auto lines = sink->untimed();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("DEBUG"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("BigBoundingBox { o: Point { x: 0, y: 0, z: 0 }, u: Vec3 { u: 1, v: 0, w: 0 }, "
                          "v: Vec3 { u: 0, v: 1, w: 0 }, w: Vec3 { u: 0, v: 0, w: 1 } } contains "
                          "Point { x: 0.5, y: 0.25, z: 1 } -> Value(0.5) Value(0.25) Value(1.0) => true"),
            std::string::npos)
      << lines[0];
}

// On boxes whose frame is far from singular the float solve is accurate to
// a few units in the last place: both boxes give the same kinds, nearly the
// same factors and, away from the faces, the same answers.
TEST(BigBoundingBox, AgreesWithFloatBoxOnWellConditionedBoxes) {
  std::mt19937_64 rng(0xfac7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> length(0.5, 100.0);
  auto random_vec = [&] { return Vec3{unit(rng), unit(rng), unit(rng)}; };
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    // A random orthonormal frame (Gram-Schmidt), sheared a little, scaled.
    std::optional<Vec3> a;
    while (!a) a = normalize(random_vec());
    std::optional<Vec3> b;
    while (!b || std::fabs(dot(*b, *a)) > 1e-12) {
      const Vec3 r = random_vec();
      b = normalize(r - *a * dot(r, *a));
    }
    const Vec3 b2 = *b;
    const Vec3 c = cross(*a, b2);
    Vec3 u = *a * length(rng);
    Vec3 v = (b2 + *a * (0.2 * unit(rng))) * length(rng);
    Vec3 w = (c + b2 * (0.2 * unit(rng))) * length(rng);
    // Some boxes are flat or segments: their helpers complete the frame.
    if (i % 7 == 1) w = {};
    if (i % 11 == 2) v = w = {};
    if (i % 13 == 3) u = v = {};
    const BoundingBox box{{1e3 * unit(rng), 1e3 * unit(rng), 1e3 * unit(rng)}, u, v, w};
    const BigBoundingBox exact_box = big(box);
    for (int j = 0; j < 5; ++j) {
      const Point p =
          box.o + ((u * (1.4 * unit(rng) + 0.5) + v * (1.4 * unit(rng) + 0.5)) + w * (1.4 * unit(rng) + 0.5));
      const Factors floats = calculate_factors(box, p);
      const Factors exacts = calculate_factors(exact_box, exact(p));
      bool near_face = false;
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(floats[k].kind, exacts[k].kind);
        EXPECT_NEAR(floats[k].value, exacts[k].value, 1e-9 * std::max(1.0, std::fabs(exacts[k].value)))
            << debug_string(box) << " at " << debug_string(p);
        const double t = exacts[k].value;
        near_face = near_face || std::fabs(t) < 1e-6 || std::fabs(t - 1) < 1e-6;
      }
      if (!near_face) {
        EXPECT_EQ(check_inside(floats), check_inside(exacts)) << debug_string(box) << " at " << debug_string(p);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace qvo::geometry
