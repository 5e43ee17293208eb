// libFuzzer target for the bridge decoder, built with Clang when
// QVO_BUILD_FUZZERS is on; scripts/fuzz-short runs it.
//
// The first input byte picks the record type and the side; the rest is the
// buffer. Only deserialization_error may leave a decode, and whatever
// decodes must encode back to exactly the bytes that were read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "bridge/result.h"
#include "bridge/serializable_error.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace {

template <class T>
void round_trip(std::span<const std::uint8_t> bytes, bridgecodec::Policy policy) {
  bridgecodec::XcodecDeserializer d(bytes, policy);
  T value;
  try {
    value = bridgecodec::Deserializable<T>::deserialize(d);
  } catch (const bridgecodec::deserialization_error&) {
    return;
  }
  const auto again = bridgecodec::encode(value, policy);
  if (again.size() != d.position() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const auto policy = (data[0] & 1) ? bridgecodec::Policy::Core : bridgecodec::Policy::ClassLibrary;
  switch ((data[0] >> 1) % 6) {
    case 0:
      round_trip<QVO3::SerializableError>(bytes, policy);
      break;
    case 1:
      round_trip<QVO3::AreaLimiterXfer>(bytes, policy);
      break;
    case 2:
      round_trip<QVO3::RequestSrsXfer>(bytes, policy);
      break;
    case 3:
      round_trip<QVO3::Result_Vec_NodeLinkXfer_SerializableError>(bytes, policy);
      break;
    case 4:
      round_trip<QVO3::Result_Vec_String_SerializableError>(bytes, policy);
      break;
    default:
      round_trip<std::vector<QVO3::SrsDefinitionXfer>>(bytes, policy);
      break;
  }
  return 0;
}
