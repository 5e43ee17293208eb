// The feature-class and data-table entries end to end: a caller's encoded
// arguments through the exported functions, over TLS, to the stand-in
// server's in-memory feature classes and tables, and the decoded results.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/data_tables.h"
#include "bridge/feature_classes.h"
#include "bridge/xcodec.h"
#include "core/client/feature_class_records.h"
#include "core/exports/qvo_api.h"
#include "tests/core/exports/entry_calls.h"
#include "core/network/wire/services.pb.h"
#include "tests/standin/stable_feature_classes_service.h"
#include "tests/standin/standin_server.h"

namespace qvo::exports {
namespace {

using namespace test::entries;
using client::records::enumeration_at;
using test::StableFeatureClassesService;
using test::StandinServer;
using Value = QVO3::DataTableValueXfer;
using Listed = std::vector<QVO3::SimpleFeatureClassDescriptionWithFeatureCountXfer>;

QVO3::DbPropertyDataTypeXfer type_of(wire::DbPropertyDataType type) {
  return enumeration_at<QVO3::DbPropertyDataTypeXfer>(static_cast<std::size_t>(type));
}

QVO3::DataTableColumnValueXfer cell(const std::string& column, wire::DbPropertyDataType type, Value value) {
  QVO3::DataTableColumnValueXfer cv;
  cv.column.column_name = column;
  cv.column.column_type = type_of(type);
  cv.value = std::move(value);
  return cv;
}

Value int_value(std::int64_t v) { return make<Value>(Value::Int{v}); }

class StableFeatureClassEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.install(*server_);
    service_.add_table("public", "wells",
                       {{"id", wire::DbInt},
                        {"name", wire::DbString},
                        {"depth", wire::DbFloat64},
                        {"ratio", wire::DbFloat32},
                        {"active", wire::DbBool}});
    char* error = nullptr;
    client_ = qvor_stable_connect("127.0.0.1", static_cast<std::uint16_t>(server_->port()), "ada", "pw",
                                  test::Pki::shared().ca_file.c_str(), nullptr, 1, &error);
    ASSERT_NE(client_, nullptr) << (error != nullptr ? error : "");
  }
  void TearDown() override { qvor_free_qvo_stable_client(client_); }

  QVO3::Result<QVO3::FeatureClassDescriptionXfer> create(const std::string& name,
                                                         std::vector<QVO3::FeatureClassTagXfer> tags = {}) {
    QVO3::NewFeatureAttributeXfer depth;
    depth.name = "depth";
    depth.dtype = make<QVO3::AttributeDataTypeXfer>(QVO3::AttributeDataTypeXfer::Float{});
    QVO3::NewFeaturePropertyXfer normals;
    normals.name = "normals";
    normals.dtype = make<QVO3::PropertyDataTypeXfer>(QVO3::PropertyDataTypeXfer::VecFloat64{});
    normals.kind = make<QVO3::FeaturePropertyKindXfer>(QVO3::FeaturePropertyKindXfer::Vertex{});
    const Bytes a[] = {arg(name),
                       arg(std::int32_t{1}),
                       arg(std::int32_t{2}),
                       arg(make<QVO3::FeatureTypeXfer>(QVO3::FeatureTypeXfer::Tin{})),
                       arg(std::vector{depth}),
                       arg(std::vector{normals}),
                       arg(std::int32_t{1}),
                       arg(tags),
                       arg(std::vector<QVO3::SubFeatureDefinitionXfer>{})};
    return result_of<QVO3::FeatureClassDescriptionXfer>([&](std::uint8_t** out) {
      return ziruz_create_feature_class(client_, a[0].data(), a[0].size(), a[1].data(), a[1].size(), a[2].data(),
                                        a[2].size(), a[3].data(), a[3].size(), a[4].data(), a[4].size(), a[5].data(),
                                        a[5].size(), a[6].data(), a[6].size(), a[7].data(), a[7].size(), a[8].data(),
                                        a[8].size(), out);
    });
  }

  QVO3::Result<Listed> list() {
    return result_of<Listed>([&](std::uint8_t** out) { return ziruz_list_feature_classes(client_, out); });
  }

  QVO3::Result<QVO3::FeatureClassDescriptionXfer> describe(std::int64_t id) {
    const Bytes i = arg(id);
    return result_of<QVO3::FeatureClassDescriptionXfer>(
        [&](std::uint8_t** out) { return ziruz_get_feature_class_description(client_, i.data(), i.size(), out); });
  }

  static QVO3::DataTableDescriptionXfer wells() { return {"wells", "public"}; }

  QVO3::Result<QVO3::DataTableXfer> read(const std::vector<QVO3::DataTableColumnXfer>& columns = {}) {
    const Bytes t = arg(wells());
    const Bytes c = arg(columns);
    return result_of<QVO3::DataTableXfer>([&](std::uint8_t** out) {
      return ziruz_get_table_values(client_, t.data(), t.size(), c.data(), c.size(), out);
    });
  }

  QVO3::Result<void> insert(const std::vector<QVO3::DataTableColumnValueXfer>& values) {
    const Bytes t = arg(wells());
    const Bytes v = arg(values);
    return result_of<void>(
        [&](std::uint8_t** out) { return ziruz_insert_record(client_, t.data(), t.size(), v.data(), v.size(), out); });
  }

  // Members are destroyed in reverse: the server stops before the service
  // behind its handlers goes.
  StableFeatureClassesService service_;
  std::unique_ptr<StandinServer> server_ = StandinServer::start();
  ::QvoStableClient* client_ = nullptr;
};

TEST_F(StableFeatureClassEntries, CreateListDescribeAndRenameAFeatureClass) {
  const auto created =
      create("Horizons", {make<QVO3::FeatureClassTagXfer>(QVO3::FeatureClassTagXfer::SHPCollection{})});
  const auto& fc = ok(created);
  EXPECT_EQ(fc.name, "Horizons");
  EXPECT_EQ(fc.owner.name, "admin");
  EXPECT_EQ(fc.srs.code_name, "32632");
  EXPECT_EQ(fc.coordinatesystem, 2);
  ASSERT_EQ(fc.object_attributes.size(), 1u);
  EXPECT_EQ(fc.object_attributes[0].name, "depth");
  ASSERT_EQ(fc.simplex_properties.size(), 1u);
  EXPECT_EQ(fc.simplex_properties[0].dtype, make<QVO3::PropertyDataTypeXfer>(QVO3::PropertyDataTypeXfer::VecFloat64{}));
  EXPECT_EQ(fc.tags, std::vector{make<QVO3::FeatureClassTagXfer>(QVO3::FeatureClassTagXfer::SHPCollection{})});
  ok(create("Faults"));
  service_.set_feature_count(fc.id, 42);

  const auto listed = list();
  ASSERT_EQ(ok(listed).size(), 2u);
  EXPECT_EQ(ok(listed)[0].feature_class_description.name, "Horizons");
  EXPECT_EQ(ok(listed)[0].feature_count, 42u);
  EXPECT_EQ(ok(listed)[1].feature_class_description.name, "Faults");
  EXPECT_EQ(ok(listed)[1].feature_count, 0u);

  EXPECT_EQ(ok(describe(fc.id)), fc);

  // The server stores the name without its surrounding blanks and says so.
  const Bytes id = arg(fc.id);
  const Bytes name = arg(std::string("  Top horizons "));
  const auto renamed = result_of<std::string>([&](std::uint8_t** out) {
    return ziruz_rename_feature_class(client_, id.data(), id.size(), name.data(), name.size(), out);
  });
  EXPECT_EQ(ok(renamed), "Top horizons");
  EXPECT_EQ(ok(describe(fc.id)).name, "Top horizons");

  const auto model = result_of<std::vector<QVO3::FeatureClassDataXfer>>(
      [&](std::uint8_t** out) { return ziruz_reset_full_model(client_, out); });
  ASSERT_EQ(ok(model).size(), 2u);
  EXPECT_EQ(ok(model)[0].feature_count, 42u);
  ASSERT_EQ(ok(model)[0].attribute_aliases.size(), 1u);
  EXPECT_EQ(ok(model)[0].attribute_aliases[0].alias, "depth");
}

TEST_F(StableFeatureClassEntries, ServerRefusalsComeBackAsErrors) {
  EXPECT_EQ(message_of(describe(77)), "Feature class 77 not found");
  ok(create("Horizons"));
  EXPECT_EQ(message_of(create("Horizons")), "Feature class name \"Horizons\" is already in use");
}

TEST_F(StableFeatureClassEntries, UnknownFeatureTypesAndTagsInAnswers) {
  const auto fc = ok(create("Horizons"));
  auto stored = *service_.feature_class(fc.id);
  stored.set_type(static_cast<wire::FeatureType>(42));
  stored.clear_tags();
  stored.add_tags(wire::TexturedGeometry);
  stored.add_tags(static_cast<wire::FeatureClassTag>(9));
  server_->script("/QvoStableFeatureClassApi/GetFeatureClassDescription",
                  StandinServer::Reply::message(StandinServer::bytes(stored)));
  const auto described = ok(describe(fc.id));
  EXPECT_EQ(described.feature_type.value.index(), 11u);  // Unknown
  EXPECT_EQ(described.tags, (std::vector{make<QVO3::FeatureClassTagXfer>(QVO3::FeatureClassTagXfer::TexturedGeometry{}),
                                         make<QVO3::FeatureClassTagXfer>(QVO3::FeatureClassTagXfer::Unknown{})}));

  // The retired default tag and a missing owner stop the whole listing.
  struct Case {
    const char* what;
    std::function<void(wire::SimpleFeatureClassDescription&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"default tag", [](auto& d) { d.add_tags(wire::Default); },
       "Panic: 'internal error: entered unreachable code: Tag Default has been deprecated'"},
      {"no owner", [](auto& d) { d.clear_owner(); }, "Panic: 'owner field is set'"},
      {"no srs", [](auto& d) { d.clear_srs(); }, "Panic: 'srs field is set'"},
  };
  for (const auto& c : cases) {
    auto items = service_.list_feature_classes();
    c.change(*items[0].mutable_feature_class_description());
    StandinServer::Reply reply;
    reply.messages = {StandinServer::bytes(items[0]), StandinServer::bytes(items[0])};
    server_->script("/QvoStableFeatureClassApi/GetFeatureClassDescriptions", reply);
    EXPECT_EQ(message_of(list()), c.message) << c.what;
  }
}

TEST_F(StableFeatureClassEntries, AnUnknownFeatureTypeIsNotSent) {
  const Bytes a[] = {arg(std::string("x")),
                     arg(std::int32_t{1}),
                     arg(std::int32_t{1}),
                     arg(make<QVO3::FeatureTypeXfer>(QVO3::FeatureTypeXfer::Unknown{})),
                     arg(std::vector<QVO3::NewFeatureAttributeXfer>{}),
                     arg(std::vector<QVO3::NewFeaturePropertyXfer>{}),
                     arg(std::int32_t{1}),
                     arg(std::vector<QVO3::FeatureClassTagXfer>{}),
                     arg(std::vector<QVO3::SubFeatureDefinitionXfer>{})};
  const auto r = result_of<QVO3::FeatureClassDescriptionXfer>([&](std::uint8_t** out) {
    return ziruz_create_feature_class(client_, a[0].data(), a[0].size(), a[1].data(), a[1].size(), a[2].data(),
                                      a[2].size(), a[3].data(), a[3].size(), a[4].data(), a[4].size(), a[5].data(),
                                      a[5].size(), a[6].data(), a[6].size(), a[7].data(), a[7].size(), a[8].data(),
                                      a[8].size(), out);
  });
  EXPECT_EQ(message_of(r), "Panic: 'Sending a Unknown value is not supported'");
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_EQ(service_.feature_class_count(), 0u);
}

// Each kind of cell goes in and comes back out unchanged; the other cells of
// the record are null.
TEST_F(StableFeatureClassEntries, EveryValueTypeTravelsThroughATable) {
  struct Case {
    std::string column;
    wire::DbPropertyDataType type;
    Value value;
  };
  const std::vector<Case> cases = {
      {"name", wire::DbString, make<Value>(Value::String{"Gullfaks A-12"})},
      {"depth", wire::DbFloat64, make<Value>(Value::Float64{-2345.125})},
      {"ratio", wire::DbFloat32, make<Value>(Value::Float32{0.25f})},
      {"active", wire::DbBool, make<Value>(Value::Bool{true})},
      {"name", wire::DbString, make<Value>(Value::Null{})},
  };
  const std::vector<std::string> columns = {"id", "name", "depth", "ratio", "active"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    ASSERT_EQ(message_of(insert(
                  {cell("id", wire::DbInt, int_value(static_cast<std::int64_t>(i))), cell(c.column, c.type, c.value)})),
              "(ok)")
        << c.column;
    const auto table = ok(read());
    ASSERT_EQ(table.row_count, i + 1);
    ASSERT_EQ(table.values.size(), table.row_count * columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const Value expected = k == 0                   ? int_value(static_cast<std::int64_t>(i))
                             : columns[k] == c.column ? c.value
                                                      : make<Value>(Value::Null{});
      EXPECT_EQ(table.values[i * columns.size() + k], expected) << c.column << " / " << columns[k];
    }
  }
}

TEST_F(StableFeatureClassEntries, RecordsAreInsertedReadUpdatedAndDeleted) {
  for (std::int64_t id : {1, 2, 3}) {
    ASSERT_EQ(
        message_of(insert({cell("id", wire::DbInt, int_value(id)),
                           cell("name", wire::DbString, make<Value>(Value::String{"well " + std::to_string(id)}))})),
        "(ok)");
  }
  const Bytes t = arg(wells());
  const Bytes values = arg(std::vector{cell("name", wire::DbString, make<Value>(Value::String{"renamed"})),
                                       cell("active", wire::DbBool, make<Value>(Value::Bool{false}))});
  const Bytes key2 = arg(cell("id", wire::DbInt, int_value(2)));
  EXPECT_EQ(message_of(result_of<void>([&](std::uint8_t** out) {
              return ziruz_update_table_values(client_, t.data(), t.size(), values.data(), values.size(), key2.data(),
                                               key2.size(), out);
            })),
            "(ok)");
  const Bytes key1 = arg(cell("id", wire::DbInt, int_value(1)));
  const auto remove = [&](const Bytes& key) {
    return result_of<void>([&](std::uint8_t** out) {
      return ziruz_delete_record(client_, t.data(), t.size(), key.data(), key.size(), out);
    });
  };
  EXPECT_EQ(message_of(remove(key1)), "(ok)");
  EXPECT_EQ(message_of(remove(key1)), "No record of public.wells has that key");

  // Two columns asked for, in the caller's order.
  const auto table = ok(read({{"name", type_of(wire::DbString)}, {"id", type_of(wire::DbInt)}}));
  EXPECT_EQ(table.primary_key_column.column_name, "id");
  ASSERT_EQ(table.columns.size(), 2u);
  EXPECT_EQ(table.columns[0].column_name, "name");
  EXPECT_EQ(table.row_count, 2u);
  EXPECT_EQ(table.values, (std::vector{make<Value>(Value::String{"renamed"}), int_value(2),
                                       make<Value>(Value::String{"well 3"}), int_value(3)}));
  // A false flag is a value, not a null cell.
  const auto rows = service_.rows("public", "wells");
  EXPECT_EQ(rows[0][4].value_case(), wire::DataTableValue::kBool);
}

TEST_F(StableFeatureClassEntries, ListsTheTables) {
  const auto tables = result_of<std::vector<QVO3::TableDescriptionXfer>>(
      [&](std::uint8_t** out) { return ziruz_list_all_tables(client_, out); });
  ASSERT_EQ(ok(tables).size(), 1u);
  EXPECT_EQ(ok(tables)[0].table_schema, "public");
  EXPECT_EQ(ok(tables)[0].key_column_name, "id");
  EXPECT_EQ(ok(tables)[0].key_datatype, make<QVO3::AttributeDataTypeXfer>(QVO3::AttributeDataTypeXfer::Int{}));
}

TEST_F(StableFeatureClassEntries, AColumnOfUnknownTypeIsNotSent) {
  const Bytes t = arg(wells());
  const Bytes key = arg(cell("id", wire::DbInt, int_value(1)));
  QVO3::DataTableColumnValueXfer odd = cell("id", wire::DbInt, int_value(1));
  odd.column.column_type = make<QVO3::DbPropertyDataTypeXfer>(QVO3::DbPropertyDataTypeXfer::Unknown{});
  const Bytes values = arg(std::vector{odd});
  const auto r = result_of<void>([&](std::uint8_t** out) {
    return ziruz_update_table_values(client_, t.data(), t.size(), values.data(), values.size(), key.data(), key.size(),
                                     out);
  });
  EXPECT_EQ(message_of(r), "Panic: 'Sending a Unknown value is not supported'");
  EXPECT_TRUE(server_->requests().empty());
}

// A table answer is only handed on when its cells fill its rows exactly;
// counts whose product overflows are no exception.
TEST_F(StableFeatureClassEntries, ATableWhoseCellsDoNotFillItsRowsIsRefused) {
  struct Case {
    int columns;
    int values;
    std::uint64_t rows;
    std::string message;
  };
  const std::uint64_t huge = std::uint64_t{1} << 62;
  const std::vector<Case> cases = {
      {2, 3, 2, "Panic: 'Table answer holds 3 values, but 2 rows of 2 columns need rows x columns'"},
      {0, 1, 0, "Panic: 'Table answer holds 1 values, but 0 rows of 0 columns need rows x columns'"},
      {4, 0, huge,
       "Panic: 'Table answer holds 0 values, but " + std::to_string(huge) + " rows of 4 columns need rows x columns'"},
      {2, 4, 2, "(ok)"},
  };
  for (const auto& c : cases) {
    wire::DataTable answer;
    answer.mutable_table()->set_table_name("wells");
    answer.mutable_primary_key_column()->set_column_name("id");
    for (int i = 0; i < c.columns; ++i) answer.add_columns()->set_column_name("c" + std::to_string(i));
    for (int i = 0; i < c.values; ++i) answer.add_values()->set_int_(i);
    answer.set_row_count(c.rows);
    server_->script("/QvoStableDataTableApi/GetTableValues",
                    StandinServer::Reply::message(StandinServer::bytes(answer)));
    EXPECT_EQ(message_of(read()), c.message);
  }
}

TEST_F(StableFeatureClassEntries, AnArgumentThatDoesNotDecodeSendsNothing) {
  const Bytes t = arg(wells());
  const Bytes cut = {3, 0, 0, 0, 0, 0, 0, 0, 'i'};  // a name that ends early
  const auto r = result_of<void>([&](std::uint8_t** out) {
    return ziruz_delete_record(client_, t.data(), t.size(), cut.data(), cut.size(), out);
  });
  EXPECT_EQ(message_of(r).rfind("Xcodec decode Error: ", 0), 0u) << message_of(r);
  EXPECT_TRUE(server_->requests().empty());
}

}  // namespace
}  // namespace qvo::exports
