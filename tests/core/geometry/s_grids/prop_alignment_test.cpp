#include "core/geometry/s_grids/prop_alignment.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/geometry/common/property.h"

namespace qvo::geometry {
namespace {

TEST(PropAlignmentTest, Names) {
  EXPECT_EQ(to_string(PropAlignment::Cell), "Cell");
  EXPECT_EQ(to_string(PropAlignment::Point), "Point");
  EXPECT_EQ(static_cast<int>(PropAlignment::Cell), 0);
}

Property<CachedPropertyTypes> property(std::string name, bool primitive_aligned) {
  return {primitive_aligned,
          RawProperty<CachedPropertyTypes>{std::move(name), make_property<double>(CachedPropertyTypes{})}};
}

TEST(PropAlignmentTest, PropertiesMustAgreeWithTheAlignment) {
  struct Case {
    PropAlignment expected;
    std::vector<bool> primitive_aligned;
    bool ok;
  };
  const std::vector<Case> cases = {
      {PropAlignment::Point, {false, false}, true},
      {PropAlignment::Point, {false, true}, false},
      {PropAlignment::Point, {true}, false},
      {PropAlignment::Cell, {true, true}, true},
      {PropAlignment::Cell, {true, false}, false},
      {PropAlignment::Cell, {}, true},
      {PropAlignment::Point, {}, true},
  };
  for (const Case& c : cases) {
    std::vector<Property<CachedPropertyTypes>> properties;
    for (const bool aligned : c.primitive_aligned) properties.push_back(property("p", aligned));
    const auto checked = check_prop_alignments(c.expected, properties);
    EXPECT_EQ(checked.has_value(), c.ok) << to_string(c.expected) << " " << properties.size();
    if (!c.ok) {
      EXPECT_EQ(checked.error().message(), "Expected SGrid property alignment does not match property alignments.");
    }
  }
}

}  // namespace
}  // namespace qvo::geometry
