// The stable feature-class and data-table operations against the stand-in
// server: what goes on the wire, what comes back converted, and the answers
// that are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/client/connect.h"
#include "core/base/conversion_fault.h"
#include "core/client/feature_class_records.h"
#include "core/client/qvo_stable_client.h"
#include "core/network/network_error.h"
#include "core/network/wire/services.pb.h"
#include "tests/standin/stable_feature_classes_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::client {
namespace {

using records::enumeration_at;
using test::StableFeatureClassesService;
using test::StandinServer;
using Reply = StandinServer::Reply;
using Value = QVO3::DataTableValueXfer;
using Tag = QVO3::FeatureClassTagXfer;

template <class E, class V>
E make(V variant) {
  E e;
  e.value = variant;
  return e;
}

class StableFeatureClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.install(*server_);
    client_.emplace(test::connect_stable_client(*server_));
  }

  Outcome<QVO3::FeatureClassDescriptionXfer> create(QVO3::FeatureTypeXfer type, std::vector<Tag> tags) {
    QVO3::SubFeatureDefinitionXfer line;
    line.name = "position line";
    line.feature_type = make<QVO3::FeatureTypeXfer>(QVO3::FeatureTypeXfer::MultiLine{});
    line.is_position_line = true;
    QVO3::NewFeatureAttributeXfer a1;
    a1.name = "b";
    a1.dtype = make<QVO3::AttributeDataTypeXfer>(QVO3::AttributeDataTypeXfer::TimeStamp{});
    QVO3::NewFeatureAttributeXfer a2 = a1;
    a2.name = "a";
    a2.sub_feature_kind = "position line";
    QVO3::NewFeaturePropertyXfer p;
    p.name = "flags";
    p.dtype = make<QVO3::PropertyDataTypeXfer>(QVO3::PropertyDataTypeXfer::VecBool{});
    p.kind = make<QVO3::FeaturePropertyKindXfer>(QVO3::FeaturePropertyKindXfer::Primitive{});
    return client_->create_feature_class("Profiles", 1, 7, type, {a1, a2}, {p}, 1, std::move(tags), {line});
  }

  StableFeatureClassesService service_;
  std::unique_ptr<StandinServer> server_ = StandinServer::start();
  std::optional<QvoStableClient> client_;
};

TEST_F(StableFeatureClasses, CreationSendsEveryPartInTheCallersOrder) {
  const auto created =
      create(make<QVO3::FeatureTypeXfer>(QVO3::FeatureTypeXfer::Segy3D{}),
             {make<Tag>(Tag::SHPCollection{}), make<Tag>(Tag::TexturedGeometry{}), make<Tag>(Tag::SHPCollection{})});
  ASSERT_TRUE(created) << created.error().message();
  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/QvoStableFeatureClassApi/CreateFeatureClass");
  const auto sent = StandinServer::parse<wire::CreateFeatureClassRequest>(requests[0].messages.at(0));
  EXPECT_EQ(sent.feature_type(), wire::FeatureType_Segy3d);
  EXPECT_EQ(std::vector<int>(sent.tags().begin(), sent.tags().end()), (std::vector<int>{5, 3, 5}));
  ASSERT_EQ(sent.feature_attributes_size(), 2);
  EXPECT_EQ(sent.feature_attributes(0).name(), "b");
  EXPECT_FALSE(sent.feature_attributes(0).has_sub_feature_kind());
  EXPECT_EQ(sent.feature_attributes(1).sub_feature_kind(), "position line");
  EXPECT_EQ(sent.feature_properties(0).type(), wire::VecBool);  // wire 7, bridge index 6
  EXPECT_EQ(sent.subfeatures(0).feature_type(), wire::FeatureType_MultiLine);
  EXPECT_EQ(sent.coordinatesystem(), 7);

  // The description comes back with the sub-feature's attribute under its
  // kind and the property type in bridge numbering.
  EXPECT_EQ(created->sub_feature_attributes.at(0).sub_feature_kind, "position line");
  EXPECT_EQ(created->simplex_properties.at(0).dtype.value.index(), 6u);
  EXPECT_EQ(created->sub_feature_kinds.at(0).name, "position line");
}

TEST_F(StableFeatureClasses, AValueThatCannotBeSentEndsTheOperationBeforeSending) {
  EXPECT_THROW(create(make<QVO3::FeatureTypeXfer>(QVO3::FeatureTypeXfer::Tin{}),
                      {make<Tag>(Tag::TexturedGeometry{}), make<Tag>(Tag::SHPCollection{}), make<Tag>(Tag::Unknown{})}),
               ConversionFault);
  QVO3::DataTableColumnValueXfer key;
  key.column.column_type = make<QVO3::DbPropertyDataTypeXfer>(QVO3::DbPropertyDataTypeXfer::Unknown{});
  EXPECT_THROW(client_->delete_record({"t", "s"}, key), ConversionFault);
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(StableFeatureClasses, AFailingStreamGivesItsStatusAndNoPartialList) {
  ASSERT_TRUE(create(make<QVO3::FeatureTypeXfer>(QVO3::FeatureTypeXfer::Tin{}), {}));
  auto item = service_.list_feature_classes().at(0);
  Reply reply;
  reply.messages = {StandinServer::bytes(item), StandinServer::bytes(item)};
  reply.status = net::into_status(net::NetworkError(net::NetworkErrorKind::AccessDenied), "no more for you");
  server_->script("/QvoStableFeatureClassApi/GetFeatureClassDescriptions", reply);
  const auto listed = client_->list_feature_classes();
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "no more for you");
  ASSERT_TRUE(listed.error().status());
  EXPECT_EQ(listed.error().status()->code, net::StatusCode::PermissionDenied);

  // An empty stream is an empty list.
  server_->script("/QvoStableFeatureClassApi/GetFeatureClassDescriptions", Reply{});
  const auto empty = client_->list_feature_classes();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(StableFeatureClasses, ResetRefusesAnAliasWithAnUnknownAccessLevel) {
  ASSERT_TRUE(create(make<QVO3::FeatureTypeXfer>(QVO3::FeatureTypeXfer::Tin{}), {}));
  auto data = service_.reset_full_model().at(0);
  data.mutable_attribute_aliases(0)->set_web_access_level(static_cast<wire::WebAccessLevel>(3));
  server_->script("/QvoStableFeatureClassApi/ResetFullModel", Reply::message(StandinServer::bytes(data)));
  try {
    static_cast<void>(client_->reset_full_model());
    FAIL() << "no fault";
  } catch (const ConversionFault& fault) {
    EXPECT_STREQ(fault.what(), "Bad value");
  }
}

TEST_F(StableFeatureClasses, NullCellsTravelAsAnEmptyValue) {
  service_.add_table("s", "t", {{"id", wire::DbInt}, {"note", wire::DbString}});
  QVO3::DataTableColumnValueXfer id{{"id", make<QVO3::DbPropertyDataTypeXfer>(QVO3::DbPropertyDataTypeXfer::Int{})},
                                    make<Value>(Value::Int{-5})};
  QVO3::DataTableColumnValueXfer note{
      {"note", make<QVO3::DbPropertyDataTypeXfer>(QVO3::DbPropertyDataTypeXfer::String{})}, make<Value>(Value::Null{})};
  ASSERT_TRUE(client_->insert_record({"t", "s"}, {note, id}));
  const auto requests = server_->wait_for_requests(1);
  const auto sent = StandinServer::parse<wire::InsertRecordRequest>(requests.at(0).messages.at(0));
  ASSERT_EQ(sent.values_size(), 2);
  EXPECT_EQ(sent.values(0).column().column_name(), "note");  // the caller's order
  EXPECT_TRUE(sent.values(0).has_value());
  EXPECT_EQ(sent.values(0).value().value_case(), wire::DataTableValue::VALUE_NOT_SET);
  EXPECT_EQ(sent.values(1).value().int_(), -5);

  const auto table = client_->get_table_values({"t", "s"}, {});
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->values, (std::vector{make<Value>(Value::Int{-5}), make<Value>(Value::Null{})}));
}

TEST_F(StableFeatureClasses, ColumnTypesTheClientDoesNotKnowAreRead) {
  wire::DataTable answer;
  answer.mutable_table()->set_table_name("t");
  answer.mutable_primary_key_column()->set_column_name("id");
  answer.mutable_primary_key_column()->set_column_type(static_cast<wire::DbPropertyDataType>(7));
  server_->script("/QvoStableDataTableApi/GetTableValues", Reply::message(StandinServer::bytes(answer)));
  const auto table = client_->get_table_values({"t", "s"}, {});
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->primary_key_column.column_type.value.index(), 5u);  // Unknown

  answer.clear_primary_key_column();
  server_->script("/QvoStableDataTableApi/GetTableValues", Reply::message(StandinServer::bytes(answer)));
  try {
    static_cast<void>(client_->get_table_values({"t", "s"}, {}));
    FAIL() << "no fault";
  } catch (const ConversionFault& fault) {
    EXPECT_STREQ(fault.what(), "primary_key_column field is set");
  }
}

TEST(StableFeatureClassRecords, EnumerationCodes) {
  EXPECT_EQ(records::property_data_type_from_wire(6).value.index(), 7u);  // VecFloat64
  EXPECT_EQ(records::property_data_type_from_wire(7).value.index(), 6u);  // VecBool
  EXPECT_EQ(records::property_data_type_from_wire(11).value.index(), 10u);
  EXPECT_EQ(records::feature_type_from_wire(-1).value.index(), 11u);
  EXPECT_EQ(records::feature_class_tag_from_wire(4).value.index(), 2u);
  EXPECT_EQ(records::access_level_from_wire(4).value.index(), 3u);  // Admin
  EXPECT_EQ(records::access_level_from_wire(3).value.index(), 4u);  // Unknown
  EXPECT_EQ(records::db_property_data_type_from_wire(3).value.index(), 3u);
  EXPECT_EQ(records::db_property_data_type_from_wire(-1).value.index(), 5u);
  EXPECT_EQ(records::db_property_data_type_to_wire(enumeration_at<QVO3::DbPropertyDataTypeXfer>(4)), wire::DbFloat32);
  EXPECT_THROW(records::web_access_level_from_wire(-1), ConversionFault);
}

}  // namespace
}  // namespace qvo::client
