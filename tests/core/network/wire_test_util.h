// Helpers for byte-exact wire tests: hex texts, tables of encodings, and
// decoding bytes the way the call layer decodes a received message.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include "core/network/call_layer.h"
#include "core/network/wire_check.h"

namespace qvo::test {

// "0A 00 1A": upper-case pairs separated by blanks; "" for no bytes.
inline std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Inverse of hex(); blanks between pairs are optional.
inline std::string unhex(const std::string& text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return out;
}

using MessagePtr = std::unique_ptr<google::protobuf::Message>;
using MessageFactory = std::function<MessagePtr()>;

// A record of type M filled by `fill`.
template <class M>
MessageFactory make(std::function<void(M&)> fill) {
  return [fill] {
    auto m = std::make_unique<M>();
    fill(*m);
    return m;
  };
}

// A record of type M with every field at its default.
template <class M>
MessageFactory empty() {
  return [] { return std::make_unique<M>(); };
}

struct EncodingCase {
  const char* name;
  MessageFactory make;
  const char* bytes;  // hex, "" for an empty record
};

// Each record encodes to exactly its bytes; the bytes pass the wire check,
// read back and encode again to the same bytes.
inline void expect_encodings(const std::vector<EncodingCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MessagePtr message = c.make();
    const std::string encoded = message->SerializeAsString();
    EXPECT_EQ(hex(encoded), c.bytes);
    EXPECT_EQ(net::check_wire(*message->GetDescriptor(), encoded), std::nullopt);
    MessagePtr decoded(message->New());
    ASSERT_TRUE(decoded->ParseFromString(encoded));
    EXPECT_EQ(decoded->SerializeAsString(), encoded);
  }
}

// Decodes `bytes` into `out` as a received message is decoded (wire check,
// then libprotobuf, unknown fields dropped); the failure text otherwise.
inline std::optional<std::string> receive(const std::string& bytes, google::protobuf::Message& out) {
  const auto data = net::detail::Bytes::from_string(bytes);
  if (auto failure = net::detail::decode(data, out)) return failure->message;
  return std::nullopt;
}

inline constexpr std::string_view kDecodeFailurePrefix = "failed to decode Protobuf message: ";

// Bytes that must be refused as a record of `type`, with the failure text
// that follows kDecodeFailurePrefix.
struct DecodeFailureCase {
  const char* name;
  const google::protobuf::Descriptor* type;
  const char* bytes;   // hex
  const char* reason;  // after kDecodeFailurePrefix
};

inline void expect_decode_failures(const std::vector<DecodeFailureCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(net::check_wire(*c.type, unhex(c.bytes)), std::string(kDecodeFailurePrefix) + c.reason);
  }
}

}  // namespace qvo::test
