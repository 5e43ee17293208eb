// The bridge enumerations: every variant travels as its position, and an
// index past the last variant is refused on both sides.
#include "bridge/enumerations.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/xcodec.h"

namespace {

using bridgecodec::Policy;

std::vector<std::uint8_t> index_bytes(std::uint32_t index) {
  return {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
          static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24)};
}

template <class E>
void expect_unit_variants(std::size_t count) {
  SCOPED_TRACE(typeid(E).name());
  ASSERT_EQ(std::variant_size_v<typename E::Variant>, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto value = bridgecodec::unit_variant<E>(i);
    ASSERT_TRUE(value);
    EXPECT_EQ(bridgecodec::encode(*value), index_bytes(i));
    EXPECT_EQ(bridgecodec::decode<E>(index_bytes(i)), *value);
  }
  const auto past = index_bytes(static_cast<std::uint32_t>(count));
  try {
    bridgecodec::decode<E>(past);
    ADD_FAILURE() << "index " << count << " decoded";
  } catch (const bridgecodec::deserialization_error& e) {
    EXPECT_STREQ(e.what(), "Unknown variant index for enum");
  }
  EXPECT_THROW(bridgecodec::decode<E>(past, Policy::Core), bridgecodec::deserialization_error);
}

TEST(BridgeEnumerations, UnitVariantsInWireOrder) {
  expect_unit_variants<QVO3::AccessLevelXfer>(5);
  expect_unit_variants<QVO3::AdditionalConstrainedInfoXfer>(7);
  expect_unit_variants<QVO3::AttributeDataTypeXfer>(8);
  expect_unit_variants<QVO3::ColumnTypeXfer>(8);
  expect_unit_variants<QVO3::ConstrainedAttributeTypeXfer>(2);
  expect_unit_variants<QVO3::DbPropertyDataTypeXfer>(6);
  expect_unit_variants<QVO3::FeatureClassTagXfer>(3);
  expect_unit_variants<QVO3::FeatureLockStateXfer>(4);
  expect_unit_variants<QVO3::FeaturePropertyKindXfer>(3);
  expect_unit_variants<QVO3::FeatureTypeXfer>(12);
  expect_unit_variants<QVO3::MapType>(3);
  expect_unit_variants<QVO3::ZiviPropertyTypeXfer>(6);
  expect_unit_variants<QVO3::PropertyDataTypeXfer>(11);
  expect_unit_variants<QVO3::ScaleType>(3);
  expect_unit_variants<QVO3::SortingOrder>(2);
  expect_unit_variants<QVO3::XMLColormapOutputFormat>(3);
}

TEST(BridgeEnumerations, VariantsWithPayloads) {
  QVO3::FeatureRequestVersionXfer latest{QVO3::FeatureRequestVersionXfer::Latest{}};
  EXPECT_EQ(bridgecodec::encode(latest), index_bytes(0));
  QVO3::FeatureRequestVersionXfer since{QVO3::FeatureRequestVersionXfer::LatestSinceCommit{7}};
  const std::vector<std::uint8_t> since_bytes = {2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bridgecodec::encode(since), since_bytes);
  EXPECT_EQ(bridgecodec::decode<QVO3::FeatureRequestVersionXfer>(since_bytes), since);

  QVO3::SortCriteria by_name{QVO3::SortCriteria::FeatureAttributeName{"depth"}};
  const std::vector<std::uint8_t> name_bytes = {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 'd', 'e', 'p', 't', 'h'};
  EXPECT_EQ(bridgecodec::encode(by_name), name_bytes);
  EXPECT_EQ(bridgecodec::decode<QVO3::SortCriteria>(name_bytes), by_name);
  // A payload cut short is refused, never read past the end.
  const std::vector<std::uint8_t> cut(name_bytes.begin(), name_bytes.end() - 1);
  EXPECT_THROW(bridgecodec::decode<QVO3::SortCriteria>(cut), bridgecodec::deserialization_error);
}

}  // namespace
