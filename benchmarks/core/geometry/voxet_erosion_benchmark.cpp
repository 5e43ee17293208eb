// Erosion of a voxet property: the window test by running counts against
// the literal scan of every cell's window, on one grid with a ragged
// opaque region, at growing depths. The counts stay linear in the cells;
// the scan grows with the cube of the depth.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/geometry/buffered/buffered_voxet.h"

namespace {

using qvo::geometry::erosion::Extents;

const Extents kGrid{96, 96, 64};

// An opaque ellipsoid with a noisy surface: interior cells and a rim.
const std::vector<std::uint8_t>& interior() {
  static const std::vector<std::uint8_t> cells = [] {
    std::mt19937_64 random(7);
    std::vector<std::uint8_t> opaque(kGrid.nx * kGrid.ny * kGrid.nz);
    for (std::uint64_t c = 0; c < opaque.size(); ++c) {
      const double x = static_cast<double>(c % kGrid.nx) / kGrid.nx - 0.5;
      const double y = static_cast<double>((c / kGrid.nx) % kGrid.ny) / kGrid.ny - 0.5;
      const double z = static_cast<double>(c / (kGrid.nx * kGrid.ny)) / kGrid.nz - 0.5;
      const double noise = static_cast<double>(random() % 100) / 1000.0;
      opaque[c] = x * x + y * y + z * z + noise < 0.2 ? 1 : 0;
    }
    return qvo::geometry::erosion::interior_cells(kGrid, opaque);
  }();
  return cells;
}

void BM_ErosionPrefixCounts(benchmark::State& state) {
  const auto& cells = interior();
  for (auto _ : state) {
    benchmark::DoNotOptimize(qvo::geometry::erosion::keep_cells(kGrid, cells, state.range(0)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cells.size()));
}

void BM_ErosionLiteralScan(benchmark::State& state) {
  const auto& cells = interior();
  for (auto _ : state) {
    benchmark::DoNotOptimize(qvo::geometry::erosion::keep_cells_literal(kGrid, cells, state.range(0)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cells.size()));
}

BENCHMARK(BM_ErosionPrefixCounts)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErosionLiteralScan)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
