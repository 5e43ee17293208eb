#include "core/client/value_types.h"

#include <cstdint>
#include <string>
#include <vector>

#include <google/protobuf/timestamp.pb.h>
#include <gtest/gtest.h>

#include "core/base/conversion_fault.h"
#include "core/client/value_types_codec.h"
#include "core/network/wire/common.pb.h"
#include "core/network/wire/sections.pb.h"

namespace qvo::client {
namespace {

// The fault's text, or "" when nothing was thrown.
template <class F>
std::string fault_of(F&& call) {
  try {
    call();
  } catch (const ConversionFault& fault) {
    return fault.what();
  }
  return "";
}

TEST(FileformatTest, TableOfIndicesAndNames) {
  const std::vector<const char*> names = {
      "SFS",           "SFSPLUS",
      "GOCAD",         "X3DOMBIN",
      "ISATIS",        "CSV",
      "I3S",           "USD",
      "IFC",           "SEGY",
      "SEGYPOINT",     "SEGYLINE",
      "OBJ",           "STL",
      "GPKG",          "SHP",
      "QVOWEB",        "SHPCOLLECTION",
      "GLTF",          "KML",
      "SHPPOINTCLOUD", "RESQML",
      "GEOTIFF",       "TILES3D",
      "NETCDF",        "FDSN",
      "SAXQUAKE",      "GPKGPOINTCLOUD",
      "GEOH5",         "PICKED_SEGY_HORIZONS",
      "SURPAC",        "COMPOSITE_PROFILE_PARSER",
      "VTK",
  };
  ASSERT_EQ(names.size(), kFileformatCount);
  for (std::uint32_t i = 0; i < kFileformatCount; ++i) {
    const auto format = fileformat_from_index(i);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(*format), i);
    EXPECT_EQ(fileformat_name(*format), names[i]);
    EXPECT_EQ(all_fileformats()[i], *format);
  }
  EXPECT_EQ(fileformat_from_index(16), Fileformat::QVOWEB);
  EXPECT_FALSE(fileformat_from_index(33).has_value());
}

TEST(FileformatTest, BridgeEncoding) {
  EXPECT_EQ(bridgecodec::encode(Fileformat::QVOWEB, bridgecodec::Policy::Core),
            (std::vector<std::uint8_t>{16, 0, 0, 0}));
  const std::vector<std::uint8_t> vtk = {32, 0, 0, 0};
  EXPECT_EQ(bridgecodec::decode<Fileformat>(vtk, bridgecodec::Policy::Core), Fileformat::VTK);

  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  const std::vector<Case> refused = {
      {{33, 0, 0, 0}, "OtherString(\"invalid value: integer `33`, expected variant index 0 <= i < 33\")"},
  };
  for (const auto& c : refused) {
    try {
      (void)bridgecodec::decode<Fileformat>(c.bytes, bridgecodec::Policy::Core);
      ADD_FAILURE() << "accepted";
    } catch (const bridgecodec::deserialization_error& e) {
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

TEST(SmallEnumerationsTest, BridgeIndices) {
  EXPECT_EQ(bridgecodec::decode<Axis>(std::vector<std::uint8_t>{2, 0, 0, 0}, bridgecodec::Policy::Core), Axis::Z);
  EXPECT_EQ(axis_name(Axis::Y), "Y");
  EXPECT_EQ(axis_from_index(1), Axis::Y);
  EXPECT_FALSE(axis_from_index(3).has_value());
  const std::vector<std::uint8_t> three = {3, 0, 0, 0};
  const std::vector<std::uint8_t> two = {2, 0, 0, 0};
  EXPECT_THROW((void)bridgecodec::decode<Axis>(three, bridgecodec::Policy::Core), bridgecodec::deserialization_error);
  try {
    (void)bridgecodec::decode<GeometryLoadModeXfer>(two, bridgecodec::Policy::Core);
    ADD_FAILURE() << "accepted";
  } catch (const bridgecodec::deserialization_error& e) {
    EXPECT_STREQ(e.what(), "OtherString(\"invalid value: integer `2`, expected variant index 0 <= i < 2\")");
  }
  EXPECT_THROW((void)bridgecodec::decode<GeometryLoadThresholdXfer>(two, bridgecodec::Policy::Core),
               bridgecodec::deserialization_error);
  EXPECT_EQ(bridgecodec::encode(GeometryLoadThresholdXfer::Intersected, bridgecodec::Policy::Core),
            (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

TEST(LoadModeTest, WireValuesAndBridgeIndicesDiffer) {
  struct Case {
    std::int32_t wire;
    GeometryLoadMode mode;
    std::uint32_t mode_index;
    GeometryLoadThreshold threshold;
    std::uint32_t threshold_index;
  };
  const std::vector<Case> cases = {
      {0, GeometryLoadMode::Partial, 1, GeometryLoadThreshold::Intersected, 1},
      {1, GeometryLoadMode::Full, 0, GeometryLoadThreshold::Contained, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load_mode_from_wire(c.wire), c.mode);
    EXPECT_EQ(static_cast<std::uint32_t>(load_mode_xfer_from_wire(c.wire)), c.mode_index);
    EXPECT_EQ(load_threshold_from_wire(c.wire), c.threshold);
    EXPECT_EQ(static_cast<std::uint32_t>(load_threshold_xfer_from_wire(c.wire)), c.threshold_index);
    EXPECT_EQ(to_wire(c.mode), c.wire);
    EXPECT_EQ(to_wire(c.threshold), c.wire);
    EXPECT_EQ(from_xfer(to_xfer(c.mode)), c.mode);
    EXPECT_EQ(from_xfer(to_xfer(c.threshold)), c.threshold);
  }
  EXPECT_EQ(load_mode_name(GeometryLoadModeXfer::Partial), "Partial");
  EXPECT_EQ(load_threshold_name(GeometryLoadThreshold::Contained), "Contained");
  for (const std::int32_t bad : {2, -1, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(fault_of([&] { load_mode_from_wire(bad); }), "Bad value");
    EXPECT_EQ(fault_of([&] { load_mode_xfer_from_wire(bad); }), "Bad value");
    EXPECT_EQ(fault_of([&] { load_threshold_from_wire(bad); }), "Bad value");
    EXPECT_EQ(fault_of([&] { load_threshold_xfer_from_wire(bad); }), "Bad value");
  }
}

google::protobuf::Timestamp wire_time(std::int64_t seconds, std::int32_t nanos) {
  google::protobuf::Timestamp out;
  out.set_seconds(seconds);
  out.set_nanos(nanos);
  return out;
}

TEST(TimestampTest, TextOfWireTimestamps) {
  struct Case {
    std::int64_t seconds;
    std::int32_t nanos;
    std::string text;  // or the refusal of formatted_timestamp
    bool refused = false;
  };
  const std::vector<Case> cases = {
      {0, 0, "1970-01-01T00:00:00"},
      {1, 500'000'000, "1970-01-01T00:00:01.500"},
      {0, 1'000, "1970-01-01T00:00:00.000001"},
      {0, 7, "1970-01-01T00:00:00.000000007"},
      {-1, 0, "1969-12-31T23:59:59"},
      {1'714'551'342, 250'000'000, "2024-05-01T08:15:42.250"},
      {1'483'228'799, 1'000'000'000, "2016-12-31T23:59:60"},
      {1'483'228'799, 1'999'999'999, "2016-12-31T23:59:60.999999999"},
      {253'402'300'800, 0, "+10000-01-01T00:00:00"},
      {-62'167'219'201, 0, "-0001-12-31T23:59:59"},
      {0, 1'000'000'000, "we send correct time values", true},
      {1'483'228'798, 1'000'000'000, "we send correct time values", true},
      {59, 2'000'000'000, "we send correct time values", true},
      {0, -1, "we send correct time values", true},
      {INT64_MAX, 0, "we send correct time values", true},
      {INT64_MIN, 0, "we send correct time values", true},
  };
  for (const auto& c : cases) {
    const auto time = wire_time(c.seconds, c.nanos);
    if (c.refused) {
      EXPECT_EQ(fault_of([&] { formatted_timestamp(&time); }), c.text) << c.seconds;
      EXPECT_EQ(fault_of([&] { timestamp(&time); }), "Out of bounds timestamp") << c.seconds;
      continue;
    }
    EXPECT_EQ(formatted_timestamp(&time), c.text);
    const UtcDateTime date_time = timestamp(&time);
    EXPECT_EQ(unix_seconds(date_time), c.seconds);
    EXPECT_EQ(date_time.nanosecond, static_cast<std::uint32_t>(c.nanos));
    const auto back = from_timestamp_string(c.text);
    EXPECT_EQ(back.seconds(), c.seconds) << c.text;
    EXPECT_EQ(back.nanos(), c.nanos) << c.text;
  }
  EXPECT_EQ(fault_of([] { formatted_timestamp(nullptr); }), "Timestamp field is set");
  EXPECT_EQ(fault_of([] { timestamp(nullptr); }), "Timestamp field is set");
}

TEST(TimestampTest, TextsThatAreNoTimestamp) {
  for (const char* text :
       {"", "yesterday", "2024-05-01", "2024-05-01T08:15:42Z", "2024-02-30T00:00:00", "2024-05-01 08:15:42"}) {
    EXPECT_EQ(fault_of([&] { from_timestamp_string(text); }), "A valid timestamp string") << text;
  }
}

// ---------------------------------------------------------------------------
// Geometry records

wire::Point3 p3(double x, double y, double z) {
  wire::Point3 out;
  out.set_x(x);
  out.set_y(y);
  out.set_z(z);
  return out;
}

wire::Point2 p2(double x, double y) {
  wire::Point2 out;
  out.set_x(x);
  out.set_y(y);
  return out;
}

wire::Color color(float r, float g, float b, float a) {
  wire::Color out;
  out.set_r(r);
  out.set_g(g);
  out.set_b(b);
  out.set_a(a);
  return out;
}

TEST(GeometryRecordsTest, CompleteRecordsConvert) {
  using namespace geometry_types;
  wire::Segment3 segment;
  *segment.mutable_origin() = p3(1, 2, 3);
  *segment.mutable_destination() = p3(4, 5, 6);
  EXPECT_EQ(from_wire(segment), (Segment3{{1, 2, 3}, {4, 5, 6}}));

  wire::Triangle3 triangle;
  *triangle.mutable_a() = p3(1, 0, 0);
  *triangle.mutable_b() = p3(0, 1, 0);
  *triangle.mutable_c() = p3(0, 0, 1);
  EXPECT_EQ(from_wire(triangle), (Triangle3{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

  wire::Rectangle2 rectangle;
  *rectangle.mutable_p0() = p2(1, 2);
  *rectangle.mutable_p1() = p2(3, 4);
  rectangle.set_width(9);
  EXPECT_EQ(from_wire(rectangle), (Rectangle2{{1, 2}, {3, 4}}));

  wire::Segment3WithColor coloured_segment;
  *coloured_segment.mutable_segment() = segment;
  *coloured_segment.mutable_color() = color(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(from_wire(coloured_segment), (Segment3WithColor{{{1, 2, 3}, {4, 5, 6}}, {0.1f, 0.2f, 0.3f, 0.4f}}));

  wire::TriangleWithColor coloured_triangle;
  *coloured_triangle.mutable_triangle() = triangle;
  *coloured_triangle.mutable_color() = color(1, 0, 0, 1);
  EXPECT_EQ(from_wire(coloured_triangle), (TriangleWithColor{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 0, 0, 1}}));
}

TEST(GeometryRecordsTest, MissingMembersAreRefusedByName) {
  using geometry_types::from_wire;
  wire::Segment3 segment;
  EXPECT_EQ(fault_of([&] { from_wire(segment); }), "origin field is set");
  *segment.mutable_origin() = p3(0, 0, 0);
  EXPECT_EQ(fault_of([&] { from_wire(segment); }), "destination field is set");

  wire::Triangle3 triangle;
  EXPECT_EQ(fault_of([&] { from_wire(triangle); }), "a field is set");
  *triangle.mutable_a() = p3(0, 0, 0);
  EXPECT_EQ(fault_of([&] { from_wire(triangle); }), "b field is set");
  *triangle.mutable_b() = p3(0, 0, 0);
  EXPECT_EQ(fault_of([&] { from_wire(triangle); }), "c field is set");

  wire::Rectangle2 rectangle;
  EXPECT_EQ(fault_of([&] { from_wire(rectangle); }), "Field `p1` is Some");
  *rectangle.mutable_p0() = p2(0, 0);
  EXPECT_EQ(fault_of([&] { from_wire(rectangle); }), "Field `p2` is Some");

  // The outer member first, then the points, then the colour.
  wire::Segment3WithColor coloured_segment;
  *coloured_segment.mutable_color() = color(0, 0, 0, 0);
  EXPECT_EQ(fault_of([&] { from_wire(coloured_segment); }), "segment field is set");
  coloured_segment.mutable_segment();
  EXPECT_EQ(fault_of([&] { from_wire(coloured_segment); }), "origin field is set");
  *coloured_segment.mutable_segment()->mutable_origin() = p3(0, 0, 0);
  *coloured_segment.mutable_segment()->mutable_destination() = p3(0, 0, 0);
  coloured_segment.clear_color();
  EXPECT_EQ(fault_of([&] { from_wire(coloured_segment); }), "color field is set");

  wire::TriangleWithColor coloured_triangle;
  EXPECT_EQ(fault_of([&] { from_wire(coloured_triangle); }), "triangle field is set");
  coloured_triangle.mutable_triangle();
  *coloured_triangle.mutable_color() = color(0, 0, 0, 0);
  EXPECT_EQ(fault_of([&] { from_wire(coloured_triangle); }), "a field is set");
  *coloured_triangle.mutable_triangle()->mutable_a() = p3(0, 0, 0);
  *coloured_triangle.mutable_triangle()->mutable_b() = p3(0, 0, 0);
  *coloured_triangle.mutable_triangle()->mutable_c() = p3(0, 0, 0);
  coloured_triangle.clear_color();
  EXPECT_EQ(fault_of([&] { from_wire(coloured_triangle); }), "color field is set");
}

}  // namespace
}  // namespace qvo::client
