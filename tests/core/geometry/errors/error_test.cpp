#include "core/geometry/errors/error.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvo::geometry {
namespace {

struct Case {
  Error error;
  std::size_t index;
  std::string text;
  std::string debug;
};

TEST(GeometryError, TextsAndDebugFormsOfEveryAlternative) {
  const Vec3 x{1, 0, 0};
  const std::vector<Case> cases = {
      {Error::PropertyTypeMismatch{}, 0, "Mismatch between property type and values", "PropertyTypeMismatch"},
      {Error::StreamExhausted{}, 1, "Try to pull an already exhausted stream again", "StreamExhausted"},
      {Error::NotEnoughPointsForConcaveHull{}, 2, "Cannot calculate the concave hull for less than 3 vertices",
       "NotEnoughPointsForConcaveHull"},
      {Error::PropertyNotFound{}, 3, "Desired property was not found", "PropertyNotFound"},
      {Error::NamedPropertyNotFound{"depth"}, 4, "Property by the name of \"depth\" not found.",
       "NamedPropertyNotFound { name: \"depth\" }"},
      {Error::BrokenConcaveHull{}, 5, "Was not able to calculate the geometry hull of this object.",
       "BrokenConcaveHull"},
      {Error::NoPartsForCollection{"a", 5}, 6,
       "At least one tile is required to create the collection from parts for geometry \"a (5)\".",
       "NoPartsForCollection { feature_name: \"a\", feature_id: 5 }"},
      {Error::EmptyCollection{}, 7, "The collection is empty.", "EmptyCollection"},
      {Error::InvalidRegionFlags{}, 8, "Voxet Region Flags data is corrupt.", "InvalidRegionFlags"},
      {Error::InvalidGridOrientation{{x, x, x}}, 9, "Parallel vectors are not valid to describe a Grid.",
       "InvalidGridOrientation { axis: [Vec3 { u: 1.0, v: 0.0, w: 0.0 }, Vec3 { u: 1.0, v: 0.0, w: 0.0 }, "
       "Vec3 { u: 1.0, v: 0.0, w: 0.0 }] }"},
      {Error::InvalidSGrid{"no nodes"}, 10, "Invalid SGrid: no nodes", "InvalidSGrid { msg: \"no nodes\" }"},
      {Error::InvalidSGridPropertyOutputType{}, 11,
       "It is currently not possible to create this output for point-based properties.",
       "InvalidSGridPropertyOutputType"},
      {Error::InvalidElevationGrid{"k extent 2"}, 12, "Voxet is not a valid elevation grid (k extent 2)",
       "InvalidElevationGrid { msg: \"k extent 2\" }"},
      {Error::InvalidHex{"#12"}, 13, "Invalid hex code: #12", "InvalidHex { hex: \"#12\" }"},
      {Error::InvalidGeologicalProfile{3, "too short"}, 14, "Invalid geological profile line 3: too short",
       "InvalidGeologicalProfile { line_idx: 3, msg: \"too short\" }"},
      {Error::NormalizedZeroNormal{}, 15,
       "Tried to normalize a zero normal. This might indicate that a geometry contains alternating normals",
       "NormalizedZeroNormal"},
      {Error::DegeneratedTriangle{Triangle{{0, 1, 2}}, {Point{1, 2, 3}, Point{1, 2, 3}, Point{1, 2, 3}}}, 16,
       "Encountered a degenerated triangle: Triangle { vertices: [0, 1, 2] }\n\t [Point { x: 1.0, y: 2.0, z: 3.0 }, "
       "Point { x: 1.0, y: 2.0, z: 3.0 }, Point { x: 1.0, y: 2.0, z: 3.0 }]",
       "DegeneratedTriangle { broken: Triangle { vertices: [0, 1, 2] }, vertices: [Point { x: 1.0, y: 2.0, z: 3.0 }, "
       "Point { x: 1.0, y: 2.0, z: 3.0 }, Point { x: 1.0, y: 2.0, z: 3.0 }] }"},
  };
  ASSERT_EQ(cases.size(), std::variant_size_v<Error::Alternative>);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(c.error.index(), c.index);
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(c.error.debug_string(), c.debug);
  }
}

TEST(GeometryError, FieldsShowInTheirQuotedForm) {
  EXPECT_EQ(Error(Error::InvalidHex{"a\"b\n"}).debug_string(), "InvalidHex { hex: \"a\\\"b\\n\" }");
  EXPECT_EQ(Error(Error::InvalidHex{"a\"b"}).text(), "Invalid hex code: a\"b");
}

}  // namespace
}  // namespace qvo::geometry
