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
using Intervals = std::optional<std::vector<QVO3::NewDynamicColorValueInterval>>;
using Quanta = std::optional<std::vector<QVO3::NewDynamicColorValueQuantum>>;
using ScaleConstraint = std::optional<QVO3::ConstraintDynamicColorScaleInfo>;

}  // namespace

// --- Colour maps

QVO_EXPORT_STABLE(ziruz_insert_colormap,
                  (std::string, QVO3::ColorNoAlpha, std::string, QVO3::WebAccessLevelXfer, bool,
                   QVO3::NewColormapSubunit),
                  [](Stable& c, std::string name, QVO3::ColorNoAlpha nodata_color, std::string regex,
                     QVO3::WebAccessLevelXfer level, bool nodata_is_transparent, QVO3::NewColormapSubunit content) {
                    return c.insert_colormap(std::move(name), nodata_color, std::move(regex), level,
                                             nodata_is_transparent, std::move(content));
                  })

QVO_EXPORT_STABLE(ziruz_get_colormap, (std::int64_t),
                  [](Stable& c, std::int64_t id) { return c.get_colormap(id); })

QVO_EXPORT_STABLE(ziruz_list_colormaps, (), [](Stable& c) { return c.list_colormaps(); })

QVO_EXPORT_STABLE(ziruz_update_colormap,
                  (std::int64_t, std::string, QVO3::ColorNoAlpha, std::string, QVO3::WebAccessLevelXfer, bool,
                   QVO3::NewColormapSubunit),
                  [](Stable& c, std::int64_t id, std::string name, QVO3::ColorNoAlpha nodata_color,
                     std::string regex, QVO3::WebAccessLevelXfer level, bool nodata_is_transparent,
                     QVO3::NewColormapSubunit content) {
                    return c.update_colormap(id, std::move(name), nodata_color, std::move(regex), level,
                                             nodata_is_transparent, std::move(content));
                  })

// --- Dynamic colour scales

QVO_EXPORT_STABLE(ziruz_insert_dynamic_colorscale,
                  (std::string, QVO3::Color, QVO3::ScaleType, std::string, bool, std::string,
                   QVO3::WebAccessLevelXfer, Intervals, Quanta, ScaleConstraint),
                  [](Stable& c, std::string label, QVO3::Color ndv_color, QVO3::ScaleType scale_type,
                     std::string regex, bool ndv_color_dominates, std::string ndv_label,
                     QVO3::WebAccessLevelXfer level, Intervals intervals, Quanta quanta,
                     ScaleConstraint constraint) {
                    return c.insert_dynamic_colorscale(std::move(label), ndv_color, scale_type, std::move(regex),
                                                       ndv_color_dominates, std::move(ndv_label), level,
                                                       std::move(intervals), std::move(quanta),
                                                       std::move(constraint));
                  })

QVO_EXPORT_STABLE(ziruz_get_dynamic_colorscale, (std::int64_t),
                  [](Stable& c, std::int64_t id) { return c.get_dynamic_colorscale(id); })

QVO_EXPORT_STABLE(ziruz_list_dynamic_colorscales, (),
                  [](Stable& c) { return c.list_dynamic_colorscales(); })

QVO_EXPORT_STABLE(ziruz_update_dynamic_colorscale,
                  (std::int64_t, std::string, QVO3::Color, QVO3::ScaleType, std::string, bool, std::string,
                   QVO3::WebAccessLevelXfer, Intervals, Quanta, ScaleConstraint),
                  [](Stable& c, std::int64_t id, std::string label, QVO3::Color ndv_color,
                     QVO3::ScaleType scale_type, std::string regex, bool ndv_color_dominates, std::string ndv_label,
                     QVO3::WebAccessLevelXfer level, Intervals intervals, Quanta quanta,
                     ScaleConstraint constraint) {
                    return c.update_dynamic_colorscale(id, std::move(label), ndv_color, scale_type,
                                                       std::move(regex), ndv_color_dominates, std::move(ndv_label),
                                                       level, std::move(intervals), std::move(quanta),
                                                       std::move(constraint));
                  })

// --- Query filters

QVO_EXPORT_STABLE(ziruz_list_query_filter_summaries, (),
                  [](Stable& c) { return c.list_query_filter_summaries(); })

QVO_EXPORT_STABLE(ziruz_load_query_filter, (std::int64_t),
                  [](Stable& c, std::int64_t id) { return c.load_query_filter(id); })

// --- Spatial references

QVO_EXPORT_STABLE(ziruz_get_srs_by_id, (std::int32_t),
                  [](Stable& c, std::int32_t id) { return c.get_srs_by_id(id); })

QVO_EXPORT_STABLE(ziruz_create_srs, (std::string, QVO3::SrsTypeXfer, std::string, std::string, std::string),
                  [](Stable& c, std::string name, QVO3::SrsTypeXfer srs_type, std::string definition,
                     std::string code_type, std::string code_name) {
                    return c.create_srs(std::move(name), srs_type, std::move(definition), std::move(code_type),
                                        std::move(code_name));
                  })

QVO_EXPORT_STABLE(ziruz_list_srs, (), [](Stable& c) { return c.list_srs(); })
