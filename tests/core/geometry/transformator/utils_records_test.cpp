#include "core/geometry/utils/utils_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/xcodec.h"

namespace qvo::geometry::utils {
namespace {

TEST(SrsAxisMappingTest, CodecAndGdalNumbers) {
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_EQ(bridgecodec::encode(traditional_gis_order(), bridgecodec::Policy::Core), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(bridgecodec::encode(authority_compliant(), bridgecodec::Policy::Core), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(gdal_axis_mapping_strategy(traditional_gis_order()), 0);
  EXPECT_EQ(gdal_axis_mapping_strategy(authority_compliant()), 1);

  const Bytes one{1, 0, 0, 0};
  EXPECT_EQ(bridgecodec::decode<SrsAxisMapping>(one, bridgecodec::Policy::Core), authority_compliant());

  struct Case {
    Bytes bytes;
    std::string error;
  };
  const std::vector<Case> refused = {
      {{2, 0, 0, 0}, "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {{0, 0, 0, 1}, "invalid value: integer `16777216`, expected variant index 0 <= i < 2"},
      {{1, 0, 0}, "UnexpectedEnd { additional: 1 }"},
  };
  for (const auto& c : refused) {
    try {
      (void)bridgecodec::decode<SrsAxisMapping>(c.bytes, bridgecodec::Policy::Core);
      ADD_FAILURE() << "decoded " << c.error;
    } catch (const bridgecodec::deserialization_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace qvo::geometry::utils
