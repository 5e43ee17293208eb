#include "tests/standin/stable_colors_srs_service.h"

#include <string>
#include <utility>

#include "core/network/network_error.h"
#include "core/network/wire/common.pb.h"
#include "tests/standin/typed_handlers.h"

namespace qvo::test {

namespace {

[[noreturn]] void fail(net::NetworkErrorKind kind, std::string message) {
  throw StandinFailure(net::into_status(net::NetworkError(kind), std::move(message)));
}

}  // namespace

void StableColorsSrsService::install(StandinServer& server) {
  server.handle("/QvoStableColorMapApi/CreateColormap",
                unary<wire::CreateColormapRequest>([this](const auto& r) { return create_colormap(r); }));
  server.handle("/QvoStableColorMapApi/UpdateColormap",
                unary<wire::UpdateColormapRequest>([this](const auto& r) { return update_colormap(r); }));
  server.handle("/QvoStableColorMapApi/GetColormap",
                unary<wire::GetColormapRequest>([this](const auto& r) { return get_colormap(r.colormap_id()); }));
  server.handle("/QvoStableColorMapApi/ListColormaps",
                stream<wire::ListColormapsRequest>([this](const auto&) { return list_colormaps(); }));
  server.handle("/QvoStableDynamicColorScalesApi/CreateColorscale",
                unary<wire::CreateColorscaleRequest>([this](const auto& r) { return create_colorscale(r); }));
  server.handle("/QvoStableDynamicColorScalesApi/UpdateColorscale",
                unary<wire::UpdateColorscaleRequest>([this](const auto& r) { return update_colorscale(r); }));
  server.handle("/QvoStableDynamicColorScalesApi/GetColorscale",
                unary<wire::GetColorscaleRequest>([this](const auto& r) { return get_colorscale(r.colorscale_id()); }));
  server.handle("/QvoStableDynamicColorScalesApi/ListColorscales",
                stream<wire::ListColorscalesRequest>([this](const auto&) { return list_colorscales(); }));
  server.handle("/QvoStableQueryFilterApi/ListQueryFilterSummaries",
                stream<wire::Void>([this](const auto&) { return list_query_filter_summaries(); }));
  server.handle("/QvoStableQueryFilterApi/LoadQueryFilter", unary<wire::LoadQueryFilterRequest>([this](const auto& r) {
                  return load_query_filter(r.query_filter_id());
                }));
  server.handle("/QvoStableSrsApi/CreateSrs",
                unary<wire::InsertSrsRequest>([this](const auto& r) { return create_srs(r); }));
  server.handle("/QvoStableSrsApi/GetSrsById",
                unary<wire::GetSrsRequest>([this](const auto& r) { return get_srs(r.id()); }));
  server.handle("/QvoStableSrsApi/ListSrs", stream<wire::Void>([this](const auto&) { return list_srs(); }));
}

std::int64_t StableColorsSrsService::add_query_filter(wire::QueryFilter filter) {
  std::lock_guard lock(mutex_);
  if (filter.id() == 0) filter.set_id(next_id_++);
  if (filter.id() >= next_id_) next_id_ = filter.id() + 1;
  const auto id = filter.id();
  query_filters_[id] = std::move(filter);
  return id;
}

void StableColorsSrsService::add_srs(wire::SrsDefinition srs) {
  std::lock_guard lock(mutex_);
  if (srs.id() >= next_srs_id_) next_srs_id_ = srs.id() + 1;
  const auto id = srs.id();
  srs_[id] = std::move(srs);
}

// --- Colour maps ---------------------------------------------------------

namespace {

// The server gives every new entry its own id.
template <class Entries>
void number_entries(Entries& entries, std::int64_t& next_id) {
  for (auto& entry : entries) entry.set_id(next_id++);
}

}  // namespace

wire::ColormapDesc StableColorsSrsService::create_colormap(const wire::CreateColormapRequest& request) {
  std::lock_guard lock(mutex_);
  StoredColormap stored;
  auto& desc = stored.desc;
  desc.set_id(next_id_++);
  desc.set_name(request.name());
  if (request.has_nodata_color()) *desc.mutable_nodata_color() = request.nodata_color();
  if (request.matcher_case() == wire::CreateColormapRequest::kRegex) desc.set_regex(request.regex());
  desc.set_web_access_level(request.web_access_level());
  desc.set_nodata_is_transparent(request.nodata_is_transparent());
  desc.set_map_type(request.map_type());
  desc.mutable_updated_at()->set_seconds(kUpdatedAtSeconds);
  desc.mutable_updated_at()->set_nanos(kUpdatedAtNanos);
  stored.segments = request.segments();
  stored.quanta = request.quanta();
  number_entries(stored.segments, next_id_);
  number_entries(stored.quanta, next_id_);
  stored.has_constraint = request.has_constraint_infos();
  stored.constraint = request.constraint_infos();
  auto answer = desc;
  colormaps_[desc.id()] = std::move(stored);
  return answer;
}

wire::ColormapDesc StableColorsSrsService::update_colormap(const wire::UpdateColormapRequest& request) {
  std::lock_guard lock(mutex_);
  auto found = colormaps_.find(request.id());
  if (found == colormaps_.end()) fail(net::NetworkErrorKind::ColormapNotFound, "colour map not found");
  auto& stored = found->second;
  auto& desc = stored.desc;
  // The map type stays what the map was created with.
  desc.set_name(request.name());
  desc.clear_nodata_color();
  if (request.has_nodata_color()) *desc.mutable_nodata_color() = request.nodata_color();
  desc.clear_matcher();
  if (request.matcher_case() == wire::UpdateColormapRequest::kRegex) desc.set_regex(request.regex());
  desc.set_web_access_level(request.web_access_level());
  desc.set_nodata_is_transparent(request.nodata_is_transparent());
  stored.segments = request.segments();
  stored.quanta = request.quanta();
  number_entries(stored.segments, next_id_);
  number_entries(stored.quanta, next_id_);
  stored.has_constraint = request.has_constraint_infos();
  stored.constraint = request.constraint_infos();
  return desc;
}

wire::GetColormapResponse StableColorsSrsService::get_colormap(std::int64_t id) {
  std::lock_guard lock(mutex_);
  auto found = colormaps_.find(id);
  if (found == colormaps_.end()) fail(net::NetworkErrorKind::ColormapNotFound, "colour map not found");
  wire::GetColormapResponse response;
  *response.mutable_colormap() = found->second.desc;
  *response.mutable_segments() = found->second.segments;
  *response.mutable_quanta() = found->second.quanta;
  if (found->second.has_constraint) *response.mutable_constraint_infos() = found->second.constraint;
  return response;
}

std::vector<wire::ColormapDesc> StableColorsSrsService::list_colormaps() {
  std::lock_guard lock(mutex_);
  std::vector<wire::ColormapDesc> out;
  for (const auto& [id, stored] : colormaps_) out.push_back(stored.desc);
  return out;
}

// --- Dynamic colour scales -------------------------------------------------

namespace {

template <class Request>
void take_scale(const Request& request, wire::DynamicColorScale& scale) {
  scale.set_label(request.label());
  scale.clear_ndv_color();
  if (request.has_ndv_color()) *scale.mutable_ndv_color() = request.ndv_color();
  scale.set_scale_type(request.scale_type());
  scale.clear_matcher();
  if (request.matcher_case() == Request::kRegex) scale.set_regex(request.regex());
  scale.set_ndv_color_dominates(request.ndv_color_dominates());
  scale.set_ndv_label(request.ndv_label());
  scale.set_access_level(request.access_level());
}

}  // namespace

wire::DynamicColorScale StableColorsSrsService::create_colorscale(const wire::CreateColorscaleRequest& request) {
  std::lock_guard lock(mutex_);
  StoredColorscale stored;
  stored.scale.set_id(next_id_++);
  take_scale(request, stored.scale);
  stored.intervals = request.interval_dcv();
  stored.quanta = request.quantum_dcv();
  number_entries(stored.intervals, next_id_);
  number_entries(stored.quanta, next_id_);
  stored.has_constraint = request.has_constraint_infos();
  stored.constraint = request.constraint_infos();
  auto answer = stored.scale;
  colorscales_[answer.id()] = std::move(stored);
  return answer;
}

wire::DynamicColorScale StableColorsSrsService::update_colorscale(const wire::UpdateColorscaleRequest& request) {
  std::lock_guard lock(mutex_);
  auto found = colorscales_.find(request.id());
  if (found == colorscales_.end()) {
    fail(net::NetworkErrorKind::DynamicColorscaleNotFound, "dynamic colour scale not found");
  }
  auto& stored = found->second;
  take_scale(request, stored.scale);
  stored.intervals = request.interval_dcv();
  stored.quanta = request.quantum_dcv();
  number_entries(stored.intervals, next_id_);
  number_entries(stored.quanta, next_id_);
  stored.has_constraint = request.has_constraint_infos();
  stored.constraint = request.constraint_infos();
  return stored.scale;
}

wire::GetColorscaleResponse StableColorsSrsService::get_colorscale(std::int64_t id) {
  std::lock_guard lock(mutex_);
  auto found = colorscales_.find(id);
  if (found == colorscales_.end()) {
    fail(net::NetworkErrorKind::DynamicColorscaleNotFound, "dynamic colour scale not found");
  }
  wire::GetColorscaleResponse response;
  *response.mutable_dynamic_colorscale() = found->second.scale;
  *response.mutable_interval_dcv() = found->second.intervals;
  *response.mutable_quantum_dcv() = found->second.quanta;
  if (found->second.has_constraint) *response.mutable_constraint_infos() = found->second.constraint;
  return response;
}

std::vector<wire::DynamicColorScale> StableColorsSrsService::list_colorscales() {
  std::lock_guard lock(mutex_);
  std::vector<wire::DynamicColorScale> out;
  for (const auto& [id, stored] : colorscales_) out.push_back(stored.scale);
  return out;
}

// --- Query filters ---------------------------------------------------------

wire::QueryFilter StableColorsSrsService::load_query_filter(std::int64_t id) {
  std::lock_guard lock(mutex_);
  auto found = query_filters_.find(id);
  if (found == query_filters_.end()) fail(net::NetworkErrorKind::Internal, "query filter not found");
  return found->second;
}

std::vector<wire::QueryFilterSummary> StableColorsSrsService::list_query_filter_summaries() {
  std::lock_guard lock(mutex_);
  std::vector<wire::QueryFilterSummary> out;
  for (const auto& [id, filter] : query_filters_) {
    wire::QueryFilterSummary summary;
    summary.set_id(filter.id());
    summary.set_name(filter.name());
    summary.set_owner_id(filter.owner_id());
    summary.set_created_at(filter.created_at());
    summary.set_updated_at(filter.updated_at());
    summary.set_has_attribute_filter(filter.has_attribute_filter());
    summary.set_has_fc_filter(filter.has_fc_filter());
    summary.set_has_spatial_filter(filter.has_spatial_filter());
    summary.set_has_version_filter(filter.has_version_filter());
    out.push_back(std::move(summary));
  }
  return out;
}

// --- Spatial references ----------------------------------------------------

wire::SrsDefinition StableColorsSrsService::create_srs(const wire::InsertSrsRequest& request) {
  std::lock_guard lock(mutex_);
  wire::SrsDefinition srs;
  const auto& params = request.params();
  switch (params.format_case()) {
    case wire::SrsParams::kProj4:
      srs.set_proj_4_param(params.proj4().format());
      break;
    case wire::SrsParams::kWkt:
    case wire::SrsParams::kEsri:
      srs.set_proj_4_param("+proj=longlat +datum=WGS84 +no_defs");
      break;
    case wire::SrsParams::kEpsg:
      // A stored EPSG reference is rebuilt from its code, not its text.
      srs.set_proj_4_param("+init=epsg:" + std::to_string(params.epsg().code()));
      srs.set_prefer_authority_definition(true);
      break;
    default:
      fail(net::NetworkErrorKind::UnknownSrsFormat, "no SRS parameters");
  }
  srs.set_id(next_srs_id_++);
  srs.set_name(request.name());
  srs.set_code_type(request.code_type());
  srs.set_code_name(request.code_name());
  srs_[srs.id()] = srs;
  return srs;
}

wire::SrsDefinition StableColorsSrsService::get_srs(std::int32_t id) {
  std::lock_guard lock(mutex_);
  auto found = srs_.find(id);
  if (found == srs_.end()) fail(net::NetworkErrorKind::SrsNotFound, "SRS not found");
  return found->second;
}

std::vector<wire::SrsDefinition> StableColorsSrsService::list_srs() {
  std::lock_guard lock(mutex_);
  std::vector<wire::SrsDefinition> out;
  for (const auto& [id, srs] : srs_) out.push_back(srs);
  return out;
}

}  // namespace qvo::test
