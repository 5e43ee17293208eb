// Colour values: hexadecimal texts, 8-bit to float channels, the JSON forms
// and schemas, and the bridge bytes shared with the class library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bridge/xcodec.h"
#include "core/geometry/color/color.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {
namespace {

TEST(ColorHex, ParsesOnlyHashAndSixHexDigits) {
  struct Case {
    std::string text;
    std::optional<ColorNoAlpha256> expected;
  };
  const std::vector<Case> cases = {
      {"#ff8000", ColorNoAlpha256{255, 128, 0}},
      {"#FF8000", ColorNoAlpha256{255, 128, 0}},
      {"#000000", ColorNoAlpha256{0, 0, 0}},
      {"#a1B2c3", ColorNoAlpha256{0xa1, 0xb2, 0xc3}},
      {"#+f+f+f", ColorNoAlpha256{15, 15, 15}},
      {"ff8000", std::nullopt},
      {"#ff800", std::nullopt},
      {"#ff8000ff", std::nullopt},
      {"#gg0000", std::nullopt},
      {"# 12345", std::nullopt},
      {"#-10000", std::nullopt},
      {"#++0000", std::nullopt},
      {"", std::nullopt},
      {"#ff80\xc3\xa9", std::nullopt},  // 7 bytes, one character above ASCII
      {std::string("#ff\0"
                   "000",
                   7),
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = ColorNoAlpha256::from_hex_string(c.text);
    if (c.expected) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(*parsed, *c.expected) << c.text;
      continue;
    }
    ASSERT_FALSE(parsed) << c.text;
    // The whole input comes back unchanged, for the caller to report.
    EXPECT_EQ(parsed.error().message(), "Invalid hex code: " + c.text);
    ASSERT_TRUE(qvo::geometry::error_of(parsed.error()));
    const auto* invalid = qvo::geometry::error_of(parsed.error())->get_if<Error::InvalidHex>();
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->hex, c.text);
  }
}

TEST(ColorHex, FloatColoursDivideBy255AndAreOpaque) {
  const auto color = color_from_hex_string("#FF8000");
  ASSERT_TRUE(color);
  EXPECT_EQ(*color, (Color{1.0f, 1.0f, 128.0f / 255.0f, 0.0f}));
  const auto black = color_from_hex_string("#000000");
  ASSERT_TRUE(black);
  EXPECT_EQ(*black, (Color{1.0f, 0, 0, 0}));
  const auto no_alpha = color_no_alpha_from_hex_string("#ff8000");
  ASSERT_TRUE(no_alpha);
  EXPECT_EQ(*no_alpha, (ColorNoAlpha{1.0f, 128.0f / 255.0f, 0.0f}));
  EXPECT_EQ(color_from_hex_string("").error().message(), "Invalid hex code: ");
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(channel_to_float(static_cast<std::uint8_t>(v)), static_cast<float>(v) / 255.0f);
  }
}

TEST(ColorJson, MembersFollowTheDeclaredOrderAndAreReadByName) {
  EXPECT_EQ(to_json_value(Color{0.5f, 1, 0, 0.25f}).dump(), R"({"a":0.5,"r":1.0,"g":0.0,"b":0.25})");
  // Float channels keep their own shortest digits.
  EXPECT_EQ(to_json_value(*color_from_hex_string("#ff8000")).dump(), R"({"a":1.0,"r":1.0,"g":0.5019608,"b":0.0})");
  EXPECT_EQ(to_json_value(ColorNoAlpha{0.1f, 0, 0}).dump(), R"({"r":0.1,"g":0.0,"b":0.0})");
  EXPECT_EQ(to_json_value(Color256{1, 2, 3, 4}).dump(), R"({"r":1,"g":2,"b":3,"a":4})");
  EXPECT_EQ(to_json_value(ColorNoAlpha256{1, 2, 3}).dump(), R"({"r":1,"g":2,"b":3})");

  // Swapped orders still give the right channels.
  const auto color = color_from_json_text<Color>(R"({"r":1,"g":0,"b":0.25,"a":0.5})");
  ASSERT_TRUE(color);
  EXPECT_EQ(*color, (Color{0.5f, 1, 0, 0.25f}));
  const auto color256 = color_from_json_text<Color256>(R"({"a":4,"b":3,"g":2,"r":1})");
  ASSERT_TRUE(color256);
  EXPECT_EQ(*color256, (Color256{1, 2, 3, 4}));
}

TEST(ColorJson, ReadingRefusesWrongShapesWithTheExpectation) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> color_cases = {
      {R"("red")", R"(invalid type: string "red", expected struct Color)"},
      {R"([1,0,0,0])", "invalid type: sequence, expected struct Color"},
      {R"({"a":1,"r":1,"g":1})", "missing field `b`"},
      {R"({"a":1,"r":"x","g":1,"b":1})", R"(invalid type: string "x", expected f32)"},
  };
  for (const Case& c : color_cases) {
    const auto read = color_from_json_text<Color>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error);
  }
  const std::vector<Case> color256_cases = {
      {"7", "invalid type: integer `7`, expected struct Color256"},
      {R"({"r":256,"g":0,"b":0,"a":0})", "invalid value: integer `256`, expected u8"},
      {R"({"r":-1,"g":0,"b":0,"a":0})", "invalid value: integer `-1`, expected u8"},
      {R"({"r":0.5,"g":0,"b":0,"a":0})", "invalid type: floating point `0.5`, expected u8"},
  };
  for (const Case& c : color256_cases) {
    const auto read = color_from_json_text<Color256>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error);
  }
  EXPECT_EQ(color_from_json_text<ColorNoAlpha>("null").error(), "invalid type: null, expected struct ColorNoAlpha");
  EXPECT_EQ(color_from_json_text<ColorNoAlpha256>("true").error(),
            "invalid type: boolean `true`, expected struct ColorNoAlpha256");
}

TEST(ColorJson, SchemasCarryTheirDescriptions) {
  const auto schema = color_json_schema();
  EXPECT_EQ(schema["title"], "Color");
  EXPECT_EQ(schema["description"], "Struct representing the color of something");
  EXPECT_EQ(schema["required"].dump(), R"(["a","r","g","b"])");
  EXPECT_EQ(schema["properties"]["a"]["description"],
            "Alpha channel, valid values are between 0.0 and 1.0\nA value of 0 means a complete transparent "
            "color,\nwhile a value of 1 means a complete opaque color");
  EXPECT_EQ(schema["properties"]["g"]["description"], "Green color channel, valid values are between 0.0 and 1.0");
  const auto schema256 = color256_json_schema();
  EXPECT_EQ(schema256["title"], "Color256");
  EXPECT_EQ(schema256["description"], "RGBA Color");
  EXPECT_EQ(schema256["required"].dump(), R"(["r","g","b","a"])");
  EXPECT_EQ(schema256["properties"]["a"]["description"], "alpha");
}

// Runs python's jsonschema: the schema must be a valid draft-7 schema and
// accept (or refuse) the instance. Returns the exit status.
int validate_with_python(const nlohmann::ordered_json& schema, const std::string& instance) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("qvo_color_schema_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(&schema)));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "schema.json") << schema.dump(2);
  std::ofstream(dir / "instance.json") << instance;
  const std::string command =
      "python3 -c \"import jsonschema,json,sys; s=json.load(open(sys.argv[1])); "
      "jsonschema.Draft7Validator.check_schema(s); "
      "jsonschema.Draft7Validator(s).validate(json.load(open(sys.argv[2])))\" '" +
      (dir / "schema.json").string() + "' '" + (dir / "instance.json").string() + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  std::filesystem::remove_all(dir);
  return status;
}

TEST(ColorJson, SchemasAreValidAndAcceptTheWrittenColours) {
  const auto color = *color_from_hex_string("#ff8000");
  EXPECT_EQ(validate_with_python(color_json_schema(), to_json_value(color).dump()), 0);
  EXPECT_EQ(validate_with_python(color256_json_schema(), to_json_value(Color256{255, 128, 0, 7}).dump()), 0);
  // And they do say something: a missing channel and an 8-bit overflow fail.
  EXPECT_NE(validate_with_python(color_json_schema(), R"({"a":1,"r":1,"g":1})"), 0);
  EXPECT_NE(validate_with_python(color256_json_schema(), R"({"r":256,"g":0,"b":0,"a":0})"), 0);
}

TEST(ColorBridge, BytesAreTheRecordsOfTheClassLibrary) {
  using bridgecodec::Policy;
  using Bytes = std::vector<std::uint8_t>;
  // 0.5, 1.0, 0.0, 0.0 as little-endian floats: alpha first.
  const Bytes color_bytes = {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};
  const Color color{0.5f, 1.0f, 0.0f, 0.0f};
  const Bytes no_alpha_bytes = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E};
  const ColorNoAlpha no_alpha{1.0f, 0.5f, 0.25f};
  for (const Policy policy : {Policy::Core, Policy::ClassLibrary}) {
    EXPECT_EQ(bridgecodec::encode(color, policy), color_bytes);
    EXPECT_EQ(bridgecodec::encode(no_alpha, policy), no_alpha_bytes);
  }
  // The class library's own reader takes the core's bytes and writes them
  // back unchanged.
  const auto read = bridgecodec::decode<QVO3::Color>(color_bytes, Policy::ClassLibrary);
  EXPECT_EQ(read, color);
  EXPECT_EQ(bridgecodec::encode(read, Policy::ClassLibrary), color_bytes);
  const auto read_no_alpha = bridgecodec::decode<QVO3::ColorNoAlpha>(no_alpha_bytes, Policy::ClassLibrary);
  EXPECT_EQ(bridgecodec::encode(read_no_alpha, Policy::ClassLibrary), no_alpha_bytes);
  // A colour in the class library's hands (say, an attribute value) keeps
  // every bit, NaN payloads included.
  const Bytes odd = {0x01, 0x00, 0xC0, 0x7F, 0xFF, 0xFF, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x80, 0x01, 0, 0, 0};
  EXPECT_EQ(bridgecodec::encode(bridgecodec::decode<QVO3::Color>(odd, Policy::ClassLibrary), Policy::Core), odd);
  // Short input fails rather than inventing channels.
  EXPECT_THROW(bridgecodec::decode<QVO3::Color>(Bytes(color_bytes.begin(), color_bytes.end() - 1), Policy::Core),
               bridgecodec::deserialization_error);
}

TEST(ColorDebug, NamesEveryFieldInDeclaredOrder) {
  EXPECT_EQ(debug_string(Color{1.0f, 0.5f, 0, 0}), "Color { a: 1.0, r: 0.5, g: 0.0, b: 0.0 }");
  EXPECT_EQ(debug_string(Color256{1, 2, 3, 4}), "Color256 { r: 1, g: 2, b: 3, a: 4 }");
  EXPECT_EQ(debug_string(ColorNoAlpha256{1, 2, 3}), "ColorNoAlpha256 { r: 1, g: 2, b: 3 }");
}

}  // namespace
}  // namespace qvo::geometry
