#include "core/network/call_layer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <grpc/byte_buffer.h>
#include <grpc/byte_buffer_reader.h>
#include <grpc/compression.h>
#include <grpc/grpc.h>
#include <grpc/support/alloc.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/support/async_stream.h>
#include <grpcpp/support/channel_arguments.h>

#include "core/base/base64.h"
#include "core/base/log.h"
#include "core/network/wire_check.h"

// Exported by libgrpc (C++ linkage) but declared only in gRPC's internal
// headers: whether the answer was a status alone in its head, the flags of
// the last received message, and the compression the answer announced.
bool grpc_call_is_trailers_only(const grpc_call* call);
std::uint32_t grpc_call_test_only_get_message_flags(grpc_call* call);
grpc_compression_algorithm grpc_call_test_only_get_compression_algorithm(grpc_call* call);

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

Bytes::Bytes() : buffer_(grpc_raw_byte_buffer_create(nullptr, 0)) {}
Bytes::~Bytes() {
  if (buffer_ != nullptr) grpc_byte_buffer_destroy(buffer_);
}
Bytes::Bytes(const Bytes& other) : buffer_(other.buffer_ ? grpc_byte_buffer_copy(other.buffer_) : nullptr) {}
Bytes& Bytes::operator=(const Bytes& other) {
  if (this != &other) *this = Bytes(other);
  return *this;
}
Bytes::Bytes(Bytes&& other) noexcept : buffer_(std::exchange(other.buffer_, nullptr)) {}
Bytes::Bytes(grpc_byte_buffer* buffer) : buffer_(buffer) {}
Bytes& Bytes::operator=(Bytes&& other) noexcept {
  std::swap(buffer_, other.buffer_);
  return *this;
}

Bytes Bytes::adopt(grpc_byte_buffer* buffer) { return Bytes(buffer); }

Bytes Bytes::encode(const google::protobuf::MessageLite& message) {
  const std::size_t size = message.ByteSizeLong();
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    // Only a message over 2 GiB fails to encode; that is a caller's fault.
    throw std::length_error(fmt::format("cannot encode {}: {} bytes", message.GetTypeName(), size));
  }
  grpc_slice slice = grpc_slice_malloc(size);
  message.SerializeWithCachedSizesToArray(GRPC_SLICE_START_PTR(slice));
  Bytes out = adopt(grpc_raw_byte_buffer_create(&slice, 1));
  grpc_slice_unref(slice);
  return out;
}

Bytes Bytes::from_string(std::string_view data) {
  grpc_slice slice = grpc_slice_from_copied_buffer(data.data(), data.size());
  Bytes out = adopt(grpc_raw_byte_buffer_create(&slice, 1));
  grpc_slice_unref(slice);
  return out;
}

std::size_t Bytes::size() const { return buffer_ != nullptr ? grpc_byte_buffer_length(buffer_) : 0; }

namespace {

// The bytes of a buffer as one view: the buffer's own slice when it has one,
// otherwise a joined copy held in `joined`.
std::string_view contiguous(grpc_byte_buffer* buffer, grpc_slice& joined) {
  if (buffer == nullptr) return {};
  if (buffer->type == GRPC_BB_RAW && buffer->data.raw.compression == GRPC_COMPRESS_NONE &&
      buffer->data.raw.slice_buffer.count == 1) {
    const grpc_slice& only = buffer->data.raw.slice_buffer.slices[0];
    return {reinterpret_cast<const char*>(GRPC_SLICE_START_PTR(only)), GRPC_SLICE_LENGTH(only)};
  }
  grpc_byte_buffer_reader reader;
  if (grpc_byte_buffer_reader_init(&reader, buffer) == 0) return {};
  joined = grpc_byte_buffer_reader_readall(&reader);
  grpc_byte_buffer_reader_destroy(&reader);
  return {reinterpret_cast<const char*>(GRPC_SLICE_START_PTR(joined)), GRPC_SLICE_LENGTH(joined)};
}

}  // namespace

std::string Bytes::to_string() const {
  grpc_slice joined = grpc_empty_slice();
  std::string out(contiguous(buffer_, joined));
  grpc_slice_unref(joined);
  return out;
}

std::optional<Status> decode(const Bytes& received, google::protobuf::Message& out) {
  grpc_slice joined = grpc_empty_slice();
  const std::string_view data = contiguous(received.c_buffer(), joined);
  const auto release = [&] { grpc_slice_unref(joined); };
  if (auto failure = check_wire(*out.GetDescriptor(), data)) {
    release();
    return make_status(StatusCode::Internal, std::move(*failure));
  }
  if (!out.ParseFromArray(data.data(), static_cast<int>(data.size()))) {
    release();
    return make_status(StatusCode::Internal,
                       fmt::format("failed to decode Protobuf message: {}: invalid message", out.GetTypeName()));
  }
  release();
  // Unknown fields are not kept: a record sent back must not carry them.
  out.DiscardUnknownFields();
  return std::nullopt;
}

namespace {

Metadata to_metadata(const grpc_metadata_array& in, Metadata out = {}) {
  out.reserve(out.size() + in.count);
  for (std::size_t i = 0; i < in.count; ++i) {
    const grpc_metadata& entry = in.metadata[i];
    out.emplace_back(
        std::string(reinterpret_cast<const char*>(GRPC_SLICE_START_PTR(entry.key)), GRPC_SLICE_LENGTH(entry.key)),
        std::string(reinterpret_cast<const char*>(GRPC_SLICE_START_PTR(entry.value)), GRPC_SLICE_LENGTH(entry.value)));
  }
  return out;
}

std::string slice_text(const grpc_slice& slice) {
  return std::string(reinterpret_cast<const char*>(GRPC_SLICE_START_PTR(slice)), GRPC_SLICE_LENGTH(slice));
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

// A completion queue per calling thread, plucked by tag: every call of the
// thread shares it, so a call makes no queue of its own. A call keeps its
// queue alive, so it may also be finished on another thread.
class PluckQueue : public grpc::CompletionQueue {
 public:
  PluckQueue()
      : grpc::CompletionQueue(grpc_completion_queue_attributes{GRPC_CQ_CURRENT_VERSION, GRPC_CQ_PLUCK,
                                                               GRPC_CQ_DEFAULT_POLLING, nullptr}) {}

  static std::shared_ptr<PluckQueue> of_this_thread() {
    thread_local const auto queue = std::make_shared<PluckQueue>();
    return queue;
  }

  // Waits for the batch started with `tag`; its success.
  bool wait(void* tag) {
    return grpc_completion_queue_pluck(cq(), tag, gpr_inf_future(GPR_CLOCK_REALTIME), nullptr).success != 0;
  }
  // Whether the batch started with `tag` has completed, waiting at most
  // `timeout`.
  bool done(void* tag, std::chrono::milliseconds timeout = std::chrono::milliseconds(0)) {
    const gpr_timespec deadline =
        timeout.count() == 0
            ? gpr_time_0(GPR_CLOCK_MONOTONIC)
            : gpr_time_add(gpr_now(GPR_CLOCK_MONOTONIC), gpr_time_from_millis(timeout.count(), GPR_TIMESPAN));
    return grpc_completion_queue_pluck(cq(), tag, deadline, nullptr).type == GRPC_OP_COMPLETE;
  }
};

// A message came with the compressed flag although no compression was
// agreed: gRPC then hands the bytes on as they are and keeps the flag.
constexpr std::uint32_t kCompressedFlag = 0x80000000u;  // GRPC_WRITE_INTERNAL_COMPRESS

// How long a channel that still reports ready is given to show that the
// connection under a failed call broke (its break reaches the channel's
// state a moment after the call's status).
constexpr auto kBreakNoticeGrace = std::chrono::milliseconds(100);

// A unary answer's status is waited for before its message: when the
// message and the trailers arrive apart, the call then wakes once, at the
// trailers, as gRPC's own unary call does. gRPC gives the status only once
// every message was read, so an answer with extra messages would keep it
// back; after this long the message is read first, and the extra ones
// after it.
constexpr auto kUnaryStatusFirst = std::chrono::milliseconds(50);

// gRPC's wording of a head without "grpc-status" (see status_from_transport).
constexpr std::string_view kHttpStatusPrefix = "Received http2 header with status: ";

}  // namespace
}  // namespace detail

struct CallLayer::Impl {
  Impl(std::shared_ptr<grpc::Channel> ch, std::optional<QvoApiInterceptor> i)
      : channel(std::move(ch)), interceptor(std::move(i)) {}

  // The path registered with the channel once, as a generated stub
  // registers its methods: calls of a registered path skip the path's
  // set-up in gRPC.
  const grpc::internal::RpcMethod& method(std::string_view path) {
    {
      std::shared_lock lock(methods_mutex);
      if (auto it = methods.find(path); it != methods.end()) return *it->second;
    }
    std::unique_lock lock(methods_mutex);
    auto it = methods.find(path);
    if (it == methods.end()) {
      it = methods.emplace(std::string(path), nullptr).first;
      // The method keeps a pointer to its name: the map's key, which stays.
      it->second = std::make_unique<grpc::internal::RpcMethod>(it->first.c_str(),
                                                               grpc::internal::RpcMethod::BIDI_STREAMING, channel);
    }
    return *it->second;
  }

  std::shared_ptr<grpc::Channel> channel;
  std::optional<QvoApiInterceptor> interceptor;
  std::shared_mutex methods_mutex;
  std::map<std::string, std::unique_ptr<grpc::internal::RpcMethod>, std::less<>> methods;
};

namespace detail {
namespace {

// One attempt of a call, driven as gRPC's synchronous stubs drive theirs:
// a single request goes out with the reading of the head and the first
// message in one batch (a unary call is then one wait for the answer and
// one for the status, which is usually there already); a request stream
// sends each message in a batch of its own. The status is asked for when
// the call starts and taken when the response has been read to its end:
// gRPC gives it only after every message was read, so extra messages are
// read and dropped first.
class GrpcCall {
 public:
  // `unary`: one message is expected in answer to one request.
  GrpcCall(CallLayer::Impl& layer, std::string_view path, Metadata headers, bool unary)
      : channel_(layer.channel), queue_(PluckQueue::of_this_thread()), headers_(std::move(headers)), unary_(unary) {
    stream_.reset(grpc::internal::ClientAsyncReaderWriterFactory<grpc::ByteBuffer, grpc::ByteBuffer>::Create(
        channel_.get(), queue_.get(), layer.method(path), &context_, false, nullptr));
    call_ = context_.c_call();
    grpc_metadata_array_init(&head_);
    grpc_metadata_array_init(&trailers_);
    send_metadata_.reserve(headers_.size());
    for (const auto& [key, value] : headers_) {
      grpc_metadata entry{};
      entry.key = grpc_slice_from_static_buffer(key.data(), key.size());
      entry.value = grpc_slice_from_static_buffer(value.data(), value.size());
      send_metadata_.push_back(entry);
    }
    grpc_op op{};
    op.op = GRPC_OP_RECV_STATUS_ON_CLIENT;
    op.data.recv_status_on_client.trailing_metadata = &trailers_;
    op.data.recv_status_on_client.status = &code_;
    op.data.recv_status_on_client.status_details = &details_;
    op.data.recv_status_on_client.error_string = &error_string_;
    start(&status_tag_, &op, 1);
  }
  GrpcCall(const GrpcCall&) = delete;
  GrpcCall& operator=(const GrpcCall&) = delete;

  ~GrpcCall() {
    if (pending_ != 0) {
      // Abandoned before its end: cancelled, and every batch waited for.
      grpc_call_cancel(call_, nullptr);
      for (void* tag :
           {static_cast<void*>(&status_tag_), static_cast<void*>(&read_tag_), static_cast<void*>(&send_tag_)}) {
        if (is_pending(tag)) queue_->wait(tag);
      }
    }
    if (error_string_ != nullptr) gpr_free(const_cast<char*>(error_string_));
    grpc_slice_unref(details_);
    grpc_metadata_array_destroy(&head_);
    grpc_metadata_array_destroy(&trailers_);
    if (received_ != nullptr) grpc_byte_buffer_destroy(received_);
    stream_.reset();
  }

  // Reads the response head (and, with it, the first message); false when
  // the call ended without a head of the server's own: a status alone in
  // the head, or no answer at all.
  bool read_head() {
    if (!head_asked_) {
      grpc_op ops[2] = {};
      ops[0].op = GRPC_OP_RECV_INITIAL_METADATA;
      ops[0].data.recv_initial_metadata.recv_initial_metadata = &head_;
      ops[1].op = GRPC_OP_RECV_MESSAGE;
      ops[1].data.recv_message.recv_message = &received_;
      head_asked_ = true;
      // A request stream that was never written to goes out empty first.
      if (!metadata_sent_) write_ops(nullptr, true);
      head_batch_ok_ = start(&read_tag_, ops, 2) && queue_->wait(&read_tag_);
      settle(&read_tag_);
      after_head();
    }
    return head_received_;
  }

  Metadata head() const { return to_metadata(head_); }
  bool head_received() const { return head_received_; }

  // The next message; nullopt at the end of the response or when the call
  // failed. A message over the size limit fails the call.
  std::optional<Bytes> read() {
    if (failure_) return std::nullopt;
    read_head();
    if (failure_) return std::nullopt;
    if (!first_taken_) {
      first_taken_ = true;
      if (received_ != nullptr) return take_received();
    }
    if (read_done_) return std::nullopt;
    // The status comes only once every message was read: when it is there,
    // the response has ended.
    if (!is_pending(&status_tag_) || queue_->done(&status_tag_)) {
      settle(&status_tag_);
      read_done_ = true;
      return std::nullopt;
    }
    grpc_op op{};
    op.op = GRPC_OP_RECV_MESSAGE;
    op.data.recv_message.recv_message = &received_;
    const bool ok = start(&read_tag_, &op, 1) && queue_->wait(&read_tag_);
    settle(&read_tag_);
    if (!ok || received_ == nullptr) {
      read_done_ = true;
      return std::nullopt;
    }
    return take_received();
  }

  bool write(const Bytes& message) { return write_ops(&message, false); }

  // Sends the one message of the request and closes the request stream; the
  // head and the first message are read in the same batch.
  bool write_last(const Bytes& message) {
    if (failure_ || writes_done_) return false;
    writes_done_ = true;
    grpc_op ops[5] = {};
    std::size_t count = 0;
    add_send_metadata(ops[count++]);
    ops[count].op = GRPC_OP_SEND_MESSAGE;
    ops[count++].data.send_message.send_message = message.c_buffer();
    ops[count++].op = GRPC_OP_SEND_CLOSE_FROM_CLIENT;
    ops[count].op = GRPC_OP_RECV_INITIAL_METADATA;
    ops[count++].data.recv_initial_metadata.recv_initial_metadata = &head_;
    ops[count].op = GRPC_OP_RECV_MESSAGE;
    ops[count++].data.recv_message.recv_message = &received_;
    head_asked_ = true;
    const bool started = start(&read_tag_, ops, count);
    if (started && unary_ && is_pending(&status_tag_) && queue_->done(&status_tag_, kUnaryStatusFirst)) {
      settle(&status_tag_);
    }
    head_batch_ok_ = started && queue_->wait(&read_tag_);
    settle(&read_tag_);
    after_head();
    return head_batch_ok_;
  }

  void writes_done() { write_ops(nullptr, true); }

  // The final status, response headers and trailers merged in; the local
  // failure if there was one. Reads what is left of the response first.
  // Idempotent.
  const Status& finish() {
    if (final_) return *final_;
    while (read()) {
    }
    if (is_pending(&status_tag_)) {
      queue_->wait(&status_tag_);
      settle(&status_tag_);
    }
    if (failure_) {
      final_ = *failure_;
      return *final_;
    }
    final_ = status_from_transport(static_cast<int>(code_), slice_text(details_), trailer_details());
    final_->metadata = to_metadata(trailers_, to_metadata(head_));
    final_->transport = broken_connection();
    return *final_;
  }

  void fail(Status status) {
    if (failure_) return;
    failure_ = std::move(status);
    grpc_call_cancel(call_, nullptr);
  }

  const std::optional<Status>& failure() const { return failure_; }

 private:
  bool start(void* tag, const grpc_op* ops, std::size_t count) {
    if (grpc_call_start_batch(call_, ops, count, tag, nullptr) != GRPC_CALL_OK) {
      // Refused batches never complete: the call ends so that its status does.
      grpc_call_cancel(call_, nullptr);
      return false;
    }
    pending_ |= bit(tag);
    return true;
  }
  void settle(void* tag) { pending_ &= ~bit(tag); }
  bool is_pending(void* tag) const { return (pending_ & bit(tag)) != 0; }
  unsigned bit(void* tag) const { return tag == &status_tag_ ? 1u : tag == &read_tag_ ? 2u : 4u; }

  void add_send_metadata(grpc_op& op) {
    metadata_sent_ = true;
    op.op = GRPC_OP_SEND_INITIAL_METADATA;
    op.data.send_initial_metadata.count = send_metadata_.size();
    op.data.send_initial_metadata.metadata = send_metadata_.data();
  }

  // A message of a request stream, or its close; the request headers go
  // with the first of them.
  bool write_ops(const Bytes* message, bool close) {
    if (failure_ || writes_done_ || !alive_) return false;
    grpc_op ops[2] = {};
    std::size_t count = 0;
    if (!metadata_sent_) add_send_metadata(ops[count++]);
    if (message != nullptr) {
      ops[count].op = GRPC_OP_SEND_MESSAGE;
      ops[count++].data.send_message.send_message = message->c_buffer();
    }
    if (close) {
      writes_done_ = true;
      ops[count++].op = GRPC_OP_SEND_CLOSE_FROM_CLIENT;
    }
    alive_ = start(&send_tag_, ops, count) && queue_->wait(&send_tag_);
    settle(&send_tag_);
    return alive_;
  }

  // The checks of a head: an encoding this client does not take ends the
  // call; a status alone in the head is no head of the server's own.
  void after_head() {
    head_received_ = head_batch_ok_ && !grpc_call_is_trailers_only(call_);
    const grpc_compression_algorithm encoding = grpc_call_test_only_get_compression_algorithm(call_);
    if (encoding != GRPC_COMPRESS_NONE) {
      const char* name = "unknown";
      grpc_compression_algorithm_name(encoding, &name);
      fail(make_status(StatusCode::Unimplemented,
                       fmt::format("Content is compressed with `{}` which isn't supported", name)));
    }
  }

  std::optional<Bytes> take_received() {
    Bytes message = Bytes::adopt(std::exchange(received_, nullptr));
    ++messages_;
    if ((grpc_call_test_only_get_message_flags(call_) & kCompressedFlag) != 0) {
      fail(make_status(StatusCode::Internal,
                       "protocol error: received message with compressed-flag but no grpc-encoding was specified"));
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

  std::string trailer_details() const {
    for (std::size_t i = 0; i < trailers_.count; ++i) {
      if (slice_text(trailers_.metadata[i].key) == "grpc-status-details-bin") {
        return slice_text(trailers_.metadata[i].value);
      }
    }
    return {};
  }

  // A failure of the connection itself, as opposed to an answer: the call
  // ended unavailable with no head and no message. gRPC reports a closed
  // connection with a status of the same form as a status alone in the
  // server's head; the connection's end shows in the channel's state, which
  // leaves ready when the connection under it broke.
  bool broken_connection() const {
    if (code_ != GRPC_STATUS_UNAVAILABLE || head_received_ || messages_ > 0 ||
        slice_text(details_).rfind(kHttpStatusPrefix, 0) == 0) {
      return false;
    }
    // A failure before the call reached any connection says so.
    const bool from_response = error_string_ != nullptr && std::strstr(error_string_, "Error received from peer");
    if (!from_response) return true;
    if (channel_->GetState(false) != GRPC_CHANNEL_READY) return true;
    return channel_->WaitForStateChange(GRPC_CHANNEL_READY, std::chrono::system_clock::now() + kBreakNoticeGrace);
  }

  std::shared_ptr<grpc::Channel> channel_;
  std::shared_ptr<PluckQueue> queue_;
  Metadata headers_;  // the request headers, referred to by send_metadata_
  bool unary_;
  std::vector<grpc_metadata> send_metadata_;
  grpc::ClientContext context_;
  std::unique_ptr<grpc::GenericClientAsyncReaderWriter> stream_;
  grpc_call* call_ = nullptr;

  // Batch tags: their addresses name the batches on the queue.
  char status_tag_ = 0;
  char read_tag_ = 0;
  char send_tag_ = 0;
  unsigned pending_ = 0;

  grpc_metadata_array head_;
  grpc_metadata_array trailers_;
  grpc_status_code code_ = GRPC_STATUS_OK;
  grpc_slice details_ = grpc_empty_slice();
  const char* error_string_ = nullptr;
  grpc_byte_buffer* received_ = nullptr;

  bool alive_ = true;
  bool metadata_sent_ = false;
  bool writes_done_ = false;
  bool head_asked_ = false;
  bool head_batch_ok_ = false;
  bool head_received_ = false;
  bool first_taken_ = false;
  bool read_done_ = false;
  std::size_t messages_ = 0;
  std::optional<Status> failure_;
  std::optional<Status> final_;
};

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
  InterceptedCall(CallLayer::Impl& layer, std::string_view path, const Metadata& metadata, std::optional<Bytes> request,
                  bool unary = false)
      : layer_(layer), path_(path), metadata_(metadata), single_request_(request.has_value()), unary_(unary) {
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
    return attempt_->finish();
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
    return std::make_unique<GrpcCall>(layer_, path_, std::move(headers), unary_);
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
  // status alone in the response head. A broken connection or a rejected
  // session is worth the one replay; a call that got a head of its own was
  // answered, and its trailers are the answer.
  bool worth_replay(const Status& status) {
    if (!layer_.interceptor || status.ok() || attempt_->head_received()) return false;
    after_transport_failure_ = status.transport;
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
  bool unary_;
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

std::unique_ptr<detail::RawCall> CallLayer::start_unary(std::string_view path, detail::Bytes request,
                                                        const Metadata& metadata) {
  return std::make_unique<detail::InterceptedCall>(*impl_, path, metadata, std::move(request), true);
}

std::unique_ptr<detail::RawCall> CallLayer::start_client_streaming(std::string_view path, const Metadata& metadata) {
  return std::make_unique<detail::InterceptedCall>(*impl_, path, metadata, std::nullopt);
}

}  // namespace qvo::net
