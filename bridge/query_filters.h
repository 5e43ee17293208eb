// Stored query filters. Their time texts come from the server unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/result.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace QVO3 {

struct QueryFilterXfer {
  std::int64_t id = 0;
  std::string name;
  std::int32_t owner_id = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> attribute_filter;
  std::optional<std::string> fc_filter;
  std::optional<AreaLimiterXfer> spatial_filter;
  std::optional<std::string> version_filter;
  static constexpr auto fields =
      bridgecodec::field_list<&QueryFilterXfer::id, &QueryFilterXfer::name, &QueryFilterXfer::owner_id,
                              &QueryFilterXfer::created_at, &QueryFilterXfer::updated_at,
                              &QueryFilterXfer::attribute_filter, &QueryFilterXfer::fc_filter,
                              &QueryFilterXfer::spatial_filter, &QueryFilterXfer::version_filter>{};
  bool operator==(const QueryFilterXfer&) const = default;
};

// A query filter without its filters: which of them it has.
struct QueryFilterSummaryXfer {
  std::int64_t id = 0;
  std::string name;
  std::int32_t owner_id = 0;
  std::string created_at;
  std::string updated_at;
  bool has_attribute_filter = false;
  bool has_fc_filter = false;
  bool has_spatial_filter = false;
  bool has_version_filter = false;
  static constexpr auto fields =
      bridgecodec::field_list<&QueryFilterSummaryXfer::id, &QueryFilterSummaryXfer::name,
                              &QueryFilterSummaryXfer::owner_id, &QueryFilterSummaryXfer::created_at,
                              &QueryFilterSummaryXfer::updated_at, &QueryFilterSummaryXfer::has_attribute_filter,
                              &QueryFilterSummaryXfer::has_fc_filter, &QueryFilterSummaryXfer::has_spatial_filter,
                              &QueryFilterSummaryXfer::has_version_filter>{};
  bool operator==(const QueryFilterSummaryXfer&) const = default;
};

using Result_QueryFilterXfer_SerializableError = Result<QueryFilterXfer>;
using Result_Vec_QueryFilterSummaryXfer_SerializableError = Result<std::vector<QueryFilterSummaryXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec query_filters_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_QUERY_FILTERS_CODEC_TYPES(X)           \
  X(QVO3::QueryFilterXfer)                          \
  X(QVO3::QueryFilterSummaryXfer)                   \
  X(QVO3::Result_QueryFilterXfer_SerializableError) \
  X(QVO3::Result_Vec_QueryFilterSummaryXfer_SerializableError)
QVO3_QUERY_FILTERS_CODEC_TYPES(BRIDGECODEC_EXTERN)
