// contains_point over ten million points, for an axis-aligned and a
// rotated box, each against a peer measured in the same run:
// - axis-aligned: Boost.Geometry's covered_by of a point in its box;
// - rotated: a hand-written test in the box's own frame (the inverse of the
//   edge matrix computed once, each point multiplied by it and checked
//   against [0, 1] with the same absolute tolerance).
// Our contains_point solves the edge system for every point (zero-edge
// tests, frame, Cramer's rule) and applies the tolerance rules, so the
// peers show what that generality costs; the BoxFactors rows solve the
// frame once per box and leave only the per-point work.
//
// The points (about 30 % inside the axis-aligned box, 9 % inside the
// rotated one; `inside_share` must agree between the rows of one box) are
// one million, walked ten times per iteration, so the benchmark needs 24 MB
// instead of 240 MB. Run a Release build; items_per_second of the rows with
// the same box compare.
#include <benchmark/benchmark.h>

#include <array>
// Boost.Geometry still includes headers Boost marks as deprecated.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "core/geometry/primitives/bounding_box.h"

namespace qvo::geometry {
namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::point<double, 3, bg::cs::cartesian>;
using BgBox = bg::model::box<BgPoint>;

constexpr std::size_t kPoints = 1'000'000;
constexpr int kRounds = 10;  // ten million tests per iteration
constexpr double kTolerance = 2.220446049250313e-12;

const BoundingBox kAxisAligned{{-1, -2, -3}, {2, 0, 0}, {0, 4, 0}, {0, 0, 6}};

BoundingBox rotated_box() {
  // Rotated about z by 30 degrees and about x by 20 degrees.
  const double c = std::cos(0.5235987755982988), s = std::sin(0.5235987755982988);
  const double cx = std::cos(0.3490658503988659), sx = std::sin(0.3490658503988659);
  const Vec3 u{2 * c, 2 * s * cx, 2 * s * sx};
  const Vec3 v{-4 * s, 4 * c * cx, 4 * c * sx};
  const Vec3 w{0, -6 * sx, 6 * cx};
  return {{-1, -2, -3}, u, v, w};
}

// Points spread over a region about twice the box's extent.
const std::vector<Point>& points_around(const BoundingBox& box) {
  static std::vector<Point> points;
  static BoundingBox made_for{};
  if (points.empty() || !(made_for == box)) {
    const auto [lo, hi] = min_max_coords(box);
    std::mt19937_64 random(42);
    auto coordinate = [&random](double a, double b) {
      const double pad = (b - a) / 4;
      return std::uniform_real_distribution<double>(a - pad, b + pad)(random);
    };
    points.clear();
    points.reserve(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
      points.push_back({coordinate(lo.x, hi.x), coordinate(lo.y, hi.y), coordinate(lo.z, hi.z)});
    }
    made_for = box;
  }
  return points;
}

template <class Test>
void run(benchmark::State& state, const std::vector<Point>& points, Test test) {
  std::int64_t inside = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (const Point& p : points) inside += test(p) ? 1 : 0;
    }
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * kRounds * static_cast<std::int64_t>(points.size()));
  state.counters["inside_share"] =
      static_cast<double>(inside) / static_cast<double>(state.iterations() * kRounds * points.size());
}

void BM_ContainsPoint_AxisAligned(benchmark::State& state) {
  run(state, points_around(kAxisAligned), [](const Point& p) { return contains_point(kAxisAligned, p); });
}

// The frame solved once for the box (BoxFactors), as a filter over many
// points uses it; the answers are the same bit for bit.
void BM_BoxFactors_AxisAligned(benchmark::State& state) {
  const BoxFactors prepared(kAxisAligned);
  run(state, points_around(kAxisAligned), [&prepared](const Point& p) { return prepared.contains_point(p); });
}

void BM_Peer_BoostCoveredBy_AxisAligned(benchmark::State& state) {
  const Point top = get_upper_point(kAxisAligned);
  const BgBox box(BgPoint(kAxisAligned.o.x, kAxisAligned.o.y, kAxisAligned.o.z), BgPoint(top.x, top.y, top.z));
  run(state, points_around(kAxisAligned),
      [&box](const Point& p) { return bg::covered_by(BgPoint(p.x, p.y, p.z), box); });
}

void BM_ContainsPoint_Rotated(benchmark::State& state) {
  const BoundingBox box = rotated_box();
  run(state, points_around(box), [&box](const Point& p) { return contains_point(box, p); });
}

void BM_BoxFactors_Rotated(benchmark::State& state) {
  const BoxFactors prepared(rotated_box());
  run(state, points_around(rotated_box()), [&prepared](const Point& p) { return prepared.contains_point(p); });
}

void BM_Peer_LocalFrame_Rotated(benchmark::State& state) {
  const BoundingBox box = rotated_box();
  // Rows of the inverse of the matrix whose columns are u, v, w.
  const double det = determinant(box.u, box.v, box.w);
  const std::array<Vec3, 3> inverse{cross(box.v, box.w) / det, cross(box.w, box.u) / det, cross(box.u, box.v) / det};
  run(state, points_around(box), [&](const Point& p) {
    const Vec3 d = p - box.o;
    for (const Vec3& row : inverse) {
      const double t = dot(row, d);
      if (!(t + kTolerance > 0) || !(1 - t + kTolerance > 0)) return false;
    }
    return true;
  });
}

BENCHMARK(BM_ContainsPoint_AxisAligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxFactors_AxisAligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_BoostCoveredBy_AxisAligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsPoint_Rotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxFactors_Rotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_LocalFrame_Rotated)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvo::geometry

BENCHMARK_MAIN();
