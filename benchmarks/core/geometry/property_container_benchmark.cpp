// Ten million 64-bit floats with every tenth value missing, pushed into and
// read back from the in-memory property container, against a plain
// std::vector<std::optional<double>> measured in the same run.
//
// Rows:
// - Push/Property: RawProperty::push_value (alternative check, handle made
//   writable, virtual push) from an empty property; Push/Container: the
//   dense container's own push; Push/VectorOptional: push_back.
// - Iterate/Interface: the container interface's iterator (one virtual
//   call per slot); Iterate/Borrowed: the dense container's own iteration;
//   Iterate/ValueStream: the read side's pull stream (owned items);
//   Iterate/VectorOptional: a range-for over the vector.
// Every iterate row sums the present values and counts the missing ones;
// `sum` must agree between the rows. bytes_per_value shows the storage:
// 8 bytes and a bit against 16 bytes per slot. Run a Release build;
// items_per_second of rows of one group compare.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geometry/common/property.h"

namespace qvo::geometry {
namespace {

constexpr std::size_t kValues = 10'000'000;

std::optional<double> value_of(std::size_t i) {
  if (i % 10 == 0) return std::nullopt;
  return static_cast<double>(i) * 0.5;
}

void push_property(benchmark::State& state) {
  for (auto _ : state) {
    RawProperty<CachedPropertyTypes> raw{"v", make_property<double>(CachedPropertyTypes{})};
    for (std::size_t i = 0; i < kValues; ++i) {
      auto index = raw.push_value(SinglePropertyValueContainer::of<double>(value_of(i)));
      benchmark::DoNotOptimize(index);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

void push_container(benchmark::State& state) {
  for (auto _ : state) {
    BufferedPropertyValues<double> values;
    for (std::size_t i = 0; i < kValues; ++i) values.push(value_of(i));
    benchmark::DoNotOptimize(values.values().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

void push_vector_optional(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::optional<double>> values;
    for (std::size_t i = 0; i < kValues; ++i) values.push_back(value_of(i));
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

const SharedPropertyContainer<double>& filled_container() {
  static const SharedPropertyContainer<double> container = [] {
    auto c = CachedPropertyTypes::create<double>();
    reserve_values(c, kValues);
    for (std::size_t i = 0; i < kValues; ++i) (void)add(c, value_of(i));
    return c;
  }();
  return container;
}

const std::vector<std::optional<double>>& filled_vector() {
  static const std::vector<std::optional<double>> values = [] {
    std::vector<std::optional<double>> v;
    v.reserve(kValues);
    for (std::size_t i = 0; i < kValues; ++i) v.push_back(value_of(i));
    return v;
  }();
  return values;
}

void report(benchmark::State& state, double sum, std::size_t missing, double bytes_per_value) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
  state.counters["sum"] = sum;
  state.counters["missing"] = static_cast<double>(missing);
  state.counters["bytes_per_value"] = bytes_per_value;
}

constexpr double kDenseBytes = 8.0 + 1.0 / 8.0;

void iterate_interface(benchmark::State& state) {
  const auto& container = filled_container();
  double sum = 0;
  std::size_t missing = 0;
  for (auto _ : state) {
    sum = 0;
    missing = 0;
    auto it = container->iterate_values();
    while (auto slot = it->next()) {
      if (*slot) {
        sum += **slot;
      } else {
        ++missing;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  report(state, sum, missing, kDenseBytes);
}

void iterate_borrowed(benchmark::State& state) {
  const auto* dense = downcast<BufferedPropertyValues<double>>(*filled_container());
  double sum = 0;
  std::size_t missing = 0;
  for (auto _ : state) {
    sum = 0;
    missing = 0;
    for (const double* value : *dense) {
      if (value != nullptr) {
        sum += *value;
      } else {
        ++missing;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  report(state, sum, missing, kDenseBytes);
}

void iterate_value_stream(benchmark::State& state) {
  const auto& container = filled_container();
  double sum = 0;
  std::size_t missing = 0;
  for (auto _ : state) {
    sum = 0;
    missing = 0;
    auto stream = values(container);
    while (auto item = stream.next()) {
      if (item->value()) {
        sum += *item->value();
      } else {
        ++missing;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  report(state, sum, missing, kDenseBytes);
}

void iterate_vector_optional(benchmark::State& state) {
  const auto& values = filled_vector();
  double sum = 0;
  std::size_t missing = 0;
  for (auto _ : state) {
    sum = 0;
    missing = 0;
    for (const auto& value : values) {
      if (value) {
        sum += *value;
      } else {
        ++missing;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  report(state, sum, missing, static_cast<double>(sizeof(std::optional<double>)));
}

BENCHMARK(push_property)->Name("Push/Property")->Unit(benchmark::kMillisecond);
BENCHMARK(push_container)->Name("Push/Container")->Unit(benchmark::kMillisecond);
BENCHMARK(push_vector_optional)->Name("Push/VectorOptional")->Unit(benchmark::kMillisecond);
BENCHMARK(iterate_interface)->Name("Iterate/Interface")->Unit(benchmark::kMillisecond);
BENCHMARK(iterate_borrowed)->Name("Iterate/Borrowed")->Unit(benchmark::kMillisecond);
BENCHMARK(iterate_value_stream)->Name("Iterate/ValueStream")->Unit(benchmark::kMillisecond);
BENCHMARK(iterate_vector_optional)->Name("Iterate/VectorOptional")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvo::geometry

BENCHMARK_MAIN();
