// Spatial references known locally, from the PROJ database, for callers
// that need them by identifier without a server.
//
// Identifiers: "OGC:CRS84" is -1; an EPSG system is its negated code
// (EPSG 4326 is -4326); systems of other authorities have none.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/error_report.h"

namespace qvo::helper::gdal_helper {

// The kind of a coordinate reference system, numbered as GDAL numbers them.
enum class ProjectionType : std::uint32_t {
  Geographic2D = 0,
  Geographic3D = 1,
  Geocentric = 2,
  Projected = 3,
  Vertical = 4,
  Compound = 5,
  Other = 6,
};

// 0 to 6; any other number fails with "Proj Db Srs error: Wrong type id "
// followed by the number.
Outcome<ProjectionType> projection_type_from_u32(std::uint32_t value);

// One coordinate reference system as GDAL lists it from the database.
struct InternalSrs {
  std::string name;       // "WGS 84 / UTM zone 33N"
  std::string code;       // "32633"
  std::string code_type;  // the authority, "EPSG"
  ProjectionType projection_type = ProjectionType::Other;

  bool operator==(const InternalSrs&) const = default;
};

class ProjSrsCache;

// A coordinate reference system with its PROJ parameter text.
struct ProjSrs {
  std::string name;
  std::string code;
  std::string code_type;
  std::string proj_params;  // "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs"
  ProjectionType projection_type = ProjectionType::Other;

  bool operator==(const ProjSrs&) const = default;

  // "OGC:CRS84" and the EPSG systems of a fixed set of codes, from the PROJ
  // database (PROJ must find it: set up the data directory first), in the
  // order GDAL lists them.
  static Outcome<ProjSrsCache> load_srs_from_proj_db();

  // A fixed list that needs no database: (identifier, system) pairs.
  static std::vector<std::pair<std::int32_t, ProjSrs>> get_proj_srs_test_list();
};

// Walks the coordinate reference systems that GDAL lists for one
// authority. The list is GDAL's own and released through GDAL.
class ProjSrsIterator {
 public:
  // GDAL's list for `authority`; an empty walk when GDAL has none.
  explicit ProjSrsIterator(const std::string& authority);
  ProjSrsIterator(ProjSrsIterator&& other) noexcept;
  ProjSrsIterator& operator=(ProjSrsIterator&& other) noexcept;
  ProjSrsIterator(const ProjSrsIterator&) = delete;
  ProjSrsIterator& operator=(const ProjSrsIterator&) = delete;
  ~ProjSrsIterator();

  // The next entry; nothing at the end of the list. Fails only for a type
  // number GDAL does not define.
  std::optional<Outcome<InternalSrs>> next();

 private:
  void release() noexcept;

  void* list_ = nullptr;  // GDAL's OSRCRSInfo** (null-terminated)
  std::size_t cursor_ = 0;
};

// Systems in insertion order, indexed by identifier and by (authority,
// code). When two entries share a key, the later one wins the index; both
// stay in the list. No internal locking: fill on one thread, then read from
// any number.
class ProjSrsCache {
 public:
  ProjSrsCache() = default;

  // Indexes and appends `srs`. An "EPSG" code that is not a 32-bit signed
  // decimal number fails with "SRS code type not a number", and the entry is
  // dropped.
  Outcome<Ok> add_proj_srs(ProjSrs srs);

  const ProjSrs* get_srs_by_id(std::int32_t id) const;
  // Authority and code compared byte for byte.
  const ProjSrs* get_srs_by_code_type_and_name(std::string_view code_type, std::string_view code) const;

  // The test list, each entry under the identifier given with it.
  static ProjSrsCache get_test_cache();

  const std::vector<ProjSrs>& entries() const { return entries_; }

 private:
  void index(std::optional<std::int32_t> id, ProjSrs srs);

  std::vector<ProjSrs> entries_;
  std::unordered_map<std::int32_t, std::size_t> by_id_;
  // (authority, code), found by views without copying the key.
  struct CodeLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return std::pair<std::string_view, std::string_view>(a.first, a.second) <
             std::pair<std::string_view, std::string_view>(b.first, b.second);
    }
  };
  std::map<std::pair<std::string, std::string>, std::size_t, CodeLess> by_code_;
};

}  // namespace qvo::helper::gdal_helper
