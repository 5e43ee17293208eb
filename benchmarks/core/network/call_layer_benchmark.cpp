// The call layer against plain gRPC on the same 64 MiB transfers: a
// client-streaming upload and a server-streaming download in chunks of one
// size, both against one stand-in server over TLS on loopback and one
// shared channel, so only the client side differs.
//
// The peer is what a generated stub does: a generic call driven on its own
// completion queue, messages serialised and parsed by gRPC's protobuf
// traits, no checks of its own. The call layer adds the wire check, its
// size limit, and (with the interceptor) headers, authentication and the
// replay buffer.
//
// Run a Release or RelWithDebInfo build; compare bytes_per_second of the
// rows with the same chunk size. --benchmark_repetitions=5 steadies them.
#include <benchmark/benchmark.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/support/byte_buffer.h>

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

constexpr std::size_t kTotalBytes = std::size_t{64} << 20;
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

enum class Client { PlainGrpc, CallLayer, CallLayerWithInterceptor };

CallLayer& layer_of(Client client) {
  return client == Client::CallLayer ? setup().plain_layer : setup().intercepted_layer;
}

void report(benchmark::State& state, std::size_t chunk) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (kTotalBytes / chunk)));
  setup().server->clear_requests();
}

// --- upload ------------------------------------------------------------------

void upload(benchmark::State& state, Client client) {
  const auto chunk = static_cast<std::size_t>(state.range(0));
  const std::size_t count = kTotalBytes / chunk;
  const Upload message = upload_chunk(chunk);
  for (auto _ : state) {
    if (client == Client::PlainGrpc) {
      PlainCall call(setup().stub, kUploadPath);
      std::size_t sent = 0;
      while (sent < count && call.write(message)) ++sent;
      call.writes_done();
      wire::Void answer;
      const bool answered = call.read(answer);
      const grpc::Status status = call.finish();
      if (sent != count || !answered || !status.ok()) {
        state.SkipWithError(("plain upload failed: " + status.error_message()).c_str());
        break;
      }
    } else {
      auto stream = QvoFeatureApiClient(layer_of(client)).stream_texture_upload();
      std::size_t sent = 0;
      while (sent < count && stream.write(message)) ++sent;
      auto answer = stream.finish();
      if (sent != count || !answer) {
        state.SkipWithError(("call layer upload failed: " + (answer ? std::string() : answer.error().message)).c_str());
        break;
      }
    }
  }
  report(state, chunk);
}

// --- download ----------------------------------------------------------------

void download(benchmark::State& state, Client client) {
  const auto chunk = static_cast<std::size_t>(state.range(0));
  const std::size_t count = kTotalBytes / chunk;
  setup().server->script_repeated(kDownloadPath, download_chunk(chunk), count);
  const wire::DownloadTextureForTinRequest request;
  for (auto _ : state) {
    std::size_t received = 0;
    if (client == Client::PlainGrpc) {
      PlainCall call(setup().stub, kDownloadPath);
      call.write(request, true);
      Download message;
      while (call.read(message)) received += message.texture_chunk().data().size();
      const grpc::Status status = call.finish();
      if (!status.ok()) {
        state.SkipWithError(("plain download failed: " + status.error_message()).c_str());
        break;
      }
    } else {
      auto stream = QvoFeatureApiClient(layer_of(client)).download_texture(request);
      std::optional<Status> failure;
      for (;;) {
        auto item = stream.next();
        if (!item) {
          failure = std::move(item).error();
          break;
        }
        if (!item->has_value()) break;
        received += (*item)->texture_chunk().data().size();
      }
      if (failure) {
        state.SkipWithError(("call layer download failed: " + failure->message).c_str());
        break;
      }
    }
    if (received != kTotalBytes) {
      state.SkipWithError("download came back short");
      break;
    }
    benchmark::DoNotOptimize(received);
  }
  report(state, chunk);
}

void chunk_sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("chunk")->Arg(64 << 10)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(upload, plain_grpc, Client::PlainGrpc)->Apply(chunk_sizes);
BENCHMARK_CAPTURE(upload, call_layer, Client::CallLayer)->Apply(chunk_sizes);
BENCHMARK_CAPTURE(upload, call_layer_with_interceptor, Client::CallLayerWithInterceptor)->Apply(chunk_sizes);
BENCHMARK_CAPTURE(download, plain_grpc, Client::PlainGrpc)->Apply(chunk_sizes);
BENCHMARK_CAPTURE(download, call_layer, Client::CallLayer)->Apply(chunk_sizes);
BENCHMARK_CAPTURE(download, call_layer_with_interceptor, Client::CallLayerWithInterceptor)->Apply(chunk_sizes);

}  // namespace
}  // namespace qvo::net

BENCHMARK_MAIN();
