// The four colour values of the geometry model: float channels with and
// without alpha, 8-bit channels with and without alpha. Plain value records;
// nothing clamps a channel when a colour is built.
//
// `Color` and `ColorNoAlpha` are the bridge records themselves (alpha first
// in `Color`), so the bytes that cross to the class library come from the
// one field list in classlib/bridge/colors.h. The 8-bit colours keep alpha
// last. Colours are read from "#rrggbb" texts; 8-bit channels become float
// channels by division by 255 in 32-bit arithmetic. There is deliberately no
// conversion from float channels back to 8-bit ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "bridge/colors.h"
#include "core/base/result.h"
#include "core/base/error_report.h"

namespace qvo::geometry {

// Alpha, red, green, blue; each nominally 0.0 to 1.0 (alpha 0 transparent).
using Color = QVO3::Color;
// Red, green, blue; each nominally 0.0 to 1.0.
using ColorNoAlpha = QVO3::ColorNoAlpha;

// Red, green, blue, alpha; each 0 to 255.
struct Color256 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  static constexpr auto fields = std::tuple{&Color256::r, &Color256::g, &Color256::b, &Color256::a};
  bool operator==(const Color256&) const = default;
};

// Red, green, blue; each 0 to 255.
struct ColorNoAlpha256 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  static constexpr auto fields = std::tuple{&ColorNoAlpha256::r, &ColorNoAlpha256::g, &ColorNoAlpha256::b};
  bool operator==(const ColorNoAlpha256&) const = default;

  // Exactly "#" and six hexadecimal digits (7 ASCII bytes). Anything else
  // fails with the geometry error InvalidHex carrying the text unchanged.
  static Outcome<ColorNoAlpha256> from_hex_string(std::string_view text);
};

// One 8-bit channel as a float channel: value / 255 in 32-bit arithmetic.
float channel_to_float(std::uint8_t value);
ColorNoAlpha to_float_color(ColorNoAlpha256 color);

// "#rrggbb" as float channels.
Outcome<ColorNoAlpha> color_no_alpha_from_hex_string(std::string_view text);
// "#rrggbb" as float channels with alpha exactly 1.0.
Outcome<Color> color_from_hex_string(std::string_view text);

// Diagnostic texts: the type name and every field with its value, in
// declared order ("Color { a: 1.0, r: 0.5, g: 0.0, b: 0.0 }").
std::string debug_string(const Color& color);
std::string debug_string(const ColorNoAlpha& color);
std::string debug_string(const Color256& color);
std::string debug_string(const ColorNoAlpha256& color);

// JSON forms: objects with the members in declared order ("a", "r", "g",
// "b" for Color; "r", "g", "b", "a" for Color256). Reading matches members
// by name, needs every one and fails with a text naming the expectation
// ("invalid type: string \"x\", expected struct Color"). Float channels
// are written with their shortest 32-bit digits (0.5019608, not the
// digits of the value widened to double).
nlohmann::ordered_json to_json_value(const Color& color);
nlohmann::ordered_json to_json_value(const ColorNoAlpha& color);
nlohmann::ordered_json to_json_value(const Color256& color);
nlohmann::ordered_json to_json_value(const ColorNoAlpha256& color);

template <class T>
Result<T, std::string> color_from_json(const nlohmann::json& value);
template <>
Result<Color, std::string> color_from_json<Color>(const nlohmann::json& value);
template <>
Result<ColorNoAlpha, std::string> color_from_json<ColorNoAlpha>(const nlohmann::json& value);
template <>
Result<Color256, std::string> color_from_json<Color256>(const nlohmann::json& value);
template <>
Result<ColorNoAlpha256, std::string> color_from_json<ColorNoAlpha256>(const nlohmann::json& value);

// Parses JSON text and reads a colour from it.
template <class T>
Result<T, std::string> color_from_json_text(std::string_view text) {
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return unexpected(std::string("invalid JSON"));
  return color_from_json<T>(parsed);
}

// The JSON-schema documents published for the two colours with alpha
// (draft 7, titled "Color" and "Color256").
nlohmann::ordered_json color_json_schema();
nlohmann::ordered_json color256_json_schema();

}  // namespace qvo::geometry
