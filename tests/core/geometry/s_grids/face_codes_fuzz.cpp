// Face codes come from files: any bytes must give a face or the failure
// text, never a crash, and only the nine codes may give a face.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/geometry/s_grids/split_faces.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto parsed = qvo::geometry::face_orientation_from_bytes(bytes);
  if (parsed) {
    if (size == 0 || size > 2) std::abort();
  } else if (parsed.error().message().rfind("Invalid Face number: \"", 0) != 0) {
    std::abort();
  }
  return 0;
}
