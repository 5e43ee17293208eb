// Values that travel only as the Ok value of one result record: the box of a
// model-tree element with its reference system, the hull the server computed
// for a geometry, the time of a geometry's latest hull and the points of a
// line read from a local file. They have no entry reader of their own; the
// generic codec reads them field by field inside their result record.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "bridge/colors.h"
#include "bridge/result.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// The box around a model-tree element, in the reference system `srs_id`.
struct BoundingBoxWithSrsIdXfer {
  BoundingBox bbox;
  std::int32_t srs_id = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&BoundingBoxWithSrsIdXfer::bbox, &BoundingBoxWithSrsIdXfer::srs_id>{};
  bool operator==(const BoundingBoxWithSrsIdXfer&) const = default;
};

// A hull computed for a geometry: the hull's id, the geometry version and
// the geometry the hull belongs to. The version comes before the geometry
// here, unlike in the wire message GeometryHull: fill it by name.
struct GeometryHullResultXfer {
  std::int64_t id = 0;
  std::int64_t version_id = 0;
  std::int64_t geometry_id = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&GeometryHullResultXfer::id, &GeometryHullResultXfer::version_id,
                              &GeometryHullResultXfer::geometry_id>{};
  bool operator==(const GeometryHullResultXfer&) const = default;
};

// When the latest hull of a geometry was made. The milliseconds sit in a
// record of their own, so a present version takes two nesting levels.
struct HullVersion {
  DateTimeHelper created_at;
  static constexpr auto fields = bridgecodec::field_list<&HullVersion::created_at>{};
  bool operator==(const HullVersion&) const = default;
};

// The points of the line found in a parsed file, in file order.
struct ParseResultXfer {
  std::vector<Point_f64> points;
  static constexpr auto fields = bridgecodec::field_list<&ParseResultXfer::points>{};
  bool operator==(const ParseResultXfer&) const = default;
};

using Result_BoundingBoxWithSrsIdXfer_SerializableError = Result<BoundingBoxWithSrsIdXfer>;
using Result_GeometryHullResultXfer_SerializableError = Result<GeometryHullResultXfer>;
using Result_Option_HullVersion_SerializableError = Result<std::optional<HullVersion>>;
using Result_ParseResultXfer_SerializableError = Result<ParseResultXfer>;

}  // namespace QVO3

// The records and enumerations of this header whose codec result_values_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_RESULT_VALUES_CODEC_TYPES(X)                    \
  X(QVO3::BoundingBoxWithSrsIdXfer)                          \
  X(QVO3::GeometryHullResultXfer)                            \
  X(QVO3::HullVersion)                                       \
  X(QVO3::ParseResultXfer)                                   \
  X(QVO3::Result_BoundingBoxWithSrsIdXfer_SerializableError) \
  X(QVO3::Result_GeometryHullResultXfer_SerializableError)   \
  X(QVO3::Result_Option_HullVersion_SerializableError)       \
  X(QVO3::Result_ParseResultXfer_SerializableError)
QVO3_RESULT_VALUES_CODEC_TYPES(BRIDGECODEC_EXTERN)
