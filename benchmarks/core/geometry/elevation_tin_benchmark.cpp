// A 5000 x 5000 elevation grid (one node in a thousand without a value, one
// node property) turned into a triangulated surface, against filling the
// same point and triangle vectors straight from a plain array of heights
// (every cell split along A-D, no missing nodes, no property).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry/buffered/elevation_tin.h"

namespace qvo::geometry {
namespace {

constexpr std::int64_t kSide = 5'000;

double height(std::int64_t i, std::int64_t j) {
  return std::sin(static_cast<double>(i) * 0.01) * std::cos(static_cast<double>(j) * 0.013) * 100.0;
}

BufferedVoxet elevation_grid() {
  BufferedPropertyValues<double> values;
  auto depth = CachedPropertyTypes::create<float>();
  values.reserve_exact(kSide * kSide);
  depth.make_mut().reserve_exact(kSide * kSide);
  for (std::int64_t j = 0; j < kSide; ++j) {
    for (std::int64_t i = 0; i < kSide; ++i) {
      const bool missing = (j * kSide + i) % 1000 == 999;
      values.push(missing ? std::nullopt : std::optional<double>(height(i, j)));
      depth.make_mut().push(static_cast<float>(i + j));
    }
  }
  CachedProperties properties = {CachedProperty{
      false, RawProperty<CachedPropertyTypes>{"depth", PropertyContainer<CachedPropertyTypes>::of<float>(depth)}}};
  return BufferedVoxet("dem", Point{1000, 2000, 0}, GridBound{{0, 0, 0}, {kSide, kSide, 1}},
                       GridOrientation{{10, 0, 0}, {0, 10, 0}, {0, 0, 1}}, std::move(properties), {}, false,
                       std::nullopt, std::move(values));
}

void BM_ElevationGridToTin(benchmark::State& state) {
  const BufferedVoxet original = elevation_grid();
  for (auto _ : state) {
    state.PauseTiming();
    BufferedVoxet voxet = original;
    state.ResumeTiming();
    auto mesh = convert_elevation_grid_to_tin(std::move(voxet));
    benchmark::DoNotOptimize(mesh->get_primitives().data());
    state.PauseTiming();
    mesh = BufferedTin();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ElevationGridToTin)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainGridFill(benchmark::State& state) {
  std::vector<double> heights(kSide * kSide);
  for (std::int64_t j = 0; j < kSide; ++j) {
    for (std::int64_t i = 0; i < kSide; ++i) heights[j * kSide + i] = height(i, j);
  }
  for (auto _ : state) {
    std::vector<Point> points;
    std::vector<Triangle> triangles;
    points.reserve(kSide * kSide);
    triangles.reserve(2 * (kSide - 1) * (kSide - 1));
    for (std::int64_t j = 0; j < kSide; ++j) {
      for (std::int64_t i = 0; i < kSide; ++i) {
        points.push_back(
            Point{(1000 + static_cast<double>(i) * 10), 2000 + static_cast<double>(j) * 10, heights[j * kSide + i]});
      }
    }
    for (std::uint64_t j = 0; j + 1 < kSide; ++j) {
      for (std::uint64_t i = 0; i + 1 < kSide; ++i) {
        const std::uint64_t a = j * kSide + i;
        triangles.push_back(Triangle{{a, a + kSide, a + kSide + 1}});
        triangles.push_back(Triangle{{a, a + kSide + 1, a + 1}});
      }
    }
    benchmark::DoNotOptimize(triangles.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PlainGridFill)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qvo::geometry

BENCHMARK_MAIN();
