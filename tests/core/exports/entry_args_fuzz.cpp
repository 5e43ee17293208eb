// libFuzzer target of the exported entries' argument decoding: the bytes a C
// caller hands in, read exactly as the frame reads them. Built with Clang
// by scripts/fuzz-short (option QVO_BUILD_FUZZERS).
//
// Input: the first byte picks an argument list from the table; then one
// length byte per argument but the last (255: a null address with length
// 8), each argument's bytes, and the last argument takes the rest.
//
// Besides crashes, sanitizer reports and exceptions other than the codec's
// own, it checks that every failure is one of the codec's descriptions and
// that an argument that decodes writes back to exactly the bytes it was
// read from.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bridge/node_link.h"
#include "bridge/serializable_error.h"
#include "bridge/spatial.h"
#include "core/exports/entry_arguments.h"

namespace {

using qvo::exports::ArgBuffer;

void check(bool condition) {
  if (!condition) std::abort();
}

bool known_failure(std::string_view text) {
  for (std::string_view prefix : {"UnexpectedEnd { additional: ", "UnexpectedVariant { ", "InvalidBooleanValue(",
                                  "Utf8 { inner: Utf8Error { ", "OtherString(\""}) {
    if (text.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

template <class T>
void check_round_trip(const ArgBuffer& buffer) {
  const std::span<const std::uint8_t> bytes =
      buffer.data == nullptr ? std::span<const std::uint8_t>() : std::span(buffer.data, buffer.length);
  bridgecodec::XcodecDeserializer reader(bytes, bridgecodec::Policy::Core);
  const T value = bridgecodec::Deserializable<T>::deserialize(reader);
  const auto written = bridgecodec::encode(value, bridgecodec::Policy::Core);
  check(written.size() == reader.position());
  check(std::equal(written.begin(), written.end(), bytes.begin()));
}

template <class... Args>
void run(std::span<const std::uint8_t> input) {
  constexpr std::size_t n = sizeof...(Args);
  std::array<ArgBuffer, n> buffers{};
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 == n) {
      buffers[i] = ArgBuffer{input.data(), input.size()};
      break;
    }
    if (input.empty()) return;
    const std::uint8_t length = input[0];
    input = input.subspan(1);
    if (length == 255) {
      buffers[i] = ArgBuffer{nullptr, 8};
      continue;
    }
    if (length > input.size()) return;
    buffers[i] = ArgBuffer{input.data(), length};
    input = input.subspan(length);
  }
  try {
    (void)qvo::exports::decode_arguments<Args...>(buffers);
  } catch (const bridgecodec::deserialization_error& e) {
    check(known_failure(e.what()));
    return;
  }
  std::size_t i = 0;
  (check_round_trip<Args>(buffers[i++]), ...);
}

using Run = void (*)(std::span<const std::uint8_t>);

// Argument lists of the shapes the entries take.
constexpr Run kLists[] = {
    &run<std::int64_t>,
    &run<std::int64_t, std::optional<std::int64_t>>,
    &run<std::string, std::string>,
    &run<std::vector<std::int64_t>, QVO3::TargetTypeXfer>,
    &run<std::optional<std::string>, bool, double>,
    &run<std::vector<std::string>>,
    &run<std::vector<std::uint8_t>, float>,
    &run<QVO3::NodeLinkXfer>,
    &run<QVO3::BoundingBox, QVO3::SrsTypeXfer>,
    &run<QVO3::SerializableError>,
    &run<std::vector<QVO3::AdditionalErrorData>>,
    &run<QVO3::XferBoxOrPolygon>,
    &run<QVO3::RequestSrsXfer, QVO3::AreaLimiterXfer>,
    &run<std::tuple<std::int32_t, std::uint16_t, std::int8_t>>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::size_t count = sizeof(kLists) / sizeof(kLists[0]);
  kLists[data[0] % count](std::span<const std::uint8_t>(data + 1, size - 1));
  return 0;
}
