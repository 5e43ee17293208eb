// The exported entries of the stable feature-class and data-table
// operations.
#include <cstdint>
#include <string>
#include <vector>

#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

namespace {

using FeatureAttributes = std::vector<QVO3::NewFeatureAttributeXfer>;
using FeatureProperties = std::vector<QVO3::NewFeaturePropertyXfer>;
using Tags = std::vector<QVO3::FeatureClassTagXfer>;
using SubFeatures = std::vector<QVO3::SubFeatureDefinitionXfer>;
using Columns = std::vector<QVO3::DataTableColumnXfer>;
using ColumnValues = std::vector<QVO3::DataTableColumnValueXfer>;

}  // namespace

QVO_EXPORT_STABLE(ziruz_create_feature_class,
                  (std::string, std::int32_t, std::int32_t, QVO3::FeatureTypeXfer, FeatureAttributes, FeatureProperties,
                   std::int32_t, Tags, SubFeatures),
                  [](qvo::client::QvoStableClient& c, std::string name, std::int32_t srs,
                     std::int32_t coordinate_system, QVO3::FeatureTypeXfer feature_type, FeatureAttributes attributes,
                     FeatureProperties properties, std::int32_t owner_id, Tags tags, SubFeatures subfeatures) {
                    return c.create_feature_class(std::move(name), srs, coordinate_system, std::move(feature_type),
                                                  std::move(attributes), std::move(properties), owner_id,
                                                  std::move(tags), std::move(subfeatures));
                  })

QVO_EXPORT_STABLE(ziruz_get_feature_class_description, (std::int64_t),
                  [](qvo::client::QvoStableClient& c, std::int64_t id) { return c.get_feature_class_description(id); })

QVO_EXPORT_STABLE(ziruz_list_feature_classes, (),
                  [](qvo::client::QvoStableClient& c) { return c.list_feature_classes(); })

QVO_EXPORT_STABLE(ziruz_rename_feature_class, (std::int64_t, std::string),
                  [](qvo::client::QvoStableClient& c, std::int64_t id, std::string new_name) {
                    return c.rename_feature_class(id, std::move(new_name));
                  })

QVO_EXPORT_STABLE(ziruz_reset_full_model, (), [](qvo::client::QvoStableClient& c) { return c.reset_full_model(); })

QVO_EXPORT_STABLE(ziruz_list_all_tables, (), [](qvo::client::QvoStableClient& c) { return c.list_all_tables(); })

QVO_EXPORT_STABLE(ziruz_get_table_values, (QVO3::DataTableDescriptionXfer, Columns),
                  [](qvo::client::QvoStableClient& c, QVO3::DataTableDescriptionXfer table, Columns columns) {
                    return c.get_table_values(std::move(table), std::move(columns));
                  })

QVO_EXPORT_STABLE(ziruz_insert_record, (QVO3::DataTableDescriptionXfer, ColumnValues),
                  [](qvo::client::QvoStableClient& c, QVO3::DataTableDescriptionXfer table, ColumnValues values) {
                    return c.insert_record(std::move(table), std::move(values));
                  })

QVO_EXPORT_STABLE(ziruz_update_table_values,
                  (QVO3::DataTableDescriptionXfer, ColumnValues, QVO3::DataTableColumnValueXfer),
                  [](qvo::client::QvoStableClient& c, QVO3::DataTableDescriptionXfer table, ColumnValues values,
                     QVO3::DataTableColumnValueXfer key) {
                    return c.update_table_values(std::move(table), std::move(values), std::move(key));
                  })

QVO_EXPORT_STABLE(ziruz_delete_record, (QVO3::DataTableDescriptionXfer, QVO3::DataTableColumnValueXfer),
                  [](qvo::client::QvoStableClient& c, QVO3::DataTableDescriptionXfer table,
                     QVO3::DataTableColumnValueXfer key) { return c.delete_record(std::move(table), std::move(key)); })
