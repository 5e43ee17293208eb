// Feature classes on the stable connection: creating, describing, listing,
// renaming and the full-model reset, with the conversions of feature-class
// records between the wire and the bridge.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/base/conversion_fault.h"
#include "core/client/feature_class_records.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/stable_operation.h"
#include "core/network/wire/stubs/qvo_stable_feature_class_api.stubs.h"

namespace qvo::client {
namespace records {

// Records only this file converts (declared here so the list helper below
// finds them).
static QVO3::ConstrainedAttributeDescriptionXfer from_wire(wire::ConstraintAttributeDescription&& column);
static QVO3::SubFeatureAttributeXfer from_wire(wire::SubFeatureAttributeDescription&& list);
static QVO3::SubFeaturePropertyXfer from_wire(wire::SubFeaturePropertyDescription&& list);

namespace {

template <class To, class From>
std::vector<To> all_from_wire(google::protobuf::RepeatedPtrField<From>&& list) {
  std::vector<To> out;
  out.reserve(static_cast<std::size_t>(list.size()));  // the elements are already in memory
  for (auto& item : list) out.push_back(from_wire(std::move(item)));
  return out;
}

std::vector<QVO3::FeatureClassTagXfer> tags_from_wire(const google::protobuf::RepeatedField<int>& codes) {
  std::vector<QVO3::FeatureClassTagXfer> out;
  out.reserve(static_cast<std::size_t>(codes.size()));
  for (const int code : codes) out.push_back(feature_class_tag_from_wire(code));
  return out;
}

}  // namespace

// --- Enumerations ------------------------------------------------------------

QVO3::FeatureTypeXfer feature_type_from_wire(std::int32_t code) {
  return same_index_or_unknown<QVO3::FeatureTypeXfer>(code, kFeatureClassTypesTarget,
                                                      "Unknown enum variant for FeatureTypeXfer");
}

wire::FeatureType feature_type_to_wire(const QVO3::FeatureTypeXfer& type) {
  return static_cast<wire::FeatureType>(sendable_index(type));
}

QVO3::FeatureClassTagXfer feature_class_tag_from_wire(std::int32_t code) {
  switch (code) {
    case 0:
      throw ConversionFault("internal error: entered unreachable code: Tag Default has been deprecated");
    case 3:
      return enumeration_at<QVO3::FeatureClassTagXfer>(0);
    case 5:
      return enumeration_at<QVO3::FeatureClassTagXfer>(1);
    default:
      QVO_WARN(kFeatureClassTypesTarget, "Received unknown feature class tag",
               log::field("value", static_cast<std::int64_t>(code)));
      return enumeration_at<QVO3::FeatureClassTagXfer>(2);
  }
}

wire::FeatureClassTag feature_class_tag_to_wire(const QVO3::FeatureClassTagXfer& tag) {
  return sendable_index(tag) == 0 ? wire::TexturedGeometry : wire::SHPCollection;
}

namespace {
// Bridge index <-> wire code of the property data types: 6 and 7 cross.
std::int32_t crossed_vector_types(std::int32_t n) { return n == 6 ? 7 : n == 7 ? 6 : n; }
}  // namespace

QVO3::PropertyDataTypeXfer property_data_type_from_wire(std::int32_t code) {
  return same_index_or_unknown<QVO3::PropertyDataTypeXfer>(crossed_vector_types(code), kFeatureClassTypesTarget,
                                                           "Unknown enum variant for PropertyDataTypeXfer");
}

wire::PropertyDataType property_data_type_to_wire(const QVO3::PropertyDataTypeXfer& type) {
  return static_cast<wire::PropertyDataType>(crossed_vector_types(sendable_index(type)));
}

QVO3::FeaturePropertyKindXfer property_kind_from_wire(std::int32_t code) {
  return same_index_or_unknown<QVO3::FeaturePropertyKindXfer>(code, kFeatureClassTypesTarget,
                                                              "Unknown enum variant for FeaturePropertyKindXfer");
}

wire::FeaturePropertyKind property_kind_to_wire(const QVO3::FeaturePropertyKindXfer& kind) {
  return static_cast<wire::FeaturePropertyKind>(sendable_index(kind));
}

QVO3::AttributeDataTypeXfer attribute_data_type_from_wire(std::int32_t code) {
  return same_index_or_unknown<QVO3::AttributeDataTypeXfer>(code, kFeatureClassTypesTarget,
                                                            "Unknown enum variant for AttributeDataTypeXfer");
}

wire::AttributeDataType attribute_data_type_to_wire(const QVO3::AttributeDataTypeXfer& type) {
  return static_cast<wire::AttributeDataType>(sendable_index(type));
}

QVO3::AdditionalConstrainedInfoXfer constrained_info_from_wire(std::int32_t code) {
  return same_index_or_unknown<QVO3::AdditionalConstrainedInfoXfer>(
      code, kFeatureClassTypesTarget, "Unknown enum variant for AdditionalConstrainedInfoXfer");
}

wire::AdditionalConstrainedInfo constrained_info_to_wire(const QVO3::AdditionalConstrainedInfoXfer& info) {
  return static_cast<wire::AdditionalConstrainedInfo>(sendable_index(info));
}

QVO3::AccessLevelXfer access_level_from_wire(std::int32_t code) {
  // Wire codes 0, 1, 2 and 4 (Admin); there is no 3.
  if (code == 4) return enumeration_at<QVO3::AccessLevelXfer>(3);
  if (code >= 0 && code < 3) return enumeration_at<QVO3::AccessLevelXfer>(static_cast<std::size_t>(code));
  QVO_WARN(kUserTypesTarget, "Unknown enum variant for AccessLevelXfer",
           log::field("value", static_cast<std::int64_t>(code)));
  return enumeration_at<QVO3::AccessLevelXfer>(4);
}

QVO3::WebAccessLevelXfer web_access_level_from_wire(std::int32_t code) {
  return bridge::same_index_or_fault<QVO3::WebAccessLevelXfer>(code);
}

wire::WebAccessLevel web_access_level_to_wire(const QVO3::WebAccessLevelXfer& level) {
  return static_cast<wire::WebAccessLevel>(level.value.index());
}

// --- Feature-class records ---------------------------------------------------

QVO3::UserXfer from_wire(wire::User&& user) {
  QVO3::UserXfer out;
  out.id = user.id();
  out.name = std::move(*user.mutable_name());
  out.right = access_level_from_wire(user.right());
  return out;
}

QVO3::SrsDefinitionXfer from_wire(wire::SrsDefinition&& srs) {
  QVO3::SrsDefinitionXfer out;
  out.id = srs.id();
  out.name = std::move(*srs.mutable_name());
  out.proj_4_param = std::move(*srs.mutable_proj_4_param());
  out.code_type = std::move(*srs.mutable_code_type());
  out.code_name = std::move(*srs.mutable_code_name());
  return out;
}

QVO3::TableDescriptionXfer from_wire(wire::TableDescription&& table) {
  QVO3::TableDescriptionXfer out;
  out.table_name = std::move(*table.mutable_table_name());
  out.table_schema = std::move(*table.mutable_schema_name());
  out.database_id = table.database_id();
  out.key_column_name = std::move(*table.mutable_key_column_name());
  out.key_datatype = attribute_data_type_from_wire(table.key_datatype());
  return out;
}

wire::TableDescription to_wire(QVO3::TableDescriptionXfer&& table) {
  wire::TableDescription out;
  out.set_key_datatype(attribute_data_type_to_wire(table.key_datatype));
  out.set_table_name(std::move(table.table_name));
  out.set_schema_name(std::move(table.table_schema));
  out.set_database_id(table.database_id);
  out.set_key_column_name(std::move(table.key_column_name));
  return out;
}

static QVO3::ConstrainedAttributeDescriptionXfer from_wire(wire::ConstraintAttributeDescription&& column) {
  QVO3::ConstrainedAttributeDescriptionXfer out;
  out.id = column.id();
  out.column_name = std::move(*column.mutable_column_name());
  out.is_nullable = column.is_nullable();
  out.dtype = attribute_data_type_from_wire(column.datatype());
  out.info = constrained_info_from_wire(column.info());
  return out;
}

QVO3::ConstrainedAttributeDataXfer from_wire(wire::ConstraintData&& data) {
  QVO3::ConstrainedAttributeDataXfer out;
  out.columns = all_from_wire<QVO3::ConstrainedAttributeDescriptionXfer>(std::move(*data.mutable_fields()));
  if (!data.has_table()) throw ConversionFault("table field is set");
  out.table = from_wire(std::move(*data.mutable_table()));
  return out;
}

static QVO3::SubFeatureAttributeXfer from_wire(wire::SubFeatureAttributeDescription&& list) {
  QVO3::SubFeatureAttributeXfer out;
  out.sub_feature_kind = std::move(*list.mutable_sub_feature_kind());
  out.feature_attribute_descriptions =
      all_from_wire<QVO3::FeatureAttributeDescriptionXfer>(std::move(*list.mutable_feature_attribute_descriptions()));
  return out;
}

static QVO3::SubFeaturePropertyXfer from_wire(wire::SubFeaturePropertyDescription&& list) {
  QVO3::SubFeaturePropertyXfer out;
  out.sub_feature_kind = std::move(*list.mutable_sub_feature_kind());
  out.feature_property_descriptions =
      all_from_wire<QVO3::FeaturePropertyDescriptionXfer>(std::move(*list.mutable_feature_property_descriptions()));
  return out;
}

wire::NewConstraintData to_wire(QVO3::NewConstraintAttributeDataXfer&& data) {
  wire::NewConstraintData out;
  *out.mutable_table() = to_wire(std::move(data.table));
  for (auto& column : data.new_columns) {
    auto* c = out.add_new_columns();
    c->set_info(constrained_info_to_wire(column.info));
    c->set_name(std::move(column.name));
  }
  return out;
}

// Owner and spatial reference: required by both descriptions.
template <class Description>
static std::pair<QVO3::UserXfer, QVO3::SrsDefinitionXfer> owner_and_srs(Description& d) {
  if (!d.has_owner()) throw ConversionFault("owner field is set");
  auto owner = from_wire(std::move(*d.mutable_owner()));
  if (!d.has_srs()) throw ConversionFault("srs field is set");
  return {std::move(owner), from_wire(std::move(*d.mutable_srs()))};
}

QVO3::FeatureAttributeDescriptionXfer from_wire(wire::FeatureAttributeDescription&& attribute) {
  QVO3::FeatureAttributeDescriptionXfer out;
  out.id = attribute.id();
  out.name = std::move(*attribute.mutable_name());
  out.dtype = attribute_data_type_from_wire(attribute.type());
  if (attribute.has_constrained_data())
    out.constrained_data = from_wire(std::move(*attribute.mutable_constrained_data()));
  return out;
}

QVO3::FeaturePropertyDescriptionXfer from_wire(wire::FeaturePropertyDescription&& property) {
  QVO3::FeaturePropertyDescriptionXfer out;
  out.id = property.id();
  out.name = std::move(*property.mutable_name());
  out.dtype = property_data_type_from_wire(property.type());
  out.dimension = property.dimension();
  out.kind = property_kind_from_wire(property.kind());
  return out;
}

QVO3::SubFeatureDefinitionXfer from_wire(wire::SubFeatureDefinition&& definition) {
  QVO3::SubFeatureDefinitionXfer out;
  out.name = std::move(*definition.mutable_name());
  out.feature_type = feature_type_from_wire(definition.feature_type());
  out.is_required = definition.is_required();
  out.is_position_line = definition.is_position_line();
  out.allow_image = definition.allow_image();
  return out;
}

wire::SubFeatureDefinition to_wire(QVO3::SubFeatureDefinitionXfer&& definition) {
  wire::SubFeatureDefinition out;
  out.set_feature_type(feature_type_to_wire(definition.feature_type));
  out.set_name(std::move(definition.name));
  out.set_is_required(definition.is_required);
  out.set_is_position_line(definition.is_position_line);
  out.set_allow_image(definition.allow_image);
  return out;
}

wire::NewFeatureAttribute to_wire(QVO3::NewFeatureAttributeXfer&& attribute) {
  wire::NewFeatureAttribute out;
  out.set_type(attribute_data_type_to_wire(attribute.dtype));
  out.set_name(std::move(attribute.name));
  if (attribute.constraint_data) *out.mutable_constraint_data() = to_wire(std::move(*attribute.constraint_data));
  if (attribute.sub_feature_kind) out.set_sub_feature_kind(std::move(*attribute.sub_feature_kind));
  return out;
}

wire::NewFeatureProperty to_wire(QVO3::NewFeaturePropertyXfer&& property) {
  wire::NewFeatureProperty out;
  out.set_type(property_data_type_to_wire(property.dtype));
  out.set_kind(property_kind_to_wire(property.kind));
  out.set_name(std::move(property.name));
  if (property.sub_feature_kind) out.set_sub_feature_kind(std::move(*property.sub_feature_kind));
  return out;
}

QVO3::FeatureAttributeAliasXfer from_wire(wire::FeatureAttributeAlias&& alias) {
  QVO3::FeatureAttributeAliasXfer out;
  out.feature_attribute_id = alias.feature_attribute_id();
  out.alias = std::move(*alias.mutable_alias());
  out.web_access_level = web_access_level_from_wire(alias.web_access_level());
  out.is_constraint = alias.is_constraint();
  return out;
}

QVO3::PropertyAliasXfer from_wire(wire::FeaturePropertyAlias&& alias) {
  QVO3::PropertyAliasXfer out;
  out.feature_property_id = alias.feature_property_id();
  out.alias = std::move(*alias.mutable_alias());
  out.web_access_level = web_access_level_from_wire(alias.web_access_level());
  return out;
}

QVO3::SubfeatureAttributeAliasesXfer from_wire(wire::SubFeatureAttributeAliasList&& list) {
  QVO3::SubfeatureAttributeAliasesXfer out;
  out.subfeature_kind = std::move(*list.mutable_subfeature_kind());
  out.aliases = all_from_wire<QVO3::FeatureAttributeAliasXfer>(std::move(*list.mutable_aliases()));
  return out;
}

QVO3::FeatureClassDescriptionXfer from_wire(wire::FeatureClassDescription&& d) {
  QVO3::FeatureClassDescriptionXfer out;
  out.feature_type = feature_type_from_wire(d.type());
  std::tie(out.owner, out.srs) = owner_and_srs(d);
  out.id = d.id();
  out.name = std::move(*d.mutable_name());
  out.coordinatesystem = d.coordinatesystem();
  out.object_attributes =
      all_from_wire<QVO3::FeatureAttributeDescriptionXfer>(std::move(*d.mutable_feature_attribute_descriptions()));
  out.simplex_properties =
      all_from_wire<QVO3::FeaturePropertyDescriptionXfer>(std::move(*d.mutable_feature_property_descriptions()));
  out.tags = tags_from_wire(d.tags());
  out.is_protected = d.is_protected();
  out.sub_feature_attributes =
      all_from_wire<QVO3::SubFeatureAttributeXfer>(std::move(*d.mutable_sub_feature_attribute_descriptions()));
  out.sub_feature_kinds = all_from_wire<QVO3::SubFeatureDefinitionXfer>(std::move(*d.mutable_subfeatures()));
  out.sub_feature_properties =
      all_from_wire<QVO3::SubFeaturePropertyXfer>(std::move(*d.mutable_sub_feature_property_descriptions()));
  return out;
}

QVO3::SimpleFeatureClassDescriptionXfer from_wire(wire::SimpleFeatureClassDescription&& d) {
  QVO3::SimpleFeatureClassDescriptionXfer out;
  out.feature_type = feature_type_from_wire(d.type());
  std::tie(out.owner, out.srs) = owner_and_srs(d);
  out.id = d.id();
  out.name = std::move(*d.mutable_name());
  out.coordinatesystem = d.coordinatesystem();
  out.tags = tags_from_wire(d.tags());
  out.is_protected = d.is_protected();
  out.subfeatures = all_from_wire<QVO3::SubFeatureDefinitionXfer>(std::move(*d.mutable_subfeatures()));
  return out;
}

QVO3::SimpleFeatureClassDescriptionWithFeatureCountXfer from_wire(
    wire::SimpleFeatureClassDescriptionWithFeatureCount&& item) {
  if (!item.has_feature_class_description()) throw ConversionFault("feature_class_description field is set");
  QVO3::SimpleFeatureClassDescriptionWithFeatureCountXfer out;
  out.feature_class_description = from_wire(std::move(*item.mutable_feature_class_description()));
  out.feature_count = item.feature_count();
  return out;
}

QVO3::FeatureClassDataXfer from_wire(wire::FeatureClassData&& data) {
  if (!data.has_feature_class_description()) throw ConversionFault("feature_class_description field is set");
  QVO3::FeatureClassDataXfer out;
  out.feature_class_description = from_wire(std::move(*data.mutable_feature_class_description()));
  out.attribute_aliases = all_from_wire<QVO3::FeatureAttributeAliasXfer>(std::move(*data.mutable_attribute_aliases()));
  out.property_aliases = all_from_wire<QVO3::PropertyAliasXfer>(std::move(*data.mutable_property_aliases()));
  out.feature_count = data.feature_count();
  out.subfeature_attribute_aliases =
      all_from_wire<QVO3::SubfeatureAttributeAliasesXfer>(std::move(*data.mutable_subfeature_attribute_aliases()));
  return out;
}

}  // namespace records

// --- Operations ----------------------------------------------------------------

Outcome<QVO3::FeatureClassDescriptionXfer> QvoStableClient::create_feature_class(
    std::string name, std::int32_t srs, std::int32_t coordinate_system, QVO3::FeatureTypeXfer feature_type,
    std::vector<QVO3::NewFeatureAttributeXfer> attributes, std::vector<QVO3::NewFeaturePropertyXfer> properties,
    std::int32_t owner_id, std::vector<QVO3::FeatureClassTagXfer> tags,
    std::vector<QVO3::SubFeatureDefinitionXfer> subfeatures) {
  // Everything is converted before anything is sent: the first value that
  // cannot be sent ends the operation.
  wire::CreateFeatureClassRequest request;
  request.set_feature_type(records::feature_type_to_wire(feature_type));
  for (auto& a : attributes) *request.add_feature_attributes() = records::to_wire(std::move(a));
  for (auto& p : properties) *request.add_feature_properties() = records::to_wire(std::move(p));
  for (const auto& t : tags) request.add_tags(records::feature_class_tag_to_wire(t));
  for (auto& s : subfeatures) *request.add_subfeatures() = records::to_wire(std::move(s));
  request.set_name(std::move(name));
  request.set_srs(srs);
  request.set_coordinatesystem(coordinate_system);
  request.set_owner_id(owner_id);
  return stable::unary(feature_class_api().create_feature_class(request),
                       [](wire::FeatureClassDescription&& d) { return records::from_wire(std::move(d)); });
}

Outcome<QVO3::FeatureClassDescriptionXfer> QvoStableClient::get_feature_class_description(
    std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_feature_class_description");
  wire::GetFeatureClassDescriptionRequest request;
  request.set_feature_class_id(feature_class_id);
  return stable::unary(feature_class_api().get_feature_class_description(request),
                       [](wire::FeatureClassDescription&& d) { return records::from_wire(std::move(d)); });
}

Outcome<std::vector<QVO3::SimpleFeatureClassDescriptionWithFeatureCountXfer>> QvoStableClient::list_feature_classes() {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_feature_classes");
  return stable::collect(
      feature_class_api().get_feature_class_descriptions(wire::Void()),
      [](wire::SimpleFeatureClassDescriptionWithFeatureCount&& item) { return records::from_wire(std::move(item)); });
}

Outcome<std::string> QvoStableClient::rename_feature_class(std::int64_t feature_class_id, std::string new_name) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "rename_feature_class");
  wire::RenameFeatureClassRequest request;
  request.set_feature_class_id(feature_class_id);
  request.set_new_name(std::move(new_name));
  return stable::unary(feature_class_api().rename_feature_class(request),
                       [](wire::RenameFeatureClassResponse&& r) { return std::move(*r.mutable_new_name()); });
}

Outcome<std::vector<QVO3::FeatureClassDataXfer>> QvoStableClient::reset_full_model() {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "reset_full_model");
  return stable::collect(feature_class_api().reset_full_model(wire::ResetFullModelRequest()),
                         [](wire::FeatureClassData&& data) { return records::from_wire(std::move(data)); });
}

}  // namespace qvo::client
