// The exported entries of the stable colour maps, colour scales, query
// filters and spatial references, called as a C caller calls them: each
// argument encoded alone, the result buffer decoded and released.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/colors.h"
#include "bridge/query_filters.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"
#include "core/client/qvo_stable_client.h"
#include "core/exports/c_handles.h"
#include "core/exports/qvo_api.h"
#include "tests/core/exports/entry_calls.h"
#include "tests/standin/stable_colors_srs_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::exports {
namespace {

using namespace test::entries;
using test::StandinServer;

const QVO3::WebAccessLevelXfer kPublic = make<QVO3::WebAccessLevelXfer>(QVO3::WebAccessLevelXfer::Public{});
const QVO3::WebAccessLevelXfer kPrivate = make<QVO3::WebAccessLevelXfer>(QVO3::WebAccessLevelXfer::Private{});
using Intervals = std::optional<std::vector<QVO3::NewDynamicColorValueInterval>>;
using Quanta = std::optional<std::vector<QVO3::NewDynamicColorValueQuantum>>;
using ScaleConstraint = std::optional<QVO3::ConstraintDynamicColorScaleInfo>;

class StableColorSrsEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StandinServer::start();
    service_.install(*server_);
    auto handle = client::Handle::try_new();
    ASSERT_TRUE(handle);
    client_ = std::make_unique<client::QvoStableClient>(
        client::QvoStableClient::create(std::move(*handle), "ada", "pw", test::make_test_channel(*server_)));
  }
  ::QvoStableClient* c() { return to_c(client_.get()); }

  test::StableColorsSrsService service_;
  std::unique_ptr<StandinServer> server_;
  std::unique_ptr<client::QvoStableClient> client_;
};

TEST_F(StableColorSrsEntries, AContinuousColourMapReadsBackAsStored) {
  const std::vector<QVO3::NewColormapSegment> segments = {{"sand", 10.0, {0.9f, 0.8f, 0.1f}},
                                                          {"clay", 25.5, {0.2f, 0.3f, 0.4f}}};
  const auto content = make<QVO3::NewColormapSubunit>(QVO3::NewColormapSubunit::Segments{segments});
  const auto desc =
      ok(call<QVO3::ColormapDesc>(ziruz_insert_colormap, c(), std::string("unit"), QVO3::ColorNoAlpha{1, 0, 0},
                                  std::string("unit"), kPrivate, true, content));
  EXPECT_EQ(desc.name, "unit");
  EXPECT_EQ(desc.matcher, make<QVO3::ColormapMatcher>(QVO3::ColormapMatcher::Regex{"unit"}));
  EXPECT_EQ(desc.nodata_color, (QVO3::ColorNoAlpha{1, 0, 0}));
  EXPECT_EQ(desc.web_access_level, kPrivate);
  EXPECT_TRUE(desc.nodata_is_transparent);
  EXPECT_TRUE(std::holds_alternative<QVO3::MapType::Continuous>(desc.map_type.value));

  const auto map = ok(call<QVO3::ColormapComplete>(ziruz_get_colormap, c(), desc.id));
  EXPECT_EQ(map.colormap, desc);
  const auto& read = std::get<QVO3::ColormapSubunit::Segments>(map.subunit.value);
  ASSERT_EQ(read.segments.size(), 2u);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    EXPECT_NE(read.segments[i].id, 0);
    EXPECT_EQ(read.segments[i].label, segments[i].label);
    EXPECT_EQ(read.segments[i].to_value, segments[i].to_value);
    EXPECT_EQ(read.segments[i].to_color, segments[i].to_color);
  }
  EXPECT_FALSE(read.constraint_info);

  EXPECT_EQ(ok(call<std::vector<QVO3::ColormapDesc>>(ziruz_list_colormaps, c())),
            std::vector<QVO3::ColormapDesc>{desc});
}

TEST_F(StableColorSrsEntries, ADiscreteColourMapReadsBackAndUpdates) {
  const auto quanta = make<QVO3::NewColormapSubunit>(
      QVO3::NewColormapSubunit::Quanta{{{"granite", "G1", {0.5f, 0.5f, 0.5f}, 2}, {"basalt", "B7", {}, 1}}});
  const auto desc = ok(call<QVO3::ColormapDesc>(ziruz_insert_colormap, c(), std::string("rocks"), QVO3::ColorNoAlpha{},
                                                std::string("rock.*"), kPublic, false, quanta));
  EXPECT_TRUE(std::holds_alternative<QVO3::MapType::Discrete>(desc.map_type.value));

  auto map = ok(call<QVO3::ColormapComplete>(ziruz_get_colormap, c(), desc.id));
  auto read = std::get<QVO3::ColormapSubunit::Quanta>(map.subunit.value).quanta;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].label, "granite");
  EXPECT_EQ(read[0].value, "G1");
  EXPECT_EQ(read[0].color, (QVO3::ColorNoAlpha{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(read[0].ordering, 2);
  EXPECT_EQ(read[1].value, "B7");

  const auto replaced = make<QVO3::NewColormapSubunit>(QVO3::NewColormapSubunit::Quanta{{{"chalk", "C", {}, 5}}});
  const auto updated = ok(call<QVO3::ColormapDesc>(ziruz_update_colormap, c(), desc.id, std::string("stones"),
                                                   QVO3::ColorNoAlpha{}, std::string(""), kPrivate, true, replaced));
  EXPECT_EQ(updated.id, desc.id);
  EXPECT_EQ(updated.name, "stones");
  EXPECT_EQ(updated.matcher, make<QVO3::ColormapMatcher>(QVO3::ColormapMatcher::Regex{""}));
  map = ok(call<QVO3::ColormapComplete>(ziruz_get_colormap, c(), desc.id));
  read = std::get<QVO3::ColormapSubunit::Quanta>(map.subunit.value).quanta;
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].label, "chalk");
}

TEST_F(StableColorSrsEntries, ADynamicColourScaleReadsBackAndUpdates) {
  QVO3::ConstraintDynamicColorScaleInfo constraint;
  constraint.constraint_table_name = "units";
  constraint.constraint_schema_name = "geo";
  constraint.constraint_url = 3;
  constraint.value_column = "v";
  constraint.color_columns.value = QVO3::ConstraintColorColumns::Hex{"colour"};
  constraint.label_column = "l";
  constraint.order_column = "o";
  const Intervals intervals =
      std::vector<QVO3::NewDynamicColorValueInterval>{{"shallow", {1, 0, 0, 1}, 100}, {"deep", {0.5f, 1, 0, 0}, 900}};
  const Quanta quanta = std::vector<QVO3::NewDynamicColorValueQuantum>{{"one", {1, 1, 1, 1}, "1", 7}};
  const QVO3::Color ndv{255, 1, 2, 3};
  const auto scale = ok(call<QVO3::DynamicColorScale>(ziruz_insert_dynamic_colorscale, c(), std::string("depth"), ndv,
                                                      make<QVO3::ScaleType>(QVO3::ScaleType::Continuous{}),
                                                      std::string("depth.*"), true, std::string("no data"), kPrivate,
                                                      intervals, quanta, ScaleConstraint(constraint)));
  EXPECT_EQ(scale.label, "depth");
  EXPECT_EQ(scale.ndv_color, ndv);
  EXPECT_TRUE(std::holds_alternative<QVO3::ScaleType::Continuous>(scale.scale_type.value));
  EXPECT_EQ(scale.matcher, make<QVO3::ColorScaleMatcher>(QVO3::ColorScaleMatcher::Regex{"depth.*"}));
  EXPECT_TRUE(scale.ndv_color_dominates);
  EXPECT_EQ(scale.ndv_label, "no data");
  EXPECT_EQ(scale.access_level, kPrivate);

  auto full = ok(call<QVO3::DynamicColorScaleComplete>(ziruz_get_dynamic_colorscale, c(), scale.id));
  EXPECT_EQ(full.id, scale.id);
  EXPECT_EQ(full.label, scale.label);
  EXPECT_EQ(full.ndv_color, ndv);
  EXPECT_EQ(full.constraint_info, ScaleConstraint(constraint));
  ASSERT_TRUE(full.interval_dcv);
  ASSERT_EQ(full.interval_dcv->size(), 2u);
  EXPECT_EQ((*full.interval_dcv)[1].label, "deep");
  EXPECT_EQ((*full.interval_dcv)[1].color, (QVO3::Color{0.5f, 1, 0, 0}));
  EXPECT_EQ((*full.interval_dcv)[1].to_value, 900);
  ASSERT_TRUE(full.quantum_dcv);
  ASSERT_EQ(full.quantum_dcv->size(), 1u);
  EXPECT_EQ((*full.quantum_dcv)[0].value, "1");
  EXPECT_EQ((*full.quantum_dcv)[0].order, 7);

  const auto updated = ok(
      call<QVO3::DynamicColorScale>(ziruz_update_dynamic_colorscale, c(), scale.id, std::string("depth 2"),
                                    QVO3::Color{}, make<QVO3::ScaleType>(QVO3::ScaleType::Discrete{}), std::string(""),
                                    false, std::string(""), kPublic, Intervals(), Quanta(), ScaleConstraint()));
  EXPECT_EQ(updated.id, scale.id);
  EXPECT_EQ(updated.label, "depth 2");
  EXPECT_TRUE(std::holds_alternative<QVO3::ScaleType::Discrete>(updated.scale_type.value));
  full = ok(call<QVO3::DynamicColorScaleComplete>(ziruz_get_dynamic_colorscale, c(), scale.id));
  EXPECT_FALSE(full.interval_dcv);
  EXPECT_FALSE(full.quantum_dcv);
  EXPECT_FALSE(full.constraint_info);

  EXPECT_EQ(ok(call<std::vector<QVO3::DynamicColorScale>>(ziruz_list_dynamic_colorscales, c())),
            std::vector<QVO3::DynamicColorScale>{updated});
}

TEST_F(StableColorSrsEntries, ASpatialReferenceCreatedFromAnEpsgCodeReadsBack) {
  const auto created = ok(call<QVO3::SrsDefinitionXfer>(
      ziruz_create_srs, c(), std::string("ETRS89 / UTM zone 32N"), make<QVO3::SrsTypeXfer>(QVO3::SrsTypeXfer::Epsg{}),
      std::string("+25832"), std::string("EPSG"), std::string("25832")));
  EXPECT_EQ(created.name, "ETRS89 / UTM zone 32N");
  EXPECT_EQ(created.proj_4_param, "+init=epsg:25832");
  EXPECT_EQ(created.code_type, "EPSG");
  EXPECT_EQ(created.code_name, "25832");
  const auto request = StandinServer::parse<wire::InsertSrsRequest>(server_->wait_for_requests(1).at(0).messages.at(0));
  EXPECT_EQ(request.params().epsg().code(), 25832u);

  EXPECT_EQ(ok(call<QVO3::SrsDefinitionXfer>(ziruz_get_srs_by_id, c(), created.id)), created);
  EXPECT_EQ(ok(call<std::vector<QVO3::SrsDefinitionXfer>>(ziruz_list_srs, c())),
            std::vector<QVO3::SrsDefinitionXfer>{created});

  const auto unknown = err(call<QVO3::SrsDefinitionXfer>(ziruz_get_srs_by_id, c(), created.id + 1));
  EXPECT_EQ(unknown.error_kind.value.index(), 10u);  // SrsNotFound
}

TEST_F(StableColorSrsEntries, AStoredReferenceGoesOutAsItsFiveFieldsWithoutTheAuthorityFlag) {
  wire::SrsDefinition stored;
  stored.set_id(4326);
  stored.set_name("WGS 84");
  stored.set_proj_4_param("+proj=longlat");
  stored.set_code_type("EPSG");
  stored.set_code_name("4326");
  stored.set_prefer_authority_definition(true);
  service_.add_srs(stored);
  // Ok, the id (i32), then four texts each behind its u64 length; nothing
  // stands for the flag.
  const auto text = [](std::uint8_t length, const char* bytes) {
    Bytes out = {length, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), bytes, bytes + length);
    return out;
  };
  Bytes record = {0, 0, 0, 0, 0xE6, 0x10, 0, 0};
  for (const Bytes& field : {text(6, "WGS 84"), text(13, "+proj=longlat"), text(4, "EPSG"), text(4, "4326")}) {
    record.insert(record.end(), field.begin(), field.end());
  }

  const Bytes id = arg(std::int32_t{4326});
  std::uint8_t* out = nullptr;
  std::uint64_t length = ziruz_get_srs_by_id(c(), id.data(), id.size(), &out);
  EXPECT_EQ(Bytes(out, out + length), record);
  ziruz_free_byte_buffer(out, length);

  // A list of one: Ok, the count (u64), the same record.
  Bytes list = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  list.insert(list.end(), record.begin() + 4, record.end());
  length = ziruz_list_srs(c(), &out);
  EXPECT_EQ(Bytes(out, out + length), list);
  ziruz_free_byte_buffer(out, length);
}

TEST_F(StableColorSrsEntries, RefusedInputsAreReportedAndNothingIsSent) {
  const auto unknown_scale = make<QVO3::ScaleType>(QVO3::ScaleType::Unknown{});
  const auto epsg = make<QVO3::SrsTypeXfer>(QVO3::SrsTypeXfer::Epsg{});
  const auto unknown_map = make<QVO3::NewColormapSubunit>(QVO3::NewColormapSubunit::ConstraintInfo{
      QVO3::CompleteConstraintColormapInfo{{}, make<QVO3::MapType>(QVO3::MapType::Unknown{})}});
  struct Case {
    const char* what;
    QVO3::SerializableError error;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"constrained map of unknown kind",
       err(call<QVO3::ColormapDesc>(ziruz_insert_colormap, c(), std::string("m"), QVO3::ColorNoAlpha{},
                                    std::string("m"), kPublic, false, unknown_map)),
       "Unexpected unknown map type as input"},
      {"new scale of unknown type",
       err(call<QVO3::DynamicColorScale>(ziruz_insert_dynamic_colorscale, c(), std::string("s"), QVO3::Color{},
                                         unknown_scale, std::string("s"), false, std::string(""), kPublic, Intervals(),
                                         Quanta(), ScaleConstraint())),
       "Cannot accept an unknown scale as input"},
      {"updated scale of unknown type",
       err(call<QVO3::DynamicColorScale>(ziruz_update_dynamic_colorscale, c(), std::int64_t{1}, std::string("s"),
                                         QVO3::Color{}, unknown_scale, std::string("s"), false, std::string(""),
                                         kPublic, Intervals(), Quanta(), ScaleConstraint())),
       "Cannot accept an unknown scale as input"},
      {"EPSG code with its authority",
       err(call<QVO3::SrsDefinitionXfer>(ziruz_create_srs, c(), std::string("n"), epsg, std::string("EPSG:4326"),
                                         std::string("EPSG"), std::string("4326"))),
       "Passed EPSG code, but no code number"},
      {"EPSG code above 32 bits",
       err(call<QVO3::SrsDefinitionXfer>(ziruz_create_srs, c(), std::string("n"), epsg, std::string("4294967296"),
                                         std::string(""), std::string(""))),
       "Passed EPSG code, but no code number"},
  };
  for (const auto& cs : cases) {
    EXPECT_EQ(cs.error.message, cs.message) << cs.what;
    EXPECT_EQ(cs.error.error_kind.value.index(), 0u) << cs.what;  // Internal
  }
  // A scale type index beyond Unknown does not even decode.
  const auto undecodable = err(call<QVO3::DynamicColorScale>(
      ziruz_insert_dynamic_colorscale, c(), std::string("s"), QVO3::Color{}, Bytes{3, 0, 0, 0}, std::string("s"), false,
      std::string(""), kPublic, Intervals(), Quanta(), ScaleConstraint()));
  EXPECT_EQ(undecodable.message.rfind("Xcodec decode Error: ", 0), 0u) << undecodable.message;
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(StableColorSrsEntries, AnswersMissingRequiredPartsArePanics) {
  server_->script("/QvoStableColorMapApi/GetColormap",
                  StandinServer::Reply::message(StandinServer::bytes(wire::GetColormapResponse())));
  EXPECT_EQ(err(call<QVO3::ColormapComplete>(ziruz_get_colormap, c(), std::int64_t{1})).message,
            "Panic: 'Field `colormap` is Some.'");
  server_->script("/QvoStableDynamicColorScalesApi/GetColorscale",
                  StandinServer::Reply::message(StandinServer::bytes(wire::GetColorscaleResponse())));
  const auto scale = err(call<QVO3::DynamicColorScaleComplete>(ziruz_get_dynamic_colorscale, c(), std::int64_t{1}));
  EXPECT_EQ(scale.message, "Panic: 'Color scale is set'");
  EXPECT_EQ(scale.error_kind.value.index(), 0u);
}

TEST_F(StableColorSrsEntries, QueryFiltersAreListedAndLoaded) {
  wire::QueryFilter filter;
  filter.set_name("north");
  filter.set_owner_id(4);
  filter.set_fc_filter("fc = 1");
  filter.mutable_spatial_filter()->mutable_bbox()->mutable_o()->set_x(1);
  filter.mutable_spatial_filter()->mutable_bbox()->mutable_u();
  filter.mutable_spatial_filter()->mutable_bbox()->mutable_v();
  filter.mutable_spatial_filter()->mutable_bbox()->mutable_w()->set_z(2);
  const auto id = service_.add_query_filter(filter);

  const auto summaries = ok(call<std::vector<QVO3::QueryFilterSummaryXfer>>(ziruz_list_query_filter_summaries, c()));
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].id, id);
  EXPECT_TRUE(summaries[0].has_fc_filter && summaries[0].has_spatial_filter);
  EXPECT_FALSE(summaries[0].has_attribute_filter || summaries[0].has_version_filter);

  const auto loaded = ok(call<QVO3::QueryFilterXfer>(ziruz_load_query_filter, c(), id));
  EXPECT_EQ(loaded.name, "north");
  EXPECT_EQ(loaded.fc_filter, std::optional<std::string>("fc = 1"));
  ASSERT_TRUE(loaded.spatial_filter);
  const auto& box = std::get<QVO3::XferBoxOrPolygon::Box>(loaded.spatial_filter->bbox_or_polygon.value).value;
  EXPECT_EQ(box.o, (QVO3::Point_f64{1, 0, 0}));
  EXPECT_EQ(box.w, (QVO3::Point_f64{0, 0, 2}));
  EXPECT_FALSE(loaded.spatial_filter->requested_selection_srs);
}

TEST_F(StableColorSrsEntries, EmptyListingsAreAnOkWithACountOfZero) {
  const Bytes empty = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (auto entry :
       {ziruz_list_colormaps, ziruz_list_dynamic_colorscales, ziruz_list_query_filter_summaries, ziruz_list_srs}) {
    std::uint8_t* out = nullptr;
    const auto length = entry(c(), &out);
    EXPECT_EQ(Bytes(out, out + length), empty);
    ziruz_free_byte_buffer(out, length);
  }
}

}  // namespace
}  // namespace qvo::exports
