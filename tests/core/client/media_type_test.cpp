#include "core/client/media_type.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qvo::client {
namespace {

TEST(MediaTypeTest, ReadsAndWritesTheTextForm) {
  struct Case {
    std::string text;
    std::string written;  // the text form of what was read
  };
  const std::vector<Case> cases = {
      {"image/png", "image/png"},
      {"Image/PNG", "image/png"},
      {"  application/json  ", "application/json"},
      {"image/tiff; application=geotiff; profile=cloud-optimized",
       "image/tiff; application=geotiff; profile=cloud-optimized"},
      {"text/plain;charset=UTF-8", "text/plain; charset=UTF-8"},
      {"text/plain ; Charset=\"utf-8\"", "text/plain; charset=utf-8"},
      {"text/plain; title=\"a b\\\"c\"", "text/plain; title=\"a b\\\"c\""},
      {"text/plain;", "text/plain"},
      {"application/vnd.apache.parquet", "application/vnd.apache.parquet"},
      {"*/*", "*/*"},
  };
  for (const auto& c : cases) {
    const auto media_type = MediaType::parse(c.text);
    ASSERT_TRUE(media_type.has_value()) << c.text << ": " << media_type.error();
    EXPECT_EQ(media_type->text(), c.written);
  }
  const auto tiff = MediaType::parse("image/tiff; application=geotiff");
  ASSERT_TRUE(tiff.has_value());
  EXPECT_EQ(tiff->type, "image");
  EXPECT_EQ(tiff->subtype, "tiff");
  EXPECT_EQ(tiff->essence(), "image/tiff");
  ASSERT_EQ(tiff->parameters.size(), 1u);
  EXPECT_EQ(tiff->parameters[0].first, "application");
  EXPECT_EQ(tiff->parameters[0].second, "geotiff");
}

TEST(MediaTypeTest, RefusesWithTheParsersMessage) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"imagepng", "a slash (/) was missing between the type and subtype"},
      {"image", "a slash (/) was missing between the type and subtype"},
      {"", "the media type is empty"},
      {"/png", "the type is missing before the slash (/)"},
      {"image/", "the subtype is missing after the slash (/)"},
      {"image/png; charset", "an equals sign (=) was missing between a parameter and its value"},
      {"image/png; a=\"open", "a quote (\") was missing from a parameter value"},
      {"image/png; a=", "a parameter value was missing after the equals sign (=)"},
      {"image/pn g", "an invalid character \"g\" was found at position 9"},
      {"ima(ge/png", "an invalid character \"(\" was found at position 3"},
      {"image/p\xc3\xa4ng", "an invalid character byte 0xC3 was found at position 7"},
  };
  for (const auto& c : cases) {
    const auto media_type = MediaType::parse(c.text);
    ASSERT_FALSE(media_type.has_value()) << c.text;
    EXPECT_EQ(media_type.error(), c.message) << c.text;
  }
}

TEST(MediaTypeTest, Mappers) {
  const auto required = MimeMapper::deserializer(nlohmann::json("image/png"));
  ASSERT_TRUE(required.has_value());
  EXPECT_EQ(required->essence(), "image/png");
  const auto number = MimeMapper::deserializer(nlohmann::json(5));
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error(), "invalid type: integer `5`, expected a media type string");
  const auto no_slash = MimeMapper::deserializer(nlohmann::json("imagepng"));
  ASSERT_FALSE(no_slash.has_value());
  EXPECT_EQ(no_slash.error(), "a slash (/) was missing between the type and subtype");

  const auto absent = OptionalMimeMapper::deserializer(nlohmann::json(nullptr));
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());
  const auto present = OptionalMimeMapper::deserializer(nlohmann::json("text/csv"));
  ASSERT_TRUE(present.has_value());
  ASSERT_TRUE(present->has_value());
  EXPECT_EQ((*present)->essence(), "text/csv");
  EXPECT_FALSE(OptionalMimeMapper::deserializer(nlohmann::json("textcsv")).has_value());

  nlohmann::json object = nlohmann::json::object();
  OptionalMimeMapper::serializer(std::nullopt, object, "type");
  EXPECT_EQ(object.dump(), "{}");
  OptionalMimeMapper::serializer(*present, object, "type");
  EXPECT_EQ(object.dump(), R"({"type":"text/csv"})");
}

}  // namespace
}  // namespace qvo::client
