// Sections, boreholes, property sampling and the model tree: byte-exact
// encodings, how received records read back, and streams over the stand-in
// server.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/network/call_layer.h"
#include "core/network/wire/model_tree.pb.h"
#include "core/network/wire/sections.pb.h"
#include "core/network/wire/stubs/qvo_intersection_api.stubs.h"
#include "core/network/wire/stubs/qvo_zivi.stubs.h"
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

// A request whose only field is an identifier.
template <class M>
std::function<std::unique_ptr<Message>()> with_id(void (M::*set)(std::int64_t), std::int64_t id) {
  return make<M>([set, id](M& m) { (m.*set)(id); });
}

const std::vector<EncodingCase>& encoding_cases() {
  static const std::vector<EncodingCase> cases = {
      // Sections and boreholes.
      {"empty borehole is a set member", make<Borehole>([](Borehole& b) { b.mutable_empty(); }), "0A 00"},
      {"borehole without member", make<Borehole>([](Borehole&) {}), ""},
      {"cross section points are field 2",
       make<CrossSectionResponse::Intersection>(
           [](CrossSectionResponse::Intersection& i) { i.mutable_multi_points(); }),
       "12 00"},
      {"cross section polygons are field 5",
       make<CrossSectionResponse::Intersection>(
           [](CrossSectionResponse::Intersection& i) { i.mutable_multi_polygons(); }),
       "2A 00"},
      {"horizontal section point is field 3",
       make<HorizontalSectionResponse::Intersection>(
           [](HorizontalSectionResponse::Intersection& i) { i.mutable_multi_point(); }),
       "1A 00"},
      {"horizontal section line is field 2",
       make<HorizontalSectionResponse::Intersection>(
           [](HorizontalSectionResponse::Intersection& i) { i.mutable_multi_linestring(); }),
       "12 00"},
      {"s-grid section polygons are field 4",
       make<SGridSectionResponse>([](SGridSectionResponse& r) { r.mutable_multi_polygons_with_colormap_info(); }),
       "22 00"},
      {"histogram request starts at field 2", make<ComputeHistogramRequest>([](ComputeHistogramRequest& r) {
         r.set_geometry_id(1);
         r.set_property_id(2);
         r.set_number_of_bins(10);
       }),
       "10 01 18 02 20 0A"},
      {"bore length 0 is written", make<BoreholeRequest>([](BoreholeRequest& r) {
         r.set_feature_id(1);
         r.set_max_bore_length(0.0);
       }),
       "10 01 29 00 00 00 00 00 00 00 00"},
      {"bore length unset", make<BoreholeRequest>([](BoreholeRequest& r) { r.set_feature_id(1); }), "10 01"},
      {"borehole ray and srs", make<BoreholeRequest>([](BoreholeRequest& r) {
         r.set_feature_id(1);
         r.mutable_ray();
         r.mutable_srs();
       }),
       "10 01 1A 00 22 00"},
      {"height 0 is not written", make<HorizontalSectionRequest>([](HorizontalSectionRequest& r) { r.set_height(0); }),
       ""},
      {"projection distance 0 is written",
       make<HorizontalSectionRequest>([](HorizontalSectionRequest& r) { r.set_point_projection_distance(0); }),
       "31 00 00 00 00 00 00 00 00"},
      {"float32 value", make<SinglePropertyValue>([](SinglePropertyValue& v) { v.set_float32_value(1.5f); }),
       "45 00 00 C0 3F"},
      {"float64 value", make<SinglePropertyValue>([](SinglePropertyValue& v) { v.set_float64_value(1.5); }),
       "29 00 00 00 00 00 00 F8 3F"},
      {"timestamp value is a plain number",
       make<SinglePropertyValue>([](SinglePropertyValue& v) { v.set_timestamp_value(5); }), "68 05"},
      {"property ids are packed", make<GetPropertyValuesAtXyzRequest>([](GetPropertyValuesAtXyzRequest& r) {
         r.set_geometry_id(3);
         r.add_property_ids(4);
         r.add_property_ids(5);
       }),
       "10 03 22 02 04 05"},
      {"location between id and property ids",
       make<GetPropertyValuesAtXyzRequest>([](GetPropertyValuesAtXyzRequest& r) {
         r.set_geometry_id(3);
         r.mutable_location();
         r.add_property_ids(4);
         r.add_property_ids(5);
       }),
       "10 03 1A 00 22 02 04 05"},

      // Elements and links.
      {"delete element uses field 2", with_id(&DeleteElementRequest::set_element_id, 5), "10 05"},
      {"delete element 0 is empty", with_id(&DeleteElementRequest::set_element_id, 0), ""},
      {"chown element", make<ChownElementRequest>([](ChownElementRequest& r) {
         r.set_element_id(7);
         r.set_new_owner(3);
         r.set_new_name("ab");
       }),
       "10 07 18 03 22 02 61 62"},
      {"rename element starts at field 1", make<RenameElementRequest>([](RenameElementRequest& r) {
         r.set_element_id(7);
         r.set_new_label("ab");
       }),
       "08 07 12 02 61 62"},
      {"linked element", with_id(&GetLinkedElementRequest::set_node_link_id, 1), "10 01"},
      {"geometry ids", with_id(&GetGeometryIdsFromZiviRequest::set_link_id, 1), "10 01"},
      {"element children", with_id(&ListElementChildrenRequest::set_parent_id, 1), "10 01"},
      {"feature children", with_id(&ListFeatureChildrenRequest::set_parent_id, 1), "10 01"},
      {"models of feature", with_id(&ListModelsOfFeatureRequest::set_feature_id, 1), "10 01"},
      {"parents of feature", with_id(&ListParentsForFeatureRequest::set_feature_id, 1), "10 01"},
      {"force unlink", with_id(&ForceUnlinkFeatureRequest::set_feature_id, 1), "10 01"},
      {"delete link uses field 1", with_id(&DeleteLinkAdjacencyRequest::set_link_id, 1), "08 01"},
      {"child infos use field 1", with_id(&GetAllChildElementInfosForNodeLinkRequest::set_link_id, 1), "08 01"},
      {"list all elements", make<ListAllElementsRequest>([](ListAllElementsRequest&) {}), ""},
      {"list all links", make<ListAllLinksRequest>([](ListAllLinksRequest&) {}), ""},
      {"list all element links", make<ListAllElementLinksRequest>([](ListAllElementLinksRequest&) {}), ""},
      {"list all feature links", make<ListAllFeatureLinksRequest>([](ListAllFeatureLinksRequest&) {}), ""},
      {"elements of any owner", make<ListElementsRequest>([](ListElementsRequest&) {}), ""},
      {"elements of owner 0", make<ListElementsRequest>([](ListElementsRequest& r) { r.set_owner_id(0); }), "08 00"},
      {"link to a geometry", make<CreateLinkAdjacencyRequest>([](CreateLinkAdjacencyRequest& r) {
         r.set_parent_id(1);
         r.set_ref_id(2);
         r.set_target_type(Geometry);
         r.set_owner_id(0);
         r.set_sibling_rank(0);
       }),
       "08 01 10 02 18 01"},
      {"link to an element", make<CreateLinkAdjacencyRequest>([](CreateLinkAdjacencyRequest& r) {
         r.set_parent_id(1);
         r.set_ref_id(2);
         r.set_target_type(Element);
       }),
       "08 01 10 02"},
      {"ogc filter", make<OgcFeatureFilterRequest>([](OgcFeatureFilterRequest& r) {
         r.set_node_link_id(9);
         r.set_limit(0);
         r.add_target_type(Element);
         r.add_target_type(Geometry);
       }),
       "08 09 10 00 42 02 00 01"},
      {"ogc filter with depth", make<OgcFeatureFilterRequest>([](OgcFeatureFilterRequest& r) {
         r.set_node_link_id(9);
         r.set_limit(0);
         r.set_max_depth(3);
         r.add_target_type(Element);
         r.add_target_type(Geometry);
       }),
       "08 09 10 00 38 03 42 02 00 01"},
      {"ogc filter keeps duplicate target types", make<OgcFeatureFilterRequest>([](OgcFeatureFilterRequest& r) {
         r.add_target_type(Geometry);
         r.add_target_type(Geometry);
         r.add_target_type(static_cast<TargetType>(7));
       }),
       "42 03 01 01 07"},
      {"link information", make<NodeLinkInformationRequest>([](NodeLinkInformationRequest& r) {
         r.add_node_link_ids(1);
         r.add_node_link_ids(2);
       }),
       "0A 02 01 02"},
      {"link information of no links", make<NodeLinkInformationRequest>([](NodeLinkInformationRequest&) {}), ""},
      {"box without srs", with_id(&GetBboxFromZiviRequest::set_link_id, 4), "10 04"},
      {"box with srs", make<GetBboxFromZiviRequest>([](GetBboxFromZiviRequest& r) {
         r.set_link_id(4);
         r.mutable_requested_srs();
       }),
       "10 04 1A 00"},

      // Properties and order.
      {"value false", make<ZiviPropertyValueInner>([](ZiviPropertyValueInner& v) { v.set_bool_(false); }), "08 00"},
      {"value 0", make<ZiviPropertyValueInner>([](ZiviPropertyValueInner& v) { v.set_int_(0); }), "10 00"},
      {"value text", make<ZiviPropertyValueInner>([](ZiviPropertyValueInner& v) { v.set_string("ab"); }),
       "2A 02 61 62"},
      {"value 1.5", make<ZiviPropertyValueInner>([](ZiviPropertyValueInner& v) { v.set_double_(1.5); }),
       "21 00 00 00 00 00 00 F8 3F"},
      {"explicitly no value", make<ZiviPropertyValueInner>([](ZiviPropertyValueInner& v) { v.mutable_not_set(); }),
       "BA 3E 00"},
      {"value without member", make<ZiviPropertyValueInner>([](ZiviPropertyValueInner&) {}), ""},
      {"create value with empty value", make<CreateZiviPropertyValueRequest>([](CreateZiviPropertyValueRequest& r) {
         r.set_element_link_id(1);
         r.set_property_id(2);
         r.mutable_value();
       }),
       "10 01 18 02 22 00"},
      {"create value without value", make<CreateZiviPropertyValueRequest>([](CreateZiviPropertyValueRequest& r) {
         r.set_element_link_id(1);
         r.set_property_id(2);
       }),
       "10 01 18 02"},
      {"create integer property", make<CreateZiviPropertyDescRequest>([](CreateZiviPropertyDescRequest& r) {
         r.mutable_new_property()->set_name("ab");
         r.mutable_new_property()->set_dtype(INT);
         r.set_owner_id(0);
       }),
       "12 06 0A 02 61 62 10 01"},
      {"create bool property", make<CreateZiviPropertyDescRequest>([](CreateZiviPropertyDescRequest& r) {
         r.mutable_new_property()->set_name("ab");
         r.mutable_new_property()->set_dtype(BOOL);
       }),
       "12 04 0A 02 61 62"},
      {"values at element link 0",
       make<ListZiviPropertyValuesRequest>([](ListZiviPropertyValuesRequest& r) { r.set_element_link_id(0); }),
       "10 00"},
      {"values of property 5",
       make<ListZiviPropertyValuesRequest>([](ListZiviPropertyValuesRequest& r) { r.set_property_id(5); }), "18 05"},
      {"values of nothing", make<ListZiviPropertyValuesRequest>([](ListZiviPropertyValuesRequest&) {}), ""},
      {"list property descriptions", make<ListZiviPropertyDescRequest>([](ListZiviPropertyDescRequest&) {}), ""},
      {"sort by attribute", make<SortZiviElementsByRequest>([](SortZiviElementsByRequest& r) {
         r.set_element_id(1);
         r.set_sorting_order(Descending);
         r.set_feature_attribute_name("ab");
       }),
       "08 01 18 01 22 02 61 62"},
      {"sort by colour scale 0", make<SortZiviElementsByRequest>([](SortZiviElementsByRequest& r) {
         r.set_element_id(1);
         r.set_sorting_order(Ascending);
         r.set_dynamic_color_scale_id(0);
       }),
       "08 01 28 00"},
      {"sibling rank", make<UpdateLinkSiblingRankRequest>([](UpdateLinkSiblingRankRequest& r) {
         r.set_link_id(1);
         r.set_new_sibling_rank(2);
       }),
       "10 01 18 02"},
      {"remove auto sorting", with_id(&RemoveAutoSortingRequest::set_element_id, 1), "08 01"},
      {"get property description", with_id(&GetZiviPropertyDescRequest::set_property_id, 1), "10 01"},
  };
  return cases;
}

TEST(WireModelTree, EncodeExactlyAndReadBack) { expect_encodings(encoding_cases()); }

TEST(WireModelTree, DecodingFailuresNameTheirPath) {
  const std::vector<DecodeFailureCase> cases = {
      {"nested type named without its parent", CrossSectionResponse::descriptor(), "0A 02 10 01",
       "Intersection.result: CrossSectionResponse.intersection: invalid wire type: Varint (expected LengthDelimited)"},
      {"three levels of a property section", PropertySectionResponse::descriptor(),
       "1A 0B 0A 09 21 00 00 00 00 00 00 00 00",
       "IntersectionPlaneMetadata.resolution_x: IntersectionChunk.result: PropertySectionResponse.chunk_data: "
       "invalid wire type: SixtyFourBit (expected Varint)"},
      {"float member sent as double", SinglePropertyValue::descriptor(), "41 00 00 00 00 00 00 F8 3F",
       "SinglePropertyValue.value: invalid wire type: SixtyFourBit (expected ThirtyTwoBit)"},
      {"borehole member as a number", SGridBorehole::descriptor(), "10 01",
       "SGridBorehole.s_grid_borehole: invalid wire type: Varint (expected LengthDelimited)"},
      {"no value as a number", ZiviPropertyValueInner::descriptor(), "B8 3E 00",
       "ZiviPropertyValueInner.value: invalid wire type: Varint (expected LengthDelimited)"},
      {"label not UTF-8", ZiViLabel::descriptor(), "12 01 FF",
       "ZiViLabel.zivi_label: invalid string value: data is not UTF-8 encoded"},
      {"feature data of a link", NodeLinkInformationResponse::descriptor(), "12 09 19 00 00 00 00 00 00 00 00",
       "FeatureData.latest_version: NodeLinkInformationResponse.response: invalid wire type: SixtyFourBit "
       "(expected Varint)"},
      {"depth of a match", OgcFeatureFilterResponse::descriptor(), "12 02 1A 00",
       "ResponseData.depth: OgcFeatureFilterResponse.data: invalid wire type: LengthDelimited (expected Varint)"},
  };
  expect_decode_failures(cases);
}

TEST(WireModelTree, EmptyResultAndNoResultDiffer) {
  Borehole borehole;
  ASSERT_EQ(receive(unhex("0A 00"), borehole), std::nullopt);
  EXPECT_EQ(borehole.borehole_case(), Borehole::kEmpty);
  ASSERT_EQ(receive("", borehole), std::nullopt);
  EXPECT_EQ(borehole.borehole_case(), Borehole::BOREHOLE_NOT_SET);
}

TEST(WireModelTree, UnknownOneofNumbersLeaveNoMember) {
  SinglePropertyValue sampled;
  ASSERT_EQ(receive(unhex("0A 01 70 70 05"), sampled), std::nullopt);
  EXPECT_EQ(sampled.property_name(), "p");
  EXPECT_EQ(sampled.value_case(), SinglePropertyValue::VALUE_NOT_SET);
  EXPECT_EQ(hex(sampled.SerializeAsString()), "0A 01 70");

  ZiviPropertyValueInner value;
  ASSERT_EQ(receive(unhex("18 01"), value), std::nullopt);
  EXPECT_EQ(value.value_case(), ZiviPropertyValueInner::VALUE_NOT_SET);
  ASSERT_EQ(receive(unhex("1A 01 61"), value), std::nullopt);
  EXPECT_EQ(value.value_case(), ZiviPropertyValueInner::VALUE_NOT_SET);
  EXPECT_EQ(hex(value.SerializeAsString()), "");
}

TEST(WireModelTree, LastOneofMemberWins) {
  NodeLinkInformationResponse info;
  ASSERT_EQ(receive(unhex("12 00 1A 00"), info), std::nullopt);
  EXPECT_EQ(info.response_case(), NodeLinkInformationResponse::kElementData);
  EXPECT_FALSE(info.has_feature());

  ZiviPropertyValueInner value;
  ASSERT_EQ(receive(unhex("2A 01 61 BA 3E 00"), value), std::nullopt);
  EXPECT_EQ(value.value_case(), ZiviPropertyValueInner::kNotSet);
}

TEST(WireModelTree, UnnamedEnumerationNumbersAreKept) {
  NodeLink link;
  ASSERT_EQ(receive(unhex("18 02"), link), std::nullopt);
  EXPECT_EQ(static_cast<int>(link.target_type()), 2);
  EXPECT_EQ(hex(link.SerializeAsString()), "18 02");

  ZiviPropertyDesc desc;
  ASSERT_EQ(receive(unhex("08 09"), desc), std::nullopt);
  EXPECT_EQ(static_cast<int>(desc.dtype()), 9);
  EXPECT_EQ(hex(desc.SerializeAsString()), "08 09");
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

TEST(WireModelTree, ValueNamesParseExactly) {
  struct Case {
    std::function<std::optional<int>(const std::string&)> lookup;
    const char* text;
    std::optional<int> number;
  };
  const Case cases[] = {
      {by_name(TargetType_Parse), "Element", 0},
      {by_name(TargetType_Parse), "Geometry", 1},
      {by_name(TargetType_Parse), "ELEMENT", std::nullopt},
      {by_name(TargetType_Parse), "element", std::nullopt},
      {by_name(TargetType_Parse), "TargetType_Geometry", std::nullopt},
      {by_name(ZiviPropertyType_Parse), "BOOL", 0},
      {by_name(ZiviPropertyType_Parse), "CONSTRAINED", 4},
      {by_name(ZiviPropertyType_Parse), "Bool", std::nullopt},
      {by_name(ZiviPropertyType_Parse), "Text", std::nullopt},
      {by_name(ZiviPropertyType_Parse), "", std::nullopt},
      {by_name(SortingOrder_Parse), "Ascending", 0},
      {by_name(SortingOrder_Parse), "Descending", 1},
      {by_name(SortingOrder_Parse), "ASCENDING", std::nullopt},
      {by_name(SortingOrder_Parse), "Ascending ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.lookup(c.text), c.number);
  }
}

TEST(WireModelTree, TreeWithoutElementsListsNothing) {
  auto server = test::StandinServer::start();
  net::CallLayer layer(test::make_test_channel(*server));
  server->script("/QvoZivi/ListAllElements", test::StandinServer::Reply{});

  auto elements = net::QvoZiviClient(layer).list_all_elements(ListAllElementsRequest{}).collect();
  ASSERT_TRUE(elements) << elements.error().message;
  EXPECT_TRUE(elements->empty());

  const auto requests = server->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/QvoZivi/ListAllElements");
  ASSERT_EQ(requests[0].messages.size(), 1u);
  EXPECT_TRUE(requests[0].messages[0].empty());
}

// Chunks reach the reader one by one, in order; a status after them comes
// as the last item.
TEST(WireModelTree, PropertySectionArrivesChunkByChunk) {
  auto server = test::StandinServer::start();
  net::CallLayer layer(test::make_test_channel(*server));
  const std::string path = "/QvoIntersectionApi/property_cross_section";
  net::QvoIntersectionApiClient client(layer);
  PropertyCrossSectionRequest request;
  request.set_property_name("p");
  request.set_colormap_id(2);

  server->script(path, test::StandinServer::Reply{});
  auto none = client.property_cross_section(request);
  auto first = none.next();
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_FALSE(first->has_value());

  // feature 1, element 2: plane metadata, then a plane colour.
  test::StandinServer::Reply reply;
  reply.messages = {unhex("08 01 10 02 1A 02 0A 00"), unhex("08 01 10 02 1A 02 12 00")};
  reply.status = net::Status{net::StatusCode::NotFound, "no colour map", {}, {}};
  server->script(path, reply);
  auto chunks = client.property_cross_section(request);
  auto metadata = chunks.next();
  ASSERT_TRUE(metadata) << metadata.error().message;
  ASSERT_TRUE(metadata->has_value());
  EXPECT_EQ((*metadata)->feature_id(), 1);
  EXPECT_EQ((*metadata)->element_id(), 2);
  EXPECT_EQ((*metadata)->chunk_data().result_case(), PropertySectionResponse::IntersectionChunk::kPlaneMetadata);
  auto colour = chunks.next();
  ASSERT_TRUE(colour) << colour.error().message;
  ASSERT_TRUE(colour->has_value());
  EXPECT_EQ((*colour)->chunk_data().result_case(), PropertySectionResponse::IntersectionChunk::kPlaneColor);
  auto end = chunks.next();
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().code, net::StatusCode::NotFound);
  EXPECT_EQ(end.error().message, "no colour map");

  const auto requests = server->wait_for_requests(2);
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_EQ(requests[1].messages.size(), 1u);
  EXPECT_EQ(hex(requests[1].messages[0]), "1A 01 70 20 02");
}

}  // namespace
}  // namespace qvo::wire
