// The three call kinds against the stand-in server over TLS.
#include <string>

#include <gtest/gtest.h>

#include "core/network/call_layer.h"
#include "core/network/network_error.h"
#include "core/network/wire/stubs/qvo_srs_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_srs_api.stubs.h"
#include "tests/standin/raw_h2_peer.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::net {
namespace {

using test::Pki;
using test::StandinServer;
using Reply = StandinServer::Reply;

constexpr const char* kGetSrs = "/QvoStableSrsApi/GetSrsById";
constexpr const char* kListSrs = "/QvoStableSrsApi/ListSrs";
constexpr const char* kUpload = "/QvoTestApi/upload";

wire::SrsDefinition definition(int id, std::string name) {
  wire::SrsDefinition d;
  d.set_id(id);
  d.set_name(std::move(name));
  return d;
}

Status status(StatusCode code, std::string message) { return make_status(code, std::move(message)); }

class CallLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StandinServer::start();
    layer_ = std::make_unique<CallLayer>(test::make_test_channel(*server_, Pki::shared().ca_pem));
  }

  std::unique_ptr<StandinServer> server_;
  std::unique_ptr<CallLayer> layer_;
};

TEST_F(CallLayerTest, UnaryAnswerAndRecordedRequest) {
  Reply reply = Reply::message(StandinServer::bytes(definition(7, "ETRS89")));
  reply.status.metadata = {{"session_id", "abc"}};
  server_->script(kGetSrs, reply);

  wire::GetSrsRequest request;
  request.set_id(7);
  auto answer = QvoStableSrsApiClient(*layer_).get_srs_by_id(request, {{"qvo-client", "test"}});
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->message.name(), "ETRS89");
  ASSERT_NE(find_metadata(answer->metadata, "session_id"), nullptr);
  EXPECT_EQ(*find_metadata(answer->metadata, "session_id"), "abc");

  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, kGetSrs);
  ASSERT_EQ(requests[0].messages.size(), 1u);
  EXPECT_EQ(requests[0].messages[0], request.SerializeAsString());
  ASSERT_NE(find_metadata(requests[0].headers, "qvo-client"), nullptr);
  EXPECT_EQ(*find_metadata(requests[0].headers, "qvo-client"), "test");
}

TEST_F(CallLayerTest, DefaultRequestTravelsAsOneEmptyMessage) {
  server_->script(kListSrs, Reply{});
  auto listed = QvoStableSrsApiClient(*layer_).list_srs(wire::Void{}).collect();
  ASSERT_TRUE(listed) << listed.error().message;
  EXPECT_TRUE(listed->empty());
  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].messages.size(), 1u);
  EXPECT_TRUE(requests[0].messages[0].empty());
}

// Each row: what the server answers to a unary call, and what the caller gets.
struct UnaryCase {
  const char* name;
  Reply reply;
  StatusCode code;
  std::string message;  // expected failure text; empty for success
};

TEST_F(CallLayerTest, UnaryOutcomes) {
  Reply two_then_error{{}, {StandinServer::bytes(definition(1, "a"))}, status(StatusCode::NotFound, "gone")};
  Reply two_messages{{}, {StandinServer::bytes(definition(1, "a")), StandinServer::bytes(definition(2, "b"))}, {}};
  const std::vector<UnaryCase> cases = {
      {"OK without a message", Reply{}, StatusCode::Internal, "Missing response message."},
      {"error status in the head", Reply::error(status(StatusCode::NotFound, "no such srs")), StatusCode::NotFound,
       "no such srs"},
      {"message then a failing trailer", two_then_error, StatusCode::NotFound, "gone"},
      {"extra messages are dropped", two_messages, StatusCode::Ok, ""},
      {"wrong wire type", Reply::message(std::string("\x10\x01", 2)), StatusCode::Internal,
       "failed to decode Protobuf message: SrsDefinition.name: invalid wire type: Varint (expected LengthDelimited)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->script(kGetSrs, c.reply);
    auto answer = QvoStableSrsApiClient(*layer_).get_srs_by_id(wire::GetSrsRequest{});
    if (c.code == StatusCode::Ok) {
      ASSERT_TRUE(answer) << answer.error().message;
      EXPECT_EQ(answer->message.id(), 1);
      continue;
    }
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, c.code);
    EXPECT_EQ(answer.error().message, c.message);
  }
}

TEST_F(CallLayerTest, ServerErrorRecordTravelsInTheDetails) {
  const NetworkError locked(NetworkErrorKind::AreaAlreadyLocked, FeatureNameData{"Horizon A"});
  // Once in the head of the answer, once after a message of a stream.
  server_->script(kGetSrs, Reply::error(into_status(locked, "area locked")));
  Reply late{{}, {StandinServer::bytes(definition(1, "a"))}, into_status(locked, "area locked")};
  server_->script(kListSrs, late);

  auto answer = QvoStableSrsApiClient(*layer_).get_srs_by_id(wire::GetSrsRequest{});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, StatusCode::FailedPrecondition);
  EXPECT_EQ(answer.error().message, "area locked");
  EXPECT_EQ(from_status(answer.error()), locked);

  auto listed = QvoStableSrsApiClient(*layer_).list_srs(wire::Void{}).collect();
  ASSERT_FALSE(listed);
  EXPECT_EQ(from_status(listed.error()), locked);
}

TEST_F(CallLayerTest, ReceivedMessageSizeLimit) {
  // GetProj4Response{proj4 = n bytes}: key (1) + length varint (4) + n.
  const auto response_of_size = [](std::size_t total) {
    wire::GetProj4Response r;
    r.set_proj4(std::string(total - 5, 'a'));
    return StandinServer::bytes(r);
  };
  ASSERT_EQ(response_of_size(kMaxReceivedMessageBytes).size(), kMaxReceivedMessageBytes);

  wire::GetProj4Request request;
  server_->script("/QvoSrsApi/get_proj4_params", Reply::message(response_of_size(kMaxReceivedMessageBytes)));
  auto accepted = QvoSrsApiClient(*layer_).get_proj4_params(request);
  ASSERT_TRUE(accepted) << accepted.error().message;
  EXPECT_EQ(accepted->message.proj4().size(), kMaxReceivedMessageBytes - 5);

  server_->script("/QvoSrsApi/get_proj4_params", Reply::message(response_of_size(kMaxReceivedMessageBytes + 1)));
  auto refused = QvoSrsApiClient(*layer_).get_proj4_params(request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, StatusCode::OutOfRange);
  EXPECT_EQ(refused.error().message,
            "Error, decoded message length too large: found 4194305 bytes, the limit is: 4194304 bytes");
}

TEST_F(CallLayerTest, ServerStreamFailureDropsWhatWasCollected) {
  Reply reply{{},
              {StandinServer::bytes(definition(1, "a")), StandinServer::bytes(definition(2, "b"))},
              status(StatusCode::PermissionDenied, "no right")};
  server_->script(kListSrs, reply);

  auto collected = QvoStableSrsApiClient(*layer_).list_srs(wire::Void{}).collect();
  ASSERT_FALSE(collected);
  EXPECT_EQ(collected.error().code, StatusCode::PermissionDenied);
  EXPECT_EQ(collected.error().message, "no right");

  // Read item by item, the two messages come first and the status last.
  auto stream = QvoStableSrsApiClient(*layer_).list_srs(wire::Void{});
  for (int id : {1, 2}) {
    auto item = stream.next();
    ASSERT_TRUE(item && item->has_value());
    EXPECT_EQ((*item)->id(), id);
  }
  auto last = stream.next();
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().code, StatusCode::PermissionDenied);
}

TEST_F(CallLayerTest, ServerStreamInOrder) {
  Reply reply;
  for (int i = 1; i <= 50; ++i) reply.messages.push_back(StandinServer::bytes(definition(i, "srs")));
  server_->script(kListSrs, reply);
  auto listed = QvoStableSrsApiClient(*layer_).list_srs(wire::Void{}).collect();
  ASSERT_TRUE(listed) << listed.error().message;
  ASSERT_EQ(listed->size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ((*listed)[static_cast<std::size_t>(i)].id(), i + 1);
}

TEST_F(CallLayerTest, ClientStreamUploadsEveryMessage) {
  server_->script(kUpload, Reply::message(StandinServer::bytes(definition(9, "stored"))));
  auto upload = layer_->client_streaming<wire::Point, wire::SrsDefinition>(kUpload);
  for (int i = 0; i < 3; ++i) {
    wire::Point p;
    p.set_x(i);
    ASSERT_TRUE(upload.write(p));
  }
  auto answer = upload.finish();
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->message.id(), 9);

  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].messages.size(), 3u);
  EXPECT_TRUE(requests[0].half_closed);
  EXPECT_EQ(StandinServer::parse<wire::Point>(requests[0].messages[2]).x(), 2.0);
}

TEST_F(CallLayerTest, ClientStreamOkWithoutMessage) {
  server_->script(kUpload, Reply{});
  auto upload = layer_->client_streaming<wire::Point, wire::Void>(kUpload);
  auto answer = upload.finish();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, StatusCode::Internal);
  EXPECT_EQ(answer.error().message, "Missing response message.");
}

TEST_F(CallLayerTest, AbandonedUploadIsCancelledNotCompleted) {
  server_->script(kUpload, Reply::message(StandinServer::bytes(wire::Void{})));
  {
    auto upload = layer_->client_streaming<wire::Point, wire::Void>(kUpload);
    ASSERT_TRUE(upload.write(wire::Point{}));
    upload.cancel();  // the producer failed
    auto answer = upload.finish();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, StatusCode::Cancelled);
  }
  {
    auto upload = layer_->client_streaming<wire::Point, wire::Void>(kUpload);
    ASSERT_TRUE(upload.write(wire::Point{}));
  }  // dropped without finish()
  const auto requests = server_->wait_for_requests(2);
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_FALSE(r.half_closed);
    EXPECT_TRUE(r.cancelled);
  }
}

TEST_F(CallLayerTest, UnknownFieldsAreDropped) {
  // SrsDefinition{id 3} followed by field 15 (varint 1), unknown to the record.
  server_->script(kGetSrs, Reply::message(std::string("\x08\x03\x78\x01", 4)));
  auto answer = QvoStableSrsApiClient(*layer_).get_srs_by_id(wire::GetSrsRequest{});
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->message.id(), 3);
  EXPECT_EQ(answer->message.SerializeAsString(), std::string("\x08\x03", 2));
}

TEST(CallLayerStatus, AnswerWithoutGrpcStatusIsNamedByItsHttpStatus) {
  const std::vector<std::pair<int, StatusCode>> cases = {
      {400, StatusCode::Internal},      {401, StatusCode::Unauthenticated}, {403, StatusCode::PermissionDenied},
      {404, StatusCode::Unimplemented}, {429, StatusCode::Unavailable},     {502, StatusCode::Unavailable},
      {503, StatusCode::Unavailable},   {504, StatusCode::Unavailable},     {500, StatusCode::Unknown}};
  for (const auto& [http, code] : cases) {
    const Status s =
        detail::status_from_transport(14, "Received http2 header with status: " + std::to_string(http), "");
    EXPECT_EQ(s.code, code) << http;
    EXPECT_EQ(s.message, "grpc-status header missing, mapped from HTTP status code " + std::to_string(http));
  }
  const Status plain = detail::status_from_transport(5, "not here", "details");
  EXPECT_EQ(plain.code, StatusCode::NotFound);
  EXPECT_EQ(plain.message, "not here");
  EXPECT_EQ(plain.details, "details");
}

TEST(CallLayerTls, ServerCertificateFromAnotherAuthorityIsRefused) {
  auto server = StandinServer::start();
  server->script(kGetSrs, Reply::message(StandinServer::bytes(definition(1, "a"))));
  const Pki other = Pki::generate();
  CallLayer layer(test::make_test_channel(*server, other.ca_pem));
  auto answer = QvoStableSrsApiClient(layer).get_srs_by_id(wire::GetSrsRequest{});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, StatusCode::Unavailable);
  EXPECT_TRUE(server->requests().empty());
}

// Answers only a raw HTTP/2 peer gives, and what each call kind makes of
// them: the code and the text, and whether the layer took it for a broken
// connection.
struct RawAnswerCase {
  const char* name;
  test::RawH2Peer::Answer answer;
  StatusCode code;
  std::string message;
  bool transport = false;
};

TEST(CallLayerRawPeer, ProtocolSteps) {
  using P = test::RawH2Peer;
  const std::string one = definition(1, "a").SerializeAsString();
  const std::string two = definition(2, "b").SerializeAsString();
  const std::vector<RawAnswerCase> cases = {
      {"status alone in the head", {P::trailers_only(14, "maintenance")}, StatusCode::Unavailable, "maintenance"},
      {"status text bytes pass through",
       {P::trailers_only(5, "caf%C3%A9 %FF end")},
       StatusCode::NotFound,
       "caf\xC3\xA9 \xFF end"},
      {"compressed flag on a later message",
       {P::grpc_head(), P::Data{P::frame(one) + P::frame(two, true)}, P::grpc_trailers(0)},
       StatusCode::Internal,
       "protocol error: received message with compressed-flag but no grpc-encoding was specified"},
      {"deflate",
       {P::grpc_head({{"grpc-encoding", "deflate"}}), P::Data{P::frame(one, true)}, P::grpc_trailers(0)},
       StatusCode::Unimplemented,
       "Content is compressed with `deflate` which isn't supported"},
      {"identity is no compression",
       {P::grpc_head({{"grpc-encoding", "identity"}}), P::Data{P::frame(one)}, P::grpc_trailers(0)},
       StatusCode::Ok,
       ""},
      {"messages, then a failing trailer",
       {P::grpc_head(), P::Data{P::frame(one) + P::frame(two) + P::frame(one)}, P::grpc_trailers(7, "late")},
       StatusCode::PermissionDenied,
       "late"},
      {"HTTP 502",
       {P::Headers{{{":status", "502"}}, true}},
       StatusCode::Unavailable,
       "grpc-status header missing, mapped from HTTP status code 502"},
      {"HTTP 401",
       {P::Headers{{{":status", "401"}}, true}},
       StatusCode::Unauthenticated,
       "grpc-status header missing, mapped from HTTP status code 401"},
      {"reset before the head", {P::Reset{2}}, StatusCode::Internal, "Received RST_STREAM with error code 2"},
      {"connection closed before the head", {P::Close{}}, StatusCode::Unavailable, "Socket closed", true},
      {"connection closed after the head", {P::grpc_head(), P::Close{}}, StatusCode::Unavailable, "Socket closed"},
      {"connection closed after a message",
       {P::grpc_head(), P::Data{P::frame(one)}, P::Close{}},
       StatusCode::Unavailable,
       "Socket closed"},
  };
  auto peer = P::start();
  CallLayer layer(test::make_test_channel(peer->address()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer->script(kGetSrs, c.answer);
    peer->script(kListSrs, c.answer);
    auto unary = QvoStableSrsApiClient(layer).get_srs_by_id(wire::GetSrsRequest{});
    auto streamed = QvoStableSrsApiClient(layer).list_srs(wire::Void{}).collect();
    if (c.code == StatusCode::Ok) {
      ASSERT_TRUE(unary) << unary.error().message;
      EXPECT_EQ(unary->message.id(), 1);
      ASSERT_TRUE(streamed) << streamed.error().message;
      EXPECT_EQ(streamed->size(), 1u);
      continue;
    }
    for (const auto* failed : {&unary.error(), &streamed.error()}) {
      EXPECT_EQ(failed->code, c.code);
      EXPECT_EQ(failed->message, c.message);
      EXPECT_EQ(failed->transport, c.transport);
    }
  }
}

// The request stream and the head of its answer: headers go out with the
// first message, a status alone in the head ends the upload.
TEST(CallLayerRawPeer, ClientStreamAgainstARawPeer) {
  using P = test::RawH2Peer;
  auto peer = P::start();
  CallLayer layer(test::make_test_channel(peer->address()));
  peer->script(kUpload, P::ok_answer(definition(9, "stored").SerializeAsString()));
  auto upload = layer.client_streaming<wire::Point, wire::SrsDefinition>(kUpload, {{"x-extra", "kept"}});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(upload.write(wire::Point{}));
  auto answer = upload.finish();
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->message.id(), 9);
  const auto requests = peer->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, P::frame("") + P::frame("") + P::frame(""));
  ASSERT_NE(find_metadata(requests[0].headers, "x-extra"), nullptr);

  peer->script(kUpload, {P::trailers_only(8, "too much")});
  auto refused = layer.client_streaming<wire::Point, wire::SrsDefinition>(kUpload).finish();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, StatusCode::ResourceExhausted);
  EXPECT_EQ(refused.error().message, "too much");
}

}  // namespace
}  // namespace qvo::net
