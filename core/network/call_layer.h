// The one way the core talks to the server: unary, server-streaming and
// client-streaming calls over gRPC, with ByteBuffer messages.
//
// The layer serialises requests itself, reads every answer as a stream
// (so "OK without a message" and extra messages are handled the same way
// for every kind), checks the size of each received message, and decodes
// with the wire checker so failures carry the protocol's own texts.
// Calls run on the caller's thread, driven like gRPC's synchronous stubs:
// operations go out in as few batches as the call kind allows, on a
// completion queue of the calling thread that only its callers pluck, so no
// thread and no queue is made per call.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>

#include "core/base/result.h"
#include "core/base/status.h"

namespace grpc {
class Channel;
class ChannelArguments;
}  // namespace grpc
struct grpc_byte_buffer;

namespace qvo::net {

// Largest received message accepted; one byte more ends the call.
inline constexpr std::size_t kMaxReceivedMessageBytes = 4'194'304;

template <class T>
struct Response {
  T message;
  Metadata metadata;  // response headers merged with trailers
};

// The session identifier a server hands out, shared by every copy of one
// client's request layer; never shared between clients.
struct SessionSlot {
  std::shared_mutex mutex;
  std::optional<std::string> id;
};

// What the request layer adds to every request of one client: the client
// headers and its authentication ("Basic" with user name and password until
// the server returns a session, then "Session"), the one replay of a
// request after a transport error or a rejected session, and a new
// connection attempt, waited for, when a request finds the channel failed.
struct QvoApiInterceptor {
  std::string user_name;
  std::string password;
  std::shared_ptr<SessionSlot> session = std::make_shared<SessionSlot>();
  std::string client_version;
  std::string client_name;
};

// Request bodies kept for a replay: up to this many bytes (gRPC framing
// included); a longer body cannot be replayed.
inline constexpr std::size_t kReplayBufferBytes = 5'000'000;

// Channel arguments every channel of the client needs: no receive limit of
// gRPC's own (the layer checks sizes with its own text), no gRPC retry
// policy or proxy discovery (the client core owns both), no compression.
// gRPC's transparent retry stays on: it only resends a call that never
// left the client (one that met a connection already breaking), which the
// server cannot tell from a single call; the one replay of the request
// layer is still the only resend a server can see.
grpc::ChannelArguments default_channel_arguments();

namespace detail {

class RawCall;

// One encoded message in gRPC's reference-counted slices: copies share the
// bytes, so a request can be sent again without re-encoding.
class Bytes {
 public:
  Bytes();  // no bytes: an empty message
  ~Bytes();
  Bytes(const Bytes&);
  Bytes& operator=(const Bytes&);
  Bytes(Bytes&&) noexcept;
  Bytes& operator=(Bytes&&) noexcept;

  static Bytes encode(const google::protobuf::MessageLite& message);
  static Bytes from_string(std::string_view data);
  std::size_t size() const;
  std::string to_string() const;

  // Takes over a buffer gRPC handed out.
  static Bytes adopt(grpc_byte_buffer* buffer);
  grpc_byte_buffer* c_buffer() const { return buffer_; }

 private:
  explicit Bytes(grpc_byte_buffer* buffer);

  grpc_byte_buffer* buffer_ = nullptr;
};

// Decodes a received message into `out`; the failure status otherwise.
std::optional<Status> decode(const Bytes& received, google::protobuf::Message& out);

// The status of an ended call from gRPC's code, message and details.
Status status_from_transport(int code, std::string message, std::string details);

class RawCall;
template <class Resp>
Result<Response<Resp>, Status> read_single(RawCall& call);

}  // namespace detail

// A server stream being read. next() gives the next message, an empty
// optional once the stream ended with OK, or the failure status; after a
// failure or the end it keeps returning the same outcome. Dropping the
// stream before its end abandons (cancels) the rest of the response.
template <class T>
class ServerStream {
 public:
  explicit ServerStream(std::unique_ptr<detail::RawCall> call);
  ServerStream(ServerStream&&) noexcept;
  ServerStream& operator=(ServerStream&&) noexcept;
  ~ServerStream();

  Result<std::optional<T>, Status> next();

  // Every message in arrival order, or the failure: a status that ends the
  // stream discards what was collected before it.
  Result<std::vector<T>, Status> collect();

 private:
  std::unique_ptr<detail::RawCall> call_;
};

// A client stream being written. write() returns false once the call has
// ended on the server's side (finish() then gives its status). finish()
// half-closes the request stream and reads the single answer. A stream
// that is dropped or cancel()ed before finish() is cancelled, never
// half-closed, so the server cannot take a truncated upload as complete.
template <class Req, class Resp>
class ClientStream {
 public:
  explicit ClientStream(std::unique_ptr<detail::RawCall> call);
  ClientStream(ClientStream&&) noexcept;
  ClientStream& operator=(ClientStream&&) noexcept;
  ~ClientStream();

  bool write(const Req& message);
  Result<Response<Resp>, Status> finish();
  void cancel();

 private:
  std::unique_ptr<detail::RawCall> call_;
};

class CallLayer {
 public:
  // Without an interceptor requests carry only the caller's metadata.
  explicit CallLayer(std::shared_ptr<grpc::Channel> channel, std::optional<QvoApiInterceptor> interceptor = {});
  ~CallLayer();
  CallLayer(const CallLayer&) = delete;
  CallLayer& operator=(const CallLayer&) = delete;

  template <class Resp, class Req>
  Result<Response<Resp>, Status> unary(std::string_view path, const Req& request, const Metadata& metadata = {}) {
    auto call = start_unary(path, detail::Bytes::encode(request), metadata);
    return detail::read_single<Resp>(*call);
  }

  template <class Resp, class Req>
  ServerStream<Resp> server_streaming(std::string_view path, const Req& request, const Metadata& metadata = {}) {
    return ServerStream<Resp>(start_server_streaming(path, detail::Bytes::encode(request), metadata));
  }

  template <class Req, class Resp>
  ClientStream<Req, Resp> client_streaming(std::string_view path, const Metadata& metadata = {}) {
    return ClientStream<Req, Resp>(start_client_streaming(path, metadata));
  }

  // Raw forms: an encoded request in, undecoded messages out.
  std::unique_ptr<detail::RawCall> start_unary(std::string_view path, detail::Bytes request, const Metadata& metadata);
  std::unique_ptr<detail::RawCall> start_server_streaming(std::string_view path, detail::Bytes request,
                                                          const Metadata& metadata);
  std::unique_ptr<detail::RawCall> start_client_streaming(std::string_view path, const Metadata& metadata);

  const std::shared_ptr<grpc::Channel>& channel() const;
  const std::optional<QvoApiInterceptor>& interceptor() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

namespace detail {

// One call in flight, driven step by step by its owner.
class RawCall {
 public:
  virtual ~RawCall() = default;
  // Next message of the response; nullopt once the response ended or the
  // call failed (see finish()). A message over kMaxReceivedMessageBytes
  // fails the call with OutOfRange.
  virtual std::optional<Bytes> read() = 0;
  virtual bool write(const Bytes& message) = 0;
  // Half-close the request stream.
  virtual void writes_done() = 0;
  virtual void cancel() = 0;
  // Status after the response ended, with response headers merged in;
  // OK when the server ended normally; the local failure if there was one.
  virtual Status finish() = 0;
  // Ends the call with a local failure (size, decoding): cancels the rest.
  virtual void fail(Status status) = 0;
  virtual const std::optional<Status>& failure() const = 0;
};

}  // namespace detail

// --- template definitions ---------------------------------------------------

template <class T>
ServerStream<T>::ServerStream(std::unique_ptr<detail::RawCall> call) : call_(std::move(call)) {}
template <class T>
ServerStream<T>::ServerStream(ServerStream&&) noexcept = default;
template <class T>
ServerStream<T>& ServerStream<T>::operator=(ServerStream&&) noexcept = default;
template <class T>
ServerStream<T>::~ServerStream() = default;

template <class T>
Result<std::optional<T>, Status> ServerStream<T>::next() {
  if (const auto& failed = call_->failure()) return unexpected(*failed);
  auto received = call_->read();
  if (!received) {
    Status status = call_->finish();
    if (!status.ok()) return unexpected(std::move(status));
    return std::optional<T>{};
  }
  T message;
  if (auto failure = detail::decode(*received, message)) {
    call_->fail(*failure);
    return unexpected(std::move(*failure));
  }
  return std::optional<T>(std::move(message));
}

template <class T>
Result<std::vector<T>, Status> ServerStream<T>::collect() {
  std::vector<T> items;
  for (;;) {
    auto item = next();
    if (!item) return unexpected(std::move(item).error());
    if (!item->has_value()) return items;
    items.push_back(std::move(**item));
  }
}

template <class Req, class Resp>
ClientStream<Req, Resp>::ClientStream(std::unique_ptr<detail::RawCall> call) : call_(std::move(call)) {}
template <class Req, class Resp>
ClientStream<Req, Resp>::ClientStream(ClientStream&&) noexcept = default;
template <class Req, class Resp>
ClientStream<Req, Resp>& ClientStream<Req, Resp>::operator=(ClientStream&&) noexcept = default;
template <class Req, class Resp>
ClientStream<Req, Resp>::~ClientStream() = default;

template <class Req, class Resp>
bool ClientStream<Req, Resp>::write(const Req& message) {
  return call_->write(detail::Bytes::encode(message));
}

template <class Req, class Resp>
void ClientStream<Req, Resp>::cancel() {
  call_->cancel();
}

template <class Req, class Resp>
Result<Response<Resp>, Status> ClientStream<Req, Resp>::finish() {
  if (const auto& failed = call_->failure()) return unexpected(*failed);
  call_->writes_done();
  return detail::read_single<Resp>(*call_);
}

template <class Resp>
Result<Response<Resp>, Status> detail::read_single(RawCall& call) {
  Resp message;
  auto first = call.read();
  if (first) {
    if (auto failure = decode(*first, message)) {
      call.fail(*failure);
      return unexpected(std::move(*failure));
    }
    // Further messages are read and dropped; the trailers still decide.
    while (call.read()) {
    }
  }
  Status status = call.finish();
  if (!status.ok()) return unexpected(std::move(status));
  if (!first) return unexpected(make_status(StatusCode::Internal, "Missing response message."));
  return Response<Resp>{std::move(message), std::move(status.metadata)};
}

}  // namespace qvo::net
