// Model conversions of what the stand-in server stores and returns over TLS:
// colour maps, spatial references and feature attributes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/gdal_setup.h"
#include "core/client/qvo_stable_client.h"
#include "core/conversions/model_conversions.h"
#include "core/conversions/model_conversions_srs.h"
#include "core/network/wire/stubs/qvo_stable_color_map_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_feature_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_srs_api.stubs.h"
#include "tests/core/base/outcome_text.h"
#include "tests/standin/stable_colors_srs_service.h"
#include "tests/standin/stable_features_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::net {
namespace {

using geometry::ObjectAttributeValue;
using geometry::Point;

using test::failure;

class ModelConversionsStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto result =
        helper::gdal_helper::setup_gdal(std::nullopt, std::nullopt, helper::gdal_helper::test_gdal_path().string());
    ASSERT_TRUE(result) << result.error().message();
  }
  void SetUp() override {
    colors_.install(*server_);
    features_.install(*server_);
    client_.emplace(test::connect_stable_client(*server_));
  }

  std::unique_ptr<test::StandinServer> server_ = test::StandinServer::start();
  test::StableColorsSrsService colors_;
  test::StableFeaturesService features_;
  std::optional<client::QvoStableClient> client_;
};

wire::ColorNoAlpha rgb(float r, float g, float b) {
  wire::ColorNoAlpha color;
  color.set_r(r);
  color.set_g(g);
  color.set_b(b);
  return color;
}

TEST_F(ModelConversionsStandin, StoredColormapColoursAValue) {
  using S = geometry::SinglePropertyValueContainer;
  wire::CreateColormapRequest discrete;
  discrete.set_name("lithology");
  discrete.set_regex("lith*");
  discrete.set_map_type(wire::ColorMapTypeDiscrete);
  discrete.set_web_access_level(wire::Partner);
  *discrete.mutable_nodata_color() = rgb(0.5F, 0.5F, 0.5F);
  for (const auto& [value, color] : {std::pair{"7", rgb(1, 0, 0)}, std::pair{"8", rgb(0, 0, 1)}}) {
    auto* quantum = discrete.add_quanta();
    quantum->set_value(value);
    quantum->set_label(std::string("class ") + value);
    *quantum->mutable_color() = color;
  }
  wire::CreateColormapRequest continuous;
  continuous.set_name("depth");
  continuous.set_regex("depth");
  continuous.set_map_type(wire::ColorMapTypeContinuous);
  for (const auto& [value, color] : {std::pair{10.0, rgb(0, 0, 1)}, std::pair{0.0, rgb(1, 0, 0)}}) {
    auto* segment = continuous.add_segments();
    segment->set_to_value(value);
    *segment->mutable_to_color() = color;
  }
  const auto api = client_->color_map_api();
  for (const auto* request : {&discrete, &continuous}) {
    const auto created = api.create_colormap(*request);
    ASSERT_TRUE(created) << created.error().message;
    wire::GetColormapRequest get;
    get.set_colormap_id(created->message.id());
    const auto stored = api.get_colormap(get);
    ASSERT_TRUE(stored) << stored.error().message;
    const wire::GetColormapResponse& answer = stored->message;
    if (request == &discrete) {
      const auto map = convert_colormap_with_quanta(answer.colormap(), answer.quanta());
      ASSERT_TRUE(map) << failure(map);
      EXPECT_EQ(map->name(), "lithology");
      EXPECT_EQ(map->regex(), "lith*");
      EXPECT_TRUE(map->matches("lithology"));
      EXPECT_EQ(map->web_access_level(), 1);
      EXPECT_EQ(map->interpolate_single_property_value(S::of<std::int64_t>(8)), (geometry::Color{1, 0, 0, 1}));
      EXPECT_EQ(map->interpolate_single_property_value(S::missing<std::int64_t>()),
                (geometry::Color{1, 0.5F, 0.5F, 0.5F}));
    } else {
      const auto map = convert_colormap_with_segments(answer.colormap(), answer.segments());
      ASSERT_TRUE(map) << failure(map);
      EXPECT_EQ(map->interpolate_single_property_value(S::of<double>(5.0)), (geometry::Color{1, 0.5F, 0, 0.5F}));
    }
  }
}

TEST_F(ModelConversionsStandin, StoredSrsReprojectsAPoint) {
  wire::SrsDefinition wgs84;
  wgs84.set_id(41);
  wgs84.set_name("WGS 84");
  wgs84.set_code_type("EPSG");
  wgs84.set_code_name("4326");
  // Preferring the authority: the text received is not used.
  wgs84.set_proj_4_param("+proj=utm +zone=33 +datum=WGS84");
  wgs84.set_prefer_authority_definition(true);
  colors_.add_srs(wgs84);
  wire::GetSrsRequest get;
  get.set_id(41);
  auto answer = client_->srs_api().get_srs_by_id(get);
  ASSERT_TRUE(answer) << answer.error().message;
  // The stable client's record keeps the flag, and converts as the wire
  // record does.
  auto stored = client_->get_srs_by_id(41);
  ASSERT_TRUE(stored) << stored.error().message();
  EXPECT_TRUE(stored->prefer_authority_definition);
  const geometry::transformator::Srs source = srs_from_stored(std::move(*stored));
  EXPECT_EQ(source, srs_from_wire(std::move(answer->message)));
  EXPECT_EQ(source.id, std::optional<std::int32_t>(41));
  EXPECT_FALSE(source.proj4_param.has_value());

  geometry::transformator::Srs mercator;
  mercator.code_type = "EPSG";
  mercator.code_name = "3857";
  auto pass = geometry::transformator::GdalTransformation::create(source, mercator, false);
  ASSERT_TRUE(pass) << pass.error().message();
  std::vector<double> x{10.0};
  std::vector<double> y{50.0};
  std::vector<double> z{0.0};
  ASSERT_TRUE(pass->transform_points(x, y, z));
  EXPECT_NEAR(x[0], 1113194.9079327357, 1e-6);
  EXPECT_NEAR(y[0], 6446275.841017158, 1e-6);
}

TEST_F(ModelConversionsStandin, FeatureAttributesBecomePairsAndGoBack) {
  std::vector<wire::FeatureAttributeValue> stored;
  const std::vector<std::pair<std::string, std::function<void(wire::AttributeValue&)>>> values{
      {"lithology", [](auto& v) { v.set_string_value("sand"); }},
      {"porosity", [](auto& v) { v.set_float_value(0.25); }},
      {"surveyed", [](auto& v) { v.mutable_time_value()->set_seconds(86401); }},
      {"Color", [](auto& v) { v.mutable_not_set(); }},
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    wire::FeatureAttributeValue value;
    value.mutable_description()->set_id(static_cast<std::int64_t>(i) + 11);
    value.mutable_description()->set_name(values[i].first);
    values[i].second(*value.mutable_value());
    stored.push_back(std::move(value));
  }
  const std::int64_t feature_id = features_.add_feature(7, "Top", stored);

  wire::GetFeatureAttributeValuesRequest get;
  get.set_feature_id(feature_id);
  auto answer = client_->feature_api().get_feature_attribute_values(get);
  ASSERT_TRUE(answer) << answer.error().message;
  geometry::ObjectAttributes pairs;
  for (auto& received : *answer->message.mutable_feature_attribute_values()) {
    wire::FeatureAttribute attribute;
    attribute.set_name(received.description().name());
    attribute.set_id(received.description().id());
    *attribute.mutable_value() = std::move(*received.mutable_value());
    auto pair = attribute_from_wire(std::move(attribute));
    ASSERT_TRUE(pair) << failure(pair);
    pairs.push_back(std::move(*pair));
  }
  using V = ObjectAttributeValue;
  ASSERT_EQ(pairs.size(), 4U);
  EXPECT_EQ(pairs[0].first, (geometry::ObjectAttributeKey{QVO3::ObjectAttributeKey::Custom{"lithology"}}));
  EXPECT_EQ(pairs[0].second, (V{V::String{"sand"}}));
  EXPECT_EQ(pairs[1].second, (V{V::Float{0.25}}));
  EXPECT_EQ(pairs[2].second, (V{V::TimeStamp{UtcDateTime{1970, 1, 2, 0, 0, 1, 0}}}));
  EXPECT_EQ(geometry::key_to_text(pairs[3].first), "Color");
  EXPECT_TRUE(pairs[3].second.is_not_set());

  // Sent back with a new feature part: the server receives key texts, id 0
  // and the explicit `not_set`.
  wire::UploadNewFeatureFromSfsRequest header;
  header.mutable_header()->set_feature_name("Base");
  auto* part = header.mutable_header()->add_subfeature_information();
  part->set_subfeature_kind("horizon");
  for (const auto& pair : pairs) *part->add_feature_attribute_values() = attribute_to_wire(pair);
  auto upload = client_->feature_api().upload_new_feature_from_sfs();
  ASSERT_TRUE(upload.write(header));
  auto created = upload.finish();
  ASSERT_TRUE(created) << created.error().message;
  const auto feature = features_.feature(created->message.id());
  ASSERT_TRUE(feature && !feature->parts.empty());
  const auto& sent = feature->parts[0].subfeature_attributes;
  ASSERT_EQ(sent.size(), 4U);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].name(), values[i].first);
    EXPECT_EQ(sent[i].id(), 0);
    EXPECT_EQ(sent[i].value().SerializeAsString(), stored[i].value().SerializeAsString());
  }
  EXPECT_EQ(sent[3].value().value_case(), wire::AttributeValue::kNotSet);
}

}  // namespace
}  // namespace qvo::net
