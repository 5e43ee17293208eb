// Merging 100 point-set parts of 100,000 points each (one float and one
// integer property per point) into one point set, against concatenating the
// same points and values from plain vectors into vectors sized up front.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry/buffered/merge_parts.h"

namespace qvo::geometry {
namespace {

constexpr std::size_t kParts = 100;
constexpr std::size_t kPointsPerPart = 100'000;

template <class T>
CachedProperty property(const char* name, const std::vector<T>& values) {
  auto container = CachedPropertyTypes::create<T>();
  auto& content = container.make_mut();
  content.reserve_exact(values.size());
  for (const T value : values) content.push(std::optional<T>(value));
  return CachedProperty{false, RawProperty<CachedPropertyTypes>{
                                   name, PropertyContainer<CachedPropertyTypes>::of<T>(std::move(container))}};
}

struct Input {
  std::vector<std::vector<Point>> points;
  std::vector<std::vector<double>> depths;
  std::vector<std::vector<std::int64_t>> ids;

  Input() {
    for (std::size_t p = 0; p < kParts; ++p) {
      auto& pts = points.emplace_back();
      auto& depth = depths.emplace_back();
      auto& id = ids.emplace_back();
      for (std::size_t i = 0; i < kPointsPerPart; ++i) {
        const auto x = static_cast<double>(p * kPointsPerPart + i);
        pts.push_back(Point{x, x * 0.5, -x});
        depth.push_back(x * 0.25);
        id.push_back(static_cast<std::int64_t>(i));
      }
    }
  }

  std::vector<InMemoryGeometry> parts() const {
    std::vector<InMemoryGeometry> out;
    out.reserve(kParts);
    for (std::size_t p = 0; p < kParts; ++p) {
      CachedProperties properties;
      properties.push_back(property("id", ids[p]));
      properties.push_back(property("depth", depths[p]));
      CommonData common("part", Point{}, std::move(properties), {}, false);
      out.push_back(InMemoryGeometry::make<GeometryKind::PointSet>(
          BufferedPointSet::construct(std::move(common), std::vector<Point>(points[p]))));
    }
    return out;
  }
};

const Input& input() {
  static const Input in;
  return in;
}

void BM_MergeParts(benchmark::State& state) {
  const Input& in = input();
  for (auto _ : state) {
    state.PauseTiming();
    auto parts = in.parts();
    state.ResumeTiming();
    auto merged = merge_parts<GeometryKind::PointSet>("merged", Point{}, {}, std::move(parts), false);
    benchmark::DoNotOptimize(merged);
    state.PauseTiming();
    if (!merged || merged->get_points().size() != kParts * kPointsPerPart) state.SkipWithError("wrong merge");
    { auto released = std::move(merged); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kParts * kPointsPerPart));
}

// The peer: the same points and values (present flags included) copied
// from plain vectors into vectors reserved once.
void BM_PlainConcatenation(benchmark::State& state) {
  const Input& in = input();
  for (auto _ : state) {
    std::vector<Point> points;
    std::vector<double> depths;
    std::vector<std::int64_t> ids;
    std::vector<bool> depth_missing;
    std::vector<bool> id_missing;
    points.reserve(kParts * kPointsPerPart);
    depths.reserve(kParts * kPointsPerPart);
    ids.reserve(kParts * kPointsPerPart);
    for (std::size_t p = 0; p < kParts; ++p) {
      points.insert(points.end(), in.points[p].begin(), in.points[p].end());
      depths.insert(depths.end(), in.depths[p].begin(), in.depths[p].end());
      ids.insert(ids.end(), in.ids[p].begin(), in.ids[p].end());
      depth_missing.resize(depth_missing.size() + kPointsPerPart, false);
      id_missing.resize(id_missing.size() + kPointsPerPart, false);
    }
    benchmark::DoNotOptimize(points.data());
    benchmark::DoNotOptimize(depths.data());
    benchmark::DoNotOptimize(ids.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kParts * kPointsPerPart));
}

BENCHMARK(BM_MergeParts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainConcatenation)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvo::geometry

BENCHMARK_MAIN();
