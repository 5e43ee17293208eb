// Colouring a property of ten million values through a colour stream,
// against a plain loop that blends the same stops over a bare array (the
// least any colouring must do), and against colouring each value through
// the map's single-value operation (which fetches the map's lookup form
// per value, what the stream avoids).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/color/color_maps.h"
#include "core/geometry/color/color_stream.h"

namespace {

using namespace qvo::geometry;

constexpr std::size_t kValues = 10'000'000;

std::vector<ColormapInterval> stops() {
  std::vector<ColormapInterval> out;
  for (int i = 0; i < 16; ++i) {
    const float f = static_cast<float>(i) / 15.0f;
    out.push_back({i * 100.0, ColorNoAlpha{f, 1.0f - f, 0.5f}});
  }
  return out;
}

const std::vector<double>& raw_values() {
  static const std::vector<double> values = [] {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> depth(-100.0, 1600.0);
    std::vector<double> out(kValues);
    for (auto& v : out) v = depth(random);
    return out;
  }();
  return values;
}

const std::vector<InMemoryProperty>& properties() {
  static const std::vector<InMemoryProperty> list = [] {
    const auto& raw = raw_values();
    std::vector<std::optional<double>> f64(raw.begin(), raw.end());
    for (std::size_t i = 0; i < f64.size(); i += 97) f64[i].reset();  // some missing values
    std::vector<std::optional<std::int64_t>> codes;
    codes.reserve(raw.size());
    for (double v : raw) codes.emplace_back(static_cast<std::int64_t>(v) % 40);
    std::vector<InMemoryProperty> out;
    out.push_back(
        {false,
         {"depth", InMemoryPropertyContainer::of<double>(PropertyIteratorHelper<double>::from_range(f64).container)}});
    out.push_back({false,
                   {"unit", InMemoryPropertyContainer::of<std::int64_t>(
                                PropertyIteratorHelper<std::int64_t>::from_range(codes).container)}});
    return out;
  }();
  return list;
}

const Colormap& continuous_map() {
  static const Colormap map(1, "depth", ColorNoAlpha{0, 0, 0}, "depth", 0, false,
                            Segments{Segments::Intervals{stops()}});
  return map;
}

const Colormap& discrete_map() {
  static const Colormap map = [] {
    std::vector<ColormapQuantum> quanta;
    for (int i = 0; i < 32; ++i) quanta.push_back({std::to_string(i), ColorNoAlpha{i / 32.0f, 0, 0}, i, "unit"});
    return Colormap(2, "unit", ColorNoAlpha{0, 0, 0}, "unit", 0, false, Segments{Segments::Quanta{quanta}});
  }();
  return map;
}

void BM_StreamContinuousFloat64(benchmark::State& state) {
  properties();
  for (auto _ : state) {
    auto stream = interpolate_colors(continuous_map(), properties(), "depth");
    float sum = 0;
    while (auto color = stream->next()) sum += color->r;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

void BM_StreamDiscreteInteger(benchmark::State& state) {
  properties();
  for (auto _ : state) {
    auto stream = interpolate_colors(discrete_map(), properties(), "unit");
    float sum = 0;
    while (auto color = stream->next()) sum += color->r;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

// Peer: the same blend of the same stops over a bare array, no container,
// no missing flags, no stream.
void BM_PlainLoopContinuous(benchmark::State& state) {
  const auto& values = raw_values();
  const auto s = stops();
  std::vector<double> at;
  std::vector<ColorNoAlpha> colors;
  for (const auto& i : s) {
    at.push_back(i.to_value);
    colors.push_back(i.to_color);
  }
  for (auto _ : state) {
    float sum = 0;
    for (double v : values) {
      if (v <= at.front()) {
        sum += colors.front().r;
      } else if (v >= at.back()) {
        sum += colors.back().r;
      } else {
        const auto next = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), v) - at.begin());
        const auto t = static_cast<float>((v - at[next - 1]) / (at[next] - at[next - 1]));
        sum += colors[next - 1].r * (1.0f - t) + colors[next].r * t;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

// Each value through the single-value operation: the lookup form is
// fetched (copied) per value. A tenth of the values, to keep the run short.
void BM_PerValueSingleLookups(benchmark::State& state) {
  const auto& values = raw_values();
  const std::size_t n = kValues / 10;
  for (auto _ : state) {
    float sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += continuous_map().interpolate_color_single_value(values[i]).r;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

BENCHMARK(BM_StreamContinuousFloat64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamDiscreteInteger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopContinuous)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerValueSingleLookups)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
