// Golden vectors of the colour, model-tree, user, commit, lock and
// query-filter records, their enumerations' refusal of unknown indices,
// round trips through both sides and their result records.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/colors.h"
#include "bridge/commits.h"
#include "bridge/locks.h"
#include "bridge/model_tree.h"
#include "bridge/query_filters.h"
#include "bridge/users.h"
#include "bridge/web_setup.h"
#include "golden.h"

namespace {

using namespace bridge_test;

// The 4 little-endian bytes of a float's bit pattern.
std::string f32(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return text(bytes);
}

// A string's segments: its 8-byte length, then its bytes (none for "").
std::vector<std::string> str(const std::string& s) {
  std::string len;
  for (int i = 0; i < 8; ++i) len += static_cast<char>((s.size() >> (8 * i)) & 0xFF);
  if (s.empty()) return {text(len)};
  return {text(len), text(s)};
}

using Segs = std::vector<std::string>;

template <class... Parts>
Segs join(const Parts&... parts) {
  Segs out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

const std::string kZero8 = "0000000000000000";
const std::string kZero4 = "00000000";

// ---------------------------------------------------------------------------
// Colours

QVO3::ColorNoAlpha rgb(float r, float g, float b) { return {r, g, b}; }
Segs rgb_segs(float r, float g, float b) { return {f32(r), f32(g), f32(b)}; }

QVO3::ConstraintColormapInfo map_constraint() {
  QVO3::ConstraintColormapInfo c;
  c.constraint_table_name = "t";
  c.constraint_schema_name = "s";
  c.constraint_url = 3;
  c.value_column = "v";
  c.color_column = {QVO3::ColorColumn::Rgb{"r", "g", "b"}};
  c.label_column = "l";
  c.order_column = "o";
  return c;
}
const Segs kMapConstraint = join(str("t"), str("s"), Segs{"03000000"}, str("v"), Segs{"00000000"}, str("r"), str("g"),
                                 str("b"), str("l"), str("o"));

QVO3::ColormapDesc full_map_desc() {
  QVO3::ColormapDesc d;
  d.id = 1;
  d.name = "m";
  d.nodata_color = rgb(2, 3, 4);
  d.matcher = {QVO3::ColormapMatcher::Unknown{}};
  d.web_access_level = {QVO3::WebAccessLevelXfer::Private{}};
  d.nodata_is_transparent = true;
  d.map_type = {QVO3::MapType::Discrete{}};
  d.updated_at = {1500};  // 1970-01-01T00:00:01.5
  return d;
}
const Segs kFullMapDesc = join(Segs{"0100000000000000"}, str("m"), rgb_segs(2, 3, 4),
                               Segs{"01000000", "02000000", "01", "01000000", "DC05000000000000"});

QVO3::DynamicColorScale full_scale() {
  QVO3::DynamicColorScale s;
  s.id = 1;
  s.label = "l";
  s.ndv_color = {1, 2, 3, 4};
  s.scale_type = {QVO3::ScaleType::Discrete{}};
  s.matcher = {QVO3::ColorScaleMatcher::Regex{"^a"}};
  s.ndv_color_dominates = true;
  s.ndv_label = "n";
  s.access_level = {QVO3::WebAccessLevelXfer::Partner{}};
  return s;
}
const Segs kFullScale = join(Segs{"0100000000000000"}, str("l"), Segs{f32(1), f32(2), f32(3), f32(4), "01000000"},
                             Segs{"00000000"}, str("^a"), Segs{"01"}, str("n"), Segs{"01000000"});

const Segs kEmptyMapDesc = {kZero8, kZero8, kZero4, kZero4, kZero4, kZero4, kZero8, kZero4, "00", kZero4, kZero8};
const Segs kEmptyScale = {kZero8, kZero8, kZero4, kZero4, kZero4, kZero4, kZero4, kZero4, kZero8, "00", kZero8, kZero4};

QVO3::DynamicColorScaleComplete full_whole_scale() {
  const auto f = full_scale();
  QVO3::DynamicColorScaleComplete s;
  s.id = f.id;
  s.label = f.label;
  s.ndv_color = f.ndv_color;
  s.scale_type = f.scale_type;
  s.matcher = f.matcher;
  s.ndv_color_dominates = f.ndv_color_dominates;
  s.ndv_label = f.ndv_label;
  s.access_level = f.access_level;
  s.interval_dcv = std::vector<QVO3::DynamicColorValueInterval>{{2, "i", {5, 6, 7, 8}, 9.5}};
  s.quantum_dcv = std::vector<QVO3::DynamicColorValueQuantum>{{3, "q", {1, 2, 3, 4}, "v", -1}};
  QVO3::ConstraintDynamicColorScaleInfo info;
  info.constraint_table_name = "t";
  info.constraint_url = 4;
  info.value_column = "v";
  info.color_columns = {QVO3::ConstraintColorColumns::Rgba{"r", "g", "b", "a"}};
  info.label_column = "l";
  info.order_column = "o";
  s.constraint_info = info;
  return s;
}

std::vector<Golden> color_cases() {
  std::vector<Golden> c;
  // Alpha first: a = 1 is 00 00 80 3F at the very start.
  c.push_back(golden("opaque black", QVO3::Color{1, 0, 0, 0}, {"0000803F", kZero4, kZero4, kZero4}));
  c.push_back(golden("colour a r g b", QVO3::Color{1, 2, 3, 4}, {f32(1), f32(2), f32(3), f32(4)}));
  c.push_back(golden("colour without alpha", rgb(1, 2, 3), rgb_segs(1, 2, 3)));
  c.push_back(golden("one and a half seconds", QVO3::DateTimeHelper{1500}, {"DC05000000000000"}));
  c.push_back(golden("before the epoch", QVO3::DateTimeHelper{-1}, {"FFFFFFFFFFFFFFFF"}));

  c.push_back(golden("empty scheme", QVO3::ColorSchemeDescription{}, {kZero8, kZero8, kZero4, kZero8}));
  c.push_back(golden("discrete scheme",
                     QVO3::ColorSchemeDescription{2, "d", {QVO3::ColorSchemeType::Discrete{{{rgb(1, 2, 3), 4}}}}},
                     join(Segs{"0200000000000000"}, str("d"), Segs{kZero4, "0100000000000000"}, rgb_segs(1, 2, 3),
                          Segs{"0400000000000000"})));
  c.push_back(golden(
      "continuous scheme",
      QVO3::ColorSchemeDescription{3, "c", {QVO3::ColorSchemeType::Continuous{{{2.5, rgb(1, 2, 3)}}}}},
      join(Segs{"0300000000000000"}, str("c"), Segs{"01000000", "0100000000000000", f64(2.5)}, rgb_segs(1, 2, 3))));

  // A default map description: the matcher Regex "", Public, Continuous.
  c.push_back(golden("empty map description", QVO3::ColormapDesc{}, kEmptyMapDesc));
  c.push_back(golden("full map description", full_map_desc(), kFullMapDesc));
  {
    QVO3::ColormapComplete m;
    m.colormap = full_map_desc();
    m.subunit = {QVO3::ColormapSubunit::Quanta{{{5, "q", "7", rgb(1, 2, 3), 6}}, map_constraint()}};
    c.push_back(golden("map with quanta from a table", m,
                       join(kFullMapDesc, Segs{"01000000", "0100000000000000", "0500000000000000"}, str("q"), str("7"),
                            rgb_segs(1, 2, 3), Segs{"0600000000000000", "01"}, kMapConstraint)));
  }
  {
    QVO3::ColormapComplete m;
    m.subunit = {QVO3::ColormapSubunit::Segments{{{5, "s", 0.5, rgb(1, 2, 3)}}, std::nullopt}};
    c.push_back(golden("map with segments", m,
                       join(kEmptyMapDesc, Segs{kZero4, "0100000000000000", "0500000000000000"}, str("s"),
                            Segs{f64(0.5)}, rgb_segs(1, 2, 3), Segs{"00"})));
  }
  // No quanta and no table: the index, then 9 bytes.
  c.push_back(golden("empty quanta subunit", QVO3::ColormapSubunit{QVO3::ColormapSubunit::Quanta{}},
                     {"01000000", kZero8, "00"}));
  {
    auto hex_info = map_constraint();
    hex_info.color_column = {QVO3::ColorColumn::Hex{"h"}};
    hex_info.constraint_schema_name = "";
    // The schema name is always there, even empty.
    c.push_back(
        golden("table with a hex column", hex_info,
               join(str("t"), str(""), Segs{"03000000"}, str("v"), Segs{"01000000"}, str("h"), str("l"), str("o"))));
  }
  c.push_back(golden("new segments",
                     QVO3::NewColormapSubunit{QVO3::NewColormapSubunit::Segments{{{"a", 1.5, rgb(1, 2, 3)}}}},
                     join(Segs{kZero4, "0100000000000000"}, str("a"), Segs{f64(1.5)}, rgb_segs(1, 2, 3))));
  c.push_back(golden(
      "new quanta", QVO3::NewColormapSubunit{QVO3::NewColormapSubunit::Quanta{{{"a", "b", rgb(1, 2, 3), 9}}}},
      join(Segs{"01000000", "0100000000000000"}, str("a"), str("b"), rgb_segs(1, 2, 3), Segs{"0900000000000000"})));
  // A table record followed by the map type index.
  c.push_back(golden("new map from a table",
                     QVO3::NewColormapSubunit{
                         QVO3::NewColormapSubunit::ConstraintInfo{{map_constraint(), {QVO3::MapType::Unknown{}}}}},
                     join(Segs{"02000000"}, kMapConstraint, Segs{"02000000"})));

  c.push_back(golden("empty scale", QVO3::DynamicColorScale{}, kEmptyScale));
  c.push_back(golden("full scale", full_scale(), kFullScale));
  c.push_back(golden("whole scale without values ends 00 00 00", QVO3::DynamicColorScaleComplete{},
                     join(kEmptyScale, Segs{"00", "00", "00"})));
  // Both lists are carried, whatever the kind of scale. No schema name: its
  // tag 00 follows the table name directly.
  c.push_back(golden(
      "whole scale with all values", full_whole_scale(),
      join(kFullScale, Segs{"01", "0100000000000000", "0200000000000000"}, str("i"),
           Segs{f32(5), f32(6), f32(7), f32(8), f64(9.5), "01", "0100000000000000", "0300000000000000"}, str("q"),
           Segs{f32(1), f32(2), f32(3), f32(4)}, str("v"), Segs{"FFFFFFFF", "01"}, str("t"), Segs{"00", "04000000"},
           str("v"), Segs{kZero4}, str("r"), str("g"), str("b"), str("a"), str("l"), str("o"))));
  {
    QVO3::ConstraintDynamicColorScaleInfo info;
    info.constraint_schema_name = "s";
    info.color_columns = {QVO3::ConstraintColorColumns::Hex{"h"}};
    c.push_back(golden(
        "scale table with schema and hex column", info,
        join(str(""), Segs{"01"}, str("s"), Segs{kZero4}, str(""), Segs{"01000000"}, str("h"), str(""), str(""))));
  }
  c.push_back(golden("new intervals",
                     QVO3::NewDynamicColorValues{QVO3::NewDynamicColorValues::Intervals{{{"i", {1, 2, 3, 4}, 0.5}}}},
                     join(Segs{kZero4, "0100000000000000"}, str("i"), Segs{f32(1), f32(2), f32(3), f32(4), f64(0.5)})));
  c.push_back(golden("new quanta of a scale",
                     QVO3::NewDynamicColorValues{QVO3::NewDynamicColorValues::Quanta{{{"q", {1, 2, 3, 4}, "v", 7}}}},
                     join(Segs{"01000000", "0100000000000000"}, str("q"), Segs{f32(1), f32(2), f32(3), f32(4)},
                          str("v"), Segs{"07000000"})));
  return c;
}

// ---------------------------------------------------------------------------
// Model tree

QVO3::NodeLinkXfer link() { return {1, 2, {QVO3::TargetTypeXfer::Geometry{}}, 3, 4, 5}; }
const Segs kLink = {"0100000000000000", "0200000000000000", "01000000",
                    "0300000000000000", "04000000",         "0500000000000000"};

QVO3::LinkedElementXfer linked() { return {{7, "e", 8}, link(), 9}; }
const Segs kLinked = join(Segs{"0700000000000000"}, str("e"), Segs{"08000000"}, kLink, Segs{"0900000000000000"});

QVO3::ZiviPropertyDescriptionXfer property() {
  QVO3::ZiviPropertyDescriptionXfer p;
  p.id = 2;
  p.name = "p";
  p.dtype = {QVO3::ZiviPropertyTypeXfer::CONSTRAINED{}};
  p.owner_id = 3;
  QVO3::ConstrainedAttributeDataXfer data;
  data.table.table_name = "t";
  data.table.database_id = 5;
  p.constrained_data = data;
  return p;
}
const Segs kProperty = join(Segs{"0200000000000000"}, str("p"), Segs{"04000000", "03000000", "01", kZero8}, str("t"),
                            str(""), Segs{"05000000"}, str(""), Segs{kZero4});

std::vector<Golden> model_tree_cases() {
  using V = QVO3::ZiviAttributeValueXfer;
  std::vector<Golden> c;
  c.push_back(golden("empty element", QVO3::ElementXfer{}, {kZero8, kZero8, kZero4}));
  c.push_back(
      golden("element", QVO3::ElementXfer{1, "ab", 2}, join(Segs{"0100000000000000"}, str("ab"), Segs{"02000000"})));
  c.push_back(golden("new element", QVO3::NewElementXfer{"ab", 2}, join(str("ab"), Segs{"02000000"})));
  c.push_back(golden("linked element", linked(), kLinked));
  c.push_back(golden("value Int", V{V::Int{-2}}, {kZero4, "FEFFFFFFFFFFFFFF"}));
  c.push_back(golden("value Double", V{V::Double{0.25}}, {"01000000", f64(0.25)}));
  c.push_back(golden("value Bool true", V{V::Bool{true}}, {"02000000", "01"}));
  c.push_back(golden("value String", V{V::String{"x"}}, join(Segs{"03000000"}, str("x"))));
  c.push_back(golden("value NotSet is the index alone", V{V::NotSet{}}, {"04000000"}));
  c.push_back(golden("property without constraint", QVO3::ZiviPropertyDescriptionXfer{},
                     {kZero8, kZero8, kZero4, kZero4, "00"}));
  c.push_back(golden("constrained property", property(), kProperty));
  c.push_back(golden("property value not set", QVO3::ZiviPropertyValueXfer{linked(), {}, {V::NotSet{}}, {}},
                     join(kLinked, Segs{kZero8, kZero8, kZero4, kZero4, "00", "04000000", kZero8})));
  c.push_back(golden(
      "constrained property value",
      QVO3::ZiviPropertyValueXfer{linked(), property(), {V::Int{6}}, {{QVO3::ObjectAttributeValue::Integer{7}}}},
      join(kLinked, kProperty, Segs{kZero4, "0600000000000000", "0100000000000000", "01000000", "0700000000000000"})));
  c.push_back(golden("no children is sixteen zero bytes", QVO3::ChildElementsInfoXfer{}, {kZero8, kZero8}));
  c.push_back(golden("element children", QVO3::ChildElementsInfoXfer{{linked()}, {}},
                     join(Segs{"0100000000000000"}, kLinked, Segs{kZero8})));
  c.push_back(golden("label", QVO3::FeatureLabelXfer{3, "x"}, join(Segs{"0300000000000000"}, str("x"))));
  c.push_back(golden("empty label", QVO3::FeatureLabelXfer{3, ""}, {"0300000000000000", kZero8}));
  // Two pairs: 32 bytes after the count.
  c.push_back(
      golden("two link and geometry pairs", std::vector<QVO3::LinkAndGeometryIdXfer>{{1, 2}, {3, 4}},
             {"0200000000000000", "0100000000000000", "0200000000000000", "0300000000000000", "0400000000000000"}));
  return c;
}

// ---------------------------------------------------------------------------
// Users, commits, locks, query filters

QVO3::AreaLimiterXfer box_area() {
  QVO3::AreaLimiterXfer area;
  area.bbox_or_polygon = {QVO3::XferBoxOrPolygon::Box{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}}};
  return area;
}

std::vector<Golden> user_commit_lock_filter_cases() {
  using G = QVO3::UserOrGroupXfer;
  std::vector<Golden> c;
  c.push_back(golden("empty user", QVO3::UserXfer{}, {kZero4, kZero8, kZero4}));
  c.push_back(golden("user", QVO3::UserXfer{1, "u", {QVO3::AccessLevelXfer::Admin{}}},
                     join(Segs{"01000000"}, str("u"), Segs{"03000000"})));
  c.push_back(golden("user id 3", G{G::UserId{3}}, {kZero4, "03000000"}));
  c.push_back(golden("group id 5", G{G::GroupId{5}}, {"01000000", "05000000"}));
  c.push_back(golden("group", QVO3::GroupXfer{2, "g"}, join(Segs{"02000000"}, str("g"))));
  c.push_back(golden("empty right", QVO3::AccessRightsXfer{}, {kZero8, kZero4, kZero4, kZero4}));
  c.push_back(golden("right Unknown for group 7",
                     QVO3::AccessRightsXfer{1, {QVO3::AccessLevelXfer::Unknown{}}, {G::GroupId{7}}},
                     {"0100000000000000", "04000000", "01000000", "07000000"}));
  c.push_back(golden("web user with empty texts",
                     QVO3::WebUserXfer{1, "w", {QVO3::WebAccessLevelXfer::Partner{}}, "", ""},
                     join(Segs{"01000000"}, str("w"), Segs{"01000000", kZero8, kZero8})));
  c.push_back(golden("web user", QVO3::WebUserXfer{1, "w", {QVO3::WebAccessLevelXfer::Private{}}, "q", "a"},
                     join(Segs{"01000000"}, str("w"), Segs{"02000000"}, str("q"), str("a"))));

  c.push_back(golden("commit without user", QVO3::CommitDesc{1, "m", "c", std::nullopt},
                     join(Segs{"0100000000000000"}, str("m"), str("c"), Segs{"00"})));
  c.push_back(golden("commit by user 7", QVO3::CommitDesc{1, "m", "c", 7},
                     join(Segs{"0100000000000000"}, str("m"), str("c"), Segs{"01", "07000000"})));
  c.push_back(golden("version", QVO3::Version{1, "t", 2, 3},
                     join(Segs{"0100000000000000"}, str("t"), Segs{"0200000000000000", "0300000000000000"})));
  c.push_back(golden("commit without versions", QVO3::CommitComplete{}, {kZero8, kZero8, kZero8, "00", kZero8}));
  c.push_back(golden(
      "commit with a version", QVO3::CommitComplete{{1, "m", "c", 7}, {{4, "t", 5, 1}}},
      join(Segs{"0100000000000000"}, str("m"), str("c"), Segs{"01", "07000000", "0100000000000000", "0400000000000000"},
           str("t"), Segs{"0500000000000000", "0100000000000000"})));

  c.push_back(golden("empty lock", QVO3::LockInfoXfer{}, {kZero8, kZero8, kZero8, kZero4}));
  // Key, owner, creation time, state.
  c.push_back(golden("lock",
                     QVO3::LockInfoXfer{.lock = "k",
                                        .owner = "o",
                                        .created_at = "2024-03-05T14:07:09",
                                        .lock_state = {QVO3::FeatureLockStateXfer::Full{}}},
                     join(str("k"), str("o"), str("2024-03-05T14:07:09"), Segs{"02000000"})));

  c.push_back(golden(
      "filter without filters", QVO3::QueryFilterXfer{1, "f", 2, "c", "u", {}, {}, {}, {}},
      join(Segs{"0100000000000000"}, str("f"), Segs{"02000000"}, str("c"), str("u"), Segs{"00", "00", "00", "00"})));
  {
    Segs box;
    for (int i = 1; i <= 12; ++i) box.push_back(f64(i));
    c.push_back(golden(
        "filter with every filter", QVO3::QueryFilterXfer{1, "f", 2, "c", "u", "a", "b", box_area(), "v"},
        join(Segs{"0100000000000000"}, str("f"), Segs{"02000000"}, str("c"), str("u"), Segs{"01"}, str("a"), Segs{"01"},
             str("b"), Segs{"01", kZero4}, box, Segs{"00", "00", "00", "00", "00", "01"}, str("v"))));
  }
  c.push_back(golden(
      "filter summary", QVO3::QueryFilterSummaryXfer{1, "f", 2, "c", "u", true, false, true, false},
      join(Segs{"0100000000000000"}, str("f"), Segs{"02000000"}, str("c"), str("u"), Segs{"01", "00", "01", "00"})));
  c.push_back(golden("setup with nothing created", QVO3::Setup{}, {kZero8, kZero8}));
  return c;
}

TEST(BridgeColorRecords, GoldenVectors) {
  for (const auto& g : color_cases()) check_golden(g);
}

TEST(BridgeModelTreeRecords, GoldenVectors) {
  for (const auto& g : model_tree_cases()) check_golden(g);
}

TEST(BridgeUserCommitLockFilterRecords, GoldenVectors) {
  for (const auto& g : user_commit_lock_filter_cases()) check_golden(g);
}

TEST(BridgeColorRecords, FixedSizes) {
  EXPECT_EQ(bridgecodec::encode(link()).size(), 40u);
  EXPECT_EQ(bridgecodec::encode(QVO3::Color{}).size(), 16u);
  EXPECT_EQ(bridgecodec::encode(QVO3::ColorNoAlpha{}).size(), 12u);
}

// ---------------------------------------------------------------------------
// Refusals

using Reader = std::function<void(std::span<const std::uint8_t>, Policy)>;
template <class T>
Reader reader() {
  return [](std::span<const std::uint8_t> b, Policy p) { (void)bridgecodec::decode<T>(b, p); };
}

// Every enumeration of these records refuses the index one past its last
// variant, alone or inside the record that holds it.
TEST(BridgeColorTreeEnumerations, IndexPastTheLastVariant) {
  struct Case {
    const char* name;
    std::string bytes;
    Reader decode;
    int index;
  };
  const Case cases[] = {
      {"colour scheme type", "02000000", reader<QVO3::ColorSchemeType>(), 2},
      {"colour map matcher", "02000000", reader<QVO3::ColormapMatcher>(), 2},
      {"colour map subunit", "02000000", reader<QVO3::ColormapSubunit>(), 2},
      {"colour column", "02000000", reader<QVO3::ColorColumn>(), 2},
      {"new colour map subunit", "03000000", reader<QVO3::NewColormapSubunit>(), 3},
      {"scale matcher", "02000000", reader<QVO3::ColorScaleMatcher>(), 2},
      {"scale colour columns", "02000000", reader<QVO3::ConstraintColorColumns>(), 2},
      {"new scale values", "02000000", reader<QVO3::NewDynamicColorValues>(), 2},
      {"scale type", "03000000", reader<QVO3::ScaleType>(), 3},
      {"property value", "05000000", reader<QVO3::ZiviAttributeValueXfer>(), 5},
      {"property type inside a description", "0000000000000000 0000000000000000 06000000",
       reader<QVO3::ZiviPropertyDescriptionXfer>(), 6},
      {"access level inside a right", "0000000000000000 05000000", reader<QVO3::AccessRightsXfer>(), 5},
      {"grantee", "02000000", reader<QVO3::UserOrGroupXfer>(), 2},
      {"lock state inside a lock", "0000000000000000 0000000000000000 0000000000000000 04000000",
       reader<QVO3::LockInfoXfer>(), 4},
      {"scale type inside a whole scale",
       "0000000000000000 0000000000000000 00000000 00000000 00000000 00000000 03000000",
       reader<QVO3::DynamicColorScaleComplete>(), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = hex(c.bytes);
    EXPECT_EQ(failure_of([&] { c.decode(b, Policy::ClassLibrary); }), "Unknown variant index for enum");
    EXPECT_EQ(failure_of([&] { c.decode(b, Policy::Core); }),
              "OtherString(\"invalid value: integer `" + std::to_string(c.index) +
                  "`, expected variant index 0 <= i < " + std::to_string(c.index) + "\")");
  }
}

TEST(BridgeColorRecords, FlagByteTwoIsRefused) {
  // ndv_color_dominates after the Unknown matcher.
  const Bytes b = hex("0000000000000000 0000000000000000 00000000 00000000 00000000 00000000 00000000 01000000 02");
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::DynamicColorScale>(b); }), "Invalid boolean value");
  EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<QVO3::DynamicColorScale>(b, Policy::Core); }),
            "InvalidBooleanValue(2)");
}

TEST(BridgeColorRecords, ListFailingInItsSecondElementGivesNothing) {
  // Ok, two subunits: empty segments, then index 3.
  const Bytes b = hex("00000000 0200000000000000 00000000 0000000000000000 03000000");
  EXPECT_EQ(failure_of([&] { (void)QVO3::Result_Vec_NewColormapSubunit_SerializableError::xcodecDeserialize(b); }),
            "Unknown variant index for enum");
}

// ---------------------------------------------------------------------------
// Class-library writer -> core reader -> core writer -> class-library reader

template <class T>
void expect_round_trip(const T& value) {
  const Bytes sent = bridgecodec::encode(value, Policy::ClassLibrary);
  const T in_core = bridgecodec::decode<T>(sent, Policy::Core);
  const Bytes answered = bridgecodec::encode(in_core, Policy::Core);
  EXPECT_EQ(answered, sent);
  EXPECT_EQ(bridgecodec::decode<T>(answered, Policy::ClassLibrary), value);
}

TEST(BridgeColorTreeRecords, RoundTripsThroughTheCore) {
  expect_round_trip(full_map_desc());
  expect_round_trip(full_whole_scale());
  expect_round_trip(QVO3::ColormapComplete{full_map_desc(), {QVO3::ColormapSubunit::Quanta{{}, map_constraint()}}});
  expect_round_trip(std::vector<QVO3::NewColormapSubunit>{
      {QVO3::NewColormapSubunit::Quanta{{{"a", "b", rgb(1, 2, 3), 9}}}},
      {QVO3::NewColormapSubunit::ConstraintInfo{{map_constraint(), {QVO3::MapType::Discrete{}}}}}});
  expect_round_trip(QVO3::ZiviPropertyValueXfer{
      linked(), property(), {QVO3::ZiviAttributeValueXfer::String{"s"}}, {{QVO3::ObjectAttributeValue::String{"x"}}}});
  QVO3::LinkedFeatureInfoXfer feature;
  feature.feature_description.name = "f";
  feature.node_link = link();
  expect_round_trip(QVO3::ChildElementsInfoXfer{{linked()}, {feature}});
  expect_round_trip(QVO3::AccessRightsXfer{9, {QVO3::AccessLevelXfer::Write{}}, {QVO3::UserOrGroupXfer::UserId{4}}});
  expect_round_trip(QVO3::CommitComplete{{1, "m", "c", 7}, {{4, "t", 5, 1}, {6, "u", 7, 1}}});
  expect_round_trip(QVO3::QueryFilterXfer{1, "f", 2, "c", "u", std::nullopt, "b", box_area(), std::nullopt});
  expect_round_trip(QVO3::Setup{{feature.feature_description}, {{feature.feature_description, full_map_desc()}}});
}

// ---------------------------------------------------------------------------
// Result records: Ok and Err forms, and nothing after them.

template <class R, class V>
void expect_result(const V& value) {
  SCOPED_TRACE(typeid(R).name());
  R ok;
  ok.value.template emplace<0>(typename R::Ok{value});
  const Bytes ok_bytes = bridgecodec::encode(ok, Policy::Core);
  EXPECT_EQ(R::xcodecDeserialize(ok_bytes), ok);

  const R err = R::err(QVO3::SerializableError("x", {QVO3::ErrorKind::Internal{}}));
  Bytes err_bytes = bridgecodec::encode(err, Policy::Core);
  const R decoded = R::xcodecDeserialize(err_bytes);
  EXPECT_FALSE(decoded.is_ok());
  EXPECT_EQ(decoded, err);
  err_bytes.push_back(0);
  EXPECT_EQ(failure_of([&] { (void)R::xcodecDeserialize(err_bytes); }), "Some input bytes were not read");
}

TEST(BridgeColorTreeRecords, ResultRecordsDecodeOkAndErr) {
  expect_result<QVO3::Result_ColorSchemeDescription_SerializableError>(
      QVO3::ColorSchemeDescription{1, "s", {QVO3::ColorSchemeType::Continuous{}}});
  expect_result<QVO3::Result_Vec_ColorSchemeDescription_SerializableError>(
      std::vector<QVO3::ColorSchemeDescription>(2));
  expect_result<QVO3::Result_ColormapDesc_SerializableError>(full_map_desc());
  expect_result<QVO3::Result_Vec_ColormapDesc_SerializableError>(std::vector<QVO3::ColormapDesc>{full_map_desc()});
  expect_result<QVO3::Result_ColormapComplete_SerializableError>(QVO3::ColormapComplete{full_map_desc(), {}});
  expect_result<QVO3::Result_DynamicColorScale_SerializableError>(full_scale());
  expect_result<QVO3::Result_Vec_DynamicColorScale_SerializableError>(
      std::vector<QVO3::DynamicColorScale>{full_scale()});
  expect_result<QVO3::Result_DynamicColorScaleComplete_SerializableError>(full_whole_scale());
  expect_result<QVO3::Result_Vec_NewColormapSubunit_SerializableError>(std::vector<QVO3::NewColormapSubunit>(1));
  expect_result<QVO3::Result_Vec_NewDynamicColorValues_SerializableError>(std::vector<QVO3::NewDynamicColorValues>(1));
  expect_result<QVO3::Result_ElementXfer_SerializableError>(QVO3::ElementXfer{1, "e", 2});
  expect_result<QVO3::Result_Vec_ElementXfer_SerializableError>(std::vector<QVO3::ElementXfer>(2));
  expect_result<QVO3::Result_LinkedElementXfer_SerializableError>(linked());
  expect_result<QVO3::Result_ZiviPropertyDescriptionXfer_SerializableError>(property());
  expect_result<QVO3::Result_Vec_ZiviPropertyDescriptionXfer_SerializableError>(
      std::vector<QVO3::ZiviPropertyDescriptionXfer>{property()});
  expect_result<QVO3::Result_Vec_ZiviPropertyValueXfer_SerializableError>(std::vector<QVO3::ZiviPropertyValueXfer>(1));
  expect_result<QVO3::Result_ChildElementsInfoXfer_SerializableError>(QVO3::ChildElementsInfoXfer{{linked()}, {}});
  expect_result<QVO3::Result_Vec_FeatureLabelXfer_SerializableError>(std::vector<QVO3::FeatureLabelXfer>{{1, "l"}});
  expect_result<QVO3::Result_Vec_LinkAndGeometryIdXfer_SerializableError>(
      std::vector<QVO3::LinkAndGeometryIdXfer>{{1, 2}});
  expect_result<QVO3::Result_UserXfer_SerializableError>(QVO3::UserXfer{1, "u", {}});
  expect_result<QVO3::Result_Vec_UserXfer_SerializableError>(std::vector<QVO3::UserXfer>(2));
  expect_result<QVO3::Result_GroupXfer_SerializableError>(QVO3::GroupXfer{1, "g"});
  expect_result<QVO3::Result_Vec_GroupXfer_SerializableError>(std::vector<QVO3::GroupXfer>(1));
  expect_result<QVO3::Result_Vec_AccessRightsXfer_SerializableError>(std::vector<QVO3::AccessRightsXfer>(1));
  expect_result<QVO3::Result_Vec_WebUserXfer_SerializableError>(std::vector<QVO3::WebUserXfer>(1));
  expect_result<QVO3::Result_CommitDesc_SerializableError>(QVO3::CommitDesc{1, "m", "c", 7});
  expect_result<QVO3::Result_Vec_CommitDesc_SerializableError>(std::vector<QVO3::CommitDesc>(2));
  expect_result<QVO3::Result_CommitComplete_SerializableError>(QVO3::CommitComplete{{}, {{4, "t", 5, 1}}});
  expect_result<QVO3::Result_LockInfoXfer_SerializableError>(QVO3::LockInfoXfer{"k", "o", "c", {}});
  expect_result<QVO3::Result_Vec_LockInfoXfer_SerializableError>(std::vector<QVO3::LockInfoXfer>(1));
  expect_result<QVO3::Result_QueryFilterXfer_SerializableError>(QVO3::QueryFilterXfer{});
  expect_result<QVO3::Result_Vec_QueryFilterSummaryXfer_SerializableError>(
      std::vector<QVO3::QueryFilterSummaryXfer>(1));
  expect_result<QVO3::Result_Setup_SerializableError>(QVO3::Setup{});
}

}  // namespace
