// The frame every operation of QvoStableClient shares: one request, one
// unary answer or one collected server stream, and a conversion of what
// came back. An operation is then a request builder plus a converter:
//
//   Outcome<QVO3::UserXfer> QvoStableClient::get_user_by_name(std::string name) {
//     auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_user_by_name");
//     wire::GetUserByNameRequest request;
//     request.set_name(std::move(name));
//     return stable::unary(user_api().get_user_by_name(request), convert_user);
//   }
//
// A failed call becomes an error report holding its status. A converter
// that meets an answer it cannot accept (a required member missing, a value
// out of range) throws ConversionFault: the operation ends at once, nothing
// collected so far is returned, and the exported entry reports the fault as
// "Panic: '<text>'".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/base/result.h"
#include "core/base/conversion_fault.h"
#include "core/base/error_report.h"
#include "core/network/call_layer.h"

namespace qvo::client::stable {

// The log target of the stable operations' spans.
inline constexpr std::string_view kTarget = "qvo3_api::stable_api";

// The outcome of a unary call whose answer is converted by `convert`.
template <class Resp, class Convert>
auto unary(Result<net::Response<Resp>, net::Status>&& reply, Convert&& convert)
    -> Outcome<std::invoke_result_t<Convert&, Resp&&>> {
  if (!reply) return unexpected(ErrorReport::from_status(std::move(reply).error()));
  return convert(std::move(reply->message));
}

// The outcome of a unary call whose answer carries nothing the caller needs.
template <class Resp>
Outcome<Ok> unary(Result<net::Response<Resp>, net::Status>&& reply) {
  if (!reply) return unexpected(ErrorReport::from_status(std::move(reply).error()));
  return Ok{};
}

// Every message of a server stream, each converted as it arrives, in
// arrival order. A failing stream gives its status alone: what was
// collected before is dropped and the rest of the stream is not read.
template <class Resp, class Convert>
auto collect(net::ServerStream<Resp>&& stream, Convert&& convert)
    -> Outcome<std::vector<std::invoke_result_t<Convert&, Resp&&>>> {
  std::vector<std::invoke_result_t<Convert&, Resp&&>> out;
  for (;;) {
    auto item = stream.next();
    if (!item) return unexpected(ErrorReport::from_status(std::move(item).error()));
    if (!item->has_value()) return out;
    out.push_back(convert(std::move(**item)));
  }
}

// Hands every message of a server stream to `consume` as it arrives, in
// arrival order, for operations that fold the stream into one value. A
// failing stream gives its status alone and the rest is not read; what
// `consume` built up so far is for the caller to drop.
template <class Resp, class Consume>
Outcome<Ok> each(net::ServerStream<Resp>&& stream, Consume&& consume) {
  for (;;) {
    auto item = stream.next();
    if (!item) return unexpected(ErrorReport::from_status(std::move(item).error()));
    if (!item->has_value()) return Ok{};
    consume(std::move(**item));
  }
}

// A member the conversion needs: its value, or the fault `text` when the
// answer does not have it.
template <class T>
const T& required(bool present, const T& value, const char* text) {
  if (!present) throw ConversionFault(text);
  return value;
}
template <class T>
T required(std::optional<T>&& value, const char* text) {
  if (!value) throw ConversionFault(text);
  return std::move(*value);
}

}  // namespace qvo::client::stable
