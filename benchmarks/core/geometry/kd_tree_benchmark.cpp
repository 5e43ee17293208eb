// Cutting five million random points into leaves of at most 1,000 (the
// tiling writers' case) with our k-d tree, on one core and on all cores of
// the shared worker pool, against nanoflann's index build with the same
// leaf size (single-threaded; it also computes split values and boxes).
//
// Run a Release or RelWithDebInfo build; --benchmark_repetitions=3 steadies
// the rows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <nanoflann.hpp>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

#include "core/geometry/kd_tree/kd_tree.h"

namespace qvo::geometry {
namespace {

constexpr std::size_t kPoints = 5'000'000;
constexpr std::size_t kLeafSize = 1'000;
constexpr std::array<Dim, 3> kXyz = {Dim::X, Dim::Y, Dim::Z};

const std::vector<Point>& points() {
  static const std::vector<Point> data = [] {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> coord(0, 10'000);
    std::vector<Point> out;
    out.reserve(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) out.push_back({coord(rng), coord(rng), coord(rng) / 10});
    return out;
  }();
  return data;
}

void run_ours(benchmark::State& state, KdExecution execution, std::size_t threads) {
  const auto& data = points();
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  for (auto _ : state) {
    KdTree::Indices all(data.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    auto tree = KdTree::build_till(KdTree::leaf(std::move(all)), data, AxisCycle{kXyz}, kLeafSize, execution);
    benchmark::DoNotOptimize(tree->leaf_count());
  }
  state.counters["threads"] = static_cast<double>(threads);
}

void BM_KdBuild_Ours_OneCore(benchmark::State& state) { run_ours(state, KdExecution::Sequential, 1); }
void BM_KdBuild_Ours_AllCores(benchmark::State& state) {
  run_ours(state, KdExecution::Parallel, static_cast<std::size_t>(tbb::info::default_concurrency()));
}

struct Cloud {
  const std::vector<Point>* pts;
  std::size_t kdtree_get_point_count() const { return pts->size(); }
  double kdtree_get_pt(std::size_t i, std::size_t dim) const {
    const Point& p = (*pts)[i];
    return dim == 0 ? p.x : (dim == 1 ? p.y : p.z);
  }
  template <class Box>
  bool kdtree_get_bbox(Box& /*box*/) const {
    return false;
  }
};

void BM_KdBuild_Nanoflann_OneCore(benchmark::State& state) {
  using Index = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 3>;
  const Cloud cloud{&points()};
  for (auto _ : state) {
    Index index(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(kLeafSize));
    benchmark::DoNotOptimize(index.root_node);
  }
}

BENCHMARK(BM_KdBuild_Ours_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KdBuild_Ours_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KdBuild_Nanoflann_OneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvo::geometry

BENCHMARK_MAIN();
