#include "core/client/projection.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/integer_text.h"
#include "core/base/number_text.h"
#include "core/base/gdal_errors.h"
#include "core/client/helper_error.h"

namespace qvo::helper::projections {

using gdal_helper::GdalErrorCapture;

namespace {

constexpr std::string_view kEpsgPrefix = "EPSG:";

ErrorReport invalid_argument(std::string argument, std::string value) {
  return ErrorReport(Error(Error::InvalidArgument{std::move(argument), std::move(value)}).text());
}

// Unicode White_Space, as code points.
bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the well-formed sequence of `length` bytes at `text`;
// nothing when it is not one (the scan stops there and keeps the rest).
std::optional<char32_t> decode(std::string_view text, std::size_t length) {
  if (text.size() < length || length == 0) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (length == 1) return byte(0) < 0x80 ? std::optional<char32_t>(byte(0)) : std::nullopt;
  static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  static constexpr unsigned char kLeadBits[] = {0, 0, 0xC0, 0xE0, 0xF0};
  if ((byte(0) & ~kLeadMask[length]) != kLeadBits[length]) return std::nullopt;
  char32_t c = byte(0) & kLeadMask[length];
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // White space is all that is looked for; overlong forms never match it
  // because their values fall below the sequence's range.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[length]) return std::nullopt;
  return c;
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// `text` without Unicode white space at either end.
std::string_view trim_unicode_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(text.front()));
    const auto c = decode(text, length);
    if (!c || !is_unicode_white_space(*c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const std::string_view last = text.substr(start);
    const auto c = decode(last, sequence_length(static_cast<unsigned char>(last.front())));
    if (!c || sequence_length(static_cast<unsigned char>(last.front())) != last.size() || !is_unicode_white_space(*c)) {
      break;
    }
    text.remove_suffix(last.size());
  }
  return text;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Reads `text` in its notation into `srs`.
Outcome<Ok> read_srs(OGRSpatialReference& srs, const std::string& text, SrsType type) {
  if (const auto nul = text.find('\0'); nul != std::string::npos) {
    return unexpected(invalid_argument("srs", fmt::format("text with a NUL byte at position {}", nul)));
  }
  GdalErrorCapture capture;
  OGRErr error = OGRERR_NONE;
  const char* call = "";
  switch (type) {
    case SrsType::Proj4:
      if (text.find_first_of("/\\") != std::string::npos) {
        return unexpected(invalid_argument("srs", "PROJ parameters must not name files by path"));
      }
      call = "OSRImportFromProj4";
      error = srs.importFromProj4(text.c_str());
      break;
    case SrsType::Wkt:
      call = "OSRImportFromWkt";
      error = srs.importFromWkt(text.c_str());
      break;
    case SrsType::Esri: {
      // GDAL takes an ESRI definition as the lines of a ".prj" file.
      std::vector<std::string> lines = split_lines(text);
      std::vector<char*> list;
      list.reserve(lines.size() + 1);
      for (auto& line : lines) list.push_back(line.data());
      list.push_back(nullptr);
      call = "OSRImportFromESRI";
      error = srs.importFromESRI(list.data());
      break;
    }
    case SrsType::Epsg: {
      const std::string_view view(text);
      if (view.substr(0, kEpsgPrefix.size()) != kEpsgPrefix) {
        return unexpected(invalid_argument("srs", "Input must be in form of `EPSG:CODE`!"));
      }
      const auto code = parse_integer<std::uint32_t>(trim_unicode_white_space(view.substr(kEpsgPrefix.size())));
      if (!code) return unexpected(ErrorReport(std::string(integer_text_message(code.error()))));
      call = "OSRImportFromEPSG";
      // Codes past the int range are handed over wrapped; GDAL finds no
      // such system and says so.
      error = srs.importFromEPSG(static_cast<int>(*code));
      break;
    }
    default:
      return unexpected(invalid_argument("input_type", fmt::format("{}", static_cast<std::uint32_t>(type))));
  }
  if (error != OGRERR_NONE) return unexpected(ErrorReport(capture.failure_text(call, error)));
  return Ok{};
}

struct CplFree {
  void operator()(char* text) const { CPLFree(text); }
};

// A JSON number: the shortest digits that read back the same, ".0" kept.
std::string json_number(double value) {
  if (!std::isfinite(value)) return "null";
  return format_double(value, NumberStyle::Debug);
}

}  // namespace

Outcome<std::string> convert_projection(std::string srs, SrsType input_type, SrsType output_type) {
  OGRSpatialReference reference;
  if (auto read = read_srs(reference, srs, input_type); !read) return unexpected(std::move(read).error());
  GdalErrorCapture capture;
  char* raw = nullptr;
  OGRErr error = OGRERR_NONE;
  const char* call = "";
  switch (output_type) {
    case SrsType::Proj4:
      call = "OSRExportToProj4";
      error = reference.exportToProj4(&raw);
      break;
    case SrsType::Wkt:
      call = "OSRExportToWkt";
      error = reference.exportToWkt(&raw);
      break;
    default:
      return unexpected(invalid_argument("output_type", "not `proj` and not `wkt`"));
  }
  const std::unique_ptr<char, CplFree> text(raw);
  if (error != OGRERR_NONE) return unexpected(ErrorReport(capture.failure_text(call, error)));
  return std::string(text ? text.get() : "");
}

Outcome<std::string> get_projection_bounds(std::string srs, SrsType input_type) {
  OGRSpatialReference reference;
  if (auto read = read_srs(reference, srs, input_type); !read) return unexpected(std::move(read).error());
  double west = 0.0;
  double south = 0.0;
  double east = 0.0;
  double north = 0.0;
  const char* area_name = nullptr;
  std::string name = "invalid";
  {
    GdalErrorCapture capture;  // no area of use is an answer, not a log line
    if (reference.GetAreaOfUse(&west, &south, &east, &north, &area_name)) {
      name = area_name != nullptr ? area_name : "";
    } else {
      west = south = east = north = 0.0;
    }
  }
  return fmt::format(
      R"({{"west_lon_degree":{},"south_lat_degree":{},"east_lon_degree":{},"north_lat_degree":{},"name":{}}})",
      json_number(west), json_number(south), json_number(east), json_number(north),
      nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace qvo::helper::projections
