// The one frame of every ziruz_ entry: the firewall between C callers and
// the core. It checks the pointers, decodes each argument from its own
// buffer, runs the operation while the calling thread blocks on the
// client's runtime handle, turns every failure into the error record, and
// hands the encoded result record out in an exactly sized buffer that
// ziruz_free_byte_buffer releases. Nothing unwinds out of it.
//
// An entry is declared once, in qvo_api.h, and defined here in one line
// when it hands its arguments to one operation of the stable connection:
//
//   QVO_EXPORT_STABLE_CALL(ziruz_delete_feature, 1, &client::QvoStableClient::delete_feature)
//
// The arguments are decoded as the operation's parameter types; the number
// of arguments is checked against the operation and the declaration. An
// entry that does more than forward takes its argument types and a lambda:
//
//   QVO_EXPORT_LOCAL(ziruz_negate, (bool), [](bool b) -> Outcome<bool> { return !b; })
//
// Every definition must match its declaration in qvo_api.h exactly, or it
// does not compile. The operation returns Outcome<T> (an error report on
// failure) or Result<T, SerializableError>; T is the Ok value, `Ok` for
// none. A type with a comma in it needs an alias to pass through the macro.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/conversions/bridge_conversion.h"
#include "bridge/result.h"
#include "bridge/xcodec.h"
#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/client/runtime_handle.h"
#include "core/conversions/serializable_error.h"
#include "core/exports/c_handles.h"
#include "core/exports/entry_arguments.h"
#include "core/exports/qvo_api.h"

namespace qvo::exports {

// What an entry answers before it is encoded.
template <class T>
using EntryResult = Result<T, client::SerializableError>;

namespace detail {

template <class R>
struct OperationResult;
template <class T>
struct OperationResult<Result<T, ErrorReport>> {
  using Value = T;
  static EntryResult<T> convert(Result<T, ErrorReport>&& r) {
    if (r) return std::move(r).value();
    return unexpected(client::SerializableError::from_report(std::move(r).error()));
  }
};
template <class T>
struct OperationResult<Result<T, client::SerializableError>> {
  using Value = T;
  static EntryResult<T> convert(Result<T, client::SerializableError>&& r) { return std::move(r); }
};

inline client::SerializableError frame_error(const char* message) {
  return client::SerializableError(message, client::ErrorKind::Internal);
}

// The answer of an empty result: a length of 0 and an address that is not
// null and must not be read (releasing it with length 0 does nothing).
inline std::uint8_t empty_result_placeholder = 0;

// The bridge's result record of an entry whose Ok value is T.
template <class T>
using BridgeResult = QVO3::Result<std::conditional_t<std::is_same_v<T, Ok>, void, T>>;

// The result record: index 0 and the value, or index 1 and the error.
template <class T>
std::vector<std::uint8_t> encode_result(EntryResult<T>&& result) {
  BridgeResult<T> record;
  if (result) {
    if constexpr (!std::is_same_v<T, Ok>) std::get<0>(record.value).value = std::move(result).value();
  } else {
    record = BridgeResult<T>::err(bridge::to_bridge(result.error()));
  }
  return bridgecodec::encode(record, bridgecodec::Policy::Core);
}

// Copies the record into a block of exactly its size from the allocator
// that ziruz_free_byte_buffer releases with.
inline std::uint64_t hand_over(const std::vector<std::uint8_t>& bytes, std::uint8_t** out) noexcept {
  if (bytes.empty()) {
    *out = &empty_result_placeholder;
    return 0;
  }
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (block == nullptr) {
    *out = &empty_result_placeholder;
    return 0;
  }
  std::memcpy(block, bytes.data(), bytes.size());
  *out = block;
  return bytes.size();
}

template <class T>
std::uint64_t encode_and_hand_over(EntryResult<T>&& result, std::uint8_t** out) noexcept {
  try {
    return hand_over(encode_result(std::move(result)), out);
  } catch (const std::exception& e) {
    try {
      return hand_over(
          encode_result(EntryResult<Ok>(unexpected(client::SerializableError::from_encode_error(e.what())))), out);
    } catch (...) {
    }
  } catch (...) {
    try {
      return hand_over(encode_result(EntryResult<Ok>(unexpected(client::SerializableError::from_encode_error("")))),
                       out);
    } catch (...) {
    }
  }
  *out = &empty_result_placeholder;
  return 0;
}

}  // namespace detail

// ziruz_free_byte_buffer: gives a result buffer back to the allocator that
// made it.
inline void release_result(std::uint8_t* buffer, std::uint64_t length) noexcept {
  if (buffer == nullptr || length == 0) return;
  std::free(buffer);
}

// The arguments of an entry; the codec's failure comes back as the record
// "Xcodec decode Error: <the codec's description>".
template <class... Args>
Result<std::tuple<Args...>, client::SerializableError> decode_entry_arguments(
    const std::array<ArgBuffer, sizeof...(Args)>& buffers) {
  try {
    return decode_arguments<Args...>(buffers);
  } catch (const bridgecodec::deserialization_error& e) {
    return unexpected(client::SerializableError::from_decode_error(e.what()));
  }
}

template <class Signature>
struct Frame;

template <class... Args>
struct Frame<void(Args...)> {
  using Buffers = std::array<ArgBuffer, sizeof...(Args)>;

  // An entry that runs on a connection: the operation gets the client and
  // the decoded arguments and runs blocked on the client's runtime handle.
  template <class Client, class Op>
  static std::uint64_t run(Client* client, std::uint8_t** out, const Buffers& buffers, Op&& op) noexcept {
    using Returned = std::invoke_result_t<Op&, Client&, Args...>;
    using Value = typename detail::OperationResult<Returned>::Value;
    if (client == nullptr) {
      if (out == nullptr) return 0;
      return answer<Value>(guarded<Value>([]() -> EntryResult<Value> {
                             return unexpected(detail::frame_error("This pointer is null"));
                           }),
                           out);
    }
    // Nowhere to put the error "Out pointer is null": nothing is decoded,
    // nothing runs, nothing is allocated.
    if (out == nullptr) return 0;
    return answer<Value>(guarded<Value>([&]() -> EntryResult<Value> {
                           auto arguments = decode_entry_arguments<Args...>(buffers);
                           if (!arguments) return unexpected(std::move(arguments).error());
                           // One more share of the handle for the call: the
                           // runtime outlives it whatever the client does.
                           std::shared_ptr<client::Handle> handle = client->runtime();
                           if (!handle) throw std::logic_error("the connection has no runtime");
                           return handle->block_on([&] {
                             return detail::OperationResult<Returned>::convert(
                                 std::apply([&](Args&... a) { return op(*client, std::move(a)...); }, *arguments));
                           });
                         }),
                         out);
  }

  // An entry that needs no server: the operation runs on the calling
  // thread with the decoded arguments only.
  template <class Op>
  static std::uint64_t run_local(std::uint8_t** out, const Buffers& buffers, Op&& op) noexcept {
    using Returned = std::invoke_result_t<Op&, Args...>;
    using Value = typename detail::OperationResult<Returned>::Value;
    if (out == nullptr) return 0;
    return answer<Value>(guarded<Value>([&]() -> EntryResult<Value> {
                           auto arguments = decode_entry_arguments<Args...>(buffers);
                           if (!arguments) return unexpected(std::move(arguments).error());
                           return detail::OperationResult<Returned>::convert(
                               std::apply([&](Args&... a) { return op(std::move(a)...); }, *arguments));
                         }),
                         out);
  }

 private:
  // Any fault of decoding or running (an exception, a nested blocking call)
  // becomes "Panic: '<text>'"; the decoded arguments are gone by then.
  template <class Value, class Body>
  static EntryResult<Value> guarded(Body&& body) noexcept {
    try {
      return body();
    } catch (...) {
      try {
        return unexpected(client::SerializableError::from_panic(std::current_exception()));
      } catch (...) {
        return unexpected(client::SerializableError());
      }
    }
  }

  template <class Value>
  static std::uint64_t answer(EntryResult<Value>&& result, std::uint8_t** out) noexcept {
    return detail::encode_and_hand_over<Value>(std::move(result), out);
  }
};

// An entry that hands its arguments to one member function of the
// connection: the arguments are decoded as the member's parameter types
// (without references and const), and moved into the call.
template <auto Member, class MemberType = decltype(Member)>
struct Forward;

template <auto Member, class Client, class R, class... Params>
struct Forward<Member, R (Client::*)(Params...)> {
  static constexpr std::size_t arity = sizeof...(Params);
  using EntryFrame = Frame<void(std::remove_cvref_t<Params>...)>;

  static std::uint64_t run(Client* client, std::uint8_t** out, const typename EntryFrame::Buffers& buffers) noexcept {
    return EntryFrame::run(client, out, buffers, [](Client& c, std::remove_cvref_t<Params>&&... arguments) {
      return (c.*Member)(std::move(arguments)...);
    });
  }
};

}  // namespace qvo::exports

// --- Entry definitions --------------------------------------------------------

// One (address, length) parameter pair per argument, each followed by a
// comma, and the buffers made from them.
#define QVO_EXPORT_COUNT_(...) \
  QVO_EXPORT_COUNT_N_(__VA_OPT__(__VA_ARGS__, ) 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define QVO_EXPORT_COUNT_N_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, N, ...) N
#define QVO_EXPORT_CAT_(a, b) QVO_EXPORT_CAT2_(a, b)
#define QVO_EXPORT_CAT2_(a, b) a##b

#define QVO_EXPORT_PARAM_(i) const std::uint8_t *qvo_entry_arg##i, std::uint64_t qvo_entry_arg##i##_len,
#define QVO_EXPORT_PARAMS_0
#define QVO_EXPORT_PARAMS_1 QVO_EXPORT_PARAM_(0)
#define QVO_EXPORT_PARAMS_2 QVO_EXPORT_PARAMS_1 QVO_EXPORT_PARAM_(1)
#define QVO_EXPORT_PARAMS_3 QVO_EXPORT_PARAMS_2 QVO_EXPORT_PARAM_(2)
#define QVO_EXPORT_PARAMS_4 QVO_EXPORT_PARAMS_3 QVO_EXPORT_PARAM_(3)
#define QVO_EXPORT_PARAMS_5 QVO_EXPORT_PARAMS_4 QVO_EXPORT_PARAM_(4)
#define QVO_EXPORT_PARAMS_6 QVO_EXPORT_PARAMS_5 QVO_EXPORT_PARAM_(5)
#define QVO_EXPORT_PARAMS_7 QVO_EXPORT_PARAMS_6 QVO_EXPORT_PARAM_(6)
#define QVO_EXPORT_PARAMS_8 QVO_EXPORT_PARAMS_7 QVO_EXPORT_PARAM_(7)
#define QVO_EXPORT_PARAMS_9 QVO_EXPORT_PARAMS_8 QVO_EXPORT_PARAM_(8)
#define QVO_EXPORT_PARAMS_10 QVO_EXPORT_PARAMS_9 QVO_EXPORT_PARAM_(9)
#define QVO_EXPORT_PARAMS_11 QVO_EXPORT_PARAMS_10 QVO_EXPORT_PARAM_(10)
#define QVO_EXPORT_PARAMS_12 QVO_EXPORT_PARAMS_11 QVO_EXPORT_PARAM_(11)
#define QVO_EXPORT_PARAMS_13 QVO_EXPORT_PARAMS_12 QVO_EXPORT_PARAM_(12)
#define QVO_EXPORT_PARAMS_14 QVO_EXPORT_PARAMS_13 QVO_EXPORT_PARAM_(13)
#define QVO_EXPORT_PARAMS_15 QVO_EXPORT_PARAMS_14 QVO_EXPORT_PARAM_(14)
#define QVO_EXPORT_PARAMS_16 QVO_EXPORT_PARAMS_15 QVO_EXPORT_PARAM_(15)

#define QVO_EXPORT_BUFFER_(i) \
  ::qvo::exports::ArgBuffer { qvo_entry_arg##i, qvo_entry_arg##i##_len }
#define QVO_EXPORT_BUFFERS_0
#define QVO_EXPORT_BUFFERS_1 QVO_EXPORT_BUFFER_(0)
#define QVO_EXPORT_BUFFERS_2 QVO_EXPORT_BUFFERS_1, QVO_EXPORT_BUFFER_(1)
#define QVO_EXPORT_BUFFERS_3 QVO_EXPORT_BUFFERS_2, QVO_EXPORT_BUFFER_(2)
#define QVO_EXPORT_BUFFERS_4 QVO_EXPORT_BUFFERS_3, QVO_EXPORT_BUFFER_(3)
#define QVO_EXPORT_BUFFERS_5 QVO_EXPORT_BUFFERS_4, QVO_EXPORT_BUFFER_(4)
#define QVO_EXPORT_BUFFERS_6 QVO_EXPORT_BUFFERS_5, QVO_EXPORT_BUFFER_(5)
#define QVO_EXPORT_BUFFERS_7 QVO_EXPORT_BUFFERS_6, QVO_EXPORT_BUFFER_(6)
#define QVO_EXPORT_BUFFERS_8 QVO_EXPORT_BUFFERS_7, QVO_EXPORT_BUFFER_(7)
#define QVO_EXPORT_BUFFERS_9 QVO_EXPORT_BUFFERS_8, QVO_EXPORT_BUFFER_(8)
#define QVO_EXPORT_BUFFERS_10 QVO_EXPORT_BUFFERS_9, QVO_EXPORT_BUFFER_(9)
#define QVO_EXPORT_BUFFERS_11 QVO_EXPORT_BUFFERS_10, QVO_EXPORT_BUFFER_(10)
#define QVO_EXPORT_BUFFERS_12 QVO_EXPORT_BUFFERS_11, QVO_EXPORT_BUFFER_(11)
#define QVO_EXPORT_BUFFERS_13 QVO_EXPORT_BUFFERS_12, QVO_EXPORT_BUFFER_(12)
#define QVO_EXPORT_BUFFERS_14 QVO_EXPORT_BUFFERS_13, QVO_EXPORT_BUFFER_(13)
#define QVO_EXPORT_BUFFERS_15 QVO_EXPORT_BUFFERS_14, QVO_EXPORT_BUFFER_(14)
#define QVO_EXPORT_BUFFERS_16 QVO_EXPORT_BUFFERS_15, QVO_EXPORT_BUFFER_(15)

#define QVO_EXPORT_PARAMS_OF_(...) QVO_EXPORT_CAT_(QVO_EXPORT_PARAMS_, QVO_EXPORT_COUNT_(__VA_ARGS__))
#define QVO_EXPORT_BUFFERS_OF_(...) QVO_EXPORT_CAT_(QVO_EXPORT_BUFFERS_, QVO_EXPORT_COUNT_(__VA_ARGS__))

// The head of an entry's definition. The entry must already be declared
// (qvo_api.h) with exactly this type: a definition that differs from its
// declaration, or has none, does not compile.
#define QVO_EXPORT_DEFINE_(name, params)                                                         \
  static_assert(std::is_same_v<decltype(::name), std::uint64_t params noexcept>,                 \
                #name ": the definition's parameters differ from its declaration in qvo_api.h"); \
  extern "C" QVO_API_EXPORT std::uint64_t name params noexcept

#define QVO_EXPORT_WITH_CLIENT_(name, c_client, types, ...)                                                            \
  QVO_EXPORT_DEFINE_(name, (c_client * qvo_entry_client, QVO_EXPORT_PARAMS_OF_ types std::uint8_t * *qvo_entry_out)) { \
    return ::qvo::exports::Frame<void types>::run(::qvo::exports::from_c(qvo_entry_client), qvo_entry_out,             \
                                                  {QVO_EXPORT_BUFFERS_OF_ types}, __VA_ARGS__);                        \
  }

// An entry on the full connection (QvoClient).
#define QVO_EXPORT_CLIENT(name, types, ...) QVO_EXPORT_WITH_CLIENT_(name, ::QvoClient, types, __VA_ARGS__)
// An entry on the stable connection (QvoStableClient).
#define QVO_EXPORT_STABLE(name, types, ...) QVO_EXPORT_WITH_CLIENT_(name, ::QvoStableClient, types, __VA_ARGS__)
// An entry that needs no server: no connection parameter.
#define QVO_EXPORT_LOCAL(name, types, ...)                                                                           \
  QVO_EXPORT_DEFINE_(name, (QVO_EXPORT_PARAMS_OF_ types std::uint8_t * *qvo_entry_out)) {                            \
    return ::qvo::exports::Frame<void types>::run_local(qvo_entry_out, {QVO_EXPORT_BUFFERS_OF_ types}, __VA_ARGS__); \
  }

// An entry on the stable connection that hands its `count` arguments,
// decoded as the parameter types of `member` (a pointer to a member
// function of QvoStableClient), to that member. `count` only spells out
// the C parameter list; it must equal the member's number of parameters.
#define QVO_EXPORT_STABLE_CALL(name, count, member)                                                      \
  static_assert(::qvo::exports::Forward<member>::arity == count,                                         \
                #name ": the operation takes another number of arguments than " #count);                 \
  QVO_EXPORT_DEFINE_(name, (::QvoStableClient * qvo_entry_client,                                        \
                            QVO_EXPORT_CAT_(QVO_EXPORT_PARAMS_, count) std::uint8_t * *qvo_entry_out)) { \
    return ::qvo::exports::Forward<member>::run(::qvo::exports::from_c(qvo_entry_client), qvo_entry_out, \
                                                {QVO_EXPORT_CAT_(QVO_EXPORT_BUFFERS_, count)});          \
  }
