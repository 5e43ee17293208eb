// The stand-in server's feature classes and data tables, kept in memory:
// feature classes are created, listed with their feature counts, described,
// renamed and reported by the full-model reset; data tables are listed and
// read, and their records inserted, updated and deleted. Tests and the demo
// run real sequences against it instead of canned answers.
//
//   auto server = StandinServer::start();
//   StableFeatureClassesService classes;
//   classes.install(*server);
//   // ... connect a stable client to server->address() and call it ...
//
// The service knows one owner (id 1, "admin") and one spatial reference
// (id 1, "WGS 84 / UTM zone 32N") from the start; more can be added. Wrong
// requests fail as the real server fails them: a status carrying the
// server's error record (an unknown id is NotFound, a name in use is
// FailedPrecondition, a value of the wrong type InvalidArgument).
//
// Every method is safe to call while the server serves calls: the state is
// behind one mutex.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/network/wire/data_tables.pb.h"
#include "core/network/wire/feature_classes.pb.h"
#include "core/network/wire/srs.pb.h"
#include "core/network/wire/users.pb.h"

namespace qvo::test {

class StandinServer;
class StableFeaturesService;

class StableFeatureClassesService {
 public:
  // One column of a data table.
  struct Column {
    std::string name;
    wire::DbPropertyDataType type = wire::DbInt;
  };

  StableFeatureClassesService();
  StableFeatureClassesService(const StableFeatureClassesService&) = delete;
  StableFeatureClassesService& operator=(const StableFeatureClassesService&) = delete;

  // Registers the handlers of every method of QvoStableFeatureClassApi and
  // QvoStableDataTableApi. The service must outlive the server's calls.
  void install(StandinServer& server);
  // Registers the administration methods of QvoFeatureClassApi (owner,
  // deletion, protection, tags, snapshot, spatial reference, widget data)
  // over the same classes; the widget data are the features of `features`.
  // Both services must outlive the server's calls.
  void install_administration(StandinServer& server, const StableFeaturesService& features);

  // The dimension a new property of `type` gets: 3 for the vector types,
  // 1 for the others.
  static std::uint64_t property_dimension(wire::PropertyDataType type);
  // The attribute type under which a table's column is reported (as a
  // table's key column or a constraint's field).
  static wire::AttributeDataType attribute_type_of(wire::DbPropertyDataType type);

  // Owners and spatial references a new feature class may name.
  void add_owner(wire::User user);
  void add_srs(wire::SrsDefinition srs);

  // The number of features the listing and the reset report for a class
  // (0 until set). Fails with std::out_of_range for an unknown class.
  void set_feature_count(std::int64_t feature_class_id, std::uint64_t count);

  // A snapshot of a stored class, by id.
  std::optional<wire::FeatureClassDescription> feature_class(std::int64_t id) const;
  std::size_t feature_class_count() const;

  // A new empty table `schema`.`name`, the first column of `columns` being
  // its primary key; `database_id` is reported by the table listing. An
  // existing table of that name is replaced.
  void add_table(const std::string& schema, const std::string& name, std::vector<Column> columns,
                 std::int32_t database_id = 1);
  // The rows of a table, each with one value per column in column order (an
  // empty table for an unknown one).
  std::vector<std::vector<wire::DataTableValue>> rows(const std::string& schema, const std::string& name) const;

  // Answers of the service (what its handlers run), also for direct use.
  wire::FeatureClassDescription create_feature_class(const wire::CreateFeatureClassRequest& request);
  wire::FeatureClassDescription get_feature_class_description(std::int64_t id) const;
  std::vector<wire::SimpleFeatureClassDescriptionWithFeatureCount> list_feature_classes() const;
  wire::RenameFeatureClassResponse rename_feature_class(const wire::RenameFeatureClassRequest& request);
  std::vector<wire::FeatureClassData> reset_full_model() const;
  std::vector<wire::TableDescription> list_all_tables() const;
  wire::DataTable get_table_values(const wire::GetTableValuesRequest& request) const;
  void insert_record(const wire::InsertRecordRequest& request);
  void update_table_values(const wire::UpdateTableValuesRequest& request);
  void delete_record(const wire::DeleteRecordRequest& request);
  // Administration. A protected class cannot be deleted (AccessDenied).
  void chown_feature_class(const wire::ChownFeatureClassRequest& request);
  void delete_feature_class(std::int64_t id);
  void set_protected(std::int64_t id, bool is_protected);
  void change_feature_class_tag(const wire::ChangeFeatureClassTagRequest& request);
  // A copy of the class under a new id, name and owner (full snapshots
  // only), with the source's feature count.
  wire::CreateFeatureClassSnapshotResponse create_feature_class_snapshot(
      const wire::CreateFeatureClassSnapshotRequest& request);
  void change_feature_class_srs(const wire::ChangeFeatureClassSrsRequest& request);

  // For the handlers of other services on the same classes and tables
  // (attribute_admin_handlers.h). `edit` runs under the service's lock on
  // each stored class in id order until it returns true; `new_id` numbers
  // a new member (attribute, property, constraint column). False when no
  // class was edited. A StandinFailure thrown by `edit` passes through.
  using ClassEdit =
      std::function<bool(wire::FeatureClassDescription& description, const std::function<std::int64_t()>& new_id)>;
  bool edit_feature_class(const ClassEdit& edit);
  std::vector<wire::FeatureClassDescription> feature_classes() const;
  // The database id and columns (the primary key first) of a table.
  struct TableColumns {
    std::int32_t database_id = 1;
    std::vector<Column> columns;
  };
  std::optional<TableColumns> table_columns(const std::string& schema, const std::string& name) const;

 private:
  struct Table {
    std::int32_t database_id = 1;
    std::vector<Column> columns;  // the first is the primary key
    std::vector<std::vector<wire::DataTableValue>> rows;
  };
  struct StoredClass {
    wire::FeatureClassDescription description;
    std::uint64_t feature_count = 0;
  };
  using TableKey = std::pair<std::string, std::string>;  // schema, name

  const StoredClass& stored(std::int64_t id) const;
  StoredClass& stored(std::int64_t id);
  const wire::User& owner(std::int32_t id) const;
  Table& table(const wire::DataTableDescription& description);
  const Table& table(const wire::DataTableDescription& description) const;
  bool name_in_use(const std::string& name, std::int64_t except_id) const;

  mutable std::mutex mutex_;
  std::map<std::int32_t, wire::User> owners_;
  std::map<std::int32_t, wire::SrsDefinition> srs_;
  std::map<std::int64_t, StoredClass> classes_;
  std::map<TableKey, Table> tables_;
  std::int64_t next_class_id_ = 1;
  std::int64_t next_member_id_ = 100;
};

}  // namespace qvo::test
