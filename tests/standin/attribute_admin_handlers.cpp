#include "tests/standin/attribute_admin_handlers.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/network/network_error.h"
#include "core/network/wire/attributes.pb.h"
#include "core/network/wire/data_tables.pb.h"
#include "tests/standin/stable_feature_classes_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/typed_handlers.h"

namespace qvo::test {
namespace {

using net::NetworkErrorKind;
using Column = StableFeatureClassesService::Column;

[[noreturn]] void fail(NetworkErrorKind kind, std::string message) {
  throw StandinFailure(net::into_status(net::NetworkError(kind), std::move(message)));
}

// The attribute `identifier` names in `d`, or null.
wire::FeatureAttributeDescription* attribute_in(wire::FeatureClassDescription& d,
                                                const wire::FeatureAttributeIdentifier& identifier) {
  if (identifier.has_feature_attribute_name_and_id()) {
    const auto& named = identifier.feature_attribute_name_and_id();
    if (named.feature_class_id() != d.id()) return nullptr;
    auto* list = d.mutable_feature_attribute_descriptions();
    if (named.has_subfeature_kind()) {
      list = nullptr;
      for (auto& group : *d.mutable_sub_feature_attribute_descriptions()) {
        if (group.sub_feature_kind() == named.subfeature_kind()) list = group.mutable_feature_attribute_descriptions();
      }
      if (list == nullptr) return nullptr;
    }
    for (auto& a : *list) {
      if (a.name() == named.feature_attribute_name()) return &a;
    }
    return nullptr;
  }
  if (identifier.feature_attribute_case() != wire::FeatureAttributeIdentifier::kFeatureAttributeId) return nullptr;
  for (auto& a : *d.mutable_feature_attribute_descriptions()) {
    if (a.id() == identifier.feature_attribute_id()) return &a;
  }
  for (auto& group : *d.mutable_sub_feature_attribute_descriptions()) {
    for (auto& a : *group.mutable_feature_attribute_descriptions()) {
      if (a.id() == identifier.feature_attribute_id()) return &a;
    }
  }
  return nullptr;
}

const wire::FeaturePropertyDescription* property_in(const wire::FeatureClassDescription& d,
                                                    const wire::FeaturePropertyIdentifier& identifier) {
  for (const auto& p : d.feature_property_descriptions()) {
    if (identifier.has_feature_property_name_and_id()) {
      const auto& named = identifier.feature_property_name_and_id();
      if (named.feature_class_id() == d.id() && named.feature_property_name() == p.name()) return &p;
    } else if (identifier.feature_property_case() == wire::FeaturePropertyIdentifier::kFeaturePropertyId &&
               identifier.feature_property_id() == p.id()) {
      return &p;
    }
  }
  return nullptr;
}

wire::FeatureAttributeDescription found_attribute(const StableFeatureClassesService& classes,
                                                  const wire::FeatureAttributeIdentifier& identifier) {
  for (auto& d : classes.feature_classes()) {
    if (const auto* a = attribute_in(d, identifier)) return *a;
  }
  fail(NetworkErrorKind::AttributeNotFound, "Feature attribute not found");
}

const wire::FeatureClassDescription& found_class(const std::vector<wire::FeatureClassDescription>& all,
                                                 std::int64_t id) {
  for (const auto& d : all) {
    if (d.id() == id) return d;
  }
  fail(NetworkErrorKind::FeatureClassNotFound, "Feature class " + std::to_string(id) + " not found");
}

wire::FeatureAttributeAlias alias_of(const wire::FeatureAttributeDescription& a) {
  wire::FeatureAttributeAlias alias;
  alias.set_feature_attribute_id(a.id());
  alias.set_alias(a.name());
  alias.set_web_access_level(wire::Public);
  alias.set_is_constraint(a.has_constrained_data());
  return alias;
}

wire::ListAliasesResponse attribute_aliases(const StableFeatureClassesService& classes, std::int64_t id) {
  const auto all = classes.feature_classes();
  const auto& d = found_class(all, id);
  wire::ListAliasesResponse out;
  for (const auto& a : d.feature_attribute_descriptions()) *out.add_aliases() = alias_of(a);
  for (const auto& group : d.sub_feature_attribute_descriptions()) {
    auto* list = out.add_subfeature_aliases();
    list->set_subfeature_kind(group.sub_feature_kind());
    for (const auto& a : group.feature_attribute_descriptions()) *list->add_aliases() = alias_of(a);
  }
  return out;
}

// The property aliases travel in the attribute alias record, the property
// id in its attribute id.
wire::ListAliasesResponse property_aliases(const StableFeatureClassesService& classes, std::int64_t id) {
  const auto all = classes.feature_classes();
  wire::ListAliasesResponse out;
  for (const auto& p : found_class(all, id).feature_property_descriptions()) {
    auto* alias = out.add_aliases();
    alias->set_feature_attribute_id(p.id());
    alias->set_alias(p.name());
    alias->set_web_access_level(wire::Public);
  }
  return out;
}

wire::FeatureAttributeDescription resolve(const StableFeatureClassesService& classes,
                                          const wire::ResolveFeatureAttributeByNameRequest& r) {
  for (const auto& d : classes.feature_classes()) {
    if (d.owner().name() != r.owner() || d.name() != r.feature_class_name()) continue;
    for (const auto& a : d.feature_attribute_descriptions()) {
      if (a.name() == r.attribute_name()) return a;
    }
  }
  fail(NetworkErrorKind::AttributeNotFound,
       "No attribute " + r.owner() + "." + r.feature_class_name() + "." + r.attribute_name());
}

wire::ColumnType column_type_of(wire::DbPropertyDataType type) {
  switch (type) {
    case wire::DbInt:
      return wire::ColumnType_Int8;
    case wire::DbFloat64:
      return wire::ColumnType_Double;
    case wire::DbBool:
      return wire::ColumnType_Bool;
    case wire::DbFloat32:
      return wire::ColumnType_Float;
    default:
      return wire::ColumnType_Text;
  }
}

StableFeatureClassesService::TableColumns found_table(const StableFeatureClassesService& classes,
                                                      const wire::TableDescription& t) {
  auto found = classes.table_columns(t.schema_name(), t.table_name());
  if (!found || found->database_id != t.database_id()) {
    fail(NetworkErrorKind::ElementNotFound, "Table " + t.schema_name() + "." + t.table_name() + " not found");
  }
  return std::move(*found);
}

const Column& found_column(const std::vector<Column>& columns, const std::string& name) {
  for (const auto& c : columns) {
    if (c.name == name) return c;
  }
  fail(NetworkErrorKind::ColumnNotFound, "Column " + name + " not found");
}

// The primary key is the one column that admits no NULL.
wire::ColumnDescription description_of(const std::vector<Column>& columns, const Column& column) {
  wire::ColumnDescription out;
  out.set_column_name(column.name);
  out.set_column_type(column_type_of(column.type));
  out.set_is_nullable(&column != &columns.front());
  return out;
}

// Sets or removes the constraint; the table and the columns are checked
// before anything changes.
wire::FeatureAttributeDescription update_constraint(StableFeatureClassesService& classes,
                                                    const wire::UpdateConstraintFeatureAttributeRequest& r) {
  std::optional<wire::ConstraintData> constraint;
  if (r.has_updated_data()) {
    const auto& data = r.updated_data();
    const auto table = found_table(classes, data.table());
    constraint.emplace();
    auto* t = constraint->mutable_table();
    *t = data.table();
    t->set_key_column_name(table.columns.front().name);
    t->set_key_datatype(StableFeatureClassesService::attribute_type_of(table.columns.front().type));
    for (const auto& wanted : data.new_columns()) {
      const Column& column = found_column(table.columns, wanted.name());
      auto* field = constraint->add_fields();
      field->set_column_name(column.name);
      field->set_is_nullable(&column != &table.columns.front());
      field->set_datatype(StableFeatureClassesService::attribute_type_of(column.type));
      field->set_info(wanted.info());
    }
  }
  wire::FeatureAttributeDescription answer;
  const bool found = classes.edit_feature_class([&](wire::FeatureClassDescription& d, const auto& new_id) {
    auto* a = attribute_in(d, r.attribute_identifier());
    if (a == nullptr) return false;
    if (constraint) {
      for (auto& field : *constraint->mutable_fields()) field.set_id(new_id());
      *a->mutable_constrained_data() = std::move(*constraint);
      a->set_type(wire::Constrained);
    } else if (a->has_constrained_data()) {
      // Unconstrained, the attribute holds values of the table's key.
      a->set_type(a->constrained_data().table().key_datatype());
      a->clear_constrained_data();
    }
    answer = *a;
    return true;
  });
  if (!found) fail(NetworkErrorKind::AttributeNotFound, "Feature attribute not found");
  return answer;
}

}  // namespace

void install_attribute_admin(StandinServer& server, StableFeatureClassesService& classes) {
  server.handle("/QvoFeatureClassApi/GetAttributeAlias",
                unary<wire::AttributeAliasIdRequest>([&classes](const wire::AttributeAliasIdRequest& r) {
                  return alias_of(found_attribute(classes, r.attribute_identifier()));
                }));
  server.handle("/QvoFeatureClassApi/GetPropertyAlias",
                unary<wire::PropertyAliasIdRequest>([&classes](const wire::PropertyAliasIdRequest& r) {
                  for (const auto& d : classes.feature_classes()) {
                    if (const auto* p = property_in(d, r.property_identifier())) {
                      wire::FeaturePropertyAlias alias;
                      alias.set_feature_property_id(p->id());
                      alias.set_alias(p->name());
                      alias.set_web_access_level(wire::Public);
                      return alias;
                    }
                  }
                  fail(NetworkErrorKind::PropertyNotFound, "Feature property not found");
                }));
  server.handle("/QvoFeatureClassApi/ListAttributeAliases",
                unary<wire::ListAliasesRequest>([&classes](const wire::ListAliasesRequest& r) {
                  return attribute_aliases(classes, r.feature_class_id());
                }));
  server.handle("/QvoFeatureClassApi/ListPropertyAliases",
                unary<wire::ListAliasesRequest>([&classes](const wire::ListAliasesRequest& r) {
                  return property_aliases(classes, r.feature_class_id());
                }));
  server.handle("/QvoFeatureClassApi/resolve_feature_attribute_by_name",
                unary<wire::ResolveFeatureAttributeByNameRequest>(
                    [&classes](const wire::ResolveFeatureAttributeByNameRequest& r) { return resolve(classes, r); }));
  server.handle("/QvoFeatureClassApi/update_constrained_feature_attribute",
                unary<wire::UpdateConstraintFeatureAttributeRequest>(
                    [&classes](const wire::UpdateConstraintFeatureAttributeRequest& r) {
                      return update_constraint(classes, r);
                    }));

  server.handle("/QvoConstrainedAttributesService/get_column_description",
                unary<wire::GetColumnDescriptionRequest>([&classes](const wire::GetColumnDescriptionRequest& r) {
                  const auto table = found_table(classes, r.table());
                  return description_of(table.columns, found_column(table.columns, r.column()));
                }));
  server.handle("/QvoConstrainedAttributesService/list_columns_for_table",
                stream<wire::ListColumnsForTableRequest>([&classes](const wire::ListColumnsForTableRequest& r) {
                  const auto table = found_table(classes, r.table());
                  std::vector<wire::ColumnDescription> out;
                  for (const auto& c : table.columns) out.push_back(description_of(table.columns, c));
                  return out;
                }));
}

}  // namespace qvo::test
