// libFuzzer target of the colour texts from outside: "#rrggbb" colours, the
// JSON forms of colours, and colour-map keys read as numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/geometry/color/color.h"
#include "core/geometry/color/shared_color_funcs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace qvo::geometry;

  const auto parsed = ColorNoAlpha256::from_hex_string(text);
  if (parsed) {
    if (text.size() != 7 || text[0] != '#') std::abort();
    const auto color = color_from_hex_string(text);
    if (!color || color->a != 1.0f || color->r != channel_to_float(parsed->r)) std::abort();
  } else if (parsed.error().message() != "Invalid hex code: " + std::string(text)) {
    std::abort();
  }

  (void)color_from_json_text<Color>(text);
  (void)color_from_json_text<Color256>(text);
  (void)read_decimal_number(text);
  return 0;
}
