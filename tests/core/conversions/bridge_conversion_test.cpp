// The core's error record and its bridge mirror: what an exported entry
// writes is what the class library reads.
#include "core/conversions/bridge_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bridge/result.h"
#include "bridge/xcodec.h"
#include "tests/bridge/golden.h"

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

// The geometry primitives' bridge forms.
namespace qvo::geometry {
namespace {

// The bridge form: the twelve floats o.x, o.y, o.z, u.x ... w.z, each eight
// little-endian bytes; a point is its three floats.
TEST(PrimitiveBridgeForms, TwelveFloatsInFieldOrder) {
  using bridgecodec::Policy;
  const BoundingBox box{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  const auto bytes = bridgecodec::encode(bridge::to_bridge(box), Policy::Core);
  ASSERT_EQ(bytes.size(), 96U);
  for (std::size_t i = 0; i < 12; ++i) {
    double value = 0;
    std::memcpy(&value, bytes.data() + 8 * i, 8);  // the test machine is little-endian
    EXPECT_EQ(value, static_cast<double>(i + 1));
  }
  EXPECT_EQ(bridge::from_bridge(bridgecodec::decode<QVO3::BoundingBox>(bytes, Policy::Core)), box);
  EXPECT_EQ(bridgecodec::encode(bridge::to_bridge(box.o), Policy::Core).size(), 24U);
}

TEST(PrimitiveBridgeForms, RaysSegmentsRectanglesTriangles) {
  using bridgecodec::Policy;
  const Ray3 ray{{1, 2, 3}, {4, 5, 6}};
  const Segment2 segment{{1, 2}, {3, 4}};
  const Rectangle2 rectangle{segment, 0.5};

  const auto ray_bytes = bridgecodec::encode(bridge::to_bridge(ray), Policy::Core);
  const auto segment_bytes = bridgecodec::encode(bridge::to_bridge(segment), Policy::Core);
  const auto rectangle_bytes = bridgecodec::encode(bridge::to_bridge(rectangle), Policy::Core);
  EXPECT_EQ(ray_bytes.size(), 48U);
  EXPECT_EQ(segment_bytes.size(), 32U);
  EXPECT_EQ(rectangle_bytes.size(), 40U);
  const Segment3 segment3{{1, 2, 3}, {4, 5, 6}};
  const Triangle3 triangle{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const auto segment3_bytes = bridgecodec::encode(bridge::to_bridge(segment3), Policy::Core);
  const auto triangle_bytes = bridgecodec::encode(bridge::to_bridge(triangle), Policy::Core);
  EXPECT_EQ(segment3_bytes.size(), 48U);
  EXPECT_EQ(triangle_bytes.size(), 72U);
  EXPECT_EQ(bridge::from_bridge(bridgecodec::decode<QVO3::Segment3_f64>(segment3_bytes, Policy::Core)), segment3);
  EXPECT_EQ(bridge::from_bridge(bridgecodec::decode<QVO3::Triangle3_f64>(triangle_bytes, Policy::Core)), triangle);

  // Fields in order, each float eight little-endian bytes.
  const std::vector<std::uint8_t> width_bytes(rectangle_bytes.end() - 8, rectangle_bytes.end());
  EXPECT_EQ(width_bytes, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));

  EXPECT_EQ(bridge::from_bridge(bridgecodec::decode<QVO3::Ray3_f64>(ray_bytes, Policy::Core)), ray);
  EXPECT_EQ(bridge::from_bridge(bridgecodec::decode<QVO3::Segment2_f64>(segment_bytes, Policy::Core)), segment);
  EXPECT_EQ(bridge::from_bridge(bridgecodec::decode<QVO3::Rectangle2_f64>(rectangle_bytes, Policy::Core)), rectangle);

  // A truncated input names the bytes still missing for the float being read.
  const std::vector<std::uint8_t> truncated(segment_bytes.begin(), segment_bytes.begin() + 29);
  try {
    bridgecodec::decode<QVO3::Segment2_f64>(truncated, Policy::Core);
    ADD_FAILURE() << "decoded a truncated segment";
  } catch (const bridgecodec::deserialization_error& e) {
    EXPECT_EQ(std::string(e.what()), "UnexpectedEnd { additional: 3 }");
  }
}

}  // namespace
}  // namespace qvo::geometry
