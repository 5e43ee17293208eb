#include "core/conversions/wire_enum.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/enumerations.h"
#include "bridge/node_link.h"
#include "tests/core/base/log_capture.h"

namespace qvo::bridge {
namespace {

constexpr std::string_view kTarget = "qvo3_api::wire_enum_test";

TEST(WireEnumTest, CountComesFromTheEnumeration) {
  EXPECT_EQ(enumeration_size<QVO3::FeatureTypeXfer>, 12U);
  EXPECT_EQ(enumeration_size<QVO3::TargetTypeXfer>, 3U);
  EXPECT_EQ(enumeration_size<QVO3::WebAccessLevelXfer>, 3U);
  for (std::size_t i = 0; i < enumeration_size<QVO3::FeatureLockStateXfer>; ++i) {
    EXPECT_EQ(enumeration_at<QVO3::FeatureLockStateXfer>(i).value.index(), i);
  }
}

TEST(WireEnumTest, UnknownCodesWarnOnce) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger logger(std::make_shared<log::Logger>(log::Filter::parse("warn"), sink, false));
  struct Case {
    std::int64_t code;
    std::size_t index;  // of the alternative read
    bool warns;
  };
  // FeatureLockStateXfer: three known states, then Unknown.
  const std::vector<Case> cases = {
      {0, 0, false},
      {2, 2, false},
      {3, 3, true},  // the index of Unknown itself is no known code
      {4, 3, true},
      {-1, 3, true},
      {std::numeric_limits<std::int32_t>::min(), 3, true},
      {std::numeric_limits<std::int64_t>::max(), 3, true},
  };
  std::size_t warnings = 0;
  for (const auto& c : cases) {
    const auto state = same_index_or_unknown<QVO3::FeatureLockStateXfer>(c.code, kTarget, "Unknown lock state");
    EXPECT_EQ(state.value.index(), c.index) << c.code;
    const auto lines = sink->untimed();
    ASSERT_EQ(lines.size(), warnings + (c.warns ? 1 : 0)) << c.code;
    if (!c.warns) continue;
    const std::string& line = lines.back();
    EXPECT_NE(line.find("WARN"), std::string::npos) << line;
    EXPECT_NE(line.find(kTarget), std::string::npos) << line;
    EXPECT_NE(line.find("Unknown lock state"), std::string::npos) << line;
    EXPECT_NE(line.find("value=" + std::to_string(c.code)), std::string::npos) << line;
    ++warnings;
  }
}

TEST(WireEnumTest, StrictCodes) {
  for (std::int64_t code = 0; code < 3; ++code) {
    EXPECT_EQ(same_index_or_fault<QVO3::WebAccessLevelXfer>(code).value.index(), static_cast<std::size_t>(code));
  }
  for (const std::int64_t code : {std::int64_t{3}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
    try {
      (void)same_index_or_fault<QVO3::WebAccessLevelXfer>(code);
      ADD_FAILURE() << code;
    } catch (const ConversionFault& fault) {
      EXPECT_STREQ(fault.what(), "Bad value");
    }
  }
}

TEST(WireEnumTest, UnknownCannotBeSent) {
  EXPECT_EQ(sendable_index(QVO3::TargetTypeXfer{QVO3::TargetTypeXfer::Geometry{}}), 1);
  EXPECT_EQ(sendable_index(QVO3::FeatureTypeXfer{QVO3::FeatureTypeXfer::Segy3D{}}), 10);
  try {
    (void)sendable_index(QVO3::TargetTypeXfer{QVO3::TargetTypeXfer::Unknown{}});
    ADD_FAILURE();
  } catch (const ConversionFault& fault) {
    EXPECT_STREQ(fault.what(), "Sending a Unknown value is not supported");
  }
}

}  // namespace
}  // namespace qvo::bridge
