// Spatial references and their reprojection through GDAL.
//
// `Srs` is how the core names a spatial reference system, as the server
// stores it: an id, a name, an authority code and an optional PROJ.4 text.
// It converts into a GDAL spatial reference and back; `parse_srs` reads a
// user's text. `GdalTransformation` is the batch pass that reprojects
// coordinates from one spatial reference into another.
//
// Every spatial reference made from an `Srs` reads coordinates in the
// traditional GIS order (easting or longitude first). GDAL must find PROJ's
// data (see core/base/gdal_setup.h) before authority codes resolve.
//
// Texts never make GDAL or PROJ open a file or a URL: user texts and
// authority codes go through GDAL's user-input reader with network and file
// access switched off, and PROJ parameters that name a file by path (an
// "init" file, a grid) are refused, because PROJ opens such files while it
// reads them.
//
// GDAL spatial references are not safe for concurrent use, so each one a
// transformation holds sits behind its own mutex (`GdalSpatialRefWrapper`);
// a transformation takes the source's lock first, then the target's.
#pragma once

#include <ogr_srs_api.h>

#include <concepts>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/transformator/transformator.h"
#include "core/geometry/utils/utils_records.h"

namespace qvo::geometry::transformator {

// Log target of this module.
inline constexpr std::string_view kSrsLogTarget = "qvo_geometry::transformator::srs";

// The failure of a conversion from a code type that needs a PROJ.4 text.
inline constexpr std::string_view kCustomAuthorityMessage =
    "Any custom SRS authority needs to use `proj4_param` to define how the SRS actually looks like";

// One GDAL spatial reference, owned: released (OSRRelease) when dropped.
// Move only; `clone` makes an independent copy.
class SpatialRef {
 public:
  SpatialRef() = default;
  // Takes over the reference GDAL gave.
  explicit SpatialRef(OGRSpatialReferenceH handle) noexcept : handle_(handle) {}
  SpatialRef(SpatialRef&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  SpatialRef& operator=(SpatialRef&& other) noexcept;
  SpatialRef(const SpatialRef&) = delete;
  SpatialRef& operator=(const SpatialRef&) = delete;
  ~SpatialRef();

  // A new, empty reference (OSRNewSpatialReference).
  static Outcome<SpatialRef> create();
  // An independent copy (OSRClone).
  Outcome<SpatialRef> clone() const;

  OGRSpatialReferenceH get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  OGRSpatialReferenceH handle_ = nullptr;
};

// A spatial reference system as the server stores it.
struct Srs {
  std::optional<std::int32_t> id;          // the server's id of the definition
  std::string name;                        // display name
  std::optional<std::string> proj4_param;  // PROJ.4 definition
  std::string code_type;                   // the authority, e.g. "EPSG" (any case)
  std::string code_name;                   // the code within it, e.g. "4326"

  bool operator==(const Srs&) const = default;

  // "<code_type>:<code_name>" (code type as stored) when both are
  // non-empty.
  std::optional<std::string> to_full_code() const;

  // The system of a PROJ.4 text: the Srs of the spatial reference GDAL reads
  // from it (the text is not kept), or, when GDAL cannot read it or the
  // reference has no name or authority, a record holding just the text
  // (empty name and code, no id). Never fails.
  static Srs from_proj4(const std::string& text);
};

// The spatial reference of an EPSG number read with the given axis order:
// how the extended download names the system of its requests.
struct EpsgAxisSrs {
  std::uint16_t epsg = 0;
  utils::SrsAxisMapping axis_mapping;
};

// The spatial reference of an Srs:
// 1. with a PROJ.4 text and an id of at least 0: from the text;
// 2. otherwise by the upper-cased code type: "EPSG" takes `code_name` as an
//    unsigned 32-bit decimal ("+" allowed); "ESRI", "IGNF", "NKG", "OGC"
//    and "IAU_2015" give "<TYPE>:<code>" to GDAL's user-input reader; any
//    other type logs "Unknown SRS definition" and fails with
//    kCustomAuthorityMessage.
// The result reads coordinates in the traditional GIS order.
Outcome<SpatialRef> into_spatial_ref(const Srs& srs);
Outcome<SpatialRef> into_spatial_ref(Srs&& srs);
// Returned as it is.
Outcome<SpatialRef> into_spatial_ref(SpatialRef&& srs);
// From the EPSG number (OSRImportFromEPSG), with the given axis order.
Outcome<SpatialRef> into_spatial_ref(const EpsgAxisSrs& srs);

// Values a transformation can be made from.
template <class T>
concept IntoSpatialRef = requires(T&& value) {
  { into_spatial_ref(std::forward<T>(value)) } -> std::same_as<Outcome<SpatialRef>>;
};

// The Srs of a spatial reference: its name ("Failed to get SRS name"), the
// authority of its root ("Failed to get auth name") and the authority code
// of its root as a signed 32-bit number, written in decimal. No PROJ.4 text
// and no id.
Outcome<Srs> srs_from_spatial_ref(const SpatialRef& srs);
Outcome<Srs> srs_from_spatial_ref(SpatialRef&& srs);

// A spatial reference from a user's text in any form GDAL reads as user
// input: an authority code ("EPSG:4326", "ESRI:102100", "IAU_2015:30100"),
// WKT, PROJ.4 or PROJJSON. Never opens a file or a URL; PROJ.4 parameters
// naming a file by path are refused. The axis order is left as GDAL sets
// it.
Outcome<SpatialRef> parse_srs(std::string_view text);

// One GDAL spatial reference with the mutex that guards every use of it.
class GdalSpatialRefWrapper {
 public:
  // Keeps a copy of the reference (OSRClone) and releases the given one.
  static Outcome<GdalSpatialRefWrapper> create(SpatialRef srs);
  // Locks `other` and copies its reference; the copy has its own mutex.
  // Throws std::bad_alloc when GDAL cannot copy.
  GdalSpatialRefWrapper(const GdalSpatialRefWrapper& other);
  GdalSpatialRefWrapper(GdalSpatialRefWrapper&& other) noexcept;
  GdalSpatialRefWrapper& operator=(const GdalSpatialRefWrapper&) = delete;
  GdalSpatialRefWrapper& operator=(GdalSpatialRefWrapper&&) = delete;
  ~GdalSpatialRefWrapper() = default;

  // Runs f(OGRSpatialReferenceH) under the lock.
  template <class F>
  auto with_locked(F&& f) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(srs_.get());
  }
  // A copy of the reference, made under the lock.
  Outcome<SpatialRef> copy_reference() const;

  // GdalSpatialRefWrapper("<name>" <authority>:<code>), the authority left
  // out when the reference has none.
  std::string debug_string() const;

 private:
  explicit GdalSpatialRefWrapper(SpatialRef srs) : srs_(std::move(srs)) {}
  friend class GdalTransformation;

  SpatialRef srs_;
  mutable std::mutex mutex_;
};

// Reprojection from `source` to `target` with GDAL's coordinate
// transformation, built afresh for every batch. With `temporal_z_axis` the
// third coordinate is a time: it is not reprojected, and the points are
// reprojected as if it were 0.
class GdalTransformation final : public BatchPointTransformator<double> {
 public:
  // Converts the source first, then the target; the first error is
  // returned.
  template <IntoSpatialRef S, IntoSpatialRef T>
  static Outcome<GdalTransformation> create(S&& source, T&& target, bool temporal_z_axis) {
    auto source_ref = into_spatial_ref(std::forward<S>(source));
    if (!source_ref) return unexpected(std::move(source_ref).error());
    auto target_ref = into_spatial_ref(std::forward<T>(target));
    if (!target_ref) return unexpected(std::move(target_ref).error());
    return from_references(std::move(*source_ref), std::move(*target_ref), temporal_z_axis);
  }
  static Outcome<GdalTransformation> from_references(SpatialRef source, SpatialRef target, bool temporal_z_axis);

  GdalTransformation(const GdalTransformation&) = default;
  GdalTransformation(GdalTransformation&&) noexcept = default;

  // OSRExportToProj4 of the target, under the target's lock.
  Outcome<std::string> get_target_as_proj4() const;

  bool no_op() const override { return false; }
  // Nothing happens when any array is empty; otherwise the arrays must have
  // equal lengths. GDAL transforms at most INT_MAX points per call, so
  // longer arrays take several calls. On failure the arrays may be partly
  // written.
  Outcome<Ok> transform_points(std::span<double> x, std::span<double> y, std::span<double> z) const override;
  // Target and source exchanged (each copied under its lock).
  std::shared_ptr<BatchPointTransformator<double>> get_reverse_transformator() const override;
  // "GdalTransformation { source: ..., target: ..., temporal_z_axis: false }"
  std::string debug_string() const override;

  const GdalSpatialRefWrapper& source() const { return source_; }
  const GdalSpatialRefWrapper& target() const { return target_; }
  bool temporal_z_axis() const { return temporal_z_axis_; }

  // transform_points with at most `max_per_call` points handed to GDAL per
  // call (transform_points uses INT_MAX).
  Outcome<Ok> transform_points_in_calls(std::span<double> x, std::span<double> y, std::span<double> z,
                                        std::size_t max_per_call) const;

 private:
  GdalTransformation(GdalSpatialRefWrapper source, GdalSpatialRefWrapper target, bool temporal_z_axis)
      : source_(std::move(source)), target_(std::move(target)), temporal_z_axis_(temporal_z_axis) {}

  GdalSpatialRefWrapper source_;
  GdalSpatialRefWrapper target_;
  bool temporal_z_axis_ = false;
};

}  // namespace qvo::geometry::transformator
