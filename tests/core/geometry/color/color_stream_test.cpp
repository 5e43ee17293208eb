// Colours of whole properties: per-vertex streams, SEG-Y trace streams and
// the refusals (a stored dynamic colour scale: color_scale_standin_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/log.h"
#include "core/geometry/color/color_maps.h"
#include "core/geometry/color/color_stream.h"
#include "core/geometry/color/dynamic_color_scales.h"
#include "tests/core/geometry/color/color_stream_values.h"

namespace qvo::geometry {
namespace {

using namespace color_stream_values;

Colormap continuous_map() {
  return Colormap(1, "c", ColorNoAlpha{0.5f, 0.5f, 0.5f}, "*", 0, false,
                  Segments{Segments::Intervals{{{0, kRed}, {10, kBlue}}}});
}

Colormap discrete_map() {
  return Colormap(2, "d", ColorNoAlpha{0.5f, 0.5f, 0.5f}, "*", 0, false,
                  Segments{Segments::Quanta{{{"1", kRed, 0, "one"},
                                             {"2.5", kGreen, 1, "two and a half"},
                                             {"true", kBlue, 2, "yes"},
                                             {"x", kGreen, 3, "ex"}}}});
}

class LineSink : public log::Sink {
 public:
  void write(std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(ColorStream, OneColourPerValueWithNoDataForMissingOnes) {
  const auto cont = continuous_map();
  const auto disc = discrete_map();
  const std::vector<InMemoryProperty> properties = {
      property<double>("f64", {1.0, std::nullopt, 2.5}),         property<float>("f32", {2.5f, 1.0f}),
      property<std::int64_t>("int", {5, std::nullopt, 1}),       property<bool>("bool", {true, false}),
      property<std::string>("text", {"x", std::nullopt, "1.0"}),
  };
  struct Case {
    const Colorize* map;
    std::string name;
    std::vector<Color> expected;
  };
  const std::vector<Case> cases = {
      {&disc, "f64", {opaque(kRed), kNoData, opaque(kGreen)}},
      {&disc, "f32", {opaque(kGreen), opaque(kRed)}},
      {&disc, "int", {kNoData, kNoData, opaque(kRed)}},
      {&disc, "bool", {opaque(kBlue), kNoData}},
      {&disc, "text", {opaque(kGreen), kNoData, kNoData}},
      {&cont, "f64", {{1, 0.9f, 0, 0.1f}, kNoData, {1, 0.75f, 0, 0.25f}}},
      {&cont, "f32", {{1, 0.75f, 0, 0.25f}, {1, 0.9f, 0, 0.1f}}},
      {&cont, "int", {{1, 0.5f, 0, 0.5f}, kNoData, {1, 0.9f, 0, 0.1f}}},
  };
  for (const Case& c : cases) {
    auto stream = interpolate_colors(*c.map, properties, c.name);
    ASSERT_TRUE(stream) << c.name << ": " << stream.error().message();
    EXPECT_EQ(stream->collect(), c.expected) << c.name;
    EXPECT_FALSE(stream->next());
  }
}

TEST(ColorStream, RefusesUnknownNamesPerPrimitivePropertiesAndTypesTheModeCannotColour) {
  const auto cont = continuous_map();
  const auto disc = discrete_map();
  const std::vector<InMemoryProperty> properties = {
      property<double>("cells", {1.0}, true),
      property<bool>("bool", {true}),
      property<std::string>("text", {"x"}),
      property<std::vector<std::int64_t>>("vec_int", {std::vector<std::int64_t>{1}}),
      property<std::vector<double>>("vec_f64", {}),
      property<std::vector<float>>("vec_f32", {}),
      property<std::vector<bool>>("vec_bool", {}),
      property<UtcDateTime>("time", {}),
  };
  struct Case {
    const Colorize* map;
    std::string name;
    std::string error;
    std::string warning;  // text the logged line holds; empty: nothing is logged
  };
  const std::string mismatch = "Mismatch between property type and values";
  const std::vector<Case> cases = {
      {&disc, "nope", "Desired property was not found", ""},
      {&disc, "cells", mismatch, ""},
      {&cont, "bool", mismatch, "tpe=Bool("},
      {&cont, "text", mismatch, "tpe=String("},
      {&disc, "vec_int", mismatch, "Invalid property type for discrete colormap"},
      {&disc, "vec_f64", mismatch, "tpe=VecFloat64("},
      {&cont, "vec_f32", mismatch, "tpe=VecFloat32("},
      {&disc, "vec_bool", mismatch, "tpe=VecBool("},
      {&cont, "time", mismatch, "tpe=Timestamp("},
  };
  for (const Case& c : cases) {
    auto sink = std::make_shared<LineSink>();
    log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("warn"), sink, false));
    auto stream = interpolate_colors(*c.map, properties, c.name);
    ASSERT_FALSE(stream) << c.name;
    EXPECT_EQ(stream.error().message(), c.error) << c.name;
    const auto lines = sink->lines();
    if (c.warning.empty()) {
      EXPECT_TRUE(lines.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].find("qvo_geometry::color::shared_color_funcs"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.warning), std::string::npos) << lines[0];
  }
  EXPECT_EQ(get_vertex_property(properties, "cells").error().message(), mismatch);
  ASSERT_TRUE(get_vertex_property(properties, "text"));
  EXPECT_EQ(&get_vertex_property(properties, "text")->get(), &properties[2].raw);
}

TEST(ColorStream, SegyTracesGiveSamplesPerTraceColours) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Samples 0..9 map onto red..blue; colour(v) is v/10 of the way.
  const auto map = continuous_map();
  const auto colour = [&](float v) { return map.interpolate_color_single_value(v); };
  const Color none = kNoData;
  struct Case {
    std::string what;
    std::vector<std::optional<std::vector<float>>> traces;
    std::size_t samples_per_trace;
    bool trim;
    std::vector<Color> expected;
  };
  const std::vector<Case> cases = {
      {"trimmed both ends and padded",
       {std::vector<float>{0, 0, 3, 4, 0}},
       7,
       true,
       {none, none, colour(3), colour(4), none, none, none}},
      {"cut after the first samples",
       {std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9.5f}},
       8,
       true,
       {colour(1), colour(2), colour(3), colour(4), colour(5), colour(6), colour(7), colour(8)}},
      {"missing trace and zero trace",
       {std::nullopt, std::vector<float>{0, -0.0f, 0}},
       3,
       true,
       {none, none, none, none, none, none}},
      {"NaN stops the leading count",
       {std::vector<float>{nan, 0, 2, -0.0f}},
       4,
       true,
       {map.interpolate_color_single_value(nan), colour(0), colour(2), none}},
      {"untrimmed zeros are samples", {std::vector<float>{0, 1}}, 3, false, {colour(0), colour(1), none}},
      {"traces follow one another",
       {std::vector<float>{5}, std::vector<float>{0, 10}},
       2,
       true,
       {colour(5), none, none, colour(10)}},
      {"no samples per trace", {std::vector<float>{1, 2}}, 0, true, {}},
  };
  for (const Case& c : cases) {
    const std::vector<InMemoryProperty> properties = {property<std::vector<float>>("amplitude", c.traces)};
    auto stream = interpolate_colors_segy(map, properties, "amplitude", c.samples_per_trace, c.trim);
    ASSERT_TRUE(stream) << c.what;
    EXPECT_EQ(stream->collect(), c.expected) << c.what;
  }
  // Discrete maps match samples within the tolerance.
  const auto disc = discrete_map();
  const std::vector<InMemoryProperty> properties = {
      property<std::vector<float>>("amplitude", {std::vector<float>{2.5f, 1.0f, 7.0f}}),
      property<std::vector<double>>("wide", {})};
  auto stream = interpolate_colors_segy(disc, properties, "amplitude", 3, false);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->collect(), (std::vector<Color>{opaque(kGreen), opaque(kRed), kNoData}));

  auto sink = std::make_shared<LineSink>();
  log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("warn"), sink, false));
  const auto refused = interpolate_colors_segy(disc, properties, "wide", 3, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Mismatch between property type and values");
  ASSERT_EQ(sink->lines().size(), 1u);
  EXPECT_NE(sink->lines()[0].find("Invalid property type for segy colorizing"), std::string::npos);
}

// One map and one property serve several threads at once: lookups and
// streams only read them.
TEST(ColorStreamThreadsTest, SharedMapAndPropertyColourConcurrently) {
  const auto map = discrete_map();
  std::vector<std::optional<double>> values;
  for (int i = 0; i < 2000; ++i) values.emplace_back(i % 3 == 0 ? 1.0 : 2.5);
  const std::vector<InMemoryProperty> properties = {property<double>("v", values)};
  auto expected = interpolate_colors(map, properties, "v")->collect();
  std::vector<std::vector<Color>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&] {
      // A copy of the property list shares the values through its handles.
      const auto copy = properties;
      result = interpolate_colors(map, copy, "v")->collect();
      result.push_back(map.match_color_single_value("x"));
    });
  }
  for (auto& t : threads) t.join();
  expected.push_back(opaque(kGreen));
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace qvo::geometry
