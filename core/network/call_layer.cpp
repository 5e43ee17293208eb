#include "core/network/call_layer.h"

#include <fmt/format.h>
#include <grpc/compression.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/channel_arguments.h>

#include "core/network/wire_check.h"

namespace qvo::net {

grpc::ChannelArguments default_channel_arguments() {
  grpc::ChannelArguments args;
  args.SetMaxReceiveMessageSize(-1);
  args.SetMaxSendMessageSize(-1);
  args.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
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
  for (const auto& [key, value] : in) out.emplace_back(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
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
    case 400: out.code = StatusCode::Internal; break;
    case 401: out.code = StatusCode::Unauthenticated; break;
    case 403: out.code = StatusCode::PermissionDenied; break;
    case 404: out.code = StatusCode::Unimplemented; break;
    case 429: case 502: case 503: case 504: out.code = StatusCode::Unavailable; break;
    default: out.code = StatusCode::Unknown; break;
  }
  out.message = fmt::format("grpc-status header missing, mapped from HTTP status code {}", http);
  return out;
}

namespace {

// One call over a private completion queue. Operations are issued one at a
// time and waited for at once, so the queue never holds more than one
// pending event and the caller's thread does all the work.
class GrpcCall final : public RawCall {
 public:
  GrpcCall(grpc::GenericStub& stub, std::string_view path, const Metadata& metadata) {
    for (const auto& [key, value] : metadata) context_.AddMetadata(key, value);
    stream_ = stub.PrepareCall(&context_, std::string(path), &queue_);
    stream_->StartCall(tag());
    alive_ = wait();
  }

  ~GrpcCall() override {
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

  std::optional<Bytes> read() override {
    if (failure_ || !alive_ || read_done_) return std::nullopt;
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

  bool write(const Bytes& message) override {
    if (failure_ || !alive_ || writes_done_) return false;
    stream_->Write(message.buffer(), tag());
    alive_ = wait();
    return alive_;
  }

  void write_last(const Bytes& message) {
    if (!alive_) return;
    stream_->WriteLast(message.buffer(), grpc::WriteOptions(), tag());
    alive_ = wait();
    writes_done_ = true;
  }

  void writes_done() override {
    if (failure_ || !alive_ || writes_done_) return;
    writes_done_ = true;
    stream_->WritesDone(tag());
    alive_ = wait();
  }

  void cancel() override {
    if (!failure_) fail(make_status(StatusCode::Cancelled, "the request stream was abandoned"));
  }

  Status finish() override {
    if (finished_) return *final_;
    grpc::Status status;
    stream_->Finish(&status, tag());
    wait();
    finished_ = true;
    if (failure_) {
      final_ = *failure_;
    } else {
      final_ = status_from_transport(status.error_code(), status.error_message(), status.error_details());
      final_->metadata = to_metadata(context_.GetServerTrailingMetadata(),
                                     to_metadata(context_.GetServerInitialMetadata()));
    }
    return *final_;
  }

  void fail(Status status) override {
    if (failure_) return;
    failure_ = std::move(status);
    context_.TryCancel();
  }

  const std::optional<Status>& failure() const override { return failure_; }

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
  bool read_done_ = false;
  bool writes_done_ = false;
  bool finished_ = false;
  std::optional<Status> failure_;
  std::optional<Status> final_;
};

}  // namespace
}  // namespace detail

struct CallLayer::Impl {
  explicit Impl(std::shared_ptr<grpc::Channel> ch) : channel(std::move(ch)), stub(channel) {}
  std::shared_ptr<grpc::Channel> channel;
  grpc::GenericStub stub;
};

CallLayer::CallLayer(std::shared_ptr<grpc::Channel> channel) : impl_(std::make_unique<Impl>(std::move(channel))) {}
CallLayer::~CallLayer() = default;

std::unique_ptr<detail::RawCall> CallLayer::start_server_streaming(std::string_view path, detail::Bytes request,
                                                                   const Metadata& metadata) {
  auto call = std::make_unique<detail::GrpcCall>(impl_->stub, path, metadata);
  call->write_last(request);
  return call;
}

std::unique_ptr<detail::RawCall> CallLayer::start_client_streaming(std::string_view path, const Metadata& metadata) {
  return std::make_unique<detail::GrpcCall>(impl_->stub, path, metadata);
}

}  // namespace qvo::net
