// Colour schemes, colour maps and dynamic colour scales, and the colour
// values they are made of. Records named `New...` carry content without
// server identifiers: what a caller sends to create or update, and what the
// colour-map file reader returns; the others carry the server's identifiers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "bridge/enumeration.h"
#include "bridge/enumerations.h"
#include "bridge/node_link.h"
#include "bridge/result.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// ---------------------------------------------------------------------------
// Colour values

// A colour with opacity. Alpha travels first; nothing clamps the channels.
struct Color {
  float a = 0;
  float r = 0;
  float g = 0;
  float b = 0;
  static constexpr auto fields = bridgecodec::field_list<&Color::a, &Color::r, &Color::g, &Color::b>{};
  bool operator==(const Color&) const = default;
};

struct ColorNoAlpha {
  float r = 0;
  float g = 0;
  float b = 0;
  static constexpr auto fields = bridgecodec::field_list<&ColorNoAlpha::r, &ColorNoAlpha::g, &ColorNoAlpha::b>{};
  bool operator==(const ColorNoAlpha&) const = default;
};

// Milliseconds since 1970-01-01T00:00:00, negative before it; below one
// millisecond is dropped.
struct DateTimeHelper {
  std::int64_t milliseconds_since_unix_epoch = 0;
  static constexpr auto fields = bridgecodec::field_list<&DateTimeHelper::milliseconds_since_unix_epoch>{};
  bool operator==(const DateTimeHelper&) const = default;
};

// ---------------------------------------------------------------------------
// Colour schemes: a named list of colours, discrete (with an order) or
// continuous (at stop values).

struct ColorSchemeQuantum {
  ColorNoAlpha color;
  std::int64_t ordering = 0;
  static constexpr auto fields = bridgecodec::field_list<&ColorSchemeQuantum::color, &ColorSchemeQuantum::ordering>{};
  bool operator==(const ColorSchemeQuantum&) const = default;
};

struct ColorSchemeSegment {
  double to_value = 0;
  ColorNoAlpha to_color;
  static constexpr auto fields =
      bridgecodec::field_list<&ColorSchemeSegment::to_value, &ColorSchemeSegment::to_color>{};
  bool operator==(const ColorSchemeSegment&) const = default;
};

// Discrete comes first here, while ScaleType and MapType put Continuous first.
struct ColorSchemeType {
  QVO3_DATA_VARIANT(Discrete, std::vector<ColorSchemeQuantum>)
  QVO3_DATA_VARIANT(Continuous, std::vector<ColorSchemeSegment>)
  using Variant = std::variant<Discrete, Continuous>;
  Variant value;
  bool operator==(const ColorSchemeType&) const = default;
};

struct ColorSchemeDescription {
  std::int64_t id = 0;
  std::string name;
  ColorSchemeType scheme_type;
  static constexpr auto fields = bridgecodec::field_list<&ColorSchemeDescription::id, &ColorSchemeDescription::name,
                                                         &ColorSchemeDescription::scheme_type>{};
  bool operator==(const ColorSchemeDescription&) const = default;
};

// ---------------------------------------------------------------------------
// Colour maps

// How a colour map is matched by name.
struct ColormapMatcher {
  QVO3_DATA_VARIANT(Regex, std::string)
  QVO3_UNIT_VARIANT(Unknown)
  using Variant = std::variant<Regex, Unknown>;
  Variant value;
  bool operator==(const ColormapMatcher&) const = default;
};

struct ColormapDesc {
  std::int64_t id = 0;
  std::string name;
  ColorNoAlpha nodata_color;
  ColormapMatcher matcher;
  WebAccessLevelXfer web_access_level;
  bool nodata_is_transparent = false;
  MapType map_type;
  DateTimeHelper updated_at;
  static constexpr auto fields =
      bridgecodec::field_list<&ColormapDesc::id, &ColormapDesc::name, &ColormapDesc::nodata_color,
                              &ColormapDesc::matcher, &ColormapDesc::web_access_level,
                              &ColormapDesc::nodata_is_transparent, &ColormapDesc::map_type,
                              &ColormapDesc::updated_at>{};
  bool operator==(const ColormapDesc&) const = default;
};

// The colour column or columns of a constraint table.
struct ColorColumn {
  // One column per channel; the three names stand directly after the index.
  struct Rgb {
    std::string color_r_column;
    std::string color_g_column;
    std::string color_b_column;
    static constexpr auto fields =
        bridgecodec::field_list<&Rgb::color_r_column, &Rgb::color_g_column, &Rgb::color_b_column>{};
    bool operator==(const Rgb&) const = default;
  };
  // The column holding hexadecimal colour texts.
  QVO3_DATA_VARIANT(Hex, std::string)
  using Variant = std::variant<Rgb, Hex>;
  Variant value;
  bool operator==(const ColorColumn&) const = default;
};

// The colours of a map come from a constraint table.
struct ConstraintColormapInfo {
  std::string constraint_table_name;
  std::string constraint_schema_name;
  // A number, passed through unchanged.
  std::int32_t constraint_url = 0;
  std::string value_column;
  ColorColumn color_column;
  std::string label_column;
  std::string order_column;
  static constexpr auto fields =
      bridgecodec::field_list<&ConstraintColormapInfo::constraint_table_name,
                              &ConstraintColormapInfo::constraint_schema_name, &ConstraintColormapInfo::constraint_url,
                              &ConstraintColormapInfo::value_column, &ConstraintColormapInfo::color_column,
                              &ConstraintColormapInfo::label_column, &ConstraintColormapInfo::order_column>{};
  bool operator==(const ConstraintColormapInfo&) const = default;
};

struct ColormapSegment {
  std::int64_t id = 0;
  std::string label;
  double to_value = 0;
  ColorNoAlpha to_color;
  static constexpr auto fields = bridgecodec::field_list<&ColormapSegment::id, &ColormapSegment::label,
                                                         &ColormapSegment::to_value, &ColormapSegment::to_color>{};
  bool operator==(const ColormapSegment&) const = default;
};

struct ColormapQuantum {
  std::int64_t id = 0;
  std::string label;
  // The discrete value the colour stands for, as text.
  std::string value;
  ColorNoAlpha color;
  std::int64_t ordering = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&ColormapQuantum::id, &ColormapQuantum::label, &ColormapQuantum::value,
                              &ColormapQuantum::color, &ColormapQuantum::ordering>{};
  bool operator==(const ColormapQuantum&) const = default;
};

// The entries of a stored colour map. Both variants carry two members that
// stand directly after the index.
struct ColormapSubunit {
  struct Segments {
    std::vector<ColormapSegment> segments;
    std::optional<ConstraintColormapInfo> constraint_info;
    static constexpr auto fields = bridgecodec::field_list<&Segments::segments, &Segments::constraint_info>{};
    bool operator==(const Segments&) const = default;
  };
  struct Quanta {
    std::vector<ColormapQuantum> quanta;
    std::optional<ConstraintColormapInfo> constraint_info;
    static constexpr auto fields = bridgecodec::field_list<&Quanta::quanta, &Quanta::constraint_info>{};
    bool operator==(const Quanta&) const = default;
  };
  using Variant = std::variant<Segments, Quanta>;
  Variant value;
  bool operator==(const ColormapSubunit&) const = default;
};

// One whole colour map, the answer of reading a map.
struct ColormapComplete {
  ColormapDesc colormap;
  ColormapSubunit subunit;
  static constexpr auto fields = bridgecodec::field_list<&ColormapComplete::colormap, &ColormapComplete::subunit>{};
  bool operator==(const ColormapComplete&) const = default;
};

struct NewColormapSegment {
  std::string label;
  double to_value = 0;
  ColorNoAlpha to_color;
  static constexpr auto fields = bridgecodec::field_list<&NewColormapSegment::label, &NewColormapSegment::to_value,
                                                         &NewColormapSegment::to_color>{};
  bool operator==(const NewColormapSegment&) const = default;
};

struct NewColormapQuantum {
  std::string label;
  std::string value;
  ColorNoAlpha color;
  std::int64_t ordering = 0;
  static constexpr auto fields = bridgecodec::field_list<&NewColormapQuantum::label, &NewColormapQuantum::value,
                                                         &NewColormapQuantum::color, &NewColormapQuantum::ordering>{};
  bool operator==(const NewColormapQuantum&) const = default;
};

// A map whose colours come from a constraint table, with its kind.
struct CompleteConstraintColormapInfo {
  ConstraintColormapInfo constraint_info;
  MapType scale_type;
  static constexpr auto fields = bridgecodec::field_list<&CompleteConstraintColormapInfo::constraint_info,
                                                         &CompleteConstraintColormapInfo::scale_type>{};
  bool operator==(const CompleteConstraintColormapInfo&) const = default;
};

// The content of a colour map to create or update; also what colour-map
// files read into and are written from.
struct NewColormapSubunit {
  QVO3_DATA_VARIANT(Segments, std::vector<NewColormapSegment>)
  QVO3_DATA_VARIANT(Quanta, std::vector<NewColormapQuantum>)
  QVO3_DATA_VARIANT(ConstraintInfo, CompleteConstraintColormapInfo)
  using Variant = std::variant<Segments, Quanta, ConstraintInfo>;
  Variant value;
  bool operator==(const NewColormapSubunit&) const = default;
};

// ---------------------------------------------------------------------------
// Dynamic colour scales

// How a scale is matched by name.
struct ColorScaleMatcher {
  QVO3_DATA_VARIANT(Regex, std::string)
  QVO3_UNIT_VARIANT(Unknown)
  using Variant = std::variant<Regex, Unknown>;
  Variant value;
  bool operator==(const ColorScaleMatcher&) const = default;
};

struct DynamicColorScale {
  std::int64_t id = 0;
  std::string label;
  Color ndv_color;
  ScaleType scale_type;
  ColorScaleMatcher matcher;
  bool ndv_color_dominates = false;
  std::string ndv_label;
  WebAccessLevelXfer access_level;
  static constexpr auto fields =
      bridgecodec::field_list<&DynamicColorScale::id, &DynamicColorScale::label, &DynamicColorScale::ndv_color,
                              &DynamicColorScale::scale_type, &DynamicColorScale::matcher,
                              &DynamicColorScale::ndv_color_dominates, &DynamicColorScale::ndv_label,
                              &DynamicColorScale::access_level>{};
  bool operator==(const DynamicColorScale&) const = default;
};

struct DynamicColorValueInterval {
  std::int64_t id = 0;
  std::string label;
  Color color;
  double to_value = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&DynamicColorValueInterval::id, &DynamicColorValueInterval::label,
                              &DynamicColorValueInterval::color, &DynamicColorValueInterval::to_value>{};
  bool operator==(const DynamicColorValueInterval&) const = default;
};

struct DynamicColorValueQuantum {
  std::int64_t id = 0;
  std::string label;
  Color color;
  std::string value;
  std::int32_t order = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&DynamicColorValueQuantum::id, &DynamicColorValueQuantum::label,
                              &DynamicColorValueQuantum::color, &DynamicColorValueQuantum::value,
                              &DynamicColorValueQuantum::order>{};
  bool operator==(const DynamicColorValueQuantum&) const = default;
};

// The colour column or columns of a scale's constraint table: unlike a
// colour map's, it has an alpha column.
struct ConstraintColorColumns {
  struct Rgba {
    std::string color_r_column;
    std::string color_g_column;
    std::string color_b_column;
    std::string color_a_column;
    static constexpr auto fields = bridgecodec::field_list<&Rgba::color_r_column, &Rgba::color_g_column,
                                                           &Rgba::color_b_column, &Rgba::color_a_column>{};
    bool operator==(const Rgba&) const = default;
  };
  QVO3_DATA_VARIANT(Hex, std::string)
  using Variant = std::variant<Rgba, Hex>;
  Variant value;
  bool operator==(const ConstraintColorColumns&) const = default;
};

// The colours of a scale come from a constraint table. Differs from
// ConstraintColormapInfo in its optional schema name and its colour columns.
struct ConstraintDynamicColorScaleInfo {
  std::string constraint_table_name;
  std::optional<std::string> constraint_schema_name;
  std::int32_t constraint_url = 0;
  std::string value_column;
  ConstraintColorColumns color_columns;
  std::string label_column;
  std::string order_column;
  static constexpr auto fields = bridgecodec::field_list<
      &ConstraintDynamicColorScaleInfo::constraint_table_name, &ConstraintDynamicColorScaleInfo::constraint_schema_name,
      &ConstraintDynamicColorScaleInfo::constraint_url, &ConstraintDynamicColorScaleInfo::value_column,
      &ConstraintDynamicColorScaleInfo::color_columns, &ConstraintDynamicColorScaleInfo::label_column,
      &ConstraintDynamicColorScaleInfo::order_column>{};
  bool operator==(const ConstraintDynamicColorScaleInfo&) const = default;
};

// One whole scale: the members of DynamicColorScale stand directly in it
// (it holds no DynamicColorScale record), then its values.
struct DynamicColorScaleComplete {
  std::int64_t id = 0;
  std::string label;
  Color ndv_color;
  ScaleType scale_type;
  ColorScaleMatcher matcher;
  bool ndv_color_dominates = false;
  std::string ndv_label;
  WebAccessLevelXfer access_level;
  std::optional<std::vector<DynamicColorValueInterval>> interval_dcv;
  std::optional<std::vector<DynamicColorValueQuantum>> quantum_dcv;
  std::optional<ConstraintDynamicColorScaleInfo> constraint_info;
  static constexpr auto fields =
      bridgecodec::field_list<&DynamicColorScaleComplete::id, &DynamicColorScaleComplete::label,
                              &DynamicColorScaleComplete::ndv_color, &DynamicColorScaleComplete::scale_type,
                              &DynamicColorScaleComplete::matcher, &DynamicColorScaleComplete::ndv_color_dominates,
                              &DynamicColorScaleComplete::ndv_label, &DynamicColorScaleComplete::access_level,
                              &DynamicColorScaleComplete::interval_dcv, &DynamicColorScaleComplete::quantum_dcv,
                              &DynamicColorScaleComplete::constraint_info>{};
  bool operator==(const DynamicColorScaleComplete&) const = default;
};

struct NewDynamicColorValueInterval {
  std::string label;
  Color color;
  double to_value = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&NewDynamicColorValueInterval::label, &NewDynamicColorValueInterval::color,
                              &NewDynamicColorValueInterval::to_value>{};
  bool operator==(const NewDynamicColorValueInterval&) const = default;
};

struct NewDynamicColorValueQuantum {
  std::string label;
  Color color;
  std::string value;
  std::int32_t order = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&NewDynamicColorValueQuantum::label, &NewDynamicColorValueQuantum::color,
                              &NewDynamicColorValueQuantum::value, &NewDynamicColorValueQuantum::order>{};
  bool operator==(const NewDynamicColorValueQuantum&) const = default;
};

// The values of scales read from colour-map files.
struct NewDynamicColorValues {
  QVO3_DATA_VARIANT(Intervals, std::vector<NewDynamicColorValueInterval>)
  QVO3_DATA_VARIANT(Quanta, std::vector<NewDynamicColorValueQuantum>)
  using Variant = std::variant<Intervals, Quanta>;
  Variant value;
  bool operator==(const NewDynamicColorValues&) const = default;
};

// ---------------------------------------------------------------------------
// Answers of the colour operations

using Result_ColorSchemeDescription_SerializableError = Result<ColorSchemeDescription>;
using Result_Vec_ColorSchemeDescription_SerializableError = Result<std::vector<ColorSchemeDescription>>;
using Result_ColormapDesc_SerializableError = Result<ColormapDesc>;
using Result_Vec_ColormapDesc_SerializableError = Result<std::vector<ColormapDesc>>;
using Result_ColormapComplete_SerializableError = Result<ColormapComplete>;
using Result_DynamicColorScale_SerializableError = Result<DynamicColorScale>;
using Result_Vec_DynamicColorScale_SerializableError = Result<std::vector<DynamicColorScale>>;
using Result_DynamicColorScaleComplete_SerializableError = Result<DynamicColorScaleComplete>;
using Result_Vec_NewColormapSubunit_SerializableError = Result<std::vector<NewColormapSubunit>>;
using Result_Vec_NewDynamicColorValues_SerializableError = Result<std::vector<NewDynamicColorValues>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec colors_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_COLORS_CODEC_TYPES(X)                             \
  X(QVO3::Color)                                               \
  X(QVO3::ColorNoAlpha)                                        \
  X(QVO3::DateTimeHelper)                                      \
  X(QVO3::ColorSchemeQuantum)                                  \
  X(QVO3::ColorSchemeSegment)                                  \
  X(QVO3::ColorSchemeType)                                     \
  X(QVO3::ColorSchemeDescription)                              \
  X(QVO3::ColormapMatcher)                                     \
  X(QVO3::ColormapDesc)                                        \
  X(QVO3::ColorColumn)                                         \
  X(QVO3::ConstraintColormapInfo)                              \
  X(QVO3::ColormapSegment)                                     \
  X(QVO3::ColormapQuantum)                                     \
  X(QVO3::ColormapSubunit)                                     \
  X(QVO3::ColormapComplete)                                    \
  X(QVO3::NewColormapSegment)                                  \
  X(QVO3::NewColormapQuantum)                                  \
  X(QVO3::CompleteConstraintColormapInfo)                      \
  X(QVO3::NewColormapSubunit)                                  \
  X(QVO3::ColorScaleMatcher)                                   \
  X(QVO3::DynamicColorScale)                                   \
  X(QVO3::DynamicColorValueInterval)                           \
  X(QVO3::DynamicColorValueQuantum)                            \
  X(QVO3::ConstraintColorColumns)                              \
  X(QVO3::ConstraintDynamicColorScaleInfo)                     \
  X(QVO3::DynamicColorScaleComplete)                           \
  X(QVO3::NewDynamicColorValueInterval)                        \
  X(QVO3::NewDynamicColorValueQuantum)                         \
  X(QVO3::NewDynamicColorValues)                               \
  X(QVO3::Result_ColorSchemeDescription_SerializableError)     \
  X(QVO3::Result_Vec_ColorSchemeDescription_SerializableError) \
  X(QVO3::Result_ColormapDesc_SerializableError)               \
  X(QVO3::Result_Vec_ColormapDesc_SerializableError)           \
  X(QVO3::Result_ColormapComplete_SerializableError)           \
  X(QVO3::Result_DynamicColorScale_SerializableError)          \
  X(QVO3::Result_Vec_DynamicColorScale_SerializableError)      \
  X(QVO3::Result_DynamicColorScaleComplete_SerializableError)  \
  X(QVO3::Result_Vec_NewColormapSubunit_SerializableError)     \
  X(QVO3::Result_Vec_NewDynamicColorValues_SerializableError)
QVO3_COLORS_CODEC_TYPES(BRIDGECODEC_EXTERN)
