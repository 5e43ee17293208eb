// Image placement JSON held in a text attribute: any text is read or
// refused with a message, and what was read writes and reads back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/geometry/common/object_attribute.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qvo::geometry::ObjectAttributeValue;
  const ObjectAttributeValue value{
      ObjectAttributeValue::String{std::string(reinterpret_cast<const char*>(data), size)}};
  auto metadata = qvo::geometry::get_image_metadata(value);
  if (!metadata) return 0;
  auto again = qvo::geometry::get_image_metadata(ObjectAttributeValue::image_metadata(*metadata));
  if (!again) std::abort();
  if (again->begin_image_coordinates != metadata->begin_image_coordinates ||
      again->end_image_coordinates != metadata->end_image_coordinates) {
    std::abort();
  }
  const bool finite = std::isfinite(metadata->depth_extension);
  if (finite ? again->depth_extension != metadata->depth_extension : !std::isnan(again->depth_extension)) std::abort();
  return 0;
}
