// Areas, spatial references and small geometric primitives of requests and
// results. Each mirrors the core's record of the same role field for field,
// in the same order: the encoding has no field names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/enumeration.h"
#include "bridge/fileformat.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// A point or a vector in three dimensions.
struct Point_f64 {
  double x = 0;
  double y = 0;
  double z = 0;
  static constexpr auto fields = bridgecodec::field_list<&Point_f64::x, &Point_f64::y, &Point_f64::z>{};
  bool operator==(const Point_f64&) const = default;
};

struct Point2_f64 {
  double x = 0;
  double y = 0;
  static constexpr auto fields = bridgecodec::field_list<&Point2_f64::x, &Point2_f64::y>{};
  bool operator==(const Point2_f64&) const = default;
};

// An oriented box: a corner and three edge vectors from it.
struct BoundingBox {
  Point_f64 o;
  Point_f64 u;
  Point_f64 v;
  Point_f64 w;
  static constexpr auto fields =
      bridgecodec::field_list<&BoundingBox::o, &BoundingBox::u, &BoundingBox::v, &BoundingBox::w>{};
  bool operator==(const BoundingBox&) const = default;
};

struct Ray3_f64 {
  Point_f64 origin;
  Point_f64 direction;
  static constexpr auto fields = bridgecodec::field_list<&Ray3_f64::origin, &Ray3_f64::direction>{};
  bool operator==(const Ray3_f64&) const = default;
};

// A 3-D segment (48 bytes) and a triangle by its corners (72 bytes).
struct Segment3_f64 {
  Point_f64 origin;
  Point_f64 destination;
  static constexpr auto fields = bridgecodec::field_list<&Segment3_f64::origin, &Segment3_f64::destination>{};
  bool operator==(const Segment3_f64&) const = default;
};

struct Triangle3_f64 {
  Point_f64 a;
  Point_f64 b;
  Point_f64 c;
  static constexpr auto fields = bridgecodec::field_list<&Triangle3_f64::a, &Triangle3_f64::b, &Triangle3_f64::c>{};
  bool operator==(const Triangle3_f64&) const = default;
};

struct Segment2_f64 {
  Point2_f64 origin;
  Point2_f64 destination;
  static constexpr auto fields = bridgecodec::field_list<&Segment2_f64::origin, &Segment2_f64::destination>{};
  bool operator==(const Segment2_f64&) const = default;
};

// A horizontal rectangle: a segment and a width across it.
struct Rectangle2_f64 {
  Segment2_f64 segment;
  double width = 0;
  static constexpr auto fields = bridgecodec::field_list<&Rectangle2_f64::segment, &Rectangle2_f64::width>{};
  bool operator==(const Rectangle2_f64&) const = default;
};

#define QVO3_GEOMETRY_LOAD_MODE_VARIANTS(X) X(Full) X(Partial)
struct GeometryLoadModeXfer {
  QVO3_UNIT_ENUMERATION(GeometryLoadModeXfer, QVO3_GEOMETRY_LOAD_MODE_VARIANTS)
};

#define QVO3_GEOMETRY_LOAD_THRESHOLD_VARIANTS(X) X(Contained) X(Intersected)
struct GeometryLoadThresholdXfer {
  QVO3_UNIT_ENUMERATION(GeometryLoadThresholdXfer, QVO3_GEOMETRY_LOAD_THRESHOLD_VARIANTS)
};

// Notation of a spatial-reference text.
#define QVO3_SRS_TYPE_VARIANTS(X) X(Esri) X(Wkt) X(Proj4) X(Epsg)
struct SrsTypeXfer {
  QVO3_UNIT_ENUMERATION(SrsTypeXfer, QVO3_SRS_TYPE_VARIANTS)
};

#define QVO3_SRS_AXIS_MAPPING_VARIANTS(X) X(TraditionalGisOrder) X(AuthorityCompliant)
struct SrsAxisMapping {
  QVO3_UNIT_ENUMERATION(SrsAxisMapping, QVO3_SRS_AXIS_MAPPING_VARIANTS)
};

struct FileParamsXfer {
  std::string file_name;
  std::string file_path;
  Fileformat file_format;
  static constexpr auto fields =
      bridgecodec::field_list<&FileParamsXfer::file_name, &FileParamsXfer::file_path, &FileParamsXfer::file_format>{};
  bool operator==(const FileParamsXfer&) const = default;
};

// Where a selection polygon comes from: a stored feature or a file.
struct PolygonOptionXfer {
  QVO3_DATA_VARIANT(Id, std::int64_t)
  QVO3_DATA_VARIANT(File, FileParamsXfer)
  using Variant = std::variant<Id, File>;
  Variant value;
  bool operator==(const PolygonOptionXfer&) const = default;
};

struct PolygonXfer {
  PolygonOptionXfer polygon_option;
  std::optional<double> z_min;
  std::optional<double> z_max;
  std::vector<std::vector<Point_f64>> polygons;
  static constexpr auto fields = bridgecodec::field_list<&PolygonXfer::polygon_option, &PolygonXfer::z_min,
                                                         &PolygonXfer::z_max, &PolygonXfer::polygons>{};
  bool operator==(const PolygonXfer&) const = default;
};

struct XferBoxOrPolygon {
  QVO3_DATA_VARIANT(Box, BoundingBox)
  QVO3_DATA_VARIANT(Polygon, PolygonXfer)
  using Variant = std::variant<Box, Polygon>;
  Variant value;
  bool operator==(const XferBoxOrPolygon&) const = default;
};

struct RequestSrsParamXfer {
  SrsTypeXfer param_type;
  std::string definition;
  static constexpr auto fields =
      bridgecodec::field_list<&RequestSrsParamXfer::param_type, &RequestSrsParamXfer::definition>{};
  bool operator==(const RequestSrsParamXfer&) const = default;
};

struct RequestSrsVariantXfer {
  // A spatial reference stored on the server, by its identifier.
  QVO3_DATA_VARIANT(DbId, std::int32_t)
  QVO3_DATA_VARIANT(Param, RequestSrsParamXfer)
  using Variant = std::variant<DbId, Param>;
  Variant value;
  bool operator==(const RequestSrsVariantXfer&) const = default;
};

// The reference system in which a request wants its coordinates.
struct RequestSrsXfer {
  RequestSrsVariantXfer variant;
  std::optional<SrsAxisMapping> axis_mapping;
  static constexpr auto fields = bridgecodec::field_list<&RequestSrsXfer::variant, &RequestSrsXfer::axis_mapping>{};
  bool operator==(const RequestSrsXfer&) const = default;
};

// A spatial reference stored on the server.
struct SrsDefinitionXfer {
  std::int32_t id = 0;
  std::string name;
  std::string proj_4_param;
  std::string code_type;
  std::string code_name;
  static constexpr auto fields =
      bridgecodec::field_list<&SrsDefinitionXfer::id, &SrsDefinitionXfer::name, &SrsDefinitionXfer::proj_4_param,
                              &SrsDefinitionXfer::code_type, &SrsDefinitionXfer::code_name>{};
  bool operator==(const SrsDefinitionXfer&) const = default;
};

// Two PROJ definitions between which heights are converted.
struct ProjHeightCorrection {
  std::string proj_from;
  std::string proj_to;
  static constexpr auto fields =
      bridgecodec::field_list<&ProjHeightCorrection::proj_from, &ProjHeightCorrection::proj_to>{};
  bool operator==(const ProjHeightCorrection&) const = default;
};

// The spatial selection of a request.
struct AreaLimiterXfer {
  XferBoxOrPolygon bbox_or_polygon;
  std::optional<RequestSrsXfer> requested_selection_srs;
  std::optional<GeometryLoadModeXfer> load_mode;
  std::optional<GeometryLoadThresholdXfer> load_threshold;
  std::optional<double> safe_area_width;
  bool load_primitives_touching_selection = false;
  static constexpr auto fields =
      bridgecodec::field_list<&AreaLimiterXfer::bbox_or_polygon, &AreaLimiterXfer::requested_selection_srs,
                              &AreaLimiterXfer::load_mode, &AreaLimiterXfer::load_threshold,
                              &AreaLimiterXfer::safe_area_width,
                              &AreaLimiterXfer::load_primitives_touching_selection>{};
  bool operator==(const AreaLimiterXfer&) const = default;
};

}  // namespace QVO3

// The records and enumerations of this header whose codec spatial_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_SPATIAL_CODEC_TYPES(X)  \
  X(QVO3::Point_f64)                 \
  X(QVO3::Point2_f64)                \
  X(QVO3::BoundingBox)               \
  X(QVO3::Ray3_f64)                  \
  X(QVO3::Segment3_f64)              \
  X(QVO3::Triangle3_f64)             \
  X(QVO3::Segment2_f64)              \
  X(QVO3::Rectangle2_f64)            \
  X(QVO3::GeometryLoadModeXfer)      \
  X(QVO3::GeometryLoadThresholdXfer) \
  X(QVO3::SrsTypeXfer)               \
  X(QVO3::SrsAxisMapping)            \
  X(QVO3::FileParamsXfer)            \
  X(QVO3::PolygonOptionXfer)         \
  X(QVO3::PolygonXfer)               \
  X(QVO3::XferBoxOrPolygon)          \
  X(QVO3::RequestSrsParamXfer)       \
  X(QVO3::RequestSrsVariantXfer)     \
  X(QVO3::RequestSrsXfer)            \
  X(QVO3::SrsDefinitionXfer)         \
  X(QVO3::ProjHeightCorrection)      \
  X(QVO3::AreaLimiterXfer)
QVO3_SPATIAL_CODEC_TYPES(BRIDGECODEC_EXTERN)
