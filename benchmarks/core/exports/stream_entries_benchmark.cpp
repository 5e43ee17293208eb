// Server streams as a caller gets them through the exported entries (the
// stream read, each message converted, the list encoded into one result
// buffer) against a raw gRPC reader of the same stream that parses every
// message into a list, both over TLS on loopback from one stand-in server:
//
// - widget: ziruz_setup_feature_class_widget2, 100,000 features;
// - attribute_values: ziruz_get_feature_attribute_values_of_feature_class,
//   100,000 features with 10 attribute values each (one message a feature,
//   merged by feature on the entry's side).
//
// The two sides alternate inside every iteration (the order flips each
// time); each row is repeated and only the aggregates are reported (compare
// the medians). Counters: items per second of each side, the entry's ratio
// to the raw reader, and each side's peak resident memory above what the
// process held before it ran (freed heap returned first; Linux's peak
// counter reset per side). Run a Release or RelWithDebInfo build.
#include <benchmark/benchmark.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exports/qvo_api.h"
#include "core/network/wire/feature_classes.pb.h"
#include "core/network/wire/attributes.pb.h"
#include "core/network/wire/features.pb.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"
#include "tests/standin/version_answers.h"

namespace qvo::exports {
namespace {

using Clock = std::chrono::steady_clock;
using test::StandinServer;

constexpr std::size_t kWidgetFeatures = 100'000;
constexpr const char* kWidgetPath = "/QvoFeatureClassApi/setup_feature_class_widget";

wire::FeatureWithAttributes widget_feature() {
  wire::FeatureWithAttributes f;
  auto* d = f.mutable_feature_description();
  d->set_id(42);
  d->set_name("borehole-0042");
  d->set_feature_class_id(3);
  auto* box = d->mutable_box();
  box->mutable_o()->set_x(500000);
  box->mutable_o()->set_y(5600000);
  box->mutable_u()->set_x(100);
  box->mutable_v()->set_y(100);
  box->mutable_w()->set_z(50);
  f.set_has_hull(true);
  return f;
}

constexpr std::size_t kValueFeatures = 100'000;
constexpr int kValuesPerFeature = 10;
constexpr const char* kValuesPath = "/QvoStableFeatureAttributeApi/GetFeatureAttributeValuesOfFeatureClass";

// One message per feature, each with ten values of mixed types.
std::vector<std::string> value_messages() {
  std::vector<std::string> out;
  out.reserve(kValueFeatures);
  for (std::size_t i = 0; i < kValueFeatures; ++i) {
    wire::FeatureAttributeWithFeatureData feature;
    feature.set_feature_id(static_cast<std::int64_t>(i) + 1);
    feature.set_feature_name("well-" + std::to_string(i));
    for (int a = 0; a < kValuesPerFeature; ++a) {
      auto* value = feature.add_feature_attribute_values();
      auto* d = value->mutable_description();
      d->set_id(a + 1);
      d->set_name("attribute-" + std::to_string(a));
      if (a % 2 == 0) {
        d->set_type(wire::Double);
        value->mutable_value()->set_float_value(0.5 * static_cast<double>(i + a));
      } else {
        d->set_type(wire::Text);
        value->mutable_value()->set_string_value("sandstone");
      }
    }
    out.push_back(StandinServer::bytes(feature));
  }
  return out;
}

template <class Client>
Client* connected(Client* (*connect)(const char*, std::uint16_t, const char*, const char*, const char*, const char*,
                                     std::uint8_t, char**),
                  int port) {
  char* error = nullptr;
  const std::string ca = test::Pki::shared().ca_file.string();
  Client* client =
      connect("127.0.0.1", static_cast<std::uint16_t>(port), "bench", "bench-password", ca.c_str(), nullptr, 1, &error);
  if (client == nullptr) {
    const std::string text = error != nullptr ? error : "";
    qvor_free_qvo_string(error);
    throw std::runtime_error("benchmark: connect failed: " + text);
  }
  return client;
}

struct Setup {
  std::unique_ptr<StandinServer> server = StandinServer::start();
  std::shared_ptr<grpc::Channel> channel = test::make_test_channel(*server);
  grpc::GenericStub stub{channel};
  QvoClient* client = nullptr;
  QvoStableClient* stable = nullptr;

  Setup() {
    test::script_version_answers(*server, {.version = "3.17.2", .commit_hash = "0123abc", .session_id = "s-bench"});
    server->script_repeated(kWidgetPath, StandinServer::bytes(widget_feature()), kWidgetFeatures);
    server->script(kValuesPath, StandinServer::Reply{{}, value_messages(), {}});
    channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10));
    client = connected(qvor_connect, server->port());
    stable = connected(qvor_stable_connect, server->port());
  }
};

Setup& setup() {
  static Setup* const instance = new Setup();  // lives to the end; gRPC outlives main
  return *instance;
}

// Resident memory in kB: the current value ("VmRSS") or the peak since the
// last reset ("VmHWM").
long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The plain way to read a generic server stream: one call, one message per
// read, every message parsed into a list. The number of messages, 0 when
// the call failed.
template <class Message>
std::size_t raw_read(const char* path, const google::protobuf::MessageLite& request) {
  grpc::ClientContext context;
  grpc::CompletionQueue queue;
  const std::string bytes = request.SerializeAsString();
  grpc::Slice slice(bytes);
  const grpc::ByteBuffer send(&slice, 1);
  auto call = setup().stub.PrepareCall(&context, path, &queue);
  void* tag = nullptr;
  bool ok = false;
  call->StartCall(reinterpret_cast<void*>(1));
  queue.Next(&tag, &ok);
  call->WriteLast(send, grpc::WriteOptions(), reinterpret_cast<void*>(2));
  queue.Next(&tag, &ok);
  std::vector<Message> items;
  for (;;) {
    grpc::ByteBuffer received;
    call->Read(&received, reinterpret_cast<void*>(3));
    if (!queue.Next(&tag, &ok) || !ok) break;
    grpc::Slice joined;
    if (!received.DumpToSingleSlice(&joined).ok()) break;
    items.emplace_back().ParseFromArray(joined.begin(), static_cast<int>(joined.size()));
  }
  grpc::Status status;
  call->Finish(&status, reinterpret_cast<void*>(4));
  queue.Next(&tag, &ok);
  queue.Shutdown();
  while (queue.Next(&tag, &ok)) {
  }
  return status.ok() ? items.size() : 0;
}

// Whether an entry's result buffer holds Ok (result index 0); frees it.
bool ok_and_free(std::uint8_t* out, std::uint64_t length) {
  const bool ok = length >= 4 && out[0] == 0;
  ziruz_free_byte_buffer(out, length);
  return ok;
}

// One row: the raw reader and the entry alternating; both must succeed.
void compare(benchmark::State& state, std::size_t items, const std::function<std::size_t()>& raw,
             const std::function<bool()>& entry) {
  enum Side : std::size_t { kRaw, kEntry, kSides };
  std::array<double, kSides> seconds{};
  std::array<long, kSides> peak_kb{};
  std::size_t round = 0;
  for (auto _ : state) {
    double total = 0;
    for (std::size_t k = 0; k < kSides; ++k) {
      const auto side = static_cast<Side>((k + round) % kSides);
      malloc_trim(0);
      const long before = status_kb("VmRSS");
      reset_peak();
      const auto start = Clock::now();
      const bool ok = side == kRaw ? raw() == items : entry();
      if (!ok) {
        state.SkipWithError("a read failed");
        return;
      }
      const double took = std::chrono::duration<double>(Clock::now() - start).count();
      peak_kb[side] = std::max(peak_kb[side], status_kb("VmHWM") - before);
      seconds[side] += took;
      total += took;
    }
    ++round;
    state.SetIterationTime(total);
  }
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(items);
  state.counters["grpc_items_per_s"] = n / seconds[kRaw];
  state.counters["entry_items_per_s"] = n / seconds[kEntry];
  state.counters["entry_vs_grpc"] = seconds[kRaw] / seconds[kEntry];
  state.counters["grpc_peak_MB"] = static_cast<double>(peak_kb[kRaw]) / 1024.0;
  state.counters["entry_peak_MB"] = static_cast<double>(peak_kb[kEntry]) / 1024.0;
}

void widget(benchmark::State& state) {
  wire::SetupFeatureClassWidgetRequest request;
  request.set_feature_class_id(3);
  compare(
      state, kWidgetFeatures, [&] { return raw_read<wire::FeatureWithAttributes>(kWidgetPath, request); },
      [] {
        std::uint8_t* out = nullptr;
        const std::uint8_t id[8] = {3, 0, 0, 0, 0, 0, 0, 0};
        const std::uint64_t length = ziruz_setup_feature_class_widget2(setup().client, id, sizeof id, &out);
        return ok_and_free(out, length);
      });
}

void attribute_values(benchmark::State& state) {
  wire::GetFeatureAttributeValuesOfFeatureClassRequest request;
  request.set_feature_class_id(3);
  compare(
      state, kValueFeatures, [&] { return raw_read<wire::FeatureAttributeWithFeatureData>(kValuesPath, request); },
      [] {
        std::uint8_t* out = nullptr;
        const std::uint8_t id[8] = {3, 0, 0, 0, 0, 0, 0, 0};
        const std::uint64_t length =
            ziruz_get_feature_attribute_values_of_feature_class(setup().stable, id, sizeof id, &out);
        return ok_and_free(out, length);
      });
}

BENCHMARK(attribute_values)
    ->Iterations(4)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(widget)->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace qvo::exports

BENCHMARK_MAIN();
