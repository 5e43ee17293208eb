// The stand-in server's stable colour-map, dynamic colour-scale,
// query-filter and spatial-reference services, kept in memory: what a test
// creates reads back, lists keep the order of creation, unknown ids fail
// with the server's "not found" error records.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "core/network/wire/colors.pb.h"
#include "core/network/wire/query_filters.pb.h"
#include "core/network/wire/srs.pb.h"
#include "tests/standin/standin_server.h"

namespace qvo::test {

class StableColorsSrsService {
 public:
  // Registers a handler for every method of QvoStableColorMapApi,
  // QvoStableDynamicColorScalesApi, QvoStableQueryFilterApi and
  // QvoStableSrsApi. The service must outlive the server's calls.
  void install(StandinServer& server);

  // Query filters are made elsewhere; tests store them here. A filter with
  // the id 0 gets the next free id. Returns the id.
  std::int64_t add_query_filter(wire::QueryFilter filter);
  // A spatial reference stored as it is (its id kept).
  void add_srs(wire::SrsDefinition srs);

  // The time every stored colour map carries as its last change.
  static constexpr std::int64_t kUpdatedAtSeconds = 1'700'000'000;
  static constexpr std::int32_t kUpdatedAtNanos = 123'456'789;

 private:
  struct StoredColormap {
    wire::ColormapDesc desc;
    google::protobuf::RepeatedPtrField<wire::ColormapSegment> segments;
    google::protobuf::RepeatedPtrField<wire::ColormapQuantum> quanta;
    bool has_constraint = false;
    wire::ConstraintColormapInfos constraint;
  };
  struct StoredColorscale {
    wire::DynamicColorScale scale;
    google::protobuf::RepeatedPtrField<wire::DynamicColorValueInterval> intervals;
    google::protobuf::RepeatedPtrField<wire::DynamicColorValueQuantum> quanta;
    bool has_constraint = false;
    wire::ConstraintDynamicColorScaleInfos constraint;
  };

  wire::ColormapDesc create_colormap(const wire::CreateColormapRequest& request);
  wire::ColormapDesc update_colormap(const wire::UpdateColormapRequest& request);
  wire::GetColormapResponse get_colormap(std::int64_t id);
  std::vector<wire::ColormapDesc> list_colormaps();
  wire::DynamicColorScale create_colorscale(const wire::CreateColorscaleRequest& request);
  wire::DynamicColorScale update_colorscale(const wire::UpdateColorscaleRequest& request);
  wire::GetColorscaleResponse get_colorscale(std::int64_t id);
  std::vector<wire::DynamicColorScale> list_colorscales();
  wire::QueryFilter load_query_filter(std::int64_t id);
  std::vector<wire::QueryFilterSummary> list_query_filter_summaries();
  wire::SrsDefinition create_srs(const wire::InsertSrsRequest& request);
  wire::SrsDefinition get_srs(std::int32_t id);
  std::vector<wire::SrsDefinition> list_srs();

  // Handlers run on gRPC threads.
  std::mutex mutex_;
  // Ordered by id, which grows with creation: listing order is creation
  // order.
  std::map<std::int64_t, StoredColormap> colormaps_;
  std::map<std::int64_t, StoredColorscale> colorscales_;
  std::map<std::int64_t, wire::QueryFilter> query_filters_;
  std::map<std::int32_t, wire::SrsDefinition> srs_;
  std::int64_t next_id_ = 1;
  std::int32_t next_srs_id_ = 100'000;
};

}  // namespace qvo::test
