// Entries of the stable connection's colour maps, dynamic colour scales,
// saved query filters and stored spatial references. Each passes its
// decoded arguments to the operation unchanged: refusals of an unknown kind
// or a malformed EPSG code are the operations' own. A stored spatial
// reference goes out as its five-field bridge record; its
// prefer_authority_definition flag stays with the core's own callers.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

namespace {

using Stable = qvo::client::QvoStableClient;
using qvo::Outcome;
using qvo::net::StoredSrs;

Outcome<QVO3::SrsDefinitionXfer> bridge_record(Outcome<StoredSrs>&& stored) {
  if (!stored) return qvo::unexpected(std::move(stored).error());
  return std::move(stored->definition);
}

Outcome<std::vector<QVO3::SrsDefinitionXfer>> bridge_records(Outcome<std::vector<StoredSrs>>&& stored) {
  if (!stored) return qvo::unexpected(std::move(stored).error());
  std::vector<QVO3::SrsDefinitionXfer> out;
  out.reserve(stored->size());
  for (StoredSrs& srs : *stored) out.push_back(std::move(srs.definition));
  return out;
}

}  // namespace

// --- Colour maps

QVO_EXPORT_STABLE_CALL(ziruz_insert_colormap, 6, &Stable::insert_colormap)
QVO_EXPORT_STABLE_CALL(ziruz_get_colormap, 1, &Stable::get_colormap)
QVO_EXPORT_STABLE_CALL(ziruz_list_colormaps, 0, &Stable::list_colormaps)
QVO_EXPORT_STABLE_CALL(ziruz_update_colormap, 7, &Stable::update_colormap)

// --- Dynamic colour scales

QVO_EXPORT_STABLE_CALL(ziruz_insert_dynamic_colorscale, 10, &Stable::insert_dynamic_colorscale)
QVO_EXPORT_STABLE_CALL(ziruz_get_dynamic_colorscale, 1, &Stable::get_dynamic_colorscale)
QVO_EXPORT_STABLE_CALL(ziruz_list_dynamic_colorscales, 0, &Stable::list_dynamic_colorscales)
QVO_EXPORT_STABLE_CALL(ziruz_update_dynamic_colorscale, 11, &Stable::update_dynamic_colorscale)

// --- Query filters

QVO_EXPORT_STABLE_CALL(ziruz_list_query_filter_summaries, 0, &Stable::list_query_filter_summaries)
QVO_EXPORT_STABLE_CALL(ziruz_load_query_filter, 1, &Stable::load_query_filter)

// --- Spatial references

QVO_EXPORT_STABLE(ziruz_get_srs_by_id, (std::int32_t),
                  [](Stable& client, std::int32_t id) { return bridge_record(client.get_srs_by_id(id)); })
QVO_EXPORT_STABLE(ziruz_create_srs, (std::string, QVO3::SrsTypeXfer, std::string, std::string, std::string),
                  [](Stable& client, std::string name, QVO3::SrsTypeXfer srs_type, std::string definition,
                     std::string code_type, std::string code_name) {
                    return bridge_record(client.create_srs(std::move(name), std::move(srs_type), std::move(definition),
                                                           std::move(code_type), std::move(code_name)));
                  })
QVO_EXPORT_STABLE(ziruz_list_srs, (), [](Stable& client) { return bridge_records(client.list_srs()); })
