// Entries of the stable connection's colour maps, dynamic colour scales,
// saved query filters and stored spatial references. Each passes its
// decoded arguments to the operation unchanged: refusals of an unknown kind
// or a malformed EPSG code are the operations' own.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

namespace {

using Stable = qvo::client::QvoStableClient;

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

QVO_EXPORT_STABLE_CALL(ziruz_get_srs_by_id, 1, &Stable::get_srs_by_id)
QVO_EXPORT_STABLE_CALL(ziruz_create_srs, 5, &Stable::create_srs)
QVO_EXPORT_STABLE_CALL(ziruz_list_srs, 0, &Stable::list_srs)
