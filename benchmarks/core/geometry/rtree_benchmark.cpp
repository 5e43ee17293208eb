// The R*-tree against Boost.Geometry's rtree with the same parameters
// (rstar<6, 3, 2>) on the same random 2-D points: one million inserts into
// an empty tree, and 100,000 queries for the ten nearest points of a tree of
// one million.
//
// Run a Release or RelWithDebInfo build; compare the rows of one operation.
// --benchmark_repetitions=3 steadies them.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "core/geometry/primitives/rtree.h"

namespace qvo::geometry::rtree {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using P2 = std::array<double, 2>;
using BoostPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BoostTree = bgi::rtree<BoostPoint, bgi::rstar<6, 3, 2>>;

constexpr std::size_t kPoints = 1'000'000;
constexpr std::size_t kQueries = 100'000;
constexpr std::size_t kNeighbours = 10;

std::vector<P2> random_points(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> coord(0, 1000);
  std::vector<P2> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back({coord(rng), coord(rng)});
  return out;
}

const std::vector<P2>& stored_points() {
  static const std::vector<P2> points = random_points(kPoints, 1);
  return points;
}

const std::vector<P2>& query_points() {
  static const std::vector<P2> points = random_points(kQueries, 2);
  return points;
}

void BM_Insert_Ours(benchmark::State& state) {
  const auto& data = stored_points();
  for (auto _ : state) {
    RTree<P2> tree;
    for (const auto& p : data) tree.insert(p);
    benchmark::DoNotOptimize(tree.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_Insert_Boost(benchmark::State& state) {
  const auto& data = stored_points();
  for (auto _ : state) {
    BoostTree tree;
    for (const auto& p : data) tree.insert(BoostPoint(p[0], p[1]));
    benchmark::DoNotOptimize(tree.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_TenNearest_Ours(benchmark::State& state) {
  RTree<P2> tree;
  for (const auto& p : stored_points()) tree.insert(p);
  const auto& queries = query_points();
  for (auto _ : state) {
    double sum = 0;
    for (const auto& q : queries) {
      auto it = tree.nearest_neighbor_iter_with_distance_2(q);
      for (std::size_t k = 0; k < kNeighbours; ++k) {
        const auto item = it.next();
        if (!item) break;
        sum += item->distance_2;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kQueries));
}

void BM_TenNearest_Boost(benchmark::State& state) {
  BoostTree tree;
  for (const auto& p : stored_points()) tree.insert(BoostPoint(p[0], p[1]));
  const auto& queries = query_points();
  std::vector<BoostPoint> found;
  found.reserve(kNeighbours);
  for (auto _ : state) {
    double sum = 0;
    for (const auto& q : queries) {
      found.clear();
      const BoostPoint query(q[0], q[1]);
      tree.query(bgi::nearest(query, static_cast<unsigned>(kNeighbours)), std::back_inserter(found));
      for (const auto& p : found) sum += bg::comparable_distance(p, query);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kQueries));
}

BENCHMARK(BM_Insert_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenNearest_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenNearest_Boost)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvo::geometry::rtree

BENCHMARK_MAIN();
