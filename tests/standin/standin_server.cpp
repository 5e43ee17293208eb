#include "tests/standin/standin_server.h"

#include <grpc/grpc.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/byte_buffer.h>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace qvo::test {
namespace {

struct Route {
  StandinServer::Handler handler;
  std::optional<std::size_t> answer_after_messages;
  std::size_t repeat = 1;  // times the reply's messages are sent over
};

std::string to_string(const grpc::string_ref& ref) { return std::string(ref.data(), ref.size()); }

std::string to_string(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  std::string out;
  if (!buffer.Dump(&slices).ok()) return out;
  out.reserve(buffer.Length());
  for (const auto& slice : slices) out.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  return out;
}

grpc::ByteBuffer to_buffer(const std::string& bytes) {
  grpc::Slice slice(bytes);
  return grpc::ByteBuffer(&slice, 1);
}

}  // namespace

// What the reactors share with the server object: routes, records and the
// count of running calls.
struct StandinServer::State {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, std::shared_ptr<const Route>, std::less<>> routes;
  std::set<std::string, std::less<>> without_bytes;                // paths recorded without message bytes
  std::vector<std::pair<std::uint64_t, RecordedRequest>> records;  // (id, request)
  std::uint64_t next_id = 0;
  std::size_t running = 0;

  std::shared_ptr<const Route> route(const std::string& path) const {
    std::lock_guard lock(mutex);
    auto it = routes.find(path);
    return it == routes.end() ? nullptr : it->second;
  }

  bool keeps_bytes(const std::string& path) const {
    std::lock_guard lock(mutex);
    return without_bytes.find(path) == without_bytes.end();
  }

  std::uint64_t record(const RecordedRequest& request) {
    std::lock_guard lock(mutex);
    records.emplace_back(next_id, request);
    changed.notify_all();
    return next_id++;
  }

  void call_started() {
    std::lock_guard lock(mutex);
    ++running;
  }

  void call_done(std::uint64_t id, bool cancelled) {
    std::lock_guard lock(mutex);
    if (cancelled) {
      for (auto& [record_id, request] : records) {
        if (record_id == id) request.cancelled = true;
      }
    }
    --running;
    changed.notify_all();
  }
};

// One call: read everything, record, answer, finish.
//
// gRPC runs the reactions one after another, but on different threads of
// its own, and hands the call over through synchronisation built without
// ThreadSanitizer. Each reaction holds the reactor's own lock, so that the
// order gRPC gives them is visible to ThreadSanitizer too (recursive, in
// case gRPC runs a reaction inline from a Start... call).
class StandinServer::Reactor final : public grpc::ServerGenericBidiReactor {
 public:
  Reactor(std::shared_ptr<State> state, grpc::GenericCallbackServerContext* context)
      : state_(std::move(state)), context_(context) {
    std::lock_guard lock(mutex_);
    request_.path = context_->method();
    for (const auto& [name, value] : context_->client_metadata()) {
      request_.headers.emplace_back(to_string(name), to_string(value));
    }
    route_ = state_->route(request_.path);
    keep_bytes_ = state_->keeps_bytes(request_.path);
    if (route_ && route_->answer_after_messages == 0u) {
      answer();
    } else {
      StartRead(&in_);
    }
  }

  void OnReadDone(bool ok) override {
    std::lock_guard lock(mutex_);
    if (ok) {
      request_.messages.push_back(keep_bytes_ ? to_string(in_) : std::string());
      if (route_ && route_->answer_after_messages && request_.messages.size() >= *route_->answer_after_messages) {
        answer();
      } else {
        StartRead(&in_);
      }
      return;
    }
    // The request stream is over: half-closed, or the call was cancelled.
    if (context_->IsCancelled()) {
      record();
      Finish(grpc::Status::CANCELLED);
      return;
    }
    request_.half_closed = true;
    answer();
  }

  void OnWriteDone(bool ok) override {
    std::lock_guard lock(mutex_);
    if (ok && ++written_ < out_buffers_.size() * repeat_) {
      write_next();
    } else {
      finish();
    }
  }

  void OnDone() override {
    {
      std::lock_guard lock(mutex_);
      if (!recorded_) record();
      state_->call_done(id_, context_->IsCancelled());
    }
    delete this;
  }

 private:
  void record() {
    id_ = state_->record(request_);
    recorded_ = true;
  }

  void answer() {
    record();
    if (!route_) {
      reply_.status = qvo::net::make_status(qvo::net::StatusCode::Unimplemented,
                                            "stand-in: no answer scripted for " + request_.path);
    } else {
      try {
        reply_ = route_->handler(request_);
        repeat_ = route_->repeat;
      } catch (const std::exception& e) {
        reply_ = Reply::error(
            qvo::net::make_status(qvo::net::StatusCode::Internal, std::string("stand-in handler threw: ") + e.what()));
      }
    }
    for (const auto& [name, value] : reply_.initial_metadata) context_->AddInitialMetadata(name, value);
    for (const auto& [name, value] : reply_.status.metadata) context_->AddTrailingMetadata(name, value);
    out_buffers_.reserve(reply_.messages.size());
    for (const auto& message : reply_.messages) out_buffers_.push_back(to_buffer(message));
    reply_.messages.clear();
    if (out_buffers_.empty() || repeat_ == 0) {
      finish();
    } else {
      write_next();
    }
  }

  void write_next() {
    // A copy of a ByteBuffer shares its slices: nothing is copied per send.
    out_ = out_buffers_[written_ % out_buffers_.size()];
    StartWrite(&out_);
  }

  void finish() {
    const auto& status = reply_.status;
    Finish(grpc::Status(static_cast<grpc::StatusCode>(status.code), status.message, status.details));
  }

  std::shared_ptr<State> state_;
  grpc::GenericCallbackServerContext* context_;
  std::shared_ptr<const Route> route_;
  RecordedRequest request_;
  bool recorded_ = false;
  bool keep_bytes_ = true;
  std::uint64_t id_ = 0;
  grpc::ByteBuffer in_;
  grpc::ByteBuffer out_;
  Reply reply_;
  std::vector<grpc::ByteBuffer> out_buffers_;  // reply_.messages, encoded once
  std::size_t repeat_ = 1;
  std::size_t written_ = 0;
  std::recursive_mutex mutex_;
};

class StandinServer::Service final : public grpc::CallbackGenericService {
 public:
  explicit Service(std::shared_ptr<State> state) : state_(std::move(state)) {}

  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override {
    state_->call_started();
    return new Reactor(state_, context);
  }

 private:
  std::shared_ptr<State> state_;
};

struct StandinServer::Impl {
  std::shared_ptr<State> state = std::make_shared<State>();
  Service service{state};
  std::unique_ptr<grpc::Server> server;  // after `service`: destroyed first
  int port = 0;
};

StandinServer::StandinServer() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<StandinServer> StandinServer::start(const Pki& pki) { return start_on(0, pki); }

std::unique_ptr<StandinServer> StandinServer::start_on(int port, const Pki& pki) {
  grpc::SslServerCredentialsOptions tls;
  tls.pem_key_cert_pairs.push_back({pki.server_key_pem, pki.server_cert_pem});
  return start_with(grpc::SslServerCredentials(tls), port);
}

std::unique_ptr<StandinServer> StandinServer::start_plaintext() {
  return start_with(grpc::InsecureServerCredentials());
}

std::unique_ptr<StandinServer> StandinServer::start_with(const std::shared_ptr<grpc::ServerCredentials>& credentials,
                                                         int port) {
  // Keep gRPC initialised for the rest of the process. Otherwise the last
  // server or channel to go runs grpc_shutdown(), which joins gRPC's
  // executor threads and can wait up to 10 s for a poller's timeout.
  [[maybe_unused]] static const bool grpc_kept_alive = (grpc_init(), true);

  std::unique_ptr<StandinServer> self(new StandinServer());

  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:" + std::to_string(port), credentials, &self->impl_->port);
  builder.SetMaxReceiveMessageSize(-1);
  builder.SetMaxSendMessageSize(-1);
  builder.RegisterCallbackGenericService(&self->impl_->service);
  self->impl_->server = builder.BuildAndStart();
  if (!self->impl_->server || self->impl_->port == 0) {
    throw std::runtime_error("stand-in server: could not listen on 127.0.0.1:" + std::to_string(port));
  }
  return self;
}

StandinServer::~StandinServer() {
  // A deadline of now cancels every running call at once, so a client that
  // abandoned a stream cannot hold the shutdown up.
  impl_->server->Shutdown(std::chrono::system_clock::now());
  std::unique_lock lock(impl_->state->mutex);
  impl_->state->changed.wait(lock, [&] { return impl_->state->running == 0; });
}

int StandinServer::port() const { return impl_->port; }

std::string StandinServer::address() const { return "127.0.0.1:" + std::to_string(impl_->port); }

void StandinServer::script(std::string path, Reply reply, std::optional<std::size_t> answer_after_messages) {
  handle(
      std::move(path), [reply = std::move(reply)](const RecordedRequest&) { return reply; }, answer_after_messages);
}

void StandinServer::handle(std::string path, Handler handler, std::optional<std::size_t> answer_after_messages) {
  auto route = std::make_shared<const Route>(Route{std::move(handler), answer_after_messages});
  std::lock_guard lock(impl_->state->mutex);
  impl_->state->routes[std::move(path)] = std::move(route);
}

void StandinServer::script_repeated(std::string path, std::string message, std::size_t count) {
  auto route = std::make_shared<const Route>(
      Route{[message = std::move(message)](const RecordedRequest&) { return Reply::message(message); }, {}, count});
  std::lock_guard lock(impl_->state->mutex);
  impl_->state->routes[std::move(path)] = std::move(route);
}

void StandinServer::record_without_bytes(std::string path) {
  std::lock_guard lock(impl_->state->mutex);
  impl_->state->without_bytes.insert(std::move(path));
}

std::vector<StandinServer::RecordedRequest> StandinServer::requests() const {
  std::lock_guard lock(impl_->state->mutex);
  std::vector<RecordedRequest> out;
  out.reserve(impl_->state->records.size());
  for (const auto& entry : impl_->state->records) out.push_back(entry.second);
  return out;
}

std::vector<StandinServer::RecordedRequest> StandinServer::wait_for_requests(std::size_t count,
                                                                             std::chrono::milliseconds timeout) const {
  {
    std::unique_lock lock(impl_->state->mutex);
    impl_->state->changed.wait_for(lock, timeout,
                                   [&] { return impl_->state->records.size() >= count && impl_->state->running == 0; });
  }
  return requests();
}

void StandinServer::clear_requests() {
  std::lock_guard lock(impl_->state->mutex);
  impl_->state->records.clear();
}

}  // namespace qvo::test
