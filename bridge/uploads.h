// Uploads, updates and parsing: the requests with which the class library
// asks the core to make a feature from a file (or memory buffers), to replace
// a feature's geometry, to upload a hull and to parse a file locally, the
// options of every reader, and the headers that a local header parse finds.
// The parsing options are recursive: each part of a composite profile names
// its own reader with its own options, boxed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/colors.h"
#include "bridge/enumeration.h"
#include "bridge/enumerations.h"
#include "bridge/feature_classes.h"
#include "bridge/features.h"
#include "bridge/fileformat.h"
#include "bridge/result.h"
#include "bridge/segy.h"
#include "bridge/sfs.h"
#include "bridge/spatial.h"
#include "bridge/value_ptr.h"
#include "bridge/writer_options.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// ---------------------------------------------------------------------------
// Parsing options

// How parts of a geological profile that are projected onto it are gated.
struct GatingKind {
  QVO3_UNIT_VARIANT(AbsoluteScale)
  QVO3_DATA_VARIANT(ScaleWithMargin, double)
  QVO3_DATA_VARIANT(CutoffWithMargin, double)
  QVO3_UNIT_VARIANT(Cutoff)
  using Variant = std::variant<AbsoluteScale, ScaleWithMargin, CutoffWithMargin, Cutoff>;
  Variant value;
  bool operator==(const GatingKind&) const = default;
};

// Whether a composite profile's part is drawn on paper or lies in the world.
#define QVO3_COORDINATE_SPACE_VARIANTS(X) X(Paper2d) X(RealWorld3d)
struct CoordinateSpace {
  QVO3_UNIT_ENUMERATION(CoordinateSpace, QVO3_COORDINATE_SPACE_VARIANTS)
};

// A property to read in addition, with the type it is to have.
struct PropertyCrossParseRequestXfer {
  PropertyDataTypeXfer requested_type;
  std::string prop_name_in_file;
  static constexpr auto fields = bridgecodec::field_list<&PropertyCrossParseRequestXfer::requested_type,
                                                         &PropertyCrossParseRequestXfer::prop_name_in_file>{};
  bool operator==(const PropertyCrossParseRequestXfer&) const = default;
};

// Line simplification of the IFC reader: relative and absolute deviations,
// horizontal and vertical.
struct IfcPeuckerParams {
  double h_relative_deviation = 0;
  double h_absolute_deviation = 0;
  double v_relative_deviation = 0;
  double v_absolute_deviation = 0;
  std::optional<double> ifc_step_constant;
  static constexpr auto fields =
      bridgecodec::field_list<&IfcPeuckerParams::h_relative_deviation, &IfcPeuckerParams::h_absolute_deviation,
                              &IfcPeuckerParams::v_relative_deviation, &IfcPeuckerParams::v_absolute_deviation,
                              &IfcPeuckerParams::ifc_step_constant>{};
  bool operator==(const IfcPeuckerParams&) const = default;
};

// A shapefile of a composite profile and the sub-feature kind it holds.
struct TaggedProfileShapefile {
  std::string subfeature_kind;
  std::string shapefile_name;
  static constexpr auto fields =
      bridgecodec::field_list<&TaggedProfileShapefile::subfeature_kind, &TaggedProfileShapefile::shapefile_name>{};
  bool operator==(const TaggedProfileShapefile&) const = default;
};

struct FileParsingOptionsXfer;

// The reader of one part of a composite profile, with its own options.
struct ProfileParserSetting {
  std::string subfeature_kind;
  std::string file_name;
  Fileformat parser;
  bridgecodec::value_ptr<FileParsingOptionsXfer> parser_settings;
  CoordinateSpace coordinate_space;
  static constexpr auto fields =
      bridgecodec::field_list<&ProfileParserSetting::subfeature_kind, &ProfileParserSetting::file_name,
                              &ProfileParserSetting::parser, &ProfileParserSetting::parser_settings,
                              &ProfileParserSetting::coordinate_space>{};
  bool operator==(const ProfileParserSetting&) const = default;
};

// Options of every reader; only those the chosen reader understands matter,
// the others stay absent or empty.
struct FileParsingOptionsXfer {
  std::optional<std::uint64_t> read_offset_start;
  std::optional<std::uint64_t> read_offset_end;
  std::optional<SegySettingsXfer> segy_settings;
  std::vector<PropertyCrossParseRequestXfer> crossparse_properties;
  std::optional<IfcPeuckerParams> ifc_settings;
  // The model to read from a file holding several.
  std::optional<std::string> model_name;
  std::optional<FeatureTypeXfer> fc_geometry_type;
  std::optional<std::string> model_name_attribute;
  std::optional<UpAxis> up_axis;
  // Added to every coordinate.
  std::optional<Point_f64> shift;
  std::vector<TaggedProfileShapefile> geological_profile_subfeature_kinds;
  std::vector<ProfileParserSetting> geological_profile_subparser_settings;
  std::optional<std::string> geological_profile_position_line_subfeature_kind;
  std::optional<std::uint64_t> geological_profile_position_line_idx;
  std::optional<GatingKind> geological_profile_gating;
  std::optional<double> geological_profile_exaggeration;
  std::optional<std::string> subfeature_id;
  std::optional<CoordinateOrientation> coordinate_orientation;
  static constexpr auto fields = bridgecodec::field_list<
      &FileParsingOptionsXfer::read_offset_start, &FileParsingOptionsXfer::read_offset_end,
      &FileParsingOptionsXfer::segy_settings, &FileParsingOptionsXfer::crossparse_properties,
      &FileParsingOptionsXfer::ifc_settings, &FileParsingOptionsXfer::model_name,
      &FileParsingOptionsXfer::fc_geometry_type, &FileParsingOptionsXfer::model_name_attribute,
      &FileParsingOptionsXfer::up_axis, &FileParsingOptionsXfer::shift,
      &FileParsingOptionsXfer::geological_profile_subfeature_kinds,
      &FileParsingOptionsXfer::geological_profile_subparser_settings,
      &FileParsingOptionsXfer::geological_profile_position_line_subfeature_kind,
      &FileParsingOptionsXfer::geological_profile_position_line_idx, &FileParsingOptionsXfer::geological_profile_gating,
      &FileParsingOptionsXfer::geological_profile_exaggeration, &FileParsingOptionsXfer::subfeature_id,
      &FileParsingOptionsXfer::coordinate_orientation>{};
  bool operator==(const FileParsingOptionsXfer&) const = default;
};

// ---------------------------------------------------------------------------
// Upload and update from a file or from memory

// A new feature from a file (or from memory buffers passed beside it).
// The spatial reference is always present here.
struct UploadRequestXfer {
  std::string file_path;
  FileParsingOptionsXfer parse_options;
  Fileformat file_format;
  FeatureTypeXfer feature_type;
  std::int64_t feature_class = 0;
  RequestSrsXfer srs;
  // Coordinate-system id of the feature class's z-axis domain.
  std::int32_t coordinatesystem = 0;
  // One entry per property of the input: the property id it goes to, or none.
  std::vector<std::optional<std::int64_t>> properties;
  std::optional<std::vector<AttributeMapXfer>> attribute_mapping;
  std::vector<FeatureAttributeInXfer> attribute_values;
  std::optional<std::string> upload_texture;
  std::string main_file_name;
  std::string feature_name;
  std::int64_t commit_id = 0;
  static constexpr auto fields = bridgecodec::field_list<
      &UploadRequestXfer::file_path, &UploadRequestXfer::parse_options, &UploadRequestXfer::file_format,
      &UploadRequestXfer::feature_type, &UploadRequestXfer::feature_class, &UploadRequestXfer::srs,
      &UploadRequestXfer::coordinatesystem, &UploadRequestXfer::properties, &UploadRequestXfer::attribute_mapping,
      &UploadRequestXfer::attribute_values, &UploadRequestXfer::upload_texture, &UploadRequestXfer::main_file_name,
      &UploadRequestXfer::feature_name, &UploadRequestXfer::commit_id>{};
  bool operator==(const UploadRequestXfer&) const = default;
};

// New geometry for an existing feature from a file or memory; the spatial
// reference is optional here.
struct UpdateRequestXfer {
  std::string file_path;
  FileParsingOptionsXfer parse_options;
  Fileformat file_format;
  std::int64_t feature_id = 0;
  std::string lock;
  bool keep_lock = false;
  std::optional<RequestSrsXfer> srs;
  std::vector<std::optional<std::int64_t>> properties;
  std::optional<std::vector<AttributeMapXfer>> attribute_mapping;
  std::vector<FeatureAttributeInXfer> attribute_values;
  std::optional<std::string> upload_texture;
  std::string main_file_name;
  std::int64_t commit_id = 0;
  static constexpr auto fields = bridgecodec::field_list<
      &UpdateRequestXfer::file_path, &UpdateRequestXfer::parse_options, &UpdateRequestXfer::file_format,
      &UpdateRequestXfer::feature_id, &UpdateRequestXfer::lock, &UpdateRequestXfer::keep_lock, &UpdateRequestXfer::srs,
      &UpdateRequestXfer::properties, &UpdateRequestXfer::attribute_mapping, &UpdateRequestXfer::attribute_values,
      &UpdateRequestXfer::upload_texture, &UpdateRequestXfer::main_file_name, &UpdateRequestXfer::commit_id>{};
  bool operator==(const UpdateRequestXfer&) const = default;
};

// The hull of a geometry, read from a file.
struct UploadHullGeometryRequestXfer {
  std::string file_path;
  Fileformat file_format;
  std::int64_t geometry_id = 0;
  std::string main_file_name;
  static constexpr auto fields =
      bridgecodec::field_list<&UploadHullGeometryRequestXfer::file_path, &UploadHullGeometryRequestXfer::file_format,
                              &UploadHullGeometryRequestXfer::geometry_id,
                              &UploadHullGeometryRequestXfer::main_file_name>{};
  bool operator==(const UploadHullGeometryRequestXfer&) const = default;
};

// ---------------------------------------------------------------------------
// Local parsing

// A local parse: the selection polygon, which may name the file to read.
struct ParseRequestXfer {
  PolygonXfer object;
  std::optional<IfcPeuckerParams> ifc_settings;
  static constexpr auto fields = bridgecodec::field_list<&ParseRequestXfer::object, &ParseRequestXfer::ifc_settings>{};
  bool operator==(const ParseRequestXfer&) const = default;
};

// Meaning of the z axis of a parsed feature.
#define QVO3_Z_AXIS_TYPE_VARIANTS(X) X(Spatial) X(Temporal) X(Any)
struct ZAxisType {
  QVO3_UNIT_ENUMERATION(ZAxisType, QVO3_Z_AXIS_TYPE_VARIANTS)
};

// One attribute found by a reader, with the type it is to have.
struct ParserAttributeXfer {
  std::string name;
  ObjectAttributeValue value;
  AttributeDataTypeXfer data_type;
  static constexpr auto fields = bridgecodec::field_list<&ParserAttributeXfer::name, &ParserAttributeXfer::value,
                                                         &ParserAttributeXfer::data_type>{};
  bool operator==(const ParserAttributeXfer&) const = default;
};

// The spatial reference a file declares. Present with both members absent
// is not the same as absent.
struct SrsInformation {
  std::optional<std::string> proj4_string;
  std::optional<std::uint32_t> epsg_code;
  static constexpr auto fields = bridgecodec::field_list<&SrsInformation::proj4_string, &SrsInformation::epsg_code>{};
  bool operator==(const SrsInformation&) const = default;
};

// One feature (or sub-feature) found by a local header parse. The offsets
// are taken as the file gives them, also when the end lies before the start.
struct ParsedFeatureHeaderXfer {
  std::string name;
  std::optional<Color> color;
  FeatureTypeXfer feature_type;
  ZAxisType z_axis_type;
  std::vector<ParserAttributeXfer> attributes;
  std::vector<NewFeaturePropertyXfer> properties;
  std::vector<Texture> textures;
  std::uint64_t start_offset = 0;
  std::uint64_t end_offset = 0;
  std::optional<SrsInformation> srs;
  std::optional<std::string> subfeature_id;
  static constexpr auto fields = bridgecodec::field_list<
      &ParsedFeatureHeaderXfer::name, &ParsedFeatureHeaderXfer::color, &ParsedFeatureHeaderXfer::feature_type,
      &ParsedFeatureHeaderXfer::z_axis_type, &ParsedFeatureHeaderXfer::attributes, &ParsedFeatureHeaderXfer::properties,
      &ParsedFeatureHeaderXfer::textures, &ParsedFeatureHeaderXfer::start_offset, &ParsedFeatureHeaderXfer::end_offset,
      &ParsedFeatureHeaderXfer::srs, &ParsedFeatureHeaderXfer::subfeature_id>{};
  bool operator==(const ParsedFeatureHeaderXfer&) const = default;
};

using Result_Vec_ParsedFeatureHeaderXfer_SerializableError = Result<std::vector<ParsedFeatureHeaderXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec uploads_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_UPLOADS_CODEC_TYPES(X)      \
  X(QVO3::GatingKind)                    \
  X(QVO3::CoordinateSpace)               \
  X(QVO3::PropertyCrossParseRequestXfer) \
  X(QVO3::IfcPeuckerParams)              \
  X(QVO3::TaggedProfileShapefile)        \
  X(QVO3::ProfileParserSetting)          \
  X(QVO3::FileParsingOptionsXfer)        \
  X(QVO3::UploadRequestXfer)             \
  X(QVO3::UpdateRequestXfer)             \
  X(QVO3::UploadHullGeometryRequestXfer) \
  X(QVO3::ParseRequestXfer)              \
  X(QVO3::ZAxisType)                     \
  X(QVO3::ParserAttributeXfer)           \
  X(QVO3::SrsInformation)                \
  X(QVO3::ParsedFeatureHeaderXfer)       \
  X(QVO3::Result_Vec_ParsedFeatureHeaderXfer_SerializableError)
QVO3_UPLOADS_CODEC_TYPES(BRIDGECODEC_EXTERN)
