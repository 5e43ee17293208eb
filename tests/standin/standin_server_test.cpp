// The stand-in server, checked with a raw gRPC generic stub (not our call
// layer), so these tests stand on their own.
#include "tests/standin/standin_server.h"

#include <gtest/gtest.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/byte_buffer.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "core/network/call_layer.h"
#include "tests/standin/test_channel.h"

namespace qvo::test {
namespace {

using qvo::net::Metadata;
using qvo::net::StatusCode;
using Reply = StandinServer::Reply;

std::string to_string(const grpc::string_ref& ref) { return std::string(ref.data(), ref.size()); }

std::string to_string(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  EXPECT_TRUE(buffer.Dump(&slices).ok());
  std::string out;
  for (const auto& slice : slices) out.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  return out;
}

Metadata to_metadata(const std::multimap<grpc::string_ref, grpc::string_ref>& map) {
  Metadata out;
  for (const auto& [name, value] : map) out.emplace_back(to_string(name), to_string(value));
  return out;
}

// What a raw call got back.
struct Outcome {
  Metadata initial_metadata;
  std::vector<std::string> messages;
  grpc::Status status;
  Metadata trailing_metadata;
};

enum class End { HalfClose, Cancel };

// One call of any kind over a generic bidi stream, driven step by step on a
// private completion queue: sends `requests`, then half-closes (or cancels),
// then reads everything.
Outcome raw_call(const std::shared_ptr<grpc::Channel>& channel, const std::string& path,
                 const std::vector<std::string>& requests, const Metadata& metadata = {}, End end = End::HalfClose) {
  grpc::CompletionQueue cq;
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
  for (const auto& [name, value] : metadata) context.AddMetadata(name, value);
  grpc::GenericStub stub(channel);
  auto call = stub.PrepareCall(&context, path, &cq);

  auto step = [&cq]() {
    void* tag = nullptr;
    bool ok = false;
    EXPECT_TRUE(cq.Next(&tag, &ok));
    return ok;
  };

  Outcome outcome;
  call->StartCall(nullptr);
  bool alive = step();
  for (const auto& request : requests) {
    if (!alive) break;
    grpc::Slice slice(request);
    grpc::ByteBuffer buffer(&slice, 1);
    call->Write(buffer, nullptr);
    alive = step();
  }
  if (end == End::Cancel) {
    context.TryCancel();
  } else if (alive) {
    call->WritesDone(nullptr);
    step();
  }
  if (alive) {
    call->ReadInitialMetadata(nullptr);
    if (step()) outcome.initial_metadata = to_metadata(context.GetServerInitialMetadata());
    for (;;) {
      grpc::ByteBuffer buffer;
      call->Read(&buffer, nullptr);
      if (!step()) break;
      outcome.messages.push_back(to_string(buffer));
    }
  }
  call->Finish(&outcome.status, nullptr);
  step();
  outcome.trailing_metadata = to_metadata(context.GetServerTrailingMetadata());
  cq.Shutdown();
  void* tag = nullptr;
  bool ok = false;
  while (cq.Next(&tag, &ok)) {
  }
  return outcome;
}

const std::string* find(const Metadata& metadata, const std::string& name) {
  return qvo::net::find_metadata(metadata, name);
}

class StandinServerTest : public ::testing::Test {
 protected:
  std::unique_ptr<StandinServer> server = StandinServer::start();
  std::shared_ptr<grpc::Channel> channel = make_test_channel(*server);
};

TEST_F(StandinServerTest, ListensOnAnEphemeralLoopbackPort) {
  EXPECT_GT(server->port(), 0);
  EXPECT_EQ(server->address(), "127.0.0.1:" + std::to_string(server->port()));
}

TEST_F(StandinServerTest, ScriptedUnaryAnswerComesBackWithItsMetadata) {
  Reply reply = Reply::message(std::string("\x08\x2a", 2));
  reply.initial_metadata = {{"session_id", "s-1"}};
  reply.status.metadata = {{"x-trailer", "t"}, {"x-blob-bin", std::string("\0\1\2", 3)}};
  server->script("/qvo.Test/Unary", reply);

  Outcome out = raw_call(channel, "/qvo.Test/Unary", {"req"});
  ASSERT_TRUE(out.status.ok()) << out.status.error_message();
  EXPECT_EQ(out.messages, std::vector<std::string>{std::string("\x08\x2a", 2)});
  ASSERT_NE(find(out.initial_metadata, "session_id"), nullptr);
  EXPECT_EQ(*find(out.initial_metadata, "session_id"), "s-1");
  ASSERT_NE(find(out.trailing_metadata, "x-trailer"), nullptr);
  EXPECT_EQ(*find(out.trailing_metadata, "x-trailer"), "t");
  ASSERT_NE(find(out.trailing_metadata, "x-blob-bin"), nullptr);
  EXPECT_EQ(*find(out.trailing_metadata, "x-blob-bin"), std::string("\0\1\2", 3));

  // A scripted answer serves every call.
  EXPECT_EQ(raw_call(channel, "/qvo.Test/Unary", {"again"}).messages.size(), 1u);
}

TEST_F(StandinServerTest, RecordsPathHeadersAndEveryMessage) {
  server->script("/qvo.Test/Upload", Reply::message("done"));
  const std::string binary("\xff\0x", 3);
  Outcome out = raw_call(channel, "/qvo.Test/Upload", {"one", std::string(), std::string("t\0o", 3)},
                         {{"qvo-client", "stable"}, {"x-data-bin", binary}});
  ASSERT_TRUE(out.status.ok()) << out.status.error_message();

  auto requests = server->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.path, "/qvo.Test/Upload");
  EXPECT_EQ(request.messages, (std::vector<std::string>{"one", "", std::string("t\0o", 3)}));
  ASSERT_NE(find(request.headers, "qvo-client"), nullptr);
  EXPECT_EQ(*find(request.headers, "qvo-client"), "stable");
  ASSERT_NE(find(request.headers, "x-data-bin"), nullptr);
  EXPECT_EQ(*find(request.headers, "x-data-bin"), binary);
  EXPECT_TRUE(request.half_closed);
  EXPECT_FALSE(request.cancelled);

  server->clear_requests();
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(StandinServerTest, StatusDetailsTravelAsGrpcStatusDetailsBin) {
  qvo::net::Status status = qvo::net::make_status(StatusCode::NotFound, "no such feature");
  status.details = R"({"kind":"NotFound"})";
  server->script("/qvo.Test/Fail", Reply::error(status));

  Outcome out = raw_call(channel, "/qvo.Test/Fail", {""});
  EXPECT_EQ(out.status.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(out.status.error_message(), "no such feature");
  EXPECT_EQ(out.status.error_details(), status.details);
  ASSERT_NE(find(out.trailing_metadata, "grpc-status-details-bin"), nullptr);
  EXPECT_EQ(*find(out.trailing_metadata, "grpc-status-details-bin"), status.details);
  EXPECT_TRUE(out.messages.empty());
}

TEST_F(StandinServerTest, ErrorAfterStreamItems) {
  server->script("/qvo.Test/Stream", Reply{{}, {"a", "b"}, qvo::net::make_status(StatusCode::Unavailable, "gone")});
  Outcome out = raw_call(channel, "/qvo.Test/Stream", {""});
  EXPECT_EQ(out.messages, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(out.status.error_code(), grpc::StatusCode::UNAVAILABLE);
  EXPECT_EQ(out.status.error_message(), "gone");
}

TEST_F(StandinServerTest, OkWithoutAMessage) {
  server->script("/qvo.Test/Empty", Reply{});
  Outcome out = raw_call(channel, "/qvo.Test/Empty", {""});
  EXPECT_TRUE(out.status.ok());
  EXPECT_TRUE(out.messages.empty());
}

TEST_F(StandinServerTest, SendsMessagesOverTheClientLimit) {
  const std::string big(qvo::net::kMaxReceivedMessageBytes + 1, 'x');
  server->script("/qvo.Test/Big", Reply::message(big));
  Outcome out = raw_call(channel, "/qvo.Test/Big", {big});
  ASSERT_TRUE(out.status.ok()) << out.status.error_message();
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0].size(), big.size());
  EXPECT_EQ(server->wait_for_requests(1).at(0).messages.at(0).size(), big.size());
}

TEST_F(StandinServerTest, UnscriptedPathIsUnimplementedAndStillRecorded) {
  Outcome out = raw_call(channel, "/qvo.Test/Nothing", {"x"});
  EXPECT_EQ(out.status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
  auto requests = server->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/qvo.Test/Nothing");
}

TEST_F(StandinServerTest, HandlerComputesTheAnswerFromTheRequest) {
  server->handle("/qvo.Test/Echo", [](const StandinServer::RecordedRequest& request) {
    Reply reply;
    for (auto it = request.messages.rbegin(); it != request.messages.rend(); ++it) reply.messages.push_back(*it);
    return reply;
  });
  Outcome out = raw_call(channel, "/qvo.Test/Echo", {"1", "2", "3"});
  EXPECT_EQ(out.messages, (std::vector<std::string>{"3", "2", "1"}));
}

TEST_F(StandinServerTest, RepeatedReplyAndRecordingWithoutBytes) {
  server->script_repeated("/qvo.Test/Download", "chunk", 3);
  server->record_without_bytes("/qvo.Test/Download");
  Outcome out = raw_call(channel, "/qvo.Test/Download", {"ab", "c"});
  ASSERT_TRUE(out.status.ok()) << out.status.error_message();
  EXPECT_EQ(out.messages, (std::vector<std::string>{"chunk", "chunk", "chunk"}));
  EXPECT_EQ(server->wait_for_requests(1).at(0).messages, (std::vector<std::string>{"", ""}));

  server->script_repeated("/qvo.Test/Nothing", "chunk", 0);
  out = raw_call(channel, "/qvo.Test/Nothing", {"x"});
  EXPECT_TRUE(out.status.ok());
  EXPECT_TRUE(out.messages.empty());
  EXPECT_EQ(server->wait_for_requests(2).at(1).messages, (std::vector<std::string>{"x"}));
}

TEST_F(StandinServerTest, HandlerThatThrowsAnswersInternal) {
  server->handle("/qvo.Test/Throw",
                 [](const StandinServer::RecordedRequest&) -> Reply { throw std::runtime_error("boom"); });
  Outcome out = raw_call(channel, "/qvo.Test/Throw", {""});
  EXPECT_EQ(out.status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_NE(out.status.error_message().find("boom"), std::string::npos);
}

TEST_F(StandinServerTest, CancelledUploadIsRecordedAsCancelledNotHalfClosed) {
  server->script("/qvo.Test/Upload", Reply::message("done"));
  constexpr int kRounds = 20;
  for (int i = 0; i < kRounds; ++i) {
    Outcome out = raw_call(channel, "/qvo.Test/Upload", {"part-1", "part-2"}, {}, End::Cancel);
    EXPECT_EQ(out.status.error_code(), grpc::StatusCode::CANCELLED);
  }
  auto requests = server->wait_for_requests(kRounds);
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kRounds));
  for (const auto& request : requests) {
    EXPECT_TRUE(request.cancelled);
    EXPECT_FALSE(request.half_closed);
    EXPECT_LE(request.messages.size(), 2u);
  }
}

TEST_F(StandinServerTest, AnswersEarlyWhenAskedTo) {
  server->script("/qvo.Test/Reject", Reply::error(qvo::net::make_status(StatusCode::InvalidArgument, "bad header")), 1);
  // The client never half-closes: it only learns of the answer by reading.
  grpc::CompletionQueue cq;
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
  grpc::GenericStub stub(channel);
  auto call = stub.PrepareCall(&context, "/qvo.Test/Reject", &cq);
  void* tag = nullptr;
  bool ok = false;
  call->StartCall(nullptr);
  ASSERT_TRUE(cq.Next(&tag, &ok) && ok);
  grpc::Slice slice(std::string("header"));
  grpc::ByteBuffer buffer(&slice, 1);
  call->Write(buffer, nullptr);
  ASSERT_TRUE(cq.Next(&tag, &ok));
  grpc::ByteBuffer received;
  call->Read(&received, nullptr);
  ASSERT_TRUE(cq.Next(&tag, &ok));
  EXPECT_FALSE(ok);  // no message: the stream is over
  grpc::Status status;
  call->Finish(&status, nullptr);
  ASSERT_TRUE(cq.Next(&tag, &ok));
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  cq.Shutdown();
  while (cq.Next(&tag, &ok)) {
  }

  auto requests = server->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].messages, std::vector<std::string>{"header"});
  EXPECT_FALSE(requests[0].half_closed);
  EXPECT_FALSE(requests[0].cancelled);
}

TEST(StandinServerTls, ClientTrustingAnotherCaFailsTheHandshake) {
  auto server = StandinServer::start();
  server->script("/qvo.Test/Unary", Reply::message("x"));
  auto channel = make_test_channel(*server, Pki::generate().ca_pem);
  Outcome out = raw_call(channel, "/qvo.Test/Unary", {""});
  EXPECT_EQ(out.status.error_code(), grpc::StatusCode::UNAVAILABLE) << out.status.error_message();
  EXPECT_TRUE(server->requests().empty());
}

TEST(StandinServerTls, ServerCertificateMustName127001) {
  // gRPC matches an IP target against the certificate's IP SANs: a
  // certificate for "localhost" alone does not do for "127.0.0.1:<port>".
  const Pki pki = Pki::generate("DNS:localhost");
  auto server = StandinServer::start(pki);
  server->script("/qvo.Test/Unary", Reply::message("x"));

  auto refused = make_test_channel(*server, pki.ca_pem);
  EXPECT_EQ(raw_call(refused, "/qvo.Test/Unary", {""}).status.error_code(), grpc::StatusCode::UNAVAILABLE);

  // The same certificate is accepted once the checked name is "localhost":
  // the refusal above was the name check, nothing else.
  grpc::ChannelArguments args = qvo::net::default_channel_arguments();
  args.SetSslTargetNameOverride("localhost");
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = pki.ca_pem;
  auto accepted = grpc::CreateCustomChannel(server->address(), grpc::SslCredentials(tls), args);
  EXPECT_TRUE(raw_call(accepted, "/qvo.Test/Unary", {""}).status.ok());
}

TEST(StandinServerTls, CaFileHoldsTheCaCertificate) {
  const Pki& pki = Pki::shared();
  std::ifstream in(pki.ca_file);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), pki.ca_pem);
  EXPECT_NE(pki.ca_pem.find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_NE(pki.server_key_pem.find("PRIVATE KEY"), std::string::npos);
}

TEST(StandinServerShutdown, AbandonedStreamDoesNotHoldUpShutdown) {
  auto server = StandinServer::start();
  auto channel = make_test_channel(*server);
  grpc::CompletionQueue cq;
  grpc::ClientContext context;
  grpc::GenericStub stub(channel);
  auto call = stub.PrepareCall(&context, "/qvo.Test/Upload", &cq);
  void* tag = nullptr;
  bool ok = false;
  call->StartCall(nullptr);
  ASSERT_TRUE(cq.Next(&tag, &ok) && ok);
  grpc::Slice slice(std::string("part"));
  grpc::ByteBuffer buffer(&slice, 1);
  call->Write(buffer, nullptr);
  ASSERT_TRUE(cq.Next(&tag, &ok) && ok);
  ASSERT_EQ(server->wait_for_requests(1, std::chrono::milliseconds(200)).size(), 0u);  // still reading

  const auto before = std::chrono::steady_clock::now();
  server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));

  grpc::Status status;
  call->Finish(&status, nullptr);
  ASSERT_TRUE(cq.Next(&tag, &ok));
  EXPECT_FALSE(status.ok());
  cq.Shutdown();
  while (cq.Next(&tag, &ok)) {
  }
}

}  // namespace
}  // namespace qvo::test
