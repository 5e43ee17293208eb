// Sections and boreholes through features: what the core answers for
// vertical and horizontal sections (plain geometry or coloured from a colour
// map), S-grid sections, and virtual boreholes along rays (plain, sampling a
// property, or through S-grids). Every result is an enumeration whose variant
// says which geometry came back; Empty (index 0) carries nothing.
//
// Lists read element by element as they arrive (xcodec.h), so the very long
// point lists of these answers never reserve from a count in the bytes.
#pragma once

#include <cstdint>
#include <tuple>
#include <variant>
#include <vector>

#include "bridge/colors.h"
#include "bridge/enumeration.h"
#include "bridge/result.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// ---------------------------------------------------------------------------
// Geometry pieces

// A triangle of a property section with its colour from the colour map.
struct TriangleWithColorXfer {
  Point_f64 a;
  Point_f64 b;
  Point_f64 c;
  Color color;
  static constexpr auto fields = bridgecodec::field_list<&TriangleWithColorXfer::a, &TriangleWithColorXfer::b,
                                                         &TriangleWithColorXfer::c, &TriangleWithColorXfer::color>{};
  bool operator==(const TriangleWithColorXfer&) const = default;
};

// One coloured segment of a borehole through property data.
struct Segment3WithColorXfer {
  Segment3_f64 segment;
  Color color;
  static constexpr auto fields =
      bridgecodec::field_list<&Segment3WithColorXfer::segment, &Segment3WithColorXfer::color>{};
  bool operator==(const Segment3WithColorXfer&) const = default;
};

// A coloured raster on a section plane. `colors` holds one colour per cell
// as the core sent them; it is not checked against the resolutions here, so
// a consumer compares the count with resolution_x * resolution_y before it
// indexes a cell.
struct IntersectionPlaneXfer {
  Point_f64 section_subrect_start;  // the corner where the raster begins
  double section_subrect_width = 0;
  double section_subrect_depth = 0;
  std::uint32_t resolution_x = 0;  // cells across
  std::uint32_t resolution_y = 0;  // cells down
  std::vector<Color> colors;
  static constexpr auto fields =
      bridgecodec::field_list<&IntersectionPlaneXfer::section_subrect_start,
                              &IntersectionPlaneXfer::section_subrect_width,
                              &IntersectionPlaneXfer::section_subrect_depth, &IntersectionPlaneXfer::resolution_x,
                              &IntersectionPlaneXfer::resolution_y, &IntersectionPlaneXfer::colors>{};
  bool operator==(const IntersectionPlaneXfer&) const = default;
};

// A borehole coloured along its length: `resolution` cells from
// `line_start` on. As with the plane, the colour count is carried as sent.
struct IntersectionLineXfer {
  Point_f64 line_start;
  double line_length = 0;
  std::uint32_t resolution = 0;
  std::vector<Color> values;
  static constexpr auto fields =
      bridgecodec::field_list<&IntersectionLineXfer::line_start, &IntersectionLineXfer::line_length,
                              &IntersectionLineXfer::resolution, &IntersectionLineXfer::values>{};
  bool operator==(const IntersectionLineXfer&) const = default;
};

// Points of one colour-map entry of an S-grid borehole.
struct MultiPointWithColorMapInfoXfer {
  std::vector<Point_f64> value;
  std::int64_t colormap_value = 0;
  Color color;
  static constexpr auto fields =
      bridgecodec::field_list<&MultiPointWithColorMapInfoXfer::value, &MultiPointWithColorMapInfoXfer::colormap_value,
                              &MultiPointWithColorMapInfoXfer::color>{};
  bool operator==(const MultiPointWithColorMapInfoXfer&) const = default;
};

// Polygons of one colour-map entry of an S-grid section: polygons, each a
// list of rings, each ring a list of points.
struct MultiPolygonWithColormapInfoXfer {
  std::vector<std::vector<std::vector<Point_f64>>> multi_polygons;
  std::int64_t colormap_value = 0;
  Color color;
  static constexpr auto fields = bridgecodec::field_list<&MultiPolygonWithColormapInfoXfer::multi_polygons,
                                                         &MultiPolygonWithColormapInfoXfer::colormap_value,
                                                         &MultiPolygonWithColormapInfoXfer::color>{};
  bool operator==(const MultiPolygonWithColormapInfoXfer&) const = default;
};

// ---------------------------------------------------------------------------
// Plain sections: one list level more in the vertical than in the horizontal
// section, and the last variant is MultiPolygons in the one, MultiPolygon in
// the other.

struct CrossSectionResultXfer {
  QVO3_UNIT_VARIANT(Empty)
  QVO3_DATA_VARIANT(MultiPoints, std::vector<std::vector<Point_f64>>)
  QVO3_DATA_VARIANT(MultiLineStrings, std::vector<std::vector<std::vector<Point_f64>>>)
  QVO3_DATA_VARIANT(MultiPolygons, std::vector<std::vector<std::vector<Point_f64>>>)
  using Variant = std::variant<Empty, MultiPoints, MultiLineStrings, MultiPolygons>;
  Variant value;
  bool operator==(const CrossSectionResultXfer&) const = default;
};

struct HorizontalSectionResultXfer {
  QVO3_UNIT_VARIANT(Empty)
  QVO3_DATA_VARIANT(MultiPoints, std::vector<Point_f64>)
  QVO3_DATA_VARIANT(MultiLineStrings, std::vector<std::vector<Point_f64>>)
  QVO3_DATA_VARIANT(MultiPolygon, std::vector<std::vector<Point_f64>>)
  using Variant = std::variant<Empty, MultiPoints, MultiLineStrings, MultiPolygon>;
  Variant value;
  bool operator==(const HorizontalSectionResultXfer&) const = default;
};

// ---------------------------------------------------------------------------
// Property sections: the vertical one carries a list of planes and groups of
// triangles, the horizontal one a single plane and one list of triangles.

struct PropertyCrossSectionResultXfer {
  QVO3_UNIT_VARIANT(Empty)
  QVO3_DATA_VARIANT(Plane, std::vector<IntersectionPlaneXfer>)
  QVO3_DATA_VARIANT(TriangleWithColor, std::vector<std::vector<TriangleWithColorXfer>>)
  using Variant = std::variant<Empty, Plane, TriangleWithColor>;
  Variant value;
  bool operator==(const PropertyCrossSectionResultXfer&) const = default;
};

struct PropertyHorizontalSectionResultXfer {
  QVO3_UNIT_VARIANT(Empty)
  QVO3_DATA_VARIANT(Plane, IntersectionPlaneXfer)
  QVO3_DATA_VARIANT(TriangleWithColor, std::vector<TriangleWithColorXfer>)
  using Variant = std::variant<Empty, Plane, TriangleWithColor>;
  Variant value;
  bool operator==(const PropertyHorizontalSectionResultXfer&) const = default;
};

// The section of one feature among those a section request cut.
struct CrossSectionResultWithIdXfer {
  std::int64_t feature_id = 0;
  CrossSectionResultXfer section_result;
  static constexpr auto fields = bridgecodec::field_list<&CrossSectionResultWithIdXfer::feature_id,
                                                         &CrossSectionResultWithIdXfer::section_result>{};
  bool operator==(const CrossSectionResultWithIdXfer&) const = default;
};

struct HorizontalSectionResultWithIdXfer {
  std::int64_t feature_id = 0;
  HorizontalSectionResultXfer section_result;
  static constexpr auto fields = bridgecodec::field_list<&HorizontalSectionResultWithIdXfer::feature_id,
                                                         &HorizontalSectionResultWithIdXfer::section_result>{};
  bool operator==(const HorizontalSectionResultWithIdXfer&) const = default;
};

struct PropertyCrossSectionResultWithIdXfer {
  std::int64_t feature_id = 0;
  PropertyCrossSectionResultXfer section_result;
  static constexpr auto fields = bridgecodec::field_list<&PropertyCrossSectionResultWithIdXfer::feature_id,
                                                         &PropertyCrossSectionResultWithIdXfer::section_result>{};
  bool operator==(const PropertyCrossSectionResultWithIdXfer&) const = default;
};

struct PropertyHorizontalSectionResultWithIdXfer {
  std::int64_t feature_id = 0;
  PropertyHorizontalSectionResultXfer section_result;
  static constexpr auto fields = bridgecodec::field_list<&PropertyHorizontalSectionResultWithIdXfer::feature_id,
                                                         &PropertyHorizontalSectionResultWithIdXfer::section_result>{};
  bool operator==(const PropertyHorizontalSectionResultWithIdXfer&) const = default;
};

// An S-grid section: coloured polygons, one entry per colour-map value.
struct SgridSectionResultXfer {
  std::int64_t colormap_id = 0;
  std::vector<MultiPolygonWithColormapInfoXfer> polygons_with_colormap_info;
  static constexpr auto fields = bridgecodec::field_list<&SgridSectionResultXfer::colormap_id,
                                                         &SgridSectionResultXfer::polygons_with_colormap_info>{};
  bool operator==(const SgridSectionResultXfer&) const = default;
};

// ---------------------------------------------------------------------------
// Boreholes

// What a ray meets in one feature.
struct BoreholeResultXfer {
  QVO3_UNIT_VARIANT(Empty)
  QVO3_DATA_VARIANT(Points, std::vector<Point_f64>)
  QVO3_DATA_VARIANT(Segments, std::vector<Segment3_f64>)
  using Variant = std::variant<Empty, Points, Segments>;
  Variant value;
  bool operator==(const BoreholeResultXfer&) const = default;
};

// A property sampled along a ray.
struct PropertyBoreholeResultXfer {
  QVO3_UNIT_VARIANT(Empty)
  QVO3_DATA_VARIANT(Line, IntersectionLineXfer)
  QVO3_DATA_VARIANT(ColoredSegment, std::vector<Segment3WithColorXfer>)
  using Variant = std::variant<Empty, Line, ColoredSegment>;
  Variant value;
  bool operator==(const PropertyBoreholeResultXfer&) const = default;
};

// What a ray meets in an S-grid.
struct SGridBoreholeXfer {
  QVO3_UNIT_VARIANT(Empty)
  QVO3_DATA_VARIANT(Points, std::vector<MultiPointWithColorMapInfoXfer>)
  using Variant = std::variant<Empty, Points>;
  Variant value;
  bool operator==(const SGridBoreholeXfer&) const = default;
};

// Boreholes through an S-grid, one result per ray, coloured with one map.
struct SGridBoreholesResultXfer {
  std::int64_t colormap_id = 0;
  std::vector<SGridBoreholeXfer> boreholes;
  static constexpr auto fields =
      bridgecodec::field_list<&SGridBoreholesResultXfer::colormap_id, &SGridBoreholesResultXfer::boreholes>{};
  bool operator==(const SGridBoreholesResultXfer&) const = default;
};

using Result_BoreholeResultXfer_SerializableError = Result<BoreholeResultXfer>;
using Result_Vec_BoreholeResultXfer_SerializableError = Result<std::vector<BoreholeResultXfer>>;
using Result_PropertyBoreholeResultXfer_SerializableError = Result<PropertyBoreholeResultXfer>;
using Result_SGridBoreholesResultXfer_SerializableError = Result<SGridBoreholesResultXfer>;
using Result_SgridSectionResultXfer_SerializableError = Result<SgridSectionResultXfer>;
using Result_Vec_CrossSectionResultWithIdXfer_SerializableError = Result<std::vector<CrossSectionResultWithIdXfer>>;
using Result_Vec_HorizontalSectionResultWithIdXfer_SerializableError =
    Result<std::vector<HorizontalSectionResultWithIdXfer>>;
using Result_Vec_PropertyCrossSectionResultWithIdXfer_SerializableError =
    Result<std::vector<PropertyCrossSectionResultWithIdXfer>>;
using Result_Vec_PropertyHorizontalSectionResultWithIdXfer_SerializableError =
    Result<std::vector<PropertyHorizontalSectionResultWithIdXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec sections_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_SECTIONS_CODEC_TYPES(X)                                         \
  X(QVO3::TriangleWithColorXfer)                                             \
  X(QVO3::Segment3WithColorXfer)                                             \
  X(QVO3::IntersectionPlaneXfer)                                             \
  X(QVO3::IntersectionLineXfer)                                              \
  X(QVO3::MultiPointWithColorMapInfoXfer)                                    \
  X(QVO3::MultiPolygonWithColormapInfoXfer)                                  \
  X(QVO3::CrossSectionResultXfer)                                            \
  X(QVO3::HorizontalSectionResultXfer)                                       \
  X(QVO3::PropertyCrossSectionResultXfer)                                    \
  X(QVO3::PropertyHorizontalSectionResultXfer)                               \
  X(QVO3::CrossSectionResultWithIdXfer)                                      \
  X(QVO3::HorizontalSectionResultWithIdXfer)                                 \
  X(QVO3::PropertyCrossSectionResultWithIdXfer)                              \
  X(QVO3::PropertyHorizontalSectionResultWithIdXfer)                         \
  X(QVO3::SgridSectionResultXfer)                                            \
  X(QVO3::BoreholeResultXfer)                                                \
  X(QVO3::PropertyBoreholeResultXfer)                                        \
  X(QVO3::SGridBoreholeXfer)                                                 \
  X(QVO3::SGridBoreholesResultXfer)                                          \
  X(QVO3::Result_BoreholeResultXfer_SerializableError)                       \
  X(QVO3::Result_Vec_BoreholeResultXfer_SerializableError)                   \
  X(QVO3::Result_PropertyBoreholeResultXfer_SerializableError)               \
  X(QVO3::Result_SGridBoreholesResultXfer_SerializableError)                 \
  X(QVO3::Result_SgridSectionResultXfer_SerializableError)                   \
  X(QVO3::Result_Vec_CrossSectionResultWithIdXfer_SerializableError)         \
  X(QVO3::Result_Vec_HorizontalSectionResultWithIdXfer_SerializableError)    \
  X(QVO3::Result_Vec_PropertyCrossSectionResultWithIdXfer_SerializableError) \
  X(QVO3::Result_Vec_PropertyHorizontalSectionResultWithIdXfer_SerializableError)
QVO3_SECTIONS_CODEC_TYPES(BRIDGECODEC_EXTERN)
