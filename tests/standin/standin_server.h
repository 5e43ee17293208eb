// The stand-in QVO Storage server of the tests: a real gRPC server over TLS
// (or plain HTTP/2, for a telemetry collector) on 127.0.0.1 that answers any method path as the test scripts it and
// records every request it receives.
//
// Each call is served the same way, whatever its kind (unary, server
// streaming, client streaming): the request messages are read until the
// client half-closes, the request is recorded, the path's handler computes
// a Reply, and the server sends the reply's initial metadata, its messages
// and its status. A path without a handler answers Unimplemented.
//
// Handlers run on gRPC's threads, possibly several at once: a handler that
// keeps state must lock it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/status.h"
#include "tests/standin/test_pki.h"

namespace grpc {
class ServerCredentials;
}

namespace qvo::test {

class StandinServer {
 public:
  struct RecordedRequest {
    std::string path;  // "/package.Service/Method"
    // The client's metadata as gRPC hands it over: lower-case names,
    // sorted by name, values of one name in arrival order. Includes what
    // gRPC itself adds (user-agent, grpc-accept-encoding, ...).
    qvo::net::Metadata headers;
    std::vector<std::string> messages;  // raw bytes of each request message
    // The client ended its request stream normally (half-close). False when
    // the request stream ended by cancellation, or when the server answered
    // early (answer_after_messages) before the client was done.
    bool half_closed = false;
    // The call was cancelled (by the client or the transport) before the
    // server had sent its status: a dropped upload, an abandoned stream.
    // Final once the call is over (see wait_for_requests).
    bool cancelled = false;
  };

  struct Reply {
    // Sent as response headers. With no messages and no initial metadata a
    // non-OK reply is a "trailers-only" response (status in the head).
    qvo::net::Metadata initial_metadata;
    // Raw bytes of each response message, sent in order, unchecked: they
    // may be invalid protobuf or larger than any client limit.
    std::vector<std::string> messages;
    // Sent after the messages: code, message ("grpc-message"), details
    // ("grpc-status-details-bin") and metadata (trailers). A non-OK status
    // after N messages is "error after N stream items"; OK with no message
    // is "OK without a message".
    qvo::net::Status status;

    static Reply message(std::string bytes) { return Reply{{}, {std::move(bytes)}, {}}; }
    static Reply error(qvo::net::Status status) { return Reply{{}, {}, std::move(status)}; }
  };

  using Handler = std::function<Reply(const RecordedRequest&)>;

  // A server on an ephemeral port of 127.0.0.1, with the server certificate
  // of `pki` and no message size limit in either direction.
  static std::unique_ptr<StandinServer> start(const Pki& pki = Pki::shared());
  // The same on a given port: a server restarted where an earlier one
  // listened, so a client's channel finds it again.
  static std::unique_ptr<StandinServer> start_on(int port, const Pki& pki = Pki::shared());
  // The same server speaking plain HTTP/2 without TLS, as a telemetry
  // collector does.
  static std::unique_ptr<StandinServer> start_plaintext();

  // Shuts down at once: calls still running are cancelled, no wait for a
  // client that abandoned a stream.
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  int port() const;
  std::string address() const;  // "127.0.0.1:<port>"

  // The same reply for every call of `path` (replaces any earlier handler).
  // With `answer_after_messages`, the server answers as soon as that many
  // request messages arrived, without waiting for the client to finish its
  // stream (a server that ends an upload early); 0 answers at once.
  void script(std::string path, Reply reply, std::optional<std::size_t> answer_after_messages = {});
  // A reply computed from each request (replaces any earlier handler). A
  // handler that throws answers Internal with the exception's text.
  void handle(std::string path, Handler handler, std::optional<std::size_t> answer_after_messages = {});
  // Every call of `path` is answered with `count` copies of `message`, then
  // OK (replaces any earlier handler). The bytes are held once, not per
  // copy, so a long download costs the server no more than its sending.
  void script_repeated(std::string path, std::string message, std::size_t count);
  // The request messages of `path` are recorded without their bytes (each
  // as an empty string, so their number still shows): a long upload is
  // then neither copied nor kept by the server.
  void record_without_bytes(std::string path);

  // Every request recorded so far, in the order their request streams
  // ended. Calls still running may change their `cancelled` flag later.
  std::vector<RecordedRequest> requests() const;
  // Waits until at least `count` requests are recorded and no call is
  // running (so each record is final), or the timeout passed; returns the
  // requests recorded by then.
  std::vector<RecordedRequest> wait_for_requests(std::size_t count,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void clear_requests();

  // Protobuf helpers for scripting and checking typed messages.
  template <class M>
  static std::string bytes(const M& message) {
    return message.SerializeAsString();
  }
  template <class M>
  static M parse(const std::string& bytes) {
    M message;
    if (!message.ParseFromString(bytes)) {
      throw std::runtime_error("stand-in: not a valid " + message.GetTypeName());
    }
    return message;
  }

 private:
  struct State;
  class Service;
  class Reactor;
  struct Impl;

  StandinServer();
  static std::unique_ptr<StandinServer> start_with(const std::shared_ptr<grpc::ServerCredentials>& credentials,
                                                   int port = 0);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvo::test
