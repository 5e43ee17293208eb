// How an entry reads its arguments: each from the start of its own buffer
// in the core's reading of the bridge encoding, in parameter order. Kept
// apart from the frame so that the fuzz target drives exactly this code
// without the rest of the core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#include "bridge/xcodec.h"

namespace qvo::exports {

// One argument buffer as the caller passed it; a null address is an empty
// buffer, whatever the length says.
struct ArgBuffer {
  const std::uint8_t* data = nullptr;
  std::uint64_t length = 0;
};

namespace detail {

template <class... Args, std::size_t... I>
std::tuple<Args...> decode_in_order(const std::array<ArgBuffer, sizeof...(Args)>& buffers, std::index_sequence<I...>) {
  // A braced list evaluates left to right, so the first failure leaves the
  // later buffers unread.
  return std::tuple<Args...>{bridgecodec::decode<Args>(buffers[I].data, static_cast<std::size_t>(buffers[I].length),
                                                       bridgecodec::Policy::Core)...};
}

}  // namespace detail

// Every argument, or bridgecodec::deserialization_error for the first that
// cannot be read. Bytes after a value in its buffer are ignored.
template <class... Args>
std::tuple<Args...> decode_arguments(const std::array<ArgBuffer, sizeof...(Args)>& buffers) {
  return detail::decode_in_order<Args...>(buffers, std::index_sequence_for<Args...>{});
}

}  // namespace qvo::exports
