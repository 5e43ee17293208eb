// Downloads: the requests with which the class library asks the core to
// write features into memory or into files (features, reference system,
// version, area, transformation, tiling, grid segmentation, mesh
// simplification, and the output format with its options), and the answers
// that name the written files or carry their bytes. The SFS download of the
// stable service family is in sfs.h, included here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/enumeration.h"
#include "bridge/enumerations.h"
#include "bridge/result.h"
#include "bridge/sfs.h"
#include "bridge/spatial.h"
#include "bridge/writer_options.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// A coordinate axis. (Written out: a variant named X cannot go through the
// X-macro list.)
struct Axis {
  QVO3_UNIT_VARIANT(X)
  QVO3_UNIT_VARIANT(Y)
  QVO3_UNIT_VARIANT(Z)
  using Variant = std::variant<X, Y, Z>;
  Variant value;
  bool operator==(const Axis&) const = default;
};

// Shift, scale and axis swap applied to the output coordinates; each
// `*_axis_swap` names the input axis that becomes that output axis.
struct CustomTransformationXfer {
  std::array<double, 3> translate{};
  std::array<double, 3> scale{};
  Axis x_axis_swap;
  Axis y_axis_swap;
  Axis z_axis_swap;
  static constexpr auto fields =
      bridgecodec::field_list<&CustomTransformationXfer::translate, &CustomTransformationXfer::scale,
                              &CustomTransformationXfer::x_axis_swap, &CustomTransformationXfer::y_axis_swap,
                              &CustomTransformationXfer::z_axis_swap>{};
  bool operator==(const CustomTransformationXfer&) const = default;
};

// Square tiles: the origin (x, y) and the size (width, height) of a tile.
struct SquareParams {
  std::tuple<double, double> xy_origin{};
  std::tuple<double, double> xy_size{};
  static constexpr auto fields = bridgecodec::field_list<&SquareParams::xy_origin, &SquareParams::xy_size>{};
  bool operator==(const SquareParams&) const = default;
};

struct MeshSimplificationOptionsXfer {
  double simplification_ratio = 0;
  // Keep the mesh borders unchanged.
  bool keep_borders_fix = false;
  static constexpr auto fields = bridgecodec::field_list<&MeshSimplificationOptionsXfer::simplification_ratio,
                                                         &MeshSimplificationOptionsXfer::keep_borders_fix>{};
  bool operator==(const MeshSimplificationOptionsXfer&) const = default;
};

struct DownloadParamsXfer {
  std::vector<std::int64_t> feature_ids;
  std::optional<RequestSrsXfer> srs;
  // Coordinate-system id of the feature class's z-axis domain.
  std::int32_t coordinatesystem = 0;
  bool with_lock = false;
  bool skip_properties = false;
  std::optional<std::vector<std::int64_t>> selected_properties;
  FeatureRequestVersionXfer version;
  std::optional<AreaLimiterXfer> area_limiter;
  std::optional<CustomTransformationXfer> custom_transformation;
  std::optional<SquareParams> tiling_params;
  std::vector<std::optional<std::int64_t>> grid_segmentation_colormap_ids;
  bool segment_grid_by_region = false;
  std::optional<MeshSimplificationOptionsXfer> mesh_simplification_options;
  bool allow_download_subgeometry = false;
  static constexpr auto fields = bridgecodec::field_list<
      &DownloadParamsXfer::feature_ids, &DownloadParamsXfer::srs, &DownloadParamsXfer::coordinatesystem,
      &DownloadParamsXfer::with_lock, &DownloadParamsXfer::skip_properties, &DownloadParamsXfer::selected_properties,
      &DownloadParamsXfer::version, &DownloadParamsXfer::area_limiter, &DownloadParamsXfer::custom_transformation,
      &DownloadParamsXfer::tiling_params, &DownloadParamsXfer::grid_segmentation_colormap_ids,
      &DownloadParamsXfer::segment_grid_by_region, &DownloadParamsXfer::mesh_simplification_options,
      &DownloadParamsXfer::allow_download_subgeometry>{};
  bool operator==(const DownloadParamsXfer&) const = default;
};

// A download into memory.
struct DownloadRequestXfer {
  DownloadParamsXfer download_params;
  WriterOptionsXfer writer_options;
  static constexpr auto fields =
      bridgecodec::field_list<&DownloadRequestXfer::download_params, &DownloadRequestXfer::writer_options>{};
  bool operator==(const DownloadRequestXfer&) const = default;
};

// A download into files below `save_path` (a directory or a file).
struct DownloadSaveFileRequestXfer {
  std::string save_path;
  DownloadRequestXfer download_request;
  static constexpr auto fields = bridgecodec::field_list<&DownloadSaveFileRequestXfer::save_path,
                                                         &DownloadSaveFileRequestXfer::download_request>{};
  bool operator==(const DownloadSaveFileRequestXfer&) const = default;
};

// Answer of a download into files: the paths written, and the lock key when
// the request asked for a lock.
struct DownloadResultXfer {
  std::vector<std::string> files;
  std::optional<std::string> lock;
  static constexpr auto fields = bridgecodec::field_list<&DownloadResultXfer::files, &DownloadResultXfer::lock>{};
  bool operator==(const DownloadResultXfer&) const = default;
};

// One output file in memory.
struct FileXfer {
  std::string name;
  std::vector<std::uint8_t> data;
  static constexpr auto fields = bridgecodec::field_list<&FileXfer::name, &FileXfer::data>{};
  bool operator==(const FileXfer&) const = default;
};

// Answer of a download into memory.
struct DownloadFileResultXfer {
  std::vector<FileXfer> files;
  std::optional<std::string> lock;
  static constexpr auto fields =
      bridgecodec::field_list<&DownloadFileResultXfer::files, &DownloadFileResultXfer::lock>{};
  bool operator==(const DownloadFileResultXfer&) const = default;
};

using Result_DownloadResultXfer_SerializableError = Result<DownloadResultXfer>;
using Result_DownloadFileResultXfer_SerializableError = Result<DownloadFileResultXfer>;

}  // namespace QVO3

// The records and enumerations of this header whose codec downloads_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_DOWNLOADS_CODEC_TYPES(X)                  \
  X(QVO3::Axis)                                        \
  X(QVO3::CustomTransformationXfer)                    \
  X(QVO3::SquareParams)                                \
  X(QVO3::MeshSimplificationOptionsXfer)               \
  X(QVO3::DownloadParamsXfer)                          \
  X(QVO3::DownloadRequestXfer)                         \
  X(QVO3::DownloadSaveFileRequestXfer)                 \
  X(QVO3::DownloadResultXfer)                          \
  X(QVO3::FileXfer)                                    \
  X(QVO3::DownloadFileResultXfer)                      \
  X(QVO3::Result_DownloadResultXfer_SerializableError) \
  X(QVO3::Result_DownloadFileResultXfer_SerializableError)
QVO3_DOWNLOADS_CODEC_TYPES(BRIDGECODEC_EXTERN)
