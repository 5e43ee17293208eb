// Colour maps, colour schemes, dynamic colour scales, query filters, data
// tables and constrained attributes: byte-exact encodings, how they read
// back, and the list calls over the stand-in server.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/network/call_layer.h"
#include "core/network/wire/colors.pb.h"
#include "core/network/wire/data_tables.pb.h"
#include "core/network/wire/query_filters.pb.h"
#include "core/network/wire/stubs/qvo_color_scheme_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_color_map_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_data_table_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_dynamic_color_scales_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_query_filter_api.stubs.h"
#include "tests/core/network/wire_test_util.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::wire {
namespace {

using google::protobuf::Message;
using test::DecodeFailureCase;
using test::EncodingCase;
using test::expect_decode_failures;
using test::expect_encodings;
using test::hex;
using test::make;
using test::receive;
using test::unhex;

const std::vector<EncodingCase>& encoding_cases() {
  static const std::vector<EncodingCase> cases = {
      // Colour maps, schemes and scales.
      {"colour map delete uses field 2",
       make<DeleteColormapRequest>([](DeleteColormapRequest& r) { r.set_colormap_to_delete(7); }), "10 07"},
      {"colour scale delete uses field 2",
       make<DeleteColorscaleRequest>([](DeleteColorscaleRequest& r) { r.set_colorscale_to_delete(7); }), "10 07"},
      {"colour scheme delete uses field 1",
       make<DeleteColorSchemeRequest>([](DeleteColorSchemeRequest& r) { r.set_color_scheme_to_delete(7); }), "08 07"},
      {"delete of id 0 is empty",
       make<DeleteColormapRequest>([](DeleteColormapRequest& r) { r.set_colormap_to_delete(0); }), ""},
      {"delete scheme of id 0 is empty",
       make<DeleteColorSchemeRequest>([](DeleteColorSchemeRequest& r) { r.set_color_scheme_to_delete(0); }), ""},
      {"list colour maps", make<ListColormapsRequest>([](ListColormapsRequest&) {}), ""},
      {"list colour schemes", make<ListColorSchemesRequest>([](ListColorSchemesRequest&) {}), ""},
      {"list colour scales", make<ListColorscalesRequest>([](ListColorscalesRequest&) {}), ""},
      {"colour map without matcher", make<ColormapDesc>([](ColormapDesc& d) { d.set_id(1); }), "08 01"},
      {"colour map with empty regex", make<ColormapDesc>([](ColormapDesc& d) { d.set_regex(""); }), "22 00"},
      {"new colour map without matcher", make<CreateColormapRequest>([](CreateColormapRequest&) {}), ""},
      {"new colour map with empty regex",
       make<CreateColormapRequest>([](CreateColormapRequest& r) { r.set_regex(""); }), "1A 00"},
      {"new colour scale regex is field 4",
       make<CreateColorscaleRequest>([](CreateColorscaleRequest& r) { r.set_regex("a"); }), "22 01 61"},
      {"colour scale regex is field 5", make<DynamicColorScale>([](DynamicColorScale& s) { s.set_regex("a"); }),
       "2A 01 61"},
      {"map type is field 7 of the header",
       make<ColormapDesc>([](ColormapDesc& d) { d.set_map_type(ColorMapTypeConstraintDiscrete); }), "38 03"},
      {"segments are field 7 of the update",
       make<UpdateColormapRequest>([](UpdateColormapRequest& r) { r.add_segments(); }), "3A 00"},
      {"map type is field 6 of the create",
       make<CreateColormapRequest>([](CreateColormapRequest& r) { r.set_map_type(ColorMapTypeDiscrete); }), "30 01"},
      {"colour map segment: red is field 1",
       make<ColormapSegment>([](ColormapSegment& s) { s.mutable_to_color()->set_r(1.0f); }), "1A 05 0D 00 00 80 3F"},
      {"colour scheme segment: red is field 1",
       make<ColorSchemeSegment>([](ColorSchemeSegment& s) { s.mutable_to_color()->set_r(1.0f); }),
       "12 05 0D 00 00 80 3F"},
      {"colour scale interval: alpha is field 1",
       make<DynamicColorValueInterval>([](DynamicColorValueInterval& i) { i.mutable_color()->set_a(1.0f); }),
       "1A 05 0D 00 00 80 3F"},
      {"segment end value is a double", make<ColormapSegment>([](ColormapSegment& s) { s.set_to_value(1.5); }),
       "11 00 00 00 00 00 00 F8 3F"},
      {"interval end value is a double",
       make<DynamicColorValueInterval>([](DynamicColorValueInterval& i) { i.set_to_value(1.5); }),
       "21 00 00 00 00 00 00 F8 3F"},
      {"quantum value is text", make<ColormapQuantum>([](ColormapQuantum& q) { q.set_value("5"); }), "1A 01 35"},
      {"scale quantum value is text",
       make<DynamicColorValueQuantum>([](DynamicColorValueQuantum& q) { q.set_value("5"); }), "22 01 35"},
      {"empty rgb columns are a set member",
       make<ConstraintColormapInfos>([](ConstraintColormapInfos& c) { c.mutable_rgb_columns(); }), "2A 00"},
      {"empty hex column is a set member",
       make<ConstraintColormapInfos>([](ConstraintColormapInfos& c) { c.set_color_hex_column(""); }), "32 00"},
      {"scale rgb columns carry alpha", make<ConstraintDynamicColorScaleInfos>([](ConstraintDynamicColorScaleInfos& c) {
         c.mutable_rgb_columns()->set_color_a_column("a");
       }),
       "2A 03 22 01 61"},
      {"constraint label and order columns are 9 and 10", make<ConstraintColormapInfos>([](ConstraintColormapInfos& c) {
         c.set_label_column("l");
         c.set_order_column("o");
       }),
       "4A 01 6C 52 01 6F"},
      {"unnamed colour map type is written back",
       make<ColormapDesc>([](ColormapDesc& d) { d.set_map_type(static_cast<ColorMapType>(4)); }), "38 04"},
      {"unnamed colour scale type is written back",
       make<DynamicColorScale>([](DynamicColorScale& s) { s.set_scale_type(static_cast<ColorScaleType>(7)); }),
       "20 07"},

      // Query filters.
      {"chown query filter", make<ChownQueryFilterRequest>([](ChownQueryFilterRequest& r) {
         r.set_new_owner_id(5);
         r.set_query_filter_id(9);
       }),
       "18 05 20 09"},
      {"transfer query filters", make<TransferQueryFiltersRequest>([](TransferQueryFiltersRequest& r) {
         r.set_old_owner_id(1);
         r.set_new_owner_id(2);
       }),
       "10 01 18 02"},
      {"delete query filters packs the ids", make<DeleteQueryFiltersRequest>([](DeleteQueryFiltersRequest& r) {
         r.add_query_filter_ids(1);
         r.add_query_filter_ids(2);
         r.add_query_filter_ids(3);
       }),
       "12 03 01 02 03"},
      {"delete no query filters", make<DeleteQueryFiltersRequest>([](DeleteQueryFiltersRequest&) {}), ""},
      {"load query filter uses field 1",
       make<LoadQueryFilterRequest>([](LoadQueryFilterRequest& r) { r.set_query_filter_id(9); }), "08 09"},
      {"new filter with empty attribute filter",
       make<NewQueryFilter>([](NewQueryFilter& f) { f.set_attribute_filter(""); }), "1A 00"},
      {"new filter without attribute filter", make<NewQueryFilter>([](NewQueryFilter&) {}), ""},
      {"stored filter with empty attribute filter",
       make<QueryFilter>([](QueryFilter& f) { f.set_attribute_filter(""); }), "32 00"},
      {"stored filter with empty version filter", make<QueryFilter>([](QueryFilter& f) { f.set_version_filter(""); }),
       "4A 00"},
      {"filter features of nothing",
       make<FilterFeaturesRequest>([](FilterFeaturesRequest& r) { r.set_filter_all(false); }), ""},
      {"filter features by area", make<FilterFeaturesRequest>([](FilterFeaturesRequest& r) {
         r.set_filter_all(true);
         r.add_feature_list(4);
         r.mutable_area_limiter();
       }),
       "10 01 1A 01 04 22 00"},
      {"negative owner id is a ten-byte varint", make<NewQueryFilter>([](NewQueryFilter& f) { f.set_owner_id(-1); }),
       "10 FF FF FF FF FF FF FF FF FF 01"},
      {"create query filter uses field 2",
       make<CreateQueryFilterRequest>([](CreateQueryFilterRequest& r) { r.mutable_new_query_filter(); }), "12 00"},

      // Data tables and constrained attributes.
      {"cell int 0", make<DataTableValue>([](DataTableValue& v) { v.set_int_(0); }), "10 00"},
      {"cell false", make<DataTableValue>([](DataTableValue& v) { v.set_bool_(false); }), "08 00"},
      {"null cell", make<DataTableValue>([](DataTableValue&) {}), ""},
      {"cell 32-bit float", make<DataTableValue>([](DataTableValue& v) { v.set_float32(1.5f); }), "2D 00 00 C0 3F"},
      {"cell 64-bit float", make<DataTableValue>([](DataTableValue& v) { v.set_float64(1.5); }),
       "19 00 00 00 00 00 00 F8 3F"},
      {"cell empty text", make<DataTableValue>([](DataTableValue& v) { v.set_string(""); }), "22 00"},
      {"columns of a table",
       make<ListColumnsForTableRequest>([](ListColumnsForTableRequest& r) { r.mutable_table()->set_table_name("t"); }),
       "12 03 0A 01 74"},
      {"column description", make<GetColumnDescriptionRequest>([](GetColumnDescriptionRequest& r) {
         r.mutable_table()->set_table_name("t");
         r.set_column("c");
       }),
       "12 03 0A 01 74 1A 01 63"},
      {"constraint values of feature attributes", make<GetConstraintValuesRequest>([](GetConstraintValuesRequest& r) {
         r.add_attribute_ids(1);
         r.add_attribute_ids(2);
         r.set_attribute_type(Feature);
       }),
       "0A 02 01 02"},
      {"constraint values of model-tree properties",
       make<GetConstraintValuesRequest>([](GetConstraintValuesRequest& r) { r.set_attribute_type(ZiVi); }), "10 01"},
      {"float key is a double in field 2",
       make<ConstraintValueList>([](ConstraintValueList& l) { l.set_float_key(2.5); }), "11 00 00 00 00 00 00 04 40"},
      {"int key 0 is written", make<ConstraintValueList>([](ConstraintValueList& l) {
         l.add_fields()->set_field_id(1);
         l.set_int_key(0);
       }),
       "08 00 2A 02 08 01"},
      {"32-bit float column", make<DataTableColumn>([](DataTableColumn& c) { c.set_column_type(DbFloat32); }), "10 04"},
      {"float database column",
       make<ColumnDescription>([](ColumnDescription& c) { c.set_column_type(ColumnType_Float); }), "10 04"},
      {"double database column",
       make<ColumnDescription>([](ColumnDescription& c) { c.set_column_type(ColumnType_Double); }), "10 05"},
      {"update puts the key last", make<UpdateTableValuesRequest>([](UpdateTableValuesRequest& r) {
         r.add_values();
         r.mutable_key()->mutable_value()->set_int_(3);
       }),
       "12 00 1A 04 12 02 10 03"},
  };
  return cases;
}

TEST(WireColorsTables, EncodeExactlyAndReadBack) { expect_encodings(encoding_cases()); }

TEST(WireColorsTables, DecodingFailuresNameTheirPath) {
  const std::vector<DecodeFailureCase> cases = {
      {"rgb column not UTF-8", ConstraintColormapInfos::descriptor(), "2A 03 0A 01 FF",
       "Rgb.color_r_column: ConstraintColormapInfos.color_column: "
       "invalid string value: data is not UTF-8 encoded"},
      {"scale colour with a wrong wire type", GetColorscaleResponse::descriptor(), "1A 02 18 01",
       "DynamicColorValueQuantum.color: GetColorscaleResponse.quantum_dcv: "
       "invalid wire type: Varint (expected LengthDelimited)"},
      {"regex not UTF-8", ColormapDesc::descriptor(), "22 01 C3",
       "ColormapDesc.matcher: invalid string value: data is not UTF-8 encoded"},
      {"cell with a wrong wire type", DataTableValue::descriptor(), "0D 00 00 80 3F",
       "DataTableValue.value: invalid wire type: ThirtyTwoBit (expected Varint)"},
      {"text key not UTF-8", ConstraintValueList::descriptor(), "22 01 FF",
       "ConstraintValueList.key: invalid string value: data is not UTF-8 encoded"},
      {"filter text as a number", QueryFilter::descriptor(), "30 01",
       "QueryFilter.attribute_filter: invalid wire type: Varint (expected "
       "LengthDelimited)"},
      {"table name truncated", TableDescription::descriptor(), "0A 05 74",
       "TableDescription.table_name: buffer underflow"},
  };
  expect_decode_failures(cases);
}

TEST(WireColorsTables, UnusedConstraintFieldsAreDropped) {
  ConstraintColormapInfos infos;
  ASSERT_EQ(receive(unhex("3A 01 61 40 01 0A 01 74"), infos), std::nullopt);
  EXPECT_EQ(infos.constraint_table_name(), "t");
  EXPECT_EQ(hex(infos.SerializeAsString()), "0A 01 74");
}

TEST(WireColorsTables, PresenceOfMatchersFiltersAndCells) {
  ColormapDesc map;
  ASSERT_TRUE(map.ParseFromString(unhex("22 00")));
  EXPECT_EQ(map.matcher_case(), ColormapDesc::kRegex);
  EXPECT_EQ(map.regex(), "");
  ASSERT_TRUE(map.ParseFromString(unhex("08 01")));
  EXPECT_EQ(map.matcher_case(), ColormapDesc::MATCHER_NOT_SET);

  NewQueryFilter fresh;
  ASSERT_TRUE(fresh.ParseFromString(unhex("1A 00")));
  EXPECT_TRUE(fresh.has_attribute_filter());
  EXPECT_FALSE(fresh.has_fc_filter());
  ASSERT_TRUE(fresh.ParseFromString(""));
  EXPECT_FALSE(fresh.has_attribute_filter());
  QueryFilter stored;
  ASSERT_TRUE(stored.ParseFromString(unhex("32 00")));
  EXPECT_TRUE(stored.has_attribute_filter());
  EXPECT_FALSE(stored.has_spatial_filter());

  DataTableValue cell;
  ASSERT_TRUE(cell.ParseFromString(unhex("10 00")));
  EXPECT_EQ(cell.value_case(), DataTableValue::kInt);
  ASSERT_TRUE(cell.ParseFromString(unhex("08 00")));
  EXPECT_EQ(cell.value_case(), DataTableValue::kBool);
  ASSERT_TRUE(cell.ParseFromString(""));
  EXPECT_EQ(cell.value_case(), DataTableValue::VALUE_NOT_SET);
}

TEST(WireColorsTables, LastOneofMemberWins) {
  ConstraintColormapInfos infos;
  ASSERT_TRUE(infos.ParseFromString(unhex("2A 00 32 01 78")));
  EXPECT_EQ(infos.color_column_case(), ConstraintColormapInfos::kColorHexColumn);
  EXPECT_EQ(infos.color_hex_column(), "x");
  ASSERT_TRUE(infos.ParseFromString(unhex("32 01 78 2A 02 0A 00")));
  EXPECT_EQ(infos.color_column_case(), ConstraintColormapInfos::kRgbColumns);

  ConstraintValueList list;
  ASSERT_TRUE(list.ParseFromString(unhex("08 05 11 00 00 00 00 00 00 04 40")));
  EXPECT_EQ(list.key_case(), ConstraintValueList::kFloatKey);
  EXPECT_EQ(list.float_key(), 2.5);
  ASSERT_TRUE(list.ParseFromString(unhex("11 00 00 00 00 00 00 04 40 22 01 6B")));
  EXPECT_EQ(list.key_case(), ConstraintValueList::kStringKey);
  EXPECT_EQ(list.string_key(), "k");
}

TEST(WireColorsTables, ColoursReadByTheTypeTheirFieldNames) {
  // One byte string: red of an opaque colour, alpha of a colour with alpha.
  const std::string bytes = unhex("1A 05 0D 00 00 80 3F");
  ColormapSegment segment;
  ASSERT_TRUE(segment.ParseFromString(bytes));
  EXPECT_EQ(segment.to_color().r(), 1.0f);
  EXPECT_EQ(segment.to_color().g(), 0.0f);
  DynamicColorValueInterval interval;
  ASSERT_TRUE(interval.ParseFromString(bytes));
  EXPECT_EQ(interval.color().a(), 1.0f);
  EXPECT_EQ(interval.color().r(), 0.0f);
  DynamicColorScale scale;
  ASSERT_TRUE(scale.ParseFromString(bytes));
  EXPECT_EQ(scale.ndv_color().a(), 1.0f);
}

TEST(WireColorsTables, UnnamedTypeNumbersAreKept) {
  ColormapDesc map;
  ASSERT_TRUE(map.ParseFromString(unhex("38 04")));
  EXPECT_EQ(static_cast<int>(map.map_type()), 4);
  EXPECT_FALSE(ColorMapType_IsValid(map.map_type()));
  DynamicColorScale scale;
  ASSERT_TRUE(scale.ParseFromString(unhex("20 07")));
  EXPECT_EQ(static_cast<int>(scale.scale_type()), 7);
  EXPECT_FALSE(ColorScaleType_IsValid(scale.scale_type()));
}

// Lookup of an enumeration number by its exact value name.
template <class E, class S>
std::function<std::optional<int>(const std::string&)> by_name(bool (*parse)(S, E*)) {
  return [parse](const std::string& text) -> std::optional<int> {
    E value{};
    if (!parse(text, &value)) return std::nullopt;
    return static_cast<int>(value);
  };
}

TEST(WireColorsTables, ValueNamesParseExactly) {
  struct Case {
    std::function<std::optional<int>(const std::string&)> lookup;
    const char* text;
    std::optional<int> number;
  };
  const Case cases[] = {
      {by_name(AdditionalConstrainedInfo_Parse), "ColorHex", 5},
      {by_name(AdditionalConstrainedInfo_Parse), "colorhex", std::nullopt},
      {by_name(AttributeType_Parse), "ZiVi", 1},
      {by_name(AttributeType_Parse), "Zivi", std::nullopt},
      {by_name(AttributeDataType_Parse), "TimeStamp", 6},
      {by_name(AttributeDataType_Parse), "Timestamp", std::nullopt},
      {by_name(DbPropertyDataType_Parse), "DbFloat32", 4},
      {by_name(ColumnType_Parse), "ColumnType_Float", 4},
      {by_name(ColumnType_Parse), "Float", std::nullopt},
      {by_name(ColumnType_Parse), "ColumnTypeFloat", std::nullopt},
      {by_name(ColorMapType_Parse), "ColorMapTypeConstraintDiscrete", 3},
      {by_name(ColorMapType_Parse), "ConstraintDiscrete", std::nullopt},
      {by_name(SchemeType_Parse), "SchemeTypeDiscrete", 1},
      {by_name(ColorScaleType_Parse), "ScaleTypeConstraintContinuous", 2},
      {by_name(ColorScaleType_Parse), "ColorScaleTypeContinuous", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.lookup(c.text), c.number);
  }
}

// A server without stored records ends each list at once.
TEST(WireColorsTables, EmptyListsOverTheStandin) {
  auto server = test::StandinServer::start();
  net::CallLayer layer(test::make_test_channel(*server));
  const char* const paths[] = {
      "/QvoStableColorMapApi/ListColormaps",
      "/QvoColorSchemeApi/ListColorScheme",
      "/QvoStableDynamicColorScalesApi/ListColorscales",
      "/QvoStableQueryFilterApi/ListQueryFilterSummaries",
      "/QvoStableDataTableApi/ListAllTables",
  };
  for (const char* path : paths) server->script(path, test::StandinServer::Reply{});

  auto maps = net::QvoStableColorMapApiClient(layer).list_colormaps(ListColormapsRequest{}).collect();
  auto schemes = net::QvoColorSchemeApiClient(layer).list_color_scheme(ListColorSchemesRequest{}).collect();
  auto scales = net::QvoStableDynamicColorScalesApiClient(layer).list_colorscales(ListColorscalesRequest{}).collect();
  auto filters = net::QvoStableQueryFilterApiClient(layer).list_query_filter_summaries(Void{}).collect();
  auto tables = net::QvoStableDataTableApiClient(layer).list_all_tables(Void{}).collect();
  ASSERT_TRUE(maps) << maps.error().message;
  ASSERT_TRUE(schemes) << schemes.error().message;
  ASSERT_TRUE(scales) << scales.error().message;
  ASSERT_TRUE(filters) << filters.error().message;
  ASSERT_TRUE(tables) << tables.error().message;
  EXPECT_TRUE(maps->empty());
  EXPECT_TRUE(schemes->empty());
  EXPECT_TRUE(scales->empty());
  EXPECT_TRUE(filters->empty());
  EXPECT_TRUE(tables->empty());

  const auto requests = server->wait_for_requests(5);
  ASSERT_EQ(requests.size(), 5u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i].path);
    EXPECT_EQ(requests[i].path, paths[i]);
    ASSERT_EQ(requests[i].messages.size(), 1u);
    EXPECT_TRUE(requests[i].messages[0].empty());
  }
}

// What a get answers reaches the caller with its oneof states intact and
// without the fields the record does not know.
TEST(WireColorsTables, ColourMapAnswerKeepsItsStates) {
  auto server = test::StandinServer::start();
  net::CallLayer layer(test::make_test_channel(*server));
  // colormap {regex ""}, constraint_infos {field 7 "a", rgb_columns {}}
  server->script("/QvoStableColorMapApi/GetColormap",
                 test::StandinServer::Reply::message(unhex("0A 02 22 00 22 05 3A 01 61 2A 00")));

  GetColormapRequest request;
  request.set_colormap_id(3);
  auto answer = net::QvoStableColorMapApiClient(layer).get_colormap(request);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->message.colormap().matcher_case(), ColormapDesc::kRegex);
  EXPECT_EQ(answer->message.constraint_infos().color_column_case(), ConstraintColormapInfos::kRgbColumns);
  EXPECT_EQ(hex(answer->message.SerializeAsString()), "0A 02 22 00 22 02 2A 00");

  const auto requests = server->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].messages.size(), 1u);
  EXPECT_EQ(hex(requests[0].messages[0]), "08 03");
}

}  // namespace
}  // namespace qvo::wire
