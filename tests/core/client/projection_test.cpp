#include "core/client/projection.h"

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <ogr_srs_api.h>

#include "core/base/gdal_setup.h"

namespace qvo::helper::projections {
namespace {

void set_up_proj() {
  auto result = gdal_helper::setup_gdal(std::nullopt, std::nullopt, gdal_helper::test_gdal_path().string());
  ASSERT_TRUE(result) << result.error().message();
}

// GDAL's WKT of an EPSG system, asked of GDAL directly.
std::string gdal_wkt(int epsg) {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, epsg);
  char* text = nullptr;
  OSRExportToWkt(srs, &text);
  std::string out = text;
  CPLFree(text);
  OSRDestroySpatialReference(srs);
  return out;
}

const std::string kNotEpsgForm =
    "Argument 'srs' has value 'Input must be in form of `EPSG:CODE`!' which is not supported";
const std::string kNotProjOrWkt = "Argument 'output_type' has value 'not `proj` and not `wkt`' which is not supported";
const std::string kWgs84Proj = "+proj=longlat +datum=WGS84 +no_defs";
const std::string kUtm33Proj = "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs";
const std::string kEsriWgs84 =
    R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["Degree",0.017453292519943295]])";

struct Case {
  std::string input;
  SrsType input_type;
  SrsType output_type;
  std::string expected;  // the text, or the error's message
  bool ok;
};

TEST(ConvertProjection, Table) {
  set_up_proj();
  const std::string wkt4326 = gdal_wkt(4326);
  const Case cases[] = {
      {"EPSG:4326", SrsType::Epsg, SrsType::Proj4, kWgs84Proj, true},
      {"EPSG:4326", SrsType::Epsg, SrsType::Wkt, wkt4326, true},
      {"EPSG: 4326 ", SrsType::Epsg, SrsType::Proj4, kWgs84Proj, true},
      {"EPSG:\t4326\n", SrsType::Epsg, SrsType::Proj4, kWgs84Proj, true},
      {"EPSG:\u00a0\u30004326\u2029", SrsType::Epsg, SrsType::Proj4, kWgs84Proj, true},
      {"EPSG:+4326", SrsType::Epsg, SrsType::Proj4, kWgs84Proj, true},
      {"EPSG:32633", SrsType::Epsg, SrsType::Proj4, kUtm33Proj, true},
      {" EPSG:4326", SrsType::Epsg, SrsType::Proj4, kNotEpsgForm, false},
      {"epsg:4326", SrsType::Epsg, SrsType::Proj4, kNotEpsgForm, false},
      {"EPSG4326", SrsType::Epsg, SrsType::Proj4, kNotEpsgForm, false},
      {"", SrsType::Epsg, SrsType::Proj4, kNotEpsgForm, false},
      {"EPSG:-4326", SrsType::Epsg, SrsType::Proj4, "invalid digit found in string", false},
      {"EPSG:", SrsType::Epsg, SrsType::Proj4, "cannot parse integer from empty string", false},
      {"EPSG:   ", SrsType::Epsg, SrsType::Proj4, "cannot parse integer from empty string", false},
      {"EPSG:43 26", SrsType::Epsg, SrsType::Proj4, "invalid digit found in string", false},
      {"EPSG:4326.0", SrsType::Epsg, SrsType::Proj4, "invalid digit found in string", false},
      {"EPSG:4294967296", SrsType::Epsg, SrsType::Proj4, "number too large to fit in target type", false},
      {"EPSG:999999", SrsType::Epsg, SrsType::Proj4, "PROJ: proj_create_from_database: crs not found", false},
      // The output type is looked at after the input was read.
      {"EPSG:4326", SrsType::Epsg, SrsType::Epsg, kNotProjOrWkt, false},
      {"EPSG:4326", SrsType::Epsg, SrsType::Esri, kNotProjOrWkt, false},
      {"epsg:4326", SrsType::Epsg, SrsType::Epsg, kNotEpsgForm, false},
      {kUtm33Proj, SrsType::Proj4, SrsType::Proj4, kUtm33Proj, true},
      {"+proj=longlat +datum=WGS84", SrsType::Proj4, SrsType::Proj4, kWgs84Proj, true},
      {"+proj=nonsense", SrsType::Proj4, SrsType::Proj4,
       "PROJ: proj_create: Error 1027 (Invalid value for an argument): Unknown projection", false},
      // PROJ would open these files while reading the parameters.
      {"+init=/etc/passwd:1", SrsType::Proj4, SrsType::Proj4,
       "Argument 'srs' has value 'PROJ parameters must not name files by path' which is not supported", false},
      {"+proj=longlat +datum=WGS84 +nadgrids=../x.gsb", SrsType::Proj4, SrsType::Wkt,
       "Argument 'srs' has value 'PROJ parameters must not name files by path' which is not supported", false},
      {wkt4326, SrsType::Wkt, SrsType::Proj4, kWgs84Proj, true},
      {wkt4326, SrsType::Wkt, SrsType::Wkt, wkt4326, true},
      {"GEOGCS[broken", SrsType::Wkt, SrsType::Proj4, "missing , or ]", false},
      {"/etc/passwd", SrsType::Wkt, SrsType::Proj4, "missing [", false},
      {kEsriWgs84, SrsType::Esri, SrsType::Proj4, kWgs84Proj, true},
      {"EPSG:4326", SrsType::Wkt, SrsType::Proj4, "missing [", false},
      {std::string("EPSG:4326\0x", 11), SrsType::Epsg, SrsType::Proj4,
       "Argument 'srs' has value 'text with a NUL byte at position 9' which is not supported", false},
  };
  for (const auto& c : cases) {
    auto result = convert_projection(c.input, c.input_type, c.output_type);
    if (c.ok) {
      ASSERT_TRUE(result) << c.input << ": " << result.error().message();
      EXPECT_EQ(*result, c.expected) << c.input;
    } else {
      ASSERT_FALSE(result) << c.input << ": " << *result;
      EXPECT_EQ(result.error().message(), c.expected) << c.input;
    }
  }
}

TEST(GetProjectionBounds, Table) {
  set_up_proj();
  const std::string kNone =
      R"({"west_lon_degree":0.0,"south_lat_degree":0.0,"east_lon_degree":0.0,"north_lat_degree":0.0,"name":"invalid"})";
  const Case cases[] = {
      {"EPSG:25832", SrsType::Epsg, SrsType::Epsg,
       R"({"west_lon_degree":6.0,"south_lat_degree":38.76,"east_lon_degree":12.01,"north_lat_degree":84.33,)"
       R"("name":"Europe between 6°E and 12°E: Austria; Belgium; Denmark - onshore and offshore; Germany - onshore )"
       R"(and offshore; Norway including - onshore and offshore; Spain - offshore."})",
       true},
      {"EPSG:4326", SrsType::Epsg, SrsType::Epsg,
       R"({"west_lon_degree":-180.0,"south_lat_degree":-90.0,"east_lon_degree":180.0,"north_lat_degree":90.0,"name":"World."})",
       true},
      {"EPSG:31469", SrsType::Epsg, SrsType::Epsg,
       R"({"west_lon_degree":13.5,"south_lat_degree":48.51,"east_lon_degree":13.84,"north_lat_degree":48.98,)"
       R"("name":"Germany - former West Germany onshore east of 13°30'E - state of Bayern."})",
       true},
      // PROJ parameters carry no area of use.
      {kUtm33Proj, SrsType::Proj4, SrsType::Epsg, kNone, true},
      {"EPSG:", SrsType::Epsg, SrsType::Epsg, "cannot parse integer from empty string", false},
      {"epsg:25832", SrsType::Epsg, SrsType::Epsg, kNotEpsgForm, false},
  };
  for (const auto& c : cases) {
    auto result = get_projection_bounds(c.input, c.input_type);
    if (c.ok) {
      ASSERT_TRUE(result) << c.input << ": " << result.error().message();
      EXPECT_EQ(*result, c.expected) << c.input;
    } else {
      ASSERT_FALSE(result) << c.input << ": " << *result;
      EXPECT_EQ(result.error().message(), c.expected) << c.input;
    }
  }
}

}  // namespace
}  // namespace qvo::helper::projections
