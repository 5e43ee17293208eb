// The stable colour-map, colour-scale, query-filter and spatial-reference
// operations against the stand-in server: what goes out, how answers are
// read, and the answers that are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/conversion_fault.h"
#include "core/client/qvo_stable_client.h"
#include "core/network/network_error.h"
#include "tests/standin/stable_colors_srs_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::client {
namespace {

using test::StandinServer;
using Reply = StandinServer::Reply;

template <class E, class V>
E make(V variant) {
  E e;
  e.value = variant;
  return e;
}

const QVO3::WebAccessLevelXfer kPartner = make<QVO3::WebAccessLevelXfer>(QVO3::WebAccessLevelXfer::Partner{});

QVO3::ConstraintColormapInfo hex_constraint() {
  QVO3::ConstraintColormapInfo info;
  info.constraint_table_name = "units";
  info.constraint_schema_name = "geo";
  info.constraint_url = 7;
  info.value_column = "code";
  info.color_column.value = QVO3::ColorColumn::Hex{"hex"};
  info.label_column = "label";
  info.order_column = "rank";
  return info;
}

QVO3::NewColormapSubunit constrained(QVO3::MapType kind, QVO3::ConstraintColormapInfo info = hex_constraint()) {
  return make<QVO3::NewColormapSubunit>(
      QVO3::NewColormapSubunit::ConstraintInfo{QVO3::CompleteConstraintColormapInfo{std::move(info), kind}});
}

// The fault text of an operation that must fail with one.
std::string fault_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const ConversionFault& fault) {
    return fault.what();
  }
  return "(no fault)";
}

// A complete wire description, for scripted answers to spoil.
wire::ColormapDesc wire_desc(std::int32_t map_type) {
  wire::ColormapDesc d;
  d.set_id(3);
  d.set_name("m");
  d.mutable_nodata_color()->set_r(0.5f);
  d.set_regex("x");
  d.set_web_access_level(wire::Private);
  d.set_map_type(static_cast<wire::ColorMapType>(map_type));
  d.mutable_updated_at()->set_seconds(-1);
  d.mutable_updated_at()->set_nanos(999'999'999);
  return d;
}

wire::DynamicColorScale wire_scale() {
  wire::DynamicColorScale s;
  s.set_id(4);
  s.set_label("s");
  s.mutable_ndv_color()->set_a(1);
  s.set_regex("r");
  s.set_access_level(wire::Public);
  return s;
}

class StableColorsSrs : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StandinServer::start();
    service_.install(*server_);
    auto handle = Handle::try_new();
    ASSERT_TRUE(handle);
    client_ = std::make_unique<QvoStableClient>(
        QvoStableClient::create(std::move(*handle), "ada", "pw", test::make_test_channel(*server_)));
  }

  // The `index`-th request message received, as `M`.
  template <class M>
  M sent(std::size_t index = 0) {
    const auto requests = server_->wait_for_requests(index + 1);
    EXPECT_GT(requests.size(), index);
    if (requests.size() <= index || requests[index].messages.empty()) return M();
    return StandinServer::parse<M>(requests[index].messages.front());
  }

  QVO3::ColormapDesc insert(QVO3::NewColormapSubunit content, std::string regex = "unit") {
    auto desc =
        client_->insert_colormap("unit", QVO3::ColorNoAlpha{}, std::move(regex), kPartner, true, std::move(content));
    EXPECT_TRUE(desc) << desc.error().message();
    return desc ? *desc : QVO3::ColormapDesc{};
  }

  test::StableColorsSrsService service_;
  std::unique_ptr<StandinServer> server_;
  std::unique_ptr<QvoStableClient> client_;
};

// --- Colour maps -------------------------------------------------------------

TEST_F(StableColorsSrs, InsertingSegmentsSendsTypeZeroNewIdsAndPresentColours) {
  const auto desc = insert(make<QVO3::NewColormapSubunit>(QVO3::NewColormapSubunit::Segments{
                               {{"low", 1.5, {0.25f, 0.5f, 1.0f}}, {"high", -2.0, {}}}}),
                           "");
  const auto request = sent<wire::CreateColormapRequest>();
  EXPECT_EQ(request.map_type(), wire::ColorMapTypeContinuous);
  // An all-zero colour and an empty expression are still sent.
  EXPECT_TRUE(request.has_nodata_color());
  EXPECT_EQ(request.matcher_case(), wire::CreateColormapRequest::kRegex);
  EXPECT_EQ(request.regex(), "");
  EXPECT_EQ(request.web_access_level(), wire::Partner);
  EXPECT_TRUE(request.nodata_is_transparent());
  ASSERT_EQ(request.segments_size(), 2);
  EXPECT_EQ(request.segments(0).id(), 0);
  EXPECT_EQ(request.segments(0).label(), "low");
  EXPECT_EQ(request.segments(0).to_value(), 1.5);
  EXPECT_EQ(request.segments(0).to_color().b(), 1.0f);
  EXPECT_EQ(request.segments(1).label(), "high");
  EXPECT_TRUE(request.segments(1).has_to_color());
  EXPECT_EQ(request.quanta_size(), 0);
  EXPECT_FALSE(request.has_constraint_infos());

  EXPECT_EQ(desc.name, "unit");
  EXPECT_TRUE(std::holds_alternative<QVO3::MapType::Continuous>(desc.map_type.value));
  EXPECT_EQ(desc.web_access_level, kPartner);
  EXPECT_EQ(desc.updated_at.milliseconds_since_unix_epoch,
            test::StableColorsSrsService::kUpdatedAtSeconds * 1000 + 123);
}

TEST_F(StableColorsSrs, TheContentDecidesTheMapTypeOfANewMap) {
  struct Case {
    QVO3::NewColormapSubunit content;
    wire::ColorMapType expected;
  };
  auto rgb = hex_constraint();
  rgb.color_column.value = QVO3::ColorColumn::Rgb{"r", "g", "b"};
  const std::vector<Case> cases = {
      {make<QVO3::NewColormapSubunit>(QVO3::NewColormapSubunit::Quanta{{{"a", "1", {}, 9}, {"b", "2", {}, -3}}}),
       wire::ColorMapTypeDiscrete},
      {constrained(make<QVO3::MapType>(QVO3::MapType::Continuous{}), rgb), wire::ColorMapTypeConstraintContinuous},
      {constrained(make<QVO3::MapType>(QVO3::MapType::Discrete{})), wire::ColorMapTypeConstraintDiscrete},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    insert(cases[i].content);
    const auto request = sent<wire::CreateColormapRequest>(i);
    EXPECT_EQ(request.map_type(), cases[i].expected) << i;
  }
  const auto quanta = sent<wire::CreateColormapRequest>(0);
  ASSERT_EQ(quanta.quanta_size(), 2);
  EXPECT_EQ(quanta.quanta(1).ordering(), -3);
  EXPECT_EQ(quanta.quanta(1).id(), 0);
  EXPECT_EQ(quanta.segments_size(), 0);
  const auto with_rgb = sent<wire::CreateColormapRequest>(1);
  EXPECT_EQ(with_rgb.segments_size() + with_rgb.quanta_size(), 0);
  EXPECT_EQ(with_rgb.constraint_infos().rgb_columns().color_g_column(), "g");
  const auto with_hex = sent<wire::CreateColormapRequest>(2);
  EXPECT_EQ(with_hex.constraint_infos().color_hex_column(), "hex");
  EXPECT_EQ(with_hex.constraint_infos().constraint_url(), 7);
  EXPECT_EQ(with_hex.constraint_infos().order_column(), "rank");
}

TEST_F(StableColorsSrs, AConstrainedMapOfUnknownKindIsRefusedOnInsertOnlyAndNothingIsSent) {
  const auto unknown = constrained(make<QVO3::MapType>(QVO3::MapType::Unknown{}));
  auto refused = client_->insert_colormap("m", {}, "x", kPartner, false, unknown);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Unexpected unknown map type as input");
  EXPECT_FALSE(refused.error().status());
  EXPECT_TRUE(server_->requests().empty());

  // An update sends no map type, so the kind is not looked at.
  const auto created = insert(make<QVO3::NewColormapSubunit>(QVO3::NewColormapSubunit::Segments{}));
  auto updated = client_->update_colormap(created.id, "renamed", {}, "y", kPartner, false, unknown);
  ASSERT_TRUE(updated) << updated.error().message();
  EXPECT_EQ(updated->name, "renamed");
  const auto request = sent<wire::UpdateColormapRequest>(1);
  EXPECT_EQ(request.id(), created.id);
  EXPECT_EQ(request.constraint_infos().color_hex_column(), "hex");
}

TEST_F(StableColorsSrs, ReadingAMapTakesTheListItsTypeNames) {
  struct Case {
    std::int32_t map_type;
    bool quanta;
    std::size_t subunit_index;
  };
  const std::vector<Case> cases = {{3, true, 1}, {1, true, 1}, {2, false, 0}, {0, false, 0}, {7, false, 0}};
  for (const auto& c : cases) {
    wire::GetColormapResponse response;
    *response.mutable_colormap() = wire_desc(c.map_type);
    auto* segment = response.add_segments();
    segment->set_id(11);
    segment->mutable_to_color()->set_g(0.75f);
    auto* quantum = response.add_quanta();
    quantum->set_id(12);
    quantum->mutable_color();
    server_->script("/QvoStableColorMapApi/GetColormap", Reply::message(StandinServer::bytes(response)));
    auto map = client_->get_colormap(5);
    ASSERT_TRUE(map) << map.error().message();
    ASSERT_EQ(map->subunit.value.index(), c.subunit_index) << c.map_type;
    if (c.quanta) {
      EXPECT_EQ(std::get<1>(map->subunit.value).quanta.at(0).id, 12);
    } else {
      EXPECT_EQ(std::get<0>(map->subunit.value).segments.at(0).to_color.g, 0.75f);
    }
    if (c.map_type == 7) {
      EXPECT_TRUE(std::holds_alternative<QVO3::MapType::Unknown>(map->colormap.map_type.value));
    }
    // Nanoseconds are cut to whole milliseconds, before 1970 too.
    EXPECT_EQ(map->colormap.updated_at.milliseconds_since_unix_epoch, -1000 + 999);
  }
  EXPECT_EQ(sent<wire::GetColormapRequest>().colormap_id(), 5);
}

TEST_F(StableColorsSrs, MapAnswersLackingWhatTheConversionNeedsAreFaults) {
  struct Case {
    std::function<void(wire::GetColormapResponse&)> spoil;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {[](auto& r) { r.clear_colormap(); }, "Field `colormap` is Some."},
      {[](auto& r) { r.mutable_colormap()->clear_nodata_color(); }, "nodata_color field is set"},
      {[](auto& r) { r.mutable_colormap()->clear_matcher(); }, "matcher field is set"},
      {[](auto& r) { r.mutable_colormap()->set_web_access_level(static_cast<wire::WebAccessLevel>(3)); }, "Bad value"},
      {[](auto& r) { r.mutable_colormap()->set_web_access_level(static_cast<wire::WebAccessLevel>(-1)); }, "Bad value"},
      {[](auto& r) { r.mutable_colormap()->clear_updated_at(); }, "Timestamp field is set"},
      {[](auto& r) { r.mutable_colormap()->mutable_updated_at()->set_seconds(std::int64_t{1} << 50); },
       "Out of bounds timestamp"},
      {[](auto& r) { r.add_segments(); }, "to_color field is set"},
      {[](auto& r) {
         r.mutable_colormap()->set_map_type(wire::ColorMapTypeDiscrete);
         r.add_quanta();
       },
       "color field is set"},
      {[](auto& r) { r.mutable_constraint_infos()->set_value_column("v"); }, "Field is set."},
  };
  for (const auto& c : cases) {
    wire::GetColormapResponse response;
    *response.mutable_colormap() = wire_desc(0);
    c.spoil(response);
    server_->script("/QvoStableColorMapApi/GetColormap", Reply::message(StandinServer::bytes(response)));
    EXPECT_EQ(fault_of([&] { static_cast<void>(client_->get_colormap(1)); }), c.fault);
  }
}

TEST_F(StableColorsSrs, AListingFailingAfterSomeMapsGivesTheErrorAlone) {
  Reply reply;
  reply.messages = {StandinServer::bytes(wire_desc(0)), StandinServer::bytes(wire_desc(1))};
  reply.status = net::into_status(net::NetworkError(net::NetworkErrorKind::ColormapNotFound), "gone");
  server_->script("/QvoStableColorMapApi/ListColormaps", reply);
  auto maps = client_->list_colormaps();
  ASSERT_FALSE(maps);
  EXPECT_EQ(maps.error().message(), "gone");
}

TEST_F(StableColorsSrs, MapsAreListedInTheServersOrder) {
  EXPECT_TRUE(client_->list_colormaps()->empty());
  const auto first = insert(make<QVO3::NewColormapSubunit>(QVO3::NewColormapSubunit::Segments{}));
  const auto second = insert(make<QVO3::NewColormapSubunit>(QVO3::NewColormapSubunit::Quanta{}));
  auto maps = client_->list_colormaps();
  ASSERT_TRUE(maps) << maps.error().message();
  EXPECT_EQ(*maps, (std::vector<QVO3::ColormapDesc>{first, second}));
}

// --- Dynamic colour scales ---------------------------------------------------

TEST_F(StableColorsSrs, ScaleRequestsCarryTheWireTypeEmptyListsAndASchemaText) {
  QVO3::ConstraintDynamicColorScaleInfo info;
  info.constraint_table_name = "t";
  info.color_columns.value = QVO3::ConstraintColorColumns::Rgba{"r", "g", "b", "a"};
  auto created = client_->insert_dynamic_colorscale("depth", QVO3::Color{1, 2, 3, 4},
                                                    make<QVO3::ScaleType>(QVO3::ScaleType::Continuous{}), "", true,
                                                    "none", kPartner, std::nullopt, std::nullopt, info);
  ASSERT_TRUE(created) << created.error().message();
  const auto request = sent<wire::CreateColorscaleRequest>();
  EXPECT_EQ(request.scale_type(), wire::ScaleTypeConstraintContinuous);
  EXPECT_EQ(request.matcher_case(), wire::CreateColorscaleRequest::kRegex);
  EXPECT_EQ(request.ndv_color().a(), 1.0f);
  EXPECT_EQ(request.ndv_color().b(), 4.0f);
  EXPECT_EQ(request.interval_dcv_size() + request.quantum_dcv_size(), 0);
  EXPECT_EQ(request.constraint_infos().constraint_schema_name(), "");
  EXPECT_EQ(request.constraint_infos().rgb_columns().color_a_column(), "a");
  EXPECT_TRUE(std::holds_alternative<QVO3::ScaleType::Continuous>(created->scale_type.value));

  // Read back: empty lists and an empty schema name are absent.
  auto read = client_->get_dynamic_colorscale(created->id);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_FALSE(read->interval_dcv);
  EXPECT_FALSE(read->quantum_dcv);
  ASSERT_TRUE(read->constraint_info);
  EXPECT_FALSE(read->constraint_info->constraint_schema_name);
  EXPECT_EQ(read->constraint_info->color_columns, info.color_columns);

  auto updated = client_->update_dynamic_colorscale(
      created->id, "depth", {}, make<QVO3::ScaleType>(QVO3::ScaleType::Discrete{}), "d.*", false, "", kPartner,
      std::vector<QVO3::NewDynamicColorValueInterval>{{"i", {0, 1, 0, 0}, 2.5}},
      std::vector<QVO3::NewDynamicColorValueQuantum>{{"q", {0, 0, 1, 0}, "v", -4}}, std::nullopt);
  ASSERT_TRUE(updated) << updated.error().message();
  const auto update = sent<wire::UpdateColorscaleRequest>(2);
  EXPECT_EQ(update.id(), created->id);
  EXPECT_EQ(update.scale_type(), wire::ScaleTypeDiscrete);
  ASSERT_EQ(update.interval_dcv_size(), 1);
  EXPECT_EQ(update.interval_dcv(0).id(), 0);
  EXPECT_TRUE(update.interval_dcv(0).has_color());
  ASSERT_EQ(update.quantum_dcv_size(), 1);
  EXPECT_EQ(update.quantum_dcv(0).order(), -4);
  EXPECT_FALSE(update.has_constraint_infos());
}

TEST_F(StableColorsSrs, AnUnknownScaleTypeIsRefusedBeforeAnythingIsSent) {
  const auto unknown = make<QVO3::ScaleType>(QVO3::ScaleType::Unknown{});
  auto inserted = client_->insert_dynamic_colorscale("s", {}, unknown, "r", false, "", kPartner, std::nullopt,
                                                     std::nullopt, std::nullopt);
  auto updated = client_->update_dynamic_colorscale(9, "s", {}, unknown, "r", false, "", kPartner, std::nullopt,
                                                    std::nullopt, QVO3::ConstraintDynamicColorScaleInfo{});
  for (const auto* outcome : {&inserted, &updated}) {
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error().message(), "Cannot accept an unknown scale as input");
  }
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(StableColorsSrs, ReadScalesMapTheirTypesAndMayLackAMatcher) {
  struct Case {
    std::int32_t wire_type;
    std::size_t index;
  };
  for (const Case& c : std::vector<Case>{{2, 0}, {3, 1}, {4, 2}, {7, 2}, {-1, 2}}) {
    wire::GetColorscaleResponse response;
    *response.mutable_dynamic_colorscale() = wire_scale();
    response.mutable_dynamic_colorscale()->set_scale_type(static_cast<wire::ColorScaleType>(c.wire_type));
    response.mutable_dynamic_colorscale()->clear_matcher();
    server_->script("/QvoStableDynamicColorScalesApi/GetColorscale", Reply::message(StandinServer::bytes(response)));
    auto scale = client_->get_dynamic_colorscale(1);
    ASSERT_TRUE(scale) << scale.error().message();
    EXPECT_EQ(scale->scale_type.value.index(), c.index) << c.wire_type;
    EXPECT_TRUE(std::holds_alternative<QVO3::ColorScaleMatcher::Unknown>(scale->matcher.value));
  }
  // The same scale without matcher in a listing is a fault.
  auto no_matcher = wire_scale();
  no_matcher.clear_matcher();
  Reply listing;
  listing.messages = {StandinServer::bytes(wire_scale()), StandinServer::bytes(no_matcher)};
  server_->script("/QvoStableDynamicColorScalesApi/ListColorscales", listing);
  EXPECT_EQ(fault_of([&] { static_cast<void>(client_->list_dynamic_colorscales()); }), "matcher field is set");
}

TEST_F(StableColorsSrs, ScaleAnswersLackingWhatTheConversionNeedsAreFaults) {
  struct Case {
    std::function<void(wire::GetColorscaleResponse&)> spoil;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {[](auto& r) { r.clear_dynamic_colorscale(); }, "Color scale is set"},
      // Checked before the scale's own members.
      {[](auto& r) {
         r.mutable_constraint_infos();
         r.mutable_dynamic_colorscale()->clear_ndv_color();
       },
       "`color_column` is set"},
      {[](auto& r) { r.add_interval_dcv(); }, "color field is set"},
      {[](auto& r) { r.add_quantum_dcv(); }, "color field is set"},
      {[](auto& r) { r.mutable_dynamic_colorscale()->clear_ndv_color(); }, "Ndv color is set"},
      {[](auto& r) { r.mutable_dynamic_colorscale()->set_access_level(static_cast<wire::WebAccessLevel>(3)); },
       "Bad value"},
  };
  for (const auto& c : cases) {
    wire::GetColorscaleResponse response;
    *response.mutable_dynamic_colorscale() = wire_scale();
    c.spoil(response);
    server_->script("/QvoStableDynamicColorScalesApi/GetColorscale", Reply::message(StandinServer::bytes(response)));
    EXPECT_EQ(fault_of([&] { static_cast<void>(client_->get_dynamic_colorscale(1)); }), c.fault);
  }
  // Answers of create, update and list: no-data colour, matcher, level.
  auto spoiled = wire_scale();
  spoiled.clear_ndv_color();
  spoiled.clear_matcher();
  server_->script("/QvoStableDynamicColorScalesApi/CreateColorscale", Reply::message(StandinServer::bytes(spoiled)));
  EXPECT_EQ(fault_of([&] {
              static_cast<void>(
                  client_->insert_dynamic_colorscale("s", {}, make<QVO3::ScaleType>(QVO3::ScaleType::Discrete{}), "r",
                                                     false, "", kPartner, std::nullopt, std::nullopt, std::nullopt));
            }),
            "ndv_color field is set");
}

// --- Query filters -----------------------------------------------------------

TEST_F(StableColorsSrs, QueryFiltersLoadWithTheirPartsAndSummariesKeepTheFlags) {
  wire::QueryFilter bare;
  bare.set_name("bare");
  bare.set_owner_id(-2);
  const auto bare_id = service_.add_query_filter(bare);

  wire::QueryFilter full;
  full.set_name("full");
  full.set_attribute_filter("");
  full.set_version_filter("v1");
  auto* area = full.mutable_spatial_filter();
  auto* ring = area->mutable_polygon()->add_polygons();
  ring->add_points()->set_x(1);
  ring->add_points()->set_y(2);
  area->mutable_polygon()->mutable_limitation()->set_z_max(9);
  area->mutable_selection_srs()->mutable_params()->mutable_epsg()->set_code(25832);
  area->mutable_selection_srs()->set_axis_mapping(wire::SrsAxisMapping_AUTHORITY_COMPLIANT);
  area->set_load_mode(wire::FULL);
  area->set_safe_area_width(3.5);
  const auto full_id = service_.add_query_filter(full);

  auto loaded = client_->load_query_filter(bare_id);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->owner_id, -2);
  EXPECT_FALSE(loaded->attribute_filter || loaded->fc_filter || loaded->version_filter || loaded->spatial_filter);

  loaded = client_->load_query_filter(full_id);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->attribute_filter, std::optional<std::string>(""));
  EXPECT_FALSE(loaded->fc_filter);
  EXPECT_EQ(loaded->version_filter, std::optional<std::string>("v1"));
  ASSERT_TRUE(loaded->spatial_filter);
  const auto& limiter = *loaded->spatial_filter;
  const auto& polygon = std::get<QVO3::XferBoxOrPolygon::Polygon>(limiter.bbox_or_polygon.value).value;
  EXPECT_EQ(polygon.polygon_option, make<QVO3::PolygonOptionXfer>(QVO3::PolygonOptionXfer::Id{-1}));
  EXPECT_EQ(polygon.z_min, std::optional<double>(0));
  EXPECT_EQ(polygon.z_max, std::optional<double>(9));
  EXPECT_EQ(polygon.polygons,
            (std::vector<std::vector<QVO3::Point_f64>>{{QVO3::Point_f64{1, 0, 0}, QVO3::Point_f64{0, 2, 0}}}));
  ASSERT_TRUE(limiter.requested_selection_srs);
  const auto& param =
      std::get<QVO3::RequestSrsVariantXfer::Param>(limiter.requested_selection_srs->variant.value).value;
  EXPECT_EQ(param.definition, "25832");
  EXPECT_TRUE(std::holds_alternative<QVO3::SrsTypeXfer::Epsg>(param.param_type.value));
  EXPECT_EQ(limiter.requested_selection_srs->axis_mapping,
            make<QVO3::SrsAxisMapping>(QVO3::SrsAxisMapping::AuthorityCompliant{}));
  EXPECT_EQ(limiter.load_mode, make<QVO3::GeometryLoadModeXfer>(QVO3::GeometryLoadModeXfer::Full{}));
  EXPECT_EQ(limiter.load_threshold,
            make<QVO3::GeometryLoadThresholdXfer>(QVO3::GeometryLoadThresholdXfer::Intersected{}));
  EXPECT_EQ(limiter.safe_area_width, std::optional<double>(3.5));

  auto summaries = client_->list_query_filter_summaries();
  ASSERT_TRUE(summaries) << summaries.error().message();
  ASSERT_EQ(summaries->size(), 2u);
  EXPECT_EQ((*summaries)[0].name, "bare");
  EXPECT_FALSE((*summaries)[0].has_spatial_filter);
  EXPECT_TRUE((*summaries)[1].has_attribute_filter);
  EXPECT_FALSE((*summaries)[1].has_fc_filter);
  EXPECT_TRUE((*summaries)[1].has_spatial_filter);
  EXPECT_TRUE((*summaries)[1].has_version_filter);
}

TEST_F(StableColorsSrs, AStoredSelectionWithoutItsShapeIsAFault) {
  struct Case {
    std::function<void(wire::AreaLimiter&)> spoil;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {[](auto& a) { a.set_safe_area_width(1); }, "Field `selection` should be set."},
      {[](auto& a) { a.mutable_bbox()->mutable_o(); }, "`u` is set"},
      {[](auto& a) {
         a.mutable_polygon();
         a.mutable_selection_srs();
       },
       "This field is always set"},
      {[](auto& a) {
         a.mutable_polygon();
         a.mutable_selection_srs()->mutable_params();
       },
       "We should not have a None here."},
  };
  for (const auto& c : cases) {
    wire::QueryFilter filter;
    c.spoil(*filter.mutable_spatial_filter());
    server_->script("/QvoStableQueryFilterApi/LoadQueryFilter", Reply::message(StandinServer::bytes(filter)));
    EXPECT_EQ(fault_of([&] { static_cast<void>(client_->load_query_filter(-1)); }), c.fault);
  }
  EXPECT_EQ(sent<wire::LoadQueryFilterRequest>().query_filter_id(), -1);
}

// --- Spatial references ------------------------------------------------------

TEST_F(StableColorsSrs, EpsgDefinitionsMustBeTheBareCode) {
  const auto epsg = make<QVO3::SrsTypeXfer>(QVO3::SrsTypeXfer::Epsg{});
  struct Case {
    std::string definition;
    std::optional<std::uint32_t> code;
  };
  const std::vector<Case> cases = {
      {"4326", 4326},
      {"+4326", 4326},
      {"04326", 4326},
      {"4294967295", 4294967295u},
      {"4294967296", {}},
      {"-4326", {}},
      {" 4326", {}},
      {"4326 ", {}},
      {"EPSG:4326", {}},
      {"", {}},
      {"+", {}},
      {"++4326", {}},
      {"99999999999999999999", {}},
  };
  std::size_t sent_count = 0;
  for (const auto& c : cases) {
    auto srs = client_->create_srs("n", epsg, c.definition, "EPSG", "c");
    if (!c.code) {
      ASSERT_FALSE(srs) << c.definition;
      EXPECT_EQ(srs.error().message(), "Passed EPSG code, but no code number");
      EXPECT_EQ(server_->requests().size(), sent_count) << c.definition;
      continue;
    }
    ASSERT_TRUE(srs) << c.definition << ": " << srs.error().message();
    const auto request = sent<wire::InsertSrsRequest>(sent_count++);
    EXPECT_EQ(request.params().format_case(), wire::SrsParams::kEpsg);
    EXPECT_EQ(request.params().epsg().code(), *c.code) << c.definition;
  }
}

TEST_F(StableColorsSrs, TextDefinitionsGoOutUnchangedAndReadBack) {
  struct Case {
    QVO3::SrsTypeXfer type;
    std::string definition;
    wire::SrsParams::FormatCase format;
  };
  const std::vector<Case> cases = {
      {make<QVO3::SrsTypeXfer>(QVO3::SrsTypeXfer::Proj4{}), "+proj=utm +zone=32", wire::SrsParams::kProj4},
      {make<QVO3::SrsTypeXfer>(QVO3::SrsTypeXfer::Wkt{}), "", wire::SrsParams::kWkt},
      {make<QVO3::SrsTypeXfer>(QVO3::SrsTypeXfer::Esri{}), "PROJCS[\"x\"]", wire::SrsParams::kEsri},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto created = client_->create_srs("name " + std::to_string(i), cases[i].type, cases[i].definition, "", "c");
    ASSERT_TRUE(created) << created.error().message();
    const auto request = sent<wire::InsertSrsRequest>(2 * i);
    ASSERT_EQ(request.params().format_case(), cases[i].format);
    EXPECT_TRUE(request.has_params());
    const auto& p = request.params();
    const std::string& text = p.has_proj4() ? p.proj4().format() : p.has_wkt() ? p.wkt().format() : p.esri().format();
    EXPECT_EQ(text, cases[i].definition);
    EXPECT_EQ(request.name(), "name " + std::to_string(i));
    EXPECT_EQ(request.code_type(), "");
    EXPECT_FALSE(created->prefer_authority_definition);
    auto read = client_->get_srs_by_id(created->definition.id);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, *created);
  }
  auto all = client_->list_srs();
  ASSERT_TRUE(all) << all.error().message();
  EXPECT_EQ(all->size(), 3u);
}

TEST_F(StableColorsSrs, CoreCallersSeeTheAuthorityFlag) {
  const auto stored = [](std::int32_t id, bool prefer_authority) {
    wire::SrsDefinition srs;
    srs.set_id(id);
    srs.set_name("WGS 84");
    srs.set_proj_4_param("+proj=longlat +datum=WGS84 +no_defs");
    srs.set_code_type("EPSG");
    srs.set_code_name("4326");
    srs.set_prefer_authority_definition(prefer_authority);
    return srs;
  };
  service_.add_srs(stored(41, true));
  service_.add_srs(stored(42, false));
  const QVO3::SrsDefinitionXfer fields{41, "WGS 84", "+proj=longlat +datum=WGS84 +no_defs", "EPSG", "4326"};

  auto read = client_->get_srs_by_id(41);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, (net::StoredSrs{fields, true}));
  auto all = client_->list_srs();
  ASSERT_TRUE(all) << all.error().message();
  QVO3::SrsDefinitionXfer second = fields;
  second.id = 42;
  EXPECT_EQ(*all, (std::vector<net::StoredSrs>{{fields, true}, {second, false}}));
  // The stand-in server stores a reference made from an EPSG code with the
  // flag set, as the server does.
  auto created = client_->create_srs("n", make<QVO3::SrsTypeXfer>(QVO3::SrsTypeXfer::Epsg{}), "4326", "EPSG", "4326");
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_TRUE(created->prefer_authority_definition);
  EXPECT_EQ(created->definition.proj_4_param, "+init=epsg:4326");
}

TEST_F(StableColorsSrs, AnUnknownSrsIsTheServersError) {
  EXPECT_TRUE(client_->list_srs()->empty());
  auto srs = client_->get_srs_by_id(-7);
  ASSERT_FALSE(srs);
  ASSERT_TRUE(srs.error().status());
  EXPECT_EQ(net::from_status(*srs.error().status()).kind(), net::NetworkErrorKind::SrsNotFound);
  EXPECT_EQ(sent<wire::GetSrsRequest>(1).id(), -7);
}

}  // namespace
}  // namespace qvo::client
