// Attributes and properties of feature classes on the full connection:
// their aliases, an attribute found by owner, class and attribute name, the
// constraint of an attribute set or removed, and the columns of the
// database tables that constrained attributes draw their values from; with
// the conversions of the records these operations send and read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/conversion_fault.h"
#include "core/base/log.h"
#include "core/client/feature_class_records.h"
#include "core/client/qvo_client.h"
#include "core/client/stable_operation.h"
#include "core/network/wire/stubs/qvo_constrained_attributes_service.stubs.h"
#include "core/network/wire/stubs/qvo_feature_class_api.stubs.h"

namespace qvo::client {
namespace records {

namespace {

// Bridge index -> wire code, one row per alternative in bridge order.
constexpr std::array kColumnTypes = {
    wire::ColumnType_Text,  wire::ColumnType_Int2,   wire::ColumnType_Int4, wire::ColumnType_Int8,
    wire::ColumnType_Float, wire::ColumnType_Double, wire::ColumnType_Bool, wire::ColumnType_Timestamp,
};
static_assert(kColumnTypes.size() == bridge::enumeration_size<QVO3::ColumnTypeXfer>);

constexpr std::array kWebAccessLevels = {wire::Public, wire::Partner, wire::Private};
static_assert(kWebAccessLevels.size() == bridge::enumeration_size<QVO3::WebAccessLevelXfer>);

// The row of `code` in `table`, if it has one.
template <class Table>
std::optional<std::size_t> row_of(const Table& table, std::int32_t code) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (static_cast<std::int32_t>(table[i]) == code) return i;
  }
  return std::nullopt;
}

QVO3::WebAccessLevelXfer lenient_web_access_level(std::int32_t code) {
  if (const auto row = row_of(kWebAccessLevels, code)) return enumeration_at<QVO3::WebAccessLevelXfer>(*row);
  QVO_WARN(kFeatureClassTypesTarget, "Unknown web access level of a property alias, read as Public",
           log::field("value", static_cast<std::int64_t>(code)));
  return enumeration_at<QVO3::WebAccessLevelXfer>(0);
}

}  // namespace

wire::FeatureAttributeIdentifier to_wire(QVO3::FeatureAttributeIdentifierXfer&& identifier) {
  using Id = QVO3::FeatureAttributeIdentifierXfer;
  wire::FeatureAttributeIdentifier out;
  if (auto* by_id = std::get_if<Id::AttributeId>(&identifier.value)) {
    out.set_feature_attribute_id(by_id->value);
  } else {
    auto& by_name = std::get<Id::AttributeNameAndId>(identifier.value);
    auto* named = out.mutable_feature_attribute_name_and_id();
    named->set_feature_attribute_name(std::move(by_name.feature_attribute_name));
    named->set_feature_class_id(by_name.feature_class_id);
    if (by_name.subfeature_kind) named->set_subfeature_kind(std::move(*by_name.subfeature_kind));
  }
  return out;
}

wire::FeaturePropertyIdentifier to_wire(QVO3::FeaturePropertyIdentifierXfer&& identifier) {
  using Id = QVO3::FeaturePropertyIdentifierXfer;
  wire::FeaturePropertyIdentifier out;
  if (auto* by_id = std::get_if<Id::PropertyId>(&identifier.value)) {
    out.set_feature_property_id(by_id->value);
  } else {
    auto& by_name = std::get<Id::PropertyNameAndId>(identifier.value);
    auto* named = out.mutable_feature_property_name_and_id();
    named->set_feature_property_name(std::move(by_name.feature_property_name));
    named->set_feature_class_id(by_name.feature_class_id);
  }
  return out;
}

QVO3::ColumnTypeXfer column_type_from_wire(std::int32_t code) {
  const auto row = row_of(kColumnTypes, code);
  if (!row) throw ConversionFault("Bad value");
  return enumeration_at<QVO3::ColumnTypeXfer>(*row);
}

QVO3::ColumnDescriptionXfer from_wire(wire::ColumnDescription&& column) {
  QVO3::ColumnDescriptionXfer out;
  out.column_type = column_type_from_wire(column.column_type());
  out.column_name = std::move(*column.mutable_column_name());
  out.is_nullable = column.is_nullable();
  return out;
}

QVO3::AttributeAliasMapXfer from_wire(wire::ListAliasesResponse&& aliases) {
  QVO3::AttributeAliasMapXfer out;
  out.aliases.reserve(static_cast<std::size_t>(aliases.aliases_size()));  // already in memory
  for (auto& alias : *aliases.mutable_aliases()) out.aliases.push_back(from_wire(std::move(alias)));
  out.subfeature_aliases.reserve(static_cast<std::size_t>(aliases.subfeature_aliases_size()));
  for (auto& group : *aliases.mutable_subfeature_aliases())
    out.subfeature_aliases.push_back(from_wire(std::move(group)));
  return out;
}

std::vector<QVO3::PropertyAliasXfer> property_aliases_from_wire(wire::ListAliasesResponse&& aliases) {
  std::vector<QVO3::PropertyAliasXfer> out;
  out.reserve(static_cast<std::size_t>(aliases.aliases_size()));
  for (auto& alias : *aliases.mutable_aliases()) {
    QVO3::PropertyAliasXfer& property = out.emplace_back();
    property.feature_property_id = alias.feature_attribute_id();
    property.alias = std::move(*alias.mutable_alias());
    property.web_access_level = lenient_web_access_level(alias.web_access_level());
  }
  return out;
}

}  // namespace records

namespace {

// Log targets of the operations' spans.
constexpr std::string_view kFeatureClassTarget = "qvo3_api::feature_class_api";
constexpr std::string_view kConstrainedAttributesTarget = "qvo3_api::constrained_attributes_api";

// The table the column requests name; its key column and key type are
// never sent.
wire::TableDescription named_table(std::string schema, std::string table, std::int32_t database_id) {
  wire::TableDescription out;
  out.set_table_name(std::move(table));
  out.set_schema_name(std::move(schema));
  out.set_database_id(database_id);
  return out;
}

auto attribute_description = [](wire::FeatureAttributeDescription&& d) { return records::from_wire(std::move(d)); };
auto column_description = [](wire::ColumnDescription&& c) { return records::from_wire(std::move(c)); };

}  // namespace

Outcome<QVO3::FeatureAttributeAliasXfer> QvoClient::get_feature_attribute_alias2(
    QVO3::FeatureAttributeIdentifierXfer attribute, bool is_constrained) {
  auto span = QVO_SPAN(log::Level::Info, kFeatureClassTarget, "get_feature_attribute_alias2");
  wire::AttributeAliasIdRequest request;
  *request.mutable_attribute_identifier() = records::to_wire(std::move(attribute));
  request.set_is_constrained(is_constrained);
  return stable::unary(feature_class_api().get_attribute_alias(request),
                       [](wire::FeatureAttributeAlias&& a) { return records::from_wire(std::move(a)); });
}

Outcome<QVO3::PropertyAliasXfer> QvoClient::get_feature_property_alias2(QVO3::FeaturePropertyIdentifierXfer property) {
  auto span = QVO_SPAN(log::Level::Info, kFeatureClassTarget, "get_feature_property_alias2");
  wire::PropertyAliasIdRequest request;
  *request.mutable_property_identifier() = records::to_wire(std::move(property));
  return stable::unary(feature_class_api().get_property_alias(request),
                       [](wire::FeaturePropertyAlias&& a) { return records::from_wire(std::move(a)); });
}

Outcome<QVO3::AttributeAliasMapXfer> QvoClient::list_feature_attribute_aliases2(std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, kFeatureClassTarget, "list_feature_attribute_aliases2");
  wire::ListAliasesRequest request;
  request.set_feature_class_id(feature_class_id);
  return stable::unary(feature_class_api().list_attribute_aliases(request),
                       [](wire::ListAliasesResponse&& r) { return records::from_wire(std::move(r)); });
}

Outcome<std::vector<QVO3::PropertyAliasXfer>> QvoClient::list_feature_property_aliases2(std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, kFeatureClassTarget, "list_feature_property_aliases2");
  wire::ListAliasesRequest request;
  request.set_feature_class_id(feature_class_id);
  return stable::unary(feature_class_api().list_property_aliases(request),
                       [](wire::ListAliasesResponse&& r) { return records::property_aliases_from_wire(std::move(r)); });
}

Outcome<QVO3::FeatureAttributeDescriptionXfer> QvoClient::resolve_feature_attribute_by_name2(
    std::string owner, std::string feature_class_name, std::string attribute_name) {
  auto span = QVO_SPAN(log::Level::Info, kFeatureClassTarget, "resolve_feature_attribute_by_name2");
  wire::ResolveFeatureAttributeByNameRequest request;
  request.set_owner(std::move(owner));
  request.set_feature_class_name(std::move(feature_class_name));
  request.set_attribute_name(std::move(attribute_name));
  return stable::unary(feature_class_api().resolve_feature_attribute_by_name(request), attribute_description);
}

Outcome<QVO3::FeatureAttributeDescriptionXfer> QvoClient::update_constraint_feature_attribute2(
    QVO3::FeatureAttributeIdentifierXfer attribute, std::optional<QVO3::NewConstraintAttributeDataXfer> data) {
  auto span = QVO_SPAN(log::Level::Info, kFeatureClassTarget, "update_constraint_feature_attribute2");
  // The constraint is converted first: a value that cannot be sent ends the
  // operation before anything goes out.
  wire::UpdateConstraintFeatureAttributeRequest request;
  if (data) *request.mutable_updated_data() = records::to_wire(std::move(*data));
  *request.mutable_attribute_identifier() = records::to_wire(std::move(attribute));
  return stable::unary(feature_class_api().update_constrained_feature_attribute(request), attribute_description);
}

Outcome<QVO3::ColumnDescriptionXfer> QvoClient::get_column_description2(std::string schema, std::string table,
                                                                        std::string column, std::int32_t database_id) {
  auto span = QVO_SPAN(log::Level::Info, kConstrainedAttributesTarget, "get_column_description2");
  wire::GetColumnDescriptionRequest request;
  *request.mutable_table() = named_table(std::move(schema), std::move(table), database_id);
  request.set_column(std::move(column));
  return stable::unary(constrained_attributes_api().get_column_description(request), column_description);
}

Outcome<std::vector<QVO3::ColumnDescriptionXfer>> QvoClient::list_columns_for_table2(std::string schema,
                                                                                     std::string table,
                                                                                     std::int32_t database_id) {
  auto span = QVO_SPAN(log::Level::Info, kConstrainedAttributesTarget, "list_columns_for_table2");
  wire::ListColumnsForTableRequest request;
  *request.mutable_table() = named_table(std::move(schema), std::move(table), database_id);
  return stable::collect(constrained_attributes_api().list_columns_for_table(request), column_description);
}

}  // namespace qvo::client
