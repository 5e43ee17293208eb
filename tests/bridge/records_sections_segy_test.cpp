// Golden vectors of the section, borehole, profile and SEG-Y records, each
// checked both ways, on both sides, with every prefix; the sizes of the
// fixed SEG-Y headers; refusal of the index after every enumeration's last
// variant; round trips through the core's reader and writer.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/profiles.h"
#include "bridge/sections.h"
#include "bridge/segy.h"
#include "golden.h"

namespace {

using namespace bridge_test;
using QVO3::Color;
using QVO3::Point_f64;

// The `width` little-endian bytes of v (two's complement for negatives).
std::string le(std::int64_t v, std::size_t width) {
  std::string bytes;
  for (std::size_t i = 0; i < width; ++i) bytes += static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
  return text(bytes);
}

std::string f32(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  return le(bits, 4);
}

std::string count(std::uint64_t n) { return le(static_cast<std::int64_t>(n), 8); }

using Segs = std::vector<std::string>;

template <class... Parts>
Segs join(Parts... parts) {
  Segs out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

Segs point(const Point_f64& p) { return {f64(p.x), f64(p.y), f64(p.z)}; }
Segs color(const Color& c) { return {f32(c.a), f32(c.r), f32(c.g), f32(c.b)}; }

// Gives every field of a flat header record its own value (its position
// from 1; negative in signed fields; the position modulo the variant count in
// enumerations; all zero with `zero`) and returns the expected segments and
// a width code per field: "i4" signed 4 bytes, "u2" unsigned 2 bytes, "E" an
// enumeration index, "b" a boolean, "[n]" n fixed bytes.
template <class T>
Segs numbered(T& rec, std::string& widths, bool zero) {
  Segs segs;
  int k = 0;
  auto one = [&](auto& f) {
    using F = std::remove_cvref_t<decltype(f)>;
    ++k;
    const int n = zero ? 0 : k;
    if constexpr (bridgecodec::Enumeration<F>) {
      const std::size_t index = static_cast<std::size_t>(n) % std::variant_size_v<typename F::Variant>;
      f = *bridgecodec::unit_variant<F>(index);
      segs.push_back(le(static_cast<std::int64_t>(index), 4));
      widths += "E ";
    } else if constexpr (std::is_same_v<F, bool>) {
      f = n % 2 == 1;
      segs.push_back(le(n % 2, 1));
      widths += "b ";
    } else if constexpr (std::is_integral_v<F>) {
      const std::int64_t v = std::is_signed_v<F> ? -n : n;
      f = static_cast<F>(v);
      segs.push_back(le(v, sizeof(F)));
      widths += (std::is_signed_v<F> ? "i" : "u") + std::to_string(sizeof(F)) + " ";
    } else {
      // Fixed bytes are read one by one.
      for (auto& b : f) {
        b = static_cast<std::uint8_t>(n);
        segs.push_back(le(n, 1));
      }
      widths += "[" + std::to_string(f.size()) + "] ";
    }
  };
  bridgecodec::for_each_field<T>([&](auto m) { one(rec.*m); });
  return segs;
}

std::string rep(const std::string& token, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += token + " ";
  return out;
}

// Field widths of the headers in the standard's order.
const std::string kTapeLabelWidths = "[4] [5] [6] [4] u4 [10] [11] [12] [12] [24] [14] ";
const std::string kBinHeaderWidths =
    rep("u4", 3) + rep("u2", 6) + "E u2 E " + rep("u2", 4) + "E " + rep("u2", 3) + rep("E", 7) + "[2] E u4 E b ";
const std::string kTraceHeaderWidths = rep("i4", 7) + "E u2 u2 E " + rep("i4", 8) + "i2 i2 " + rep("i4", 4) + "E " +
                                       rep("u2", 14) + "E u2 u2 E " + rep("u2", 3) + "E u2 u2 E " + rep("u2", 13) +
                                       "E " + rep("u2", 5) + "E " + rep("i4", 5) + "u2 E i4 u2 E u2 u2 E " +
                                       rep("u2", 3) + "i4 u2 E [8] ";

template <class T>
struct Numbered {
  T value;
  Segs segments;
  std::string widths;
};

template <class T>
Numbered<T> make_numbered(bool zero = false) {
  Numbered<T> out;
  out.segments = numbered(out.value, out.widths, zero);
  return out;
}

// ---------------------------------------------------------------------------
// Sections and boreholes

const Point_f64 kP1{1, 2, 3};
const Point_f64 kP2{4, 5, 6};
const Color kC1{0.25f, 0.5f, 0.75f, 1};
const Color kC2{-1, -2, -3, -4};

QVO3::IntersectionPlaneXfer plane() {
  // Two by three cells with a single colour: carried as it comes.
  return {kP1, 7.5, 8.5, 2, 3, {kC1}};
}
Segs plane_segments() {
  return join(point(kP1), Segs{f64(7.5), f64(8.5), "02000000", "03000000", count(1)}, color(kC1));
}

QVO3::TriangleWithColorXfer triangle() { return {kP1, kP2, {7, 8, 9}, kC2}; }
Segs triangle_segments() { return join(point(kP1), point(kP2), point({7, 8, 9}), color(kC2)); }

std::vector<Golden> section_cases() {
  using namespace QVO3;
  std::vector<Golden> c;
  c.push_back(golden("borehole Empty", BoreholeResultXfer{BoreholeResultXfer::Empty{}}, {"00000000"}));
  c.push_back(golden("borehole Points", BoreholeResultXfer{BoreholeResultXfer::Points{{kP1}}},
                     join(Segs{"01000000", count(1)}, point(kP1))));
  c.push_back(golden("borehole Segments", BoreholeResultXfer{BoreholeResultXfer::Segments{{{kP1, kP2}}}},
                     join(Segs{"02000000", count(1)}, point(kP1), point(kP2))));
  c.push_back(
      golden("borehole Segments none", BoreholeResultXfer{BoreholeResultXfer::Segments{}}, {"02000000", count(0)}));
  c.push_back(golden("cross section Empty", CrossSectionResultXfer{CrossSectionResultXfer::Empty{}}, {"00000000"}));
  c.push_back(golden("cross section MultiPoints is two list levels",
                     CrossSectionResultXfer{CrossSectionResultXfer::MultiPoints{{{kP1, kP2}}}},
                     join(Segs{"01000000", count(1), count(2)}, point(kP1), point(kP2))));
  c.push_back(golden("cross section MultiLineStrings",
                     CrossSectionResultXfer{CrossSectionResultXfer::MultiLineStrings{{{{kP2}}}}},
                     join(Segs{"02000000", count(1), count(1), count(1)}, point(kP2))));
  c.push_back(golden("cross section MultiPolygons with an empty polygon",
                     CrossSectionResultXfer{CrossSectionResultXfer::MultiPolygons{{{}, {{kP1}}}}},
                     join(Segs{"03000000", count(2), count(0), count(1), count(1)}, point(kP1))));
  c.push_back(golden("horizontal section Empty", HorizontalSectionResultXfer{HorizontalSectionResultXfer::Empty{}},
                     {"00000000"}));
  c.push_back(golden("horizontal section MultiPoints is one list level",
                     HorizontalSectionResultXfer{HorizontalSectionResultXfer::MultiPoints{{kP1, kP2}}},
                     join(Segs{"01000000", count(2)}, point(kP1), point(kP2))));
  c.push_back(golden("horizontal section MultiLineStrings",
                     HorizontalSectionResultXfer{HorizontalSectionResultXfer::MultiLineStrings{{{}, {kP2}}}},
                     join(Segs{"02000000", count(2), count(0), count(1)}, point(kP2))));
  c.push_back(golden("horizontal section MultiPolygon",
                     HorizontalSectionResultXfer{HorizontalSectionResultXfer::MultiPolygon{{{kP1}}}},
                     join(Segs{"03000000", count(1), count(1)}, point(kP1))));
  c.push_back(
      golden("property borehole Empty", PropertyBoreholeResultXfer{PropertyBoreholeResultXfer::Empty{}}, {"00000000"}));
  c.push_back(golden("property borehole Line without colours",
                     PropertyBoreholeResultXfer{PropertyBoreholeResultXfer::Line{{kP1, 4, 0, {}}}},
                     join(Segs{"01000000"}, point(kP1), Segs{f64(4), "00000000", count(0)})));
  c.push_back(golden("property borehole Line with fewer colours than cells",
                     PropertyBoreholeResultXfer{PropertyBoreholeResultXfer::Line{{kP2, 9, 5, {kC1, kC2}}}},
                     join(Segs{"01000000"}, point(kP2), Segs{f64(9), "05000000", count(2)}, color(kC1), color(kC2))));
  c.push_back(golden("property borehole ColoredSegment",
                     PropertyBoreholeResultXfer{PropertyBoreholeResultXfer::ColoredSegment{{{{kP1, kP2}, kC1}}}},
                     join(Segs{"02000000", count(1)}, point(kP1), point(kP2), color(kC1))));
  c.push_back(golden("property cross section Empty",
                     PropertyCrossSectionResultXfer{PropertyCrossSectionResultXfer::Empty{}}, {"00000000"}));
  c.push_back(golden("property cross section Plane is a list",
                     PropertyCrossSectionResultXfer{PropertyCrossSectionResultXfer::Plane{{plane()}}},
                     join(Segs{"01000000", count(1)}, plane_segments())));
  c.push_back(
      golden("property cross section TriangleWithColor",
             PropertyCrossSectionResultXfer{PropertyCrossSectionResultXfer::TriangleWithColor{{{}, {triangle()}}}},
             join(Segs{"02000000", count(2), count(0), count(1)}, triangle_segments())));
  c.push_back(golden("property horizontal section Empty",
                     PropertyHorizontalSectionResultXfer{PropertyHorizontalSectionResultXfer::Empty{}}, {"00000000"}));
  c.push_back(golden("property horizontal section Plane is one plane without a count",
                     PropertyHorizontalSectionResultXfer{PropertyHorizontalSectionResultXfer::Plane{plane()}},
                     join(Segs{"01000000"}, plane_segments())));
  c.push_back(
      golden("property horizontal section TriangleWithColor",
             PropertyHorizontalSectionResultXfer{PropertyHorizontalSectionResultXfer::TriangleWithColor{{triangle()}}},
             join(Segs{"02000000", count(1)}, triangle_segments())));
  c.push_back(golden("S-grid borehole Empty", SGridBoreholeXfer{SGridBoreholeXfer::Empty{}}, {"00000000"}));
  c.push_back(golden("S-grid boreholes empty", SGridBoreholesResultXfer{}, {count(0), count(0)}));
  {
    SGridBoreholesResultXfer r;
    r.colormap_id = 5;
    r.boreholes = {SGridBoreholeXfer{SGridBoreholeXfer::Empty{}},
                   SGridBoreholeXfer{SGridBoreholeXfer::Points{{{{kP1, kP2}, -3, kC2}}}}};
    c.push_back(golden("S-grid boreholes", r,
                       join(Segs{count(5), count(2), "00000000", "01000000", count(1), count(2)}, point(kP1),
                            point(kP2), Segs{le(-3, 8)}, color(kC2))));
  }
  c.push_back(golden("S-grid section empty", SgridSectionResultXfer{}, {count(0), count(0)}));
  {
    SgridSectionResultXfer r;
    r.colormap_id = 7;
    r.polygons_with_colormap_info = {{{{}, {{}, {kP2}}}, 9, kC1}};
    c.push_back(golden("S-grid section", r,
                       join(Segs{count(7), count(1), count(2), count(0), count(2), count(0), count(1)}, point(kP2),
                            Segs{count(9)}, color(kC1))));
  }
  c.push_back(golden("cross section with id",
                     std::vector<CrossSectionResultWithIdXfer>{{-2, {CrossSectionResultXfer::Empty{}}}},
                     {count(1), le(-2, 8), "00000000"}));
  c.push_back(golden(
      "horizontal section with id",
      std::vector<HorizontalSectionResultWithIdXfer>{{3, {HorizontalSectionResultXfer::MultiPoints{{kP1}}}}, {4, {}}},
      join(Segs{count(2), count(3), "01000000", count(1)}, point(kP1), Segs{count(4), "00000000"})));
  c.push_back(golden("property cross section with id",
                     std::vector<PropertyCrossSectionResultWithIdXfer>{{6, {PropertyCrossSectionResultXfer::Plane{}}}},
                     {count(1), count(6), "01000000", count(0)}));
  c.push_back(golden("property horizontal section with id",
                     std::vector<PropertyHorizontalSectionResultWithIdXfer>{
                         {8, {PropertyHorizontalSectionResultXfer::Plane{plane()}}}},
                     join(Segs{count(1), count(8), "01000000"}, plane_segments())));
  return c;
}

// ---------------------------------------------------------------------------
// Profiles

QVO3::AttributePairXfer pair_name(const std::string& name) {
  return {{QVO3::ObjectAttributeKey::Oname{}}, {QVO3::ObjectAttributeValue::String{name}}};
}
Segs pair_name_segments(const std::string& name) { return {"03000000", "03000000", count(name.size()), text(name)}; }

QVO3::ProfileForCrossSectionXfer full_profile() {
  QVO3::ProfileForCrossSectionXfer p;
  p.location_line = {{kP1, kP2}, {pair_name("pl")}};
  p.profile_lines = {{}, {QVO3::ProfileLineXfer{{{}, {kP2}}, {pair_name("s")}}}};
  p.attributes = {{{QVO3::ObjectAttributeKey::Id{}}, {QVO3::ObjectAttributeValue::Integer{7}}}};
  p.label = "P1";
  return p;
}

std::vector<Golden> profile_cases() {
  std::vector<Golden> c;
  c.push_back(golden("empty profile is 40 zero bytes", QVO3::ProfileForCrossSectionXfer{},
                     {count(0), count(0), count(0), count(0), count(0)}));
  c.push_back(
      golden("profile", full_profile(),
             join(Segs{count(2)}, point(kP1), point(kP2), Segs{count(1)}, pair_name_segments("pl"),
                  Segs{count(2), count(0), count(1), count(2), count(0), count(1)}, point(kP2), Segs{count(1)},
                  pair_name_segments("s"), Segs{count(1), "02000000", "01000000", count(7), count(2), text("P1")})));
  return c;
}

// ---------------------------------------------------------------------------
// SEG-Y

QVO3::QvoSegyHeader full_segy_header(Segs& segs) {
  QVO3::QvoSegyHeader h;
  auto label = make_numbered<QVO3::TapeLabel>();
  auto bin = make_numbered<QVO3::BinHeader>();
  auto trace = make_numbered<QVO3::TraceHeader>();
  h.tape_label = label.value;
  h.text_header = "C01";
  h.bin_header = bin.value;
  h.extended_text_headers = {"", "x"};
  h.trace_data = {trace.value, QVO3::TraceHeader{}};
  h.xline_min_max_idx = QVO3::TraceIndexRange{0, 9};
  h.inline_min_max_idx = std::nullopt;
  h.x_ensemble_min_max_idx = QVO3::TraceIndexRange{2, 1};
  h.y_ensemble_min_max_idx = QVO3::TraceIndexRange{3, 4};
  h.v = {10, 11, 12};
  h.u = {13, 14, 15};
  h.recalculated_origin = Point_f64{16, 17, 18};
  h.bin_header_text = "b";
  h.property_name = "trace_data";
  segs = join(Segs{"01"}, label.segments, Segs{count(3), text("C01")}, bin.segments,
              Segs{count(2), count(0), count(1), text("x"), count(2)}, trace.segments,
              make_numbered<QVO3::TraceHeader>(true).segments,
              Segs{"01", count(0), count(9), "00", "01", count(2), count(1), "01", count(3), count(4)},
              point({10, 11, 12}), point({13, 14, 15}), Segs{"01"}, point({16, 17, 18}),
              Segs{count(1), text("b"), count(10), text("trace_data")});
  return h;
}

Segs empty_segy_header_segments() {
  return join(Segs{"00", count(0)}, make_numbered<QVO3::BinHeader>(true).segments,
              Segs{count(0), count(0), "00", "00", "00", "00"}, point({0, 0, 0}), point({0, 0, 0}),
              Segs{"00", count(0), count(0)});
}

QVO3::SegySettingsXfer full_settings() {
  using namespace QVO3;
  SegySettingsXfer s;
  s.dimensionality = {Dimensionality::FourD{}};
  s.override_default_ztime_unit = 0.5;
  s.navigation_file = "n";
  s.order_trace_by = {OrderTraceBy::TraceNoInEnsemble{}};
  s.override_to_le = true;
  s.override_trace_format = SampleFormatCode{SampleFormatCode::UInt8{}};
  s.override_coordinate_format = SampleFormatCode{SampleFormatCode::Int16{}};
  s.override_z_axis_domain = TraceIdCode{TraceIdCode::DepthDomainSeismic{}};
  s.override_trace_depth_unit = MeasurementSystem{MeasurementSystem::Feet{}};
  s.override_coordinate_unit = MeasurementSystem{MeasurementSystem::Meters{}};
  s.override_coordinate_scaling = 1.5;
  s.inline_no_bidx = 189;
  s.crossline_no_bidx = 193;
  s.x_ensemble_bidx = 181;
  s.y_ensemble_bidx = 185;
  s.step_by = 2;
  s.inline_min_max = std::array<std::int32_t, 2>{-1, 3};
  s.crossline_min_max = std::array<std::int32_t, 2>{4, 5};
  s.override_origin = std::array<double, 3>{6, 7, 8};
  s.override_dim_x = 9;
  s.override_dim_y = 10;
  s.override_dim_z = -11;
  s.override_u = std::array<double, 3>{12, 13, 14};
  s.override_v = std::array<double, 3>{15, 16, 17};
  s.override_sample_interval = 2.5;
  return s;
}

Segs full_settings_segments() {
  return {"02000000", "01", f64(0.5),   "01",     count(1),   text("n"), "05000000", "01", "01",       "01",
          "0D000000", "01", "02000000", "01",     "1A000000", "01",      "02000000", "01", "01000000", "01",
          f64(1.5),   "01", le(189, 4), "01",     le(193, 4), "01",      le(181, 4), "01", le(185, 4), "01",
          le(2, 4),   "01", le(-1, 4),  le(3, 4), "01",       le(4, 4),  le(5, 4),   "01", f64(6),     f64(7),
          f64(8),     "01", le(9, 4),   "01",     le(10, 4),  "01",      le(-11, 4), "01", f64(12),    f64(13),
          f64(14),    "01", f64(15),    f64(16),  f64(17),    "01",      f64(2.5)};
}

std::vector<Golden> segy_cases() {
  using namespace QVO3;
  std::vector<Golden> c;
  {
    auto n = make_numbered<TapeLabel>();
    c.push_back(golden("tape label", n.value, n.segments));
    auto z = make_numbered<TapeLabel>(true);
    c.push_back(golden("empty tape label", z.value, z.segments));
  }
  {
    auto n = make_numbered<BinHeader>();
    c.push_back(golden("binary header", n.value, n.segments));
    auto z = make_numbered<BinHeader>(true);
    c.push_back(golden("empty binary header", z.value, z.segments));
  }
  {
    auto n = make_numbered<TraceHeader>();
    c.push_back(golden("trace header", n.value, n.segments));
    auto z = make_numbered<TraceHeader>(true);
    c.push_back(golden("empty trace header", z.value, z.segments));
  }
  c.push_back(golden("header without tape label, traces or ranges", QvoSegyHeader{}, empty_segy_header_segments()));
  {
    Segs segs;
    auto h = full_segy_header(segs);
    c.push_back(golden("full header", h, segs));
  }
  {
    SegySettingsXfer s;
    s.dimensionality = {Dimensionality::ThreeD{}};
    // 31 bytes: the two indices and 23 absent tags.
    c.push_back(golden("settings with only the required fields", s,
                       join(Segs{"01000000", "00", "00", "00000000"}, Segs(21, "00"))));
  }
  c.push_back(golden("settings", full_settings(), full_settings_segments()));
  c.push_back(
      golden("trace id code 26 is DepthDomainSeismic", TraceIdCode{TraceIdCode::DepthDomainSeismic{}}, {"1A000000"}));
  c.push_back(golden("trace id code 43 is Invalid", TraceIdCode{TraceIdCode::Invalid{}}, {"2B000000"}));
  c.push_back(golden("fixed length traces 0 is Yes", FixedLengthTraces{FixedLengthTraces::Yes{}}, {"00000000"}));
  c.push_back(golden("binary gain recovered 1 is Yes", BinaryGainRecovered{BinaryGainRecovered::Yes{}}, {"01000000"}));
  c.push_back(golden("correlated 1 is No", Correlated{Correlated::No{}}, {"01000000"}));
  c.push_back(
      golden("order trace by TraceNoInEnsemble", OrderTraceBy{OrderTraceBy::TraceNoInEnsemble{}}, {"05000000"}));
  c.push_back(golden("segy key VolumeLabel", SegyAttributeKey{SegyAttributeKey::VolumeLabel{}}, {"04000000"}));
  c.push_back(golden("segy key ExtraTextHeader 259", SegyAttributeKey{SegyAttributeKey::ExtraTextHeader{259}},
                     {"06000000", "0301"}));
  return c;
}

TEST(BridgeSectionRecords, GoldenVectors) {
  for (const auto& g : section_cases()) check_golden(g);
}

TEST(BridgeProfileRecords, GoldenVectors) {
  for (const auto& g : profile_cases()) check_golden(g);
}

TEST(BridgeSegyRecords, GoldenVectors) {
  for (const auto& g : segy_cases()) check_golden(g);
}

TEST(BridgeSegyRecords, FieldWidthsAndSizes) {
  struct Case {
    const char* name;
    std::string widths;
    std::string expected_widths;
    std::size_t size;
    std::size_t expected_size;
  };
  const auto label = make_numbered<QVO3::TapeLabel>();
  const auto bin = make_numbered<QVO3::BinHeader>();
  const auto trace = make_numbered<QVO3::TraceHeader>();
  const Case cases[] = {
      {"tape label", label.widths, kTapeLabelWidths, bridgecodec::encode(label.value).size(), 106},
      // 4 four-byte numbers, 14 two-byte numbers, 12 indices, 2 bytes of revision, 1 flag.
      {"binary header", bin.widths, kBinHeaderWidths, bridgecodec::encode(bin.value).size(), 16 + 28 + 48 + 2 + 1},
      {"trace header", trace.widths, kTraceHeaderWidths, bridgecodec::encode(trace.value).size(), 266},
      {"settings without overrides", "", "", bridgecodec::encode(QVO3::SegySettingsXfer{}).size(), 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.widths, c.expected_widths);
    EXPECT_EQ(c.size, c.expected_size);
  }
}

// The wire's checks on the values of these records, class library first,
// then the core's words for the same bytes.
TEST(BridgeSegyRecords, MalformedInput) {
  Bytes bin = bridgecodec::encode(QVO3::BinHeader{});
  bin.back() = 2;
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::BinHeader>(bin); }), "Invalid boolean value");
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::BinHeader>(bin, Policy::Core); }),
            "InvalidBooleanValue(2)");

  // A trace count above the limit fails before any trace is read.
  Bytes header = hex("00" + count(0));
  const Bytes empty_bin = bridgecodec::encode(QVO3::BinHeader{});
  header.insert(header.end(), empty_bin.begin(), empty_bin.end());
  const Bytes counts = hex(count(0) + count(2147483648u));
  header.insert(header.end(), counts.begin(), counts.end());
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::QvoSegyHeader>(header); }), "Length is too large");
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::QvoSegyHeader>(header, Policy::Core); }),
            "UnexpectedEnd { additional: 4 }");

  const Bytes key = hex("06000000 03");
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::SegyAttributeKey>(key); }), "Input is not large enough");
}

TEST(BridgeSectionRecords, InnerCountAboveTheLimit) {
  // The outer count is accepted; the inner one is refused before any point.
  const Bytes cross = hex("01000000" + count(1) + count(2147483648u));
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::CrossSectionResultXfer>(cross); }), "Length is too large");
  const Bytes profile = hex(count(0) + count(0) + count(1) + count(1) + count(1) + count(2147483648u));
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::ProfileForCrossSectionXfer>(profile); }),
            "Length is too large");
  // The same bytes after the index read differently one list level apart.
  const Bytes one_point = hex("01000000" + count(1) + f64(1) + f64(2) + f64(3));
  EXPECT_EQ(bridgecodec::decode<QVO3::HorizontalSectionResultXfer>(one_point),
            (QVO3::HorizontalSectionResultXfer{QVO3::HorizontalSectionResultXfer::MultiPoints{{kP1}}}));
  EXPECT_NE(failure_of([&] { (void)bridgecodec::decode<QVO3::CrossSectionResultXfer>(one_point); }), "");
}

// Every enumeration refuses the index one past its last variant, on both
// sides; the counts are those of the variant lists.
TEST(BridgeSectionSegyEnumerations, RefuseTheIndexAfterTheLast) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t variants;
    std::function<void(std::span<const std::uint8_t>, Policy)> decode;
  };
  auto c = []<class E>(const char* name, std::size_t n, E*) {
    return Case{name, n, std::variant_size_v<typename E::Variant>,
                [](std::span<const std::uint8_t> b, Policy p) { (void)bridgecodec::decode<E>(b, p); }};
  };
#define QVO3_CASE(E, n) c(#E, n, static_cast<QVO3::E*>(nullptr))
  const Case cases[] = {
      QVO3_CASE(TraceIdCode, 44),
      QVO3_CASE(TimeBasisCode, 7),
      QVO3_CASE(TaperType, 5),
      QVO3_CASE(GainType, 5),
      QVO3_CASE(AmplitudeRecoveryMethod, 6),
      QVO3_CASE(BinaryGainRecovered, 4),
      QVO3_CASE(CoordinateUnits, 6),
      QVO3_CASE(Correlated, 4),
      QVO3_CASE(CorrelatedDataTraces, 4),
      QVO3_CASE(DataUse, 4),
      QVO3_CASE(ImpulseSignalPolarity, 4),
      QVO3_CASE(MeasurementSystem, 4),
      QVO3_CASE(OverTravel, 4),
      QVO3_CASE(FixedLengthTraces, 2),
      QVO3_CASE(SampleFormatCode, 14),
      QVO3_CASE(TraceSortingCode, 12),
      QVO3_CASE(SweepTypeCode, 6),
      QVO3_CASE(SweepType, 6),
      QVO3_CASE(VibratoryPolarityCode, 10),
      QVO3_CASE(TraceValueUnit, 12),
      QVO3_CASE(TransductionUnits, 12),
      QVO3_CASE(SourceType, 11),
      QVO3_CASE(SourceMeasurementUnit, 10),
      QVO3_CASE(Dimensionality, 3),
      QVO3_CASE(OrderTraceBy, 6),
      QVO3_CASE(SegyAttributeKey, 7),
      QVO3_CASE(CrossSectionResultXfer, 4),
      QVO3_CASE(HorizontalSectionResultXfer, 4),
      QVO3_CASE(BoreholeResultXfer, 3),
      QVO3_CASE(SGridBoreholeXfer, 2),
      QVO3_CASE(PropertyBoreholeResultXfer, 3),
      QVO3_CASE(PropertyCrossSectionResultXfer, 3),
      QVO3_CASE(PropertyHorizontalSectionResultXfer, 3),
  };
#undef QVO3_CASE
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.variants, k.count);
    const Bytes b = hex(le(static_cast<std::int64_t>(k.count), 4));
    EXPECT_EQ(failure_of([&] { k.decode(b, Policy::ClassLibrary); }), "Unknown variant index for enum");
    EXPECT_EQ(failure_of([&] { k.decode(b, Policy::Core); }),
              "OtherString(\"invalid value: integer `" + std::to_string(k.count) +
                  "`, expected variant index 0 <= i < " + std::to_string(k.count) + "\")");
  }
}

// Class-library writer -> core reader -> core writer -> class-library reader.
template <class T>
void expect_round_trip(const T& value) {
  const T core_side = bridgecodec::decode<T>(bridgecodec::encode(value, Policy::ClassLibrary), Policy::Core);
  EXPECT_EQ(bridgecodec::decode<T>(bridgecodec::encode(core_side, Policy::Core), Policy::ClassLibrary), value);
}

TEST(BridgeSectionSegyRecords, RoundTripThroughTheCore) {
  using namespace QVO3;
  Segs unused;
  expect_round_trip(full_segy_header(unused));
  expect_round_trip(full_settings());
  expect_round_trip(full_profile());
  expect_round_trip(SegyAttributeKey{SegyAttributeKey::ExtraTextHeader{65535}});
  expect_round_trip(PropertyBoreholeResultXfer{PropertyBoreholeResultXfer::Line{{kP1, 1, 2, {kC1, kC2}}}});
  expect_round_trip(PropertyCrossSectionResultXfer{PropertyCrossSectionResultXfer::Plane{{plane(), plane()}}});
  expect_round_trip(std::vector<PropertyHorizontalSectionResultWithIdXfer>{
      {1, {PropertyHorizontalSectionResultXfer::TriangleWithColor{{triangle()}}}}});
  expect_round_trip(SGridBoreholesResultXfer{2, {{SGridBoreholeXfer::Points{{{{kP2}, 4, kC1}}}}}});
  expect_round_trip(SgridSectionResultXfer{3, {{{{{kP1, kP2}}}, 5, kC2}}});
  expect_round_trip(
      std::vector<CrossSectionResultWithIdXfer>{{9, {CrossSectionResultXfer::MultiLineStrings{{{{kP1}, {kP2}}}}}}});
  expect_round_trip(BoreholeResultXfer{BoreholeResultXfer::Segments{{{kP1, kP2}, {kP2, kP1}}}});
}

// Every result record of these values decodes its Ok and its Err form.
template <class R>
void expect_result_forms(const char* name) {
  SCOPED_TRACE(name);
  using V = decltype(std::declval<typename R::Ok>().value);
  Bytes ok = hex("00000000");
  const Bytes value = bridgecodec::encode(V{});
  ok.insert(ok.end(), value.begin(), value.end());
  const R decoded_ok = R::xcodecDeserialize(ok);
  ASSERT_TRUE(decoded_ok.is_ok());
  EXPECT_EQ(std::get<0>(decoded_ok.value).value, V{});

  Bytes err = hex("01000000");
  const QVO3::SerializableError error("no section", QVO3::ErrorKind{QVO3::ErrorKind::GeometryNotFound{}});
  const Bytes error_bytes = bridgecodec::encode(error);
  err.insert(err.end(), error_bytes.begin(), error_bytes.end());
  const R decoded_err = R::xcodecDeserialize(err);
  ASSERT_FALSE(decoded_err.is_ok());
  EXPECT_EQ(std::get<1>(decoded_err.value).value, error);
  err.push_back(0);
  EXPECT_EQ(failure_of([&] { (void)R::xcodecDeserialize(err); }), "Some input bytes were not read");
}

TEST(BridgeSectionSegyRecords, ResultRecordsDecodeOkAndErr) {
  using namespace QVO3;
  expect_result_forms<Result_BoreholeResultXfer_SerializableError>("borehole");
  expect_result_forms<Result_Vec_BoreholeResultXfer_SerializableError>("boreholes");
  expect_result_forms<Result_PropertyBoreholeResultXfer_SerializableError>("property borehole");
  expect_result_forms<Result_SGridBoreholesResultXfer_SerializableError>("S-grid boreholes");
  expect_result_forms<Result_SgridSectionResultXfer_SerializableError>("S-grid section");
  expect_result_forms<Result_Vec_CrossSectionResultWithIdXfer_SerializableError>("cross sections");
  expect_result_forms<Result_Vec_HorizontalSectionResultWithIdXfer_SerializableError>("horizontal sections");
  expect_result_forms<Result_Vec_PropertyCrossSectionResultWithIdXfer_SerializableError>("property cross sections");
  expect_result_forms<Result_Vec_PropertyHorizontalSectionResultWithIdXfer_SerializableError>(
      "property horizontal sections");
  expect_result_forms<Result_ProfileForCrossSectionXfer_SerializableError>("profile");
  expect_result_forms<Result_QvoSegyHeader_SerializableError>("SEG-Y header");
}

}  // namespace
