// Filling in-memory geometries the way readers do: ten million points into
// a point set and a mesh, twenty million triangles into a mesh, each
// through the geometry's add functions after a reservation from a known
// count, against a plain std::vector of the same elements filled with
// push_back after reserve. The rows with reserve:0 skip the reservation
// on both sides.
//
// Run a Release or RelWithDebInfo build; --benchmark_repetitions=3 steadies
// the rows.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry/buffered/buffered_mesh.h"
#include "core/geometry/buffered/buffered_point_set.h"

namespace qvo::geometry {
namespace {

constexpr std::size_t kPoints = 10'000'000;
constexpr std::size_t kTriangles = 20'000'000;

constexpr std::size_t kBlock = 1'000'000;

// The elements come from a block of decoded records, as a reader hands
// them over; the block repeats to make up the counts.
const std::vector<Point>& point_block() {
  static const std::vector<Point> block = [] {
    std::vector<Point> out;
    out.reserve(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) {
      const double d = static_cast<double>(i);
      out.push_back(Point{d, d * 0.5, d * 0.25});
    }
    return out;
  }();
  return block;
}
const std::vector<Triangle>& triangle_block() {
  static const std::vector<Triangle> block = [] {
    std::vector<Triangle> out;
    out.reserve(kBlock);
    for (std::uint64_t n = 0; n < kBlock; ++n) out.push_back(Triangle{{n, n + 1, n + 2}});
    return out;
  }();
  return block;
}

// f(element) for `count` elements of the repeated block.
template <class E, class F>
void feed(const std::vector<E>& block, std::size_t count, F&& f) {
  for (std::size_t done = 0; done < count; done += block.size()) {
    for (const E& element : block) f(element);
  }
}

void BM_RawVectorPoints(benchmark::State& state) {
  const bool reserve = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<Point> points;
    if (reserve) points.reserve(kPoints);
    feed(point_block(), kPoints, [&](const Point& p) { points.push_back(p); });
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_PointSetAddPoint(benchmark::State& state) {
  const bool reserve = state.range(0) != 0;
  for (auto _ : state) {
    BufferedPointSet set("bench", Point{}, {}, {}, false);
    if (reserve) set.reserve_points(kPoints);
    feed(point_block(), kPoints, [&](const Point& p) { set.add_point(p); });
    benchmark::DoNotOptimize(set.get_points().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_MeshAddPoint(benchmark::State& state) {
  const bool reserve = state.range(0) != 0;
  for (auto _ : state) {
    BufferedTin mesh("bench", Point{}, {}, {}, false);
    if (reserve) mesh.reserve_points(kPoints);
    feed(point_block(), kPoints, [&](const Point& p) { mesh.add_point(p); });
    benchmark::DoNotOptimize(mesh.get_points().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_RawVectorTriangles(benchmark::State& state) {
  const bool reserve = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<Triangle> triangles;
    if (reserve) triangles.reserve(kTriangles);
    feed(triangle_block(), kTriangles, [&](const Triangle& t) { triangles.push_back(t); });
    benchmark::DoNotOptimize(triangles.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTriangles));
}

void BM_MeshAddPrimitive(benchmark::State& state) {
  const bool reserve = state.range(0) != 0;
  for (auto _ : state) {
    BufferedTin mesh("bench", Point{}, {}, {}, false);
    if (reserve) mesh.reserve_primitives(kTriangles);
    feed(triangle_block(), kTriangles, [&](const Triangle& t) { mesh.add_primitive(t); });
    benchmark::DoNotOptimize(mesh.get_primitives().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTriangles));
}

void reserve_or_grow(benchmark::internal::Benchmark* b) {
  b->ArgName("reserve")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RawVectorPoints)->Apply(reserve_or_grow);
BENCHMARK(BM_PointSetAddPoint)->Apply(reserve_or_grow);
BENCHMARK(BM_MeshAddPoint)->Apply(reserve_or_grow);
BENCHMARK(BM_RawVectorTriangles)->Apply(reserve_or_grow);
BENCHMARK(BM_MeshAddPrimitive)->Apply(reserve_or_grow);

}  // namespace
}  // namespace qvo::geometry

BENCHMARK_MAIN();
