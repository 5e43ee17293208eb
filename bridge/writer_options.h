// The output format of a download and that format's options, as one bridge
// enumeration: one variant per writer of the core, in the core's order. The
// composite profile writer holds further writer options (the position line's
// and one per sub-feature kind) in boxes, so the enumeration is recursive.
// The class library only writes these values; the core reads them. Both stop
// at the codec's nesting limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "bridge/enumeration.h"
#include "bridge/spatial.h"
#include "bridge/value_ptr.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// Which axis of the input or output points up.
#define QVO3_UP_AXIS_VARIANTS(X) X(Y) X(Z)
struct UpAxis {
  QVO3_UNIT_ENUMERATION(UpAxis, QVO3_UP_AXIS_VARIANTS)
};

// Handedness of a coordinate system.
#define QVO3_COORDINATE_ORIENTATION_VARIANTS(X) X(RightHanded) X(LeftHanded)
struct CoordinateOrientation {
  QVO3_UNIT_ENUMERATION(CoordinateOrientation, QVO3_COORDINATE_ORIENTATION_VARIANTS)
};

// How grids are cut into slices for web output.
struct UvwSlicesConfig {
  float maximal_free_ram_ratio = 0;
  static constexpr auto fields = bridgecodec::field_list<&UvwSlicesConfig::maximal_free_ram_ratio>{};
  bool operator==(const UvwSlicesConfig&) const = default;
};

// Which parts of a composite profile one writer receives.
struct WriterSubfeature {
  QVO3_DATA_VARIANT(Named, std::string)
  QVO3_UNIT_VARIANT(AdditionalLines)
  using Variant = std::variant<Named, AdditionalLines>;
  Variant value;
  bool operator==(const WriterSubfeature&) const = default;
};

#define QVO3_WRITER_COORDINATE_SPACE_VARIANTS(X) X(Paper2d) X(RealWorld3d)
struct WriterCoordinateSpace {
  QVO3_UNIT_ENUMERATION(WriterCoordinateSpace, QVO3_WRITER_COORDINATE_SPACE_VARIANTS)
};

// How the position line of a drawing is found among the parts.
struct PositionLineDetectBy {
  QVO3_DATA_VARIANT(SubfeatureKind, std::optional<std::string>)
  QVO3_DATA_VARIANT(Name, std::string)
  using Variant = std::variant<SubfeatureKind, Name>;
  Variant value;
  bool operator==(const PositionLineDetectBy&) const = default;
};

// The line an SVG drawing follows: found among the parts, or given.
// Payload of PositionLine::Detect (outside it, see GocadWriterOptions).
struct PositionLineDetect {
  PositionLineDetectBy detect_by;
  bool draw = false;
  static constexpr auto fields = bridgecodec::field_list<&PositionLineDetect::detect_by, &PositionLineDetect::draw>{};
  bool operator==(const PositionLineDetect&) const = default;
};

struct PositionLine {
  using Detect = PositionLineDetect;
  // The line's vertices.
  QVO3_DATA_VARIANT(Explicit, std::vector<Point2_f64>)
  using Variant = std::variant<Detect, Explicit>;
  Variant value;
  bool operator==(const PositionLine&) const = default;
};

#define QVO3_DEFAULT_FONT_VARIANTS(X) X(BitstreamVeraSans) X(BitstreamVeraSerif) X(LiberationSans) X(LiberationSerif)
struct DefaultFont {
  QVO3_UNIT_ENUMERATION(DefaultFont, QVO3_DEFAULT_FONT_VARIANTS)
};

struct Font {
  QVO3_DATA_VARIANT(Default, DefaultFont)
  // A font by its name.
  QVO3_DATA_VARIANT(Custom, std::string)
  using Variant = std::variant<Default, Custom>;
  Variant value;
  bool operator==(const Font&) const = default;
};

// Payload of SvgSizeConfig::AutomaticRatio (outside it, see GocadWriterOptions).
struct SvgSizeAutomaticRatio {
  double exaggeration = 0;
  std::uint32_t width = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&SvgSizeAutomaticRatio::exaggeration, &SvgSizeAutomaticRatio::width>{};
  bool operator==(const SvgSizeAutomaticRatio&) const = default;
};

// Size of an SVG drawing: a width with the height from the data and the
// vertical exaggeration, or both sides exactly.
struct SvgSizeConfig {
  using AutomaticRatio = SvgSizeAutomaticRatio;
  struct Exact {
    std::uint32_t x_size = 0;
    std::uint32_t y_size = 0;
    static constexpr auto fields = bridgecodec::field_list<&Exact::x_size, &Exact::y_size>{};
    bool operator==(const Exact&) const = default;
  };
  using Variant = std::variant<AutomaticRatio, Exact>;
  Variant value;
  bool operator==(const SvgSizeConfig&) const = default;
};

// Compression of the files of a web-cache export, sent beside the writer
// options; without a level the compressor's default applies.
struct CompressionConfig {
  struct Brotli {
    std::optional<std::uint8_t> level;
    static constexpr auto fields = bridgecodec::field_list<&Brotli::level>{};
    bool operator==(const Brotli&) const = default;
  };
  struct GZip {
    std::optional<std::uint32_t> level;
    static constexpr auto fields = bridgecodec::field_list<&GZip::level>{};
    bool operator==(const GZip&) const = default;
  };
  using Variant = std::variant<Brotli, GZip>;
  Variant value;
  bool operator==(const CompressionConfig&) const = default;
};

struct WriterOptionsXfer;

// The payload of the first variant of WriterOptionsXfer. It stands outside
// the enumeration so that its member initialisers are usable while the
// enumeration is still being defined (the variant default-makes it).
struct GocadWriterOptions {
  bool gocad_write_feature_attributes = false;
  bool gocad_write_geometries_as_separate_file = false;
  static constexpr auto fields =
      bridgecodec::field_list<&GocadWriterOptions::gocad_write_feature_attributes,
                              &GocadWriterOptions::gocad_write_geometries_as_separate_file>{};
  bool operator==(const GocadWriterOptions&) const = default;
};

// The writer of one sub-feature kind of a composite profile.
struct ProfileSubfeatureWriterOption {
  WriterSubfeature kind;
  bridgecodec::value_ptr<WriterOptionsXfer> writer_options;
  WriterCoordinateSpace coordinate_space;
  static constexpr auto fields =
      bridgecodec::field_list<&ProfileSubfeatureWriterOption::kind, &ProfileSubfeatureWriterOption::writer_options,
                              &ProfileSubfeatureWriterOption::coordinate_space>{};
  bool operator==(const ProfileSubfeatureWriterOption&) const = default;
};

// The output format of a download with its options. The variant index on the
// wire is the position in `Variant`.
struct WriterOptionsXfer {
  using Gocad = GocadWriterOptions;
  QVO3_UNIT_VARIANT(Sfs)
  QVO3_UNIT_VARIANT(SfsPlus)
  QVO3_UNIT_VARIANT(Stl)
  QVO3_UNIT_VARIANT(Usd)
  QVO3_UNIT_VARIANT(Isatis)
  QVO3_UNIT_VARIANT(Csv)
  QVO3_UNIT_VARIANT(GeoJson)
  struct QvoWeb {
    std::optional<UvwSlicesConfig> uvw_slice_config;
    std::optional<std::string> position_line_kind_name;
    static constexpr auto fields =
        bridgecodec::field_list<&QvoWeb::uvw_slice_config, &QvoWeb::position_line_kind_name>{};
    bool operator==(const QvoWeb&) const = default;
  };
  struct VtkAscii {
    bool write_sgrid_as_vtk_hexahdron = false;
    static constexpr auto fields = bridgecodec::field_list<&VtkAscii::write_sgrid_as_vtk_hexahdron>{};
    bool operator==(const VtkAscii&) const = default;
  };
  struct VtkBin {
    bool write_sgrid_as_vtk_hexahdron = false;
    static constexpr auto fields = bridgecodec::field_list<&VtkBin::write_sgrid_as_vtk_hexahdron>{};
    bool operator==(const VtkBin&) const = default;
  };
  struct Gltf {
    bool z_axis_is_up = false;
    bool write_normals = false;
    std::optional<UvwSlicesConfig> uvw_slice_config;
    static constexpr auto fields =
        bridgecodec::field_list<&Gltf::z_axis_is_up, &Gltf::write_normals, &Gltf::uvw_slice_config>{};
    bool operator==(const Gltf&) const = default;
  };
  struct Tiles3D {
    bool write_normals = false;
    std::optional<std::string> use_preexisting_archive;
    std::optional<std::uint64_t> tiling_threshold;
    std::optional<std::uint8_t> max_lod;
    std::optional<std::string> base_uri;
    std::optional<UvwSlicesConfig> uvw_slice_config;
    static constexpr auto fields =
        bridgecodec::field_list<&Tiles3D::write_normals, &Tiles3D::use_preexisting_archive, &Tiles3D::tiling_threshold,
                                &Tiles3D::max_lod, &Tiles3D::base_uri, &Tiles3D::uvw_slice_config>{};
    bool operator==(const Tiles3D&) const = default;
  };
  struct Kml {
    std::optional<std::string> alt_global_projection;
    std::optional<ProjHeightCorrection> geoid_correction;
    std::optional<double> radius_a;
    std::optional<double> radius_b;
    static constexpr auto fields =
        bridgecodec::field_list<&Kml::alt_global_projection, &Kml::geoid_correction, &Kml::radius_a, &Kml::radius_b>{};
    bool operator==(const Kml&) const = default;
  };
  struct Segy {
    bool write_original_text_header = false;
    static constexpr auto fields = bridgecodec::field_list<&Segy::write_original_text_header>{};
    bool operator==(const Segy&) const = default;
  };
  struct Obj {
    std::optional<std::string> use_preexisting_archive;
    UpAxis up_axis;
    bool write_normals = false;
    CoordinateOrientation coordinate_orientation;
    static constexpr auto fields = bridgecodec::field_list<&Obj::use_preexisting_archive, &Obj::up_axis,
                                                           &Obj::write_normals, &Obj::coordinate_orientation>{};
    bool operator==(const Obj&) const = default;
  };
  QVO3_UNIT_VARIANT(GeoTiff)
  QVO3_UNIT_VARIANT(GpkgCloud)
  QVO3_UNIT_VARIANT(ShpCloud)
  QVO3_UNIT_VARIANT(ShpCollection)
  struct Gpkg {
    std::optional<std::string> use_preexisting_archive;
    static constexpr auto fields = bridgecodec::field_list<&Gpkg::use_preexisting_archive>{};
    bool operator==(const Gpkg&) const = default;
  };
  struct Shp {
    std::optional<std::string> use_preexisting_archive;
    static constexpr auto fields = bridgecodec::field_list<&Shp::use_preexisting_archive>{};
    bool operator==(const Shp&) const = default;
  };
  QVO3_UNIT_VARIANT(I3S)
  QVO3_UNIT_VARIANT(Resqml)
  struct Ifc {
    std::optional<std::string> use_preexisting_archive;
    std::string features_json;
    static constexpr auto fields = bridgecodec::field_list<&Ifc::use_preexisting_archive, &Ifc::features_json>{};
    bool operator==(const Ifc&) const = default;
  };
  QVO3_UNIT_VARIANT(DXF)
  // The position line's writer is written whole, with its own index, before
  // the kind name that follows it.
  struct CompositeProfileWriter {
    bridgecodec::value_ptr<WriterOptionsXfer> position_line_writer;
    std::optional<std::string> position_line_kind_name;
    std::vector<ProfileSubfeatureWriterOption> subfeature_writers;
    static constexpr auto fields = bridgecodec::field_list<&CompositeProfileWriter::position_line_writer,
                                                           &CompositeProfileWriter::position_line_kind_name,
                                                           &CompositeProfileWriter::subfeature_writers>{};
    bool operator==(const CompositeProfileWriter&) const = default;
  };
  QVO3_UNIT_VARIANT(Netcdf)
  struct SvgIntersection {
    PositionLine position_line;
    std::optional<double> min_height;
    std::optional<double> max_height;
    std::optional<double> point_projection_distance;
    Font font;
    SvgSizeConfig size;
    double scale = 0;
    bool draw_legend = false;
    static constexpr auto fields =
        bridgecodec::field_list<&SvgIntersection::position_line, &SvgIntersection::min_height,
                                &SvgIntersection::max_height, &SvgIntersection::point_projection_distance,
                                &SvgIntersection::font, &SvgIntersection::size, &SvgIntersection::scale,
                                &SvgIntersection::draw_legend>{};
    bool operator==(const SvgIntersection&) const = default;
  };
  struct SvgProfile {
    PositionLine position_line;
    std::optional<double> min_height;
    std::optional<double> max_height;
    std::optional<double> point_projection_distance;
    Font font;
    SvgSizeConfig size;
    double scale = 0;
    bool draw_legend = false;
    static constexpr auto fields =
        bridgecodec::field_list<&SvgProfile::position_line, &SvgProfile::min_height, &SvgProfile::max_height,
                                &SvgProfile::point_projection_distance, &SvgProfile::font, &SvgProfile::size,
                                &SvgProfile::scale, &SvgProfile::draw_legend>{};
    bool operator==(const SvgProfile&) const = default;
  };
  struct SvgProjection {
    Font font;
    SvgSizeConfig size;
    double scale = 0;
    bool draw_legend = false;
    static constexpr auto fields = bridgecodec::field_list<&SvgProjection::font, &SvgProjection::size,
                                                           &SvgProjection::scale, &SvgProjection::draw_legend>{};
    bool operator==(const SvgProjection&) const = default;
  };

  using Variant =
      std::variant<Gocad, Sfs, SfsPlus, Stl, Usd, Isatis, Csv, GeoJson, QvoWeb, VtkAscii, VtkBin, Gltf, Tiles3D, Kml,
                   Segy, Obj, GeoTiff, GpkgCloud, ShpCloud, ShpCollection, Gpkg, Shp, I3S, Resqml, Ifc, DXF,
                   CompositeProfileWriter, Netcdf, SvgIntersection, SvgProfile, SvgProjection>;
  Variant value;
  bool operator==(const WriterOptionsXfer&) const = default;
};

}  // namespace QVO3

// The records and enumerations of this header whose codec writer_options_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_WRITER_OPTIONS_CODEC_TYPES(X) \
  X(QVO3::UpAxis)                          \
  X(QVO3::CoordinateOrientation)           \
  X(QVO3::UvwSlicesConfig)                 \
  X(QVO3::WriterSubfeature)                \
  X(QVO3::WriterCoordinateSpace)           \
  X(QVO3::PositionLineDetectBy)            \
  X(QVO3::PositionLineDetect)              \
  X(QVO3::PositionLine)                    \
  X(QVO3::DefaultFont)                     \
  X(QVO3::Font)                            \
  X(QVO3::SvgSizeAutomaticRatio)           \
  X(QVO3::SvgSizeConfig)                   \
  X(QVO3::CompressionConfig)               \
  X(QVO3::GocadWriterOptions)              \
  X(QVO3::ProfileSubfeatureWriterOption)   \
  X(QVO3::WriterOptionsXfer)
QVO3_WRITER_OPTIONS_CODEC_TYPES(BRIDGECODEC_EXTERN)
