// Attribute key texts: reading never fails, and the printed form of a key
// reads back as the same key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/geometry/common/object_attribute.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto key = qvo::geometry::key_from_text(text);
  const auto printed = qvo::geometry::key_to_text(key);
  if (!(qvo::geometry::key_from_text(printed) == key)) std::abort();
  if (qvo::geometry::is_internal(key) != printed.starts_with("m_")) std::abort();
  (void)qvo::geometry::key_debug_text(key);
  return 0;
}
