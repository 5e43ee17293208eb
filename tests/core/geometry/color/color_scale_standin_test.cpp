// A dynamic colour scale stored on the stand-in server and read back
// through the stable client colours a property. Apart from the other
// colour stream tests: the client and the stand-in server alone make a
// heavy unit.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/color/color_stream.h"
#include "core/geometry/color/dynamic_color_scales.h"
#include "tests/core/geometry/color/color_stream_values.h"
#include "tests/standin/stable_colors_srs_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::geometry {
namespace {

using namespace color_stream_values;

TEST(ColorStream, AStoredDynamicColorScaleColoursAProperty) {
  auto server = test::StandinServer::start();
  test::StableColorsSrsService service;
  service.install(*server);
  auto client = test::connect_stable_client(*server);

  QVO3::WebAccessLevelXfer level;
  level.value = QVO3::WebAccessLevelXfer::Public{};
  QVO3::ScaleType continuous;
  continuous.value = QVO3::ScaleType::Continuous{};
  // Stored out of order; the colouring sorts its own copy.
  const std::vector<QVO3::NewDynamicColorValueInterval> intervals = {
      {"hot", QVO3::Color{0.5f, 1, 0, 0}, 100.0},
      {"cold", QVO3::Color{0.5f, 0, 0, 1}, -20.0},
      {"mild", QVO3::Color{0.5f, 0, 1, 0}, 40.0},
  };
  const auto inserted =
      client.insert_dynamic_colorscale("temperature", QVO3::Color{0, 0.2f, 0.2f, 0.2f}, continuous, "temp*", true,
                                       "unknown", level, intervals, std::nullopt, std::nullopt);
  ASSERT_TRUE(inserted) << inserted.error().message();
  auto read = client.get_dynamic_colorscale(inserted->id);
  ASSERT_TRUE(read) << read.error().message();
  const DynamicColorScaleColorize scale(std::move(*read));

  EXPECT_EQ(scale.get_name(), "temperature");
  EXPECT_EQ(scale.get_regex(), "temp*");
  EXPECT_EQ(*scale.get_intervals(), (std::vector<ColormapInterval>{{100.0, kRed}, {-20.0, kBlue}, {40.0, kGreen}}));

  const std::vector<InMemoryProperty> properties = {
      property<double>("temp_surface", {-30.0, 10.0, 40.0, std::nullopt, 70.0, 150.0})};
  auto stream = interpolate_colors(scale, properties, "temp_surface");
  ASSERT_TRUE(stream) << stream.error().message();
  EXPECT_EQ(stream->collect(), (std::vector<Color>{
                                   opaque(kBlue),
                                   {1, 0, 0.5f, 0.5f},  // half way from -20 (blue) to 40 (green)
                                   opaque(kGreen),
                                   QVO3::Color{0, 0.2f, 0.2f, 0.2f},  // the scale's own no-data colour
                                   {1, 0.5f, 0.5f, 0},
                                   opaque(kRed),
                               }));
  const auto index = [&](double v) { return scale.get_matching_index(SinglePropertyValueContainer::of<double>(v)); };
  EXPECT_EQ(index(-30.0), 0u);
  EXPECT_EQ(index(40.0), 1u);
  EXPECT_EQ(index(41.0), 2u);
  EXPECT_EQ(index(101.0), 3u);
}

}  // namespace
}  // namespace qvo::geometry
