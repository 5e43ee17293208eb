// Ordering line segments into chains: one million segments of 1,000
// polylines, shuffled and half of them reversed, with one value per
// segment carried along; the per-point lists against the full rescan of
// the remaining segments on a small input (the rescan is quadratic), and
// against sorting the same segments as a floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "core/geometry/buffered/segment_chains.h"

namespace qvo::geometry {
namespace {

constexpr std::size_t kSegmentsPerLine = 1'000;

std::vector<LineSegment> shuffled_lines(std::size_t segments) {
  std::vector<LineSegment> out;
  out.reserve(segments);
  std::mt19937_64 random(42);
  for (std::size_t k = 0; k < segments; ++k) {
    const std::uint64_t line = k / kSegmentsPerLine;
    const std::uint64_t a = k + line;
    out.push_back(random() % 2 == 0 ? LineSegment{{a, a + 1}} : LineSegment{{a + 1, a}});
  }
  std::shuffle(out.begin(), out.end(), random);
  return out;
}

BufferedMultiLine multiline(std::size_t segments) {
  std::vector<LineSegment> list = shuffled_lines(segments);
  std::vector<Point> points(segments + segments / kSegmentsPerLine + 1);
  auto values = CachedPropertyTypes::create<double>();
  values.make_mut().reserve_exact(segments);
  for (std::size_t k = 0; k < segments; ++k) values.make_mut().push(static_cast<double>(k));
  CachedProperties properties = {CachedProperty{
      true, RawProperty<CachedPropertyTypes>{"v", PropertyContainer<CachedPropertyTypes>::of<double>(values)}}};
  return BufferedMultiLine::construct(CommonData("lines", Point{}, std::move(properties), {}, false), std::move(points),
                                      std::move(list));
}

void BM_OrderSegments(benchmark::State& state) {
  const BufferedMultiLine original = multiline(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    BufferedMultiLine mesh = original;
    state.ResumeTiming();
    order_segments(mesh);
    benchmark::DoNotOptimize(mesh.get_primitives().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OrderSegments)->Arg(5'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ChainOrderRescan(benchmark::State& state) {
  const std::vector<LineSegment> segments = shuffled_lines(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(chain_order_literal(segments).segments.data());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChainOrderRescan)->Arg(5'000)->Unit(benchmark::kMillisecond);

void BM_SortSegments(benchmark::State& state) {
  const std::vector<LineSegment> segments = shuffled_lines(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<LineSegment> copy = segments;
    std::sort(copy.begin(), copy.end(),
              [](const LineSegment& a, const LineSegment& b) { return a.vertices < b.vertices; });
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortSegments)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvo::geometry

BENCHMARK_MAIN();
