// Byte-exact encodings of the user, rights, web-user, commit, task and
// level-of-detail records, how they read back, and the marking of every
// password field as a secret.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "core/network/wire/commits.pb.h"
#include "core/network/wire/options.pb.h"
#include "core/network/wire/stubs/qvo_web.stubs.h"
#include "core/network/wire/users.pb.h"
#include "core/network/wire_check.h"
#include "tests/core/network/wire_test_util.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::wire {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using test::EncodingCase;
using test::expect_encodings;
using test::hex;
using test::make;
using test::unhex;

// Most requests leave number 1 free; the rows pin the numbers that do travel.
const std::vector<EncodingCase>& encoding_cases() {
  static const std::vector<EncodingCase> cases = {
      {"drop user", make<DropUserRequest>([](auto& r) { r.set_user_to_drop(3); }), "10 03"},
      {"negative user id is a ten-byte varint", make<DropUserRequest>([](auto& r) { r.set_user_to_drop(-1); }),
       "10 FF FF FF FF FF FF FF FF FF 01"},
      {"drop user keeping data", make<DropUserKeepDataRequest>([](auto& r) {
         r.set_user_to_drop(1);
         r.set_user_to_inherit(2);
       }),
       "10 01 18 02"},
      {"create user", make<CreateUserRequest>([](auto& r) {
         r.set_new_user_name("u");
         r.set_initial_password("p");
         r.set_initial_right(Admin);
       }),
       "12 01 75 1A 01 70 20 04"},
      {"own password", make<ChangeUserPasswordRequest>([](auto& r) { r.set_new_password("p"); }), "12 01 70"},
      {"password as admin", make<ChangeUserPasswordAsAdminRequest>([](auto& r) {
         r.set_user_id(1);
         r.set_new_password("p");
       }),
       "10 01 1A 01 70"},
      {"group membership", make<AddUserToGroupRequest>([](auto& r) {
         r.set_user_id(1);
         r.set_group_id(2);
       }),
       "10 01 18 02"},
      {"group by name", make<GetGroupByNameRequest>([](auto& r) { r.set_group_name("g"); }), "12 01 67"},
      {"user by name starts at 1", make<GetUserByNameRequest>([](auto& r) { r.set_user_name("u"); }), "0A 01 75"},
      {"blacklist is not written, the grantee is", make<AccessRights>([](auto& r) {
         r.set_access_level(Blacklist);
         r.mutable_grantee()->set_user_id(0);
       }),
       "12 02 08 00"},
      {"group 0 is written", make<Grantee>([](auto& g) { g.set_group_id(0); }), "10 00"},
      {"grant on a model-tree property", make<GrantRightsRequest>([](auto& r) {
         r.mutable_element()->set_element_id(5);
         r.mutable_element()->set_element_type(zivi_property);
         r.mutable_rights()->set_access_level(Write);
         r.mutable_rights()->mutable_grantee()->set_group_id(3);
       }),
       "0A 04 08 05 10 02 12 06 08 02 12 02 10 03"},
      {"web user skips 4 and 5", make<WebUser>([](auto& u) {
         u.set_access_level(Private);
         u.set_linked_qvo_user("q");
         u.set_allowed_actions("a");
       }),
       "18 02 32 01 71 3A 01 61"},
      {"create web user", make<CreateWebUserRequest>([](auto& r) {
         r.set_new_user_name("w");
         r.set_initial_password("p");
         r.set_initial_right(Partner);
         r.set_linked_qvo_user("q");
         r.set_allowed_actions("a");
       }),
       "12 01 77 1A 01 70 20 01 3A 01 71 42 01 61"},
      {"edit web user", make<EditWebUserRequest>([](auto& r) {
         r.set_old_user_name("o");
         r.set_new_user_name("n");
         r.set_new_password("p");
         r.set_new_right(Private);
         r.set_linked_qvo_user("q");
         r.set_allowed_actions("a");
       }),
       "12 01 6F 1A 01 6E 22 01 70 28 02 42 01 71 4A 01 61"},
      {"drop web user by name", make<DropWebUserRequest>([](auto& r) { r.set_user_to_drop("w"); }), "12 01 77"},
      {"web password", make<ChangeWebUserPasswordRequest>([](auto& r) {
         r.set_old_password("o");
         r.set_new_password("n");
       }),
       "0A 01 6F 12 01 6E"},
      {"web access levels packed", make<ListWebAccessLevelResponse>([](auto& r) {
         r.add_lvl_list(Partner);
         r.add_lvl_list(Private);
       }),
       "0A 02 01 02"},
      {"reset for the empty user name", make<ResetWebModelRequest>([](auto& r) { r.set_for_user(""); }), "12 00"},
      {"reset for no user", make<ResetWebModelRequest>([](auto&) {}), ""},

      {"commit asked for", make<GetCommitRequest>([](auto& r) { r.set_getter_id(7); }), "10 07"},
      {"commit 0 is not written", make<GetCommitRequest>([](auto&) {}), ""},
      {"commit user 0 is written", make<CommitDesc>([](auto& c) { c.set_user_id(0); }), "20 00"},
      {"latest version of a geometry", make<GetLatestVersionForGeometryRequest>([](auto& r) { r.set_idgeo(1); }),
       "10 01"},
      {"latest version", make<RequestedVersion>([](auto& v) { v.mutable_latest_version(); }), "0A 00"},
      {"version 0", make<RequestedVersion>([](auto& v) { v.set_version_id(0); }), "10 00"},
      {"version of commit 0", make<RequestedVersion>([](auto& v) { v.set_commit_id(0); }), "18 00"},
      {"no version chosen", make<RequestedVersion>([](auto&) {}), ""},
      {"hull task", make<TaskInfo>([](auto& t) {
         t.mutable_payload()->mutable_calculate_hull()->set_geometry_id(2);
         t.set_user_id(1);
       }),
       "22 04 0A 02 18 02 50 01"},
      {"create level of detail", make<CreateLevelOfDetailRequest>([](auto& r) {
         r.set_parent_feature_id(5);
         r.set_child_feature_id(9);
       }),
       "10 05 18 09"},
      {"delete level of detail", make<DeleteLevelOfDetailRequest>([](auto& r) {
         r.set_parent_feature_id(5);
         r.set_child_feature_id(9);
       }),
       "10 05 18 09"},
      {"levels of a feature", make<GetLevelOfDetailsRequest>([](auto& r) { r.set_feature_id(4); }), "10 04"},
  };
  return cases;
}

TEST(WireUsersCommits, EncodeExactlyAndReadBack) { expect_encodings(encoding_cases()); }

TEST(WireUsersCommits, ReadingKeepsPresenceAndUnnamedNumbers) {
  User user;
  ASSERT_TRUE(user.ParseFromString(unhex("18 03")));
  EXPECT_EQ(static_cast<int>(user.right()), 3);
  EXPECT_EQ(hex(user.SerializeAsString()), "18 03");

  ListWebAccessLevelResponse levels;
  ASSERT_TRUE(levels.ParseFromString(unhex("08 01 08 02")));
  ASSERT_EQ(levels.lvl_list_size(), 2);
  EXPECT_EQ(levels.lvl_list(0), Partner);
  EXPECT_EQ(levels.lvl_list(1), Private);

  CurrentUserInfo info;
  ASSERT_TRUE(info.ParseFromString(unhex("0A 01 75")));
  EXPECT_FALSE(info.has_web_user());
  ASSERT_TRUE(info.ParseFromString(unhex("1A 00")));
  EXPECT_TRUE(info.has_web_user());
  EXPECT_EQ(info.web_user(), "");

  CommitDesc commit;
  ASSERT_TRUE(commit.ParseFromString(unhex("08 01")));
  EXPECT_FALSE(commit.has_user_id());
  ASSERT_TRUE(commit.ParseFromString(unhex("20 00")));
  EXPECT_TRUE(commit.has_user_id());
  EXPECT_EQ(commit.user_id(), 0);
}

TEST(WireUsersCommits, DecodingFailuresNameTheirFields) {
  const std::string prefix = "failed to decode Protobuf message: ";
  struct Case {
    const Descriptor& type;
    const char* bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {*RequestedVersion::descriptor(), "12 00",
       "RequestedVersion.version: invalid wire type: LengthDelimited (expected Varint)"},
      {*Grantee::descriptor(), "0D 00 00 00 00", "Grantee.grantee: invalid wire type: ThirtyTwoBit (expected Varint)"},
      {*TaskInfo::descriptor(), "22 0B 0A 09 09 00 00 00 00 00 00 00 00",
       "CalculateHull.initial_k: TaskPayload.tasks: TaskInfo.payload: invalid wire type: SixtyFourBit (expected "
       "Varint)"},
      {*CurrentUserInfo::descriptor(), "12 01 FF",
       "CurrentUserInfo.qvo_groups: invalid string value: data is not UTF-8 encoded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(net::check_wire(c.type, unhex(c.bytes)), prefix + c.expected);
  }
}

// A password field added later must not slip past the redaction, so every
// file reachable from the services is searched, nested records included.
TEST(WireUsersCommits, EveryPasswordFieldIsSecret) {
  const FileDescriptor* services =
      google::protobuf::DescriptorPool::generated_pool()->FindFileByName("core/network/wire/services.proto");
  ASSERT_NE(services, nullptr);

  std::set<const FileDescriptor*> seen;
  std::vector<const FileDescriptor*> files{services};
  std::vector<const Descriptor*> messages;
  while (!files.empty()) {
    const FileDescriptor* file = files.back();
    files.pop_back();
    if (!seen.insert(file).second) continue;
    for (int i = 0; i < file->dependency_count(); ++i) files.push_back(file->dependency(i));
    if (file->package() != "qvo.wire") continue;
    for (int i = 0; i < file->message_type_count(); ++i) messages.push_back(file->message_type(i));
  }

  std::set<std::string> secret;
  while (!messages.empty()) {
    const Descriptor* message = messages.back();
    messages.pop_back();
    for (int i = 0; i < message->nested_type_count(); ++i) messages.push_back(message->nested_type(i));
    for (int i = 0; i < message->field_count(); ++i) {
      const auto* field = message->field(i);
      const bool marked = field->options().GetExtension(qvo::wire::secret);
      if (field->name().find("password") != std::string::npos) {
        EXPECT_TRUE(marked) << field->full_name() << " carries a password but is not marked secret";
      }
      if (marked) secret.insert(field->full_name());
    }
  }
  // The walk really reached the user records.
  const std::set<std::string> known = {
      "qvo.wire.CreateUserRequest.initial_password",
      "qvo.wire.ChangeUserPasswordRequest.new_password",
      "qvo.wire.ChangeUserPasswordAsAdminRequest.new_password",
      "qvo.wire.CreateWebUserRequest.initial_password",
      "qvo.wire.EditWebUserRequest.new_password",
      "qvo.wire.ChangeWebUserPasswordRequest.old_password",
      "qvo.wire.ChangeWebUserPasswordRequest.new_password",
  };
  for (const auto& name : known) EXPECT_TRUE(secret.count(name)) << name;
}

// The caller of ResetWebModel joins the pieces in arrival order.
TEST(WireUsersCommits, ResetWebModelPiecesArriveInOrder) {
  auto server = test::StandinServer::start();
  net::CallLayer layer(test::make_test_channel(*server));
  test::StandinServer::Reply reply;
  for (const char* piece : {"a", "b", "c"}) {
    ResetWebModelResponse response;
    response.set_json_output(piece);
    reply.messages.push_back(response.SerializeAsString());
  }
  server->script("/QvoWeb/ResetWebModel", reply);

  ResetWebModelRequest request;
  request.set_with_dcs(true);
  auto pieces = net::QvoWebClient(layer).reset_web_model(request).collect();
  ASSERT_TRUE(pieces) << pieces.error().message;
  std::string joined;
  for (const auto& piece : *pieces) joined += piece.json_output();
  EXPECT_EQ(joined, "abc");

  const auto requests = server->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].messages.size(), 1u);
  EXPECT_EQ(hex(requests[0].messages[0]), "08 01");
}

}  // namespace
}  // namespace qvo::wire
