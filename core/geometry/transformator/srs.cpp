#include "core/geometry/transformator/srs.h"

#include <cpl_conv.h>
#include <locale.h>
#include <ogr_spatialref.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "core/base/integer_text.h"
#include "core/base/log.h"
#include "core/base/utf8_scalars.h"
#include "core/base/gdal_errors.h"

namespace qvo::geometry::transformator {

using helper::gdal_helper::GdalErrorCapture;

namespace {

// Authorities whose codes GDAL's user-input reader resolves as
// "<AUTHORITY>:<code>".
constexpr std::array<std::string_view, 5> kUserInputAuthorities{"ESRI", "IGNF", "NKG", "OGC", "IAU_2015"};

// GDAL's reader of user texts may otherwise fetch URLs and open files named
// by the text.
const char* const kUserInputLimits[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Upper case of every character by the Unicode tables of the C.UTF-8
// locale (one character to one character), so that a code type written
// with, say, a dotless i or a long s names its authority too. Bytes that are
// not UTF-8 stay as they are.
std::string unicode_upper(std::string_view text) {
  static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = utf8_step(text, pos);
    if (step.value >= kStrayByteBase) {
      out += text[pos];
    } else if (step.value < 0x80 || utf8_locale == static_cast<locale_t>(nullptr)) {
      const char32_t c = step.value;
      if (c >= 'a' && c <= 'z') {
        out += static_cast<char>(c - 'a' + 'A');
      } else {
        out.append(text.substr(pos, step.length));
      }
    } else {
      append_utf8(out, static_cast<char32_t>(towupper_l(static_cast<wint_t>(step.value), utf8_locale)));
    }
    pos += step.length;
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// GDAL takes C strings: a NUL inside would cut the text short.
Outcome<Ok> check_no_nul(std::string_view text) {
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return unexpected(ErrorReport(fmt::format("nul byte found in provided data at position: {}", nul)));
  }
  return Ok{};
}

bool has_path_separator(std::string_view text) { return text.find_first_of("/\\") != std::string_view::npos; }

// PROJ opens the files that parameters such as "init", "nadgrids" or
// "grids" name by path while it reads them. Grids of PROJ's own data
// directory are named without a path and stay available.
Outcome<Ok> check_proj_parameters(std::string_view text) {
  if (has_path_separator(text)) {
    return unexpected(ErrorReport("PROJ parameters must not name files by path"));
  }
  return Ok{};
}

// Whether a text holds PROJ parameters somewhere (a PROJ string, or one
// embedded in WKT as an extension).
bool holds_proj_parameters(std::string_view text) {
  const std::string lower = ascii_lower(text);
  return lower.find("proj=") != std::string::npos || lower.find("init=") != std::string::npos;
}

Outcome<SpatialRef> new_reference() { return SpatialRef::create(); }

Outcome<SpatialRef> from_proj4_text(const std::string& text) {
  if (auto ok = check_no_nul(text); !ok) return unexpected(std::move(ok).error());
  if (auto ok = check_proj_parameters(text); !ok) return unexpected(std::move(ok).error());
  auto srs = new_reference();
  if (!srs) return srs;
  GdalErrorCapture capture;
  const OGRErr error = OSRImportFromProj4(srs->get(), text.c_str());
  if (error != OGRERR_NONE) return unexpected(ErrorReport(capture.failure_text("OSRImportFromProj4", error)));
  return srs;
}

Outcome<SpatialRef> from_user_input(const std::string& text) {
  if (auto ok = check_no_nul(text); !ok) return unexpected(std::move(ok).error());
  if (holds_proj_parameters(text)) {
    if (auto ok = check_proj_parameters(text); !ok) return unexpected(std::move(ok).error());
  }
  auto srs = new_reference();
  if (!srs) return srs;
  GdalErrorCapture capture;
  const OGRErr error = OGRSpatialReference::FromHandle(srs->get())->SetFromUserInput(text.c_str(), kUserInputLimits);
  if (error != OGRERR_NONE) return unexpected(ErrorReport(capture.failure_text("OSRSetFromUserInput", error)));
  return srs;
}

Outcome<SpatialRef> from_epsg(int code) {
  auto srs = new_reference();
  if (!srs) return srs;
  GdalErrorCapture capture;
  const OGRErr error = OSRImportFromEPSG(srs->get(), code);
  if (error != OGRERR_NONE) return unexpected(ErrorReport(capture.failure_text("OSRImportFromEPSG", error)));
  return srs;
}

Outcome<SpatialRef> with_axis_mapping(Outcome<SpatialRef> srs, OSRAxisMappingStrategy strategy) {
  if (srs) OSRSetAxisMappingStrategy(srs->get(), strategy);
  return srs;
}

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

struct CtDeleter {
  void operator()(OGRCoordinateTransformationH ct) const { OCTDestroyCoordinateTransformation(ct); }
};
using CtHandle = std::unique_ptr<std::remove_pointer_t<OGRCoordinateTransformationH>, CtDeleter>;

}  // namespace

// --- SpatialRef

SpatialRef& SpatialRef::operator=(SpatialRef&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) OSRRelease(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SpatialRef::~SpatialRef() {
  if (handle_ != nullptr) OSRRelease(handle_);
}

Outcome<SpatialRef> SpatialRef::create() {
  GdalErrorCapture capture;
  OGRSpatialReferenceH handle = OSRNewSpatialReference(nullptr);
  if (handle == nullptr) return unexpected(ErrorReport(capture.failure_text("OSRNewSpatialReference")));
  return SpatialRef(handle);
}

Outcome<SpatialRef> SpatialRef::clone() const {
  if (handle_ == nullptr) return unexpected(ErrorReport("OSRClone failed"));
  GdalErrorCapture capture;
  OGRSpatialReferenceH copy = OSRClone(handle_);
  if (copy == nullptr) return unexpected(ErrorReport(capture.failure_text("OSRClone")));
  return SpatialRef(copy);
}

// --- Srs

std::optional<std::string> Srs::to_full_code() const {
  if (code_type.empty() || code_name.empty()) return std::nullopt;
  return code_type + ":" + code_name;
}

Srs Srs::from_proj4(const std::string& text) {
  if (auto srs = from_proj4_text(text)) {
    if (auto out = srs_from_spatial_ref(std::move(*srs))) return std::move(*out);
  }
  Srs out;
  out.proj4_param = text;
  return out;
}

namespace {

// The reference an Srs names, before its axis order is set.
Outcome<SpatialRef> reference_of(const Srs& srs, const std::string& code_type) {
  if (srs.proj4_param && srs.id && *srs.id >= 0) return from_proj4_text(*srs.proj4_param);
  if (code_type == "EPSG") {
    const auto code = parse_integer<std::uint32_t>(srs.code_name);
    if (!code) return unexpected(ErrorReport(std::string(integer_text_message(code.error()))));
    // Codes past the int range are handed over wrapped; GDAL knows no
    // system by a negative code and says so.
    return from_epsg(static_cast<int>(*code));
  }
  if (std::find(kUserInputAuthorities.begin(), kUserInputAuthorities.end(), code_type) != kUserInputAuthorities.end()) {
    return from_user_input(code_type + ":" + srs.code_name);
  }
  QVO_ERROR(kSrsLogTarget, "Unknown SRS definition", log::field("auth", code_type), log::field("code", srs.code_name));
  return unexpected(ErrorReport(std::string(kCustomAuthorityMessage)));
}

}  // namespace

Outcome<SpatialRef> into_spatial_ref(const Srs& srs) {
  return with_axis_mapping(reference_of(srs, unicode_upper(srs.code_type)), OAMS_TRADITIONAL_GIS_ORDER);
}

Outcome<SpatialRef> into_spatial_ref(Srs&& srs) {
  const Srs consumed = std::move(srs);
  return into_spatial_ref(consumed);
}

Outcome<SpatialRef> into_spatial_ref(SpatialRef&& srs) { return std::move(srs); }

Outcome<SpatialRef> into_spatial_ref(const EpsgAxisSrs& srs) {
  return with_axis_mapping(from_epsg(srs.epsg),
                           static_cast<OSRAxisMappingStrategy>(utils::gdal_axis_mapping_strategy(srs.axis_mapping)));
}

Outcome<Srs> srs_from_spatial_ref(const SpatialRef& srs) {
  if (!srs) return unexpected(ErrorReport("Failed to get SRS name"));
  Srs out;
  const char* name = OSRGetName(srs.get());
  if (name == nullptr) return unexpected(ErrorReport("Failed to get SRS name"));
  out.name = name;
  const char* authority = OSRGetAuthorityName(srs.get(), nullptr);
  if (authority == nullptr) return unexpected(ErrorReport("Failed to get auth name"));
  out.code_type = authority;
  const char* code_text = OSRGetAuthorityCode(srs.get(), nullptr);
  if (code_text == nullptr) return unexpected(ErrorReport("OSRGetAuthorityCode failed"));
  const auto code = parse_integer<std::int32_t>(code_text);
  if (!code) return unexpected(ErrorReport(std::string(integer_text_message(code.error()))));
  out.code_name = std::to_string(*code);
  return out;
}

Outcome<Srs> srs_from_spatial_ref(SpatialRef&& srs) {
  const SpatialRef consumed = std::move(srs);
  return srs_from_spatial_ref(consumed);
}

Outcome<SpatialRef> parse_srs(std::string_view text) { return from_user_input(std::string(text)); }

// --- GdalSpatialRefWrapper

Outcome<GdalSpatialRefWrapper> GdalSpatialRefWrapper::create(SpatialRef srs) {
  auto copy = srs.clone();
  if (!copy) return unexpected(std::move(copy).error());
  return GdalSpatialRefWrapper(std::move(*copy));
}

GdalSpatialRefWrapper::GdalSpatialRefWrapper(const GdalSpatialRefWrapper& other) {
  auto copy = other.copy_reference();
  if (!copy) throw std::bad_alloc();
  srs_ = std::move(*copy);
}

GdalSpatialRefWrapper::GdalSpatialRefWrapper(GdalSpatialRefWrapper&& other) noexcept {
  std::lock_guard lock(other.mutex_);
  srs_ = std::move(other.srs_);
}

Outcome<SpatialRef> GdalSpatialRefWrapper::copy_reference() const {
  std::lock_guard lock(mutex_);
  return srs_.clone();
}

std::string GdalSpatialRefWrapper::debug_string() const {
  std::lock_guard lock(mutex_);
  if (!srs_) return "GdalSpatialRefWrapper(none)";
  const std::string name = text_or_empty(OSRGetName(srs_.get()));
  const char* authority = OSRGetAuthorityName(srs_.get(), nullptr);
  const char* code = OSRGetAuthorityCode(srs_.get(), nullptr);
  if (authority == nullptr || code == nullptr) return fmt::format("GdalSpatialRefWrapper({:?})", name);
  return fmt::format("GdalSpatialRefWrapper({:?} {}:{})", name, authority, code);
}

// --- GdalTransformation

Outcome<GdalTransformation> GdalTransformation::from_references(SpatialRef source, SpatialRef target,
                                                                bool temporal_z_axis) {
  auto source_wrapper = GdalSpatialRefWrapper::create(std::move(source));
  if (!source_wrapper) return unexpected(std::move(source_wrapper).error());
  auto target_wrapper = GdalSpatialRefWrapper::create(std::move(target));
  if (!target_wrapper) return unexpected(std::move(target_wrapper).error());
  return GdalTransformation(std::move(*source_wrapper), std::move(*target_wrapper), temporal_z_axis);
}

Outcome<std::string> GdalTransformation::get_target_as_proj4() const {
  return target_.with_locked([](OGRSpatialReferenceH srs) -> Outcome<std::string> {
    GdalErrorCapture capture;
    char* text = nullptr;
    const OGRErr error = OSRExportToProj4(srs, &text);
    std::string out = text_or_empty(text);
    CPLFree(text);
    if (error != OGRERR_NONE) return unexpected(ErrorReport(capture.failure_text("OSRExportToProj4", error)));
    return out;
  });
}

Outcome<Ok> GdalTransformation::transform_points(std::span<double> x, std::span<double> y, std::span<double> z) const {
  return transform_points_in_calls(x, y, z, static_cast<std::size_t>(INT_MAX));
}

Outcome<Ok> GdalTransformation::transform_points_in_calls(std::span<double> x, std::span<double> y, std::span<double> z,
                                                          std::size_t max_per_call) const {
  if (x.empty() || y.empty() || z.empty()) return Ok{};
  if (x.size() != y.size() || x.size() != z.size()) {
    return unexpected(
        ErrorReport(fmt::format("Coordinate arrays of different lengths cannot be transformed (x: {}, y: {}, z: {})",
                                x.size(), y.size(), z.size())));
  }
  max_per_call = std::clamp<std::size_t>(max_per_call, 1, static_cast<std::size_t>(INT_MAX));

  // A time axis is not reprojected: the points go through at height 0.
  std::vector<double> scratch;
  std::span<double> heights = z;
  if (temporal_z_axis_) {
    scratch.assign(z.size(), 0.0);
    heights = scratch;
  }

  // Source first, then target; released in the opposite order.
  std::unique_lock source_lock(source_.mutex_);
  std::unique_lock target_lock(target_.mutex_);
  auto source_copy = source_.srs_.clone();
  if (!source_copy) return unexpected(std::move(source_copy).error());
  auto target_copy = target_.srs_.clone();
  if (!target_copy) return unexpected(std::move(target_copy).error());

  GdalErrorCapture capture;
  CtHandle ct(OCTNewCoordinateTransformation(source_copy->get(), target_copy->get()));
  if (!ct) return unexpected(ErrorReport(capture.failure_text("OCTNewCoordinateTransformation")));
  for (std::size_t offset = 0; offset < x.size(); offset += max_per_call) {
    const std::size_t count = std::min(max_per_call, x.size() - offset);
    if (!OCTTransform(ct.get(), static_cast<int>(count), x.data() + offset, y.data() + offset,
                      heights.data() + offset)) {
      return unexpected(ErrorReport(capture.failure_text("OCTTransform")));
    }
  }
  return Ok{};
}

std::shared_ptr<BatchPointTransformator<double>> GdalTransformation::get_reverse_transformator() const {
  return std::shared_ptr<GdalTransformation>(new GdalTransformation(target_, source_, temporal_z_axis_));
}

std::string GdalTransformation::debug_string() const {
  return fmt::format("GdalTransformation {{ source: {}, target: {}, temporal_z_axis: {} }}", source_.debug_string(),
                     target_.debug_string(), temporal_z_axis_);
}

}  // namespace qvo::geometry::transformator
