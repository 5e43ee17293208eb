// Wire forms of grid metadata and stored spatial references: region-flag
// headers, S-grid property alignment and server definitions of references.
#include <gtest/gtest.h>

#include <vector>

#include "core/conversions/model_conversions.h"
#include "core/conversions/model_conversions_srs.h"
#include "core/geometry/errors/error.h"

namespace qvo::net {
namespace {

using geometry::Error;
using geometry::PropAlignment;
using geometry::Region;
using geometry::RegionFlags;
using geometry::transformator::Srs;

RegionFlags make(std::uint64_t esize, std::vector<std::uint8_t> bytes, std::vector<Region> regions,
                 std::uint64_t offset, std::uint64_t bit_length) {
  auto flags = RegionFlags::from_metadata(std::move(regions), esize, offset, bit_length);
  EXPECT_TRUE(flags.has_value());
  flags->add_flag_data_unchecked(std::move(bytes));
  return std::move(*flags);
}

TEST(RegionFlagsWireTest, ElementSizeZeroIsRefused) {
  wire::RegionFlagsHeader header;
  header.set_flag_bit_length(8);
  auto from_wire = region_flags_from_wire(header);
  ASSERT_FALSE(from_wire.has_value());
  EXPECT_EQ(from_wire.error().message(), "Voxet Region Flags data is corrupt.");
  ASSERT_NE(geometry::error_of(from_wire.error()), nullptr);
  EXPECT_NE(geometry::error_of(from_wire.error())->get_if<Error::InvalidRegionFlags>(), nullptr);
}

TEST(RegionFlagsWireTest, WireHeaderCarriesTheMetadata) {
  const std::vector<Region> regions = {{"Region ü", 7}, {"", 0}, {"last", 63}};
  RegionFlags flags = make(3, {1, 2, 3}, regions, 17, 21);

  wire::RegionFlagsHeader header;
  ASSERT_TRUE(header.ParseFromString(region_flags_to_wire(flags).SerializeAsString()));
  EXPECT_EQ(header.flag_esize(), 3U);
  EXPECT_EQ(header.flag_offset(), 17U);
  EXPECT_EQ(header.flag_bit_length(), 21U);
  ASSERT_EQ(header.regions_size(), 3);
  EXPECT_EQ(header.regions(0).region_name(), "Region ü");
  EXPECT_EQ(header.regions(2).position(), 63U);

  auto back = region_flags_from_wire(header);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, flags.copy_without_data());
}

// The wire numbers the cases the other way round; names decide.
TEST(PropAlignmentWireTest, WireConversionGoesByName) {
  struct Case {
    PropAlignment alignment;
    const char* name;
    const char* wire_name;
  };
  const std::vector<Case> cases = {{PropAlignment::Cell, "Cell", "CellAligned"},
                                   {PropAlignment::Point, "Point", "PointAligned"}};
  for (const Case& c : cases) {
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

TEST(SrsWireTest, ServerDefinitions) {
  wire::SrsDefinition definition;
  definition.set_id(12);
  definition.set_name("UTM 33");
  definition.set_proj_4_param("+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs");
  definition.set_code_type("EPSG");
  definition.set_code_name("32633");
  EXPECT_EQ(srs_from_wire(wire::SrsDefinition(definition)),
            (Srs{12, "UTM 33", "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs", "EPSG", "32633"}));
  definition.set_prefer_authority_definition(true);
  EXPECT_EQ(srs_from_wire(wire::SrsDefinition(definition)), (Srs{12, "UTM 33", std::nullopt, "EPSG", "32633"}));
  // An empty text defines nothing: the code is used.
  definition.set_prefer_authority_definition(false);
  definition.set_proj_4_param("");
  EXPECT_EQ(srs_from_wire(wire::SrsDefinition(definition)).proj4_param, std::nullopt);
}

}  // namespace
}  // namespace qvo::net
