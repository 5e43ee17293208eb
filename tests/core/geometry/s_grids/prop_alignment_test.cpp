#include "core/geometry/s_grids/prop_alignment.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/geometry/common/property.h"
#include "core/network/wire/grids.pb.h"

namespace qvo::geometry {
namespace {

// The wire numbers the cases the other way round; names decide.
TEST(PropAlignmentTest, WireConversionGoesByName) {
  struct Case {
    PropAlignment alignment;
    const char* name;
    const char* wire_name;
  };
  const std::vector<Case> cases = {{PropAlignment::Cell, "Cell", "CellAligned"},
                                   {PropAlignment::Point, "Point", "PointAligned"}};
  for (const Case& c : cases) {
    EXPECT_EQ(to_string(c.alignment), c.name);
    EXPECT_EQ(wire::SGridPropAlignment_Name(to_wire(c.alignment)), c.wire_name);
    wire::SGridPropAlignment parsed{};
    ASSERT_TRUE(wire::SGridPropAlignment_Parse(c.wire_name, &parsed));
    EXPECT_EQ(prop_alignment_from_wire(parsed), c.alignment);
  }
  EXPECT_EQ(static_cast<int>(PropAlignment::Cell), 0);
  EXPECT_EQ(static_cast<int>(to_wire(PropAlignment::Cell)), 1);
  EXPECT_EQ(prop_alignment_from_wire(0), PropAlignment::Point);
  EXPECT_EQ(prop_alignment_from_wire(2), std::nullopt);
  EXPECT_EQ(prop_alignment_from_wire(-1), std::nullopt);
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
