#include "core/geometry/transformator/srs.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cpl_conv.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/gdal_setup.h"
#include "core/geometry/transformator/pass_manager.h"
#include "tests/core/base/log_capture.h"

namespace qvo::geometry::transformator {
namespace {

class SrsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto result = ::qvo::helper::gdal_helper::setup_gdal(std::nullopt, std::nullopt,
                                                         ::qvo::helper::gdal_helper::test_gdal_path().string());
    ASSERT_TRUE(result) << result.error().message();
  }
};
class GdalTransformationTest : public SrsTest {};
class GdalTransformationThreadsTest : public SrsTest {};

// Standard output of a shell command (PROJ's own command-line tools).
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// "<authority>:<code>" of the root, or its name when it has no authority.
std::string authority_code(const SpatialRef& srs) {
  const char* authority = OSRGetAuthorityName(srs.get(), nullptr);
  const char* code = OSRGetAuthorityCode(srs.get(), nullptr);
  if (authority == nullptr || code == nullptr) return OSRGetName(srs.get());
  return std::string(authority) + ":" + code;
}

std::string proj4_of(const SpatialRef& srs) {
  char* text = nullptr;
  OSRExportToProj4(srs.get(), &text);
  std::string out = text != nullptr ? text : "";
  CPLFree(text);
  return out;
}

std::string wkt_of(const SpatialRef& srs) {
  char* text = nullptr;
  OSRExportToWkt(srs.get(), &text);
  std::string out = text != nullptr ? text : "";
  CPLFree(text);
  return out;
}

Srs code_srs(std::string type, std::string code) {
  Srs srs;
  srs.code_type = std::move(type);
  srs.code_name = std::move(code);
  return srs;
}

GdalTransformation wgs84_to_web_mercator(bool temporal = false) {
  auto made = GdalTransformation::create(code_srs("EPSG", "4326"), code_srs("EPSG", "3857"), temporal);
  EXPECT_TRUE(made) << made.error().message();
  return std::move(*made);
}

TEST_F(SrsTest, ConvertsByCodeType) {
  struct Case {
    std::string type;
    std::string code;
    std::string expected;  // authority:code of the result, or the error text
    bool ok;
  };
  const std::vector<Case> cases = {
      {"EPSG", "4326", "EPSG:4326", true},
      {"epsg", "4326", "EPSG:4326", true},
      {"EpSg", "+4326", "EPSG:4326", true},
      {"EPSG", "-4326", "invalid digit found in string", false},
      {"EPSG", "", "cannot parse integer from empty string", false},
      {"EPSG", "+", "invalid digit found in string", false},
      {"EPSG", "43a26", "invalid digit found in string", false},
      {"EPSG", "4294967296", "number too large to fit in target type", false},
      {"iau_2015", "30100", "IAU_2015:30100", true},
      {"epſg", "4326", "EPSG:4326", true},           // long s
      {"esr\u0131", "102100", "ESRI:102100", true},  // dotless i
      {"esri", "102100", "ESRI:102100", true},
      {"OGC", "CRS84", "WGS 84", true},
      {"IGNF", "LAMB93", "IGNF:LAMB93", true},
      {"CUSTOM", "1", std::string(kCustomAuthorityMessage), false},
      {"", "4326", std::string(kCustomAuthorityMessage), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.code);
    auto srs = into_spatial_ref(code_srs(c.type, c.code));
    ASSERT_EQ(static_cast<bool>(srs), c.ok) << (srs ? authority_code(*srs) : srs.error().message());
    if (c.ok) {
      EXPECT_EQ(authority_code(*srs), c.expected);
      EXPECT_EQ(OSRGetAxisMappingStrategy(srs->get()), OAMS_TRADITIONAL_GIS_ORDER);
    } else {
      EXPECT_EQ(srs.error().message(), c.expected);
    }
  }
}

TEST_F(SrsTest, UnknownAuthorityIsLogged) {
  const auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("error"), sink, false));
  EXPECT_FALSE(into_spatial_ref(code_srs("mine", "7")));
  const auto lines = sink->untimed();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("ERROR"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("qvo_geometry::transformator::srs"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Unknown SRS definition"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("auth=\"MINE\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("code=\"7\""), std::string::npos) << lines[0];
}

TEST_F(SrsTest, Proj4TextCountsOnlyWithAnId) {
  struct Case {
    std::optional<std::int32_t> id;
    bool ok;
  };
  for (const auto& c : std::vector<Case>{{7, true}, {0, true}, {-1, false}, {std::nullopt, false}}) {
    SCOPED_TRACE(c.id ? std::to_string(*c.id) : "no id");
    Srs srs = code_srs("CUSTOM", "x");
    srs.id = c.id;
    srs.proj4_param = "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs";
    auto ref = into_spatial_ref(srs);
    ASSERT_EQ(static_cast<bool>(ref), c.ok);
    if (c.ok) {
      EXPECT_NE(proj4_of(*ref).find("+proj=utm +zone=33"), std::string::npos);
      EXPECT_EQ(OSRGetAxisMappingStrategy(ref->get()), OAMS_TRADITIONAL_GIS_ORDER);
    } else {
      EXPECT_EQ(ref.error().message(), kCustomAuthorityMessage);
    }
  }
}

TEST_F(SrsTest, TextsNeverOpenFilesOrUrls) {
  // A real file holding a valid definition: reading it would succeed.
  const auto dir = std::filesystem::temp_directory_path() / ("srs-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "wgs84.prj").string();
  {
    auto wgs84 = into_spatial_ref(code_srs("EPSG", "4326"));
    ASSERT_TRUE(wgs84);
    std::ofstream(path) << wkt_of(*wgs84);
  }
  // GDAL's reader without limits does read it.
  auto control = SpatialRef::create();
  ASSERT_TRUE(control);
  EXPECT_EQ(OSRSetFromUserInput(control->get(), path.c_str()), OGRERR_NONE);

  // A listening socket: a URL that GDAL fetched would show up as a
  // connection waiting in its queue.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/wgs84.prj";

  const std::vector<std::string> refused = {
      path,
      url,
      "+proj=longlat +init=" + path + ":4326",
      "+proj=longlat +datum=WGS84 +nadgrids=" + path,
      std::string("EPSG:4326\0junk", 14),
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_srs(text));
  }
  // The authority path and PROJ texts of records are held to the same rule.
  EXPECT_FALSE(into_spatial_ref(code_srs("ESRI", "1 +proj=longlat +init=" + path + ":4326")));
  Srs with_path = code_srs("CUSTOM", "x");
  with_path.id = 1;
  with_path.proj4_param = "+proj=longlat +init=" + path + ":4326";
  EXPECT_EQ(into_spatial_ref(with_path).error().message(), "PROJ parameters must not name files by path");

  ::fcntl(listener, F_SETFL, O_NONBLOCK);
  const int connection = ::accept(listener, nullptr, nullptr);
  EXPECT_LT(connection, 0) << "a text made GDAL connect";
  if (connection >= 0) ::close(connection);
  ::close(listener);
  std::filesystem::remove_all(dir);
}

TEST_F(SrsTest, ParsesUserTexts) {
  auto wgs84 = into_spatial_ref(code_srs("EPSG", "4326"));
  ASSERT_TRUE(wgs84);
  struct Case {
    std::string text;
    std::string expected;  // authority:code, or the name
  };
  const std::vector<Case> cases = {
      {"EPSG:4326", "EPSG:4326"},
      {"epsg:3857", "EPSG:3857"},
      {wkt_of(*wgs84), "EPSG:4326"},
      {"+proj=longlat +datum=WGS84 +no_defs", "unknown"},
      {"ESRI:102100", "ESRI:102100"},
      {"IAU_2015:30100", "IAU_2015:30100"},
      {"urn:ogc:def:crs:EPSG::32633", "EPSG:32633"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto srs = parse_srs(c.text);
    ASSERT_TRUE(srs) << srs.error().message();
    EXPECT_EQ(authority_code(*srs), c.expected);
  }
  // Left as GDAL sets it: authority order for EPSG:4326.
  EXPECT_EQ(OSRGetAxisMappingStrategy(parse_srs("EPSG:4326")->get()), OAMS_AUTHORITY_COMPLIANT);
  EXPECT_FALSE(parse_srs("not a reference system"));
  EXPECT_FALSE(parse_srs(""));
}

TEST_F(SrsTest, ConvertsBackIntoRecords) {
  auto srs = srs_from_spatial_ref(*parse_srs("EPSG:3857"));
  ASSERT_TRUE(srs);
  EXPECT_EQ(*srs, (Srs{std::nullopt, "WGS 84 / Pseudo-Mercator", std::nullopt, "EPSG", "3857"}));

  auto anonymous = srs_from_spatial_ref(*parse_srs("+proj=longlat +datum=WGS84 +no_defs"));
  ASSERT_FALSE(anonymous);
  EXPECT_EQ(anonymous.error().message(), "Failed to get auth name");

  EXPECT_EQ(srs_from_spatial_ref(SpatialRef()).error().message(), "Failed to get SRS name");
}

TEST_F(SrsTest, RecordsFromProj4Texts) {
  // GDAL reads the text but finds no authority: the text is kept.
  const std::string plain = "+proj=longlat +datum=WGS84 +no_defs";
  EXPECT_EQ(Srs::from_proj4(plain), (Srs{std::nullopt, "", plain, "", ""}));
  const std::string broken = "+proj=no_such_projection";
  EXPECT_EQ(Srs::from_proj4(broken), (Srs{std::nullopt, "", broken, "", ""}));
  // Without an id such a record does not convert back.
  EXPECT_EQ(into_spatial_ref(Srs::from_proj4(plain)).error().message(), kCustomAuthorityMessage);
}

TEST_F(SrsTest, FullCodesAndServerDefinitions) {
  EXPECT_EQ(code_srs("EPSG", "4326").to_full_code(), "EPSG:4326");
  EXPECT_EQ(code_srs("epsg", "4326").to_full_code(), "epsg:4326");
  EXPECT_EQ(code_srs("EPSG", "").to_full_code(), std::nullopt);
  EXPECT_EQ(code_srs("", "4326").to_full_code(), std::nullopt);
}

TEST_F(GdalTransformationTest, AgreesWithCs2cs) {
  const GdalTransformation pass = wgs84_to_web_mercator();
  std::vector<double> lon{13.4, -122.42, 0, 179.9};
  std::vector<double> lat{52.5, 37.77, 0, -60};
  std::vector<double> z{0, 10, -5, 100};
  const auto in_lon = lon;
  const auto in_lat = lat;
  ASSERT_TRUE(pass.transform_points(lon, lat, z));

  // cs2cs reads EPSG:4326 in its authority order: latitude first.
  std::ostringstream input;
  input.precision(17);
  for (std::size_t i = 0; i < lon.size(); ++i) input << in_lat[i] << ' ' << in_lon[i] << '\n';
  std::istringstream output(run("printf '" + input.str() + "' | cs2cs -f %.9f EPSG:4326 EPSG:3857"));
  for (std::size_t i = 0; i < lon.size(); ++i) {
    double x = 0, y = 0, h = 0;
    ASSERT_TRUE(output >> x >> y >> h) << "cs2cs gave too few lines";
    EXPECT_NEAR(lon[i], x, 1e-6);
    EXPECT_NEAR(lat[i], y, 1e-6);
  }

  // The reverse maps back.
  auto reverse = pass.get_reverse_transformator();
  ASSERT_TRUE(reverse->transform_points(lon, lat, z));
  for (std::size_t i = 0; i < lon.size(); ++i) {
    EXPECT_NEAR(lon[i], in_lon[i], 1e-9);
    EXPECT_NEAR(lat[i], in_lat[i], 1e-9);
  }
}

TEST_F(GdalTransformationTest, TargetAsProj4AgreesWithProjinfo) {
  for (const std::string code : {"3857", "32633", "4326"}) {
    SCOPED_TRACE(code);
    auto pass = GdalTransformation::create(code_srs("EPSG", "4326"), code_srs("EPSG", code), false);
    ASSERT_TRUE(pass);
    auto proj4 = pass->get_target_as_proj4();
    ASSERT_TRUE(proj4);
    std::string expected = run("projinfo -q -o PROJ EPSG:" + code);
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == ' ')) expected.pop_back();
    // GDAL leaves out the marker that the text describes a CRS.
    if (const auto marker = expected.rfind(" +type=crs"); marker != std::string::npos) expected.erase(marker);
    EXPECT_EQ(*proj4, expected);
  }
}

TEST_F(GdalTransformationTest, ArraysAndTemporalAxis) {
  const GdalTransformation pass = wgs84_to_web_mercator();

  // Nothing to do when any array is empty.
  std::vector<double> x{13.4}, y{52.5}, none;
  ASSERT_TRUE(pass.transform_points(x, y, none));
  EXPECT_EQ(x[0], 13.4);
  EXPECT_EQ(y[0], 52.5);

  // Unequal lengths are refused before GDAL sees anything.
  std::vector<double> x3{1, 2, 3}, y2{1, 2}, z3{0, 0, 0};
  auto refused = pass.transform_points(x3, y2, z3);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Coordinate arrays of different lengths cannot be transformed (x: 3, y: 2, z: 3)");
  EXPECT_EQ(x3, (std::vector<double>{1, 2, 3}));

  // A time axis passes through; x and y as at height 0.
  std::vector<double> xt{13.4}, yt{52.5}, zt{1234.5};
  std::vector<double> x0{13.4}, y0{52.5}, z0{0};
  ASSERT_TRUE(wgs84_to_web_mercator(true).transform_points(xt, yt, zt));
  ASSERT_TRUE(pass.transform_points(x0, y0, z0));
  EXPECT_EQ(zt[0], 1234.5);
  EXPECT_EQ(xt[0], x0[0]);
  EXPECT_EQ(yt[0], y0[0]);
  EXPECT_TRUE(wgs84_to_web_mercator(true).get_reverse_transformator()->debug_string().find("temporal_z_axis: true") !=
              std::string::npos);
}

TEST_F(GdalTransformationTest, LongArraysGoInSeveralCalls) {
  const GdalTransformation pass = wgs84_to_web_mercator();
  std::vector<double> x, y, z;
  for (int i = 0; i < 7; ++i) {
    x.push_back(-170.0 + 50 * i);
    y.push_back(-80.0 + 25 * i);
    z.push_back(i);
  }
  auto xs = x, ys = y, zs = z;
  ASSERT_TRUE(pass.transform_points(x, y, z));
  ASSERT_TRUE(pass.transform_points_in_calls(xs, ys, zs, 3));
  EXPECT_EQ(xs, x);
  EXPECT_EQ(ys, y);
  EXPECT_EQ(zs, z);
}

TEST_F(GdalTransformationTest, CreationAndDebugText) {
  // The source is converted first: its error wins.
  auto both_bad = GdalTransformation::create(code_srs("EPSG", "x"), code_srs("NOPE", "1"), false);
  ASSERT_FALSE(both_bad);
  EXPECT_EQ(both_bad.error().message(), "invalid digit found in string");
  auto target_bad = GdalTransformation::create(code_srs("EPSG", "4326"), code_srs("NOPE", "1"), false);
  EXPECT_EQ(target_bad.error().message(), kCustomAuthorityMessage);
  auto unknown = GdalTransformation::create(code_srs("EPSG", "4326"), code_srs("EPSG", "999999"), false);
  ASSERT_FALSE(unknown);
  EXPECT_FALSE(unknown.error().message().empty());

  // Any spatial reference source: a GDAL reference, an EPSG number with an
  // axis order.
  auto mixed = GdalTransformation::create(std::move(*parse_srs("EPSG:4326")),
                                          EpsgAxisSrs{3857, utils::traditional_gis_order()}, false);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->debug_string(),
            "GdalTransformation { source: GdalSpatialRefWrapper(\"WGS 84\" EPSG:4326), "
            "target: GdalSpatialRefWrapper(\"WGS 84 / Pseudo-Mercator\" EPSG:3857), temporal_z_axis: false }");
  auto authority_order = into_spatial_ref(EpsgAxisSrs{4326, utils::authority_compliant()});
  ASSERT_TRUE(authority_order);
  EXPECT_EQ(OSRGetAxisMappingStrategy(authority_order->get()), OAMS_AUTHORITY_COMPLIANT);
}

TEST_F(GdalTransformationTest, PassManagerGathersPointsIntoOneBatch) {
  const auto manager = PassManager::new_batch(wgs84_to_web_mercator());
  std::vector<Point> points{{13.4, 52.5, 1}, {2.35, 48.85, 2}};
  std::vector<double> x{13.4, 2.35}, y{52.5, 48.85}, z{1, 2};
  ASSERT_TRUE(manager.apply_pass_to_points(points));
  ASSERT_TRUE(manager.batch_pass()->transform_points(x, y, z));
  EXPECT_EQ(points, (std::vector<Point>{{x[0], y[0], z[0]}, {x[1], y[1], z[1]}}));

  // A failing batch (latitude far out of range) keeps the points.
  std::vector<Point2> flat{{0, 1000}};
  if (!manager.apply_pass_to_2d_points(flat)) {
    EXPECT_EQ(flat[0], (Point2{0, 1000}));
  }
}

TEST_F(GdalTransformationThreadsTest, OneTransformationSharedByThreads) {
  const auto pass = std::make_shared<GdalTransformation>(wgs84_to_web_mercator());
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  std::vector<double> ex{13.4, 2.35, -70}, ey{52.5, 48.85, -33}, ez{0, 0, 0};
  ASSERT_TRUE(pass->transform_points(ex, ey, ez));

  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        std::vector<double> x{13.4, 2.35, -70}, y{52.5, 48.85, -33}, z{0, 0, 0};
        if (!pass->transform_points(x, y, z) || x != ex || y != ey) ++failures[t];
        if (r % 5 == 0) {
          // Copies, reverses and exports take the locks too.
          const GdalTransformation copy = *pass;
          if (!copy.get_reverse_transformator() || !pass->get_target_as_proj4()) ++failures[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace qvo::geometry::transformator
