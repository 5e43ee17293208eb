// The frame every stable operation shares: stream collection, the unary
// call's missing message, statuses with and without the server's error
// record, and one span per operation named like its method.
#include "core/client/stable_operation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/client/connect.h"
#include "core/client/qvo_stable_client.h"
#include "core/conversions/serializable_error.h"
#include "core/network/network_error.h"
#include "core/network/wire/users.pb.h"
#include "tests/core/base/log_capture.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::client {
namespace {

using test::StandinServer;
using Reply = StandinServer::Reply;

wire::User user(std::int32_t id, const std::string& name) {
  wire::User u;
  u.set_id(id);
  u.set_name(name);
  u.set_right(wire::Read);
  return u;
}

struct StableFrame : ::testing::Test {
  std::unique_ptr<StandinServer> server = StandinServer::start();
  QvoStableClient client = connect();

  QvoStableClient connect() { return test::connect_stable_client(*server); }

  template <class Fn>
  auto run(Fn fn) {
    return client.runtime()->block_on(fn);
  }
};

TEST_F(StableFrame, EmptyStreamIsAnEmptyList) {
  server->script("/QvoStableUserApi/ListOwners", Reply{});
  auto owners = run([&] { return client.list_owners(); });
  ASSERT_TRUE(owners) << owners.error().message();
  EXPECT_TRUE(owners->empty());
}

TEST_F(StableFrame, FailureAfterSomeMessagesGivesTheErrorAlone) {
  Reply reply;
  reply.messages = {StandinServer::bytes(user(1, "ada")), StandinServer::bytes(user(2, "bert"))};
  reply.status = net::make_status(net::StatusCode::Unavailable, "gone midway");
  server->script("/QvoStableUserApi/ListAllOwners", reply);
  auto owners = run([&] { return client.list_all_owners(); });
  ASSERT_FALSE(owners);
  EXPECT_EQ(owners.error().message(), "gone midway");
  ASSERT_TRUE(owners.error().status());
  EXPECT_EQ(owners.error().status()->code, net::StatusCode::Unavailable);
}

TEST_F(StableFrame, UnaryAnswerWithoutMessageIsMissingResponseMessage) {
  server->script("/QvoStableUserApi/GetUserByName", Reply{});
  auto found = run([&] { return client.get_user_by_name("ada"); });
  ASSERT_FALSE(found);
  const auto error = SerializableError::from_report(std::move(found).error());
  EXPECT_EQ(error.message, "Missing response message.");
  EXPECT_EQ(error.error_kind, ErrorKind::Internal);
}

TEST_F(StableFrame, StatusWithoutErrorRecordIsInternalWithItsMessage) {
  server->script("/QvoStableZiviApi/DeleteLinkAdjacency",
                 Reply::error(net::make_status(net::StatusCode::FailedPrecondition, "link is busy")));
  auto deleted = run([&] { return client.delete_link_adjacency(4); });
  ASSERT_FALSE(deleted);
  const auto error = SerializableError::from_report(std::move(deleted).error());
  EXPECT_EQ(error.message, "link is busy");
  EXPECT_EQ(error.error_kind, ErrorKind::Internal);
}

TEST_F(StableFrame, StatusWithErrorRecordGivesTheRecordsKind) {
  server->script("/QvoStableZiviApi/RenameElement",
                 Reply::error(net::into_status(net::NetworkError(net::NetworkErrorKind::ElementNotFound), "no 9")));
  auto renamed = run([&] { return client.rename_element(9, "x"); });
  ASSERT_FALSE(renamed);
  const auto error = SerializableError::from_report(std::move(renamed).error());
  EXPECT_EQ(error.message, "no 9");
  EXPECT_EQ(error.error_kind, ErrorKind::ElementNotFound);
}

TEST_F(StableFrame, EachOperationOpensOneSpanNamedLikeItsMethod) {
  auto layer = std::make_shared<log::testing::RecordingLayer>();
  log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("qvo3_api::stable_api=info"),
                                                         std::make_shared<log::testing::CaptureSink>(), false, layer));
  server->script("/QvoStableUserApi/ListOwners", Reply{});
  server->script("/QvoStableZiviApi/DeleteLinkAdjacency", Reply::message(""));
  ASSERT_TRUE(run([&] { return client.list_owners(); }));
  ASSERT_TRUE(run([&] { return client.delete_link_adjacency(1); }));
  const auto spans = layer->ended();
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].name, "list_owners");
  EXPECT_EQ(spans[1].name, "delete_link_adjacency");
  for (const auto& span : spans) {
    EXPECT_EQ(span.target, "qvo3_api::stable_api");
    EXPECT_EQ(span.level, log::Level::Info);
    EXPECT_TRUE(span.fields.empty());
  }
}

}  // namespace
}  // namespace qvo::client
