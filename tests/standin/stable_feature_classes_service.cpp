#include "tests/standin/stable_feature_classes_service.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/network/network_error.h"
#include "core/network/wire/common.pb.h"
#include "tests/standin/stable_features_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/typed_handlers.h"

namespace qvo::test {
namespace {

using net::NetworkErrorKind;

[[noreturn]] void fail(NetworkErrorKind kind, std::string message) {
  throw StandinFailure(net::into_status(net::NetworkError(kind), std::move(message)));
}

// Surrounding blanks are not part of a name: the server stores and reports
// the trimmed text.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

[[noreturn]] void refuse_empty_name() {
  throw StandinFailure(net::make_status(net::StatusCode::InvalidArgument, "A feature class needs a name"));
}

std::string table_text(const wire::DataTableDescription& d) { return d.schema_name() + "." + d.table_name(); }

// The value case each column type holds.
wire::DataTableValue::ValueCase value_case_of(wire::DbPropertyDataType type) {
  switch (type) {
    case wire::DbInt:
      return wire::DataTableValue::kInt;
    case wire::DbFloat64:
      return wire::DataTableValue::kFloat64;
    case wire::DbBool:
      return wire::DataTableValue::kBool;
    case wire::DbString:
      return wire::DataTableValue::kString;
    case wire::DbFloat32:
      return wire::DataTableValue::kFloat32;
    default:
      return wire::DataTableValue::VALUE_NOT_SET;
  }
}

bool same_value(const wire::DataTableValue& a, const wire::DataTableValue& b) {
  return a.SerializeAsString() == b.SerializeAsString();
}

}  // namespace

StableFeatureClassesService::StableFeatureClassesService() {
  wire::User admin;
  admin.set_id(1);
  admin.set_name("admin");
  admin.set_right(wire::Admin);
  owners_.emplace(admin.id(), admin);

  wire::SrsDefinition utm;
  utm.set_id(1);
  utm.set_name("WGS 84 / UTM zone 32N");
  utm.set_proj_4_param("+proj=utm +zone=32 +datum=WGS84 +units=m +no_defs");
  utm.set_code_type("EPSG");
  utm.set_code_name("32632");
  srs_.emplace(utm.id(), utm);
}

void StableFeatureClassesService::install(StandinServer& server) {
  server.handle("/QvoStableFeatureClassApi/CreateFeatureClass",
                unary<wire::CreateFeatureClassRequest>(
                    [this](const wire::CreateFeatureClassRequest& r) { return create_feature_class(r); }));
  server.handle(
      "/QvoStableFeatureClassApi/GetFeatureClassDescription",
      unary<wire::GetFeatureClassDescriptionRequest>([this](const wire::GetFeatureClassDescriptionRequest& r) {
        return get_feature_class_description(r.feature_class_id());
      }));
  server.handle("/QvoStableFeatureClassApi/GetFeatureClassDescriptions",
                stream<wire::Void>([this](const wire::Void&) { return list_feature_classes(); }));
  server.handle("/QvoStableFeatureClassApi/RenameFeatureClass",
                unary<wire::RenameFeatureClassRequest>(
                    [this](const wire::RenameFeatureClassRequest& r) { return rename_feature_class(r); }));
  server.handle(
      "/QvoStableFeatureClassApi/ResetFullModel",
      stream<wire::ResetFullModelRequest>([this](const wire::ResetFullModelRequest&) { return reset_full_model(); }));

  server.handle("/QvoStableDataTableApi/ListAllTables",
                stream<wire::Void>([this](const wire::Void&) { return list_all_tables(); }));
  server.handle(
      "/QvoStableDataTableApi/GetTableValues",
      unary<wire::GetTableValuesRequest>([this](const wire::GetTableValuesRequest& r) { return get_table_values(r); }));
  server.handle("/QvoStableDataTableApi/InsertRecord",
                unary<wire::InsertRecordRequest>([this](const wire::InsertRecordRequest& r) {
                  insert_record(r);
                  return wire::Void();
                }));
  server.handle("/QvoStableDataTableApi/UpdateTableValues",
                unary<wire::UpdateTableValuesRequest>([this](const wire::UpdateTableValuesRequest& r) {
                  update_table_values(r);
                  return wire::Void();
                }));
  server.handle("/QvoStableDataTableApi/DeleteRecord",
                unary<wire::DeleteRecordRequest>([this](const wire::DeleteRecordRequest& r) {
                  delete_record(r);
                  return wire::Void();
                }));
}

void StableFeatureClassesService::install_administration(StandinServer& server, const StableFeaturesService& features) {
  server.handle("/QvoFeatureClassApi/chown_feature_class",
                unary<wire::ChownFeatureClassRequest>([this](const wire::ChownFeatureClassRequest& r) {
                  chown_feature_class(r);
                  return wire::Void();
                }));
  server.handle("/QvoFeatureClassApi/delete_feature_class",
                unary<wire::DeleteFeatureClassRequest>([this](const wire::DeleteFeatureClassRequest& r) {
                  delete_feature_class(r.feature_class_id());
                  return wire::Void();
                }));
  server.handle("/QvoFeatureClassApi/protect_feature_class",
                unary<wire::ProtectFeatureClassRequest>([this](const wire::ProtectFeatureClassRequest& r) {
                  set_protected(r.feature_class_id(), true);
                  return wire::Void();
                }));
  server.handle("/QvoFeatureClassApi/deprotect_feature_class",
                unary<wire::DeprotectFeatureClassRequest>([this](const wire::DeprotectFeatureClassRequest& r) {
                  set_protected(r.feature_class_id(), false);
                  return wire::Void();
                }));
  server.handle("/QvoFeatureClassApi/change_feature_class_tag",
                unary<wire::ChangeFeatureClassTagRequest>([this](const wire::ChangeFeatureClassTagRequest& r) {
                  change_feature_class_tag(r);
                  return wire::Void();
                }));
  server.handle(
      "/QvoFeatureClassApi/create_feature_class_snapshot",
      unary<wire::CreateFeatureClassSnapshotRequest>(
          [this](const wire::CreateFeatureClassSnapshotRequest& r) { return create_feature_class_snapshot(r); }));
  // With or without transformations, the stand-in keeps no geometry to
  // transform: both store the new reference.
  for (const char* path : {"/QvoFeatureClassApi/change_feature_class_srs",
                           "/QvoFeatureClassApi/change_feature_class_srs_without_transformations"}) {
    server.handle(path, unary<wire::ChangeFeatureClassSrsRequest>([this](const wire::ChangeFeatureClassSrsRequest& r) {
                    change_feature_class_srs(r);
                    return wire::Void();
                  }));
  }
  server.handle(
      "/QvoFeatureClassApi/setup_feature_class_widget",
      stream<wire::SetupFeatureClassWidgetRequest>([this, &features](const wire::SetupFeatureClassWidgetRequest& r) {
        {
          std::lock_guard lock(mutex_);
          stored(r.feature_class_id());
        }
        return features.features_of_class(r.feature_class_id());
      }));
}

wire::AttributeDataType StableFeatureClassesService::attribute_type_of(wire::DbPropertyDataType type) {
  switch (type) {
    case wire::DbInt:
      return wire::Integer;
    case wire::DbBool:
      return wire::Boolean;
    case wire::DbString:
      return wire::Text;
    default:
      return wire::Double;
  }
}

std::uint64_t StableFeatureClassesService::property_dimension(wire::PropertyDataType type) {
  switch (type) {
    case wire::VecInt:
    case wire::VecFloat64:
    case wire::VecBool:
    case wire::VecFloat32:
      return 3;
    default:
      return 1;
  }
}

void StableFeatureClassesService::add_owner(wire::User user) {
  std::lock_guard lock(mutex_);
  const auto id = user.id();
  owners_[id] = std::move(user);
}

void StableFeatureClassesService::add_srs(wire::SrsDefinition srs) {
  std::lock_guard lock(mutex_);
  const auto id = srs.id();
  srs_[id] = std::move(srs);
}

void StableFeatureClassesService::set_feature_count(std::int64_t feature_class_id, std::uint64_t count) {
  std::lock_guard lock(mutex_);
  classes_.at(feature_class_id).feature_count = count;
}

std::optional<wire::FeatureClassDescription> StableFeatureClassesService::feature_class(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  const auto found = classes_.find(id);
  if (found == classes_.end()) return std::nullopt;
  return found->second.description;
}

std::size_t StableFeatureClassesService::feature_class_count() const {
  std::lock_guard lock(mutex_);
  return classes_.size();
}

bool StableFeatureClassesService::edit_feature_class(const ClassEdit& edit) {
  std::lock_guard lock(mutex_);
  const std::function<std::int64_t()> new_id = [this] { return next_member_id_++; };
  for (auto& [id, entry] : classes_) {
    if (edit(entry.description, new_id)) return true;
  }
  return false;
}

std::vector<wire::FeatureClassDescription> StableFeatureClassesService::feature_classes() const {
  std::lock_guard lock(mutex_);
  std::vector<wire::FeatureClassDescription> out;
  for (const auto& [id, entry] : classes_) out.push_back(entry.description);
  return out;
}

std::optional<StableFeatureClassesService::TableColumns> StableFeatureClassesService::table_columns(
    const std::string& schema, const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = tables_.find({schema, name});
  if (found == tables_.end()) return std::nullopt;
  return TableColumns{found->second.database_id, found->second.columns};
}

// --- Feature classes ---------------------------------------------------------

const StableFeatureClassesService::StoredClass& StableFeatureClassesService::stored(std::int64_t id) const {
  const auto found = classes_.find(id);
  if (found == classes_.end()) {
    fail(NetworkErrorKind::FeatureClassNotFound, "Feature class " + std::to_string(id) + " not found");
  }
  return found->second;
}

StableFeatureClassesService::StoredClass& StableFeatureClassesService::stored(std::int64_t id) {
  return const_cast<StoredClass&>(std::as_const(*this).stored(id));
}

const wire::User& StableFeatureClassesService::owner(std::int32_t id) const {
  const auto found = owners_.find(id);
  if (found == owners_.end()) fail(NetworkErrorKind::ElementNotFound, "Owner " + std::to_string(id) + " not found");
  return found->second;
}

bool StableFeatureClassesService::name_in_use(const std::string& name, std::int64_t except_id) const {
  return std::any_of(classes_.begin(), classes_.end(), [&](const auto& entry) {
    return entry.first != except_id && entry.second.description.name() == name;
  });
}

wire::FeatureClassDescription StableFeatureClassesService::create_feature_class(
    const wire::CreateFeatureClassRequest& request) {
  std::lock_guard lock(mutex_);
  const std::string name = trimmed(request.name());
  if (name.empty()) refuse_empty_name();
  if (name_in_use(name, -1)) {
    fail(NetworkErrorKind::ElementNameNotUnique, "Feature class name \"" + name + "\" is already in use");
  }
  const auto owner = owners_.find(request.owner_id());
  if (owner == owners_.end()) {
    fail(NetworkErrorKind::ElementNotFound, "Owner " + std::to_string(request.owner_id()) + " not found");
  }
  const auto srs = srs_.find(request.srs());
  if (srs == srs_.end()) fail(NetworkErrorKind::SrsNotFound, "SRS " + std::to_string(request.srs()) + " not found");

  wire::FeatureClassDescription d;
  d.set_id(next_class_id_++);
  d.set_name(name);
  d.set_type(request.feature_type());
  *d.mutable_owner() = owner->second;
  *d.mutable_srs() = srs->second;
  d.set_coordinatesystem(request.coordinatesystem());

  // Attributes and properties of a sub-feature kind are listed under that
  // kind, the others on the class itself.
  auto sub_attributes = [&](const std::string& kind) {
    for (auto& group : *d.mutable_sub_feature_attribute_descriptions()) {
      if (group.sub_feature_kind() == kind) return group.mutable_feature_attribute_descriptions();
    }
    auto* group = d.add_sub_feature_attribute_descriptions();
    group->set_sub_feature_kind(kind);
    return group->mutable_feature_attribute_descriptions();
  };
  auto sub_properties = [&](const std::string& kind) {
    for (auto& group : *d.mutable_sub_feature_property_descriptions()) {
      if (group.sub_feature_kind() == kind) return group.mutable_feature_property_descriptions();
    }
    auto* group = d.add_sub_feature_property_descriptions();
    group->set_sub_feature_kind(kind);
    return group->mutable_feature_property_descriptions();
  };

  for (const auto& attribute : request.feature_attributes()) {
    auto* list = attribute.has_sub_feature_kind() ? sub_attributes(attribute.sub_feature_kind())
                                                  : d.mutable_feature_attribute_descriptions();
    auto* a = list->Add();
    a->set_id(next_member_id_++);
    a->set_name(attribute.name());
    a->set_type(attribute.type());
    if (attribute.has_constraint_data()) {
      auto* constraint = a->mutable_constrained_data();
      *constraint->mutable_table() = attribute.constraint_data().table();
      for (const auto& column : attribute.constraint_data().new_columns()) {
        auto* field = constraint->add_fields();
        field->set_id(next_member_id_++);
        field->set_column_name(column.name());
        field->set_is_nullable(true);
        field->set_datatype(wire::Text);
        field->set_info(column.info());
      }
    }
  }
  for (const auto& property : request.feature_properties()) {
    auto* list = property.has_sub_feature_kind() ? sub_properties(property.sub_feature_kind())
                                                 : d.mutable_feature_property_descriptions();
    auto* p = list->Add();
    p->set_id(next_member_id_++);
    p->set_name(property.name());
    p->set_type(property.type());
    p->set_dimension(property_dimension(property.type()));
    p->set_kind(property.kind());
  }
  *d.mutable_tags() = request.tags();
  *d.mutable_subfeatures() = request.subfeatures();

  classes_[d.id()] = StoredClass{d, 0};
  return d;
}

wire::FeatureClassDescription StableFeatureClassesService::get_feature_class_description(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  return stored(id).description;
}

std::vector<wire::SimpleFeatureClassDescriptionWithFeatureCount> StableFeatureClassesService::list_feature_classes()
    const {
  std::lock_guard lock(mutex_);
  std::vector<wire::SimpleFeatureClassDescriptionWithFeatureCount> out;
  for (const auto& [id, entry] : classes_) {
    const auto& full = entry.description;
    wire::SimpleFeatureClassDescriptionWithFeatureCount item;
    auto* d = item.mutable_feature_class_description();
    d->set_id(full.id());
    d->set_name(full.name());
    d->set_type(full.type());
    *d->mutable_owner() = full.owner();
    *d->mutable_srs() = full.srs();
    d->set_coordinatesystem(full.coordinatesystem());
    *d->mutable_tags() = full.tags();
    d->set_is_protected(full.is_protected());
    *d->mutable_subfeatures() = full.subfeatures();
    item.set_feature_count(entry.feature_count);
    out.push_back(std::move(item));
  }
  return out;
}

wire::RenameFeatureClassResponse StableFeatureClassesService::rename_feature_class(
    const wire::RenameFeatureClassRequest& request) {
  std::lock_guard lock(mutex_);
  stored(request.feature_class_id());
  const std::string name = trimmed(request.new_name());
  if (name.empty()) refuse_empty_name();
  if (name_in_use(name, request.feature_class_id())) {
    fail(NetworkErrorKind::ElementNameNotUnique, "Feature class name \"" + name + "\" is already in use");
  }
  classes_.at(request.feature_class_id()).description.set_name(name);
  wire::RenameFeatureClassResponse response;
  response.set_new_name(name);
  return response;
}

std::vector<wire::FeatureClassData> StableFeatureClassesService::reset_full_model() const {
  std::lock_guard lock(mutex_);
  std::vector<wire::FeatureClassData> out;
  for (const auto& [id, entry] : classes_) {
    wire::FeatureClassData data;
    *data.mutable_feature_class_description() = entry.description;
    // Every attribute and property is its own public alias.
    for (const auto& a : entry.description.feature_attribute_descriptions()) {
      auto* alias = data.add_attribute_aliases();
      alias->set_feature_attribute_id(a.id());
      alias->set_alias(a.name());
      alias->set_web_access_level(wire::Public);
      alias->set_is_constraint(a.has_constrained_data());
    }
    for (const auto& p : entry.description.feature_property_descriptions()) {
      auto* alias = data.add_property_aliases();
      alias->set_feature_property_id(p.id());
      alias->set_alias(p.name());
      alias->set_web_access_level(wire::Public);
    }
    for (const auto& group : entry.description.sub_feature_attribute_descriptions()) {
      auto* list = data.add_subfeature_attribute_aliases();
      list->set_subfeature_kind(group.sub_feature_kind());
      for (const auto& a : group.feature_attribute_descriptions()) {
        auto* alias = list->add_aliases();
        alias->set_feature_attribute_id(a.id());
        alias->set_alias(a.name());
        alias->set_web_access_level(wire::Public);
        alias->set_is_constraint(a.has_constrained_data());
      }
    }
    data.set_feature_count(entry.feature_count);
    out.push_back(std::move(data));
  }
  return out;
}

// --- Data tables -------------------------------------------------------------

void StableFeatureClassesService::add_table(const std::string& schema, const std::string& name,
                                            std::vector<Column> columns, std::int32_t database_id) {
  if (columns.empty()) throw std::invalid_argument("a table needs a primary-key column");
  std::lock_guard lock(mutex_);
  tables_[{schema, name}] = Table{database_id, std::move(columns), {}};
}

std::vector<std::vector<wire::DataTableValue>> StableFeatureClassesService::rows(const std::string& schema,
                                                                                 const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = tables_.find({schema, name});
  if (found == tables_.end()) return {};
  return found->second.rows;
}

StableFeatureClassesService::Table& StableFeatureClassesService::table(const wire::DataTableDescription& d) {
  const auto found = tables_.find({d.schema_name(), d.table_name()});
  if (found == tables_.end()) fail(NetworkErrorKind::ElementNotFound, "Table " + table_text(d) + " not found");
  return found->second;
}

const StableFeatureClassesService::Table& StableFeatureClassesService::table(
    const wire::DataTableDescription& d) const {
  return const_cast<StableFeatureClassesService*>(this)->table(d);
}

namespace {

// The index of the column that `column` names, its type and its value
// checked against the table.
template <class Columns>
std::size_t checked_column(const Columns& columns, const wire::DataTableColumnValue& cv) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name != cv.column().column_name()) continue;
    if (cv.column().column_type() != columns[i].type) {
      fail(NetworkErrorKind::PropertyTypeMismatched, "Column " + columns[i].name + " has another type");
    }
    const auto given = cv.value().value_case();
    if (given != wire::DataTableValue::VALUE_NOT_SET && given != value_case_of(columns[i].type)) {
      fail(NetworkErrorKind::PropertyTypeMismatched, "Value of column " + columns[i].name + " has another type");
    }
    return i;
  }
  fail(NetworkErrorKind::ColumnNotFound, "Column " + cv.column().column_name() + " not found");
}

}  // namespace

std::vector<wire::TableDescription> StableFeatureClassesService::list_all_tables() const {
  std::lock_guard lock(mutex_);
  std::vector<wire::TableDescription> out;
  for (const auto& [key, t] : tables_) {
    wire::TableDescription d;
    d.set_schema_name(key.first);
    d.set_table_name(key.second);
    d.set_database_id(t.database_id);
    d.set_key_column_name(t.columns.front().name);
    d.set_key_datatype(attribute_type_of(t.columns.front().type));
    out.push_back(std::move(d));
  }
  return out;
}

wire::DataTable StableFeatureClassesService::get_table_values(const wire::GetTableValuesRequest& request) const {
  std::lock_guard lock(mutex_);
  const Table& t = table(request.table());
  // No columns asked for: all of them.
  std::vector<std::size_t> chosen;
  for (const auto& wanted : request.columns()) {
    const auto it = std::find_if(t.columns.begin(), t.columns.end(),
                                 [&](const Column& c) { return c.name == wanted.column_name(); });
    if (it == t.columns.end()) fail(NetworkErrorKind::ColumnNotFound, "Column " + wanted.column_name() + " not found");
    chosen.push_back(static_cast<std::size_t>(it - t.columns.begin()));
  }
  if (chosen.empty()) {
    for (std::size_t i = 0; i < t.columns.size(); ++i) chosen.push_back(i);
  }

  wire::DataTable answer;
  *answer.mutable_table() = request.table();
  answer.mutable_primary_key_column()->set_column_name(t.columns.front().name);
  answer.mutable_primary_key_column()->set_column_type(t.columns.front().type);
  for (const auto i : chosen) {
    auto* c = answer.add_columns();
    c->set_column_name(t.columns[i].name);
    c->set_column_type(t.columns[i].type);
  }
  for (const auto& row : t.rows) {
    for (const auto i : chosen) *answer.add_values() = row[i];
  }
  answer.set_row_count(t.rows.size());
  return answer;
}

void StableFeatureClassesService::insert_record(const wire::InsertRecordRequest& request) {
  std::lock_guard lock(mutex_);
  Table& t = table(request.table());
  std::vector<wire::DataTableValue> row(t.columns.size());
  for (const auto& cv : request.values()) row[checked_column(t.columns, cv)] = cv.value();
  if (row.front().value_case() == wire::DataTableValue::VALUE_NOT_SET) {
    fail(NetworkErrorKind::ColumnNotFound, "The primary key " + t.columns.front().name + " needs a value");
  }
  for (const auto& existing : t.rows) {
    if (same_value(existing.front(), row.front())) {
      fail(NetworkErrorKind::ElementNameNotUnique, "Primary key already present in " + table_text(request.table()));
    }
  }
  t.rows.push_back(std::move(row));
}

void StableFeatureClassesService::update_table_values(const wire::UpdateTableValuesRequest& request) {
  std::lock_guard lock(mutex_);
  Table& t = table(request.table());
  const std::size_t key_column = checked_column(t.columns, request.key());
  std::vector<std::pair<std::size_t, wire::DataTableValue>> changes;
  for (const auto& cv : request.values()) changes.emplace_back(checked_column(t.columns, cv), cv.value());

  bool found = false;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    if (!same_value(t.rows[r][key_column], request.key().value())) continue;
    found = true;
    auto updated = t.rows[r];
    for (const auto& [column, value] : changes) updated[column] = value;
    if (updated.front().value_case() == wire::DataTableValue::VALUE_NOT_SET) {
      fail(NetworkErrorKind::ColumnNotFound, "The primary key " + t.columns.front().name + " needs a value");
    }
    for (std::size_t other = 0; other < t.rows.size(); ++other) {
      if (other != r && same_value(t.rows[other].front(), updated.front())) {
        fail(NetworkErrorKind::ElementNameNotUnique, "Primary key already present in " + table_text(request.table()));
      }
    }
    t.rows[r] = std::move(updated);
  }
  if (!found) fail(NetworkErrorKind::ElementNotFound, "No record of " + table_text(request.table()) + " has that key");
}

void StableFeatureClassesService::delete_record(const wire::DeleteRecordRequest& request) {
  std::lock_guard lock(mutex_);
  Table& t = table(request.table());
  const std::size_t key_column = checked_column(t.columns, request.key());
  const auto before = t.rows.size();
  std::erase_if(t.rows, [&](const auto& row) { return same_value(row[key_column], request.key().value()); });
  if (t.rows.size() == before) {
    fail(NetworkErrorKind::ElementNotFound, "No record of " + table_text(request.table()) + " has that key");
  }
}

// --- Administration ----------------------------------------------------------

void StableFeatureClassesService::chown_feature_class(const wire::ChownFeatureClassRequest& request) {
  std::lock_guard lock(mutex_);
  StoredClass& target = stored(request.fc_id());
  const wire::User& new_owner = owner(request.new_owner());
  const std::string name = trimmed(request.new_name());
  if (!name.empty() && name_in_use(name, request.fc_id())) {
    fail(NetworkErrorKind::ElementNameNotUnique, "Feature class name \"" + name + "\" is already in use");
  }
  *target.description.mutable_owner() = new_owner;
  if (!name.empty()) target.description.set_name(name);
}

void StableFeatureClassesService::delete_feature_class(std::int64_t id) {
  std::lock_guard lock(mutex_);
  if (stored(id).description.is_protected()) {
    fail(NetworkErrorKind::AccessDenied, "Feature class " + std::to_string(id) + " is protected");
  }
  classes_.erase(id);
}

void StableFeatureClassesService::set_protected(std::int64_t id, bool is_protected) {
  std::lock_guard lock(mutex_);
  stored(id).description.set_is_protected(is_protected);
}

void StableFeatureClassesService::change_feature_class_tag(const wire::ChangeFeatureClassTagRequest& request) {
  std::lock_guard lock(mutex_);
  *stored(request.feature_class_id()).description.mutable_tags() = request.new_tags();
}

wire::CreateFeatureClassSnapshotResponse StableFeatureClassesService::create_feature_class_snapshot(
    const wire::CreateFeatureClassSnapshotRequest& request) {
  std::lock_guard lock(mutex_);
  if (!request.full_snapshot() || request.feature_ids_size() > 0 || request.has_limiter()) {
    throw StandinFailure(net::make_status(net::StatusCode::Unimplemented, "Only full snapshots are served"));
  }
  const StoredClass& source = stored(request.fc_id());
  const std::string name = trimmed(request.snapshot_name());
  if (name.empty()) refuse_empty_name();
  if (name_in_use(name, -1)) {
    fail(NetworkErrorKind::ElementNameNotUnique, "Feature class name \"" + name + "\" is already in use");
  }
  StoredClass copy = source;
  copy.description.set_id(next_class_id_++);
  copy.description.set_name(name);
  *copy.description.mutable_owner() = owner(request.new_owner_id());
  copy.description.set_is_protected(false);
  wire::CreateFeatureClassSnapshotResponse response;
  *response.mutable_new_fc() = copy.description;
  classes_[copy.description.id()] = std::move(copy);
  return response;
}

void StableFeatureClassesService::change_feature_class_srs(const wire::ChangeFeatureClassSrsRequest& request) {
  std::lock_guard lock(mutex_);
  StoredClass& target = stored(request.feature_class_id());
  const auto srs = srs_.find(request.new_srs_id());
  if (srs == srs_.end()) {
    fail(NetworkErrorKind::SrsNotFound, "SRS " + std::to_string(request.new_srs_id()) + " not found");
  }
  *target.description.mutable_srs() = srs->second;
}

}  // namespace qvo::test
