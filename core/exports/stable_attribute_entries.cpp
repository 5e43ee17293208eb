// The exported entries of the stable feature-attribute and feature-property
// operations.
#include <cstdint>
#include <string>
#include <vector>

#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

namespace {
using Stable = qvo::client::QvoStableClient;
}  // namespace

QVO_EXPORT_STABLE_CALL(ziruz_add_feature_attribute, 2, &Stable::add_feature_attribute)
QVO_EXPORT_STABLE_CALL(ziruz_rename_feature_attribute, 2, &Stable::rename_feature_attribute)
QVO_EXPORT_STABLE_CALL(ziruz_delete_feature_attribute, 1, &Stable::delete_feature_attribute)
QVO_EXPORT_STABLE_CALL(ziruz_create_update_feature_attribute_alias, 4, &Stable::create_update_feature_attribute_alias)
QVO_EXPORT_STABLE_CALL(ziruz_drop_feature_attribute_alias, 2, &Stable::drop_feature_attribute_alias)
QVO_EXPORT_STABLE_CALL(ziruz_get_feature_attribute_values_of_feature_class, 1,
                       &Stable::get_feature_attribute_values_of_feature_class)

QVO_EXPORT_STABLE_CALL(ziruz_add_feature_property, 2, &Stable::add_feature_property)
QVO_EXPORT_STABLE_CALL(ziruz_rename_feature_property, 2, &Stable::rename_feature_property)
QVO_EXPORT_STABLE_CALL(ziruz_delete_feature_property, 1, &Stable::delete_feature_property)
QVO_EXPORT_STABLE_CALL(ziruz_create_update_feature_property_alias, 3, &Stable::create_update_feature_property_alias)
QVO_EXPORT_STABLE_CALL(ziruz_drop_feature_property_alias, 1, &Stable::drop_feature_property_alias)
