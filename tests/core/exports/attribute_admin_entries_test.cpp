// The full client's attribute entries end to end over TLS: aliases,
// attributes by name, constraints and constraint-table columns. Tables of
// scripted answers show the exact request each entry sends and the exact
// result buffer it hands back; a sequence against the stand-in's feature
// classes and tables shows the same entries on a server that keeps state.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/data_tables.h"
#include "core/base/log.h"
#include "core/exports/qvo_api.h"
#include "core/network/wire/attributes.pb.h"
#include "core/network/wire/feature_classes.pb.h"
#include "tests/core/base/log_capture.h"
#include "tests/core/exports/entry_calls.h"
#include "tests/standin/attribute_admin_handlers.h"
#include "tests/standin/stable_feature_classes_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"
#include "tests/standin/version_answers.h"

namespace qvo::exports {
namespace {

using namespace test::entries;
using test::StandinServer;
using Reply = StandinServer::Reply;
using AttributeId = QVO3::FeatureAttributeIdentifierXfer;
using PropertyId = QVO3::FeaturePropertyIdentifierXfer;
using Constraint = std::optional<QVO3::NewConstraintAttributeDataXfer>;
using Level = QVO3::WebAccessLevelXfer;
using Type = QVO3::AttributeDataTypeXfer;
using Info = QVO3::AdditionalConstrainedInfoXfer;
using ColumnType = QVO3::ColumnTypeXfer;

wire::FeatureAttributeAlias attribute_alias(std::int64_t id, const std::string& alias, int level, bool constraint) {
  wire::FeatureAttributeAlias a;
  a.set_feature_attribute_id(id);
  a.set_alias(alias);
  a.set_web_access_level(static_cast<wire::WebAccessLevel>(level));
  a.set_is_constraint(constraint);
  return a;
}

wire::ColumnDescription column(const std::string& name, int type, bool nullable) {
  wire::ColumnDescription c;
  c.set_column_name(name);
  c.set_column_type(static_cast<wire::ColumnType>(type));
  c.set_is_nullable(nullable);
  return c;
}

wire::FeatureAttributeDescription attribute(std::int64_t id, const std::string& name, int type) {
  wire::FeatureAttributeDescription a;
  a.set_id(id);
  a.set_name(name);
  a.set_type(static_cast<wire::AttributeDataType>(type));
  return a;
}

using Exchange = test::entries::Exchange<QvoClient>;

class AttributeAdminEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    test::script_version_answers(*server_,
                                 {.version = test::kStandinServerVersion, .commit_hash = "0123abc", .session_id = "s"});
    char* error = nullptr;
    client_ = qvor_connect("127.0.0.1", static_cast<std::uint16_t>(server_->port()), "ada", "pw",
                           test::Pki::shared().ca_file.c_str(), nullptr, 1, &error);
    ASSERT_NE(client_, nullptr) << (error != nullptr ? error : "");
  }
  void TearDown() override { qvor_free_qvo_client(client_); }

  void run(const std::vector<Exchange>& exchanges) { run_exchanges(*server_, client_, exchanges); }

  std::unique_ptr<StandinServer> server_ = StandinServer::start();
  QvoClient* client_ = nullptr;
};

constexpr const char* kGetAttributeAlias = "/QvoFeatureClassApi/GetAttributeAlias";
constexpr const char* kGetPropertyAlias = "/QvoFeatureClassApi/GetPropertyAlias";
constexpr const char* kListAttributeAliases = "/QvoFeatureClassApi/ListAttributeAliases";
constexpr const char* kListPropertyAliases = "/QvoFeatureClassApi/ListPropertyAliases";
constexpr const char* kResolve = "/QvoFeatureClassApi/resolve_feature_attribute_by_name";
constexpr const char* kUpdateConstraint = "/QvoFeatureClassApi/update_constrained_feature_attribute";
constexpr const char* kColumn = "/QvoConstrainedAttributesService/get_column_description";
constexpr const char* kColumns = "/QvoConstrainedAttributesService/list_columns_for_table";

TEST_F(AttributeAdminEntries, Aliases) {
  using Alias = QVO3::FeatureAttributeAliasXfer;
  using PropertyAlias = QVO3::PropertyAliasXfer;
  using PropertyAliases = std::vector<PropertyAlias>;
  const Level pub{Level::Public{}}, partner{Level::Partner{}}, priv{Level::Private{}};

  wire::FeaturePropertyAlias property;
  property.set_feature_property_id(5);
  property.set_alias("p");
  property.set_web_access_level(wire::Private);
  wire::FeaturePropertyAlias property_of_level_minus_1 = property;
  property_of_level_minus_1.set_web_access_level(static_cast<wire::WebAccessLevel>(-1));

  wire::ListAliasesResponse map;
  *map.add_aliases() = attribute_alias(1, "x", 2, false);
  auto* group = map.add_subfeature_aliases();
  group->set_subfeature_kind("k");
  *group->add_aliases() = attribute_alias(2, "y", 1, true);
  map.add_subfeature_aliases()->set_subfeature_kind("k");
  map.add_subfeature_aliases();
  wire::ListAliasesResponse bad_in_group;
  group = bad_in_group.add_subfeature_aliases();
  *group->add_aliases() = attribute_alias(1, "x", 0, false);
  *group->add_aliases() = attribute_alias(2, "y", 3, false);

  // Levels 0, 1, 2, 3 and -1, beside a group that the property list drops.
  wire::ListAliasesResponse levels;
  for (const int level : {0, 1, 2, 3, -1}) *levels.add_aliases() = attribute_alias(level + 10, "l", level, true);
  *levels.add_subfeature_aliases()->add_aliases() = attribute_alias(99, "dropped", 0, false);

  run({
      {"attribute by id, constrained",
       entry(ziruz_get_feature_attribute_alias2, AttributeId{AttributeId::AttributeId{7}}, true), kGetAttributeAlias,
       answer(attribute_alias(7, "a", 1, true)), "12 02 08 07 18 01", ok_result(Alias{7, "a", partner, true})},
      {"attribute by name in an empty kind",
       entry(ziruz_get_feature_attribute_alias2, AttributeId{AttributeId::AttributeNameAndId{"n", 3, ""}}, false),
       kGetAttributeAlias, answer(wire::FeatureAttributeAlias()), "12 09 12 07 0A 01 6E 10 03 1A 00",
       ok_result(Alias{0, "", pub, false})},
      {"attribute of an unknown level",
       entry(ziruz_get_feature_attribute_alias2, AttributeId{AttributeId::AttributeId{0}}, false), kGetAttributeAlias,
       answer(attribute_alias(0, "a", 3, false)), "12 02 08 00", panic_result<Alias>("Bad value")},
      {"property by a negative id", entry(ziruz_get_feature_property_alias2, PropertyId{PropertyId::PropertyId{-1}}),
       kGetPropertyAlias, answer(property), "12 0B 08 FF FF FF FF FF FF FF FF FF 01",
       ok_result(PropertyAlias{5, "p", priv})},
      {"property by name, of level -1",
       entry(ziruz_get_feature_property_alias2, PropertyId{PropertyId::PropertyNameAndId{"p", 0}}), kGetPropertyAlias,
       answer(property_of_level_minus_1), "12 05 12 03 0A 01 70", panic_result<PropertyAlias>("Bad value")},
      {"attribute list as the server groups it", entry(ziruz_list_feature_attribute_aliases2, std::int64_t{4}),
       kListAttributeAliases, answer(map), "10 04",
       ok_result(QVO3::AttributeAliasMapXfer{{{1, "x", priv, false}},
                                             {{"k", {{2, "y", partner, true}}}, {"k", {}}, {"", {}}}})},
      {"attribute list with a bad level in a group's second entry",
       entry(ziruz_list_feature_attribute_aliases2, std::int64_t{4}), kListAttributeAliases, answer(bad_in_group),
       "10 04", panic_result<QVO3::AttributeAliasMapXfer>("Bad value")},
      {"property list, levels read leniently", entry(ziruz_list_feature_property_aliases2, std::int64_t{0}),
       kListPropertyAliases, answer(levels), "",
       ok_result(PropertyAliases{{10, "l", pub}, {11, "l", partner}, {12, "l", priv}, {13, "l", pub}, {9, "l", pub}})},
  });
}

TEST_F(AttributeAdminEntries, PropertyListWarnsOfEachLevelItReadsAsPublic) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger scoped(
      std::make_shared<log::Logger>(log::Filter::parse("qvo3_api::feature_class_api::types=warn"), sink, false));
  wire::ListAliasesResponse levels;
  for (const int level : {0, 3, 1, -1}) *levels.add_aliases() = attribute_alias(1, "l", level, false);
  server_->script(kListPropertyAliases, answer(levels));
  ASSERT_EQ(
      ok(call<std::vector<QVO3::PropertyAliasXfer>>(ziruz_list_feature_property_aliases2, client_, std::int64_t{1}))
          .size(),
      4u);
  const auto lines = sink->untimed();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Unknown web access level of a property alias, read as Public"), std::string::npos);
  EXPECT_NE(lines[0].find("value=3"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("value=-1"), std::string::npos) << lines[1];
}

TEST_F(AttributeAdminEntries, AttributesByNameConstraintsAndColumns) {
  using Columns = std::vector<QVO3::ColumnDescriptionXfer>;
  using Description = QVO3::FeatureAttributeDescriptionXfer;
  const QVO3::TableDescriptionXfer st{"t", "s", 0, "", {Type::Int{}}};
  const Constraint hex_column = QVO3::NewConstraintAttributeDataXfer{st, {{"c", {Info::ColorHex{}}}}};
  QVO3::TableDescriptionXfer unknown_key = st;
  unknown_key.key_datatype = {Type::Unknown{}};
  const Constraint unknown_role =
      QVO3::NewConstraintAttributeDataXfer{st, {{"c", {Info::NoInfo{}}}, {"d", {Info::Unknown{}}}}};

  wire::FeatureAttributeDescription constrained_without_table = attribute(7, "a", 5);
  constrained_without_table.mutable_constrained_data()->add_fields()->set_column_name("c");

  run({
      {"column",
       entry(ziruz_get_column_description2, std::string("public"), std::string("t"), std::string("c"), std::int32_t{3}),
       kColumn, answer(column("c", 7, true)), "12 0D 0A 01 74 12 06 70 75 62 6C 69 63 18 03 1A 01 63",
       ok_result(QVO3::ColumnDescriptionXfer{"c", {ColumnType::Timestamp{}}, true})},
      {"column of type -1",
       entry(ziruz_get_column_description2, std::string(), std::string(), std::string(), std::int32_t{0}), kColumn,
       answer(column("c", -1, true)), "12 00", panic_result<QVO3::ColumnDescriptionXfer>("Bad value")},
      {"columns", entry(ziruz_list_columns_for_table2, std::string("public"), std::string("t"), std::int32_t{1}),
       kColumns, stream_of(std::vector{column("id", 3, false), column("id", 3, false), column("d", 5, true)}),
       "12 0D 0A 01 74 12 06 70 75 62 6C 69 63 18 01",
       ok_result(Columns{{"id", {ColumnType::Int8{}}, false},
                         {"id", {ColumnType::Int8{}}, false},
                         {"d", {ColumnType::Double{}}, true}})},
      {"columns, the third of type 8",
       entry(ziruz_list_columns_for_table2, std::string("public"), std::string("t"), std::int32_t{1}), kColumns,
       stream_of(std::vector{column("a", 0, false), column("b", 1, false), column("c", 8, false)}),
       "12 0D 0A 01 74 12 06 70 75 62 6C 69 63 18 01", panic_result<Columns>("Bad value")},
      {"columns of an empty stream",
       entry(ziruz_list_columns_for_table2, std::string(), std::string(), std::int32_t{-1}), kColumns, Reply{},
       "12 0B 18 FF FF FF FF FF FF FF FF FF 01", ok_result(Columns{})},
      {"attribute by name",
       entry(ziruz_resolve_feature_attribute_by_name2, std::string("o"), std::string("fc"), std::string("a")), kResolve,
       answer(attribute(3, "a", 9)), "12 01 6F 1A 02 66 63 22 01 61",
       ok_result(Description{3, "a", {Type::Unknown{}}, std::nullopt})},
      {"constraint removed",
       entry(ziruz_update_constraint_feature_attribute2, AttributeId{AttributeId::AttributeId{7}}, Constraint{}),
       kUpdateConstraint, answer(attribute(7, "a", 0)), "0A 02 08 07",
       ok_result(Description{7, "a", {Type::Int{}}, std::nullopt})},
      {"constraint set, answered without its table (the server acted)",
       entry(ziruz_update_constraint_feature_attribute2,
             AttributeId{AttributeId::AttributeNameAndId{"", 0, std::nullopt}}, hex_column),
       kUpdateConstraint, answer(constrained_without_table),
       "0A 02 12 00 12 0F 0A 06 0A 01 74 12 01 73 12 05 0A 01 63 10 05",
       panic_result<Description>("table field is set")},
      {"an Unknown key type is not sent",
       entry(ziruz_update_constraint_feature_attribute2, AttributeId{AttributeId::AttributeId{7}},
             Constraint{QVO3::NewConstraintAttributeDataXfer{unknown_key, {}}}),
       kUpdateConstraint, answer(attribute(7, "a", 0)), std::nullopt,
       panic_result<Description>("Sending a Unknown value is not supported")},
      {"an Unknown column role is not sent",
       entry(ziruz_update_constraint_feature_attribute2, AttributeId{AttributeId::AttributeId{7}}, unknown_role),
       kUpdateConstraint, answer(attribute(7, "a", 0)), std::nullopt,
       panic_result<Description>("Sending a Unknown value is not supported")},
  });
}

// The same entries on a server that keeps the classes and tables.
TEST_F(AttributeAdminEntries, SequenceOnTheStandInsClassesAndTables) {
  using Alias = QVO3::FeatureAttributeAliasXfer;
  using Description = QVO3::FeatureAttributeDescriptionXfer;
  test::StableFeatureClassesService classes;
  test::install_attribute_admin(*server_, classes);
  classes.add_table("public", "wells", {{"id", wire::DbInt}, {"name", wire::DbString}});
  wire::CreateFeatureClassRequest create;
  create.set_name("Wells");
  create.set_owner_id(1);
  create.set_srs(1);
  auto* depth = create.add_feature_attributes();
  depth->set_name("depth");
  depth->set_type(wire::Double);
  auto* a = create.add_feature_attributes();
  a->set_name("a");
  a->set_type(wire::Text);
  a->set_sub_feature_kind("position line");
  auto* normals = create.add_feature_properties();
  normals->set_name("normals");
  normals->set_type(wire::VecFloat64);
  const auto fc = classes.create_feature_class(create).id();
  const std::int64_t depth_id = classes.feature_class(fc)->feature_attribute_descriptions(0).id();
  const std::int64_t a_id =
      classes.feature_class(fc)->sub_feature_attribute_descriptions(0).feature_attribute_descriptions(0).id();
  const std::int64_t normals_id = classes.feature_class(fc)->feature_property_descriptions(0).id();
  const Level pub{Level::Public{}};

  auto alias = [&](AttributeId id) { return call<Alias>(ziruz_get_feature_attribute_alias2, client_, id, false); };
  EXPECT_EQ(ok(alias({AttributeId::AttributeId{depth_id}})), (Alias{depth_id, "depth", pub, false}));
  EXPECT_EQ(ok(alias({AttributeId::AttributeNameAndId{"a", fc, "position line"}})), (Alias{a_id, "a", pub, false}));
  EXPECT_EQ(message_of(alias({AttributeId::AttributeNameAndId{"a", fc, std::nullopt}})), "Feature attribute not found");
  EXPECT_EQ(ok(call<QVO3::PropertyAliasXfer>(ziruz_get_feature_property_alias2, client_,
                                             PropertyId{PropertyId::PropertyNameAndId{"normals", fc}})),
            (QVO3::PropertyAliasXfer{normals_id, "normals", pub}));
  EXPECT_EQ(
      ok(call<QVO3::AttributeAliasMapXfer>(ziruz_list_feature_attribute_aliases2, client_, fc)),
      (QVO3::AttributeAliasMapXfer{{{depth_id, "depth", pub, false}}, {{"position line", {{a_id, "a", pub, false}}}}}));
  EXPECT_EQ(ok(call<std::vector<QVO3::PropertyAliasXfer>>(ziruz_list_feature_property_aliases2, client_, fc)),
            (std::vector<QVO3::PropertyAliasXfer>{{normals_id, "normals", pub}}));
  EXPECT_EQ(ok(call<Description>(ziruz_resolve_feature_attribute_by_name2, client_, std::string("admin"),
                                 std::string("Wells"), std::string("depth"))),
            (Description{depth_id, "depth", {Type::Float{}}, std::nullopt}));
  EXPECT_EQ(ok(call<std::vector<QVO3::ColumnDescriptionXfer>>(
                ziruz_list_columns_for_table2, client_, std::string("public"), std::string("wells"), std::int32_t{1})),
            (std::vector<QVO3::ColumnDescriptionXfer>{{"id", {ColumnType::Int8{}}, false},
                                                      {"name", {ColumnType::Text{}}, true}}));

  // Constrained to the table's name column, then free again.
  const Constraint names =
      QVO3::NewConstraintAttributeDataXfer{{"wells", "public", 1, "", {Type::Int{}}}, {{"name", {Info::NoInfo{}}}}};
  const auto constrained = ok(call<Description>(ziruz_update_constraint_feature_attribute2, client_,
                                                AttributeId{AttributeId::AttributeId{depth_id}}, names));
  EXPECT_EQ(constrained.dtype, Type{Type::Constrained{}});
  ASSERT_TRUE(constrained.constrained_data);
  EXPECT_EQ(constrained.constrained_data->table,
            (QVO3::TableDescriptionXfer{"wells", "public", 1, "id", {Type::Int{}}}));
  ASSERT_EQ(constrained.constrained_data->columns.size(), 1u);
  EXPECT_EQ(constrained.constrained_data->columns[0].column_name, "name");
  EXPECT_TRUE(ok(alias({AttributeId::AttributeId{depth_id}})).is_constraint);
  const auto freed = ok(call<Description>(ziruz_update_constraint_feature_attribute2, client_,
                                          AttributeId{AttributeId::AttributeId{depth_id}}, Constraint{}));
  EXPECT_EQ(freed, (Description{depth_id, "depth", {Type::Int{}}, std::nullopt}));
  EXPECT_FALSE(ok(alias({AttributeId::AttributeId{depth_id}})).is_constraint);
}

}  // namespace
}  // namespace qvo::exports
