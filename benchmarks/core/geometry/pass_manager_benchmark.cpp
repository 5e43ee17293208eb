// The pass manager reprojecting a million points (gathering them into three
// arrays, one GDAL transformation made per call, writing back) against one
// raw OCTTransform call over the same coordinates, with the transformation
// made once beforehand or afresh for the call. Two more rows show the pass
// manager's own share: gathering and writing back alone, and the fixed cost
// of a call on one point.
#include <benchmark/benchmark.h>

#include <ogr_srs_api.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/base/gdal_setup.h"
#include "core/geometry/transformator/pass_manager.h"
#include "core/geometry/transformator/srs.h"

namespace {

using qvo::geometry::Point;
using namespace qvo::geometry::transformator;

constexpr std::size_t kPoints = 1'000'000;

void set_up_gdal() {
  static const bool done = [] {
    auto result = qvo::helper::gdal_helper::setup_gdal(std::nullopt, std::nullopt,
                                                       qvo::helper::gdal_helper::test_gdal_path().string());
    if (!result) {
      std::fprintf(stderr, "GDAL set-up failed: %s\n", result.error().message().c_str());
      std::abort();
    }
    return true;
  }();
  (void)done;
}

std::vector<Point> input_points() {
  std::vector<Point> points;
  points.reserve(kPoints);
  for (std::size_t i = 0; i < kPoints; ++i) {
    const double t = static_cast<double>(i) / kPoints;
    points.push_back({-170.0 + 340.0 * t, -80.0 + 160.0 * (1.0 - t), 100.0 * t});
  }
  return points;
}

Srs epsg(const char* code) {
  Srs srs;
  srs.code_type = "EPSG";
  srs.code_name = code;
  return srs;
}

void BM_PassManagerPoints(benchmark::State& state) {
  set_up_gdal();
  auto pass = GdalTransformation::create(epsg("4326"), epsg("3857"), false);
  if (!pass) {
    state.SkipWithError(pass.error().message().c_str());
    return;
  }
  const PassManager manager = PassManager::new_batch(std::move(*pass));
  const std::vector<Point> input = input_points();
  std::vector<Point> points;
  for (auto _ : state) {
    state.PauseTiming();
    points = input;
    state.ResumeTiming();
    if (!manager.apply_pass_to_points(points)) state.SkipWithError("transformation failed");
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

// The pass manager's own share: gathering and writing back around a pass
// that leaves the coordinates as they are.
class UntouchedPass final : public BatchPointTransformator<double> {
 public:
  bool no_op() const override { return false; }
  qvo::Outcome<qvo::Ok> transform_points(std::span<double> x, std::span<double>, std::span<double>) const override {
    benchmark::DoNotOptimize(x.data());
    return qvo::Ok{};
  }
  std::shared_ptr<BatchPointTransformator<double>> get_reverse_transformator() const override {
    return std::make_shared<UntouchedPass>();
  }
  std::string debug_string() const override { return "UntouchedPass"; }
};

void BM_PassManagerGatherOnly(benchmark::State& state) {
  const PassManager manager = PassManager::new_batch(UntouchedPass());
  const std::vector<Point> input = input_points();
  std::vector<Point> points;
  for (auto _ : state) {
    state.PauseTiming();
    points = input;
    state.ResumeTiming();
    if (!manager.apply_pass_to_points(points)) state.SkipWithError("pass failed");
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

// The fixed cost of one call: copies of the two references and a new
// GDAL transformation.
void BM_PassManagerOnePoint(benchmark::State& state) {
  set_up_gdal();
  auto pass = GdalTransformation::create(epsg("4326"), epsg("3857"), false);
  if (!pass) {
    state.SkipWithError(pass.error().message().c_str());
    return;
  }
  const PassManager manager = PassManager::new_batch(std::move(*pass));
  for (auto _ : state) {
    Point p{13.4, 52.5, 0};
    if (!manager.transform_single_point(p)) state.SkipWithError("transformation failed");
    benchmark::DoNotOptimize(p);
  }
}

void BM_RawOctTransform(benchmark::State& state) {
  set_up_gdal();
  OGRSpatialReferenceH source = OSRNewSpatialReference(nullptr);
  OGRSpatialReferenceH target = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(source, 4326);
  OSRImportFromEPSG(target, 3857);
  OSRSetAxisMappingStrategy(source, OAMS_TRADITIONAL_GIS_ORDER);
  OSRSetAxisMappingStrategy(target, OAMS_TRADITIONAL_GIS_ORDER);
  OGRCoordinateTransformationH ct = OCTNewCoordinateTransformation(source, target);
  const std::vector<Point> input = input_points();
  std::vector<double> x0, y0, z0;
  for (const Point& p : input) {
    x0.push_back(p.x);
    y0.push_back(p.y);
    z0.push_back(p.z);
  }
  std::vector<double> x, y, z;
  for (auto _ : state) {
    state.PauseTiming();
    x = x0;
    y = y0;
    z = z0;
    state.ResumeTiming();
    OGRCoordinateTransformationH used = ct;
    if (state.range(0) != 0) used = OCTNewCoordinateTransformation(source, target);
    if (!OCTTransform(used, static_cast<int>(kPoints), x.data(), y.data(), z.data())) {
      state.SkipWithError("transformation failed");
    }
    if (used != ct) OCTDestroyCoordinateTransformation(used);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
  OCTDestroyCoordinateTransformation(ct);
  OSRRelease(source);
  OSRRelease(target);
}

BENCHMARK(BM_PassManagerPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassManagerGatherOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassManagerOnePoint)->Unit(benchmark::kMicrosecond);
// Arg 0: the transformation made once beforehand; 1: made afresh for the
// call, as the pass does it.
BENCHMARK(BM_RawOctTransform)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
