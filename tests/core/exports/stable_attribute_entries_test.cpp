// The stable attribute and property entries end to end over TLS: a table of
// scripted answers shows the exact request each entry sends and the exact
// result buffer it hands back; a sequence against the stand-in's classes
// and features shows the entries on a server that keeps state.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/feature_classes.h"
#include "core/base/log.h"
#include "core/exports/qvo_api.h"
#include "core/network/network_error.h"
#include "core/network/wire/attributes.pb.h"
#include "core/network/wire/feature_classes.pb.h"
#include "core/network/wire/features.pb.h"
#include "tests/core/base/log_capture.h"
#include "tests/core/exports/entry_calls.h"
#include "tests/core/network/wire_test_util.h"
#include "tests/standin/stable_attribute_handlers.h"
#include "tests/standin/stable_feature_classes_service.h"
#include "tests/standin/stable_features_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::exports {
namespace {

using namespace test::entries;
using test::StandinServer;
using Reply = StandinServer::Reply;
using Level = QVO3::WebAccessLevelXfer;
using Type = QVO3::AttributeDataTypeXfer;
using PType = QVO3::PropertyDataTypeXfer;
using Kind = QVO3::FeaturePropertyKindXfer;
using Value = QVO3::ObjectAttributeValue;
using Description = QVO3::FeatureAttributeDescriptionXfer;
using PropertyDescription = QVO3::FeaturePropertyDescriptionXfer;
using Alias = QVO3::FeatureAttributeAliasXfer;
using PropertyAlias = QVO3::PropertyAliasXfer;
using Features = std::vector<QVO3::AttributesWithFeatureDataXfer>;

constexpr const char* kAttributes = "/QvoStableFeatureAttributeApi/";
constexpr const char* kProperties = "/QvoStableFeaturePropertyApi/";
// The result of an entry that hands back nothing: Ok.
const Bytes kOkVoid = {0, 0, 0, 0};

wire::FeatureAttributeDescription attribute(std::int64_t id, const std::string& name, int type) {
  wire::FeatureAttributeDescription a;
  a.set_id(id);
  a.set_name(name);
  a.set_type(static_cast<wire::AttributeDataType>(type));
  return a;
}

wire::FeaturePropertyDescription property(std::int64_t id, const std::string& name, int type, int kind) {
  wire::FeaturePropertyDescription p;
  p.set_id(id);
  p.set_name(name);
  p.set_type(static_cast<wire::PropertyDataType>(type));
  p.set_dimension(3);
  p.set_kind(static_cast<wire::FeaturePropertyKind>(kind));
  return p;
}

wire::FeatureAttributeAlias attribute_alias(std::int64_t id, const std::string& alias, int level, bool constraint) {
  wire::FeatureAttributeAlias a;
  a.set_feature_attribute_id(id);
  a.set_alias(alias);
  a.set_web_access_level(static_cast<wire::WebAccessLevel>(level));
  a.set_is_constraint(constraint);
  return a;
}

wire::FeaturePropertyAlias property_alias(std::int64_t id, const std::string& alias, int level) {
  wire::FeaturePropertyAlias a;
  a.set_feature_property_id(id);
  a.set_alias(alias);
  a.set_web_access_level(static_cast<wire::WebAccessLevel>(level));
  return a;
}

wire::FeatureAttributeValue int_value(std::int64_t attribute_id, std::int64_t value) {
  wire::FeatureAttributeValue v;
  *v.mutable_description() = attribute(attribute_id, "a", 0);
  v.mutable_value()->set_int_value(value);
  return v;
}

wire::FeatureAttributeValue time_value(std::int64_t seconds, std::int32_t nanos) {
  wire::FeatureAttributeValue v;
  *v.mutable_description() = attribute(1, "t", 6);
  v.mutable_value()->mutable_time_value()->set_seconds(seconds);
  v.mutable_value()->mutable_time_value()->set_nanos(nanos);
  return v;
}

wire::FeatureAttributeWithFeatureData feature(std::int64_t id, const std::string& name,
                                              std::vector<wire::FeatureAttributeValue> values) {
  wire::FeatureAttributeWithFeatureData f;
  f.set_feature_id(id);
  f.set_feature_name(name);
  for (auto& v : values) *f.add_feature_attribute_values() = std::move(v);
  return f;
}

QVO3::FeatureAttributeXfer int_xfer(std::int64_t attribute_id, std::int64_t value) {
  return {{attribute_id, "a", {Type::Int{}}, std::nullopt}, {Value::Integer{value}}, {}};
}

using Exchange = test::entries::Exchange<QvoStableClient>;

class StableAttributeEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    char* error = nullptr;
    client_ = qvor_stable_connect("127.0.0.1", static_cast<std::uint16_t>(server_->port()), "ada", "pw",
                                  test::Pki::shared().ca_file.c_str(), nullptr, 1, &error);
    ASSERT_NE(client_, nullptr) << (error != nullptr ? error : "");
  }
  void TearDown() override { qvor_free_qvo_stable_client(client_); }

  void run(const std::vector<Exchange>& exchanges) { run_exchanges(*server_, client_, exchanges); }

  std::unique_ptr<StandinServer> server_ = StandinServer::start();
  QvoStableClient* client_ = nullptr;
};

TEST_F(StableAttributeEntries, RequestsAndAnswers) {
  const std::string add_attribute = std::string(kAttributes) + "AddFeatureAttribute";
  const std::string rename_attribute = std::string(kAttributes) + "RenameFeatureAttribute";
  const std::string delete_attribute = std::string(kAttributes) + "DeleteFeatureAttribute";
  const std::string set_alias = std::string(kAttributes) + "CreateUpdateFeatureAttributeAlias";
  const std::string drop_alias = std::string(kAttributes) + "DeleteFeatureAttributeAlias";
  const std::string values = std::string(kAttributes) + "GetFeatureAttributeValuesOfFeatureClass";
  const std::string add_property = std::string(kProperties) + "AddFeatureProperty";
  const std::string rename_property = std::string(kProperties) + "RenameFeatureProperty";
  const std::string delete_property = std::string(kProperties) + "DeleteFeatureProperty";
  const std::string set_property_alias = std::string(kProperties) + "CreateUpdatePropertyAlias";
  const std::string drop_property_alias = std::string(kProperties) + "DeleteFeaturePropertyAlias";
  const Level pub{Level::Public{}}, priv{Level::Private{}};
  const Type float_type{Type::Float{}}, unknown_type{Type::Unknown{}};

  const QVO3::NewFeatureAttributeXfer float_n{"n", float_type, std::nullopt, ""};
  const QVO3::NewFeatureAttributeXfer unknown_n{"n", unknown_type, std::nullopt, std::nullopt};
  const QVO3::NewFeaturePropertyXfer vec_bool_n{"n", {PType::VecBool{}}, {Kind::Primitive{}}, std::nullopt};
  const QVO3::NewFeaturePropertyXfer unknown_type_n{"n", {PType::Unknown{}}, {Kind::Vertex{}}, std::nullopt};
  const QVO3::NewFeaturePropertyXfer unknown_kind_n{"n", {PType::Int{}}, {Kind::Unknown{}}, std::nullopt};

  wire::FeatureAttributeDescription constrained_without_table = attribute(9, "n", 5);
  constrained_without_table.mutable_constrained_data()->add_fields()->set_column_name("c");
  wire::FeatureAttributeValue without_description;
  without_description.mutable_value()->set_int_value(1);

  const std::int64_t seven = 7, three = 3;
  run({
      // Adding: the set message is written even when empty; Unknown is never sent.
      {"add attribute", entry(ziruz_add_feature_attribute, three, float_n), add_attribute,
       answer(attribute(9, "n_1", 1)), "08 03 12 07 0A 01 6E 10 01 22 00",
       ok_result(Description{9, "n_1", float_type, std::nullopt})},
      {"add an empty attribute", entry(ziruz_add_feature_attribute, std::int64_t{0}, QVO3::NewFeatureAttributeXfer{}),
       add_attribute, answer(attribute(9, "", 0)), "12 00", ok_result(Description{9, "", {Type::Int{}}, std::nullopt})},
      {"add attribute, answered without its constraint table (the server stored it)",
       entry(ziruz_add_feature_attribute, three, float_n), add_attribute, answer(constrained_without_table),
       "08 03 12 07 0A 01 6E 10 01 22 00", panic_result<Description>("table field is set")},
      {"add attribute of type Unknown", entry(ziruz_add_feature_attribute, three, unknown_n), add_attribute,
       answer(attribute(9, "n", 1)), std::nullopt,
       panic_result<Description>("Sending a Unknown value is not supported")},
      {"add property, VecBool crossing to wire 7", entry(ziruz_add_feature_property, three, vec_bool_n), add_property,
       answer(property(9, "n", 6, 1)), "08 03 12 07 0A 01 6E 10 07 18 01",
       ok_result(PropertyDescription{9, "n", {PType::VecFloat64{}}, 3, {Kind::Primitive{}}})},
      {"add property of type Unknown", entry(ziruz_add_feature_property, three, unknown_type_n), add_property,
       answer(property(9, "n", 0, 0)), std::nullopt,
       panic_result<PropertyDescription>("Sending a Unknown value is not supported")},
      {"add property of kind Unknown", entry(ziruz_add_feature_property, three, unknown_kind_n), add_property,
       answer(property(9, "n", 0, 0)), std::nullopt,
       panic_result<PropertyDescription>("Sending a Unknown value is not supported")},
      // Renaming: new_name is field 3 for attributes, 2 for properties.
      {"rename attribute, answered with type 9", entry(ziruz_rename_feature_attribute, seven, std::string("n")),
       rename_attribute, answer(attribute(7, "n_1", 9)), "08 07 1A 01 6E",
       ok_result(Description{7, "n_1", unknown_type, std::nullopt})},
      {"rename property", entry(ziruz_rename_feature_property, seven, std::string("n")), rename_property,
       answer(property(7, "n_1", 7, 2)), "08 07 12 01 6E",
       ok_result(PropertyDescription{7, "n_1", {PType::VecBool{}}, 3, {Kind::Unknown{}}})},
      // Aliases: the access level is read strictly.
      {"attribute alias", entry(ziruz_create_update_feature_attribute_alias, seven, std::string("abc"), priv, true),
       set_alias, answer(attribute_alias(7, "abc", 2, true)), "0A 0B 08 07 12 03 61 62 63 18 02 20 01",
       ok_result(Alias{7, "abc", priv, true})},
      {"empty attribute alias",
       entry(ziruz_create_update_feature_attribute_alias, std::int64_t{0}, std::string(), pub, false), set_alias,
       answer(wire::FeatureAttributeAlias()), "0A 00", ok_result(Alias{0, "", pub, false})},
      {"attribute alias of level 3",
       entry(ziruz_create_update_feature_attribute_alias, seven, std::string("abc"), priv, true), set_alias,
       answer(attribute_alias(7, "abc", 3, true)), "0A 0B 08 07 12 03 61 62 63 18 02 20 01",
       panic_result<Alias>("Bad value")},
      {"attribute alias of level -1",
       entry(ziruz_create_update_feature_attribute_alias, seven, std::string("abc"), priv, true), set_alias,
       answer(attribute_alias(7, "abc", -1, true)), "0A 0B 08 07 12 03 61 62 63 18 02 20 01",
       panic_result<Alias>("Bad value")},
      {"property alias", entry(ziruz_create_update_feature_property_alias, seven, std::string("abc"), priv),
       set_property_alias, answer(property_alias(7, "abc", 2)), "0A 09 08 07 12 03 61 62 63 18 02",
       ok_result(PropertyAlias{7, "abc", priv})},
      {"property alias of level 3", entry(ziruz_create_update_feature_property_alias, seven, std::string("abc"), priv),
       set_property_alias, answer(property_alias(7, "abc", 3)), "0A 09 08 07 12 03 61 62 63 18 02",
       panic_result<PropertyAlias>("Bad value")},
      {"drop attribute alias", entry(ziruz_drop_feature_attribute_alias, seven, true), drop_alias, answer(wire::Void()),
       "08 07 10 01", kOkVoid},
      {"drop attribute alias answered without a message", entry(ziruz_drop_feature_attribute_alias, seven, false),
       drop_alias, Reply{}, "08 07", internal_result<void>("Missing response message.")},
      {"drop property alias", entry(ziruz_drop_feature_property_alias, seven), drop_property_alias,
       answer(wire::Void()), "08 07", kOkVoid},
      // Deleting.
      {"delete attribute", entry(ziruz_delete_feature_attribute, seven), delete_attribute, answer(wire::Void()),
       "08 07", kOkVoid},
      {"delete property answered without a message", entry(ziruz_delete_feature_property, seven), delete_property,
       Reply{}, "08 07", internal_result<void>("Missing response message.")},
      {"delete property", entry(ziruz_delete_feature_property, std::int64_t{-1}), delete_property, answer(wire::Void()),
       "08 FF FF FF FF FF FF FF FF FF 01", kOkVoid},
      // Values of a class: joined by feature, features in first-arrival order.
      {"values, feature 5 in two messages around feature 4",
       entry(ziruz_get_feature_attribute_values_of_feature_class, three), values,
       stream_of(std::vector{feature(5, "A", {int_value(1, 10)}), feature(4, "B", {int_value(1, 20)}),
                             feature(5, "A2", {int_value(2, 30), int_value(1, 40)})}),
       "08 03",
       ok_result(
           Features{{5, "A2", {int_xfer(1, 10), int_xfer(2, 30), int_xfer(1, 40)}}, {4, "B", {int_xfer(1, 20)}}})},
      {"values of an empty stream", entry(ziruz_get_feature_attribute_values_of_feature_class, std::int64_t{0}), values,
       Reply{}, "", ok_result(Features{})},
      {"values at a leap second", entry(ziruz_get_feature_attribute_values_of_feature_class, three), values,
       stream_of(std::vector{feature(5, "A", {time_value(59, 1'500'000'000)})}), "08 03",
       ok_result(
           Features{{5, "A", {{{1, "t", {Type::TimeStamp{}}, std::nullopt}, {Value::TimeStamp{{60'500}}}, {}}}}})},
      {"values at second 60 plus 1.5 s", entry(ziruz_get_feature_attribute_values_of_feature_class, three), values,
       stream_of(std::vector{feature(5, "A", {int_value(1, 1)}), feature(5, "A", {time_value(60, 1'500'000'000)})}),
       "08 03", panic_result<Features>("we send correct time values")},
      {"values with negative nanoseconds", entry(ziruz_get_feature_attribute_values_of_feature_class, three), values,
       stream_of(std::vector{feature(5, "A", {time_value(0, -1)})}), "08 03",
       panic_result<Features>("we send correct time values")},
      {"values without a description", entry(ziruz_get_feature_attribute_values_of_feature_class, three), values,
       stream_of(std::vector{feature(5, "A", {int_value(1, 1), without_description})}), "08 03",
       panic_result<Features>("description field is set")},
      {"the client still works", entry(ziruz_delete_feature_attribute, seven), delete_attribute, answer(wire::Void()),
       "08 07", kOkVoid},
  });
}

TEST_F(StableAttributeEntries, ServerErrorsKeepTheirKind) {
  server_->script(std::string(kAttributes) + "DeleteFeatureAttribute",
                  Reply::error(net::into_status(net::NetworkError(net::NetworkErrorKind::AttributeNotFound),
                                                "Feature attribute 7 not found")));
  const auto deleted = call<void>(ziruz_delete_feature_attribute, client_, std::int64_t{7});
  EXPECT_EQ(err(deleted).message, "Feature attribute 7 not found");
  EXPECT_EQ(err(deleted).error_kind.value.index(), 18u);  // AttributeNotFound
  server_->script(std::string(kProperties) + "DeleteFeatureProperty", answer(wire::Void()));
  EXPECT_TRUE(call<void>(ziruz_delete_feature_property, client_, std::int64_t{7}).is_ok());
}

// Unknown codes in answers: one WARN each. Refused answers to changes the
// server made: a WARN naming the stored id, never its name or alias.
TEST_F(StableAttributeEntries, WarningsNameCodesAndStoredIdsOnly) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("warn"), sink, false));
  server_->script(std::string(kAttributes) + "RenameFeatureAttribute", answer(attribute(7, "n_1", 9)));
  EXPECT_TRUE(call<Description>(ziruz_rename_feature_attribute, client_, std::int64_t{7}, std::string("n")).is_ok());
  auto lines = sink->untimed();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Unknown enum variant for AttributeDataTypeXfer"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("value=9"), std::string::npos) << lines[0];

  server_->script(std::string(kAttributes) + "CreateUpdateFeatureAttributeAlias",
                  answer(attribute_alias(41, "secret words", 3, false)));
  const auto alias = call<Alias>(ziruz_create_update_feature_attribute_alias, client_, std::int64_t{41},
                                 std::string("secret words"), Level{Level::Partner{}}, false);
  EXPECT_EQ(err(alias).message, "Panic: 'Bad value'");
  lines = sink->untimed();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("The server made the change, but its answer was refused"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("id=41"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].find("secret"), std::string::npos) << lines[1];
}

// The same entries on a server that keeps the classes and features.
TEST_F(StableAttributeEntries, SequenceOnTheStandInsClassesAndFeatures) {
  test::StableFeatureClassesService classes;
  test::StableFeaturesService features;
  classes.install(*server_);
  test::install_stable_attributes(*server_, classes, features);
  wire::CreateFeatureClassRequest create;
  create.set_name("Wells");
  create.set_owner_id(1);
  create.set_srs(1);
  create.add_feature_attributes()->set_name("n");
  auto* taken = create.add_feature_properties();
  taken->set_name("n");
  taken->set_type(wire::Int);
  const std::int64_t fc = classes.create_feature_class(create).id();
  const std::int64_t n_id = classes.feature_class(fc)->feature_attribute_descriptions(0).id();

  auto layer = std::make_shared<log::testing::RecordingLayer>();
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("info"), sink, false, layer));

  const auto added =
      ok(call<Description>(ziruz_add_feature_attribute, client_, fc,
                           QVO3::NewFeatureAttributeXfer{"depth", {Type::Float{}}, std::nullopt, std::nullopt}));
  EXPECT_EQ(added.name, "depth");
  const auto added_property = ok(call<PropertyDescription>(
      ziruz_add_feature_property, client_, fc,
      QVO3::NewFeaturePropertyXfer{"normals", {PType::VecFloat64{}}, {Kind::Vertex{}}, std::nullopt}));
  EXPECT_EQ(added_property,
            (PropertyDescription{added_property.id, "normals", {PType::VecFloat64{}}, 3, {Kind::Vertex{}}}));

  // "n" is taken in both lists: the server stores "n_1".
  EXPECT_EQ(ok(call<Description>(ziruz_rename_feature_attribute, client_, added.id, std::string("n"))),
            (Description{added.id, "n_1", {Type::Float{}}, std::nullopt}));
  EXPECT_EQ(
      ok(call<PropertyDescription>(ziruz_rename_feature_property, client_, added_property.id, std::string("n"))).name,
      "n_1");

  const Level partner{Level::Partner{}};
  EXPECT_EQ(ok(call<Alias>(ziruz_create_update_feature_attribute_alias, client_, added.id,
                           std::string("Tiefe unter Gelände"), partner, false)),
            (Alias{added.id, "Tiefe unter Gelände", partner, false}));
  EXPECT_EQ(ok(call<PropertyAlias>(ziruz_create_update_feature_property_alias, client_, added_property.id,
                                   std::string("Normalen"), partner)),
            (PropertyAlias{added_property.id, "Normalen", partner}));
  ok(call<void>(ziruz_drop_feature_attribute_alias, client_, added.id, false));
  ok(call<void>(ziruz_drop_feature_property_alias, client_, added_property.id));
  const auto dropped_twice = call<void>(ziruz_drop_feature_attribute_alias, client_, added.id, false);
  EXPECT_EQ(err(dropped_twice).error_kind.value.index(), 18u);  // AttributeNotFound

  // The stand-in sends each value in its own message: one feature, two
  // messages, one element.
  wire::FeatureAttributeValue depth_value;
  *depth_value.mutable_description() = attribute(added.id, "n_1", 1);
  depth_value.mutable_value()->set_float_value(12.5);
  const auto top = features.add_feature(fc, "Top", {int_value(n_id, 4), depth_value});
  const auto read = ok(call<Features>(ziruz_get_feature_attribute_values_of_feature_class, client_, fc));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].feature_id, top);
  EXPECT_EQ(read[0].feature_name, "Top");
  ASSERT_EQ(read[0].feature_attribute_values.size(), 2u);
  EXPECT_EQ(read[0].feature_attribute_values[0].value, (Value{Value::Integer{4}}));
  EXPECT_EQ(read[0].feature_attribute_values[1].value, (Value{Value::Float{12.5}}));

  ok(call<void>(ziruz_delete_feature_attribute, client_, added.id));
  ok(call<void>(ziruz_delete_feature_property, client_, added_property.id));
  const auto stored = *classes.feature_class(fc);
  ASSERT_EQ(stored.feature_attribute_descriptions_size(), 1);
  EXPECT_EQ(stored.feature_attribute_descriptions(0).name(), "n");
  ASSERT_EQ(stored.feature_property_descriptions_size(), 1);
  EXPECT_EQ(stored.feature_property_descriptions(0).name(), "n");
  EXPECT_EQ(err(call<void>(ziruz_delete_feature_attribute, client_, added.id)).error_kind.value.index(), 18u);

  // Each operation opened its span, with no fields; nothing logged names an
  // attribute, a property or an alias.
  std::vector<std::string> names;
  for (const auto& span : layer->ended()) {
    if (span.target != "qvo3_api::stable_api") continue;
    names.push_back(span.name);
    EXPECT_TRUE(span.fields.empty()) << span.name;
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"add_feature_attribute", "add_feature_property", "rename_feature_attribute",
                                      "rename_feature_property", "create_update_feature_attribute_alias",
                                      "create_update_feature_property_alias", "drop_feature_attribute_alias",
                                      "drop_feature_property_alias", "drop_feature_attribute_alias",
                                      "get_feature_attribute_values_of_feature_class", "delete_feature_attribute",
                                      "delete_feature_property", "delete_feature_attribute"}));
  for (const auto& line : sink->lines()) {
    for (const char* text : {"depth", "normals", "Tiefe", "Normalen", "n_1"}) {
      EXPECT_EQ(line.find(text), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace qvo::exports
