// Bridge bytes of attribute keys and values: decoding any bytes succeeds or
// fails with a report, and what was decoded encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/geometry/common/object_attribute.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
  if (auto value = qvo::geometry::decode_value(bytes)) {
    if (qvo::geometry::encode_value(*value) != input) std::abort();
    (void)qvo::geometry::value_to_text(*value);
    (void)qvo::geometry::value_debug_text(*value);
  }
  if (auto key = qvo::geometry::decode_key(bytes)) {
    if (qvo::geometry::encode_key(*key) != input) std::abort();
  }
  return 0;
}
