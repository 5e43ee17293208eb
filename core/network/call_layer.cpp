#include "core/network/call_layer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

#include <fmt/format.h>
#include <grpc/compression.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/channel_arguments.h>

#include "core/base/base64.h"
#include "core/base/log.h"
#include "core/network/wire_check.h"

namespace qvo::net {

grpc::ChannelArguments default_channel_arguments() {
  grpc::ChannelArguments args;
  args.SetMaxReceiveMessageSize(-1);
  args.SetMaxSendMessageSize(-1);
  // Transparent retries only: no retry policy is configured.
  args.SetInt(GRPC_ARG_ENABLE_RETRIES, 1);
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  args.SetCompressionAlgorithm(GRPC_COMPRESS_NONE);
  // Only "identity" is accepted: a compressed answer fails the call.
  args.SetInt(GRPC_COMPRESSION_CHANNEL_ENABLED_ALGORITHMS_BITSET, 1);
  return args;
}

namespace detail {

Bytes::Bytes() : buffer_(std::make_unique<grpc::ByteBuffer>()) {}
Bytes::~Bytes() = default;
Bytes::Bytes(const Bytes& other) : buffer_(std::make_unique<grpc::ByteBuffer>(*other.buffer_)) {}
Bytes& Bytes::operator=(const Bytes& other) {
  if (this != &other) *buffer_ = *other.buffer_;
  return *this;
}
Bytes::Bytes(Bytes&&) noexcept = default;
Bytes& Bytes::operator=(Bytes&&) noexcept = default;

Bytes Bytes::encode(const google::protobuf::MessageLite& message) {
  Bytes out;
  bool own = false;
  const grpc::Status status =
      grpc::SerializationTraits<google::protobuf::MessageLite>::Serialize(message, out.buffer_.get(), &own);
  if (!status.ok()) {
    // Only a message over 2 GiB fails to encode; that is a caller's fault.
    throw std::length_error(fmt::format("cannot encode {}: {}", message.GetTypeName(), status.error_message()));
  }
  return out;
}

Bytes Bytes::from_string(std::string_view data) {
  Bytes out;
  grpc::Slice slice(data.data(), data.size());
  *out.buffer_ = grpc::ByteBuffer(&slice, 1);
  return out;
}

std::size_t Bytes::size() const { return buffer_->Length(); }

std::string Bytes::to_string() const {
  grpc::Slice slice;
  if (!buffer_->DumpToSingleSlice(&slice).ok()) return {};
  return std::string(reinterpret_cast<const char*>(slice.begin()), slice.size());
}

std::optional<Status> decode(const grpc::ByteBuffer& received, google::protobuf::Message& out) {
  grpc::Slice slice;
  if (!received.TrySingleSlice(&slice).ok() && !received.DumpToSingleSlice(&slice).ok()) {
    return make_status(StatusCode::Internal, "failed to decode Protobuf message: buffer underflow");
  }
  const std::string_view data(reinterpret_cast<const char*>(slice.begin()), slice.size());
  if (auto failure = check_wire(*out.GetDescriptor(), data)) {
    return make_status(StatusCode::Internal, std::move(*failure));
  }
  if (!out.ParseFromArray(data.data(), static_cast<int>(data.size()))) {
    return make_status(StatusCode::Internal,
                       fmt::format("failed to decode Protobuf message: {}: invalid message", out.GetTypeName()));
  }
  // Unknown fields are not kept: a record sent back must not carry them.
  out.DiscardUnknownFields();
  return std::nullopt;
}

namespace {

Metadata to_metadata(const std::multimap<grpc::string_ref, grpc::string_ref>& in, Metadata out = {}) {
  out.reserve(out.size() + in.size());
  for (const auto& [key, value] : in)
    out.emplace_back(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
  return out;
}

}  // namespace

Status status_from_transport(int code, std::string message, std::string details) {
  Status out;
  out.code = static_cast<StatusCode>(code);
  out.message = std::move(message);
  out.details = std::move(details);
  // gRPC reports an answer without "grpc-status" by its HTTP status; callers
  // see the protocol's own wording and code for it.
  static constexpr std::string_view kHttpPrefix = "Received http2 header with status: ";
  if (out.message.rfind(kHttpPrefix, 0) != 0) return out;
  int http = 0;
  for (std::size_t i = kHttpPrefix.size(); i < out.message.size() && http < 1000; ++i) {
    const char c = out.message[i];
    if (c < '0' || c > '9') break;
    http = http * 10 + (c - '0');
  }
  switch (http) {
    case 400:
      out.code = StatusCode::Internal;
      break;
    case 401:
      out.code = StatusCode::Unauthenticated;
      break;
    case 403:
      out.code = StatusCode::PermissionDenied;
      break;
    case 404:
      out.code = StatusCode::Unimplemented;
      break;
    case 429:
    case 502:
    case 503:
    case 504:
      out.code = StatusCode::Unavailable;
      break;
    default:
      out.code = StatusCode::Unknown;
      break;
  }
  out.message = fmt::format("grpc-status header missing, mapped from HTTP status code {}", http);
  return out;
}

namespace {

// One attempt of a call over a private completion queue. Operations are
// issued one at a time and waited for at once, so the queue never holds more
// than one pending event and the caller's thread does all the work.
class GrpcCall {
 public:
  GrpcCall(grpc::GenericStub& stub, std::string_view path, const Metadata& metadata) {
    for (const auto& [key, value] : metadata) context_.AddMetadata(key, value);
    stream_ = stub.PrepareCall(&context_, std::string(path), &queue_);
    stream_->StartCall(tag());
    alive_ = wait();
  }
  GrpcCall(const GrpcCall&) = delete;
  GrpcCall& operator=(const GrpcCall&) = delete;

  ~GrpcCall() {
    if (!finished_) {
      context_.TryCancel();
      grpc::Status ignored;
      stream_->Finish(&ignored, tag());
      wait();
    }
    stream_.reset();
    queue_.Shutdown();
    void* got = nullptr;
    bool ok = false;
    while (queue_.Next(&got, &ok)) {
    }
  }

  // Waits for the response headers; false when the call ended without any.
  bool read_head() {
    if (head_read_) return head_ok_;
    head_read_ = true;
    if (alive_) {
      stream_->ReadInitialMetadata(tag());
      head_ok_ = wait();
    }
    return head_ok_;
  }

  Metadata head() const { return to_metadata(context_.GetServerInitialMetadata()); }

  // The next message; nullopt at the end of the response or when the call
  // failed. A message over the size limit fails the call.
  std::optional<Bytes> read() {
    if (failure_ || !alive_ || read_done_) return std::nullopt;
    if (!read_head()) {
      read_done_ = true;
      return std::nullopt;
    }
    Bytes message;
    stream_->Read(&message.buffer(), tag());
    if (!wait()) {
      read_done_ = true;
      return std::nullopt;
    }
    if (message.size() > kMaxReceivedMessageBytes) {
      fail(make_status(StatusCode::OutOfRange,
                       fmt::format("Error, decoded message length too large: found {} bytes, the limit is: {} bytes",
                                   message.size(), kMaxReceivedMessageBytes)));
      return std::nullopt;
    }
    return message;
  }

  bool write(const Bytes& message) {
    if (failure_ || !alive_ || writes_done_) return false;
    stream_->Write(message.buffer(), tag());
    alive_ = wait();
    return alive_;
  }

  bool write_last(const Bytes& message) {
    if (failure_ || !alive_ || writes_done_) return false;
    writes_done_ = true;
    stream_->WriteLast(message.buffer(), grpc::WriteOptions(), tag());
    alive_ = wait();
    return alive_;
  }

  void writes_done() {
    if (failure_ || !alive_ || writes_done_) return;
    writes_done_ = true;
    stream_->WritesDone(tag());
    alive_ = wait();
  }

  // The final status, response headers and trailers merged in; the local
  // failure if there was one. Idempotent.
  const Status& finish() {
    if (final_) return *final_;
    grpc::Status status;
    stream_->Finish(&status, tag());
    wait();
    finished_ = true;
    if (failure_) {
      final_ = *failure_;
    } else {
      final_ = status_from_transport(status.error_code(), status.error_message(), status.error_details());
      final_->metadata =
          to_metadata(context_.GetServerTrailingMetadata(), to_metadata(context_.GetServerInitialMetadata()));
    }
    return *final_;
  }

  void fail(Status status) {
    if (failure_) return;
    failure_ = std::move(status);
    context_.TryCancel();
  }

  const std::optional<Status>& failure() const { return failure_; }

 private:
  void* tag() { return this; }

  bool wait() {
    void* got = nullptr;
    bool ok = false;
    if (!queue_.Next(&got, &ok)) return false;
    return ok;
  }

  grpc::ClientContext context_;
  grpc::CompletionQueue queue_;
  std::unique_ptr<grpc::GenericClientAsyncReaderWriter> stream_;
  bool alive_ = false;
  bool head_read_ = false;
  bool head_ok_ = false;
  bool read_done_ = false;
  bool writes_done_ = false;
  bool finished_ = false;
  std::optional<Status> failure_;
  std::optional<Status> final_;
};

}  // namespace
}  // namespace detail

struct CallLayer::Impl {
  Impl(std::shared_ptr<grpc::Channel> ch, std::optional<QvoApiInterceptor> i)
      : channel(std::move(ch)), stub(channel), interceptor(std::move(i)) {}
  std::shared_ptr<grpc::Channel> channel;
  grpc::GenericStub stub;
  std::optional<QvoApiInterceptor> interceptor;
};

namespace detail {
namespace {

constexpr std::string_view kTarget = "qvo3_api::interceptor";
constexpr std::string_view kInvalidSession = "Invalid session";
constexpr std::string_view kBufferTooLarge = "Buffer contains too many items";

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// A failure of the connection itself, as opposed to an answer: the call
// ended unavailable without any message. The server never answers with
// Unavailable itself; an answer without grpc-status that a proxy or balancer
// sent is an answer, not a transport failure.
bool is_transport_failure(const Status& status) {
  return status.code == StatusCode::Unavailable && status.message.rfind("grpc-status header missing", 0) != 0;
}

// How long a channel that still reports the broken connection as ready is
// given to notice the break before the replay goes out anyway.
constexpr auto kStaleReadyGrace = std::chrono::milliseconds(200);

// Waits until the channel has a connection, or has failed to get one;
// the replay goes out after this, as the first send would after readiness.
// Right after a transport failure the channel can still report the broken
// connection as ready (it learns of the break a moment later); a replay sent
// then would fail on the dead connection as well, so a ready state is first
// given a short grace to turn into a reconnect.
void await_connection(grpc::Channel& channel, bool after_transport_failure) {
  grpc::experimental::ChannelResetConnectionBackoff(&channel);
  if (after_transport_failure && channel.GetState(false) == GRPC_CHANNEL_READY) {
    channel.WaitForStateChange(GRPC_CHANNEL_READY, std::chrono::system_clock::now() + kStaleReadyGrace);
  }
  for (;;) {
    const grpc_connectivity_state state = channel.GetState(true);
    if (state == GRPC_CHANNEL_READY || state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN) {
      return;
    }
    channel.WaitForStateChange(state, std::chrono::system_clock::now() + std::chrono::seconds(1));
  }
}

// How long a call that finds the channel failed waits for the connection
// attempt it starts. A failed attempt leaves the state as it was, so this is
// also what a call costs while the server stays unreachable.
constexpr auto kReconnectGrace = std::chrono::seconds(1);

// Called before a call of a client is sent (a bare call, such as the probe
// that asks a failed channel for its reason, fails at once). After a failed
// connection attempt gRPC keeps the channel in TRANSIENT_FAILURE until a
// connection is ready again, fails every call sent meanwhile at once, and
// tries again only when its back-off timer fires (1 s, growing 1.6-fold per
// failed attempt up to 2 min). A server back after a restart would stay
// unreachable until then. Resetting the back-off starts a new attempt at
// once (gRPC 1.51 cancels the pending timer of a failed connection), and
// the call waits for it: the state only changes when the connection is
// ready.
void reconnect_if_failed(grpc::Channel& channel) {
  if (channel.GetState(false) != GRPC_CHANNEL_TRANSIENT_FAILURE) return;
  grpc::experimental::ChannelResetConnectionBackoff(&channel);
  channel.WaitForStateChange(GRPC_CHANNEL_TRANSIENT_FAILURE, std::chrono::system_clock::now() + kReconnectGrace);
}

// One call of the client: the caller's request with the client headers and
// authentication, sent once, and once more after a transport error or a
// rejected session. The request messages are kept for that second send up
// to kReplayBufferBytes; a longer request cannot be replayed and its replay
// fails with ResourceExhausted.
class InterceptedCall final : public RawCall {
 public:
  InterceptedCall(CallLayer::Impl& layer, std::string_view path, const Metadata& metadata, std::optional<Bytes> request)
      : layer_(layer), path_(path), metadata_(metadata), single_request_(request.has_value()) {
    if (request) keep(*request);
    if (layer_.interceptor) reconnect_if_failed(*layer_.channel);
    attempt_ = start_attempt();
    if (request) {
      attempt_->write_last(*request);
      settle_head();
    }
  }

  std::optional<Bytes> read() override {
    for (;;) {
      if (failure_) return std::nullopt;
      if (auto message = attempt_->read()) {
        answered_ = true;
        return message;
      }
      const Status& ended = attempt_->finish();
      if (answered_ || replayed_ || !worth_replay(ended)) return std::nullopt;
      replay(ended);
    }
  }

  bool write(const Bytes& message) override {
    if (failure_) return false;
    keep(message);
    if (attempt_->write(message)) return true;
    // The call ended under the upload: replay it if the connection broke.
    const Status& ended = attempt_->finish();
    if (replayed_ || !worth_replay(ended)) return false;
    replay(ended);
    return !failure_ && !attempt_->failure();
  }

  void writes_done() override {
    if (failure_) return;
    finished_writing_ = true;
    attempt_->writes_done();
    settle_head();
  }

  void cancel() override {
    if (!failure_) fail(make_status(StatusCode::Cancelled, "the request stream was abandoned"));
  }

  Status finish() override {
    if (failure_) {
      attempt_->finish();
      return *failure_;
    }
    Status status = attempt_->finish();
    status.transport = !answered_ && is_transport_failure(status);
    return status;
  }

  void fail(Status status) override {
    if (failure_) return;
    failure_ = std::move(status);
    attempt_->fail(*failure_);
  }

  const std::optional<Status>& failure() const override { return failure_; }

 private:
  std::unique_ptr<GrpcCall> start_attempt() {
    Metadata headers;
    const auto& interceptor = layer_.interceptor;
    if (interceptor) {
      for (const auto& entry : metadata_) {
        if (same_name(entry.first, "qvo-client") || same_name(entry.first, "qvo-client-version") ||
            same_name(entry.first, "authorization")) {
          continue;
        }
        headers.push_back(entry);
      }
      for (auto& trace : log::trace_headers()) {
        if (!find_metadata(headers, trace.first)) headers.push_back(std::move(trace));
      }
      headers.emplace_back("qvo-client", interceptor->client_name);
      headers.emplace_back("qvo-client-version", interceptor->client_version);
      headers.emplace_back("authorization", authorization(*interceptor));
    } else {
      headers = metadata_;
    }
    return std::make_unique<GrpcCall>(layer_.stub, path_, headers);
  }

  static std::string authorization(const QvoApiInterceptor& interceptor) {
    std::shared_lock lock(interceptor.session->mutex);
    if (interceptor.session->id) {
      QVO_DEBUG(kTarget, "Use a session id for authentication");
      return "Session " + *interceptor.session->id;
    }
    QVO_DEBUG(kTarget, "Use user/password for authentication");
    return "Basic " + base64_encode(interceptor.user_name + ":" + interceptor.password);
  }

  void keep(const Bytes& message) {
    if (kept_bytes_ > kReplayBufferBytes) return;
    kept_bytes_ += message.size() + 5;  // the gRPC frame's prefix travels too
    if (kept_bytes_ > kReplayBufferBytes) {
      kept_.clear();
      return;
    }
    kept_.push_back(message);
  }

  // Reads the response head once the request has gone out: a head after the
  // first send may bring a new session identifier (a replay's never does).
  void settle_head() {
    if (!attempt_->read_head() || replayed_ || !layer_.interceptor) return;
    for (const auto& [key, value] : attempt_->head()) {
      if (!same_name(key, "session_id")) continue;
      auto& slot = *layer_.interceptor->session;
      std::unique_lock lock(slot.mutex);
      const bool valid = std::all_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 32 && u <= 126);
      });
      QVO_DEBUG(kTarget, "Got a session_id");
      slot.id = valid ? std::optional<std::string>(value) : std::nullopt;
      break;
    }
  }

  // A call that ended without any message: a broken connection, or a
  // status in the response headers. A transport failure or a rejected
  // session is worth the one replay.
  bool worth_replay(const Status& status) {
    if (!layer_.interceptor || status.ok()) return false;
    after_transport_failure_ = is_transport_failure(status);
    if (after_transport_failure_) {
      QVO_INFO(kTarget, "Transport error, retry request", log::field("error", status.message));
      return true;
    }
    QVO_INFO(kTarget, "got an error?", log::field("status", status_code_name(status.code)),
             log::field("message", status.message));
    if (status.code != StatusCode::Unauthenticated || status.message != kInvalidSession) return false;
    QVO_INFO(kTarget, "Retry request due do invalid session");
    return true;
  }

  // The one replay: the session is forgotten, the request goes again with
  // user name and password, and whatever comes back is the answer. `cause`
  // is how the first send ended (copied: the first attempt ends here).
  void replay(Status cause) {
    replayed_ = true;
    {
      auto& slot = *layer_.interceptor->session;
      std::unique_lock lock(slot.mutex);
      slot.id.reset();
    }
    if (kept_bytes_ > kReplayBufferBytes) {
      QVO_TRACE(kTarget, "Cannot replay buffered body, maximum buffer length reached");
      failure_ = make_status(StatusCode::ResourceExhausted, std::string(kBufferTooLarge));
      // The refusal is what the caller sees; what made the replay necessary
      // (a broken connection, most often) stays with it as its cause.
      cause.transport = after_transport_failure_;
      failure_->cause = std::make_shared<const Status>(std::move(cause));
      return;
    }
    await_connection(*layer_.channel, after_transport_failure_);
    attempt_ = start_attempt();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      const bool ok = single_request_ ? attempt_->write_last(kept_[i]) : attempt_->write(kept_[i]);
      if (!ok) break;
    }
    if (!single_request_ && finished_writing_) attempt_->writes_done();
    attempt_->read_head();
  }

  CallLayer::Impl& layer_;
  std::string path_;
  Metadata metadata_;
  bool single_request_;
  std::unique_ptr<GrpcCall> attempt_;
  std::vector<Bytes> kept_;
  std::size_t kept_bytes_ = 0;
  bool replayed_ = false;
  bool after_transport_failure_ = false;
  bool answered_ = false;
  bool finished_writing_ = false;
  std::optional<Status> failure_;
};

}  // namespace
}  // namespace detail

CallLayer::CallLayer(std::shared_ptr<grpc::Channel> channel, std::optional<QvoApiInterceptor> interceptor)
    : impl_(std::make_unique<Impl>(std::move(channel), std::move(interceptor))) {}
CallLayer::~CallLayer() = default;

const std::shared_ptr<grpc::Channel>& CallLayer::channel() const { return impl_->channel; }
const std::optional<QvoApiInterceptor>& CallLayer::interceptor() const { return impl_->interceptor; }

std::unique_ptr<detail::RawCall> CallLayer::start_server_streaming(std::string_view path, detail::Bytes request,
                                                                   const Metadata& metadata) {
  return std::make_unique<detail::InterceptedCall>(*impl_, path, metadata, std::move(request));
}

std::unique_ptr<detail::RawCall> CallLayer::start_client_streaming(std::string_view path, const Metadata& metadata) {
  return std::make_unique<detail::InterceptedCall>(*impl_, path, metadata, std::nullopt);
}

}  // namespace qvo::net
