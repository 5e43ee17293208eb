// Unary calls as a caller of the library makes them, through the exported
// entries, against gRPC's own generated synchronous stub, both talking to
// one stand-in server over TLS on loopback:
//
// - unary_latency: one thread; the version entry (ziruz_get_server_version2),
//   the call layer's stub for the same method on the raw stub's channel, and
//   the generated stub. Per-call latency percentiles of each side, and the
//   ratios of the medians to the generated stub's.
// - shared_client_throughput: 32 threads sharing one connection object
//   (the entry) against 32 threads sharing one generated stub on one raw
//   channel, and 32 threads sharing one call layer on that channel: calls
//   per second of each side, and the ratios to the generated stub's.
//
// The sides are interleaved inside every iteration, the order rotating
// through every permutation, so that neither warm-up nor drift favours one
// side; each row is repeated and only the aggregates are reported (compare
// the medians). Run a Release or RelWithDebInfo build.
#include <benchmark/benchmark.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <qvo_network_api.grpc.pb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/exports/qvo_api.h"
#include "core/network/call_layer.h"
#include "core/network/wire/stubs/qvo_network_api.stubs.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"
#include "tests/standin/version_answers.h"

namespace qvo::exports {
namespace {

using Clock = std::chrono::steady_clock;
using test::StandinServer;

// The sides of a row; the generated stub is the baseline.
enum Side : std::size_t { kGrpcStub, kCallLayer, kEntry, kSides };
constexpr std::array<const char*, kSides> kSideNames = {"grpc", "layer", "entry"};

// Every order of the three sides; iteration i runs kOrders[i % 6].
constexpr std::array<std::array<Side, kSides>, 6> kOrders = {{{kGrpcStub, kCallLayer, kEntry},
                                                              {kGrpcStub, kEntry, kCallLayer},
                                                              {kCallLayer, kGrpcStub, kEntry},
                                                              {kCallLayer, kEntry, kGrpcStub},
                                                              {kEntry, kGrpcStub, kCallLayer},
                                                              {kEntry, kCallLayer, kGrpcStub}}};

net::QvoApiInterceptor interceptor() {
  net::QvoApiInterceptor out;
  out.user_name = "bench";
  out.password = "bench-password";
  out.client_version = "3.17.2";
  out.client_name = "benchmark";
  return out;
}

// One server for the run; the raw channel carries the generated stub and
// the call layer, the connection object has its own channel, as a caller's.
struct Setup {
  std::unique_ptr<StandinServer> server = StandinServer::start();
  std::shared_ptr<grpc::Channel> channel = test::make_test_channel(*server);
  std::unique_ptr<::QvoNetworkApi::Stub> stub = ::QvoNetworkApi::NewStub(channel);
  net::CallLayer layer{channel, interceptor()};
  QvoClient* client = nullptr;

  Setup() {
    test::script_version_answers(*server, {.version = "3.17.2", .commit_hash = "0123abc", .session_id = "s-bench"});
    // Nothing of the server's bookkeeping should grow with the calls.
    server->record_without_bytes("/QvoNetworkApi/get_version");
    channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10));
    char* error = nullptr;
    const std::string ca = test::Pki::shared().ca_file.string();
    client = qvor_connect("127.0.0.1", static_cast<std::uint16_t>(server->port()), "bench", "bench-password",
                          ca.c_str(), nullptr, 1, &error);
    if (client == nullptr) {
      const std::string text = error != nullptr ? error : "";
      qvor_free_qvo_string(error);
      throw std::runtime_error("benchmark: connect failed: " + text);
    }
  }
};

Setup& setup() {
  static Setup* const instance = new Setup();  // lives to the end; gRPC outlives main
  return *instance;
}

// One call of `side`; false when it failed.
bool call(Side side) {
  switch (side) {
    case kGrpcStub: {
      grpc::ClientContext context;
      wire::GetVersionResponse response;
      return setup().stub->get_version(&context, wire::GetVersionRequest(), &response).ok();
    }
    case kCallLayer:
      return net::QvoNetworkApiClient(setup().layer).get_version(wire::GetVersionRequest()).has_value();
    case kEntry: {
      std::uint8_t* out = nullptr;
      const std::uint64_t length = ziruz_get_server_version2(setup().client, &out);
      const bool ok = length >= 4 && out[0] == 0;  // result index 0: Ok
      ziruz_free_byte_buffer(out, length);
      return ok;
    }
    case kSides:
      break;
  }
  return false;
}

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  const auto k = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
  return samples[k];
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// --- one thread: per-call latency ---------------------------------------------

void unary_latency(benchmark::State& state) {
  std::array<std::vector<double>, kSides> samples;  // seconds per call
  for (auto& s : samples) s.reserve(static_cast<std::size_t>(state.max_iterations));
  std::size_t round = 0;
  for (auto _ : state) {
    double total = 0;
    for (const Side side : kOrders[round++ % kOrders.size()]) {
      const auto start = Clock::now();
      const bool ok = call(side);
      const double elapsed = seconds_since(start);
      if (!ok) {
        state.SkipWithError((std::string(kSideNames[side]) + " call failed").c_str());
        return;
      }
      samples[side].push_back(elapsed);
      total += elapsed;
    }
    state.SetIterationTime(total);
  }
  const double grpc_p50 = percentile(samples[kGrpcStub], 0.5);
  for (std::size_t side = 0; side < kSides; ++side) {
    const std::string name = kSideNames[side];
    state.counters[name + "_p50_us"] = percentile(samples[side], 0.5) * 1e6;
    state.counters[name + "_p90_us"] = percentile(samples[side], 0.9) * 1e6;
    state.counters[name + "_p99_us"] = percentile(samples[side], 0.99) * 1e6;
    if (side != kGrpcStub) state.counters[name + "_vs_grpc_p50"] = percentile(samples[side], 0.5) / grpc_p50;
  }
}

// --- many threads: throughput ----------------------------------------------------

// Runs `calls` calls of `side` on each of `threads` threads, all started at
// once; the wall time from the start to the last call's end, in seconds.
double run_on_threads(Side side, int threads, int calls, bool& failed) {
  std::latch ready(threads);
  std::latch go(1);
  std::atomic<bool> any_failed{false};
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      ready.count_down();
      go.wait();
      for (int i = 0; i < calls; ++i) {
        if (!call(side)) any_failed = true;
      }
    });
  }
  ready.wait();
  const auto start = Clock::now();
  go.count_down();
  for (auto& worker : workers) worker.join();
  failed = any_failed;
  return seconds_since(start);
}

void shared_client_throughput(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  constexpr int kCallsPerThread = 40;
  std::array<double, kSides> seconds{};
  std::size_t round = 0;
  for (auto _ : state) {
    double total = 0;
    for (const Side side : kOrders[round++ % kOrders.size()]) {
      bool failed = false;
      const double elapsed = run_on_threads(side, threads, kCallsPerThread, failed);
      if (failed) {
        state.SkipWithError((std::string(kSideNames[side]) + " call failed").c_str());
        return;
      }
      seconds[side] += elapsed;
      total += elapsed;
    }
    state.SetIterationTime(total);
  }
  const double calls = static_cast<double>(state.iterations()) * threads * kCallsPerThread;
  for (std::size_t side = 0; side < kSides; ++side) {
    const std::string name = kSideNames[side];
    state.counters[name + "_calls_per_s"] = calls / seconds[side];
    if (side != kGrpcStub) state.counters[name + "_vs_grpc_calls"] = seconds[kGrpcStub] / seconds[side];
  }
}

BENCHMARK(unary_latency)
    ->Iterations(1200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(shared_client_throughput)
    ->ArgName("threads")
    ->Arg(32)
    ->Iterations(6)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvo::exports

BENCHMARK_MAIN();
