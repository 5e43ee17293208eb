// A raw HTTP/2 server for answers a real gRPC server never gives: a status
// in the head of an answer with any "grpc-message" bytes, messages with the
// compressed flag, "grpc-encoding", HTTP statuses without "grpc-status",
// stream resets, a connection closed without an answer. TLS on 127.0.0.1
// with the test PKI and ALPN "h2", so a client channel reaches it exactly as
// it reaches the stand-in server.
//
// The test scripts each answer per path: a handler turns the recorded
// request into a list of steps, played in order once the client has ended
// its request stream. Every request is recorded (path, headers, body).
// Connections are served on their own threads; handlers may run on several
// at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/status.h"
#include "tests/standin/test_pki.h"

namespace qvo::test {

class RawH2Peer {
 public:
  struct Request {
    std::string path;
    // Header names and values as received, pseudo-headers left out.
    qvo::net::Metadata headers;
    // The request body: gRPC-framed messages, undecoded.
    std::string body;
    // Per path, counted from 0 in arrival order.
    std::size_t number = 0;
  };

  // A header block (":status" first, if wanted, must be given). With
  // `end_stream` it is the last frame of the answer (trailers, or a
  // trailers-only head).
  struct Headers {
    qvo::net::Metadata fields;
    bool end_stream = false;
  };
  // DATA frames carrying these bytes as they stand (see frame()).
  struct Data {
    std::string bytes;
  };
  // RST_STREAM with an HTTP/2 error code.
  struct Reset {
    std::uint32_t error_code = 2;  // INTERNAL_ERROR
  };
  // The connection is closed at once, nothing more sent on it.
  struct Close {};
  using Step = std::variant<Headers, Data, Reset, Close>;
  using Answer = std::vector<Step>;
  using Handler = std::function<Answer(const Request&)>;

  // A peer on an ephemeral port of 127.0.0.1 with the server certificate of
  // `pki`.
  static std::unique_ptr<RawH2Peer> start(const Pki& pki = Pki::shared());
  ~RawH2Peer();
  RawH2Peer(const RawH2Peer&) = delete;
  RawH2Peer& operator=(const RawH2Peer&) = delete;

  int port() const;
  std::string address() const;  // "127.0.0.1:<port>"

  // The answer of every call of `path` (replaces any earlier handler). A
  // path without a handler is answered 404 with no gRPC status.
  void handle(std::string path, Handler handler);
  void script(std::string path, Answer answer);

  // Requests recorded so far, in the order their request streams ended.
  std::vector<Request> requests() const;
  void clear_requests();

  // --- building answers ------------------------------------------------------

  // One gRPC frame: the flag byte, the length (four bytes big-endian), the
  // bytes.
  static std::string frame(std::string_view message, bool compressed = false);
  // ":status" 200 and "content-type" "application/grpc", then `extra`.
  static Headers grpc_head(qvo::net::Metadata extra = {}, bool end_stream = false);
  // Trailers with "grpc-status" `code`, "grpc-message" `message` (sent as
  // given: gRPC percent-encodes it) when not empty, then `extra`.
  static Headers grpc_trailers(int code, std::string message = {}, qvo::net::Metadata extra = {});
  // A trailers-only answer: the head alone carries the status.
  static Headers trailers_only(int code, std::string message = {}, qvo::net::Metadata extra = {});
  // head, one message, OK.
  static Answer ok_answer(std::string_view message, qvo::net::Metadata head = {});

 private:
  struct Impl;
  RawH2Peer();
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvo::test
