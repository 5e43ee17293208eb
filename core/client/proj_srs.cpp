#include "core/client/proj_srs.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "core/base/integer_text.h"
#include "core/base/gdal_errors.h"

namespace qvo::helper::gdal_helper {

namespace {

// The EPSG systems the database load keeps.
constexpr std::array<std::int32_t, 21> kKeptEpsgCodes = {
    2056,  2100,  2157,  3857,  4124,  4326,  4647,  5650,  21781, 23031, 25831,
    25832, 25833, 25834, 29903, 31467, 31468, 31469, 32632, 32633, 32634,
};

bool is_kept_epsg_code(std::int32_t code) {
  return std::find(kKeptEpsgCodes.begin(), kKeptEpsgCodes.end(), code) != kKeptEpsgCodes.end();
}

OSRCRSInfo** as_list(void* list) { return static_cast<OSRCRSInfo**>(list); }

std::string copy_text(const char* text) { return text != nullptr ? text : ""; }

// GDAL's PROJ parameter text of the system (authority, code), looked up in
// the PROJ database by the two, never through a parser of free text.
Outcome<std::string> proj_params_of(const std::string& authority, const std::string& code) {
  GdalErrorCapture capture;
  OGRSpatialReference srs;
  OGRErr error = OGRERR_NONE;
  const char* call = nullptr;
  std::optional<std::int32_t> epsg;
  if (authority == "EPSG") {
    if (const auto number = parse_integer<std::int32_t>(code)) epsg = *number;
  }
  if (epsg) {
    call = "OSRImportFromEPSG";
    error = srs.importFromEPSG(*epsg);
  } else {
    call = "OSRImportFromURN";
    error = srs.importFromURN(fmt::format("urn:ogc:def:crs:{}::{}", authority, code).c_str());
  }
  if (error != OGRERR_NONE) {
    return unexpected(ErrorReport(capture.failure_text(call, error)).context(fmt::format("{}:{}", authority, code)));
  }
  char* text = nullptr;
  error = srs.exportToProj4(&text);
  std::string params = copy_text(text);
  CPLFree(text);
  if (error != OGRERR_NONE) {
    return unexpected(
        ErrorReport(capture.failure_text("OSRExportToProj4", error)).context(fmt::format("{}:{}", authority, code)));
  }
  return params;
}

Outcome<ProjSrs> to_proj_srs(InternalSrs srs) {
  auto params = proj_params_of(srs.code_type, srs.code);
  if (!params) return unexpected(std::move(params).error());
  return ProjSrs{std::move(srs.name), std::move(srs.code), std::move(srs.code_type), std::move(*params),
                 srs.projection_type};
}

// Converts every entry on worker threads, keeping the order.
std::vector<Outcome<ProjSrs>> convert_in_parallel(std::vector<InternalSrs> systems) {
  const std::size_t count = systems.size();
  std::vector<std::optional<Outcome<ProjSrs>>> slots(count);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      try {
        slots[i].emplace(to_proj_srs(std::move(systems[i])));
      } catch (const std::exception& e) {
        slots[i].emplace(unexpected(ErrorReport(e.what())));
      }
    }
  };
  const std::size_t workers =
      std::min<std::size_t>(count, std::max(1U, std::min(std::thread::hardware_concurrency(), 8U)));
  {
    std::vector<std::jthread> threads;
    threads.reserve(workers > 0 ? workers - 1 : 0);
    for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
  }
  std::vector<Outcome<ProjSrs>> out;
  out.reserve(count);
  for (auto& slot : slots) out.push_back(std::move(*slot));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// ProjectionType

Outcome<ProjectionType> projection_type_from_u32(std::uint32_t value) {
  if (value > static_cast<std::uint32_t>(ProjectionType::Other)) {
    return unexpected(ErrorReport(fmt::format("Proj Db Srs error: Wrong type id {}", value)));
  }
  return static_cast<ProjectionType>(value);
}

// ---------------------------------------------------------------------------
// ProjSrsIterator

ProjSrsIterator::ProjSrsIterator(const std::string& authority) {
  GdalErrorCapture capture;  // an unknown authority is an empty list, not a log line
  int count = 0;
  list_ = OSRGetCRSInfoListFromDatabase(authority.c_str(), nullptr, &count);
}

ProjSrsIterator::ProjSrsIterator(ProjSrsIterator&& other) noexcept
    : list_(std::exchange(other.list_, nullptr)), cursor_(std::exchange(other.cursor_, 0)) {}

ProjSrsIterator& ProjSrsIterator::operator=(ProjSrsIterator&& other) noexcept {
  if (this != &other) {
    release();
    list_ = std::exchange(other.list_, nullptr);
    cursor_ = std::exchange(other.cursor_, 0);
  }
  return *this;
}

ProjSrsIterator::~ProjSrsIterator() { release(); }

void ProjSrsIterator::release() noexcept {
  if (list_ != nullptr) OSRDestroyCRSInfoList(as_list(list_));
  list_ = nullptr;
  cursor_ = 0;
}

std::optional<Outcome<InternalSrs>> ProjSrsIterator::next() {
  if (list_ == nullptr) return std::nullopt;
  const OSRCRSInfo* info = as_list(list_)[cursor_];
  if (info == nullptr) return std::nullopt;
  ++cursor_;
  auto type = projection_type_from_u32(static_cast<std::uint32_t>(info->eType));
  if (!type) return Outcome<InternalSrs>(unexpected(std::move(type).error()));
  return Outcome<InternalSrs>(
      InternalSrs{copy_text(info->pszName), copy_text(info->pszCode), copy_text(info->pszAuthName), *type});
}

// ---------------------------------------------------------------------------
// ProjSrs

Outcome<ProjSrsCache> ProjSrs::load_srs_from_proj_db() {
  ProjSrsCache cache;

  {
    ProjSrsIterator ogc("OGC");
    std::optional<InternalSrs> crs84;
    while (auto item = ogc.next()) {
      if (!*item) continue;
      if (item->value().code == "CRS84") {
        crs84 = std::move(*item).value();
        break;
      }
    }
    if (!crs84) return unexpected(ErrorReport("OGC:CRS84 is missing from the PROJ database"));
    auto srs = to_proj_srs(std::move(*crs84));
    if (!srs) return unexpected(std::move(srs).error());
    if (auto added = cache.add_proj_srs(std::move(*srs)); !added) return unexpected(std::move(added).error());
  }

  std::vector<InternalSrs> kept;
  {
    ProjSrsIterator epsg("EPSG");
    while (auto item = epsg.next()) {
      if (!*item) return unexpected(std::move(*item).error());
      const auto code = parse_integer<std::int32_t>(item->value().code);
      if (code && is_kept_epsg_code(*code)) kept.push_back(std::move(*item).value());
    }
  }

  for (auto& srs : convert_in_parallel(std::move(kept))) {
    if (!srs) return unexpected(std::move(srs).error());
    if (auto added = cache.add_proj_srs(std::move(*srs)); !added) return unexpected(std::move(added).error());
  }
  return cache;
}

std::vector<std::pair<std::int32_t, ProjSrs>> ProjSrs::get_proj_srs_test_list() {
  constexpr std::string_view kDhdnTowgs84 = "+towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7";
  const std::string wgs84 = "+proj=longlat +datum=WGS84 +no_defs";
  return {
      {-1, {"WGS 84 (CRS84)", "CRS84", "OGC", wgs84, ProjectionType::Geographic2D}},
      {-4326, {"WGS 84", "4326", "EPSG", wgs84, ProjectionType::Geographic2D}},
      {-32633,
       {"WGS 84 / UTM zone 33N", "32633", "EPSG", "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs",
        ProjectionType::Projected}},
      {-31468,
       {"DHDN / 3-degree Gauss-Kruger zone 4", "31468", "EPSG",
        fmt::format("+proj=tmerc +lat_0=0 +lon_0=12 +k=1 +x_0=4500000 +y_0=0 +ellps=bessel {} +units=m +no_defs",
                    kDhdnTowgs84),
        ProjectionType::Projected}},
      {-31469,
       {"DHDN / 3-degree Gauss-Kruger zone 5", "31469", "EPSG",
        fmt::format("+proj=tmerc +lat_0=0 +lon_0=15 +k=1 +x_0=5500000 +y_0=0 +ellps=bessel {} +units=m +no_defs",
                    kDhdnTowgs84),
        ProjectionType::Projected}},
      {-25832,
       {"ETRS89 / UTM zone 32N", "25832", "EPSG",
        "+proj=utm +zone=32 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs", ProjectionType::Projected}},
      {-25833,
       {"ETRS89 / UTM zone 33N", "25833", "EPSG",
        "+proj=utm +zone=33 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs", ProjectionType::Projected}},
  };
}

// ---------------------------------------------------------------------------
// ProjSrsCache

Outcome<Ok> ProjSrsCache::add_proj_srs(ProjSrs srs) {
  std::optional<std::int32_t> id;
  if (srs.code_type == "OGC" && srs.code == "CRS84") {
    id = -1;
  } else if (srs.code_type == "EPSG") {
    const auto code = parse_integer<std::int32_t>(srs.code);
    if (!code) {
      return unexpected(
          ErrorReport(std::string(integer_text_message(code.error()))).context("SRS code type not a number"));
    }
    // -2147483648 has no positive counterpart; it wraps to itself, as
    // negating the lowest 32-bit number does in two's complement.
    id = static_cast<std::int32_t>(0U - static_cast<std::uint32_t>(*code));
  }
  index(id, std::move(srs));
  return Ok{};
}

void ProjSrsCache::index(std::optional<std::int32_t> id, ProjSrs srs) {
  const std::size_t position = entries_.size();
  if (id) by_id_[*id] = position;
  by_code_[{srs.code_type, srs.code}] = position;
  entries_.push_back(std::move(srs));
}

const ProjSrs* ProjSrsCache::get_srs_by_id(std::int32_t id) const {
  const auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : &entries_[it->second];
}

const ProjSrs* ProjSrsCache::get_srs_by_code_type_and_name(std::string_view code_type, std::string_view code) const {
  const auto it = by_code_.find(std::pair<std::string_view, std::string_view>(code_type, code));
  return it == by_code_.end() ? nullptr : &entries_[it->second];
}

ProjSrsCache ProjSrsCache::get_test_cache() {
  ProjSrsCache cache;
  for (auto& [id, srs] : ProjSrs::get_proj_srs_test_list()) cache.index(id, std::move(srs));
  return cache;
}

}  // namespace qvo::helper::gdal_helper
