#include "core/geometry/color/color.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "bridge/xcodec.h"
#include "core/base/number_text.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {

namespace {

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// Two characters as one unsigned byte in base 16. A leading "+" makes the
// pair a single digit ("+f" is 15), as the system has always read it.
std::optional<std::uint8_t> hex_pair(char high, char low) {
  if (high == '+') return hex_digit(low);
  const auto h = hex_digit(high);
  const auto l = hex_digit(low);
  if (!h || !l) return std::nullopt;
  return static_cast<std::uint8_t>(*h * 16 + *l);
}

std::string f32_text(float v) { return format_float(v, NumberStyle::Debug); }

// A float channel for JSON: the double whose shortest digits are the
// float's own shortest digits, so 128/255 is written 0.5019608 and not with
// the digits of its exact binary value widened to double.
nlohmann::ordered_json channel_json(float v) {
  if (!std::isfinite(v)) return nullptr;
  const std::string text = format_float(v, NumberStyle::Positional);
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

// --- JSON reading with the system's expectation texts.

std::string unexpected_text(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::string:
      return "string " + v.dump();
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + format_double(v.get<double>(), NumberStyle::Debug) + "`";
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type(const nlohmann::json& v, std::string_view expected) {
  return "invalid type: " + unexpected_text(v) + ", expected " + std::string(expected);
}

// A double as the nearest float; beyond the float range the infinity of its
// sign (a plain cast of such a value is undefined).
float narrow_to_float(double d) {
  constexpr double kRoundsToInfinity = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  if (d >= kRoundsToInfinity) return std::numeric_limits<float>::infinity();
  if (d <= -kRoundsToInfinity) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

Result<float, std::string> read_f32(const nlohmann::json& v) {
  if (!v.is_number()) return unexpected(invalid_type(v, "f32"));
  return narrow_to_float(v.get<double>());
}

Result<std::uint8_t, std::string> read_u8(const nlohmann::json& v) {
  if (v.is_number_unsigned() || v.is_number_integer()) {
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() < 0) {
      return unexpected("invalid value: integer `" + std::to_string(v.get<std::int64_t>()) + "`, expected u8");
    }
    const auto n = v.get<std::uint64_t>();
    if (n > 255) return unexpected("invalid value: integer `" + std::to_string(n) + "`, expected u8");
    return static_cast<std::uint8_t>(n);
  }
  return unexpected(invalid_type(v, "u8"));
}

// Reads the members named in `names` into the fields of T in declared
// order; every member is required, others are ignored.
template <class T, class Channel, std::size_t N>
Result<T, std::string> read_record(const nlohmann::json& v, std::string_view expected,
                                   const std::array<std::string_view, N>& names,
                                   Result<Channel, std::string> (*read)(const nlohmann::json&)) {
  if (!v.is_object()) return unexpected(invalid_type(v, expected));
  std::array<Channel, N> channels{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto member = v.find(std::string(names[i]));
    if (member == v.end()) return unexpected("missing field `" + std::string(names[i]) + "`");
    auto channel = read(*member);
    if (!channel) return unexpected(std::move(channel).error());
    channels[i] = *channel;
  }
  T out{};
  std::size_t next = 0;
  bridgecodec::for_each_field<T>([&](auto member) { out.*member = channels[next++]; });
  return out;
}

}  // namespace

Outcome<ColorNoAlpha256> ColorNoAlpha256::from_hex_string(std::string_view text) {
  const auto rejected = [&] { return unexpected(geometry::error_report(Error::InvalidHex{std::string(text)})); };
  if (text.size() != 7 || text[0] != '#') return rejected();
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return rejected();
  }
  const auto r = hex_pair(text[1], text[2]);
  const auto g = hex_pair(text[3], text[4]);
  const auto b = hex_pair(text[5], text[6]);
  if (!r || !g || !b) return rejected();
  return ColorNoAlpha256{*r, *g, *b};
}

float channel_to_float(std::uint8_t value) { return static_cast<float>(value) / 255.0f; }

ColorNoAlpha to_float_color(ColorNoAlpha256 color) {
  return {channel_to_float(color.r), channel_to_float(color.g), channel_to_float(color.b)};
}

Outcome<ColorNoAlpha> color_no_alpha_from_hex_string(std::string_view text) {
  auto parsed = ColorNoAlpha256::from_hex_string(text);
  if (!parsed) return unexpected(std::move(parsed).error());
  return to_float_color(*parsed);
}

Outcome<Color> color_from_hex_string(std::string_view text) {
  auto parsed = color_no_alpha_from_hex_string(text);
  if (!parsed) return unexpected(std::move(parsed).error());
  return Color{1.0f, parsed->r, parsed->g, parsed->b};
}

std::string debug_string(const Color& c) {
  return "Color { a: " + f32_text(c.a) + ", r: " + f32_text(c.r) + ", g: " + f32_text(c.g) + ", b: " + f32_text(c.b) +
         " }";
}

std::string debug_string(const ColorNoAlpha& c) {
  return "ColorNoAlpha { r: " + f32_text(c.r) + ", g: " + f32_text(c.g) + ", b: " + f32_text(c.b) + " }";
}

std::string debug_string(const Color256& c) {
  return "Color256 { r: " + std::to_string(c.r) + ", g: " + std::to_string(c.g) + ", b: " + std::to_string(c.b) +
         ", a: " + std::to_string(c.a) + " }";
}

std::string debug_string(const ColorNoAlpha256& c) {
  return "ColorNoAlpha256 { r: " + std::to_string(c.r) + ", g: " + std::to_string(c.g) + ", b: " + std::to_string(c.b) +
         " }";
}

nlohmann::ordered_json to_json_value(const Color& c) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["a"] = channel_json(c.a);
  j["r"] = channel_json(c.r);
  j["g"] = channel_json(c.g);
  j["b"] = channel_json(c.b);
  return j;
}

nlohmann::ordered_json to_json_value(const ColorNoAlpha& c) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["r"] = channel_json(c.r);
  j["g"] = channel_json(c.g);
  j["b"] = channel_json(c.b);
  return j;
}

nlohmann::ordered_json to_json_value(const Color256& c) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["r"] = c.r;
  j["g"] = c.g;
  j["b"] = c.b;
  j["a"] = c.a;
  return j;
}

nlohmann::ordered_json to_json_value(const ColorNoAlpha256& c) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["r"] = c.r;
  j["g"] = c.g;
  j["b"] = c.b;
  return j;
}

template <>
Result<Color, std::string> color_from_json<Color>(const nlohmann::json& value) {
  return read_record<Color, float, 4>(value, "struct Color", {"a", "r", "g", "b"}, read_f32);
}

template <>
Result<ColorNoAlpha, std::string> color_from_json<ColorNoAlpha>(const nlohmann::json& value) {
  return read_record<ColorNoAlpha, float, 3>(value, "struct ColorNoAlpha", {"r", "g", "b"}, read_f32);
}

template <>
Result<Color256, std::string> color_from_json<Color256>(const nlohmann::json& value) {
  return read_record<Color256, std::uint8_t, 4>(value, "struct Color256", {"r", "g", "b", "a"}, read_u8);
}

template <>
Result<ColorNoAlpha256, std::string> color_from_json<ColorNoAlpha256>(const nlohmann::json& value) {
  return read_record<ColorNoAlpha256, std::uint8_t, 3>(value, "struct ColorNoAlpha256", {"r", "g", "b"}, read_u8);
}

namespace {

nlohmann::ordered_json object_schema(std::string_view title, std::string_view description,
                                     const std::vector<std::pair<std::string_view, std::string_view>>& members,
                                     const nlohmann::ordered_json& channel) {
  nlohmann::ordered_json schema = nlohmann::ordered_json::object();
  schema["$schema"] = "http://json-schema.org/draft-07/schema#";
  schema["title"] = title;
  schema["description"] = description;
  schema["type"] = "object";
  nlohmann::ordered_json required = nlohmann::ordered_json::array();
  nlohmann::ordered_json properties = nlohmann::ordered_json::object();
  for (const auto& [name, text] : members) {
    required.push_back(name);
    nlohmann::ordered_json member = nlohmann::ordered_json::object();
    member["description"] = text;
    member.update(channel);
    properties[std::string(name)] = std::move(member);
  }
  schema["required"] = std::move(required);
  schema["properties"] = std::move(properties);
  return schema;
}

}  // namespace

nlohmann::ordered_json color_json_schema() {
  nlohmann::ordered_json channel = nlohmann::ordered_json::object();
  channel["type"] = "number";
  channel["format"] = "float";
  return object_schema("Color", "Struct representing the color of something",
                       {{"a",
                         "Alpha channel, valid values are between 0.0 and 1.0\nA value of 0 means a complete "
                         "transparent color,\nwhile a value of 1 means a complete opaque color"},
                        {"r", "Red color channel, valid values are between 0.0 and 1.0"},
                        {"g", "Green color channel, valid values are between 0.0 and 1.0"},
                        {"b", "Blue color channel, valid values are between 0.0 and 1.0"}},
                       channel);
}

nlohmann::ordered_json color256_json_schema() {
  nlohmann::ordered_json channel = nlohmann::ordered_json::object();
  channel["type"] = "integer";
  channel["format"] = "uint8";
  channel["minimum"] = 0;
  channel["maximum"] = 255;
  return object_schema("Color256", "RGBA Color", {{"r", "red"}, {"g", "green"}, {"b", "blue"}, {"a", "alpha"}},
                       channel);
}

}  // namespace qvo::geometry
