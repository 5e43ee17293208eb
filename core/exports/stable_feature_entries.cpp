// Exported entries of the stable feature and lock operations: locks,
// feature descriptions, attribute values and SFS transfers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/features.h"
#include "bridge/locks.h"
#include "bridge/sfs.h"
#include "bridge/spatial.h"
#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

namespace {
using Stable = qvo::client::QvoStableClient;
}  // namespace

QVO_EXPORT_STABLE_CALL(ziruz_acquire_lock, 3, &Stable::acquire_lock)
QVO_EXPORT_STABLE_CALL(ziruz_release_lock, 1, &Stable::release_lock)
QVO_EXPORT_STABLE_CALL(ziruz_get_lock_infos, 1, &Stable::get_lock_infos)
QVO_EXPORT_STABLE_CALL(ziruz_get_feature_description_for_lock, 1, &Stable::get_feature_description_for_lock)

QVO_EXPORT_STABLE_CALL(ziruz_get_feature_description, 1, &Stable::get_feature_description)
QVO_EXPORT_STABLE_CALL(ziruz_list_features_of_class2, 1, &Stable::list_features_of_class2)
QVO_EXPORT_STABLE_CALL(ziruz_delete_feature, 1, &Stable::delete_feature)

QVO_EXPORT_STABLE_CALL(ziruz_get_feature_attribute_values, 2, &Stable::get_feature_attribute_values)
QVO_EXPORT_STABLE_CALL(ziruz_update_feature_attribute_values, 3, &Stable::update_feature_attribute_values)
QVO_EXPORT_STABLE_CALL(ziruz_get_constrained_value_map, 2, &Stable::get_constrained_value_map)

QVO_EXPORT_STABLE_CALL(ziruz_download_feature_as_sfs, 1, &Stable::download_feature_as_sfs)
QVO_EXPORT_STABLE_CALL(ziruz_upload_new_feature_from_sfs, 1, &Stable::upload_new_feature_from_sfs)
QVO_EXPORT_STABLE_CALL(ziruz_update_feature_from_sfs, 1, &Stable::update_feature_from_sfs)
