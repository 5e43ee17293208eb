// Colour maps and dynamic colour scales: the optimised form, name matching,
// single-value lookups and class indices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/color/color_maps.h"
#include "core/geometry/color/dynamic_color_scales.h"

namespace qvo::geometry {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const ColorNoAlpha kRed{1, 0, 0};
const ColorNoAlpha kGreen{0, 1, 0};
const ColorNoAlpha kBlue{0, 0, 1};
const ColorNoAlpha kGrey{0.5f, 0.5f, 0.5f};
const Color kOpaqueGrey{1, 0.5f, 0.5f, 0.5f};

Color opaque(ColorNoAlpha c) { return {1, c.r, c.g, c.b}; }

Colormap continuous(std::vector<ColormapInterval> intervals, bool transparent = false) {
  return Colormap(7, "depth", kGrey, "depth*", 2, transparent, Segments{Segments::Intervals{std::move(intervals)}});
}

Colormap discrete(std::vector<ColormapQuantum> quanta, bool transparent = false) {
  return Colormap(8, "units", kGrey, "unit", 2, transparent, Segments{Segments::Quanta{std::move(quanta)}});
}

ColormapQuantum quantum(std::string value, ColorNoAlpha color, std::int64_t ordering = 0) {
  return {std::move(value), color, ordering, "label " + std::to_string(ordering)};
}

std::vector<double> stop_values(const Colorize& map) {
  const auto segments = map.get_optimised_segments();
  return std::get<OptimisedSegments::Continuous>(segments.value).continuum.segment_values;
}

TEST(Colormap, IntervalsAreSortedStablyAndOptimised) {
  const auto map = continuous({{10, kBlue}, {0, kRed}, {5, kGreen}, {5, kGrey}});
  const auto intervals = map.get_intervals();
  ASSERT_TRUE(intervals);
  EXPECT_EQ(*intervals, (std::vector<ColormapInterval>{{0, kRed}, {5, kGreen}, {5, kGrey}, {10, kBlue}}));
  EXPECT_EQ(stop_values(map), (std::vector<double>{0, 5, 5, 10}));
  EXPECT_FALSE(map.get_quanta());
  EXPECT_EQ(map.get_segments(), ColoredSegments{ColoredSegments::Intervals{*intervals}});
}

TEST(Colormap, SortingIntervalsWithNaNIsDefinedAndKeepsNumbersInOrder) {
  // NaN values gather after all numbers in their given order; the numbers
  // come out as a plain ascending stable sort would give them.
  std::vector<ColormapInterval> given = {{3, kRed}, {kNaN, kGreen}, {1, kBlue}, {-kNaN, kGrey}, {2, kRed}, {1, kGreen}};
  const auto map = continuous(given);
  const auto sorted = *map.get_intervals();
  ASSERT_EQ(sorted.size(), given.size());
  const std::vector<double> numbers = {1, 1, 2, 3};
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(sorted[i].to_value, numbers[i]) << i;
  EXPECT_EQ(sorted[0].to_color, kBlue);
  EXPECT_EQ(sorted[1].to_color, kGreen);
  EXPECT_TRUE(std::isnan(sorted[4].to_value));
  EXPECT_EQ(sorted[4].to_color, kGreen);
  EXPECT_TRUE(std::isnan(sorted[5].to_value));
  EXPECT_EQ(sorted[5].to_color, kGrey);
  // Lookups stay on the numeric stops.
  EXPECT_EQ(map.interpolate_color_single_value(100), opaque(kRed));
  EXPECT_EQ(map.get_matching_index(SinglePropertyValueContainer::of<double>(2.5)), 3u);
  EXPECT_EQ(map.get_matching_index(SinglePropertyValueContainer::of<double>(100.0)), 4u);
}

TEST(Colormap, EmptyIntervalsGiveOneStopInTheNoDataChannels) {
  for (const bool transparent : {false, true}) {
    const auto map = continuous({}, transparent);
    ASSERT_TRUE(map.get_intervals());
    EXPECT_TRUE(map.get_intervals()->empty());
    EXPECT_EQ(stop_values(map), std::vector<double>{0.0});
    for (double v : {-5.0, 0.0, 5.0}) EXPECT_EQ(map.interpolate_color_single_value(v), kOpaqueGrey);
  }
}

TEST(Colormap, EqualQuantumValuesKeepTheLast) {
  const auto map = discrete({quantum("a", kRed, 0), quantum("a", kGreen, 1), quantum("b", kBlue, 2)});
  const auto segments = map.get_optimised_segments();
  const auto& table = std::get<OptimisedSegments::Discrete>(segments.value).table;
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at("a"), (OptimisedQuantum{kGreen, 1, "label 1", 1}));
  EXPECT_EQ(table.at("b").index, 2u);
  EXPECT_FALSE(map.get_intervals());
  EXPECT_EQ(map.get_quanta()->size(), 3u);
}

TEST(Colormap, NoDataColourIsOpaqueOrAllZero) {
  EXPECT_EQ(discrete({}).get_no_data_color(), kOpaqueGrey);
  EXPECT_EQ(discrete({}, true).get_no_data_color(), (Color{0, 0, 0, 0}));
  EXPECT_EQ(discrete({}, true).match_color_single_value("x"), (Color{0, 0, 0, 0}));
}

TEST(Colormap, SetSegmentsOptimisesAgain) {
  auto map = discrete({quantum("a", kRed)});
  map.set_segments(Segments{Segments::Intervals{{{10, kBlue}, {0, kRed}}}});
  EXPECT_EQ(stop_values(map), (std::vector<double>{0, 10}));
  EXPECT_EQ(map.interpolate_color_single_value(5), (Color{1, 0.5f, 0, 0.5f}));
}

TEST(Colormap, MatchesNamesAgainstItsWildcardList) {
  struct Case {
    std::string patterns;
    std::string name;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"x;ab*", "abzz", true}, {"a*b", "axb", true},  {"a*b", "axbyb", false}, {"*", "", true},
      {"*", "anything", true}, {"abc", "ABC", false}, {"abc", "abcd", false},  {"", "", true},
      {"", "a", false},        {"a?c", "abc", true},
  };
  for (const Case& c : cases) {
    const Colormap map(1, "m", kGrey, c.patterns, 0, false, Segments{Segments::Quanta{}});
    EXPECT_EQ(map.matches(c.name), c.matches) << c.patterns << " / " << c.name;
  }
}

TEST(ColorLookupRules, InterpolationBlendsBetweenStops) {
  const auto two = continuous({{0, kRed}, {10, kBlue}});
  const auto three = continuous({{0, kRed}, {5, ColorNoAlpha{0.3f, 0.7f, 0.1f}}, {10, kBlue}});
  const auto single = continuous({{4, kGreen}});
  struct Case {
    const Colormap* map;
    double value;
    Color expected;
  };
  const std::vector<Case> cases = {
      {&two, 5, {1, 0.5f, 0, 0.5f}},
      {&two, -1, opaque(kRed)},
      {&two, 0, opaque(kRed)},
      {&two, 10, opaque(kBlue)},
      {&two, 20, opaque(kBlue)},
      {&two, -kInf, opaque(kRed)},
      {&two, 2.5, {1, 0.75f, 0, 0.25f}},
      {&three, 5, {1, 0.3f, 0.7f, 0.1f}},  // an inner stop gives its colour exactly
      {&single, -100, opaque(kGreen)},
      {&single, 100, opaque(kGreen)},
      // Not a number has no place between stops: it gets the no-data colour.
      {&two, kNaN, kOpaqueGrey},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].map->interpolate_color_single_value(cases[i].value), cases[i].expected) << "case " << i;
  }
}

TEST(ColorLookupRules, DiscreteMatchesByTextOrWithinTheTolerance) {
  const auto one = discrete({quantum("1", kRed)});
  const auto zero_one = discrete({quantum("01", kBlue), quantum(" 2", kGreen)});
  const auto booleans = discrete({quantum("true", kRed), quantum("false", kBlue)});
  struct Case {
    const Colormap* map;
    SinglePropertyValueContainer value;
    Color expected;
  };
  using S = SinglePropertyValueContainer;
  const std::vector<Case> cases = {
      {&one, S::of<std::int64_t>(1), opaque(kRed)},
      {&one, S::of<std::string>("1"), opaque(kRed)},
      {&one, S::of<double>(1.0000004), opaque(kRed)},
      {&one, S::of<double>(1.00001), kOpaqueGrey},
      {&one, S::of<std::string>("1.0"), kOpaqueGrey},
      {&one, S::of<float>(1.0f), opaque(kRed)},
      {&one, S::of<double>(kNaN), kOpaqueGrey},
      {&one, S::missing<std::int64_t>(), kOpaqueGrey},
      {&zero_one, S::of<std::int64_t>(1), kOpaqueGrey},  // its text is "1"
      {&zero_one, S::of<double>(1.0), opaque(kBlue)},
      {&zero_one, S::of<double>(2.0), kOpaqueGrey},  // a key with a blank is no number
      {&booleans, S::of<bool>(true), opaque(kRed)},
      {&booleans, S::of<bool>(false), opaque(kBlue)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].map->interpolate_single_property_value(cases[i].value), cases[i].expected) << "case " << i;
  }
  EXPECT_EQ(one.match_color_single_value("1"), opaque(kRed));
  EXPECT_EQ(one.match_color_single_value_fuzzy(0.9999995), opaque(kRed));
  EXPECT_EQ(calculate_discrete_color(one, std::nullopt), kOpaqueGrey);
  EXPECT_EQ(calculate_discrete_color_f64(one, 1.0), opaque(kRed));
  EXPECT_EQ(calculate_continuous_color(continuous({{0, kRed}}), std::nullopt), kOpaqueGrey);
}

TEST(ColorLookupRules, SinglePropertyValuesWithoutAColour) {
  using S = SinglePropertyValueContainer;
  const auto cont = continuous({{0, kRed}, {10, kBlue}});
  const auto disc = discrete({quantum("1", kRed)});
  EXPECT_FALSE(cont.interpolate_single_property_value(S::of<std::string>("5")));
  EXPECT_FALSE(cont.interpolate_single_property_value(S::missing<std::string>()));
  EXPECT_FALSE(cont.interpolate_single_property_value(S::of<std::vector<double>>(std::vector<double>{1.0})));
  EXPECT_EQ(cont.interpolate_single_property_value(S::missing<std::int64_t>()), kOpaqueGrey);
  EXPECT_EQ(cont.interpolate_single_property_value(S::of<bool>(true)), (Color{1, 0.9f, 0, 0.1f}));
  EXPECT_FALSE(disc.interpolate_single_property_value(S::missing<UtcDateTime>()));
  EXPECT_EQ(disc.interpolate_single_property_value(S::missing<std::string>()), kOpaqueGrey);
}

TEST(ColorLookupRules, ClassIndices) {
  using S = SinglePropertyValueContainer;
  const auto cont = continuous({{0, kRed}, {10, kBlue}});
  const auto disc = discrete({quantum("a", kRed), quantum("2", kGreen), quantum("0.1", kBlue), quantum("true", kRed)});
  struct Case {
    const Colormap* map;
    SinglePropertyValueContainer value;
    std::size_t index;
  };
  const std::vector<Case> cases = {
      {&cont, S::of<double>(-5.0), 0},
      {&cont, S::of<double>(0.0), 0},
      {&cont, S::of<double>(-0.0), 0},
      {&cont, S::of<double>(5.0), 1},
      {&cont, S::of<std::int64_t>(10), 1},
      {&cont, S::of<float>(11.0f), 2},
      {&cont, S::of<bool>(true), 1},
      {&cont, S::of<bool>(false), 0},
      {&cont, S::of<double>(kNaN), 2},
      {&cont, S::of<double>(kInf), 2},
      {&cont, S::missing<double>(), 2},
      {&cont, S::of<std::string>("5"), 2},
      {&cont, S::of<std::vector<std::int64_t>>(std::vector<std::int64_t>{5}), 2},
      {&disc, S::of<std::string>("a"), 0},
      {&disc, S::of<double>(2.0), 1},  // looked up as the text "2"
      {&disc, S::of<float>(0.1f), 2},  // as "0.1"
      {&disc, S::of<bool>(true), 3},
      {&disc, S::of<std::int64_t>(3), 4},
      {&disc, S::missing<std::string>(), 4},
      {&disc, S::of<UtcDateTime>(UtcDateTime{}), 4},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].map->get_matching_index(cases[i].value), cases[i].index) << "case " << i;
  }
  // Negative zero lies below a stop at +0.0 in the total order.
  const auto at_zero = continuous({{-1, kRed}, {0.0, kBlue}});
  EXPECT_EQ(at_zero.get_matching_index(S::of<double>(-0.0)), 1u);
}

TEST(ColorLookupRules, ReadsKeysAsDecimalNumbers) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const std::vector<Case> cases = {
      {"1", 1.0},           {"+1.5", 1.5},       {"-2e3", -2000.0},    {".5", 0.5},           {"5.", 5.0},
      {"1E-2", 0.01},       {"inf", kInf},       {"-Infinity", -kInf}, {"1e400", kInf},       {"-1e400", -kInf},
      {"1e-400", 0.0},      {"", std::nullopt},  {" 1", std::nullopt}, {"1 ", std::nullopt},  {"0x10", std::nullopt},
      {"1e", std::nullopt}, {".", std::nullopt}, {"e5", std::nullopt}, {"1,5", std::nullopt}, {"--1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_decimal_number(c.text), c.value) << c.text;
  }
  EXPECT_TRUE(std::isnan(*read_decimal_number("NaN")));
}

// The tolerant match looks keys up through a sorted index; it must give
// what walking the table in its own order gives.
TEST(ColorLookupRules, TolerantMatchEqualsTheWalkInTableOrder) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> pick(0, 40);
  const std::vector<std::string> extra = {"inf", "-inf", "nan", "1e400", " 3", "x", "0.0000005", "-0", "1.0000001"};
  for (int round = 0; round < 50; ++round) {
    std::vector<ColormapQuantum> quanta;
    for (int i = 0; i < 30; ++i) {
      const int n = pick(random);
      std::string value =
          n < 30 ? std::to_string(n / 10.0).substr(0, 5) : extra[static_cast<std::size_t>(n - 30) % extra.size()];
      quanta.push_back(quantum(value, ColorNoAlpha{static_cast<float>(i), 0, 0}, i));
    }
    const auto map = discrete(quanta);
    const auto segments = map.get_optimised_segments();
    const auto& table = std::get<OptimisedSegments::Discrete>(segments.value).table;
    const ColorLookup lookup(segments, map.get_no_data_color());
    for (int i = -10; i < 50; ++i) {
      for (const double v : {i / 10.0, i / 10.0 + 4e-7, i / 10.0 - 9.99e-7, kInf, -kInf, kNaN, 5e-7}) {
        Color expected = map.get_no_data_color();
        for (const auto& [key, q] : table) {
          const auto k = read_decimal_number(key);
          if (k && std::fabs(*k - v) < 1e-6) {
            expected = opaque(q.color);
            break;
          }
        }
        ASSERT_EQ(lookup.match_fuzzy(v), expected) << v;
      }
    }
  }
}

QVO3::DynamicColorScaleComplete scale_with_intervals(std::vector<std::pair<double, QVO3::Color>> stops) {
  QVO3::DynamicColorScaleComplete scale;
  scale.id = 42;
  scale.label = "temperature";
  scale.ndv_color = QVO3::Color{0.25f, 0.1f, 0.2f, 0.3f};
  scale.scale_type.value = QVO3::ScaleType::Continuous{};
  scale.matcher.value = QVO3::ColorScaleMatcher::Regex{"temp*"};
  std::vector<QVO3::DynamicColorValueInterval> intervals;
  for (const auto& [value, color] : stops) intervals.push_back({0, "", color, value});
  scale.interval_dcv = intervals;
  return scale;
}

TEST(DynamicColorScale, IntervalsKeepTheirOrderWhileTheLookupIsSorted) {
  const DynamicColorScaleColorize scale(
      scale_with_intervals({{10, {0.5f, 0, 0, 1}}, {0, {0.5f, 1, 0, 0}}, {5, {0.5f, 0, 1, 0}}}));
  const auto intervals = *scale.get_intervals();
  EXPECT_EQ(intervals, (std::vector<ColormapInterval>{{10, kBlue}, {0, kRed}, {5, kGreen}}));
  EXPECT_EQ(stop_values(scale), (std::vector<double>{0, 5, 10}));
  EXPECT_FALSE(scale.get_quanta());
  EXPECT_EQ(scale.get_no_data_color(), (QVO3::Color{0.25f, 0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(scale.get_regex(), "temp*");
  EXPECT_EQ(scale.get_name(), "temperature");
  EXPECT_EQ(scale.get_database_id(), 42);
  // Colours found in the scale are opaque whatever alpha the scale stores.
  EXPECT_EQ(scale.interpolate_color_single_value(2.5), (Color{1, 0.5f, 0.5f, 0}));
}

TEST(DynamicColorScale, EmptyOrQuantaScales) {
  auto record = scale_with_intervals({});
  record.interval_dcv.reset();
  const DynamicColorScaleColorize empty(record);
  EXPECT_EQ(stop_values(empty), std::vector<double>{0.0});
  EXPECT_EQ(empty.interpolate_color_single_value(3), (Color{1, 0.1f, 0.2f, 0.3f}));

  record.scale_type.value = QVO3::ScaleType::Discrete{};
  record.quantum_dcv = std::vector<QVO3::DynamicColorValueQuantum>{{1, "sand", {0.5f, 1, 1, 0}, "s", -3}};
  const DynamicColorScaleColorize quanta(record);
  ASSERT_TRUE(quanta.get_quanta());
  EXPECT_EQ(quanta.get_quanta()->front(), (ColoredQuantum{"s", "sand", -3, ColorNoAlpha{1, 1, 0}}));
  EXPECT_FALSE(quanta.get_intervals());
  EXPECT_EQ(quanta.match_color_single_value("s"), (Color{1, 1, 1, 0}));
  EXPECT_EQ(quanta.match_color_single_value("t"), (Color{0.25f, 0.1f, 0.2f, 0.3f}));
}

}  // namespace
}  // namespace qvo::geometry
