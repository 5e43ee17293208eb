// The connection objects against the stand-in server: the version gate at
// connect, version and build information, separate sessions.
#include "core/client/qvo_client.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/version.h"
#include "core/network/wire/stubs/qvo_feature_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_srs_api.stubs.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::client {
namespace {

using test::StandinServer;
using Reply = StandinServer::Reply;

constexpr const char* kGetVersion = "/QvoNetworkApi/get_version";

Reply version_answer(const std::string& semver, net::Metadata head = {}) {
  wire::GetVersionResponse r;
  r.set_semver(semver);
  r.set_version(77);
  Reply reply = Reply::message(StandinServer::bytes(r));
  reply.initial_metadata = std::move(head);
  return reply;
}

class QvoClientTest : public ::testing::Test {
 protected:
  void SetUp() override { server_ = StandinServer::start(); }

  QvoClient make_client() {
    return QvoClient::create(*Handle::try_new(), "ada", "pw", test::make_test_channel(*server_));
  }

  std::unique_ptr<StandinServer> server_;
};

TEST_F(QvoClientTest, VersionGate) {
  struct Case {
    const char* semver;
    bool accepted;
    const char* message;  // the refusal, or a prefix of the parser's message
  };
  const std::vector<Case> cases = {
      {"3.17.0", true, ""},
      {"3.17.9", true, ""},
      {"3.99.0", true, ""},
      {"3.17.0+build.7", true, ""},
      {"3.16.9", false, "Qvo-Api requires feature level 3.17.0 but server only supports level 3.16.9"},
      {"4.0.0", false, "Qvo-Api requires feature level 3.17.0 but server only supports level 4.0.0"},
      {"3.18.0-rc.1", false, "Qvo-Api requires feature level 3.17.0 but server only supports level 3.18.0-rc.1"},
      {"", false, "empty string, expected a semver version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.semver);
    server_->script(kGetVersion, version_answer(c.semver));
    QvoClient client = make_client();
    auto connected = client.connect();
    ASSERT_EQ(connected.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(connected.error().message(), c.message);
    }
  }
  // Texts that are no version at all fail with the parser's message.
  for (const char* text : {"3.17", "v3.17.0", " 3.17.0"}) {
    server_->script(kGetVersion, version_answer(text));
    QvoClient client = make_client();
    auto connected = client.connect();
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().message().find("Qvo-Api requires"), std::string::npos) << text;
  }
}

TEST_F(QvoClientTest, RefusedCredentialsFailTheConnectWithTheServersStatus) {
  server_->script(kGetVersion, Reply::error(net::make_status(net::StatusCode::Unauthenticated, "bad login")));
  QvoClient client = make_client();
  auto connected = client.connect();
  ASSERT_FALSE(connected);
  ASSERT_TRUE(connected.error().status());
  EXPECT_EQ(connected.error().status()->code, net::StatusCode::Unauthenticated);
  EXPECT_EQ(connected.error().message(), "bad login");
  // The stable client sends nothing on connect.
  EXPECT_TRUE(client.stable().connect());
}

TEST_F(QvoClientTest, ServerVersionAndBuildInformation) {
  server_->script(kGetVersion, version_answer("3.18.1"));
  wire::GetBuildInfoResponse build;
  build.set_version("3.20.0");
  build.set_commit_hash("abc");
  server_->script("/QvoNetworkApi/get_build_info", Reply::message(StandinServer::bytes(build)));
  QvoClient client = make_client();
  EXPECT_EQ(*client.get_server_version2(), "3.18.1");
  EXPECT_EQ(*client.get_buildinfo2(),
            "qvo-server(version: 3.20.0, git: abc), qvo-api(version: 3.17.2, git: " + std::string(build_id()) + ")");
  EXPECT_EQ(get_api_version2(), "3.17.2");
  EXPECT_EQ(build_id().size(), 12u);
}

TEST_F(QvoClientTest, FullAndStableClientsKeepSeparateSessions) {
  server_->script(kGetVersion, version_answer("3.17.0", {{"session_id", "internal-1"}}));
  server_->script("/QvoStableSrsApi/ListSrs", Reply{});
  QvoClient client = make_client();
  ASSERT_TRUE(client.connect());
  ASSERT_TRUE(client.get_server_version2());
  // The feature stub's copy shares the client's session.
  server_->script("/QvoFeatureApi/update_feature_attribute_value", Reply::message(""));
  ASSERT_TRUE(client.get_feature_api().update_feature_attribute_value(wire::UpdateFeatureAttributeValueRequest{}));
  ASSERT_TRUE(client.stable().srs_api().list_srs(wire::Void{}).collect());

  const auto requests = server_->wait_for_requests(4);
  ASSERT_EQ(requests.size(), 4u);
  auto header = [](const StandinServer::RecordedRequest& r, const char* name) {
    const std::string* v = net::find_metadata(r.headers, name);
    return v ? *v : std::string("<none>");
  };
  EXPECT_EQ(header(requests[0], "qvo-client"), "qvo-internal-client");
  EXPECT_EQ(header(requests[1], "authorization"), "Session internal-1");
  EXPECT_EQ(header(requests[2], "authorization"), "Session internal-1");
  EXPECT_EQ(header(requests[3], "qvo-client"), "qvo-stable-client");
  EXPECT_EQ(header(requests[3], "authorization").rfind("Basic ", 0), 0u);
}

TEST_F(QvoClientTest, TestConnectPassesTheVersionGateOnItsOwnRuntime) {
  QvoClient client = test::connect_full_client(*server_);
  ASSERT_TRUE(client.runtime());
  EXPECT_EQ(*client.get_server_version2(), test::kStandinServerVersion);
  const auto requests = server_->wait_for_requests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, kGetVersion);
  // The session the gate's answer opened carries the next call.
  EXPECT_EQ(*net::find_metadata(requests[1].headers, "authorization"), "Session standin");
}

}  // namespace
}  // namespace qvo::client
