// The exported entries of the stable feature-class and data-table
// operations.
#include <cstdint>
#include <string>
#include <vector>

#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

namespace {
using Stable = qvo::client::QvoStableClient;
}  // namespace

QVO_EXPORT_STABLE_CALL(ziruz_create_feature_class, 9, &Stable::create_feature_class)
QVO_EXPORT_STABLE_CALL(ziruz_get_feature_class_description, 1, &Stable::get_feature_class_description)
QVO_EXPORT_STABLE_CALL(ziruz_list_feature_classes, 0, &Stable::list_feature_classes)
QVO_EXPORT_STABLE_CALL(ziruz_rename_feature_class, 2, &Stable::rename_feature_class)
QVO_EXPORT_STABLE_CALL(ziruz_reset_full_model, 0, &Stable::reset_full_model)

QVO_EXPORT_STABLE_CALL(ziruz_list_all_tables, 0, &Stable::list_all_tables)
QVO_EXPORT_STABLE_CALL(ziruz_get_table_values, 2, &Stable::get_table_values)
QVO_EXPORT_STABLE_CALL(ziruz_insert_record, 2, &Stable::insert_record)
QVO_EXPORT_STABLE_CALL(ziruz_update_table_values, 3, &Stable::update_table_values)
QVO_EXPORT_STABLE_CALL(ziruz_delete_record, 2, &Stable::delete_record)
