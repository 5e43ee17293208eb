// Wire enumeration codes <-> bridge enumerations whose alternatives stand in
// wire order (the alternative's index is its code). The count of values
// comes from the bridge enumeration itself, so a value added to the bridge
// list is known on both ways without touching the conversions.
//
// From the wire, a code the client does not know becomes the enumeration's
// last alternative, `Unknown`, with one WARN event: the server may know
// more than this client. Back to the wire, `Unknown` cannot be sent
// ("Sending a Unknown value is not supported"). Enumerations without an
// `Unknown` are read strictly: any other code is the fault "Bad value".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "core/base/conversion_fault.h"
#include "core/base/log.h"

namespace qvo::bridge {

// How many alternatives the bridge enumeration `E` has.
template <class E>
inline constexpr std::size_t enumeration_size = std::variant_size_v<typename E::Variant>;

// The bridge enumeration `E` whose alternative has index `index` (which
// must be below enumeration_size<E>).
template <class E>
E enumeration_at(std::size_t index) {
  E out;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((index == I ? (out.value.template emplace<I>(), true) : false) || ...);
  }
  (std::make_index_sequence<enumeration_size<E>>{});
  return out;
}

// A known code (every alternative but the last) is the alternative of the
// same index; any other code, negative ones included, is `Unknown` and a
// WARN event `message` with the code in the field "value".
template <class E>
E same_index_or_unknown(std::int64_t code, std::string_view target, std::string_view message) {
  constexpr auto known = static_cast<std::int64_t>(enumeration_size<E> - 1);
  if (code >= 0 && code < known) return enumeration_at<E>(static_cast<std::size_t>(code));
  QVO_WARN(target, message, log::field("value", code));
  return enumeration_at<E>(static_cast<std::size_t>(known));
}

// Strict: a code outside the alternatives is the fault "Bad value".
template <class E>
E same_index_or_fault(std::int64_t code) {
  if (code < 0 || code >= static_cast<std::int64_t>(enumeration_size<E>)) throw ConversionFault("Bad value");
  return enumeration_at<E>(static_cast<std::size_t>(code));
}

// The wire code of a value that can be sent: its index, for every
// alternative but the last, `Unknown`.
template <class E>
std::int32_t sendable_index(const E& e) {
  if (e.value.index() + 1 == enumeration_size<E>) throw ConversionFault("Sending a Unknown value is not supported");
  return static_cast<std::int32_t>(e.value.index());
}

}  // namespace qvo::bridge
