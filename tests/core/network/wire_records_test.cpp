// Byte-exact encodings of the shared records, and how they read back.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/network/wire/area_limiter.pb.h"
#include "core/network/wire/common.pb.h"
#include "core/network/wire/srs.pb.h"
#include "tests/core/network/wire_test_util.h"

namespace qvo::wire {
namespace {

using test::EncodingCase;
using test::expect_encodings;
using test::hex;
using test::make;
using test::unhex;

const std::vector<EncodingCase>& encoding_cases() {
  static const std::vector<EncodingCase> cases = {
      {"point at the origin is empty", make<Point>([](Point&) {}), ""},
      {"point", make<Point>([](Point& p) { p.set_z(1.0); }), "19 00 00 00 00 00 00 F0 3F"},
      {"optional double 0 is written", make<SingleRay>([](SingleRay& r) { r.set_max_bore_length(0.0); }),
       "11 00 00 00 00 00 00 00 00"},
      {"optional double unset", make<SingleRay>([](SingleRay&) {}), ""},
      {"origin vertex of a line string still travels", make<LineString2>([](LineString2& l) {
         l.add_points();
         l.add_points()->set_x(1.0);
       }),
       "0A 00 0A 09 09 00 00 00 00 00 00 F0 3F"},
      {"alpha travels first", make<Color>([](Color& c) { c.set_a(1.0f); }), "0D 00 00 80 3F"},
      {"opaque colour", make<ColorNoAlpha>([](ColorNoAlpha& c) { c.set_b(1.0f); }), "1D 00 00 80 3F"},
      {"attribute value without member", make<AttributeValue>([](AttributeValue&) {}), ""},
      {"attribute value not set", make<AttributeValue>([](AttributeValue& v) { v.mutable_not_set(); }), "BA 3E 00"},
      {"attribute integer 0", make<AttributeValue>([](AttributeValue& v) { v.set_int_value(0); }), "08 00"},
      {"attribute bool false", make<AttributeValue>([](AttributeValue& v) { v.set_bool_value(false); }), "18 00"},
      {"attribute empty text", make<AttributeValue>([](AttributeValue& v) { v.set_string_value(""); }), "22 00"},
      {"attribute time", make<AttributeValue>([](AttributeValue& v) {
         v.mutable_time_value()->set_seconds(1);
         v.mutable_time_value()->set_nanos(2);
       }),
       "32 04 08 01 10 02"},
      {"area limiter without selection", make<AreaLimiter>([](AreaLimiter&) {}), ""},
      {"area limiter writes only what is set", make<AreaLimiter>([](AreaLimiter& a) {
         a.mutable_bbox();
         a.mutable_selection_srs()->set_srs_id(3);
         a.set_safe_area_width(0.0);
       }),
       "0A 00 1A 02 08 03 31 00 00 00 00 00 00 00 00"},
      {"area limiter modes", make<AreaLimiter>([](AreaLimiter& a) {
         a.set_load_mode(FULL);
         a.set_load_threshold(CONTAINED);
         a.set_load_primitives_touching_selection(true);
       }),
       "20 01 28 01 38 01"},
      {"srs id 0 is written", make<RequestSrs>([](RequestSrs& r) { r.set_srs_id(0); }), "08 00"},
      {"axis mapping 0 is written",
       make<RequestSrs>([](RequestSrs& r) { r.set_axis_mapping(SrsAxisMapping_TRADITIONAL_GIS); }), "18 00"},
      {"delete srs uses tag 2", make<DeleteSrsRequest>([](DeleteSrsRequest& r) { r.set_id(7); }), "10 07"},
      {"proj4 request for an EPSG code",
       make<GetProj4Request>([](GetProj4Request& r) { r.mutable_params()->mutable_epsg()->set_code(4326); }),
       "12 05 42 03 08 E6 21"},
      {"EPSG code 0 is an empty member", make<SrsParams>([](SrsParams& p) { p.mutable_epsg(); }), "42 00"},
      {"empty WKT text is an empty member", make<SrsParams>([](SrsParams& p) { p.mutable_wkt(); }), "32 00"},
      {"axis swap X is the default", make<CustomTransformation>([](CustomTransformation& t) {
         t.set_x_axis_swap(X);
         t.set_y_axis_swap(Z);
       }),
       "20 02"},
      {"negative enumeration number is a ten-byte varint",
       make<CustomTransformation>([](CustomTransformation& t) { t.set_x_axis_swap(static_cast<Axis>(-1)); }),
       "18 FF FF FF FF FF FF FF FF FF 01"},
  };
  return cases;
}

TEST(WireRecords, EncodeExactlyAndReadBack) { expect_encodings(encoding_cases()); }

TEST(WireRecords, PresenceSurvivesTheRoundTrip) {
  SingleRay ray;
  ASSERT_TRUE(ray.ParseFromString(unhex("11 00 00 00 00 00 00 00 00")));
  EXPECT_TRUE(ray.has_max_bore_length());
  ASSERT_TRUE(ray.ParseFromString(""));
  EXPECT_FALSE(ray.has_max_bore_length());

  AttributeValue value;
  ASSERT_TRUE(value.ParseFromString(unhex("08 00")));
  EXPECT_EQ(value.value_case(), AttributeValue::kIntValue);
  ASSERT_TRUE(value.ParseFromString(unhex("BA 3E 00")));
  EXPECT_EQ(value.value_case(), AttributeValue::kNotSet);
  ASSERT_TRUE(value.ParseFromString(""));
  EXPECT_EQ(value.value_case(), AttributeValue::VALUE_NOT_SET);

  AreaLimiter limiter;
  ASSERT_TRUE(limiter.ParseFromString(""));
  EXPECT_EQ(limiter.selection_case(), AreaLimiter::SELECTION_NOT_SET);
}

TEST(WireRecords, LaterOneofMemberReplacesEarlierOne) {
  // proj4 "a" followed by an empty srs_def: the definition wins.
  ResponseSrs srs;
  ASSERT_TRUE(srs.ParseFromString(unhex("12 01 61 1A 00")));
  EXPECT_EQ(srs.srs_case(), ResponseSrs::kSrsDef);
}

TEST(WireRecords, UnnamedEnumerationNumberIsKept) {
  CustomTransformation t;
  ASSERT_TRUE(t.ParseFromString(unhex("18 07")));
  EXPECT_EQ(static_cast<int>(t.x_axis_swap()), 7);
  EXPECT_EQ(hex(t.SerializeAsString()), "18 07");
}

TEST(WireRecords, ValueNamesParseExactly) {
  SrsAxisMapping mapping{};
  EXPECT_FALSE(SrsAxisMapping_Parse("TRADITIONAL_GIS", &mapping));
  EXPECT_FALSE(SrsAxisMapping_Parse("srsaxismapping_traditional_gis", &mapping));
  ASSERT_TRUE(SrsAxisMapping_Parse("SrsAxisMapping_AUTHORITY_COMPLIANT", &mapping));
  EXPECT_EQ(mapping, SrsAxisMapping_AUTHORITY_COMPLIANT);
  GeometryLoadMode mode{};
  EXPECT_TRUE(GeometryLoadMode_Parse("FULL", &mode));
  EXPECT_FALSE(GeometryLoadMode_Parse("Full", &mode));
}

}  // namespace
}  // namespace qvo::wire
