// Feature classes, attribute and property definitions, aliases, features and
// locks: byte-exact encodings, what a decoder keeps and refuses, value-name
// lookups, and a few calls of their services against the stand-in server.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include "core/network/call_layer.h"
#include "core/network/wire/attributes.pb.h"
#include "core/network/wire/feature_classes.pb.h"
#include "core/network/wire/features.pb.h"
#include "core/network/wire/locks.pb.h"
#include "core/network/wire/stubs/qvo_feature_class_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_feature_class_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_lock_api.stubs.h"
#include "core/network/wire_check.h"
#include "tests/core/network/wire_test_util.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::wire {
namespace {

using test::DecodeFailureCase;
using test::EncodingCase;
using test::expect_decode_failures;
using test::expect_encodings;
using test::hex;
using test::make;
using test::unhex;

const std::vector<EncodingCase>& encoding_cases() {
  static const std::vector<EncodingCase> cases = {
      // Feature classes.
      {"delete class id is field 2", make<DeleteFeatureClassRequest>([](auto& r) { r.set_feature_class_id(7); }),
       "10 07"},
      {"delete class id 0", make<DeleteFeatureClassRequest>([](auto& r) { r.set_feature_class_id(0); }), ""},
      {"negative id is a ten-byte varint", make<DeleteFeatureClassRequest>([](auto& r) { r.set_feature_class_id(-1); }),
       "10 FF FF FF FF FF FF FF FF FF 01"},
      {"get class id is field 1", make<GetFeatureClassDescriptionRequest>([](auto& r) { r.set_feature_class_id(7); }),
       "08 07"},
      {"create class with only an owner", make<CreateFeatureClassRequest>([](auto& r) { r.set_owner_id(3); }), "40 03"},
      {"change tags", make<ChangeFeatureClassTagRequest>([](auto& r) {
         r.set_feature_class_id(1);
         r.add_new_tags(TexturedGeometry);
         r.add_new_tags(SHPCollection);
       }),
       "10 01 22 02 03 05"},
      {"change to no tags", make<ChangeFeatureClassTagRequest>([](auto& r) { r.set_feature_class_id(1); }), "10 01"},
      {"snapshot of class 0 names it", make<CreateFeatureClassSnapshotRequest>([](auto& r) { r.set_fc_id(0); }),
       "10 00"},
      {"snapshot without a class", make<CreateFeatureClassSnapshotRequest>([](auto&) {}), ""},
      {"reset full model", make<ResetFullModelRequest>([](auto&) {}), ""},

      // Attribute and property definitions and aliases.
      {"rename attribute: name is field 3", make<RenameFeatureAttributeRequest>([](auto& r) {
         r.set_feature_attribute_id(5);
         r.set_new_name("ab");
       }),
       "08 05 1A 02 61 62"},
      {"rename property: name is field 2", make<RenameFeaturePropertyRequest>([](auto& r) {
         r.set_feature_property_id(5);
         r.set_new_name("ab");
       }),
       "08 05 12 02 61 62"},
      {"list aliases id is field 2", make<ListAliasesRequest>([](auto& r) { r.set_feature_class_id(9); }), "10 09"},
      {"delete property alias id is field 1",
       make<DeleteFeaturePropertyAliasRequest>([](auto& r) { r.set_feature_property_id(9); }), "08 09"},
      {"delete constraint alias", make<DeleteFeatureAttributeAliasRequest>([](auto& r) {
         r.set_feature_attribute_id(5);
         r.set_is_constraint(true);
       }),
       "08 05 10 01"},
      {"delete plain alias", make<DeleteFeatureAttributeAliasRequest>([](auto& r) {
         r.set_feature_attribute_id(5);
         r.set_is_constraint(false);
       }),
       "08 05"},
      {"alias request without identifier", make<AttributeAliasIdRequest>([](auto& r) { r.set_is_constrained(true); }),
       "18 01"},
      {"empty sub-feature kind is sent", make<NewFeatureAttribute>([](auto& r) { r.set_sub_feature_kind(""); }),
       "22 00"},
      {"no sub-feature kind", make<NewFeatureAttribute>([](auto&) {}), ""},
      {"resolve by owner only", make<ResolveFeatureAttributeByNameRequest>([](auto& r) { r.set_owner("a"); }),
       "12 01 61"},
      {"largest dimension", make<FeaturePropertyDescription>([](auto& r) { r.set_dimension(~0ull); }),
       "20 FF FF FF FF FF FF FF FF FF 01"},

      // Features and attribute values.
      {"delete feature", make<DeleteFeatureRequest>([](auto& r) { r.set_feature_id(5); }), "08 05"},
      {"delete feature 0", make<DeleteFeatureRequest>([](auto& r) { r.set_feature_id(0); }), ""},
      {"versions of a feature: id is field 2",
       make<ListVersionedFeatureAttributeValuesForFeatureRequest>([](auto& r) { r.set_feature_id(5); }), "10 05"},
      {"versions of feature 0",
       make<ListVersionedFeatureAttributeValuesForFeatureRequest>([](auto& r) { r.set_feature_id(0); }), ""},
      {"metadata ids packed in field 2", make<GetAdditionalMetadataForFeaturesRequest>([](auto& r) {
         r.add_feature_ids(1);
         r.add_feature_ids(2);
       }),
       "12 02 01 02"},
      {"value without member is an empty record", make<FeatureAttribute>([](auto& r) { r.mutable_value(); }), "1A 00"},
      {"values at commit 0", make<GetFeatureAttributeValuesRequest>([](auto& r) {
         r.set_feature_id(7);
         r.set_commit_id(0);
       }),
       "08 07 10 00"},
      {"latest values", make<GetFeatureAttributeValuesRequest>([](auto& r) { r.set_feature_id(7); }), "08 07"},
      {"rename one feature", make<UpdateFeatureAttributeValueRequest>([](auto& r) {
         r.set_feature_id(5);
         r.set_feature_name("a");
       }),
       "10 05 22 01 61"},

      // Locks.
      {"release lock", make<ReleaseLockRequest>([](auto& r) { r.set_lock("ab"); }), "0A 02 61 62"},
      {"release empty lock text", make<ReleaseLockRequest>([](auto&) {}), ""},
      {"lock with zero safe area", make<AcquireLockRequest>([](auto& r) {
         r.set_feature_id(1);
         r.set_safe_area_width(0.0);
       }),
       "08 01 19 00 00 00 00 00 00 00 00"},
      {"lock without safe area", make<AcquireLockRequest>([](auto& r) { r.set_feature_id(1); }), "08 01"},
      {"free lock state is not written", make<LockInfo>([](auto& r) { r.set_lock_state(Free); }), ""},
  };
  return cases;
}

TEST(WireFeatures, EncodeExactlyAndReadBack) { expect_encodings(encoding_cases()); }

TEST(WireFeatures, TagListsKeepNumbersOrderAndDuplicates) {
  FeatureClassDescription description;
  ASSERT_TRUE(description.ParseFromString(unhex("4A 03 00 04 04")));
  ASSERT_EQ(description.tags_size(), 3);
  EXPECT_EQ(description.tags(0), Default);
  EXPECT_EQ(static_cast<int>(description.tags(1)), 4);
  EXPECT_EQ(static_cast<int>(description.tags(2)), 4);
  EXPECT_EQ(hex(description.SerializeAsString()), "4A 03 00 04 04");

  // The short description numbers its tags 7, not 9.
  SimpleFeatureClassDescription simple;
  ASSERT_TRUE(simple.ParseFromString(unhex("3A 01 05")));
  ASSERT_EQ(simple.tags_size(), 1);
  EXPECT_EQ(simple.tags(0), SHPCollection);
}

TEST(WireFeatures, UnnamedEnumerationNumbersAreKept) {
  FeatureAttributeDescription attribute;
  ASSERT_TRUE(attribute.ParseFromString(unhex("18 09")));
  EXPECT_EQ(static_cast<int>(attribute.type()), 9);
  EXPECT_EQ(hex(attribute.SerializeAsString()), "18 09");

  FeatureDescription feature;
  ASSERT_TRUE(feature.ParseFromString(unhex("30 03")));
  EXPECT_EQ(static_cast<int>(feature.lock_state()), 3);
  EXPECT_EQ(hex(feature.SerializeAsString()), "30 03");
}

TEST(WireFeatures, ReadsWhatTheServerSends) {
  FeaturePropertyDescription property;
  ASSERT_TRUE(property.ParseFromString(unhex("20 FF FF FF FF FF FF FF FF FF 01")));
  EXPECT_EQ(property.dimension(), 18446744073709551615ull);

  LockInfo lock;
  ASSERT_TRUE(lock.ParseFromString(unhex("0A 01 61")));
  EXPECT_EQ(lock.lock_state(), Free);
  EXPECT_FALSE(lock.has_created_at());

  // The oneof member read last wins.
  UpdateFeatureAttributeValueRequest update;
  ASSERT_TRUE(update.ParseFromString(unhex("1A 00 22 01 61")));
  EXPECT_EQ(update.value_case(), UpdateFeatureAttributeValueRequest::kFeatureName);
  ASSERT_TRUE(update.ParseFromString(unhex("22 01 61 1A 00")));
  EXPECT_EQ(update.value_case(), UpdateFeatureAttributeValueRequest::kFeatureAttributeValue);
}

TEST(WireFeatures, DecodingFailuresNameTheField) {
  const std::vector<DecodeFailureCase> cases = {
      {"user id delimited", VersionedFeatureAttributeValue::descriptor(), "22 00",
       "VersionedFeatureAttributeValue.editing_user_id: invalid wire type: LengthDelimited (expected Varint)"},
      {"class type delimited", FeatureClassDescription::descriptor(), "1A 00",
       "FeatureClassDescription.r#type: invalid wire type: LengthDelimited (expected Varint)"},
      {"attribute type inside a class", FeatureClassDescription::descriptor(), "3A 02 1A 00",
       "FeatureAttributeDescription.r#type: FeatureClassDescription.feature_attribute_descriptions: "
       "invalid wire type: LengthDelimited (expected Varint)"},
      {"property type inside a class", FeatureClassDescription::descriptor(), "42 02 1A 00",
       "FeaturePropertyDescription.r#type: FeatureClassDescription.feature_property_descriptions: "
       "invalid wire type: LengthDelimited (expected Varint)"},
      {"feature box as varint", FeatureWithAttributes::descriptor(), "0A 02 20 00",
       "FeatureDescription.r#box: FeatureWithAttributes.feature_description: "
       "invalid wire type: Varint (expected LengthDelimited)"},
      {"feature name in the oneof as varint", UpdateFeatureAttributeValueRequest::descriptor(), "20 01",
       "UpdateFeatureAttributeValueRequest.value: invalid wire type: Varint (expected LengthDelimited)"},
      {"lock text not UTF-8", LockInfo::descriptor(), "0A 01 FF",
       "LockInfo.lock: invalid string value: data is not UTF-8 encoded"},
  };
  expect_decode_failures(cases);
}

struct NameCase {
  const google::protobuf::EnumDescriptor* type;
  const char* text;
  std::optional<int> number;
};

TEST(WireFeatures, ValueNamesMatchWholeAndExactly) {
  const NameCase cases[] = {
      {FeatureClassTag_descriptor(), "SHPCollection", 5},
      {FeatureClassTag_descriptor(), "ShpCollection", std::nullopt},
      {FeatureClassTag_descriptor(), "", std::nullopt},
      {FeatureType_descriptor(), "FeatureType_Segy3d", 10},
      {FeatureType_descriptor(), "Segy3d", std::nullopt},
      {FeaturePropertyKind_descriptor(), "FeaturePropertyKind_Primitive", 1},
      {FeaturePropertyKind_descriptor(), "Primitive", std::nullopt},
      {PropertyDataType_descriptor(), "Timestamp", 9},
      {PropertyDataType_descriptor(), "TimeStamp", std::nullopt},
      {FeatureLockState_descriptor(), "Full", 2},
      {FeatureLockState_descriptor(), "FULL", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type->name()) + " \"" + c.text + "\"");
    const auto* value = c.type->FindValueByName(c.text);
    EXPECT_EQ(value ? std::optional<int>(value->number()) : std::nullopt, c.number);
  }
}

// The services over a real connection: listings are collected whole or not
// at all, and a malformed answer fails with the field it broke on.
class FeatureServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = test::StandinServer::start();
    layer_ = std::make_unique<net::CallLayer>(test::make_test_channel(*server_));
  }

  std::unique_ptr<test::StandinServer> server_;
  std::unique_ptr<net::CallLayer> layer_;
};

TEST_F(FeatureServicesTest, ListingEndedByAStatusGivesOnlyTheFailure) {
  SimpleFeatureClassDescriptionWithFeatureCount item;
  item.set_feature_count(2);
  test::StandinServer::Reply reply;
  reply.messages = {item.SerializeAsString(), item.SerializeAsString()};
  reply.status = net::make_status(net::StatusCode::NotFound, "gone");
  server_->script("/QvoStableFeatureClassApi/GetFeatureClassDescriptions", reply);

  auto listed = net::QvoStableFeatureClassApiClient(*layer_).get_feature_class_descriptions(Void{}).collect();
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().code, net::StatusCode::NotFound);
  EXPECT_EQ(listed.error().message, "gone");
}

TEST_F(FeatureServicesTest, FeatureWithoutLocksListsNone) {
  server_->script("/QvoStableLockApi/GetLockInfos", {});
  GetLockInfosRequest request;
  request.set_feature_id(5);
  auto locks = net::QvoStableLockApiClient(*layer_).get_lock_infos(request).collect();
  ASSERT_TRUE(locks) << locks.error().message;
  EXPECT_TRUE(locks->empty());

  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/QvoStableLockApi/GetLockInfos");
  ASSERT_EQ(requests[0].messages.size(), 1u);
  EXPECT_EQ(hex(requests[0].messages[0]), "08 05");
}

TEST_F(FeatureServicesTest, MalformedClassDescriptionNamesTheField) {
  server_->script("/QvoFeatureClassApi/get_fc_description_of_feature",
                  test::StandinServer::Reply::message(unhex("1A 00")));
  GetFcDescriptionOfFeatureRequest request;
  request.set_feature_id(3);
  auto answer = net::QvoFeatureClassApiClient(*layer_).get_fc_description_of_feature(request);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, net::StatusCode::Internal);
  EXPECT_EQ(answer.error().message,
            "failed to decode Protobuf message: FeatureClassDescription.r#type: "
            "invalid wire type: LengthDelimited (expected Varint)");
}

}  // namespace
}  // namespace qvo::wire
