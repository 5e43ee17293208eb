// Calling exported entries as a caller of the flat interface does: each
// argument encoded alone in its own buffer, the result buffer taken over,
// released with ziruz_free_byte_buffer and decoded as the class library
// decodes it.
//
//   const auto listed = ok(call<Listed>(ziruz_list_feature_classes, client));
//   EXPECT_EQ(message_of(call<QVO3::FeatureClassDescriptionXfer>(ziruz_get_feature_class_description, client,
//                                                                std::int64_t{9})),
//             "Feature class 9 not found");
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/result.h"
#include "bridge/xcodec.h"
#include "core/exports/qvo_api.h"
#include "tests/core/network/wire_test_util.h"
#include "tests/standin/standin_server.h"

namespace qvo::test::entries {

using Bytes = std::vector<std::uint8_t>;

// A bridge enumeration holding `variant`.
template <class E, class V>
E make(V variant) {
  E e;
  e.value = variant;
  return e;
}

// An argument as a caller encodes it; raw bytes go as they are.
template <class T>
Bytes arg(const T& value) {
  return bridgecodec::encode(value, bridgecodec::Policy::ClassLibrary);
}
inline Bytes arg(const Bytes& raw) { return raw; }

// Takes a result buffer over: copies and releases it, then decodes it.
template <class T>
QVO3::Result<T> take(std::uint8_t* out, std::uint64_t length) {
  Bytes bytes(out, out + length);
  ::ziruz_free_byte_buffer(out, length);
  return QVO3::Result<T>::xcodecDeserialize(std::move(bytes));
}

// The result of `entry_call(&out)`, which returns the result's length.
template <class T, class Call>
QVO3::Result<T> result_of(Call&& entry_call) {
  std::uint8_t* out = nullptr;
  const std::uint64_t length = entry_call(&out);
  return take<T>(out, length);
}

// The bytes of the result buffer, undecoded.
template <class Call>
Bytes bytes_of(Call&& entry_call) {
  std::uint8_t* out = nullptr;
  const std::uint64_t length = entry_call(&out);
  Bytes bytes(out, out + length);
  ::ziruz_free_byte_buffer(out, length);
  return bytes;
}

// The (address, length) pairs of `buffers`, one after another.
template <std::size_t N>
auto buffer_pairs(const std::array<Bytes, N>& buffers) {
  return std::apply(
      [](const auto&... b) {
        return std::tuple_cat(std::make_tuple(b.data(), static_cast<std::uint64_t>(b.size()))...);
      },
      buffers);
}

// The result buffer's bytes of `entry` called on `client` with one buffer
// per argument.
template <class Entry, class Client, class... Args>
Bytes call_bytes(Entry entry, Client* client, const Args&... args) {
  const std::array<Bytes, sizeof...(Args)> buffers{arg(args)...};
  const auto pairs = buffer_pairs(buffers);
  return bytes_of(
      [&](std::uint8_t** out) { return std::apply([&](auto... a) { return entry(client, a..., out); }, pairs); });
}

// The same, decoded.
template <class T, class Entry, class Client, class... Args>
QVO3::Result<T> call(Entry entry, Client* client, const Args&... args) {
  return QVO3::Result<T>::xcodecDeserialize(call_bytes(entry, client, args...));
}

// The Ok value; an Err fails the test with the error's message.
template <class T>
T ok(const QVO3::Result<T>& result) {
  if (!result.is_ok()) throw std::runtime_error("Err: " + std::get<1>(result.value).value.message);
  if constexpr (!std::is_void_v<T>) return std::get<0>(result.value).value;
}

// The error; an Ok fails the test.
template <class T>
QVO3::SerializableError err(const QVO3::Result<T>& result) {
  if (result.is_ok()) throw std::runtime_error("the call succeeded");
  return std::get<1>(result.value).value;
}

// The error's message, or "(ok)".
template <class T>
std::string message_of(const QVO3::Result<T>& result) {
  return result.is_ok() ? "(ok)" : std::get<1>(result.value).value.message;
}

// "0A 00 1A", as the tables write bytes.
using qvo::test::hex;
inline std::string hex(const Bytes& bytes) { return hex(std::string(bytes.begin(), bytes.end())); }

// An entry called with its arguments, one buffer each, on a client of the
// entry's own kind; gives the result buffer's bytes.
template <class Client, class... Params, class... Args>
std::function<Bytes(Client*)> entry(std::uint64_t (*e)(Client*, Params...), Args... args) {
  return [=](Client* client) { return call_bytes(e, client, args...); };
}

// The result buffers a caller expects, encoded as the class library encodes.
template <class T>
Bytes ok_result(T value) {
  QVO3::Result<T> r;
  std::get<0>(r.value).value = std::move(value);
  return arg(r);
}
template <class T>
Bytes internal_result(const std::string& text) {
  return arg(QVO3::Result<T>::err({text, {QVO3::ErrorKind::Internal{}}}));
}
template <class T>
Bytes panic_result(const std::string& text) {
  return internal_result<T>("Panic: '" + text + "'");
}

// Scripted answers: one message, or a stream of them.
template <class M>
StandinServer::Reply answer(const M& message) {
  return StandinServer::Reply::message(StandinServer::bytes(message));
}
template <class M>
StandinServer::Reply stream_of(const std::vector<M>& messages) {
  StandinServer::Reply reply;
  for (const auto& m : messages) reply.messages.push_back(StandinServer::bytes(m));
  return reply;
}

// One scripted exchange: the entry and its arguments, the answer scripted
// on `path`, the one request message expected there (none: nothing may be
// sent) and the result buffer expected.
template <class Client>
struct Exchange {
  std::string name;
  std::function<Bytes(Client*)> call;
  std::string path;
  StandinServer::Reply answer;
  std::optional<std::string> request;
  Bytes result;
};

// Every exchange on the same client, one after another: a row after a
// failing one shows the client still works.
template <class Client>
void run_exchanges(StandinServer& server, Client* client, const std::vector<Exchange<Client>>& exchanges) {
  for (const auto& x : exchanges) {
    SCOPED_TRACE(x.name);
    server.script(x.path, x.answer);
    server.clear_requests();
    EXPECT_EQ(hex(x.call(client)), hex(x.result));
    const auto requests = x.request ? server.wait_for_requests(1) : server.requests();
    if (!x.request) {
      EXPECT_TRUE(requests.empty());
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, x.path);
    ASSERT_EQ(requests[0].messages.size(), 1u);
    EXPECT_EQ(hex(requests[0].messages[0]), *x.request);
  }
}

}  // namespace qvo::test::entries
