// Which server versions the client accepts, the texts of a refusal, and the
// check as the first call of a connection.
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/network/call_layer.h"
#include "core/network/server_version.h"
#include "core/network/wire/stubs/qvo_network_api.stubs.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::net {
namespace {

std::string refused(const std::string& semver) {
  return "Qvo-Api requires feature level 3.17.0 but server only supports level " + semver;
}

struct VersionCase {
  std::string semver;
  std::string failure;  // empty when accepted
};

TEST(ServerVersion, AcceptsExactlyTheCaretRange) {
  const std::vector<VersionCase> cases = {
      {"3.17.0", ""},
      {"3.17.4", ""},
      {"3.40.1", ""},
      {"3.18.0+build.007", ""},  // build metadata is ignored, leading zeros allowed there
      {"3.18446744073709551615.0", ""},
      {"3.16.9", refused("3.16.9")},
      {"3.16.99", refused("3.16.99")},
      {"2.99.99", refused("2.99.99")},
      {"4.0.0", refused("4.0.0")},
      {"3.18.0-beta.1", refused("3.18.0-beta.1")},
      {"3.17.0-rc.1+b", refused("3.17.0-rc.1+b")},
      {"", "empty string, expected a semver version"},
      {"3.17", "unexpected end of input while parsing patch version number"},
      {"3.17.", "unexpected end of input while parsing patch version number"},
      {"v3.17.0", "unexpected character 'v' while parsing major version number"},
      {"3,17.0", "unexpected character ',' after major version number"},
      {"3.17.0 ", "unexpected character ' ' after patch version number"},
      {"3.17.0\n", "unexpected character U+000A after patch version number"},
      {"3.17.0-b\xC3\xA9", "unexpected character U+00E9 after pre-release identifier"},
      {"3.17.0+b\xFF", "unexpected character byte 0xFF after build metadata"},
      {"3.017.0", "invalid leading zero in minor version number"},
      {"3.17.00", "invalid leading zero in patch version number"},
      {"18446744073709551616.0.0", "major version number is too large"},
      {"3.17.0-", "empty identifier segment in pre-release identifier"},
      {"3.17.0-rc..1", "empty identifier segment in pre-release identifier"},
      {"3.17.0-01", "invalid leading zero in pre-release identifier"},
      {"3.17.0-rc.%", "unexpected character '%' while parsing pre-release identifier"},
      {"3.17.0+", "empty identifier segment in build metadata"},
      {"3.17.0+a+b", "unexpected character '+' after build metadata"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.semver);
    const auto checked = check_server_version(c.semver);
    if (c.failure.empty()) {
      EXPECT_TRUE(checked) << checked.error();
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), c.failure);
    }
  }
}

TEST(ServerVersion, ParsesEveryPart) {
  const auto v = SemanticVersion::parse("1.0.12-alpha.0.x-y+007.b");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(*v, (SemanticVersion{1, 0, 12, {"alpha", "0", "x-y"}, {"007", "b"}}));
}

TEST(ServerVersion, FirstCallOfAConnection) {
  auto server = test::StandinServer::start();
  CallLayer layer(test::make_test_channel(*server));
  const QvoNetworkApiClient api(layer);
  const auto answer = [](const char* semver) {
    wire::GetVersionResponse response;
    response.set_version(3017);
    response.set_semver(semver);
    return test::StandinServer::Reply::message(response.SerializeAsString());
  };

  server->script("/QvoNetworkApi/get_version", answer("3.17.2"));
  const auto accepted = verify_server_version(api);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(*accepted, "3.17.2");
  const auto requests = server->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/QvoNetworkApi/get_version");
  ASSERT_EQ(requests[0].messages.size(), 1u);
  EXPECT_TRUE(requests[0].messages[0].empty());

  server->script("/QvoNetworkApi/get_version", answer("4.0.0"));
  const auto too_new = verify_server_version(api);
  ASSERT_FALSE(too_new);
  ASSERT_TRUE(std::holds_alternative<std::string>(too_new.error()));
  EXPECT_EQ(std::get<std::string>(too_new.error()), refused("4.0.0"));

  // A failed call is handed on as its status, to be read like any other.
  server->script("/QvoNetworkApi/get_version",
                 test::StandinServer::Reply::error(make_status(StatusCode::Unavailable, "down")));
  const auto failed = verify_server_version(api);
  ASSERT_FALSE(failed);
  ASSERT_TRUE(std::holds_alternative<Status>(failed.error()));
  EXPECT_EQ(std::get<Status>(failed.error()).code, StatusCode::Unavailable);
  EXPECT_EQ(std::get<Status>(failed.error()).message, "down");
}

}  // namespace
}  // namespace qvo::net
