// JSON forms of points, vectors and boxes, and the schema data of points and
// vectors.
#include "core/geometry/primitives/point_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qvo::geometry {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PointJson, Writing) {
  EXPECT_EQ(write_json(Point{1, 2.5, -3}), R"({"x":1.0,"y":2.5,"z":-3.0})");
  EXPECT_EQ(write_json(Point{kNaN, kInf, -kInf}), R"({"x":null,"y":null,"z":null})");
  EXPECT_EQ(write_json(Vec3{0.1, 0, 1e40}), R"({"u":0.1,"v":0.0,"w":1e+40})");
  EXPECT_EQ(write_json(PointI64{1, -2, std::numeric_limits<std::int64_t>::min()}),
            R"({"x":1,"y":-2,"z":-9223372036854775808})");
  EXPECT_EQ(write_json(BoundingBox{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, kNaN}}),
            R"({"o":{"x":0.0,"y":0.0,"z":0.0},"u":{"u":1.0,"v":0.0,"w":0.0},)"
            R"("v":{"u":0.0,"v":1.0,"w":0.0},"w":{"u":0.0,"v":0.0,"w":null}})");
  // The value itself holds null, not a non-finite number.
  EXPECT_TRUE(nlohmann::json(Point{kNaN, 0, 0})["x"].is_null());
}

TEST(PointJson, ReadingAcceptsAnyOrderAndUnknownKeys) {
  EXPECT_EQ(*read_json<Point>(R"({"z": 3, "extra": [1, {"x": 9}], "y": 2.5, "x": -1})"), (Point{-1, 2.5, 3}));
  EXPECT_EQ(*read_json<Vec3>(R"({"w": 1e300, "v": 0, "u": 1})"), (Vec3{1, 0, 1e300}));
  EXPECT_EQ(*read_json<PointI64>(R"({"x": 1, "y": -2, "z": 9223372036854775807})"),
            (PointI64{1, -2, std::numeric_limits<std::int64_t>::max()}));
  const BoundingBox box{{1, 2, 3}, {4, 0, 0}, {0, 5, 0}, {0, 0, 6}};
  EXPECT_EQ(*read_json<BoundingBox>(write_json(box)), box);
}

TEST(PointJson, ReadingFailures) {
  struct Case {
    const char* name;
    const char* text;
    const char* reason;  // a part of the failure text
  };
  const std::vector<Case> cases{
      {"missing key", R"({"x": 1, "y": 2})", "key 'z' not found"},
      {"duplicate key", R"({"x": 1, "y": 2, "z": 3, "x": 4})", "duplicate field `x`"},
      {"null coordinate", R"({"x": null, "y": 2, "z": 3})", "type must be number, but is null"},
      {"text coordinate", R"({"x": "1", "y": 2, "z": 3})", "type must be number, but is string"},
      {"not an object", R"([1, 2, 3])", "cannot use at() with array"},
      {"syntax", R"({"x": 1,)", "parse error"},
      {"overflowing number", R"({"x": 1e400, "y": 2, "z": 3})", "number overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto point = read_json<Point>(c.text);
    ASSERT_FALSE(point.has_value());
    EXPECT_NE(point.error().find(c.reason), std::string::npos) << point.error();
  }
  // Integer coordinates refuse fractions and values beyond 64 bits.
  EXPECT_FALSE(read_json<PointI64>(R"({"x": 1.5, "y": 2, "z": 3})").has_value());
  EXPECT_FALSE(read_json<PointI64>(R"({"x": 9223372036854775808, "y": 2, "z": 3})").has_value());
  // Boxes need all four keys; duplicates are found in nested objects too.
  EXPECT_FALSE(read_json<BoundingBox>(R"({"o": {"x": 0, "y": 0, "z": 0}, "u": {"u": 0, "v": 0, "w": 0},
                                          "v": {"u": 0, "v": 0, "w": 0}})")
                   .has_value());
  const auto nested = read_json<BoundingBox>(R"({"o": {"x": 0, "x": 1, "y": 0, "z": 0}})");
  ASSERT_FALSE(nested.has_value());
  EXPECT_EQ(nested.error(), "duplicate field `x`");
  // The same key in sibling objects is no duplicate.
  EXPECT_TRUE(parse_json_strict(R"([{"x": 1}, {"x": 2}])").has_value());
}

TEST(PointJson, SchemaData) {
  const RecordSchema point = point_schema<double>();
  EXPECT_EQ(point.name, "Point_double");
  EXPECT_EQ(point.identity, "qvo_geometryhelper::types::point::Point_{T}<double>");
  EXPECT_EQ(vec3_schema<double>().name, "Vec3_double");
  const RecordSchema vec = vec3_schema<std::int64_t>();
  EXPECT_EQ(vec.name, "Vec3_int64");
  EXPECT_EQ(vec.identity, "qvo_geometryhelper::types::vector::Vec3_{T}<int64>");

  EXPECT_EQ(object_schema(point), nlohmann::json::parse(R"({
    "type": "object",
    "description": "Common definition of a 3d point data structure\nabstracts over the actual type of the coordinate",
    "properties": {
      "x": {"type": "number", "format": "double", "description": "Coordinate of the first dimension"},
      "y": {"type": "number", "format": "double", "description": "Coordinate of the second dimension"},
      "z": {"type": "number", "format": "double", "description": "Coordinate of the third dimension"}
    },
    "required": ["x", "y", "z"]
  })"));
  EXPECT_EQ(object_schema(vec), nlohmann::json::parse(R"({
    "type": "object",
    "description": "A data structure to represent a 3d vector\nAbstract over the actual value type of the vector",
    "properties": {
      "u": {"type": "integer", "format": "int64", "description": "First value of the vector"},
      "v": {"type": "integer", "format": "int64", "description": "Second value of the vector"},
      "w": {"type": "integer", "format": "int64", "description": "Third value of the vector"}
    },
    "required": ["u", "v", "w"]
  })"));
}

}  // namespace
}  // namespace qvo::geometry
