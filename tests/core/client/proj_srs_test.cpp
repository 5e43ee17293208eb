#include "core/client/proj_srs.h"

#include <gtest/gtest.h>

#include <ogr_srs_api.h>

#include <algorithm>
#include <set>

#include "core/base/gdal_setup.h"

namespace qvo::helper::gdal_helper {
namespace {

// PROJ reads the library's own data directory.
void set_up_proj() {
  auto result = setup_gdal(std::nullopt, std::nullopt, test_gdal_path().string());
  ASSERT_TRUE(result) << result.error().message();
}

TEST(ProjectionType, FromNumbers) {
  const ProjectionType types[] = {
      ProjectionType::Geographic2D, ProjectionType::Geographic3D, ProjectionType::Geocentric, ProjectionType::Projected,
      ProjectionType::Vertical,     ProjectionType::Compound,     ProjectionType::Other};
  for (std::uint32_t n = 0; n < 7; ++n) EXPECT_EQ(*projection_type_from_u32(n), types[n]);
  // GDAL numbers them the same way.
  EXPECT_EQ(static_cast<int>(OSR_CRS_TYPE_PROJECTED), static_cast<int>(ProjectionType::Projected));
  EXPECT_EQ(static_cast<int>(OSR_CRS_TYPE_OTHER), static_cast<int>(ProjectionType::Other));
  for (std::uint32_t n : {7U, 4294967295U}) {
    auto result = projection_type_from_u32(n);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Proj Db Srs error: Wrong type id " + std::to_string(n));
  }
}

TEST(ProjSrsCache, TestCacheLookups) {
  const ProjSrsCache cache = ProjSrsCache::get_test_cache();
  EXPECT_EQ(cache.entries().size(), 7U);
  struct ById {
    std::int32_t id;
    const char* name;  // null: nothing found
  };
  const ById by_id[] = {
      {-1, "WGS 84 (CRS84)"},
      {-4326, "WGS 84"},
      {4326, nullptr},
      {-32633, "WGS 84 / UTM zone 33N"},
      {-31468, "DHDN / 3-degree Gauss-Kruger zone 4"},
      {-31469, "DHDN / 3-degree Gauss-Kruger zone 5"},
      {-25832, "ETRS89 / UTM zone 32N"},
      {-25833, "ETRS89 / UTM zone 33N"},
      {0, nullptr},
      {-3857, nullptr},
  };
  for (const auto& c : by_id) {
    const ProjSrs* srs = cache.get_srs_by_id(c.id);
    if (c.name == nullptr) {
      EXPECT_EQ(srs, nullptr) << c.id;
    } else {
      ASSERT_NE(srs, nullptr) << c.id;
      EXPECT_EQ(srs->name, c.name);
    }
  }
  struct ByCode {
    const char* authority;
    const char* code;
    const char* name;
  };
  const ByCode by_code[] = {
      {"EPSG", "25833", "ETRS89 / UTM zone 33N"}, {"epsg", "25833", nullptr}, {"EPSG", " 25833", nullptr},
      {"OGC", "CRS84", "WGS 84 (CRS84)"},         {"OGC", "crs84", nullptr},  {"EPSG", "-4326", nullptr},
  };
  for (const auto& c : by_code) {
    const ProjSrs* srs = cache.get_srs_by_code_type_and_name(c.authority, c.code);
    if (c.name == nullptr) {
      EXPECT_EQ(srs, nullptr) << c.authority << ":" << c.code;
    } else {
      ASSERT_NE(srs, nullptr) << c.authority << ":" << c.code;
      EXPECT_EQ(srs->name, c.name);
    }
  }
}

TEST(ProjSrsCache, AddIndexesByTheIdentifierScheme) {
  ProjSrsCache cache;
  auto srs = [](std::string authority, std::string code, std::string name) {
    return ProjSrs{std::move(name), std::move(code), std::move(authority), "+proj=longlat", ProjectionType::Other};
  };
  ASSERT_TRUE(cache.add_proj_srs(srs("EPSG", "4326", "a")));
  ASSERT_TRUE(cache.add_proj_srs(srs("EPSG", "+25832", "b")));
  ASSERT_TRUE(cache.add_proj_srs(srs("EPSG", "-7", "c")));
  ASSERT_TRUE(cache.add_proj_srs(srs("ESRI", "102100", "d")));
  ASSERT_TRUE(cache.add_proj_srs(srs("OGC", "CRS84", "e")));
  ASSERT_TRUE(cache.add_proj_srs(srs("OGC", "CRS83", "f")));
  EXPECT_EQ(cache.get_srs_by_id(-4326)->name, "a");
  EXPECT_EQ(cache.get_srs_by_id(-25832)->name, "b");
  EXPECT_EQ(cache.get_srs_by_id(7)->name, "c");
  EXPECT_EQ(cache.get_srs_by_id(-102100), nullptr);
  EXPECT_EQ(cache.get_srs_by_code_type_and_name("ESRI", "102100")->name, "d");
  EXPECT_EQ(cache.get_srs_by_id(-1)->name, "e");
  EXPECT_EQ(cache.get_srs_by_code_type_and_name("OGC", "CRS83")->name, "f");

  // A later entry with the same identifier and pair wins both indexes; both
  // stay in the list.
  ASSERT_TRUE(cache.add_proj_srs(srs("EPSG", "4326", "a2")));
  EXPECT_EQ(cache.get_srs_by_id(-4326)->name, "a2");
  EXPECT_EQ(cache.get_srs_by_code_type_and_name("EPSG", "4326")->name, "a2");
  EXPECT_EQ(cache.entries().size(), 7U);
  EXPECT_EQ(cache.entries()[0].name, "a");

  struct Bad {
    const char* code;
    const char* cause;
  };
  const Bad bad[] = {
      {"abc", "invalid digit found in string"},
      {"", "cannot parse integer from empty string"},
      {"4326 ", "invalid digit found in string"},
      {"2147483648", "number too large to fit in target type"},
      {"-2147483649", "number too small to fit in target type"},
  };
  for (const auto& c : bad) {
    auto result = cache.add_proj_srs(srs("EPSG", c.code, "bad"));
    ASSERT_FALSE(result) << c.code;
    EXPECT_EQ(result.error().message(), "SRS code type not a number");
    EXPECT_EQ(result.error().root_message(), c.cause);
    EXPECT_EQ(cache.entries().size(), 7U);
    EXPECT_EQ(cache.get_srs_by_code_type_and_name("EPSG", c.code), nullptr);
  }
}

TEST(ProjSrsIterator, WalksGdalsListForOneAuthority) {
  set_up_proj();
  ProjSrsIterator ogc("OGC");
  std::vector<std::string> codes;
  while (auto item = ogc.next()) {
    ASSERT_TRUE(*item);
    EXPECT_EQ(item->value().code_type, "OGC");
    codes.push_back(item->value().code);
  }
  EXPECT_NE(std::find(codes.begin(), codes.end(), "CRS84"), codes.end());
  EXPECT_FALSE(ogc.next());  // stays at the end

  ProjSrsIterator none("NO-SUCH-AUTHORITY");
  EXPECT_FALSE(none.next());
  ProjSrsIterator moved(std::move(ogc));
  EXPECT_FALSE(moved.next());
}

TEST(ProjSrs, LoadFromTheDatabaseAgreesWithTheTestList) {
  set_up_proj();
  auto loaded = ProjSrs::load_srs_from_proj_db();
  ASSERT_TRUE(loaded) << loaded.error().message();
  const auto& entries = loaded->entries();
  ASSERT_EQ(entries.size(), 22U);
  EXPECT_EQ(entries[0].code_type, "OGC");
  EXPECT_EQ(entries[0].code, "CRS84");

  // The EPSG entries in GDAL's order.
  std::vector<std::string> gdal_order;
  ProjSrsIterator epsg("EPSG");
  const std::set<std::string> kept = {"2056",  "2100",  "2157",  "3857",  "4124",  "4326",  "4647",
                                      "5650",  "21781", "23031", "25831", "25832", "25833", "25834",
                                      "29903", "31467", "31468", "31469", "32632", "32633", "32634"};
  while (auto item = epsg.next()) {
    if (kept.count(item->value().code) != 0) gdal_order.push_back(item->value().code);
  }
  std::vector<std::string> loaded_order;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].code_type, "EPSG");
    loaded_order.push_back(entries[i].code);
  }
  EXPECT_EQ(loaded_order, gdal_order);

  // Every row of the fixed test list is what the database gives.
  for (const auto& [id, expected] : ProjSrs::get_proj_srs_test_list()) {
    const ProjSrs* srs = loaded->get_srs_by_id(id);
    ASSERT_NE(srs, nullptr) << id;
    EXPECT_EQ(*srs, expected) << id;
  }
  EXPECT_EQ(loaded->get_srs_by_id(-3857)->name, "WGS 84 / Pseudo-Mercator");
  EXPECT_EQ(loaded->get_srs_by_code_type_and_name("EPSG", "2056")->name, "CH1903+ / LV95");
}

}  // namespace
}  // namespace qvo::helper::gdal_helper
