// Result records: the answer of every exported operation, either the
// operation's value (Ok, index 0) or the error record (Err, index 1).
// Result<V> is the family; the aliases give each member its bridge name,
// `Result_` + the value's name + `_SerializableError`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/node_link.h"
#include "bridge/serializable_error.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace QVO3 {

namespace detail {

template <class V>
struct ResultOk {
  V value{};
  static constexpr auto fields = bridgecodec::field_list<&ResultOk::value>{};
  bool operator==(const ResultOk&) const = default;
};

// An operation without value: Ok is the index alone.
template <>
struct ResultOk<void> {
  static constexpr auto fields = bridgecodec::field_list<>{};
  bool operator==(const ResultOk&) const = default;
};

struct ResultErr {
  SerializableError value;
  static constexpr auto fields = bridgecodec::field_list<&ResultErr::value>{};
  bool operator==(const ResultErr&) const = default;
};

}  // namespace detail

template <class V>
struct Result {
  using Ok = detail::ResultOk<V>;
  using Err = detail::ResultErr;
  using Variant = std::variant<Ok, Err>;
  Variant value;  // a new record holds Ok with a default value

  bool is_ok() const { return value.index() == 0; }

  static Result err(SerializableError error) {
    Result r;
    r.value.template emplace<1>(Err{std::move(error)});
    return r;
  }
  bool operator==(const Result&) const = default;

  // One whole result buffer: bytes after the record are refused ("Some
  // input bytes were not read").
  static Result xcodecDeserialize(std::vector<std::uint8_t> bytes) {
    return bridgecodec::decode<Result>(bytes, bridgecodec::Policy::ClassLibrary);
  }
};

using Result_void_SerializableError = Result<void>;
using Result_bool_SerializableError = Result<bool>;
using Result_i64_SerializableError = Result<std::int64_t>;
using Result_String_SerializableError = Result<std::string>;
using Result_Vec_String_SerializableError = Result<std::vector<std::string>>;
using Result_BoundingBox_SerializableError = Result<BoundingBox>;
using Result_SrsDefinitionXfer_SerializableError = Result<SrsDefinitionXfer>;
using Result_Vec_SrsDefinitionXfer_SerializableError = Result<std::vector<SrsDefinitionXfer>>;
using Result_NodeLinkXfer_SerializableError = Result<NodeLinkXfer>;
using Result_Vec_NodeLinkXfer_SerializableError = Result<std::vector<NodeLinkXfer>>;
using Result_Vec_WebAccessLevelXfer_SerializableError = Result<std::vector<WebAccessLevelXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec result_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_RESULT_CODEC_TYPES(X)                        \
  X(QVO3::Result_void_SerializableError)                  \
  X(QVO3::Result_bool_SerializableError)                  \
  X(QVO3::Result_i64_SerializableError)                   \
  X(QVO3::Result_String_SerializableError)                \
  X(QVO3::Result_Vec_String_SerializableError)            \
  X(QVO3::Result_BoundingBox_SerializableError)           \
  X(QVO3::Result_SrsDefinitionXfer_SerializableError)     \
  X(QVO3::Result_Vec_SrsDefinitionXfer_SerializableError) \
  X(QVO3::Result_NodeLinkXfer_SerializableError)          \
  X(QVO3::Result_Vec_NodeLinkXfer_SerializableError)      \
  X(QVO3::Result_Vec_WebAccessLevelXfer_SerializableError)
QVO3_RESULT_CODEC_TYPES(BRIDGECODEC_EXTERN)
