// The core's error record and its bridge mirror: what an exported entry
// writes is what the class library reads.
#include "classlib/bridge/core_conversion.h"

#include <gtest/gtest.h>

#include "classlib/bridge/result.h"
#include "classlib/bridge/xcodec.h"
#include "golden.h"

namespace {

using namespace bridge_test;
using qvo::bridge::from_bridge;
using qvo::bridge::to_bridge;

qvo::client::SerializableError core_error() {
  qvo::client::AdditionalErrorData d;
  d.node_links.push_back({1, 2, qvo::client::TargetTypeXfer::Element, 3, 4, 5});
  d.feature_name = "name";
  d.feature_id = -7;
  d.bounding_box = qvo::geometry::BoundingBox{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  d.point = qvo::geometry::Point{1, 2, 3};
  d.points = {{4, 5, 6}};
  d.triangle = qvo::geometry::Triangle{{7, 8, 9}};
  d.count = 11;
  qvo::client::SerializableError e("message", qvo::client::ErrorKind::SrsInsertionError, d);
  e.error_back_trace = "trace";
  return e;
}

TEST(CoreConversion, EveryKindKeepsItsIndex) {
  for (const auto kind : qvo::client::all_error_kinds()) {
    EXPECT_EQ(to_bridge(kind).value.index(), static_cast<std::size_t>(kind));
    EXPECT_EQ(from_bridge(to_bridge(kind)), kind);
  }
  EXPECT_EQ(from_bridge(QVO3::ErrorKind{QVO3::ErrorKind::Reserved35{}}), qvo::client::ErrorKind::Internal);
}

TEST(CoreConversion, RoundTripThroughTheEncoding) {
  const auto original = core_error();
  const auto bridged = to_bridge(original);
  EXPECT_EQ(bridged.additional_data->id, -7);
  EXPECT_EQ(bridged.additional_data->bounding_box->w, (QVO3::Point_f64{10, 11, 12}));
  const auto bytes = bridgecodec::encode(QVO3::Result_void_SerializableError::err(bridged), bridgecodec::Policy::Core);
  const auto read = QVO3::Result_void_SerializableError::xcodecDeserialize(bytes);
  ASSERT_FALSE(read.is_ok());
  EXPECT_EQ(from_bridge(std::get<1>(read.value).value), original);
}

TEST(CoreConversion, DecodeFailureOfAnArgument) {
  std::string codec_text;
  try {
    (void)bridgecodec::decode<std::int64_t>(hex("010203"), bridgecodec::Policy::Core);
  } catch (const bridgecodec::deserialization_error& e) {
    codec_text = e.what();
  }
  const auto bridged = to_bridge(qvo::client::SerializableError::from_decode_error(codec_text));
  EXPECT_EQ(bridged.message, "Xcodec decode Error: UnexpectedEnd { additional: 5 }");
  EXPECT_EQ(bridged.error_kind.value.index(), 0u);
  // 4 + 8 + 52 + 4 + 1 + 1 bytes.
  EXPECT_EQ(bridgecodec::encode(QVO3::Result_i64_SerializableError::err(bridged), bridgecodec::Policy::Core),
            hex("01000000 3400000000000000" + text("Xcodec decode Error: UnexpectedEnd { additional: 5 }") +
                "00000000 00 00"));
}

}  // namespace
