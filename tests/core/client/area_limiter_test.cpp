// Spatial selections both ways between the caller's records and the wire,
// the polygon given by feature id against the stand-in server, and the SFS
// download that carries a selection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/client/area_limiter.h"
#include "core/client/connect.h"
#include "core/base/conversion_fault.h"
#include "core/client/qvo_stable_client.h"
#include "tests/standin/stable_features_service.h"
#include "tests/standin/standin_server.h"

namespace qvo::client {
namespace {

using test::StandinServer;
using Ring3 = std::vector<QVO3::Point_f64>;
using Ring2 = std::vector<QVO3::Point2_f64>;

constexpr const char* kDownloadPath = "/QvoStableFeatureApi/DownloadFeatureAsSfs";

QVO3::BoundingBox box() { return QVO3::BoundingBox{{1, 2, 3}, {4, 0, 0}, {0, 5, 0}, {0, 0, 6}}; }

wire::BoundingBox wire_box() {
  wire::BoundingBox out;
  auto set = [](wire::Point* p, double x, double y, double z) {
    p->set_x(x);
    p->set_y(y);
    p->set_z(z);
  };
  set(out.mutable_o(), 1, 2, 3);
  set(out.mutable_u(), 4, 0, 0);
  set(out.mutable_v(), 0, 5, 0);
  set(out.mutable_w(), 0, 0, 6);
  return out;
}

QVO3::PolygonXfer polygon(QVO3::PolygonOptionXfer::Variant option, std::vector<Ring3> rings,
                          std::optional<double> z_min = {}, std::optional<double> z_max = {}) {
  QVO3::PolygonXfer out;
  out.polygon_option.value = std::move(option);
  out.z_min = z_min;
  out.z_max = z_max;
  out.polygons = std::move(rings);
  return out;
}

QVO3::AreaLimiterXfer limiter_of(QVO3::PolygonXfer p) {
  QVO3::AreaLimiterXfer out;
  out.bbox_or_polygon.value = QVO3::XferBoxOrPolygon::Polygon{std::move(p)};
  return out;
}

QVO3::RequestSrsXfer srs_id(std::int32_t id) {
  QVO3::RequestSrsXfer out;
  out.variant.value = QVO3::RequestSrsVariantXfer::DbId{id};
  return out;
}

QVO3::RequestSrsXfer epsg(std::string code) {
  QVO3::RequestSrsXfer out;
  QVO3::RequestSrsParamXfer param;
  param.param_type.value = QVO3::SrsTypeXfer::Epsg{};
  param.definition = std::move(code);
  out.variant.value = QVO3::RequestSrsVariantXfer::Param{param};
  return out;
}

QVO3::PolygonOptionXfer::File file_option(QVO3::Fileformat::Variant format) {
  QVO3::FileParamsXfer file;
  file.file_name = "outline.dat";
  file.file_path = "/nonexistent/area-limiter-test";
  file.file_format.value = format;
  return QVO3::PolygonOptionXfer::File{file};
}

wire::Polygon2 wire_ring(const std::vector<std::pair<double, double>>& points) {
  wire::Polygon2 out;
  for (const auto& [x, y] : points) {
    auto* p = out.add_points();
    p->set_x(x);
    p->set_y(y);
  }
  return out;
}

class AreaLimiter : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.install(*server_);
    ConnectArguments a;
    a.host = "127.0.0.1";
    a.port = static_cast<std::uint16_t>(server_->port());
    a.user_name = "ada";
    a.password = "pw";
    a.ca_path = test::Pki::shared().ca_file.string();
    a.setup_logging = false;
    auto connected = connect_owned<QvoStableClient>(a);
    ASSERT_TRUE(connected) << connected.error().message();
    client_.emplace(std::move(*connected));
    server_->clear_requests();
  }

  std::vector<wire::DownloadFeatureAsSfsRequest> downloads() {
    std::vector<wire::DownloadFeatureAsSfsRequest> out;
    for (const auto& r : server_->requests()) {
      if (r.path == kDownloadPath)
        out.push_back(StandinServer::parse<wire::DownloadFeatureAsSfsRequest>(r.messages.front()));
    }
    return out;
  }

  std::unique_ptr<StandinServer> server_ = StandinServer::start();
  test::StableFeaturesService service_;
  std::optional<QvoStableClient> client_;
};

TEST_F(AreaLimiter, SelectionsGivenByCoordinatesGoOutWithoutAnyRequest) {
  struct Case {
    const char* name;
    QVO3::AreaLimiterXfer limiter;
    wire::AreaLimiter expected;
  };
  std::vector<Case> cases;
  {
    Case c{"box with reference and all options", {}, {}};
    c.limiter.bbox_or_polygon.value = QVO3::XferBoxOrPolygon::Box{box()};
    c.limiter.requested_selection_srs = srs_id(31467);
    c.limiter.load_mode = QVO3::GeometryLoadModeXfer{QVO3::GeometryLoadModeXfer::Full{}};
    c.limiter.load_threshold = QVO3::GeometryLoadThresholdXfer{QVO3::GeometryLoadThresholdXfer::Contained{}};
    c.limiter.safe_area_width = 2.5;
    c.limiter.load_primitives_touching_selection = true;
    *c.expected.mutable_bbox() = wire_box();
    c.expected.mutable_selection_srs()->set_srs_id(31467);
    c.expected.set_load_mode(wire::FULL);
    c.expected.set_load_threshold(wire::CONTAINED);
    c.expected.set_safe_area_width(2.5);
    c.expected.set_load_primitives_touching_selection(true);
    cases.push_back(c);
  }
  {
    Case c{"default box, partial and intersected", {}, {}};
    c.limiter.load_mode = QVO3::GeometryLoadModeXfer{QVO3::GeometryLoadModeXfer::Partial{}};
    c.limiter.load_threshold = QVO3::GeometryLoadThresholdXfer{QVO3::GeometryLoadThresholdXfer::Intersected{}};
    *c.expected.mutable_bbox() = wire::BoundingBox();
    for (auto* p : {c.expected.mutable_bbox()->mutable_o(), c.expected.mutable_bbox()->mutable_u(),
                    c.expected.mutable_bbox()->mutable_v(), c.expected.mutable_bbox()->mutable_w()}) {
      p->set_x(0);
    }
    cases.push_back(c);
  }
  {
    // Rings win over the feature id: nothing is downloaded. Only z_min: no
    // height limitation.
    Case c{"open ring beside an id",
           limiter_of(polygon(QVO3::PolygonOptionXfer::Id{9}, {{{0, 0, 5}, {1, 0, 5}, {1, 1, 5}}}, 1.0)),
           {}};
    *c.expected.mutable_polygon()->add_polygons() = wire_ring({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    cases.push_back(c);
  }
  {
    // Rings win over the file, which is never opened.
    Case c{"closed rings beside a file, both heights",
           limiter_of(polygon(file_option(QVO3::Fileformat::CSV{}),
                              {{{0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {0, 0, 9}}, {}, {{7, 7, 0}}}, -10.0, 10.0)),
           {}};
    c.expected.mutable_polygon()->mutable_limitation()->set_z_min(-10);
    c.expected.mutable_polygon()->mutable_limitation()->set_z_max(10);
    *c.expected.mutable_polygon()->add_polygons() = wire_ring({{0, 0}, {2, 0}, {0, 2}, {0, 0}});
    *c.expected.mutable_polygon()->add_polygons() = wire_ring({});
    *c.expected.mutable_polygon()->add_polygons() = wire_ring({{7, 7}});
    cases.push_back(c);
  }
  for (const auto& c : cases) {
    const auto before = c.limiter;
    auto converted = get_area_limiter(*client_, c.limiter);
    ASSERT_TRUE(converted) << c.name << ": " << converted.error().message();
    EXPECT_EQ(converted->ShortDebugString(), c.expected.ShortDebugString()) << c.name;
    EXPECT_EQ(converted->SerializeAsString(), c.expected.SerializeAsString()) << c.name;
    EXPECT_EQ(c.limiter, before) << c.name;
  }
  EXPECT_TRUE(server_->requests().empty());
}

TEST(AreaLimiterRings, AreClosedUnlessLastMatchesFirst) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Ring2 ring;
    std::size_t size;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 0},
      {"one point", {{3, 4}}, 1},
      {"open", {{0, 0}, {1, 0}, {1, 1}}, 4},
      {"closed", {{0, 0}, {1, 0}, {0, 0}}, 3},
      {"differs in y only", {{0, 0}, {0, 1}}, 3},
      {"NaN never matches", {{nan, 0}, {1, 0}, {nan, 0}}, 4},
  };
  for (auto c : cases) {
    const auto first = c.ring.empty() ? QVO3::Point2_f64{} : c.ring.front();
    close_ring(c.ring);
    ASSERT_EQ(c.ring.size(), c.size) << c.name;
    if (c.size > 0 && !std::isnan(first.x)) {
      EXPECT_EQ(c.ring.back(), first) << c.name;
    }
  }
}

TEST(AreaLimiterPolygon, ToTheWireKeepsRingsOpenAndDropsTheOrigin) {
  const auto p = polygon(QVO3::PolygonOptionXfer::Id{4}, {{{0, 0, 3}, {1, 0, 3}, {1, 1, 3}}}, 2.0);
  const auto out = polygon_to_wire(p);
  EXPECT_FALSE(out.has_limitation());
  ASSERT_EQ(out.polygons_size(), 1);
  EXPECT_EQ(out.polygons(0).points_size(), 3);
  // Back from the wire: origin id -1, z 0, no heights.
  const auto back = polygon_from_wire(out);
  EXPECT_EQ(back, polygon(QVO3::PolygonOptionXfer::Id{-1}, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}));
}

TEST(AreaLimiterFromWire, ReadsEverySelectionAndSetsBothEnumerations) {
  struct Case {
    const char* name;
    wire::AreaLimiter limiter;
    QVO3::AreaLimiterXfer expected;
  };
  std::vector<Case> cases;
  {
    Case c{"box with an EPSG reference", {}, {}};
    *c.limiter.mutable_bbox() = wire_box();
    c.limiter.mutable_selection_srs()->mutable_params()->mutable_epsg()->set_code(4326);
    c.limiter.mutable_selection_srs()->set_axis_mapping(wire::SrsAxisMapping_AUTHORITY_COMPLIANT);
    c.limiter.set_load_mode(wire::FULL);
    c.limiter.set_load_threshold(wire::CONTAINED);
    c.limiter.set_safe_area_width(0.0);
    c.limiter.set_load_primitives_touching_selection(true);
    c.expected.bbox_or_polygon.value = QVO3::XferBoxOrPolygon::Box{box()};
    c.expected.requested_selection_srs = epsg("4326");
    c.expected.requested_selection_srs->axis_mapping = QVO3::SrsAxisMapping{QVO3::SrsAxisMapping::AuthorityCompliant{}};
    c.expected.load_mode = QVO3::GeometryLoadModeXfer{QVO3::GeometryLoadModeXfer::Full{}};
    c.expected.load_threshold = QVO3::GeometryLoadThresholdXfer{QVO3::GeometryLoadThresholdXfer::Contained{}};
    c.expected.safe_area_width = 0.0;
    c.expected.load_primitives_touching_selection = true;
    cases.push_back(c);
  }
  {
    Case c{"polygon with heights, unknown enumeration numbers", {}, {}};
    c.limiter.mutable_polygon()->mutable_limitation()->set_z_min(-1);
    c.limiter.mutable_polygon()->mutable_limitation()->set_z_max(0);
    *c.limiter.mutable_polygon()->add_polygons() = wire_ring({{0, 0}, {3, 0}, {0, 3}});
    c.limiter.set_load_mode(static_cast<wire::GeometryLoadMode>(7));
    c.limiter.set_load_threshold(static_cast<wire::GeometryLoadThreshold>(2));
    c.expected = limiter_of(polygon(QVO3::PolygonOptionXfer::Id{-1}, {{{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}}, -1.0, 0.0));
    c.expected.load_mode = QVO3::GeometryLoadModeXfer{QVO3::GeometryLoadModeXfer::Partial{}};
    c.expected.load_threshold = QVO3::GeometryLoadThresholdXfer{QVO3::GeometryLoadThresholdXfer::Intersected{}};
    cases.push_back(c);
  }
  {
    Case c{"polygon without heights, reference by id", {}, {}};
    c.limiter.mutable_polygon();
    c.limiter.mutable_selection_srs()->set_srs_id(12);
    c.expected = limiter_of(polygon(QVO3::PolygonOptionXfer::Id{-1}, {}));
    c.expected.requested_selection_srs = srs_id(12);
    c.expected.load_mode = QVO3::GeometryLoadModeXfer{QVO3::GeometryLoadModeXfer::Partial{}};
    c.expected.load_threshold = QVO3::GeometryLoadThresholdXfer{QVO3::GeometryLoadThresholdXfer::Intersected{}};
    cases.push_back(c);
  }
  for (auto& c : cases) EXPECT_EQ(area_limiter_from_wire(std::move(c.limiter)), c.expected) << c.name;
}

TEST(AreaLimiterFromWire, FaultsNameTheMissingField) {
  struct Case {
    wire::AreaLimiter limiter;
    const char* text;
  };
  std::vector<Case> cases(2);
  cases[0].text = "Field `selection` should be set.";
  *cases[1].limiter.mutable_bbox() = wire_box();
  cases[1].limiter.mutable_bbox()->clear_w();
  cases[1].text = "`w` is set";
  for (auto& c : cases) {
    try {
      area_limiter_from_wire(std::move(c.limiter));
      ADD_FAILURE() << c.text;
    } catch (const ConversionFault& f) {
      EXPECT_STREQ(f.what(), c.text);
    }
  }
}

TEST(AreaLimiterRequestSrs, CarriesIdParametersAndAxisMappingAndRefusesABadCode) {
  struct Case {
    QVO3::RequestSrsXfer srs;
    std::string expected;  // short debug text of the wire record, or the error
  };
  auto wkt = epsg("");
  std::get<QVO3::RequestSrsVariantXfer::Param>(wkt.variant.value).value = {QVO3::SrsTypeXfer{QVO3::SrsTypeXfer::Wkt{}},
                                                                           "GEOGCS[]"};
  auto mapped = srs_id(5);
  mapped.axis_mapping = QVO3::SrsAxisMapping{QVO3::SrsAxisMapping::AuthorityCompliant{}};
  const std::vector<Case> cases = {
      {srs_id(5), "srs_id: 5"},
      {mapped, "srs_id: 5 axis_mapping: SrsAxisMapping_AUTHORITY_COMPLIANT"},
      {wkt, "params { wkt { format: \"GEOGCS[]\" } }"},
      {epsg("25832"), "params { epsg { code: 25832 } }"},
      {epsg("EPSG:25832"), "invalid digit found in string"},
  };
  for (const auto& c : cases) {
    auto out = request_srs_to_wire(c.srs);
    EXPECT_EQ(out ? out->ShortDebugString() : out.error().message(), c.expected);
    if (out) {
      EXPECT_EQ(request_srs_from_wire(std::move(*out)), c.srs);
    }
  }
}

TEST_F(AreaLimiter, ReferencesThatCannotBeResolvedFailWithTheirTexts) {
  const auto empty_feature = service_.add_feature(1, "no geometry", {});
  struct Case {
    const char* name;
    QVO3::AreaLimiterXfer limiter;
    std::string message;
    std::size_t downloads;
  };
  auto bad_reference = limiter_of(polygon(QVO3::PolygonOptionXfer::Id{empty_feature}, {}));
  bad_reference.requested_selection_srs = epsg("x");
  const std::vector<Case> cases = {
      {"feature without geometry", limiter_of(polygon(QVO3::PolygonOptionXfer::Id{empty_feature}, {})),
       "No polygon data returned from server.", 1},
      {"CSV file", limiter_of(polygon(file_option(QVO3::Fileformat::CSV{}), {})),
       "CSV is an unsupported input format for a polygon", 0},
      {"SEGY file", limiter_of(polygon(file_option(QVO3::Fileformat::SEGY{}), {})),
       "SEGY is an unsupported input format for a polygon", 0},
      {"shapefile", limiter_of(polygon(file_option(QVO3::Fileformat::SHP{}), {})),
       "Reading a polygon from a SHP file is not supported by this client", 0},
      {"bad selection reference", bad_reference, "invalid digit found in string", 0},
  };
  for (const auto& c : cases) {
    server_->clear_requests();
    auto out = get_area_limiter(*client_, c.limiter);
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error().message(), c.message) << c.name;
    EXPECT_EQ(downloads().size(), c.downloads) << c.name;
  }
}

TEST_F(AreaLimiter, APolygonFeatureIsDownloadedAsOutlineInTheSelectionsReference) {
  QVO3::UploadFeatureFromSfs upload;
  const std::string text = "POLYGON ((0 0 0, 4 0 0, 4 4 0, 0 0 0))";
  upload.geometry = {std::vector<std::uint8_t>(text.begin(), text.end())};
  upload.property_values = {std::vector<std::uint8_t>{'p'}};
  upload.target_feature_class_id = 3;
  auto uploaded = client_->upload_new_feature_from_sfs(upload);
  ASSERT_TRUE(uploaded) << uploaded.error().message();
  server_->clear_requests();

  auto limiter = limiter_of(polygon(QVO3::PolygonOptionXfer::Id{uploaded->id}, {}));
  limiter.requested_selection_srs = srs_id(25832);
  auto out = get_area_limiter(*client_, limiter);
  // The text arrives; turning SFS+ text into rings needs the SFS+ reader.
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message(), "Reading a polygon feature's SFS+ text is not supported by this client");

  const auto sent = downloads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].feature_id(), uploaded->id);
  EXPECT_TRUE(sent[0].skip_properties());
  EXPECT_FALSE(sent[0].with_lock());
  EXPECT_EQ(sent[0].simplex_property_ids_size(), 0);
  EXPECT_TRUE(sent[0].version().has_latest_version());
  EXPECT_EQ(sent[0].requested_srs().srs_id(), 25832);
  EXPECT_FALSE(sent[0].has_area_limiter());
}

TEST_F(AreaLimiter, AnUnknownPolygonFeaturePassesTheServersErrorOn) {
  auto out = get_area_limiter(*client_, limiter_of(polygon(QVO3::PolygonOptionXfer::Id{987654}, {})));
  ASSERT_FALSE(out);
  EXPECT_NE(out.error().message().find("no feature 987654"), std::string::npos) << out.error().message();
  EXPECT_EQ(downloads().size(), 1u);
}

TEST_F(AreaLimiter, TheSfsDownloadSendsItsSelection) {
  const auto id = service_.add_feature(1, "f", {});
  QVO3::DownloadSfsRequest request;
  request.feature_id = id;
  request.area_limiter.emplace();
  request.area_limiter->bbox_or_polygon.value = QVO3::XferBoxOrPolygon::Box{box()};
  request.area_limiter->safe_area_width = 1.5;
  ASSERT_TRUE(client_->download_feature_as_sfs(request));
  auto sent = downloads();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].has_area_limiter());
  EXPECT_EQ(sent[0].area_limiter().bbox().SerializeAsString(), wire_box().SerializeAsString());
  EXPECT_EQ(sent[0].area_limiter().safe_area_width(), 1.5);
  EXPECT_FALSE(sent[0].area_limiter().has_selection_srs());

  // A selection that cannot be resolved ends the download before it starts;
  // only the polygon's own download went out.
  server_->clear_requests();
  request.area_limiter = limiter_of(polygon(QVO3::PolygonOptionXfer::Id{id}, {}));
  auto failed = client_->download_feature_as_sfs(request);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "No polygon data returned from server.");
  sent = downloads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].has_area_limiter());
  EXPECT_TRUE(sent[0].skip_properties());
}

}  // namespace
}  // namespace qvo::client
