// Golden vectors of the feature-class, feature, attribute, constraint and
// data-table records, each checked both ways, on both sides, with every
// prefix; enumeration bounds; round trips through both sides; the result
// records of these families.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/attributes.h"
#include "bridge/data_tables.h"
#include "bridge/feature_classes.h"
#include "bridge/features.h"
#include "golden.h"

namespace {

using namespace bridge_test;

// n little-endian bytes of v.
std::string le(std::uint64_t v, int n) {
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  return text(bytes);
}
std::string i64(std::int64_t v) { return le(static_cast<std::uint64_t>(v), 8); }
std::string i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
std::string idx(std::uint32_t v) { return le(v, 4); }

// A string: its length, then its bytes (no segment for an empty body).
std::vector<std::string> str(const std::string& s) {
  std::vector<std::string> out{le(s.size(), 8)};
  if (!s.empty()) out.push_back(text(s));
  return out;
}

template <class... Parts>
std::vector<std::string> join(const Parts&... parts) {
  std::vector<std::string> out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}
std::vector<std::string> seg(std::initializer_list<std::string> s) { return s; }

// --- values with every field distinct ---------------------------------------

QVO3::UserXfer owner() { return {7, "u", {QVO3::AccessLevelXfer::Write{}}}; }
std::vector<std::string> owner_segments() { return join(seg({i32(7)}), str("u"), seg({idx(2)})); }

QVO3::SrsDefinitionXfer srs() { return {8, "n", "p", "t", "c"}; }
std::vector<std::string> srs_segments() { return join(seg({i32(8)}), str("n"), str("p"), str("t"), str("c")); }

QVO3::TableDescriptionXfer table() { return {"tn", "ts", 3, "k", {QVO3::AttributeDataTypeXfer::String{}}}; }
std::vector<std::string> table_segments() { return join(str("tn"), str("ts"), seg({i32(3)}), str("k"), seg({idx(3)})); }

QVO3::FeatureAttributeDescriptionXfer constrained_attribute() {
  QVO3::FeatureAttributeDescriptionXfer a{11, "a", {QVO3::AttributeDataTypeXfer::Constrained{}}, {}};
  QVO3::ConstrainedAttributeDataXfer data;
  data.columns = {
      {12, "col", true, {QVO3::AttributeDataTypeXfer::Float{}}, {QVO3::AdditionalConstrainedInfoXfer::ColorB{}}}};
  data.table = table();
  a.constrained_data = data;
  return a;
}
std::vector<std::string> constrained_attribute_segments() {
  return join(seg({i64(11)}), str("a"), seg({idx(5), "01", le(1, 8), i64(12)}), str("col"), seg({"01", idx(1), idx(3)}),
              table_segments());
}

QVO3::FeaturePropertyDescriptionXfer property() {
  return {21, "p", {QVO3::PropertyDataTypeXfer::VecFloat32{}}, 3, {QVO3::FeaturePropertyKindXfer::Primitive{}}};
}
std::vector<std::string> property_segments() { return join(seg({i64(21)}), str("p"), seg({idx(8), i64(3), idx(1)})); }

QVO3::SubFeatureDefinitionXfer sub_kind() { return {"s", {QVO3::FeatureTypeXfer::Profile{}}, true, false, true}; }
std::vector<std::string> sub_kind_segments() { return join(str("s"), seg({idx(7), "01", "00", "01"})); }

QVO3::FeatureClassDescriptionXfer full_class() {
  QVO3::FeatureClassDescriptionXfer c;
  c.id = 1;
  c.name = "fc";
  c.feature_type = {QVO3::FeatureTypeXfer::Tin{}};
  c.owner = owner();
  c.srs = srs();
  c.coordinatesystem = 2;
  c.object_attributes = {constrained_attribute()};
  c.simplex_properties = {property()};
  c.tags = {{QVO3::FeatureClassTagXfer::SHPCollection{}}, {QVO3::FeatureClassTagXfer::Unknown{}}};
  c.is_protected = true;
  c.sub_feature_attributes = {{"k", {{31, "b", {QVO3::AttributeDataTypeXfer::TimeStamp{}}, {}}}}};
  c.sub_feature_kinds = {sub_kind()};
  c.sub_feature_properties = {{"q", {property()}}};
  return c;
}
std::vector<std::string> full_class_segments() {
  return join(seg({i64(1)}), str("fc"), seg({idx(1)}), owner_segments(), srs_segments(), seg({i32(2), le(1, 8)}),
              constrained_attribute_segments(), seg({le(1, 8)}), property_segments(),
              seg({le(2, 8), idx(1), idx(2), "01", le(1, 8)}), str("k"), seg({le(1, 8), i64(31)}), str("b"),
              seg({idx(6), "00", le(1, 8)}), sub_kind_segments(), seg({le(1, 8)}), str("q"), seg({le(1, 8)}),
              property_segments());
}

// The bytes of a default feature-class description up to `coordinatesystem`.
std::vector<std::string> empty_class_head() {
  return join(seg({i64(0), le(0, 8), idx(0), i32(0), le(0, 8), idx(0), i32(0)}), str(""), str(""), str(""), str(""),
              seg({i32(0)}));
}

QVO3::BoundingBox box() { return {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}; }
std::vector<std::string> box_segments() {
  std::vector<std::string> out;
  for (int i = 1; i <= 12; ++i) out.push_back(f64(i));
  return out;
}

QVO3::FeatureDescriptionXfer full_feature() {
  QVO3::FeatureDescriptionXfer f;
  f.id = 41;
  f.name = "f";
  f.feature_type = {QVO3::FeatureTypeXfer::Voxet{}};
  f.feature_class_id = 42;
  f.bbox = box();
  f.lock_state = {QVO3::FeatureLockStateXfer::Full{}};
  f.feature_is_linked = true;
  f.additional_metadata = QVO3::AdditionalMetadataForFeaturesXfer{43, true, 44};
  f.texture_metadata = QVO3::TextureMetadataXfer{45, "t.png"};
  return f;
}
std::vector<std::string> full_feature_segments() {
  return join(seg({i64(41)}), str("f"), seg({idx(4), i64(42)}), box_segments(),
              seg({idx(2), "01", "01", i64(43), "01", i64(44), "01", i64(45)}), str("t.png"));
}

QVO3::ObjectAttributeValue value_of(std::int64_t v) { return {QVO3::ObjectAttributeValue::Integer{v}}; }

QVO3::FeatureAttributeDescriptionXfer int_attribute() {
  return {1, "", {QVO3::AttributeDataTypeXfer::Int{}}, std::nullopt};
}

std::vector<Golden> value_cases() {
  using V = QVO3::ObjectAttributeValue;
  using K = QVO3::ObjectAttributeKey;
  std::vector<Golden> c;
  c.push_back(golden("value NotSet", V{V::NotSet{}}, {idx(0)}));
  c.push_back(golden("value Integer 5", value_of(5), {idx(1), i64(5)}));
  c.push_back(golden("value Integer -1", value_of(-1), {idx(1), "FFFFFFFFFFFFFFFF"}));
  c.push_back(golden("value Float", V{V::Float{0.5}}, {idx(2), f64(0.5)}));
  c.push_back(golden("value String", V{V::String{"xy"}}, join(seg({idx(3)}), str("xy"))));
  c.push_back(golden("value Bool", V{V::Bool{true}}, {idx(4), "01"}));
  c.push_back(golden("value Color alpha first", V{V::Color{QVO3::Color{1, 0, 0, 0}}},
                     {idx(5), "0000803F", "00000000", "00000000", "00000000"}));
  c.push_back(golden("value TimeStamp 0", V{V::TimeStamp{}}, {idx(6), i64(0)}));
  c.push_back(golden("value TimeStamp -1", V{V::TimeStamp{QVO3::DateTimeHelper{-1}}}, {idx(6), i64(-1)}));
  c.push_back(golden("key Custom", K{K::Custom{"own"}}, join(seg({idx(11)}), str("own"))));
  c.push_back(golden("key Segy ExtraTextHeader 259",
                     K{K::Segy{QVO3::SegyAttributeKey{QVO3::SegyAttributeKey::ExtraTextHeader{259}}}},
                     {idx(7), idx(6), "0301"}));
  c.push_back(golden("key AdditionalDownload without suffix", K{K::AdditionalDownload{true, std::nullopt}},
                     {idx(10), "01", "00"}));
  c.push_back(golden("key AdditionalDownload with suffix", K{K::AdditionalDownload{false, "_b"}},
                     join(seg({idx(10), "00", "01"}), str("_b"))));
  c.push_back(golden("attribute pair", QVO3::AttributePairXfer{K{K::Oname{}}, value_of(2)}, {idx(3), idx(1), i64(2)}));
  c.push_back(golden("constrained key String", QVO3::ConstrainedKey{QVO3::ConstrainedKey::String{"s"}},
                     join(seg({idx(2)}), str("s"))));
  c.push_back(golden("constrained key Unknown", QVO3::ConstrainedKey{QVO3::ConstrainedKey::Unknown{}}, {idx(4)}));
  return c;
}

std::vector<Golden> attribute_cases() {
  using V = QVO3::ObjectAttributeValue;
  std::vector<Golden> c;
  c.push_back(golden("attribute description without constraint",
                     QVO3::FeatureAttributeDescriptionXfer{3, "a", {QVO3::AttributeDataTypeXfer::Unknown{}}, {}},
                     join(seg({i64(3)}), str("a"), seg({idx(7), "00"}))));
  c.push_back(golden("constrained attribute description", constrained_attribute(), constrained_attribute_segments()));
  c.push_back(golden("property description", property(), property_segments()));
  c.push_back(golden("attribute alias",
                     QVO3::FeatureAttributeAliasXfer{5, "al", {QVO3::WebAccessLevelXfer::Private{}}, true},
                     join(seg({i64(5)}), str("al"), seg({idx(2), "01"}))));
  c.push_back(golden("property alias", QVO3::PropertyAliasXfer{6, "pa", {QVO3::WebAccessLevelXfer::Partner{}}},
                     join(seg({i64(6)}), str("pa"), seg({idx(1)}))));
  c.push_back(golden("empty alias map", QVO3::AttributeAliasMapXfer{}, {le(0, 8), le(0, 8)}));
  QVO3::AttributeAliasMapXfer map;
  map.subfeature_aliases = {{"", {{9, "", {QVO3::WebAccessLevelXfer::Public{}}, false}}}};
  c.push_back(golden("alias map", map, seg({le(0, 8), le(1, 8), le(0, 8), le(1, 8), i64(9), le(0, 8), idx(0), "00"})));
  c.push_back(golden("feature attribute without constraint values",
                     QVO3::FeatureAttributeXfer{int_attribute(), V{V::NotSet{}}, {}},
                     seg({i64(1), le(0, 8), idx(0), "00", idx(0), le(0, 8)})));
  QVO3::FeatureAttributesXfer attributes;
  attributes.feature_attribute_values = {{int_attribute(), value_of(4), {V{V::Bool{false}}}}};
  attributes.feature_name = "nm";
  c.push_back(
      golden("feature attributes", attributes,
             join(seg({le(1, 8), i64(1), le(0, 8), idx(0), "00", idx(1), i64(4), le(1, 8), idx(4), "00"}), str("nm"))));
  c.push_back(golden("attributes with feature data", QVO3::AttributesWithFeatureDataXfer{-3, "g", {}},
                     join(seg({i64(-3)}), str("g"), seg({le(0, 8)}))));
  c.push_back(golden("versioned value", QVO3::VersionedFeatureAttributeValueXfer{1, 2, 3, 4, "t", value_of(5), 6},
                     join(seg({i64(1), i64(2), i64(3), i32(4)}), str("t"), seg({idx(1), i64(5), i64(6)}))));
  c.push_back(golden("attribute map without kind", QVO3::AttributeMapXfer{"m", 2, std::nullopt},
                     join(str("m"), seg({i64(2), "00"}))));
  c.push_back(golden("new attribute without constraint and kind",
                     QVO3::NewFeatureAttributeXfer{"n", {QVO3::AttributeDataTypeXfer::Bool{}}, {}, {}},
                     join(str("n"), seg({idx(2), "00", "00"}))));
  QVO3::NewFeatureAttributeXfer constrained{"n", {QVO3::AttributeDataTypeXfer::Constrained{}}, {}, "kind"};
  constrained.constraint_data =
      QVO3::NewConstraintAttributeDataXfer{table(), {{"r", {QVO3::AdditionalConstrainedInfoXfer::ColorR{}}}}};
  c.push_back(golden("new constrained attribute of a kind", constrained,
                     join(str("n"), seg({idx(5), "01"}), table_segments(), seg({le(1, 8)}), str("r"),
                          seg({idx(1), "01"}), str("kind"))));
  c.push_back(golden("new constraint data without columns", QVO3::NewConstraintAttributeDataXfer{table(), {}},
                     join(table_segments(), seg({le(0, 8)}))));
  c.push_back(
      golden("new property",
             QVO3::NewFeaturePropertyXfer{
                 "np", {QVO3::PropertyDataTypeXfer::Timestamp{}}, {QVO3::FeaturePropertyKindXfer::Vertex{}}, "sk"},
             join(str("np"), seg({idx(9), idx(0), "01"}), str("sk"))));
  using AttributeId = QVO3::FeatureAttributeIdentifierXfer;
  c.push_back(golden("attribute by id", AttributeId{AttributeId::AttributeId{-2}}, {idx(0), i64(-2)}));
  c.push_back(golden("attribute by name without kind", AttributeId{AttributeId::AttributeNameAndId{"a", 4, {}}},
                     join(seg({idx(1)}), str("a"), seg({i64(4), "00"}))));
  c.push_back(golden("attribute by name of an empty kind", AttributeId{AttributeId::AttributeNameAndId{"a", 4, ""}},
                     join(seg({idx(1)}), str("a"), seg({i64(4), "01"}), str(""))));
  using PropertyId = QVO3::FeaturePropertyIdentifierXfer;
  c.push_back(golden("property by id", PropertyId{PropertyId::PropertyId{9}}, {idx(0), i64(9)}));
  c.push_back(golden("property by name", PropertyId{PropertyId::PropertyNameAndId{"p", -1}},
                     join(seg({idx(1)}), str("p"), seg({i64(-1)}))));
  c.push_back(golden("constrained key value list",
                     QVO3::ConstrainedKeyValueListXfer{{QVO3::ConstrainedKey::Int{-2}}, {{13, value_of(14)}}},
                     seg({idx(0), i64(-2), le(1, 8), i64(13), idx(1), i64(14)})));
  c.push_back(golden("constrained key value list without values",
                     QVO3::ConstrainedKeyValueListXfer{{QVO3::ConstrainedKey::Bool{true}}, {}},
                     seg({idx(3), "01", le(0, 8)})));
  return c;
}

std::vector<Golden> class_cases() {
  std::vector<Golden> c;
  c.push_back(
      golden("empty feature class", QVO3::FeatureClassDescriptionXfer{},
             join(empty_class_head(), seg({le(0, 8), le(0, 8), le(0, 8), "00", le(0, 8), le(0, 8), le(0, 8)}))));
  c.push_back(golden("full feature class", full_class(), full_class_segments()));
  c.push_back(golden("sub-feature kind", sub_kind(), sub_kind_segments()));
  QVO3::SimpleFeatureClassDescriptionWithFeatureCountXfer simple;
  simple.feature_class_description.id = 1;
  simple.feature_class_description.name = "fc";
  simple.feature_class_description.feature_type = {QVO3::FeatureTypeXfer::Segy3D{}};
  simple.feature_class_description.owner = owner();
  simple.feature_class_description.srs = srs();
  simple.feature_class_description.coordinatesystem = 1;
  simple.feature_class_description.tags = {{QVO3::FeatureClassTagXfer::TexturedGeometry{}}};
  simple.feature_class_description.is_protected = true;
  simple.feature_class_description.subfeatures = {sub_kind()};
  simple.feature_count = 99;
  c.push_back(golden("short feature class with count", simple,
                     join(seg({i64(1)}), str("fc"), seg({idx(10)}), owner_segments(), srs_segments(),
                          seg({i32(1), le(1, 8), idx(0), "01", le(1, 8)}), sub_kind_segments(), seg({i64(99)}))));
  QVO3::FeatureClassDataXfer data;
  data.feature_class_description = full_class();
  data.feature_count = 5;
  c.push_back(golden("feature class data without aliases", data,
                     join(full_class_segments(), seg({le(0, 8), le(0, 8), i64(5), le(0, 8)}))));
  data.attribute_aliases = {{1, "a", {QVO3::WebAccessLevelXfer::Public{}}, false}};
  data.property_aliases = {{2, "b", {QVO3::WebAccessLevelXfer::Private{}}}};
  data.subfeature_attribute_aliases = {{"k", {}}};
  c.push_back(
      golden("feature class data", data,
             join(full_class_segments(), seg({le(1, 8), i64(1)}), str("a"), seg({idx(0), "00", le(1, 8), i64(2)}),
                  str("b"), seg({idx(2), i64(5), le(1, 8)}), str("k"), seg({le(0, 8)}))));
  c.push_back(golden("copy without rejected features", QVO3::CopyFeatureSelectionOutputXfer{full_class(), {}},
                     join(full_class_segments(), seg({le(0, 8)}))));
  c.push_back(golden("copy with rejected features", QVO3::CopyFeatureSelectionOutputXfer{full_class(), {3, -4}},
                     join(full_class_segments(), seg({le(2, 8), i64(3), i64(-4)}))));
  return c;
}

std::vector<Golden> feature_cases() {
  std::vector<Golden> c;
  c.push_back(golden("feature without metadata", QVO3::FeatureDescriptionXfer{},
                     join(seg({i64(0), le(0, 8), idx(0), i64(0)}), std::vector<std::string>(12, f64(0)),
                          seg({idx(0), "00", "00", "00"}))));
  c.push_back(golden("full feature", full_feature(), full_feature_segments()));
  QVO3::ExtendedFeatureDataXfer extended;
  extended.feature_description = full_feature();
  extended.feature_attribute_values = {{int_attribute(), value_of(7), {}}};
  extended.lock = {{"l", "o", "c", {QVO3::FeatureLockStateXfer::Part{}}}};
  extended.has_hull = true;
  const auto extended_segments =
      join(full_feature_segments(), seg({le(1, 8), i64(1), le(0, 8), idx(0), "00", idx(1), i64(7), le(0, 8), le(1, 8)}),
           str("l"), str("o"), str("c"), seg({idx(1), "01"}));
  c.push_back(golden("extended feature", extended, extended_segments));
  c.push_back(golden("feature with sub-geometries", QVO3::FeatureWithSubgeometriesXfer{extended, {extended}},
                     join(extended_segments, seg({le(1, 8)}), extended_segments)));
  c.push_back(golden("feature data of a class", QVO3::FeatureDataForFeatureClassXfer{{extended}},
                     join(seg({le(1, 8)}), extended_segments)));
  QVO3::LinkedFeatureInfoXfer linked;
  linked.feature_description = full_feature();
  linked.node_link = {1, 2, {QVO3::TargetTypeXfer::Geometry{}}, 3, 4, 5};
  c.push_back(golden("linked feature", linked,
                     join(empty_class_head(), seg({le(0, 8), "00", le(0, 8)}), full_feature_segments(),
                          seg({i64(1), i64(2), idx(1), i64(3), i32(4), i64(5)}))));
  c.push_back(golden("attached image with both positions",
                     QVO3::AttachedImageMetadata{QVO3::ImageCoordinates{1, 2}, QVO3::ImageCoordinates{3, 4}, 2.5, "i"},
                     join(seg({"01", le(1, 4), le(2, 4), "01", le(3, 4), le(4, 4), f64(2.5)}), str("i"))));
  c.push_back(
      golden("attached image without positions", QVO3::AttachedImageMetadata{}, seg({"00", "00", f64(0), le(0, 8)})));
  c.push_back(golden("texture", QVO3::Texture{"diffuse", "a/b.png"}, join(str("diffuse"), str("a/b.png"))));
  return c;
}

std::vector<Golden> table_cases() {
  using T = QVO3::DataTableValueXfer;
  std::vector<Golden> c;
  c.push_back(golden("cell Null", T{T::Null{}}, {idx(5)}));
  c.push_back(golden("cell Float32 1.0", T{T::Float32{1.0f}}, {idx(3), "0000803F"}));
  c.push_back(golden("cell Float32 1.5", T{T::Float32{1.5f}}, {idx(3), "0000C03F"}));
  c.push_back(golden("cell String", T{T::String{"s"}}, join(seg({idx(0)}), str("s"))));
  c.push_back(golden("table description", table(), table_segments()));
  c.push_back(golden("column description", QVO3::ColumnDescriptionXfer{"c", {QVO3::ColumnTypeXfer::Timestamp{}}, true},
                     join(str("c"), seg({idx(7), "01"}))));
  c.push_back(golden("cell to insert",
                     QVO3::DataTableColumnValueXfer{{"c", {QVO3::DbPropertyDataTypeXfer::Float64{}}}, {T::Int{-5}}},
                     join(str("c"), seg({idx(1), idx(1), i64(-5)}))));
  c.push_back(golden("empty data table", QVO3::DataTableXfer{},
                     seg({le(0, 8), le(0, 8), le(0, 8), idx(0), le(0, 8), le(0, 8), le(0, 8)})));
  QVO3::DataTableXfer full;
  full.table = {"t", "s"};
  full.primary_key_column = {"id", {QVO3::DbPropertyDataTypeXfer::Int{}}};
  full.columns = {{"v", {QVO3::DbPropertyDataTypeXfer::Unknown{}}}};
  full.values = {{T::Bool{true}}, {T::Float64{0.25}}};
  full.row_count = 2;
  c.push_back(golden("data table", full,
                     join(str("t"), str("s"), str("id"), seg({idx(0), le(1, 8)}), str("v"),
                          seg({idx(5), le(2, 8), idx(4), "01", idx(2), f64(0.25), i64(2)}))));
  return c;
}

TEST(BridgeFeatureRecords, AttributeValuesAndKeys) {
  for (const auto& g : value_cases()) check_golden(g);
}

TEST(BridgeFeatureRecords, AttributeRecords) {
  for (const auto& g : attribute_cases()) check_golden(g);
}

TEST(BridgeFeatureRecords, FeatureClassRecords) {
  for (const auto& g : class_cases()) check_golden(g);
}

TEST(BridgeFeatureRecords, FeatureRecords) {
  for (const auto& g : feature_cases()) check_golden(g);
}

TEST(BridgeFeatureRecords, DataTableRecords) {
  for (const auto& g : table_cases()) check_golden(g);
}

// A feature class with all lists and both strings empty: 8 + 8 + 4 + the
// owner (16) + the spatial reference (36) + 4 + 8 + 8 + 8 + 1 + 8 + 8 + 8.
TEST(BridgeFeatureRecords, EmptyFeatureClassSize) {
  for (Policy p : kPolicies) EXPECT_EQ(bridgecodec::encode(QVO3::FeatureClassDescriptionXfer{}, p).size(), 125u);
}

template <class E>
void decode_as(std::span<const std::uint8_t> bytes, Policy p) {
  (void)bridgecodec::decode<E>(bytes, p);
}

// Each enumeration defined with these records refuses the index one past
// its last variant.
TEST(BridgeFeatureRecords, EnumerationsRefuseIndexPastLastVariant) {
  struct Case {
    const char* name;
    std::uint32_t count;
    void (*decode)(std::span<const std::uint8_t>, Policy);
  };
  const std::vector<Case> cases = {
      {"ObjectAttributeValue", 7, &decode_as<QVO3::ObjectAttributeValue>},
      {"ObjectAttributeKey", 12, &decode_as<QVO3::ObjectAttributeKey>},
      {"ConstrainedKey", 5, &decode_as<QVO3::ConstrainedKey>},
      {"DataTableValueXfer", 6, &decode_as<QVO3::DataTableValueXfer>},
      {"FeatureAttributeIdentifierXfer", 2, &decode_as<QVO3::FeatureAttributeIdentifierXfer>},
      {"FeaturePropertyIdentifierXfer", 2, &decode_as<QVO3::FeaturePropertyIdentifierXfer>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = hex(idx(c.count));
    EXPECT_EQ(failure_of([&] { c.decode(bytes, Policy::ClassLibrary); }), "Unknown variant index for enum");
    EXPECT_EQ(failure_of([&] { c.decode(bytes, Policy::Core); }),
              "OtherString(\"invalid value: integer `" + std::to_string(c.count) +
                  "`, expected variant index 0 <= i < " + std::to_string(c.count) + "\")");
    const Bytes last = hex(idx(c.count - 1));
    EXPECT_NE(failure_of([&] { c.decode(last, Policy::ClassLibrary); }), "Unknown variant index for enum");
  }
}

TEST(BridgeFeatureRecords, RefusesBadBooleansAndCounts) {
  Bytes extended = bridgecodec::encode(QVO3::ExtendedFeatureDataXfer{});
  extended.back() = 2;  // the hull flag
  EXPECT_EQ(failure_of([&] { decode_as<QVO3::ExtendedFeatureDataXfer>(extended, Policy::ClassLibrary); }),
            "Invalid boolean value");
  const Bytes too_many = hex(le(2147483648u, 8));
  EXPECT_EQ(failure_of([&] {
              decode_as<std::vector<QVO3::VersionedFeatureAttributeValueXfer>>(too_many, Policy::ClassLibrary);
            }),
            "Length is too large");
  const Bytes announced = hex(le(2147483647u, 8));
  EXPECT_EQ(
      failure_of([&] { decode_as<std::vector<QVO3::SubFeatureDefinitionXfer>>(announced, Policy::ClassLibrary); }),
      "Input is not large enough");
}

// Class-library writer -> core reader -> core writer -> class-library reader.
template <class T>
void round_trip(const T& value) {
  const Bytes from_library = bridgecodec::encode(value, Policy::ClassLibrary);
  const T in_core = bridgecodec::decode<T>(from_library, Policy::Core);
  const Bytes from_core = bridgecodec::encode(in_core, Policy::Core);
  EXPECT_EQ(from_core, from_library);
  EXPECT_TRUE(bridgecodec::decode<T>(from_core, Policy::ClassLibrary) == value);
}

TEST(BridgeFeatureRecords, RoundTripThroughBothSides) {
  round_trip(full_class());
  QVO3::FeatureClassDataXfer data;
  data.feature_class_description = full_class();
  data.attribute_aliases = {{1, "a", {}, true}};
  data.feature_count = 3;
  round_trip(data);
  QVO3::ExtendedFeatureDataXfer extended;
  extended.feature_description = full_feature();
  extended.lock = {{"l", "o", "c", {}}};
  round_trip(extended);
  QVO3::NewFeatureAttributeXfer attribute{"n", {QVO3::AttributeDataTypeXfer::Constrained{}}, {}, "k"};
  attribute.constraint_data = QVO3::NewConstraintAttributeDataXfer{table(), {{"c", {}}}};
  round_trip(attribute);
  round_trip(QVO3::NewFeaturePropertyXfer{"p", {QVO3::PropertyDataTypeXfer::VecInt{}}, {}, std::nullopt});
  round_trip(std::vector<QVO3::DataTableColumnValueXfer>{{{"c", {}}, {QVO3::DataTableValueXfer::Null{}}}});
  round_trip(QVO3::AttributePairXfer{{QVO3::ObjectAttributeKey::Custom{"c"}},
                                     {QVO3::ObjectAttributeValue::TimeStamp{QVO3::DateTimeHelper{1700000000000}}}});
}

// Every result record of these families decodes its Ok and its Err form.
template <class R>
void check_result() {
  const R ok{};
  EXPECT_TRUE(R::xcodecDeserialize(bridgecodec::encode(ok)) == ok);
  const R err = R::err(QVO3::SerializableError("m", {QVO3::ErrorKind::FeatureClassNotFound{}}));
  const Bytes err_bytes = bridgecodec::encode(err);
  EXPECT_EQ(err_bytes[0], 1);
  EXPECT_TRUE(R::xcodecDeserialize(err_bytes) == err);
  Bytes longer = err_bytes;
  longer.push_back(0);
  EXPECT_EQ(failure_of([&] { R::xcodecDeserialize(longer); }), "Some input bytes were not read");
}

TEST(BridgeFeatureRecords, ResultRecords) {
  check_result<QVO3::Result_FeatureClassDescriptionXfer_SerializableError>();
  check_result<QVO3::Result_Vec_FeatureClassDataXfer_SerializableError>();
  check_result<QVO3::Result_CopyFeatureSelectionOutputXfer_SerializableError>();
  check_result<QVO3::Result_Vec_SimpleFeatureClassDescriptionWithFeatureCountXfer_SerializableError>();
  check_result<QVO3::Result_FeatureDescriptionXfer_SerializableError>();
  check_result<QVO3::Result_Vec_FeatureDescriptionXfer_SerializableError>();
  check_result<QVO3::Result_FeatureDataForFeatureClassXfer_SerializableError>();
  check_result<QVO3::Result_FeatureWithSubgeometriesXfer_SerializableError>();
  check_result<QVO3::Result_FeatureAttributeDescriptionXfer_SerializableError>();
  check_result<QVO3::Result_FeaturePropertyDescriptionXfer_SerializableError>();
  check_result<QVO3::Result_FeatureAttributeAliasXfer_SerializableError>();
  check_result<QVO3::Result_PropertyAliasXfer_SerializableError>();
  check_result<QVO3::Result_Vec_PropertyAliasXfer_SerializableError>();
  check_result<QVO3::Result_AttributeAliasMapXfer_SerializableError>();
  check_result<QVO3::Result_FeatureAttributesXfer_SerializableError>();
  check_result<QVO3::Result_Vec_AttributesWithFeatureDataXfer_SerializableError>();
  check_result<QVO3::Result_Vec_VersionedFeatureAttributeValueXfer_SerializableError>();
  check_result<QVO3::Result_Vec_ConstrainedKeyValueListXfer_SerializableError>();
  check_result<QVO3::Result_DataTableXfer_SerializableError>();
  check_result<QVO3::Result_ColumnDescriptionXfer_SerializableError>();
  check_result<QVO3::Result_Vec_ColumnDescriptionXfer_SerializableError>();
  check_result<QVO3::Result_Vec_TableDescriptionXfer_SerializableError>();
}

}  // namespace
