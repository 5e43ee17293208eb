// Golden vectors of the upload, parsing, writer-option, download and SFS
// transfer records, each checked both ways, on both sides, with every prefix;
// round trips through the core; the nesting limit on the recursive records
// (both sides); counts from the bytes that cannot be met.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/downloads.h"
#include "bridge/sfs.h"
#include "bridge/uploads.h"
#include "bridge/writer_options.h"
#include "golden.h"

namespace {

using namespace bridge_test;
using QVO3::WriterOptionsXfer;

// Segments of a golden vector, one per number, length, tag, index or text
// body, in the order a reader takes them.
class W {
 public:
  W& u8(std::uint8_t v) { return le(v, 1); }
  W& b(bool v) { return u8(v ? 1 : 0); }
  W& tag(bool present) { return b(present); }
  W& u32(std::uint32_t v) { return le(v, 4); }
  W& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  W& idx(std::uint32_t v) { return u32(v); }
  W& u64(std::uint64_t v) { return le(v, 8); }
  W& i64(std::int64_t v) { return u64(static_cast<std::uint64_t>(v)); }
  W& d(double v) {
    segments_.push_back(f64(v));
    return *this;
  }
  W& f(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
  }
  W& str(const std::string& s) {
    u64(s.size());
    if (!s.empty()) segments_.push_back(text(s));
    return *this;
  }
  // A byte buffer: its reader misses one byte at a time, so one segment each.
  W& bytes(const Bytes& v) {
    u64(v.size());
    for (std::uint8_t x : v) u8(x);
    return *this;
  }
  W& then(const W& other) {
    segments_.insert(segments_.end(), other.segments_.begin(), other.segments_.end());
    return *this;
  }
  const std::vector<std::string>& segments() const { return segments_; }
  operator std::vector<std::string>() const { return segments_; }  // NOLINT: used as a segment list

 private:
  W& le(std::uint64_t v, int n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
      const auto byte = static_cast<unsigned>((v >> (8 * i)) & 0xFF);
      s += digits[byte >> 4];
      s += digits[byte & 15];
    }
    segments_.push_back(s);
    return *this;
  }
  std::vector<std::string> segments_;
};

Bytes bytes_of(const W& w) {
  Golden g;
  g.segments = w.segments();
  return g.bytes();
}

template <class T>
void expect_round_trip(const T& value) {
  // Class library writes, the core reads and writes back, the class library
  // reads: the value and the bytes survive.
  const Bytes sent = bridgecodec::encode(value, Policy::ClassLibrary);
  const T core = bridgecodec::decode<T>(sent, Policy::Core);
  const Bytes answer = bridgecodec::encode(core, Policy::Core);
  EXPECT_EQ(answer, sent);
  EXPECT_EQ(bridgecodec::decode<T>(answer, Policy::ClassLibrary), value);
}

// ---------------------------------------------------------------------------
// Writer options

WriterOptionsXfer writer(WriterOptionsXfer::Variant v) { return WriterOptionsXfer{std::move(v)}; }

WriterOptionsXfer composite(WriterOptionsXfer position_line_writer, std::optional<std::string> kind_name,
                            std::vector<QVO3::ProfileSubfeatureWriterOption> subfeature_writers) {
  WriterOptionsXfer::CompositeProfileWriter c;
  c.position_line_writer = std::move(position_line_writer);
  c.position_line_kind_name = std::move(kind_name);
  c.subfeature_writers = std::move(subfeature_writers);
  return writer(std::move(c));
}

WriterOptionsXfer::SvgIntersection svg_intersection() {
  WriterOptionsXfer::SvgIntersection s{};
  s.position_line = {QVO3::PositionLine::Explicit{{{1, 2}, {3, 4}}}};
  s.min_height = -5;
  s.point_projection_distance = 10;
  s.font = {QVO3::Font::Default{{QVO3::DefaultFont::LiberationSerif{}}}};
  s.size = {QVO3::SvgSizeConfig::AutomaticRatio{2.5, 800}};
  s.scale = 0.5;
  s.draw_legend = true;
  return s;
}

WriterOptionsXfer nested_composite() {
  QVO3::ProfileSubfeatureWriterOption named;
  named.kind = {QVO3::WriterSubfeature::Named{"a"}};
  named.writer_options = writer(WriterOptionsXfer::Csv{});
  named.coordinate_space = {QVO3::WriterCoordinateSpace::RealWorld3d{}};
  QVO3::ProfileSubfeatureWriterOption lines;
  lines.kind = {QVO3::WriterSubfeature::AdditionalLines{}};
  lines.writer_options = writer(WriterOptionsXfer::Gpkg{"z"});
  lines.coordinate_space = {QVO3::WriterCoordinateSpace::Paper2d{}};
  return composite(composite(writer(WriterOptionsXfer::Sfs{}), "in", {}), "out", {named, lines});
}

std::vector<Golden> writer_option_cases() {
  std::vector<Golden> c;
  c.push_back(golden("Sfs", writer(WriterOptionsXfer::Sfs{}), W().idx(1)));
  c.push_back(golden("Csv", writer(WriterOptionsXfer::Csv{}), W().idx(6)));
  c.push_back(golden("Netcdf", writer(WriterOptionsXfer::Netcdf{}), W().idx(27)));
  c.push_back(golden("Ifc without archive", writer(WriterOptionsXfer::Ifc{std::nullopt, "{}"}),
                     W().idx(24).tag(false).str("{}")));
  c.push_back(
      golden("Gocad with both flags", writer(WriterOptionsXfer::Gocad{true, true}), W().idx(0).b(true).b(true)));
  c.push_back(
      golden("Gocad second flag only", writer(WriterOptionsXfer::Gocad{false, true}), W().idx(0).b(false).b(true)));
  c.push_back(golden("Segy without text header", writer(WriterOptionsXfer::Segy{false}), W().idx(14).b(false)));
  c.push_back(golden("VtkBin hexahedra", writer(WriterOptionsXfer::VtkBin{true}), W().idx(10).b(true)));
  c.push_back(golden("Gltf z up", writer(WriterOptionsXfer::Gltf{true, false, std::nullopt}),
                     W().idx(11).b(true).b(false).tag(false)));
  c.push_back(golden("Tiles3D empty", writer(WriterOptionsXfer::Tiles3D{true, {}, {}, {}, {}, {}}),
                     W().idx(12).b(true).tag(false).tag(false).tag(false).tag(false).tag(false)));
  c.push_back(golden(
      "Tiles3D full", writer(WriterOptionsXfer::Tiles3D{false, "arc", 5000, 7, "u", QVO3::UvwSlicesConfig{0.25f}}),
      W().idx(12).b(false).tag(true).str("arc").tag(true).u64(5000).tag(true).u8(7).tag(true).str("u").tag(true).f(
          0.25f)));
  c.push_back(golden(
      "Kml full", writer(WriterOptionsXfer::Kml{"p", QVO3::ProjHeightCorrection{"a", "b"}, 6378137.0, 6356752.5}),
      W().idx(13).tag(true).str("p").tag(true).str("a").str("b").tag(true).d(6378137.0).tag(true).d(6356752.5)));
  c.push_back(
      golden("Kml empty", writer(WriterOptionsXfer::Kml{}), W().idx(13).tag(false).tag(false).tag(false).tag(false)));
  c.push_back(golden("QvoWeb", writer(WriterOptionsXfer::QvoWeb{QVO3::UvwSlicesConfig{0.5f}, std::nullopt}),
                     W().idx(8).tag(true).f(0.5f).tag(false)));
  {
    WriterOptionsXfer::Obj o{};
    o.up_axis = {QVO3::UpAxis::Z{}};
    o.write_normals = true;
    o.coordinate_orientation = {QVO3::CoordinateOrientation::LeftHanded{}};
    c.push_back(golden("Obj", writer(o), W().idx(15).tag(false).idx(1).b(true).idx(1)));
  }
  c.push_back(golden("composite with a Shp position line", composite(writer(WriterOptionsXfer::Shp{}), {}, {}),
                     W().idx(26).idx(21).tag(false).tag(false).u64(0)));
  // The inner composite is written whole, with its own index, before the
  // outer kind name.
  c.push_back(golden("composite inside composite", nested_composite(),
                     W().idx(26)
                         .idx(26)
                         .idx(1)
                         .tag(true)
                         .str("in")
                         .u64(0)
                         .tag(true)
                         .str("out")
                         .u64(2)
                         .idx(0)
                         .str("a")
                         .idx(6)
                         .idx(1)
                         .idx(1)
                         .idx(20)
                         .tag(true)
                         .str("z")
                         .idx(0)));
  c.push_back(golden("SvgIntersection", writer(svg_intersection()),
                     W().idx(28)
                         .idx(1)
                         .u64(2)
                         .d(1)
                         .d(2)
                         .d(3)
                         .d(4)
                         .tag(true)
                         .d(-5)
                         .tag(false)
                         .tag(true)
                         .d(10)
                         .idx(0)
                         .idx(3)
                         .idx(0)
                         .d(2.5)
                         .u32(800)
                         .d(0.5)
                         .b(true)));
  {
    WriterOptionsXfer::SvgProfile s{};
    s.position_line = {QVO3::PositionLine::Detect{{QVO3::PositionLineDetectBy::SubfeatureKind{}}, true}};
    s.font = {QVO3::Font::Custom{"Mono"}};
    s.size = {QVO3::SvgSizeConfig::Exact{800, 600}};
    s.scale = 1;
    c.push_back(golden("SvgProfile", writer(s),
                       W().idx(29)
                           .idx(0)
                           .idx(0)
                           .tag(false)
                           .b(true)
                           .tag(false)
                           .tag(false)
                           .tag(false)
                           .idx(1)
                           .str("Mono")
                           .idx(1)
                           .u32(800)
                           .u32(600)
                           .d(1)
                           .b(false)));
  }
  {
    WriterOptionsXfer::SvgProjection s{};
    s.font = {QVO3::Font::Default{{QVO3::DefaultFont::BitstreamVeraSans{}}}};
    s.size = {QVO3::SvgSizeConfig::Exact{1, 2}};
    s.scale = -1;
    s.draw_legend = true;
    c.push_back(golden("SvgProjection", writer(s), W().idx(30).idx(0).idx(0).idx(1).u32(1).u32(2).d(-1).b(true)));
  }
  c.push_back(
      golden("detect by name", QVO3::PositionLineDetectBy{QVO3::PositionLineDetectBy::Name{"n"}}, W().idx(1).str("n")));
  c.push_back(golden("size exact 800 x 600", QVO3::SvgSizeConfig{QVO3::SvgSizeConfig::Exact{800, 600}},
                     W().idx(1).u32(800).u32(600)));
  c.push_back(
      golden("gzip level 6", QVO3::CompressionConfig{QVO3::CompressionConfig::GZip{6}}, W().idx(1).tag(true).u32(6)));
  c.push_back(golden("brotli without level", QVO3::CompressionConfig{QVO3::CompressionConfig::Brotli{}},
                     W().idx(0).tag(false)));
  return c;
}

TEST(BridgeTransferRecords, WriterOptionGoldenVectors) {
  for (const auto& g : writer_option_cases()) check_golden(g);
}

TEST(BridgeTransferRecords, WriterOptionExamplesAsPlainBytes) {
  EXPECT_EQ(bridgecodec::encode(writer(WriterOptionsXfer::Sfs{})), hex("01000000"));
  EXPECT_EQ(bridgecodec::encode(writer(WriterOptionsXfer::Ifc{std::nullopt, "{}"})),
            hex("18000000 00 0200000000000000 7B7D"));
  EXPECT_EQ(bridgecodec::encode(composite(writer(WriterOptionsXfer::Shp{}), {}, {})),
            hex("1A000000 15000000 00 00 0000000000000000"));
}

// A moved-from box holds nothing; writing it is refused, not a null read.
TEST(BridgeTransferRecords, EmptyBoxIsNotWritten) {
  QVO3::ProfileSubfeatureWriterOption option;
  option.writer_options = writer(WriterOptionsXfer::Csv{});
  auto taken = std::move(option.writer_options);
  EXPECT_EQ(*taken, writer(WriterOptionsXfer::Csv{}));
  for (Policy p : kPolicies) {
    EXPECT_THROW((void)bridgecodec::encode(option, p), bridgecodec::serialization_error);
  }
  QVO3::ProfileParserSetting setting;
  auto options = std::move(setting.parser_settings);
  EXPECT_THROW((void)bridgecodec::encode(setting), bridgecodec::serialization_error);
  // A copy of the emptied record is empty too, not a read through null.
  const QVO3::ProfileSubfeatureWriterOption copy = option;
  EXPECT_EQ(copy.writer_options.get(), nullptr);
}

// ---------------------------------------------------------------------------
// Parsing options, uploads and updates

W empty_options() {
  W w;
  w.tag(false).tag(false).tag(false).u64(0).tag(false).tag(false).tag(false).tag(false).tag(false).tag(false);
  w.u64(0).u64(0);
  w.tag(false).tag(false).tag(false).tag(false).tag(false).tag(false);
  return w;
}

QVO3::FileParsingOptionsXfer full_options() {
  QVO3::FileParsingOptionsXfer o;
  o.read_offset_start = 1;
  o.read_offset_end = 2;
  o.crossparse_properties = {{{QVO3::PropertyDataTypeXfer::Float32{}}, "p"}};
  o.ifc_settings = QVO3::IfcPeuckerParams{0.1, 0.2, 0.3, 0.4, 5.0};
  o.model_name = "m";
  o.fc_geometry_type = QVO3::FeatureTypeXfer{QVO3::FeatureTypeXfer::Profile{}};
  o.model_name_attribute = "n";
  o.up_axis = QVO3::UpAxis{QVO3::UpAxis::Z{}};
  o.shift = QVO3::Point_f64{1, 2, 3};
  o.geological_profile_subfeature_kinds = {{"k", "s.shp"}};
  QVO3::ProfileParserSetting s;
  s.subfeature_kind = "k2";
  s.file_name = "f.shp";
  s.parser = {QVO3::Fileformat::SHP{}};
  s.parser_settings->subfeature_id = "inner";
  s.coordinate_space = {QVO3::CoordinateSpace::RealWorld3d{}};
  o.geological_profile_subparser_settings = {s};
  o.geological_profile_position_line_subfeature_kind = "pl";
  o.geological_profile_position_line_idx = 3;
  o.geological_profile_gating = QVO3::GatingKind{QVO3::GatingKind::ScaleWithMargin{0.5}};
  o.geological_profile_exaggeration = 2;
  o.subfeature_id = "s";
  o.coordinate_orientation = QVO3::CoordinateOrientation{QVO3::CoordinateOrientation::LeftHanded{}};
  return o;
}

W full_options_segments() {
  W inner;
  inner.tag(false).tag(false).tag(false).u64(0).tag(false).tag(false).tag(false).tag(false).tag(false).tag(false);
  inner.u64(0).u64(0).tag(false).tag(false).tag(false).tag(false).tag(true).str("inner").tag(false);
  W w;
  w.tag(true).u64(1).tag(true).u64(2).tag(false);
  w.u64(1).idx(4).str("p");
  w.tag(true).d(0.1).d(0.2).d(0.3).d(0.4).tag(true).d(5.0);
  w.tag(true).str("m").tag(true).idx(7).tag(true).str("n").tag(true).idx(1);
  w.tag(true).d(1).d(2).d(3);
  w.u64(1).str("k").str("s.shp");
  w.u64(1).str("k2").str("f.shp").idx(15).then(inner).idx(1);
  w.tag(true).str("pl").tag(true).u64(3).tag(true).idx(1).d(0.5).tag(true).d(2).tag(true).str("s").tag(true).idx(1);
  return w;
}

QVO3::RequestSrsXfer srs_by_id(std::int32_t id) { return {{QVO3::RequestSrsVariantXfer::DbId{id}}, std::nullopt}; }

QVO3::UploadRequestXfer full_upload() {
  QVO3::UploadRequestXfer u;
  u.file_path = "/d/a.ts";
  u.parse_options = full_options();
  u.file_format = {QVO3::Fileformat::GOCAD{}};
  u.feature_type = {QVO3::FeatureTypeXfer::Tin{}};
  u.feature_class = 11;
  u.srs = srs_by_id(4326);
  u.coordinatesystem = 2;
  u.properties = {5, std::nullopt};
  u.attribute_mapping = std::vector<QVO3::AttributeMapXfer>{{"n", 7, "k"}};
  u.attribute_values = {{8, {QVO3::ObjectAttributeValue::Integer{9}}}};
  u.upload_texture = "t.png";
  u.main_file_name = "a.ts";
  u.feature_name = "A";
  u.commit_id = 12;
  return u;
}

QVO3::UpdateRequestXfer full_update() {
  QVO3::UpdateRequestXfer u;
  u.file_path = "p";
  u.file_format = {QVO3::Fileformat::SHP{}};
  u.feature_id = 21;
  u.lock = "L";
  u.keep_lock = true;
  u.srs = srs_by_id(31467);
  u.properties = {std::nullopt};
  u.attribute_values = {{3, {QVO3::ObjectAttributeValue::String{"v"}}}};
  u.main_file_name = "m";
  u.commit_id = 22;
  return u;
}

std::vector<Golden> upload_cases() {
  std::vector<Golden> c;
  c.push_back(golden("parsing options empty (39 bytes)", QVO3::FileParsingOptionsXfer{}, empty_options()));
  c.push_back(golden("parsing options full, with a boxed sub-reader", full_options(), full_options_segments()));
  c.push_back(golden("gating cut-off with margin 0.5", QVO3::GatingKind{QVO3::GatingKind::CutoffWithMargin{0.5}},
                     W().idx(2).u64(0x3FE0000000000000)));
  c.push_back(golden("gating cut-off", QVO3::GatingKind{QVO3::GatingKind::Cutoff{}}, W().idx(3)));
  // The upload's spatial reference has no tag byte.
  c.push_back(golden("upload request empty", QVO3::UploadRequestXfer{},
                     W().str("")
                         .then(empty_options())
                         .idx(0)
                         .idx(0)
                         .i64(0)
                         .idx(0)
                         .i32(0)
                         .tag(false)
                         .i32(0)
                         .u64(0)
                         .tag(false)
                         .u64(0)
                         .tag(false)
                         .str("")
                         .str("")
                         .i64(0)));
  c.push_back(golden("upload request full", full_upload(),
                     W().str("/d/a.ts")
                         .then(full_options_segments())
                         .idx(2)
                         .idx(1)
                         .i64(11)
                         .idx(0)
                         .i32(4326)
                         .tag(false)
                         .i32(2)
                         .u64(2)
                         .tag(true)
                         .i64(5)
                         .tag(false)
                         .tag(true)
                         .u64(1)
                         .str("n")
                         .i64(7)
                         .tag(true)
                         .str("k")
                         .u64(1)
                         .i64(8)
                         .idx(1)
                         .i64(9)
                         .tag(true)
                         .str("t.png")
                         .str("a.ts")
                         .str("A")
                         .i64(12)));
  // The update's spatial reference has one.
  c.push_back(golden("update request empty", QVO3::UpdateRequestXfer{},
                     W().str("")
                         .then(empty_options())
                         .idx(0)
                         .i64(0)
                         .str("")
                         .b(false)
                         .tag(false)
                         .u64(0)
                         .tag(false)
                         .u64(0)
                         .tag(false)
                         .str("")
                         .i64(0)));
  c.push_back(golden("update request full", full_update(),
                     W().str("p")
                         .then(empty_options())
                         .idx(15)
                         .i64(21)
                         .str("L")
                         .b(true)
                         .tag(true)
                         .idx(0)
                         .i32(31467)
                         .tag(false)
                         .u64(1)
                         .tag(false)
                         .tag(false)
                         .u64(1)
                         .i64(3)
                         .idx(3)
                         .str("v")
                         .tag(false)
                         .str("m")
                         .i64(22)));
  c.push_back(golden("hull upload", QVO3::UploadHullGeometryRequestXfer{"h", {QVO3::Fileformat::OBJ{}}, 7, "m"},
                     W().str("h").idx(12).i64(7).str("m")));
  {
    QVO3::ParseRequestXfer r;
    r.object.polygon_option = {QVO3::PolygonOptionXfer::File{{"n", "/p", {QVO3::Fileformat::GOCAD{}}}}};
    r.object.z_max = 3;
    r.ifc_settings = QVO3::IfcPeuckerParams{1, 2, 3, 4, std::nullopt};
    c.push_back(
        golden("parse request", r,
               W().idx(1).str("n").str("/p").idx(2).tag(false).tag(true).d(3).u64(0).tag(true).d(1).d(2).d(3).d(4).tag(
                   false)));
  }
  return c;
}

TEST(BridgeTransferRecords, UploadAndParsingGoldenVectors) {
  for (const auto& g : upload_cases()) check_golden(g);
}

// ---------------------------------------------------------------------------
// Parsed feature headers

QVO3::ParsedFeatureHeaderXfer full_header() {
  QVO3::ParsedFeatureHeaderXfer h;
  h.name = "h";
  h.color = QVO3::Color{1, 0.5f, 0.25f, 0};
  h.feature_type = {QVO3::FeatureTypeXfer::MultiLine{}};
  h.z_axis_type = {QVO3::ZAxisType::Any{}};
  h.attributes = {{"a", {QVO3::ObjectAttributeValue::Float{1.5}}, {QVO3::AttributeDataTypeXfer::Float{}}}};
  h.properties = {{"p", {QVO3::PropertyDataTypeXfer::VecFloat32{}}, {QVO3::FeaturePropertyKindXfer::Primitive{}}, "k"}};
  h.textures = {{"diffuse", "t/d.png"}, {"normal", "n.png"}};
  h.start_offset = 100;
  h.end_offset = 50;  // taken as it comes
  h.srs = QVO3::SrsInformation{"+proj=utm", 25832};
  h.subfeature_id = "s1";
  return h;
}

W full_header_segments() {
  return W()
      .str("h")
      .tag(true)
      .f(1)
      .f(0.5f)
      .f(0.25f)
      .f(0)
      .idx(2)
      .idx(2)
      .u64(1)
      .str("a")
      .idx(2)
      .d(1.5)
      .idx(1)
      .u64(1)
      .str("p")
      .idx(8)
      .idx(1)
      .tag(true)
      .str("k")
      .u64(2)
      .str("diffuse")
      .str("t/d.png")
      .str("normal")
      .str("n.png")
      .u64(100)
      .u64(50)
      .tag(true)
      .tag(true)
      .str("+proj=utm")
      .tag(true)
      .u32(25832)
      .tag(true)
      .str("s1");
}

std::vector<Golden> header_cases() {
  std::vector<Golden> c;
  c.push_back(golden("header empty", QVO3::ParsedFeatureHeaderXfer{},
                     W().str("").tag(false).idx(0).idx(0).u64(0).u64(0).u64(0).u64(0).u64(0).tag(false).tag(false)));
  c.push_back(golden("header full", full_header(), full_header_segments()));
  {
    QVO3::ParsedFeatureHeaderXfer h;
    h.srs = QVO3::SrsInformation{};
    c.push_back(golden(
        "header with an empty spatial reference", h,
        W().str("").tag(false).idx(0).idx(0).u64(0).u64(0).u64(0).u64(0).u64(0).tag(true).tag(false).tag(false).tag(
            false)));
  }
  c.push_back(golden("z axis Any", QVO3::ZAxisType{QVO3::ZAxisType::Any{}}, W().idx(2)));
  return c;
}

TEST(BridgeTransferRecords, ParsedHeaderGoldenVectors) {
  for (const auto& g : header_cases()) check_golden(g);
}

TEST(BridgeTransferRecords, PresentEmptySrsIsNotAbsent) {
  QVO3::ParsedFeatureHeaderXfer with;
  with.srs = QVO3::SrsInformation{};
  EXPECT_NE(with, QVO3::ParsedFeatureHeaderXfer{});
  EXPECT_NE(bridgecodec::encode(with), bridgecodec::encode(QVO3::ParsedFeatureHeaderXfer{}));
}

// ---------------------------------------------------------------------------
// Downloads

QVO3::DownloadParamsXfer full_params() {
  QVO3::DownloadParamsXfer p;
  p.feature_ids = {1};
  p.srs = srs_by_id(2);
  p.coordinatesystem = 1;
  p.with_lock = true;
  p.selected_properties = std::vector<std::int64_t>{3, 4};
  p.version = {QVO3::FeatureRequestVersionXfer::Specific{5}};
  p.custom_transformation =
      QVO3::CustomTransformationXfer{{1, 2, 3}, {4, 5, 6}, {QVO3::Axis::Y{}}, {QVO3::Axis::Z{}}, {QVO3::Axis::X{}}};
  p.tiling_params = QVO3::SquareParams{{10, 20}, {30, 40}};
  p.grid_segmentation_colormap_ids = {std::nullopt, 8};
  p.segment_grid_by_region = true;
  p.mesh_simplification_options = QVO3::MeshSimplificationOptionsXfer{0.5, true};
  p.allow_download_subgeometry = true;
  return p;
}

W empty_params() {
  return W()
      .u64(0)
      .tag(false)
      .i32(0)
      .b(false)
      .b(false)
      .tag(false)
      .idx(0)
      .tag(false)
      .tag(false)
      .tag(false)
      .u64(0)
      .b(false)
      .tag(false)
      .b(false);
}

std::vector<Golden> download_cases() {
  std::vector<Golden> c;
  {
    QVO3::DownloadSfsRequest r;
    r.feature_id = 7;
    r.with_lock = true;
    c.push_back(golden("SFS download request (21 bytes)", r,
                       W().i64(7).b(false).u64(0).tag(false).tag(false).tag(false).b(true)));
  }
  {
    QVO3::DownloadSfsRequest r;
    r.feature_id = 3;
    r.skip_properties = true;
    r.simplex_property_ids = {4, 5};
    r.commit_key = 6;
    r.requested_srs = srs_by_id(7);
    QVO3::AreaLimiterXfer a;
    QVO3::PolygonXfer polygon;
    polygon.polygon_option = {QVO3::PolygonOptionXfer::Id{9}};
    a.bbox_or_polygon = {QVO3::XferBoxOrPolygon::Polygon{polygon}};
    r.area_limiter = a;
    c.push_back(golden("SFS download request full", r,
                       W().i64(3)
                           .b(true)
                           .u64(2)
                           .i64(4)
                           .i64(5)
                           .tag(true)
                           .i64(6)
                           .tag(true)
                           .idx(0)
                           .i32(7)
                           .tag(false)
                           .tag(true)
                           .idx(1)
                           .idx(0)
                           .i64(9)
                           .tag(false)
                           .tag(false)
                           .u64(0)
                           .tag(false)
                           .tag(false)
                           .tag(false)
                           .tag(false)
                           .b(false)
                           .b(false)));
  }
  c.push_back(golden("download result empty (9 bytes)", QVO3::DownloadResultXfer{}, W().u64(0).tag(false)));
  c.push_back(golden("download result full", QVO3::DownloadResultXfer{{"a", "bc"}, "k"},
                     W().u64(2).str("a").str("bc").tag(true).str("k")));
  c.push_back(golden("file result full", QVO3::DownloadFileResultXfer{{{"f", {1, 2, 3}}, {"", {}}}, std::nullopt},
                     W().u64(2).str("f").bytes({1, 2, 3}).str("").bytes({}).tag(false)));
  c.push_back(golden("download params empty", QVO3::DownloadParamsXfer{}, empty_params()));
  c.push_back(golden("download params full", full_params(),
                     W().u64(1)
                         .i64(1)
                         .tag(true)
                         .idx(0)
                         .i32(2)
                         .tag(false)
                         .i32(1)
                         .b(true)
                         .b(false)
                         .tag(true)
                         .u64(2)
                         .i64(3)
                         .i64(4)
                         .idx(1)
                         .i64(5)
                         .tag(false)
                         .tag(true)
                         .d(1)
                         .d(2)
                         .d(3)
                         .d(4)
                         .d(5)
                         .d(6)
                         .idx(1)
                         .idx(2)
                         .idx(0)
                         .tag(true)
                         .d(10)
                         .d(20)
                         .d(30)
                         .d(40)
                         .u64(2)
                         .tag(false)
                         .tag(true)
                         .i64(8)
                         .b(true)
                         .tag(true)
                         .d(0.5)
                         .b(true)
                         .b(true)));
  c.push_back(golden("download request", QVO3::DownloadRequestXfer{{}, writer(WriterOptionsXfer::Sfs{})},
                     W().then(empty_params()).idx(1)));
  c.push_back(golden("save request",
                     QVO3::DownloadSaveFileRequestXfer{"out/", {{}, writer(WriterOptionsXfer::Segy{true})}},
                     W().str("out/").then(empty_params()).idx(14).b(true)));
  c.push_back(golden("version since commit",
                     QVO3::FeatureRequestVersionXfer{QVO3::FeatureRequestVersionXfer::LatestSinceCommit{-1}},
                     W().idx(2).i64(-1)));
  return c;
}

TEST(BridgeTransferRecords, DownloadGoldenVectors) {
  for (const auto& g : download_cases()) check_golden(g);
}

TEST(BridgeTransferRecords, SfsDownloadRequestIs21Bytes) {
  QVO3::DownloadSfsRequest r;
  r.feature_id = 7;
  r.with_lock = true;
  EXPECT_EQ(bridgecodec::encode(r), hex("0700000000000000 00 0000000000000000 00 00 00 01"));
}

// ---------------------------------------------------------------------------
// SFS transfers

QVO3::UploadFeatureFromSfs full_sfs_upload() {
  QVO3::UploadFeatureFromSfs u;
  u.geometry = {{'P', 'T'}, {}};
  u.property_values = {std::nullopt, Bytes{}, Bytes{0xFF}};
  u.target_feature_class_id = 4;
  u.feature_name = "f";
  u.commit_id = 5;
  u.upload_srs = srs_by_id(6);
  u.properties = {7, 8, 9};
  u.attribute_values = {{1, {QVO3::ObjectAttributeValue::Bool{true}}}};
  QVO3::SubFeatureInInformation part;
  part.attribute_values = {{2, {QVO3::ObjectAttributeValue::NotSet{}}}};
  part.subfeature_kind = "k";
  part.image_metadata = QVO3::AttachedImageMetadata{std::nullopt, std::nullopt, 1.5, "img.png"};
  part.properties = {10};
  u.subfeature_information = {part};
  u.attached_image_data = {Bytes{0x89, 0x50}, std::nullopt};
  u.coordinatesystem = 2;
  return u;
}

QVO3::UpdateFeatureFromSfs full_sfs_update() {
  QVO3::UpdateFeatureFromSfs u;
  u.geometry = {{'A'}};
  u.lock = "L";
  u.keep_lock = true;
  QVO3::SubFeatureInInformation part;
  part.subfeature_kind = "k";
  part.image_metadata = QVO3::AttachedImageMetadata{QVO3::ImageCoordinates{1, 2}, QVO3::ImageCoordinates{3, 4}, 0, ""};
  u.subfeature_information = {part};
  return u;
}

std::vector<Golden> sfs_cases() {
  std::vector<Golden> c;
  c.push_back(golden("SFS upload empty", QVO3::UploadFeatureFromSfs{},
                     W().u64(0).u64(0).i64(0).str("").tag(false).tag(false).u64(0).u64(0).u64(0).u64(0).i32(0)));
  // An absent property buffer is one 0 byte; a present empty one is 1 and a
  // zero length.
  c.push_back(golden("SFS upload full", full_sfs_upload(),
                     W().u64(2)
                         .bytes({'P', 'T'})
                         .bytes({})
                         .u64(3)
                         .tag(false)
                         .tag(true)
                         .bytes({})
                         .tag(true)
                         .bytes({0xFF})
                         .i64(4)
                         .str("f")
                         .tag(true)
                         .i64(5)
                         .tag(true)
                         .idx(0)
                         .i32(6)
                         .tag(false)
                         .u64(3)
                         .i64(7)
                         .i64(8)
                         .i64(9)
                         .u64(1)
                         .i64(1)
                         .idx(4)
                         .b(true)
                         .u64(1)
                         .u64(1)
                         .i64(2)
                         .idx(0)
                         .str("k")
                         .tag(true)
                         .tag(false)
                         .tag(false)
                         .d(1.5)
                         .str("img.png")
                         .u64(1)
                         .i64(10)
                         .u64(2)
                         .tag(true)
                         .bytes({0x89, 0x50})
                         .tag(false)
                         .i32(2)));
  c.push_back(golden("SFS update empty", QVO3::UpdateFeatureFromSfs{},
                     W().u64(0).u64(0).str("").b(false).tag(false).tag(false).u64(0).u64(0).u64(0).u64(0)));
  c.push_back(golden("SFS update keeping the lock", full_sfs_update(),
                     W().u64(1)
                         .bytes({'A'})
                         .u64(0)
                         .str("L")
                         .b(true)
                         .tag(false)
                         .tag(false)
                         .u64(0)
                         .u64(0)
                         .u64(1)
                         .u64(0)
                         .str("k")
                         .tag(true)
                         .tag(true)
                         .u32(1)
                         .u32(2)
                         .tag(true)
                         .u32(3)
                         .u32(4)
                         .d(0)
                         .str("")
                         .u64(0)
                         .u64(0)));
  c.push_back(golden("SFS download answer empty", QVO3::DownloadSfsResponse{},
                     W().u64(0).u64(0).u64(0).tag(false).u64(0).u64(0)));
  {
    QVO3::DownloadSfsResponse r;
    r.geometry = {{'A', 'B'}};
    r.property_values = {{}};
    r.attached_image_data = {std::nullopt, Bytes{1}};
    r.lock = "";  // present, and empty
    QVO3::SubFeatureOutInformation part;
    part.subfeature_kind = "k";
    r.subfeature_information = {part, QVO3::SubFeatureOutInformation{}};
    r.subfeature_information[1].image_metadata = QVO3::AttachedImageMetadata{};
    c.push_back(golden("SFS download answer", r,
                       W().u64(1)
                           .bytes({'A', 'B'})
                           .u64(1)
                           .bytes({})
                           .u64(2)
                           .tag(false)
                           .tag(true)
                           .bytes({1})
                           .tag(true)
                           .str("")
                           .u64(0)
                           .u64(2)
                           .u64(0)
                           .str("k")
                           .tag(false)
                           .u64(0)
                           .str("")
                           .tag(true)
                           .tag(false)
                           .tag(false)
                           .d(0)
                           .str("")));
  }
  return c;
}

TEST(BridgeTransferRecords, SfsGoldenVectors) {
  for (const auto& g : sfs_cases()) check_golden(g);
}

TEST(BridgeTransferRecords, SfsDownloadFailures) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* class_library;
    const char* core;
  };
  const Case cases[] = {
      {"image tag 2", "0000000000000000 0000000000000000 0100000000000000 02", "Invalid boolean value",
       "UnexpectedVariant { type_name: \"Option<T>\", allowed: Range { min: 0, max: 1 }, found: 2 }"},
      {"geometry piece of 2^31 bytes", "0100000000000000 0000008000000000", "Length is too large",
       "UnexpectedEnd { additional: 1 }"},
      {"geometry piece longer than the rest", "0100000000000000 0300000000000000 4142", "Input is not large enough",
       "UnexpectedEnd { additional: 1 }"},
      {"2^31 geometry pieces", "0000008000000000", "Length is too large", "UnexpectedEnd { additional: 8 }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = hex(c.bytes);
    EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::DownloadSfsResponse>(b); }), c.class_library);
    EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::DownloadSfsResponse>(b, Policy::Core); }), c.core);
  }
  // No lock is not an empty lock.
  EXPECT_EQ(bridgecodec::decode<QVO3::DownloadSfsResponse>(hex("00000000000000000000000000000000"
                                                               "0000000000000000 00 0000000000000000"
                                                               "0000000000000000"))
                .lock,
            std::nullopt);
}

// ---------------------------------------------------------------------------
// Result records of these families

Bytes error_bytes() { return hex("0100000000000000 78 03000000 00 00"); }
QVO3::SerializableError error_value() { return QVO3::SerializableError("x", {QVO3::ErrorKind::AccessDenied{}}); }

template <class R>
void expect_ok_and_err(const Bytes& ok_value, const typename R::Ok& expected) {
  Bytes ok = hex("00000000");
  ok.insert(ok.end(), ok_value.begin(), ok_value.end());
  const R decoded = R::xcodecDeserialize(ok);
  ASSERT_TRUE(decoded.is_ok());
  EXPECT_EQ(std::get<0>(decoded.value), expected);

  Bytes err = hex("01000000");
  const Bytes e = error_bytes();
  err.insert(err.end(), e.begin(), e.end());
  EXPECT_EQ(R::xcodecDeserialize(err), R::err(error_value()));
  err.push_back(0);
  EXPECT_EQ(failure_of([&] { (void)R::xcodecDeserialize(err); }), "Some input bytes were not read");
}

TEST(BridgeTransferRecords, ResultRecordsOkAndErr) {
  expect_ok_and_err<QVO3::Result_DownloadSfsResponse_SerializableError>(
      bridgecodec::encode(QVO3::DownloadSfsResponse{}), {QVO3::DownloadSfsResponse{}});
  expect_ok_and_err<QVO3::Result_DownloadResultXfer_SerializableError>(hex("0100000000000000 0100000000000000 61 00"),
                                                                       {QVO3::DownloadResultXfer{{"a"}, std::nullopt}});
  expect_ok_and_err<QVO3::Result_DownloadFileResultXfer_SerializableError>(
      hex("0100000000000000 0000000000000000 0100000000000000 2A 01 0000000000000000"),
      {QVO3::DownloadFileResultXfer{{{"", {0x2A}}}, ""}});
  expect_ok_and_err<QVO3::Result_Vec_ParsedFeatureHeaderXfer_SerializableError>(
      bridgecodec::encode(std::vector<QVO3::ParsedFeatureHeaderXfer>{full_header(), {}}),
      {std::vector<QVO3::ParsedFeatureHeaderXfer>{full_header(), {}}});
}

TEST(BridgeTransferRecords, HeaderListFailures) {
  using R = QVO3::Result_Vec_ParsedFeatureHeaderXfer_SerializableError;
  EXPECT_TRUE(std::get<0>(R::xcodecDeserialize(hex("00000000 0000000000000000")).value).value.empty());
  EXPECT_EQ(failure_of([] { (void)R::xcodecDeserialize(hex("00000000 0000008000000000")); }), "Length is too large");
  // Cut inside the last header: no list, not the headers read before it.
  Bytes two = bridgecodec::encode(R{R::Ok{{full_header(), full_header()}}});
  two.pop_back();
  EXPECT_EQ(failure_of([&] { (void)R::xcodecDeserialize(two); }), "Input is not large enough");
}

// ---------------------------------------------------------------------------
// Enumerations: the index one past the last variant is refused on both sides

TEST(BridgeTransferRecords, EnumerationIndexOnePastTheLast) {
  struct Case {
    const char* name;
    std::function<void(std::span<const std::uint8_t>, Policy)> decode;
    std::uint32_t count;
  };
  auto reader = []<class T>(T*) {
    return [](std::span<const std::uint8_t> b, Policy p) { (void)bridgecodec::decode<T>(b, p); };
  };
  const Case cases[] = {
      {"WriterOptionsXfer", reader(static_cast<QVO3::WriterOptionsXfer*>(nullptr)), 31},
      {"UpAxis", reader(static_cast<QVO3::UpAxis*>(nullptr)), 2},
      {"CoordinateOrientation", reader(static_cast<QVO3::CoordinateOrientation*>(nullptr)), 2},
      {"WriterSubfeature", reader(static_cast<QVO3::WriterSubfeature*>(nullptr)), 2},
      {"WriterCoordinateSpace", reader(static_cast<QVO3::WriterCoordinateSpace*>(nullptr)), 2},
      {"PositionLine", reader(static_cast<QVO3::PositionLine*>(nullptr)), 2},
      {"PositionLineDetectBy", reader(static_cast<QVO3::PositionLineDetectBy*>(nullptr)), 2},
      {"Font", reader(static_cast<QVO3::Font*>(nullptr)), 2},
      {"DefaultFont", reader(static_cast<QVO3::DefaultFont*>(nullptr)), 4},
      {"SvgSizeConfig", reader(static_cast<QVO3::SvgSizeConfig*>(nullptr)), 2},
      {"CompressionConfig", reader(static_cast<QVO3::CompressionConfig*>(nullptr)), 2},
      {"GatingKind", reader(static_cast<QVO3::GatingKind*>(nullptr)), 4},
      {"CoordinateSpace", reader(static_cast<QVO3::CoordinateSpace*>(nullptr)), 2},
      {"ZAxisType", reader(static_cast<QVO3::ZAxisType*>(nullptr)), 3},
      {"Axis", reader(static_cast<QVO3::Axis*>(nullptr)), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = bytes_of(W().idx(c.count));
    EXPECT_EQ(failure_of([&] { c.decode(b, Policy::ClassLibrary); }), "Unknown variant index for enum");
    EXPECT_EQ(failure_of([&] { c.decode(b, Policy::Core); }),
              "OtherString(\"invalid value: integer `" + std::to_string(c.count) +
                  "`, expected variant index 0 <= i < " + std::to_string(c.count) + "\")");
  }
  // Inside a record too: the header's z-axis kind.
  const Bytes header = bytes_of(W().str("").tag(false).idx(0).idx(3));
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::ParsedFeatureHeaderXfer>(header); }),
            "Unknown variant index for enum");
}

// ---------------------------------------------------------------------------
// Round trips through the core

TEST(BridgeTransferRecords, RoundTripThroughTheCore) {
  QVO3::UploadRequestXfer upload = full_upload();
  upload.parse_options.segy_settings = QVO3::SegySettingsXfer{};
  upload.parse_options.segy_settings->navigation_file = "nav.txt";
  expect_round_trip(upload);
  expect_round_trip(full_update());
  expect_round_trip(QVO3::DownloadSaveFileRequestXfer{"out", {full_params(), nested_composite()}});
  expect_round_trip(QVO3::DownloadRequestXfer{full_params(), writer(svg_intersection())});
  expect_round_trip(full_sfs_upload());
  expect_round_trip(full_sfs_update());

  QVO3::DownloadSfsResponse answer;
  answer.geometry = {{'G'}};
  QVO3::FeatureAttributeXfer attribute;
  attribute.description.name = "depth";
  attribute.value = {QVO3::ObjectAttributeValue::Float{-12.5}};
  attribute.constraint_values = {{QVO3::ObjectAttributeValue::String{"x"}}};
  answer.attribute_values = {attribute};
  answer.subfeature_information = {{{attribute}, "k", QVO3::AttachedImageMetadata{}}};
  expect_round_trip(answer);
  expect_round_trip(std::vector<QVO3::ParsedFeatureHeaderXfer>{full_header(), {}});
  expect_round_trip(QVO3::DownloadFileResultXfer{{{"a.ts", {0, 1, 2}}}, "lock"});
}

// ---------------------------------------------------------------------------
// Nesting and counts from the bytes

// A chain of composite profile writers, each holding the next as its
// position line writer, ending in Sfs.
Bytes composite_chain(std::size_t composites) {
  Bytes out;
  for (std::size_t i = 0; i < composites; ++i) out.insert(out.end(), {26, 0, 0, 0});
  out.insert(out.end(), {1, 0, 0, 0});
  for (std::size_t i = 0; i < composites; ++i) out.insert(out.end(), 9, 0);  // no kind name, no sub-writers
  return out;
}

// Parsing options each holding one sub-reader whose options hold the next.
Bytes parser_chain(std::size_t settings) {
  const Bytes head = bytes_of(
      W().tag(false).tag(false).tag(false).u64(0).tag(false).tag(false).tag(false).tag(false).tag(false).tag(false).u64(
          0));
  const Bytes tail = bytes_of(W().tag(false).tag(false).tag(false).tag(false).tag(false).tag(false));
  const Bytes setting_head = bytes_of(W().u64(1).str("").str("").idx(0));
  Bytes out;
  for (std::size_t i = 0; i < settings; ++i) {
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), setting_head.begin(), setting_head.end());
  }
  out.insert(out.end(), head.begin(), head.end());
  const Bytes none = bytes_of(W().u64(0));
  out.insert(out.end(), none.begin(), none.end());
  out.insert(out.end(), tail.begin(), tail.end());
  for (std::size_t i = 0; i < settings; ++i) {
    out.insert(out.end(), {0, 0, 0, 0});  // coordinate space
    out.insert(out.end(), tail.begin(), tail.end());
  }
  return out;
}

TEST(BridgeTransferRecords, NestingLimitOnRecursiveRecords) {
  const std::size_t deepest = bridgecodec::kDepthLimit - 1;  // plus the Sfs at the end
  for (const Policy p : kPolicies) {
    SCOPED_TRACE(policy_name(p));
    const std::string too_deep = too_deep_text(p);
    EXPECT_NO_THROW((void)bridgecodec::decode<WriterOptionsXfer>(composite_chain(deepest), p));
    EXPECT_EQ(
        failure_of([&] { (void)bridgecodec::decode<WriterOptionsXfer>(composite_chain(bridgecodec::kDepthLimit), p); }),
        too_deep);
    EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<WriterOptionsXfer>(composite_chain(100'000), p); }), too_deep);
    // Inside a download request, the request's own records count too.
    Bytes request = bytes_of(W().str("").then(empty_params()));
    const Bytes chain = composite_chain(deepest);
    request.insert(request.end(), chain.begin(), chain.end());
    EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::DownloadSaveFileRequestXfer>(request, p); }), too_deep);

    // Parsing options take two levels per sub-reader (options and setting).
    EXPECT_NO_THROW((void)bridgecodec::decode<QVO3::FileParsingOptionsXfer>(parser_chain(10), p));
    EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::FileParsingOptionsXfer>(parser_chain(64), p); }),
              too_deep);
    EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::FileParsingOptionsXfer>(parser_chain(50'000), p); }),
              too_deep);
  }
}

// Counts far beyond the input fail where the input ends; nothing is
// reserved from them (a reservation would throw a length or allocation error
// instead of these texts).
TEST(BridgeTransferRecords, HugeCountsDoNotAllocate) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::function<void(std::span<const std::uint8_t>, Policy)> decode;
    std::string core;
  };
  auto reader = []<class T>(T*) {
    return [](std::span<const std::uint8_t> b, Policy p) { (void)bridgecodec::decode<T>(b, p); };
  };
  const Case cases[] = {
      {"sub-feature writers", hex("1A000000 01000000 00 FFFFFFFFFFFFFFFF"),
       reader(static_cast<WriterOptionsXfer*>(nullptr)), "UnexpectedEnd { additional: 4 }"},
      {"explicit position line", hex("01000000 FFFFFFFFFFFFFFFF 0000000000000000"),
       reader(static_cast<QVO3::PositionLine*>(nullptr)), "UnexpectedEnd { additional: 8 }"},
      {"SFS geometry pieces", hex("FFFFFFFFFFFFFFFF"), reader(static_cast<QVO3::DownloadSfsResponse*>(nullptr)),
       "UnexpectedEnd { additional: 8 }"},
      {"SFS geometry bytes", hex("0100000000000000 FFFFFFFFFFFFFFFF 00"),
       reader(static_cast<QVO3::DownloadSfsResponse*>(nullptr)), "UnexpectedEnd { additional: 1 }"},
      {"parsed headers", hex("FFFFFFFFFFFFFFFF"),
       reader(static_cast<std::vector<QVO3::ParsedFeatureHeaderXfer>*>(nullptr)), "UnexpectedEnd { additional: 8 }"},
      {"files of a download", hex("FFFFFFFFFFFFFFFF 0000000000000000"),
       reader(static_cast<QVO3::DownloadFileResultXfer*>(nullptr)), "UnexpectedEnd { additional: 8 }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of([&] { c.decode(c.bytes, Policy::Core); }), c.core);
    EXPECT_EQ(failure_of([&] { c.decode(c.bytes, Policy::ClassLibrary); }), "Length is too large");
  }
}

}  // namespace
