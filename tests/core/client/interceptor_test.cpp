// Client headers, authentication, the session and the one replay, against
// the stand-in server.
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "core/base/base64.h"
#include "core/base/error_report.h"
#include "core/conversions/serializable_error.h"
#include "core/network/call_layer.h"
#include "core/network/wire/stubs/qvo_stable_srs_api.stubs.h"
#include "tests/core/base/log_capture.h"
#include "tests/standin/fault_relay.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::net {
namespace {

using test::StandinServer;
using Reply = StandinServer::Reply;

constexpr const char* kGetSrs = "/QvoStableSrsApi/GetSrsById";
constexpr const char* kUpload = "/QvoTestApi/upload";

QvoApiInterceptor interceptor(std::string user = "ada", std::string password = "pw") {
  QvoApiInterceptor i;
  i.user_name = std::move(user);
  i.password = std::move(password);
  i.client_version = "3.17.2";
  i.client_name = "qvo-internal-client";
  return i;
}

std::string header(const StandinServer::RecordedRequest& request, const std::string& name) {
  const std::string* value = find_metadata(request.headers, name);
  return value ? *value : "<none>";
}

Reply ok_answer(Metadata head = {}) {
  wire::SrsDefinition d;
  d.set_id(1);
  Reply reply = Reply::message(StandinServer::bytes(d));
  reply.initial_metadata = std::move(head);
  return reply;
}

Status status(StatusCode code, std::string message) { return make_status(code, std::move(message)); }

class InterceptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StandinServer::start();
    layer_ = std::make_unique<CallLayer>(test::make_test_channel(*server_), interceptor());
  }

  auto get() { return QvoStableSrsApiClient(*layer_).get_srs_by_id(wire::GetSrsRequest{}); }

  std::unique_ptr<StandinServer> server_;
  std::unique_ptr<CallLayer> layer_;
};

TEST_F(InterceptorTest, FirstRequestCarriesClientHeadersAndBasicAuthentication) {
  server_->script(kGetSrs, ok_answer());
  auto answer = QvoStableSrsApiClient(*layer_).get_srs_by_id(
      wire::GetSrsRequest{}, {{"qvo-client", "spoofed"}, {"authorization", "Bearer x"}, {"x-extra", "kept"}});
  ASSERT_TRUE(answer) << answer.error().message;
  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(header(requests[0], "qvo-client"), "qvo-internal-client");
  EXPECT_EQ(header(requests[0], "qvo-client-version"), "3.17.2");
  EXPECT_EQ(header(requests[0], "authorization"), "Basic " + base64_encode("ada:pw"));
  EXPECT_EQ(header(requests[0], "x-extra"), "kept");
  int authorizations = 0;
  for (const auto& [key, value] : requests[0].headers) authorizations += key == "authorization";
  EXPECT_EQ(authorizations, 1);
}

TEST_F(InterceptorTest, EmptyPasswordStillSendsTheColon) {
  CallLayer layer(test::make_test_channel(*server_), interceptor("ada", ""));
  server_->script(kGetSrs, ok_answer());
  ASSERT_TRUE(QvoStableSrsApiClient(layer).get_srs_by_id(wire::GetSrsRequest{}));
  EXPECT_EQ(header(server_->wait_for_requests(1).at(0), "authorization"), "Basic " + base64_encode("ada:"));
}

TEST_F(InterceptorTest, SessionFromAnAnswerAuthenticatesTheNextRequest) {
  server_->script(kGetSrs, ok_answer({{"session_id", "s-123"}}));
  ASSERT_TRUE(get());
  server_->script(kGetSrs, ok_answer());
  ASSERT_TRUE(get());
  const auto requests = server_->wait_for_requests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(header(requests[0], "authorization").rfind("Basic ", 0), 0u);
  EXPECT_EQ(header(requests[1], "authorization"), "Session s-123");
}

TEST_F(InterceptorTest, AnErrorAnswerNeverSetsTheSession) {
  Reply refused = Reply::error(status(StatusCode::NotFound, "no"));
  refused.status.metadata = {{"session_id", "s-9"}};
  server_->script(kGetSrs, refused);
  ASSERT_FALSE(get());
  server_->script(kGetSrs, ok_answer());
  ASSERT_TRUE(get());
  EXPECT_EQ(header(server_->wait_for_requests(2).at(1), "authorization").rfind("Basic ", 0), 0u);
}

TEST_F(InterceptorTest, InvalidSessionIsReplayedOnceWithBasic) {
  // Get a session first, then have the server reject it once.
  server_->script(kGetSrs, ok_answer({{"session_id", "old"}}));
  ASSERT_TRUE(get());
  std::atomic<int> calls{0};
  server_->handle(kGetSrs, [&](const StandinServer::RecordedRequest&) {
    if (calls++ == 0) return Reply::error(status(StatusCode::Unauthenticated, "Invalid session"));
    return ok_answer({{"session_id", "from-replay"}});
  });
  auto answer = get();
  ASSERT_TRUE(answer) << answer.error().message;
  // The replay's own session is not kept: the next request uses Basic.
  server_->script(kGetSrs, ok_answer());
  ASSERT_TRUE(get());

  const auto requests = server_->wait_for_requests(4);
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(header(requests[1], "authorization"), "Session old");
  EXPECT_EQ(header(requests[2], "authorization").rfind("Basic ", 0), 0u);
  EXPECT_EQ(requests[2].messages, requests[1].messages);
  EXPECT_EQ(header(requests[3], "authorization").rfind("Basic ", 0), 0u);
}

TEST_F(InterceptorTest, OtherRefusalsAreNotReplayed) {
  const Status cases[] = {status(StatusCode::Unauthenticated, "invalid session"),
                          status(StatusCode::Unauthenticated, "Invalid session!"),
                          status(StatusCode::PermissionDenied, "Invalid session")};
  for (const Status& refusal : cases) {
    server_->clear_requests();
    server_->script(kGetSrs, Reply::error(refusal));
    auto answer = get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, refusal.code);
    EXPECT_EQ(answer.error().message, refusal.message);
    EXPECT_EQ(server_->wait_for_requests(1).size(), 1u) << refusal.message;
  }
}

TEST_F(InterceptorTest, ReplayAfterInvalidSessionStopsAtTheSecondRefusal) {
  server_->script(kGetSrs, Reply::error(status(StatusCode::Unauthenticated, "Invalid session")));
  auto answer = get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, StatusCode::Unauthenticated);
  EXPECT_EQ(server_->wait_for_requests(2).size(), 2u);
}

TEST_F(InterceptorTest, UploadWithinTheReplayBufferIsReplayedWhole) {
  std::atomic<int> calls{0};
  server_->handle(kUpload, [&](const StandinServer::RecordedRequest&) {
    if (calls++ == 0) return Reply::error(status(StatusCode::Unauthenticated, "Invalid session"));
    return Reply::message("");
  });
  // Two messages, framed: 5 + 2,499,995 each = 5,000,000 bytes.
  wire::GetProj4Response part;
  part.set_proj4(std::string(2'499'995 - 5, 'a'));
  ASSERT_EQ(part.ByteSizeLong(), 2'499'995u);
  auto upload = layer_->client_streaming<wire::GetProj4Response, wire::Void>(kUpload);
  ASSERT_TRUE(upload.write(part));
  ASSERT_TRUE(upload.write(part));
  auto answer = upload.finish();
  ASSERT_TRUE(answer) << answer.error().message;
  const auto requests = server_->wait_for_requests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].messages, requests[0].messages);
}

TEST_F(InterceptorTest, UploadOverTheReplayBufferCannotBeReplayed) {
  server_->script(kUpload, Reply::error(status(StatusCode::Unauthenticated, "Invalid session")));
  wire::GetProj4Response part;
  part.set_proj4(std::string(2'499'996 - 5, 'a'));  // framed: 5,000,002 bytes in all
  auto upload = layer_->client_streaming<wire::GetProj4Response, wire::Void>(kUpload);
  ASSERT_TRUE(upload.write(part));
  ASSERT_TRUE(upload.write(part));
  auto answer = upload.finish();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, StatusCode::ResourceExhausted);
  EXPECT_EQ(answer.error().message, "Buffer contains too many items");
  EXPECT_EQ(server_->wait_for_requests(1).size(), 1u);
}

TEST_F(InterceptorTest, UploadCutOverTheReplayBufferKeepsTheBrokenConnectionAsItsCause) {
  // The server has taken three messages (6,000,015 bytes framed) when the
  // connection under the upload breaks.
  test::FaultRelay relay(static_cast<std::uint16_t>(server_->port()));
  server_->record_without_bytes(kUpload);
  server_->handle(
      kUpload,
      [&](const StandinServer::RecordedRequest&) {
        relay.cut();
        return Reply::message("");
      },
      3);
  CallLayer layer(test::make_test_channel(relay.address()), interceptor());
  wire::GetProj4Response part;
  part.set_proj4(std::string(2'000'000, 'a'));
  auto upload = layer.client_streaming<wire::GetProj4Response, wire::Void>(kUpload);
  for (int i = 0; i < 5 && upload.write(part); ++i) {
  }
  auto answer = upload.finish();
  ASSERT_FALSE(answer);
  const Status& refused = answer.error();
  EXPECT_EQ(refused.code, StatusCode::ResourceExhausted);
  EXPECT_EQ(refused.message, "Buffer contains too many items");
  EXPECT_FALSE(refused.transport);
  ASSERT_NE(refused.cause, nullptr);
  EXPECT_EQ(refused.cause->code, StatusCode::Unavailable);
  EXPECT_TRUE(refused.cause->transport);
  EXPECT_EQ(server_->wait_for_requests(1).size(), 1u);  // nothing was sent again

  // An operation's report keeps the cause below the refusal; the error
  // record shows the refusal, and the log the cause with it.
  const ErrorReport report = ErrorReport::from_status(refused);
  EXPECT_EQ(report.chain(), (std::vector<std::string>{"Buffer contains too many items", refused.cause->message}));
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("error"), sink, false));
  const auto record = client::SerializableError::from_report(report);
  EXPECT_EQ(record.message, "Buffer contains too many items");
  EXPECT_EQ(record.error_kind, client::ErrorKind::Internal);
  ASSERT_EQ(sink->untimed().size(), 1u);
  EXPECT_NE(sink->untimed()[0].find("source=\"" + refused.cause->message + "\""), std::string::npos)
      << sink->untimed()[0];
}

}  // namespace
}  // namespace qvo::net
