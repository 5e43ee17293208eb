// Connecting end to end over TLS, and the one replay after a transport
// error, with a relay that can break the connection.
#include "core/client/connect.h"

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "core/client/qvo_client.h"
#include "core/conversions/serializable_error.h"
#include "core/network/wire/commits.pb.h"
#include "tests/standin/fault_relay.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::client {
namespace {

using test::StandinServer;
using Reply = StandinServer::Reply;

Reply version_answer() {
  wire::GetVersionResponse r;
  r.set_semver("3.17.2");
  Reply reply = Reply::message(StandinServer::bytes(r));
  reply.initial_metadata = {{"session_id", "s1"}};
  return reply;
}

ConnectArguments arguments_for(std::uint16_t port) {
  ConnectArguments a;
  a.host = "127.0.0.1";
  a.port = port;
  a.user_name = "ada";
  a.password = "pw";
  a.ca_path = test::Pki::shared().ca_file.string();
  a.setup_logging = false;
  return a;
}

TEST(Connect, FullClientConnectsAndHandsOverAnOwnedRuntime) {
  auto server = StandinServer::start();
  server->script("/QvoNetworkApi/get_version", version_answer());
  auto client = connect_owned<QvoClient>(arguments_for(static_cast<std::uint16_t>(server->port())));
  ASSERT_TRUE(client) << client.error().message();
  EXPECT_EQ(client->runtime()->kind(), Handle::Kind::Owned);
  const auto requests = server->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/QvoNetworkApi/get_version");
}

TEST(Connect, NoListenerIsATransportError) {
  auto server = StandinServer::start();
  const auto port = static_cast<std::uint16_t>(server->port());
  server.reset();
  auto client = connect_owned<QvoStableClient>(arguments_for(port));
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().message(), "transport error");
}

TEST(Connect, TransportErrorIsReplayedOnce) {
  auto server = StandinServer::start();
  test::FaultRelay relay(static_cast<std::uint16_t>(server->port()));
  server->script("/QvoNetworkApi/get_version", version_answer());
  auto client = connect_owned<QvoClient>(arguments_for(relay.port()));
  ASSERT_TRUE(client) << client.error().message();

  // The first send of the next request breaks the connection under it.
  std::atomic<int> calls{0};
  server->handle("/QvoNetworkApi/get_build_info", [&](const StandinServer::RecordedRequest&) {
    if (calls++ == 0) {
      relay.cut();
      return Reply::error(net::make_status(net::StatusCode::Internal, "never seen"));
    }
    wire::GetBuildInfoResponse build;
    build.set_version("3.17.2");
    return Reply::message(StandinServer::bytes(build));
  });
  auto info = (*client).runtime()->block_on([&] { return client->get_buildinfo2(); });
  ASSERT_TRUE(info) << info.error().message();

  const auto requests = server->wait_for_requests(3);
  ASSERT_EQ(requests.size(), 3u);
  auto authorization = [](const StandinServer::RecordedRequest& r) {
    return *net::find_metadata(r.headers, "authorization");
  };
  EXPECT_EQ(authorization(requests[1]), "Session s1");
  // The replay goes with user name and password, and the same request.
  EXPECT_EQ(authorization(requests[2]).rfind("Basic ", 0), 0u);
  EXPECT_EQ(requests[2].messages, requests[1].messages);
}

TEST(Connect, FirstCallAfterAServerRestartSucceeds) {
  constexpr const char* kRelease = "/QvoStableLockApi/ReleaseLock";
  auto server = StandinServer::start();
  const int port = server->port();
  server->script(kRelease, Reply::message(""));
  auto client = test::connect_stable_client(*server);
  const auto release = [&] { return client.runtime()->block_on([&] { return client.release_lock("lock-1"); }); };
  ASSERT_TRUE(release());

  server.reset();
  auto during_outage = release();
  ASSERT_FALSE(during_outage);
  EXPECT_EQ(SerializableError::from_report(std::move(during_outage).error()).error_kind, ErrorKind::TransportError);

  // Back on the same port: the failed connection attempts of the call above
  // must not keep the client away from it.
  server = StandinServer::start_on(port);
  server->script(kRelease, Reply::message(""));
  const auto back = std::chrono::steady_clock::now();
  auto after_restart = release();
  const auto recovery = std::chrono::steady_clock::now() - back;
  ASSERT_TRUE(after_restart) << after_restart.error().message();
  EXPECT_LT(recovery, std::chrono::seconds(1));
  EXPECT_EQ(server->wait_for_requests(1).size(), 1u);
}

}  // namespace
}  // namespace qvo::client
