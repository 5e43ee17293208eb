// Attribute and property aliases, attributes by name, the constraint of an
// attribute and the columns of constraint tables, on the full connection.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "bridge/attributes.h"
#include "core/client/qvo_client.h"
#include "core/exports/entry_frame.h"

namespace {

using Client = qvo::client::QvoClient;
using AttributeId = QVO3::FeatureAttributeIdentifierXfer;
using PropertyId = QVO3::FeaturePropertyIdentifierXfer;
using Constraint = std::optional<QVO3::NewConstraintAttributeDataXfer>;

}  // namespace

QVO_EXPORT_CLIENT(ziruz_get_feature_attribute_alias2, (AttributeId, bool),
                  [](Client& client, AttributeId attribute, bool is_constrained) {
                    return client.get_feature_attribute_alias2(std::move(attribute), is_constrained);
                  })

QVO_EXPORT_CLIENT(ziruz_get_feature_property_alias2, (PropertyId), [](Client& client, PropertyId property) {
  return client.get_feature_property_alias2(std::move(property));
})

QVO_EXPORT_CLIENT(ziruz_list_feature_attribute_aliases2, (std::int64_t),
                  [](Client& client, std::int64_t feature_class_id) {
                    return client.list_feature_attribute_aliases2(feature_class_id);
                  })

QVO_EXPORT_CLIENT(ziruz_list_feature_property_aliases2, (std::int64_t),
                  [](Client& client, std::int64_t feature_class_id) {
                    return client.list_feature_property_aliases2(feature_class_id);
                  })

QVO_EXPORT_CLIENT(ziruz_resolve_feature_attribute_by_name2, (std::string, std::string, std::string),
                  [](Client& client, std::string owner, std::string feature_class_name, std::string attribute_name) {
                    return client.resolve_feature_attribute_by_name2(std::move(owner), std::move(feature_class_name),
                                                                     std::move(attribute_name));
                  })

QVO_EXPORT_CLIENT(ziruz_update_constraint_feature_attribute2, (AttributeId, Constraint),
                  [](Client& client, AttributeId attribute, Constraint data) {
                    return client.update_constraint_feature_attribute2(std::move(attribute), std::move(data));
                  })

QVO_EXPORT_CLIENT(ziruz_get_column_description2, (std::string, std::string, std::string, std::int32_t),
                  [](Client& client, std::string schema, std::string table, std::string column,
                     std::int32_t database_id) {
                    return client.get_column_description2(std::move(schema), std::move(table), std::move(column),
                                                          database_id);
                  })

QVO_EXPORT_CLIENT(ziruz_list_columns_for_table2, (std::string, std::string, std::int32_t),
                  [](Client& client, std::string schema, std::string table, std::int32_t database_id) {
                    return client.list_columns_for_table2(std::move(schema), std::move(table), database_id);
                  })
