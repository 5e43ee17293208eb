// Feeding a client-streaming upload from the code that produces its
// messages.
//
// The producer is pulled on the caller's thread, one message at a time, and
// each message is written before the next is made: the upload never holds
// more than one message in memory and needs no thread of its own.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/base/result.h"
#include "core/network/call_layer.h"
#include "core/base/status.h"

namespace qvo::net {

// Why an upload failed: the call's status (index 0), or the producer's own
// failure passed on unchanged (index 1), so the caller still knows which
// side gave up.
template <class E>
using UploadError = std::variant<Status, E>;

// Sends what `produce` yields, in order, and gives the server's answer.
//
// `produce()` returns Result<std::optional<Req>, E>: the next message, an
// empty optional once the upload is complete, or why it cannot go on.
// Only a complete upload is half-closed. When the producer fails the call
// is cancelled, so the server never takes the part already sent for the
// whole. When the server ends the call early (a write is refused),
// producing stops and the server's status is the outcome.
template <class Req, class Resp, class Produce>
auto send_upload(ClientStream<Req, Resp> stream, Produce&& produce)
    -> Result<Response<Resp>, UploadError<typename std::invoke_result_t<Produce&>::error_type>> {
  using E = typename std::invoke_result_t<Produce&>::error_type;
  static_assert(!std::is_same_v<E, Status>, "a producer failure must be told apart from the call's status");
  for (;;) {
    auto next = produce();
    if (!next) {
      stream.cancel();
      return unexpected(UploadError<E>(std::in_place_index<1>, std::move(next).error()));
    }
    if (!next->has_value()) break;
    if (!stream.write(**next)) break;
  }
  auto answer = stream.finish();
  if (!answer) return unexpected(UploadError<E>(std::in_place_index<0>, std::move(answer).error()));
  return std::move(*answer);
}

}  // namespace qvo::net
