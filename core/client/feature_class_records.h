// The records of feature classes and data tables between the wire and the
// bridge: enumerations from wire codes and back, and the records the stable
// feature-class and data-table operations read and send.
//
// From the wire, a code the client does not know becomes the enumeration's
// `Unknown` with one WARN event ("Unknown enum variant for <type>", field
// `value`): the server may know more than this client. Back to the wire,
// `Unknown` cannot be sent ("Sending a Unknown value is not supported"). A
// required member missing from an answer ("owner field is set") and a value
// no answer may hold ("Bad value") are ConversionFaults: the operation ends
// at once and its exported entry reports "Panic: '<text>'".
#pragma once

#include <cstdint>
#include <string_view>

#include "bridge/attributes.h"
#include "bridge/data_tables.h"
#include "bridge/feature_classes.h"
#include "bridge/features.h"
#include "core/network/wire/data_tables.pb.h"
#include "core/conversions/wire_enum.h"
#include "core/network/wire/feature_classes.pb.h"

namespace qvo::client::records {

// Log targets of the warnings about unknown codes.
inline constexpr std::string_view kFeatureClassTypesTarget = "qvo3_api::feature_class_api::types";
inline constexpr std::string_view kStableTypesTarget = "qvo3_api::stable_api::types";
// Warnings of the user records' conversions (access levels).
inline constexpr std::string_view kUserTypesTarget = "qvo3_api::user_api";

// The shared mapping of wire codes to bridge enumerations and back.
using bridge::enumeration_at;
using bridge::same_index_or_unknown;
using bridge::sendable_index;

// --- Enumerations ------------------------------------------------------------

QVO3::FeatureTypeXfer feature_type_from_wire(std::int32_t code);
wire::FeatureType feature_type_to_wire(const QVO3::FeatureTypeXfer& type);
// 3 and 5 are the known tags; 0 (the retired default tag) is a fault.
QVO3::FeatureClassTagXfer feature_class_tag_from_wire(std::int32_t code);
wire::FeatureClassTag feature_class_tag_to_wire(const QVO3::FeatureClassTagXfer& tag);
// The bridge and the wire number VecBool and VecFloat64 the other way round.
QVO3::PropertyDataTypeXfer property_data_type_from_wire(std::int32_t code);
wire::PropertyDataType property_data_type_to_wire(const QVO3::PropertyDataTypeXfer& type);
QVO3::FeaturePropertyKindXfer property_kind_from_wire(std::int32_t code);
wire::FeaturePropertyKind property_kind_to_wire(const QVO3::FeaturePropertyKindXfer& kind);
QVO3::AttributeDataTypeXfer attribute_data_type_from_wire(std::int32_t code);
wire::AttributeDataType attribute_data_type_to_wire(const QVO3::AttributeDataTypeXfer& type);
QVO3::AdditionalConstrainedInfoXfer constrained_info_from_wire(std::int32_t code);
wire::AdditionalConstrainedInfo constrained_info_to_wire(const QVO3::AdditionalConstrainedInfoXfer& info);
QVO3::AccessLevelXfer access_level_from_wire(std::int32_t code);
// Strict: a level other than 0, 1 or 2 is the fault "Bad value".
QVO3::WebAccessLevelXfer web_access_level_from_wire(std::int32_t code);
// Every level can be sent: the index is the wire number.
wire::WebAccessLevel web_access_level_to_wire(const QVO3::WebAccessLevelXfer& level);
QVO3::DbPropertyDataTypeXfer db_property_data_type_from_wire(std::int32_t code);
wire::DbPropertyDataType db_property_data_type_to_wire(const QVO3::DbPropertyDataTypeXfer& type);

// --- Feature-class records ---------------------------------------------------

QVO3::UserXfer from_wire(wire::User&& user);
QVO3::SrsDefinitionXfer from_wire(wire::SrsDefinition&& srs);
QVO3::TableDescriptionXfer from_wire(wire::TableDescription&& table);
// The table of allowed values of a constrained attribute or property.
QVO3::ConstrainedAttributeDataXfer from_wire(wire::ConstraintData&& data);
wire::TableDescription to_wire(QVO3::TableDescriptionXfer&& table);
QVO3::FeatureAttributeDescriptionXfer from_wire(wire::FeatureAttributeDescription&& attribute);
QVO3::FeaturePropertyDescriptionXfer from_wire(wire::FeaturePropertyDescription&& property);
QVO3::SubFeatureDefinitionXfer from_wire(wire::SubFeatureDefinition&& definition);
wire::SubFeatureDefinition to_wire(QVO3::SubFeatureDefinitionXfer&& definition);
wire::NewFeatureAttribute to_wire(QVO3::NewFeatureAttributeXfer&& attribute);
wire::NewFeatureProperty to_wire(QVO3::NewFeaturePropertyXfer&& property);
// The table and the new columns of a constraint, in the caller's order.
wire::NewConstraintData to_wire(QVO3::NewConstraintAttributeDataXfer&& data);
QVO3::FeatureAttributeAliasXfer from_wire(wire::FeatureAttributeAlias&& alias);
QVO3::PropertyAliasXfer from_wire(wire::FeaturePropertyAlias&& alias);
QVO3::SubfeatureAttributeAliasesXfer from_wire(wire::SubFeatureAttributeAliasList&& list);
QVO3::FeatureClassDescriptionXfer from_wire(wire::FeatureClassDescription&& description);
QVO3::SimpleFeatureClassDescriptionXfer from_wire(wire::SimpleFeatureClassDescription&& description);
QVO3::SimpleFeatureClassDescriptionWithFeatureCountXfer from_wire(
    wire::SimpleFeatureClassDescriptionWithFeatureCount&& item);
QVO3::FeatureClassDataXfer from_wire(wire::FeatureClassData&& data);

// --- Feature data of a class -------------------------------------------------

// One feature of a class's widget data: its description, attribute values
// and locks converted as feature_records.h converts them; an answer without
// the description is the fault "feature_description field is set".
QVO3::ExtendedFeatureDataXfer from_wire(wire::FeatureWithAttributes&& feature);

// --- Attribute administration of the full client ---------------------------

wire::FeatureAttributeIdentifier to_wire(QVO3::FeatureAttributeIdentifierXfer&& identifier);
wire::FeaturePropertyIdentifier to_wire(QVO3::FeaturePropertyIdentifierXfer&& identifier);
// Strict: a code other than the eight column types is the fault "Bad value".
QVO3::ColumnTypeXfer column_type_from_wire(std::int32_t code);
QVO3::ColumnDescriptionXfer from_wire(wire::ColumnDescription&& column);
// The attribute aliases of a class and of each sub-feature kind, every web
// access level read strictly.
QVO3::AttributeAliasMapXfer from_wire(wire::ListAliasesResponse&& aliases);
// The property aliases of a class: the server lists them in `aliases` (the
// attribute id standing for the property id) and nothing of
// `subfeature_aliases` is read. A web access level this client does not
// know reads as Public, the least restrictive, with a WARN naming it.
std::vector<QVO3::PropertyAliasXfer> property_aliases_from_wire(wire::ListAliasesResponse&& aliases);

// --- Data-table records ------------------------------------------------------

wire::DataTableDescription to_wire(QVO3::DataTableDescriptionXfer&& table);
QVO3::DataTableColumnXfer from_wire(wire::DataTableColumn&& column);
wire::DataTableColumn to_wire(QVO3::DataTableColumnXfer&& column);
QVO3::DataTableValueXfer from_wire(wire::DataTableValue&& value);
wire::DataTableValue to_wire(QVO3::DataTableValueXfer&& value);
QVO3::DataTableColumnValueXfer from_wire(wire::DataTableColumnValue&& column_value);
wire::DataTableColumnValue to_wire(QVO3::DataTableColumnValueXfer&& column_value);
// Refuses an answer whose cells do not fill its rows and columns exactly.
QVO3::DataTableXfer from_wire(wire::DataTable&& table);

}  // namespace qvo::client::records
