#include "core/geometry/grids/grid_orientation.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/common/property_container_types.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/primitives/point_json.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

const GridOrientation kUnit{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Sheared, of unequal lengths and left-handed.
const GridOrientation kSkewed{{2, 0.5, 0}, {-0.25, 3, 0.1}, {0.3, 0.2, -1.5}};

TEST(GridOrientationCreate, RefusesZeroAndParallelAxesOnly) {
  struct Case {
    Vec3 u, v, w;
    bool valid;
  };
  const std::vector<Case> cases = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true},     {{0, 0, 1e-17}, {0, 1, 0}, {1, 0, 0}, false},  // below 2^-52: zero
      {{0, 0, 1e-15}, {0, 1, 0}, {1, 0, 0}, true}, {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, false},
      {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}, false},     // same direction
      {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, false},    // opposite direction
      {{1, 0, 0}, {1, 1e-3, 0}, {0, 0, 1}, true},   // 1 - cos = 5e-7
      {{1, 0, 0}, {0, 1, 0}, {0, -3, 0}, false},    // the pair (v, w)
      {{1, 1, 1}, {0, 1, 0}, {-2, -2, -2}, false},  // the pair (u, w)
      {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, true},      // in one plane, pairwise not parallel
      {{kNaN, 0, 0}, {0, 1, 0}, {0, 0, 1}, true},   // NaN is neither zero nor parallel
  };
  for (const auto& c : cases) {
    auto made = GridOrientation::create(c.u, c.v, c.w);
    ASSERT_EQ(made.has_value(), c.valid) << debug_string(c.u) << debug_string(c.v) << debug_string(c.w);
    if (c.valid) {
      // Stored unchanged, not normalised.
      EXPECT_EQ(made->v_direction, c.v);
      EXPECT_EQ(made->w_direction, c.w);
      continue;
    }
    EXPECT_EQ(made.error().message(), "Parallel vectors are not valid to describe a Grid.");
    const auto* payload = qvo::geometry::error_of(made.error())->get_if<Error::InvalidGridOrientation>();
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->axis[0], c.u);
    EXPECT_EQ(payload->axis[1], c.v);
    EXPECT_EQ(payload->axis[2], c.w);
  }
}

TEST(GridOrientationConversion, RealPointsSnapToGridPoints) {
  struct Case {
    GridOrientation orientation;
    Point origin;
    Point point;
    PointI64 expected;
  };
  // Axes in one plane: every coordinate is a division by zero.
  const GridOrientation flat{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const std::vector<Case> cases = {
      {kUnit, {0, 0, 0}, {2.9999995, 1.5, -0.5}, {3, 1, 0}},
      {kUnit, {0, 0, 0}, {2.999998, 1, 1}, {2, 1, 1}},
      {kUnit, {0, 0, 0}, {-1.0000001, 0, 0}, {-1, 0, 0}},
      {kUnit, {0, 0, 0}, {-2.5, 7.0, -0.0000005}, {-2, 7, 0}},
      {kUnit, {10, 20, 30}, {12.5, 19, 30.9999999}, {2, -1, 1}},
      {{{0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 2}}, {0, 0, 0}, {1.5, 1, 5}, {3, 4, 2}},
      // Saturation instead of undefined casts.
      {kUnit, {0, 0, 0}, {1e300, -1e300, 0.5}, {kMax, kMin, 0}},
      {kUnit, {0, 0, 0}, {9.3e18, -9.3e18, 9.2e18}, {kMax, kMin, 9200000000000000000}},
      // A NaN coordinate spoils all three; an infinite one saturates its
      // own and spoils the others (inf * 0 is NaN).
      {kUnit, {0, 0, 0}, {kNaN, 1, 1}, {0, 0, 0}},
      {kUnit, {0, 0, 0}, {kInf, 1, 1}, {kMax, 0, 0}},
      {flat, {0, 0, 0}, {1, 1, 1}, {kMin, kMin, kMax}},
      {flat, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.orientation.real_point_to_grid_point(c.origin, c.point), c.expected) << debug_string(c.point);
  }
}

TEST(GridOrientationConversion, GridToRealAndBackAreInverse) {
  const Point origin{1000.5, -250.25, 12};
  for (const GridOrientation& orientation : {kUnit, kSkewed}) {
    for (const PointI64 g : {PointI64{0, 0, 0}, PointI64{3, -7, 11}, PointI64{-120, 45, 9}, PointI64{1, 1, 1}}) {
      const Point real = orientation.grid_point_to_real_point(origin, g);
      const Point back = orientation.real_point_to_grid_point_unrounded(origin, real);
      EXPECT_NEAR(back.x, static_cast<double>(g.x), 1e-9);
      EXPECT_NEAR(back.y, static_cast<double>(g.y), 1e-9);
      EXPECT_NEAR(back.z, static_cast<double>(g.z), 1e-9);
      // Snapping is one-sided: a negative coordinate a rounding error above
      // its integer truncates toward zero, so only these compare exactly.
      if (g.x >= 0 && g.y >= 0 && g.z >= 0) {
        EXPECT_EQ(orientation.real_point_to_grid_point(origin, real), g);
      }
    }
  }
  // ((origin + i*u) + j*v) + k*w in doubles.
  EXPECT_EQ(kSkewed.grid_point_to_real_point({1, 2, 3}, {1, 2, 3}),
            (Point{((1.0 + 2.0) + 2 * -0.25) + 3 * 0.3, ((2.0 + 0.5) + 2 * 3.0) + 3 * 0.2,
                   ((3.0 + 0.0) + 2 * 0.1) + 3 * -1.5}));
}

TEST(GridOrientationConversion, ExactPointsKeepEveryDigit) {
  const GridOrientation tenths{{0.1, 0, 0}, {0, 0.1, 0}, {0, 0, 0.1}};
  const auto exact = tenths.grid_point_to_real_big_point({0.1, 0, 0}, {2, -3, kMax});
  ASSERT_TRUE(exact.has_value());
  const Decimal tenth = *Decimal::from_f64(0.1);
  EXPECT_EQ(exact->x, tenth + tenth * Decimal(2));
  EXPECT_EQ(exact->y, tenth * Decimal(-3));
  EXPECT_EQ(exact->z, tenth * Decimal(kMax));
  // The double sum rounds where the exact one does not.
  EXPECT_NE(Decimal::from_f64(tenths.grid_point_to_real_point({0.1, 0, 0}, {2, 0, 0}).x), exact->x);

  EXPECT_FALSE(tenths.grid_point_to_real_big_point({kNaN, 0, 0}, {0, 0, 0}).has_value());
  const GridOrientation infinite{{kInf, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_FALSE(infinite.grid_point_to_real_big_point({0, 0, 0}, {0, 0, 0}).has_value());
}

TEST(GridOrientationInverse, InvertsTheAxisMatrix) {
  const auto diagonal = GridOrientation{{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}.inverse_transform();
  ASSERT_TRUE(diagonal.has_value());
  EXPECT_EQ(*diagonal, (GridOrientation{{0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 0.125}}));

  // M * M^-1 = I, with M's columns u, v, w.
  const auto inverse = kSkewed.inverse_transform();
  ASSERT_TRUE(inverse.has_value());
  const std::array<Vec3, 3> m{kSkewed.u_direction, kSkewed.v_direction, kSkewed.w_direction};
  const std::array<Vec3, 3> n{inverse->u_direction, inverse->v_direction, inverse->w_direction};
  auto row = [&](int r) {
    return std::array<double, 3>{r == 0 ? m[0].u : (r == 1 ? m[0].v : m[0].w),
                                 r == 0 ? m[1].u : (r == 1 ? m[1].v : m[1].w),
                                 r == 0 ? m[2].u : (r == 1 ? m[2].v : m[2].w)};
  };
  for (int r = 0; r < 3; ++r) {
    const auto mr = row(r);
    for (int col = 0; col < 3; ++col) {
      const double product = mr[0] * n[col].u + mr[1] * n[col].v + mr[2] * n[col].w;
      EXPECT_NEAR(product, r == col ? 1.0 : 0.0, 1e-12) << r << "," << col;
    }
  }

  // Axes in one plane have no inverse: an error, not infinities.
  const auto flat = GridOrientation{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}.inverse_transform();
  ASSERT_FALSE(flat.has_value());
  EXPECT_EQ(flat.error().message(), "The grid axes lie in one plane and have no inverse");
  EXPECT_EQ(flat.error().root_message(), "Parallel vectors are not valid to describe a Grid.");
}

TEST(GridOrientationCompare, ApproxEqualWithinTheAbsoluteTolerance) {
  struct Case {
    double delta;
    bool equal;
  };
  for (const auto& c : std::vector<Case>{{0, true}, {1e-12, true}, {-1e-12, true}, {1e-11, false}, {kNaN, false}}) {
    for (int component = 0; component < 9; ++component) {
      GridOrientation other = kSkewed;
      Vec3& axis = component < 3 ? other.u_direction : (component < 6 ? other.v_direction : other.w_direction);
      double& value = component % 3 == 0 ? axis.u : (component % 3 == 1 ? axis.v : axis.w);
      value += c.delta;
      EXPECT_EQ(kSkewed.approx_eq(other), c.equal) << c.delta << " at " << component;
    }
  }
}

TEST(GridOrientationText, DebugFormAndJson) {
  EXPECT_EQ(debug_string(kUnit),
            "GridOrientation { u_direction: Vec3 { u: 1.0, v: 0.0, w: 0.0 }, v_direction: Vec3 { u: 0.0, v: 1.0, "
            "w: 0.0 }, w_direction: Vec3 { u: 0.0, v: 0.0, w: 1.0 } }");
  const std::string text = write_json(kSkewed);
  EXPECT_EQ(text, R"({"u_direction":{"u":2.0,"v":0.5,"w":0.0},"v_direction":{"u":-0.25,"v":3.0,"w":0.1},)"
                  R"("w_direction":{"u":0.3,"v":0.2,"w":-1.5}})");
  const auto back = read_json<GridOrientation>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, kSkewed);
  EXPECT_FALSE(read_json<GridOrientation>(R"({"u_direction":{"u":1,"v":0,"w":0}})").has_value());
}

// Runs python's jsonschema on a schema and an instance: the schema must be
// valid draft-07 and accept the instance. Returns the exit code.
int validate_with_python(const nlohmann::json& schema, const std::string& instance) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("grid_orientation_schema_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&schema)));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "schema.json") << schema.dump(2);
  std::ofstream(dir / "instance.json") << instance;
  const std::string command =
      "python3 -c \"import jsonschema,json,sys; s=json.load(open(sys.argv[1])); "
      "jsonschema.Draft7Validator.check_schema(s); "
      "jsonschema.Draft7Validator(s).validate(json.load(open(sys.argv[2])))\" " +
      (dir / "schema.json").string() + " " + (dir / "instance.json").string() + " 2>/dev/null";
  const int status = std::system(command.c_str());
  std::filesystem::remove_all(dir);
  return status;
}

TEST(GridOrientationText, SchemaIsValidAndAcceptsTheJson) {
  const nlohmann::json schema = grid_orientation_schema();
  EXPECT_EQ(schema["title"], "GridOrientation");
  EXPECT_EQ(schema["description"], "Representation of the orientation of the coordinate system of a regular grid");
  EXPECT_EQ(schema["required"], nlohmann::json::array({"u_direction", "v_direction", "w_direction"}));
  EXPECT_EQ(schema["properties"]["v_direction"]["description"],
            "The direction of the second axis of the grid coordinate system\nnormalized to one cell");

  EXPECT_EQ(validate_with_python(schema, write_json(kSkewed)), 0);
  // The schema is not vacuous: a missing axis and a text component fail.
  EXPECT_NE(validate_with_python(schema, R"({"u_direction":{"u":1,"v":0,"w":0},"v_direction":{"u":0,"v":1,"w":0}})"),
            0);
  EXPECT_NE(validate_with_python(schema, R"({"u_direction":{"u":"1","v":0,"w":0},"v_direction":{"u":0,"v":1,"w":0},)"
                                         R"("w_direction":{"u":0,"v":0,"w":1}})"),
            0);
}

TEST(GridOrientationFunctions, ElevationGridPoint) {
  BufferedPropertyValues<double> values;
  // A 3 x 2 grid; node (1, 1) is missing although a value sits there.
  for (const std::optional<double> z : {std::optional<double>(10), {11}, {12}, {20}, {}, {22}}) values.push(z);
  const GridOrientation orientation{{2, 0.5, 99}, {-1, 3, 99}, {0, 0, 1}};
  const Point origin{100, 200, 300};
  struct Case {
    std::uint64_t i, j;
    std::optional<Point> expected;
  };
  const std::vector<Case> cases = {
      {0, 0, Point{100, 200, 10}}, {2, 0, Point{104, 201, 12}}, {0, 1, Point{99, 203, 20}},
      {2, 1, Point{103, 204, 22}}, {1, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(elevation_grid_point(origin, orientation, 3, c.i, c.j, values), c.expected) << c.i << "," << c.j;
  }
  // Beyond the values, or no index at all: a broken grid, not a point.
  EXPECT_THROW(elevation_grid_point(origin, orientation, 3, 0, 2, values), std::out_of_range);
  EXPECT_THROW(elevation_grid_point(origin, orientation, std::uint64_t{1} << 40, 0, std::uint64_t{1} << 40, values),
               std::out_of_range);
}

TEST(GridOrientationFunctions, QuadrilateralDiagonalFollowsTheRounding) {
  // Corners (0,0), (1,0), (0,1), (1,1) with the heights given; the answers
  // come from the rounding of the midpoint and centroid sums.
  struct Case {
    double a, b, c, d;
    bool ad_shorter;
  };
  const std::vector<Case> cases =
      {
          {0.2, 0.5, 0.4, 0.6, true},  {0.6, 0.1, 0.0, 0.8, false}, {0.3, 0.2, 1.0, 0.5, false},
          {0.6, 0.9, 0.5, 0.7, true},  {0.9, 0.4, 0.5, 0.5, true},  {0.7, 0.1, 0.8, 0.6, false},
          {0.7, 0.9, 0.7, 0.9, false},  // a parallelogram: the diagonal midpoints coincide
          {0, 0, 0, 1e-12, false},      // the A-D distance is approximately zero
      };
  for (const auto& c : cases) {
    EXPECT_EQ(quadrilateral_distance_ad_is_shorter({0, 0, c.a}, {1, 0, c.b}, {0, 1, c.c}, {1, 1, c.d}), c.ad_shorter)
        << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

TEST(GridOrientationFunctions, FromBoundingBoxDividesByTheExtents) {
  const BoundingBox box{{5, 5, 5}, {10, 0, 0}, {0, 6, 3}, {0, 0, -8}};
  const GridBound bound{{2, 0, 0}, {-3, 3, 4}};  // extents 5, 3, 4
  EXPECT_EQ(GridOrientation::from_bounding_box(box, bound), (GridOrientation{{2, 0, 0}, {0, 2, 1}, {0, 0, -2}}));
  const GridOrientation flat = GridOrientation::from_bounding_box(box, GridBound{{0, 0, 0}, {5, 3, 0}});
  EXPECT_TRUE(std::isnan(flat.w_direction.u));
  EXPECT_EQ(flat.w_direction.w, -kInf);
}

}  // namespace
}  // namespace qvo::geometry
