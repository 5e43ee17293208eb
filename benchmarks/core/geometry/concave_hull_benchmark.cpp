// The concave hull of point sets against GEOS's concave hull (GEOS 3.11,
// edge-length ratio 0.1, no holes) on the same points: regular grids of
// 10,000 and 100,000 points, and boundary-heavy sets where most points lie
// on the outline (a circle of points around a sparse interior), which make
// the ring long and the crossing tests dominant.
//
// Run a Release or RelWithDebInfo build; compare the rows of one input.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include <geos_c.h>

#include "core/geometry/common/concave_hull.h"

namespace qvo::geometry {
namespace {

std::vector<Point2> grid(std::size_t side) {
  std::vector<Point2> out;
  for (std::size_t j = 0; j < side; ++j) {
    for (std::size_t i = 0; i < side; ++i) out.push_back({static_cast<double>(i), static_cast<double>(j)});
  }
  return out;
}

// `outline` points on a circle of radius 1000, `inside` random points within
// radius 900.
std::vector<Point2> boundary_heavy(std::size_t outline, std::size_t inside) {
  std::vector<Point2> out;
  for (std::size_t i = 0; i < outline; ++i) {
    const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(outline);
    out.push_back({1000 * std::cos(a), 1000 * std::sin(a)});
  }
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> unit(0, 1);
  for (std::size_t i = 0; i < inside; ++i) {
    const double r = 900 * std::sqrt(unit(rng));
    const double a = 6.283185307179586 * unit(rng);
    out.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return out;
}

std::vector<Point2> input(std::size_t which) {
  switch (which) {
    case 0:
      return grid(100);
    case 1:
      return grid(317);
    case 2:
      return boundary_heavy(2'000, 2'000);
    default:
      return boundary_heavy(8'000, 2'000);
  }
}

void BM_ConcaveHull_Ours(benchmark::State& state) {
  const auto points = input(static_cast<std::size_t>(state.range(0)));
  std::size_t ring = 0;
  for (auto _ : state) {
    auto hull = ConcaveHull::compute_concave_hull(points, 3, 1);
    ring = hull ? hull->points.size() : 0;
    benchmark::DoNotOptimize(ring);
  }
  state.counters["points"] = static_cast<double>(points.size());
  state.counters["ring"] = static_cast<double>(ring);
}

void BM_ConcaveHull_Geos(benchmark::State& state) {
  const auto points = input(static_cast<std::size_t>(state.range(0)));
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> parts;
  parts.reserve(points.size());
  for (const Point2& p : points) parts.push_back(GEOSGeom_createPointFromXY_r(ctx, p.x, p.y));
  GEOSGeometry* cloud =
      GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOINT, parts.data(), static_cast<unsigned>(parts.size()));
  std::size_t ring = 0;
  for (auto _ : state) {
    GEOSGeometry* hull = GEOSConcaveHull_r(ctx, cloud, 0.1, 0);
    ring = static_cast<std::size_t>(GEOSGetNumCoordinates_r(ctx, hull));
    benchmark::DoNotOptimize(ring);
    GEOSGeom_destroy_r(ctx, hull);
  }
  GEOSGeom_destroy_r(ctx, cloud);
  GEOS_finish_r(ctx);
  state.counters["points"] = static_cast<double>(points.size());
  state.counters["ring"] = static_cast<double>(ring);
}

// 0: grid of 10,000; 1: grid of 100,489; 2: 2,000 outline + 2,000 inside;
// 3: 8,000 outline + 2,000 inside.
BENCHMARK(BM_ConcaveHull_Ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConcaveHull_Geos)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvo::geometry

BENCHMARK_MAIN();
