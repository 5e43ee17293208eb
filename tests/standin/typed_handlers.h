// Typed handlers for the stand-in server's in-memory services: a handler
// reads its request as a protobuf message and answers with one message
// (unary), a list of messages (server stream) or a failure.
//
//   server.handle("/QvoStableUserApi/GetUserByName",
//                 unary<wire::GetUserByNameRequest>([&](const wire::GetUserByNameRequest& r) { ... return user; }));
//   server.handle("/QvoStableUserApi/ListOwners",
//                 stream<wire::Void>([&](const wire::Void&) { return std::vector<wire::User>{...}; }));
//   server.handle("/QvoStableZiviApi/CreateLinkAdjacency",
//                 client_stream<wire::Chunk>([&](const std::vector<wire::Chunk>& all) { ... }));
//
// A handler fails the call by throwing StandinFailure with the status to
// send (for a server error record, `net::NetworkError::into_status`).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/base/status.h"
#include "tests/standin/standin_server.h"

namespace qvo::test {

class StandinFailure : public std::runtime_error {
 public:
  explicit StandinFailure(net::Status status) : std::runtime_error(status.message), status_(std::move(status)) {}
  const net::Status& status() const { return status_; }

 private:
  net::Status status_;
};

namespace detail {
template <class Fn>
StandinServer::Reply answer_or_failure(Fn&& fn) {
  try {
    return fn();
  } catch (const StandinFailure& failure) {
    return StandinServer::Reply::error(failure.status());
  }
}
}  // namespace detail

// One request message in, one answer message out.
template <class Req, class Fn>
StandinServer::Handler unary(Fn fn) {
  return [fn = std::move(fn)](const StandinServer::RecordedRequest& request) {
    return detail::answer_or_failure([&] {
      Req message;
      if (!request.messages.empty()) message = StandinServer::parse<Req>(request.messages.front());
      return StandinServer::Reply::message(StandinServer::bytes(fn(message)));
    });
  };
}

// One request message in, a stream of answer messages out.
template <class Req, class Fn>
StandinServer::Handler stream(Fn fn) {
  return [fn = std::move(fn)](const StandinServer::RecordedRequest& request) {
    return detail::answer_or_failure([&] {
      Req message;
      if (!request.messages.empty()) message = StandinServer::parse<Req>(request.messages.front());
      StandinServer::Reply reply;
      for (const auto& item : fn(message)) reply.messages.push_back(StandinServer::bytes(item));
      return reply;
    });
  };
}

// A stream of request messages in (all of them, once the client finished),
// one answer message out.
template <class Req, class Fn>
StandinServer::Handler client_stream(Fn fn) {
  return [fn = std::move(fn)](const StandinServer::RecordedRequest& request) {
    return detail::answer_or_failure([&] {
      std::vector<Req> messages;
      messages.reserve(request.messages.size());
      for (const auto& bytes : request.messages) messages.push_back(StandinServer::parse<Req>(bytes));
      return StandinServer::Reply::message(StandinServer::bytes(fn(messages)));
    });
  };
}

}  // namespace qvo::test
