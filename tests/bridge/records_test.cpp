// Golden vectors of the error, node-link, area and spatial-reference
// records, each checked both ways, on both sides, with every prefix.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/fileformat.h"
#include "bridge/node_link.h"
#include "bridge/serializable_error.h"
#include "bridge/spatial.h"
#include "golden.h"

namespace {

using namespace bridge_test;

QVO3::SerializableError error(std::string message, QVO3::ErrorKind kind) {
  return QVO3::SerializableError(std::move(message), kind);
}

QVO3::BoundingBox box() { return {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}; }

std::vector<std::string> box_segments() {
  std::vector<std::string> out;
  for (int i = 1; i <= 12; ++i) out.push_back(f64(i));
  return out;
}

template <class... Parts>
std::vector<std::string> join(Parts... parts) {
  std::vector<std::string> out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

QVO3::NodeLinkXfer link() {
  QVO3::NodeLinkXfer l;
  l.id = 1;
  l.ref_id = -2;
  l.target_type = {QVO3::TargetTypeXfer::Geometry{}};
  l.parent_id = 3;
  l.owner_id = 4;
  l.sibling_rank = 5;
  return l;
}

const std::vector<std::string> kLinkSegments = {"0100000000000000", "FEFFFFFFFFFFFFFF", "01000000",
                                                "0300000000000000", "04000000",         "0500000000000000"};

QVO3::AdditionalErrorData full_detail() {
  QVO3::AdditionalErrorData d;
  d.node_links = {link()};
  d.feature_name = "f";
  d.id = 9;
  d.bounding_box = box();
  d.point = QVO3::Point_f64{0.5, -1, 2};
  d.points = {{1, 1, 1}};
  d.triangle = QVO3::Triangle{{0, 1, 2}};
  d.count = 3;
  return d;
}

std::vector<Golden> error_cases() {
  std::vector<Golden> c;
  c.push_back(golden("error x AccessDenied", error("x", {QVO3::ErrorKind::AccessDenied{}}),
                     {"0100000000000000", "78", "03000000", "00", "00"}));
  c.push_back(golden("kind index 54", QVO3::ErrorKind{QVO3::ErrorKind::SrsInsertionError{}}, {"36000000"}));
  c.push_back(golden("kind index 35 keeps its place", QVO3::ErrorKind{QVO3::ErrorKind::Reserved35{}}, {"23000000"}));
  {
    auto e = error("", {QVO3::ErrorKind::Internal{}});
    e.additional_data = QVO3::AdditionalErrorData{};
    // The detail record with all eight fields empty is 22 bytes.
    c.push_back(golden("empty detail", e,
                       {"0000000000000000", "00000000", "00", "01", "0000000000000000", "00", "00", "00", "00",
                        "0000000000000000", "00", "00"}));
  }
  {
    auto e = error("", {QVO3::ErrorKind::Internal{}});
    e.error_back_trace = "";
    c.push_back(
        golden("present empty back trace", e, {"0000000000000000", "00000000", "01", "0000000000000000", "00"}));
  }
  {
    auto e = error("ab", {QVO3::ErrorKind::LinkHasChildLinks{}});
    e.error_back_trace = "t";
    e.additional_data = full_detail();
    c.push_back(golden(
        "full detail", e,
        join(std::vector<std::string>{"0200000000000000", text("ab"), "1F000000", "01", "0100000000000000", "74", "01",
                                      "0100000000000000"},
             kLinkSegments, std::vector<std::string>{"01", "0100000000000000", "66", "01", "0900000000000000", "01"},
             box_segments(),
             std::vector<std::string>{"01", f64(0.5), f64(-1), f64(2), "0100000000000000", f64(1), f64(1), f64(1), "01",
                                      "0000000000000000", "0100000000000000", "0200000000000000", "01",
                                      "0300000000000000"})));
  }
  return c;
}

std::vector<Golden> node_link_cases() {
  std::vector<Golden> c;
  c.push_back(golden("node link is 40 bytes", link(), kLinkSegments));
  c.push_back(golden("target type Geometry", QVO3::TargetTypeXfer{QVO3::TargetTypeXfer::Geometry{}}, {"01000000"}));
  c.push_back(
      golden("web access Private", QVO3::WebAccessLevelXfer{QVO3::WebAccessLevelXfer::Private{}}, {"02000000"}));
  c.push_back(golden("list of links", std::vector<QVO3::NodeLinkXfer>{link()},
                     join(std::vector<std::string>{"0100000000000000"}, kLinkSegments)));
  return c;
}

std::vector<Golden> spatial_cases() {
  std::vector<Golden> c;
  c.push_back(golden("request srs DbId 4326",
                     QVO3::RequestSrsXfer{{QVO3::RequestSrsVariantXfer::DbId{4326}}, std::nullopt},
                     {"00000000", "E6100000", "00"}));
  c.push_back(golden(
      "request srs Param Epsg 4326",
      QVO3::RequestSrsXfer{{QVO3::RequestSrsVariantXfer::Param{{{QVO3::SrsTypeXfer::Epsg{}}, "4326"}}}, std::nullopt},
      {"01000000", "03000000", "0400000000000000", "34333236", "00"}));
  c.push_back(golden("request srs with axis mapping",
                     QVO3::RequestSrsXfer{{QVO3::RequestSrsVariantXfer::DbId{-1}},
                                          QVO3::SrsAxisMapping{QVO3::SrsAxisMapping::AuthorityCompliant{}}},
                     {"00000000", "FFFFFFFF", "01", "01000000"}));
  c.push_back(golden("bounding box is 96 bytes", box(), box_segments()));
  {
    QVO3::AreaLimiterXfer a;
    a.bbox_or_polygon = {QVO3::XferBoxOrPolygon::Box{box()}};
    c.push_back(golden("area limiter with a box is 105 bytes", a,
                       join(std::vector<std::string>{"00000000"}, box_segments(),
                            std::vector<std::string>{"00", "00", "00", "00", "00"})));
  }
  {
    QVO3::AreaLimiterXfer a;
    QVO3::PolygonXfer p;
    p.polygon_option = {QVO3::PolygonOptionXfer::File{{"n", "/p", {QVO3::Fileformat::VTK{}}}}};
    p.z_min = -1;
    p.polygons = {{}, {{1, 2, 3}}};
    a.bbox_or_polygon = {QVO3::XferBoxOrPolygon::Polygon{p}};
    a.requested_selection_srs = QVO3::RequestSrsXfer{{QVO3::RequestSrsVariantXfer::DbId{7}}, std::nullopt};
    a.load_mode = QVO3::GeometryLoadModeXfer{QVO3::GeometryLoadModeXfer::Partial{}};
    a.load_threshold = QVO3::GeometryLoadThresholdXfer{QVO3::GeometryLoadThresholdXfer::Intersected{}};
    a.safe_area_width = 2.5;
    a.load_primitives_touching_selection = true;
    c.push_back(golden("area limiter with a file polygon", a,
                       {"01000000",
                        "01000000",
                        "0100000000000000",
                        "6E",
                        "0200000000000000",
                        "2F70",
                        "20000000",
                        "01",
                        f64(-1),
                        "00",
                        "0200000000000000",
                        "0000000000000000",
                        "0100000000000000",
                        f64(1),
                        f64(2),
                        f64(3),
                        "01",
                        "00000000",
                        "07000000",
                        "00",
                        "01",
                        "01000000",
                        "01",
                        "01000000",
                        "01",
                        f64(2.5),
                        "01"}));
  }
  {
    QVO3::PolygonXfer p;
    p.polygon_option = {QVO3::PolygonOptionXfer::Id{7}};
    c.push_back(golden("polygon without rings", p, {"00000000", "0700000000000000", "00", "00", "0000000000000000"}));
  }
  c.push_back(golden("srs definition", QVO3::SrsDefinitionXfer{4326, "WGS 84", "+proj=longlat", "EPSG", "4326"},
                     {"E6100000", "0600000000000000", text("WGS 84"), "0D00000000000000", text("+proj=longlat"),
                      "0400000000000000", text("EPSG"), "0400000000000000", text("4326")}));
  c.push_back(golden("rectangle is 40 bytes", QVO3::Rectangle2_f64{{{1, 2}, {3, 4}}, 5},
                     {f64(1), f64(2), f64(3), f64(4), f64(5)}));
  c.push_back(golden("ray", QVO3::Ray3_f64{{1, 2, 3}, {4, 5, 6}}, {f64(1), f64(2), f64(3), f64(4), f64(5), f64(6)}));
  c.push_back(
      golden("height correction", QVO3::ProjHeightCorrection{"a", ""}, {"0100000000000000", "61", "0000000000000000"}));
  c.push_back(golden("file format VTK", QVO3::Fileformat{QVO3::Fileformat::VTK{}}, {"20000000"}));
  return c;
}

TEST(BridgeRecords, ErrorRecordGoldenVectors) {
  for (const auto& g : error_cases()) check_golden(g);
}

TEST(BridgeRecords, NodeLinkGoldenVectors) {
  for (const auto& g : node_link_cases()) check_golden(g);
}

TEST(BridgeRecords, SpatialGoldenVectors) {
  for (const auto& g : spatial_cases()) check_golden(g);
}

TEST(BridgeRecords, EmptyDetailIs22BytesAfterItsTag) {
  EXPECT_EQ(bridgecodec::encode(QVO3::AdditionalErrorData{}).size(), 22u);
}

// Index at or above the number of variants, on both sides.
TEST(BridgeRecords, VariantIndexOutOfRange) {
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void(std::span<const std::uint8_t>, Policy)> decode;
    int index;
    int count;
  };
  auto reader = []<class T>(T*) {
    return [](std::span<const std::uint8_t> b, Policy p) { (void)bridgecodec::decode<T>(b, p); };
  };
  const Case cases[] = {
      {"kind 55", "37000000", reader(static_cast<QVO3::ErrorKind*>(nullptr)), 55, 55},
      {"target type 3", "03000000", reader(static_cast<QVO3::TargetTypeXfer*>(nullptr)), 3, 3},
      {"web access 3", "03000000", reader(static_cast<QVO3::WebAccessLevelXfer*>(nullptr)), 3, 3},
      {"srs type 4", "01000000 04000000", reader(static_cast<QVO3::RequestSrsVariantXfer*>(nullptr)), 4, 4},
      {"box or polygon 2", "02000000", reader(static_cast<QVO3::XferBoxOrPolygon*>(nullptr)), 2, 2},
      {"file format 33", "21000000", reader(static_cast<QVO3::Fileformat*>(nullptr)), 33, 33},
      {"error kind inside an error", "0000000000000000 37000000 00 00",
       reader(static_cast<QVO3::SerializableError*>(nullptr)), 55, 55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = hex(c.bytes);
    EXPECT_EQ(failure_of([&] { c.decode(b, Policy::ClassLibrary); }), "Unknown variant index for enum");
    EXPECT_EQ(failure_of([&] { c.decode(b, Policy::Core); }),
              "OtherString(\"invalid value: integer `" + std::to_string(c.index) +
                  "`, expected variant index 0 <= i < " + std::to_string(c.count) + "\")");
  }
}

TEST(BridgeRecords, TagBytesOtherThanZeroOrOne) {
  const Bytes b = hex("0100000000000000 78 03000000 02 00");
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::SerializableError>(b); }), "Invalid boolean value");
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::SerializableError>(b, Policy::Core); }),
            "UnexpectedVariant { type_name: \"Option<T>\", allowed: Range { min: 0, max: 1 }, found: 2 }");
  const Bytes area = [] {
    Bytes out = hex("00000000");
    out.resize(4 + 96, 0);
    const Bytes tail = hex("00 00 00 00 02");
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }();
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::AreaLimiterXfer>(area); }), "Invalid boolean value");
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::AreaLimiterXfer>(area, Policy::Core); }),
            "InvalidBooleanValue(2)");
}

TEST(BridgeRecords, BoundingBoxFrom95Bytes) {
  const Bytes b(95, 0);
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::BoundingBox>(b); }), "Input is not large enough");
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::BoundingBox>(b, Policy::Core); }),
            "UnexpectedEnd { additional: 1 }");
}

TEST(BridgeRecords, ErrorCopiesAreIndependent) {
  auto source = std::make_unique<QVO3::SerializableError>("m", QVO3::ErrorKind{QVO3::ErrorKind::AreaLocked{}}, "bt",
                                                          full_detail());
  const QVO3::SerializableError copy = *source;
  source.reset();
  EXPECT_EQ(copy.message, "m");
  EXPECT_EQ(copy.error_back_trace, "bt");
  ASSERT_TRUE(copy.additional_data);
  EXPECT_EQ(*copy.additional_data, full_detail());
}

TEST(BridgeRecords, MovingLeavesTheSourceEmpty) {
  QVO3::SerializableError source("m", {QVO3::ErrorKind::AreaLocked{}}, "bt", full_detail());
  QVO3::SerializableError target(std::move(source));
  EXPECT_EQ(target.additional_data, full_detail());
  EXPECT_EQ(source.message, "");                      // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(source.error_back_trace.has_value());  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(source.additional_data.has_value());   // NOLINT(bugprone-use-after-move)

  QVO3::AdditionalErrorData detail = full_detail();
  QVO3::AdditionalErrorData moved;
  moved = std::move(detail);
  EXPECT_EQ(moved, full_detail());
  EXPECT_EQ(detail, QVO3::AdditionalErrorData{});  // NOLINT(bugprone-use-after-move)
}

}  // namespace
