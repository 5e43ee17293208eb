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
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/result.h"
#include "bridge/xcodec.h"
#include "core/exports/qvo_api.h"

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

// Calls `entry` on `client` with one buffer per argument.
template <class T, class Entry, class Client, class... Args>
QVO3::Result<T> call(Entry entry, Client* client, const Args&... args) {
  const std::array<Bytes, sizeof...(Args)> buffers{arg(args)...};
  const auto pairs = buffer_pairs(buffers);
  return result_of<T>(
      [&](std::uint8_t** out) { return std::apply([&](auto... a) { return entry(client, a..., out); }, pairs); });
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

}  // namespace qvo::test::entries
