// The call layer against plain gRPC on the same transfers of about 32 MiB
// (a whole number of chunks): a client-streaming upload and a
// server-streaming download in chunks of one size (51,200 bytes, what a
// texture upload sends per chunk, and 1 MiB), both against one stand-in
// server over TLS on loopback and one shared channel, so only the client
// side differs.
//
// The peer is what a generated stub does: a generic call driven on its own
// completion queue, messages serialised and parsed by gRPC's protobuf
// traits, no checks of its own. The call layer adds the wire check, its
// size limit, and (with the interceptor) headers, authentication and the
// replay buffer.
//
// Every iteration makes one transfer of each side, the order rotating
// through every permutation, so that neither warm-up nor drift favours a
// side; each row is repeated and only the aggregates are reported. Compare
// the medians of the counters: each side's bytes per second and the ratios
// to plain gRPC's. Run a Release or RelWithDebInfo build.
#include <benchmark/benchmark.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/support/byte_buffer.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/network/call_layer.h"
#include "core/network/wire/stubs/qvo_feature_api.stubs.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::net {
namespace {

using test::StandinServer;
using Upload = wire::StreamTextureForTinRequest;
using Download = wire::DownloadTextureForTinResponse;

using Clock = std::chrono::steady_clock;

constexpr std::size_t kTotalBytes = std::size_t{32} << 20;
constexpr const char* kUploadPath = "/QvoFeatureApi/stream_texture_upload";
constexpr const char* kDownloadPath = "/QvoFeatureApi/download_texture";

QvoApiInterceptor interceptor() {
  QvoApiInterceptor out;
  out.user_name = "bench";
  out.password = "bench-password";
  out.client_version = "3.17.2";
  out.client_name = "benchmark";
  return out;
}

// One server and one channel for every benchmark of the run.
struct Setup {
  std::unique_ptr<StandinServer> server = StandinServer::start();
  std::shared_ptr<grpc::Channel> channel = test::make_test_channel(*server);
  grpc::GenericStub stub{channel};
  CallLayer plain_layer{channel};
  CallLayer intercepted_layer{channel, interceptor()};

  Setup() {
    server->script(kUploadPath, StandinServer::Reply::message(std::string()));
    server->record_without_bytes(kUploadPath);
    server->record_without_bytes(kDownloadPath);
    // The TLS handshake is not part of any measurement.
    channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10));
  }
};

Setup& setup() {
  static Setup* const instance = new Setup();  // lives to the end; gRPC outlives main
  return *instance;
}

std::string filler(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i * 131 + 7);
  return out;
}

Upload upload_chunk(std::size_t size) {
  Upload message;
  message.mutable_texture_chunk()->set_id(1);
  message.mutable_texture_chunk()->set_data(filler(size));
  return message;
}

std::string download_chunk(std::size_t size) {
  Download message;
  message.mutable_texture_chunk()->set_id(1);
  message.mutable_texture_chunk()->set_data(filler(size));
  return message.SerializeAsString();
}

// A generic call on a private completion queue, each operation waited for
// before the next: how a synchronous stub drives its call.
class PlainCall {
 public:
  PlainCall(grpc::GenericStub& stub, const char* path) {
    call_ = stub.PrepareCall(&context_, path, &queue_);
    call_->StartCall(this);
    alive_ = wait();
  }
  ~PlainCall() {
    call_.reset();
    queue_.Shutdown();
    void* tag = nullptr;
    bool ok = false;
    while (queue_.Next(&tag, &ok)) {
    }
  }
  PlainCall(const PlainCall&) = delete;
  PlainCall& operator=(const PlainCall&) = delete;

  bool write(const google::protobuf::MessageLite& message, bool last = false) {
    if (!alive_) return false;
    grpc::ByteBuffer buffer;
    bool own = false;
    if (!grpc::SerializationTraits<google::protobuf::MessageLite>::Serialize(message, &buffer, &own).ok()) return false;
    if (last) {
      call_->WriteLast(buffer, grpc::WriteOptions(), this);
    } else {
      call_->Write(buffer, this);
    }
    alive_ = wait();
    return alive_;
  }

  void writes_done() {
    call_->WritesDone(this);
    wait();
  }

  template <class T>
  bool read(T& out) {
    grpc::ByteBuffer buffer;
    call_->Read(&buffer, this);
    if (!wait()) return false;
    return grpc::SerializationTraits<T>::Deserialize(&buffer, &out).ok();
  }

  grpc::Status finish() {
    grpc::Status status;
    call_->Finish(&status, this);
    wait();
    return status;
  }

 private:
  bool wait() {
    void* tag = nullptr;
    bool ok = false;
    return queue_.Next(&tag, &ok) && ok;
  }

  grpc::ClientContext context_;
  grpc::CompletionQueue queue_;
  std::unique_ptr<grpc::GenericClientAsyncReaderWriter> call_;
  bool alive_ = false;
};

// The sides of a row; plain gRPC is the baseline.
enum Client : std::size_t { kPlainGrpc, kCallLayer, kCallLayerWithInterceptor, kClients };
constexpr std::array<const char*, kClients> kClientNames = {"grpc", "layer", "intercepted"};

// Every order of the three sides; iteration i runs kOrders[i % 6].
constexpr std::array<std::array<Client, kClients>, 6> kOrders = {{{kPlainGrpc, kCallLayer, kCallLayerWithInterceptor},
                                                                  {kPlainGrpc, kCallLayerWithInterceptor, kCallLayer},
                                                                  {kCallLayer, kPlainGrpc, kCallLayerWithInterceptor},
                                                                  {kCallLayer, kCallLayerWithInterceptor, kPlainGrpc},
                                                                  {kCallLayerWithInterceptor, kPlainGrpc, kCallLayer},
                                                                  {kCallLayerWithInterceptor, kCallLayer, kPlainGrpc}}};

CallLayer& layer_of(Client client) { return client == kCallLayer ? setup().plain_layer : setup().intercepted_layer; }

// --- one transfer of each kind; the failure's text, empty on success ---------

std::string upload(Client client, const Upload& message, std::size_t count) {
  if (client == kPlainGrpc) {
    PlainCall call(setup().stub, kUploadPath);
    std::size_t sent = 0;
    while (sent < count && call.write(message)) ++sent;
    call.writes_done();
    wire::Void answer;
    const bool answered = call.read(answer);
    const grpc::Status status = call.finish();
    if (sent != count || !answered || !status.ok()) return "plain upload failed: " + status.error_message();
    return {};
  }
  auto stream = QvoFeatureApiClient(layer_of(client)).stream_texture_upload();
  std::size_t sent = 0;
  while (sent < count && stream.write(message)) ++sent;
  auto answer = stream.finish();
  if (!answer) return "call layer upload failed: " + answer.error().message;
  if (sent != count) return "call layer upload stopped early";
  return {};
}

std::string download(Client client, std::size_t expected) {
  const wire::DownloadTextureForTinRequest request;
  std::size_t received = 0;
  if (client == kPlainGrpc) {
    PlainCall call(setup().stub, kDownloadPath);
    call.write(request, true);
    Download message;
    while (call.read(message)) received += message.texture_chunk().data().size();
    const grpc::Status status = call.finish();
    if (!status.ok()) return "plain download failed: " + status.error_message();
  } else {
    auto stream = QvoFeatureApiClient(layer_of(client)).download_texture(request);
    for (;;) {
      auto item = stream.next();
      if (!item) return "call layer download failed: " + item.error().message;
      if (!item->has_value()) break;
      received += (*item)->texture_chunk().data().size();
    }
  }
  if (received != expected) return "download came back short";
  return {};
}

// --- rows ------------------------------------------------------------------------

// Runs `transfer(client)` for each side in the rotating order, timing each;
// each transfer carries `bytes`.
template <class Transfer>
void interleaved(benchmark::State& state, std::size_t bytes_per_transfer, Transfer&& transfer) {
  std::array<double, kClients> seconds{};
  std::size_t round = 0;
  for (auto _ : state) {
    double total = 0;
    for (const Client client : kOrders[round++ % kOrders.size()]) {
      const auto start = Clock::now();
      const std::string failure = transfer(client);
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
      }
      seconds[client] += elapsed;
      total += elapsed;
    }
    state.SetIterationTime(total);
  }
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(bytes_per_transfer);
  for (std::size_t client = 0; client < kClients; ++client) {
    const std::string name = kClientNames[client];
    state.counters[name + "_MB_per_s"] = bytes / seconds[client] / 1e6;
    if (client != kPlainGrpc) state.counters[name + "_vs_grpc"] = seconds[kPlainGrpc] / seconds[client];
  }
  setup().server->clear_requests();
}

void upload_rows(benchmark::State& state) {
  const auto chunk = static_cast<std::size_t>(state.range(0));
  const std::size_t count = kTotalBytes / chunk;
  const Upload message = upload_chunk(chunk);
  interleaved(state, count * chunk, [&](Client client) { return upload(client, message, count); });
}

void download_rows(benchmark::State& state) {
  const auto chunk = static_cast<std::size_t>(state.range(0));
  const std::size_t count = kTotalBytes / chunk;
  setup().server->script_repeated(kDownloadPath, download_chunk(chunk), count);
  interleaved(state, count * chunk, [&](Client client) { return download(client, count * chunk); });
}

void chunk_sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("chunk")
      ->Arg(51'200)
      ->Arg(1 << 20)
      ->Iterations(6)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(upload_rows)->Name("upload")->Apply(chunk_sizes);
BENCHMARK(download_rows)->Name("download")->Apply(chunk_sizes);

}  // namespace
}  // namespace qvo::net

BENCHMARK_MAIN();
