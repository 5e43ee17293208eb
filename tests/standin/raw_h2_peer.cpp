#include "tests/standin/raw_h2_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nghttp2/nghttp2.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace qvo::test {
namespace {

[[noreturn]] void fail(const std::string& what) { throw_openssl_error("raw HTTP/2 peer: " + what); }

// The server side of TLS with the test PKI, offering only "h2".
SSL_CTX* make_tls_context(const Pki& pki) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) fail("SSL_CTX_new");
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  const auto load = [&](const std::string& pem, bool key) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    bool ok = false;
    if (key) {
      EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
      ok = k != nullptr && SSL_CTX_use_PrivateKey(ctx, k) == 1;
      EVP_PKEY_free(k);
    } else {
      X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
      ok = cert != nullptr && SSL_CTX_use_certificate(ctx, cert) == 1;
      X509_free(cert);
    }
    BIO_free(bio);
    if (!ok) fail(key ? "server key" : "server certificate");
  };
  load(pki.server_cert_pem, false);
  load(pki.server_key_pem, true);
  SSL_CTX_set_alpn_select_cb(
      ctx,
      [](SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in, unsigned int inlen, void*) {
        for (unsigned int i = 0; i < inlen; i += 1u + in[i]) {
          if (in[i] == 2 && i + 3 <= inlen && std::memcmp(in + i + 1, "h2", 2) == 0) {
            *out = in + i + 1;
            *outlen = 2;
            return SSL_TLSEXT_ERR_OK;
          }
        }
        return SSL_TLSEXT_ERR_ALERT_FATAL;
      },
      nullptr);
  return ctx;
}

}  // namespace

struct RawH2Peer::Impl {
  SSL_CTX* tls = nullptr;
  int listen_fd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  mutable std::mutex mutex;
  std::map<std::string, Handler> handlers;
  std::map<std::string, std::size_t> counts;
  std::vector<Request> recorded;
  struct Served {
    std::thread thread;
    int fd = -1;
  };
  std::list<Served> connections;

  ~Impl() {
    stopping = true;
    if (listen_fd >= 0) ::shutdown(listen_fd, SHUT_RDWR);
    if (acceptor.joinable()) acceptor.join();
    if (listen_fd >= 0) ::close(listen_fd);
    std::list<Served> served;
    {
      std::lock_guard lock(mutex);
      for (auto& c : connections) ::shutdown(c.fd, SHUT_RDWR);
      served.swap(connections);
    }
    for (auto& c : served) {
      if (c.thread.joinable()) c.thread.join();
    }
    SSL_CTX_free(tls);
  }

  void accept_loop() {
    for (;;) {
      const int fd = ::accept(listen_fd, nullptr, nullptr);
      if (fd < 0) {
        if (stopping) return;
        continue;
      }
      std::lock_guard lock(mutex);
      if (stopping) {
        ::close(fd);
        return;
      }
      auto& served = connections.emplace_back();
      served.fd = fd;
      served.thread = std::thread([this, fd] { serve(fd); });
    }
  }

  // Records a finished request and asks its path's handler for the answer.
  Answer answer_for(Request request) {
    Handler handler;
    {
      std::lock_guard lock(mutex);
      request.number = counts[request.path]++;
      recorded.push_back(request);
      if (auto it = handlers.find(request.path); it != handlers.end()) handler = it->second;
    }
    if (!handler) return {Headers{{{":status", "404"}}, true}};
    try {
      return handler(request);
    } catch (const std::exception& e) {
      return {trailers_only(13, e.what())};
    }
  }

  void serve(int fd);
};

namespace {

// One connection: TLS, then the HTTP/2 session driven by hand.
class Connection {
 public:
  using Answerer = std::function<RawH2Peer::Answer(RawH2Peer::Request)>;

  Connection(Answerer answerer, const std::atomic<bool>& stopping, SSL* ssl, int fd)
      : answerer_(std::move(answerer)), stopping_(stopping), ssl_(ssl), fd_(fd) {
    nghttp2_session_callbacks* callbacks = nullptr;
    nghttp2_session_callbacks_new(&callbacks);
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &Connection::on_begin_headers);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, &Connection::on_header);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &Connection::on_data_chunk);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &Connection::on_frame);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &Connection::on_stream_close);
    nghttp2_session_server_new(&session_, callbacks, this);
    nghttp2_session_callbacks_del(callbacks);
    const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, 100}};
    nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, 1);
  }
  ~Connection() { nghttp2_session_del(session_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void run() {
    for (;;) {
      bool progressed = true;
      while (progressed && !closing_) {
        progressed = advance();
        if (!send()) return;
      }
      if (closing_) return;
      if (nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0) return;
      if (SSL_pending(ssl_) == 0) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (stopping_) return;
        if (ready <= 0) continue;
      }
      char buffer[16384];
      const int n = SSL_read(ssl_, buffer, sizeof buffer);
      if (n <= 0) return;
      if (nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(buffer),
                                   static_cast<std::size_t>(n)) < 0) {
        return;
      }
    }
  }

 private:
  struct Stream {
    RawH2Peer::Request request;
    bool answering = false;
    RawH2Peer::Answer steps;
    std::size_t next = 0;
    // DATA being sent: its bytes, how many went out, whether more steps
    // follow it.
    std::string data;
    std::size_t data_sent = 0;
    bool data_pending = false;
    bool data_last = false;
  };

  static Connection& self(void* user) { return *static_cast<Connection*>(user); }

  static int on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
      self(user).streams_[frame->hd.stream_id];
    }
    return 0;
  }

  static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t namelen,
                       const std::uint8_t* value, std::size_t valuelen, std::uint8_t, void* user) {
    auto it = self(user).streams_.find(frame->hd.stream_id);
    if (it == self(user).streams_.end()) return 0;
    std::string n(reinterpret_cast<const char*>(name), namelen);
    std::string v(reinterpret_cast<const char*>(value), valuelen);
    if (n == ":path") {
      it->second.request.path = std::move(v);
    } else if (n.empty() || n[0] != ':') {
      it->second.request.headers.emplace_back(std::move(n), std::move(v));
    }
    return 0;
  }

  static int on_data_chunk(nghttp2_session*, std::uint8_t, std::int32_t stream_id, const std::uint8_t* data,
                           std::size_t len, void* user) {
    auto it = self(user).streams_.find(stream_id);
    if (it != self(user).streams_.end()) it->second.request.body.append(reinterpret_cast<const char*>(data), len);
    return 0;
  }

  static int on_frame(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    if ((frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) ||
        (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) == 0) {
      return 0;
    }
    auto it = self(user).streams_.find(frame->hd.stream_id);
    if (it == self(user).streams_.end() || it->second.answering) return 0;
    it->second.answering = true;
    it->second.steps = self(user).answerer_(it->second.request);
    return 0;
  }

  static int on_stream_close(nghttp2_session*, std::int32_t stream_id, std::uint32_t, void* user) {
    self(user).streams_.erase(stream_id);
    return 0;
  }

  static ssize_t read_data(nghttp2_session*, std::int32_t stream_id, std::uint8_t* buf, std::size_t length,
                           std::uint32_t* flags, nghttp2_data_source*, void* user) {
    auto it = self(user).streams_.find(stream_id);
    if (it == self(user).streams_.end()) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
    Stream& s = it->second;
    const std::size_t n = std::min(length, s.data.size() - s.data_sent);
    std::memcpy(buf, s.data.data() + s.data_sent, n);
    s.data_sent += n;
    if (s.data_sent == s.data.size()) {
      *flags |= NGHTTP2_DATA_FLAG_EOF;
      if (!s.data_last) *flags |= NGHTTP2_DATA_FLAG_NO_END_STREAM;
      s.data_pending = false;
    }
    return static_cast<ssize_t>(n);
  }

  static std::vector<nghttp2_nv> name_values(const qvo::net::Metadata& fields) {
    std::vector<nghttp2_nv> out;
    for (const auto& [name, value] : fields) {
      out.push_back(nghttp2_nv{reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
                               reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(),
                               value.size(), NGHTTP2_NV_FLAG_NONE});
    }
    return out;
  }

  // Submits the steps of every answering stream up to the next one that has
  // to wait (DATA not yet sent out). True when anything was submitted.
  bool advance() {
    bool progressed = false;
    std::vector<std::int32_t> ids;
    for (const auto& [id, s] : streams_) ids.push_back(id);
    for (const std::int32_t id : ids) {
      for (;;) {
        auto it = streams_.find(id);
        if (it == streams_.end()) break;
        Stream& s = it->second;
        if (!s.answering || s.data_pending || s.next >= s.steps.size()) break;
        const RawH2Peer::Step step = s.steps[s.next++];
        const bool last = s.next == s.steps.size();
        progressed = true;
        if (const auto* headers = std::get_if<RawH2Peer::Headers>(&step)) {
          const auto nva = name_values(headers->fields);
          nghttp2_submit_headers(session_, headers->end_stream ? NGHTTP2_FLAG_END_STREAM : NGHTTP2_FLAG_NONE, id,
                                 nullptr, nva.data(), nva.size(), nullptr);
        } else if (const auto* data = std::get_if<RawH2Peer::Data>(&step)) {
          s.data = data->bytes;
          s.data_sent = 0;
          s.data_pending = true;
          s.data_last = last;
          nghttp2_data_provider provider{};
          provider.read_callback = &Connection::read_data;
          nghttp2_submit_data(session_, last ? NGHTTP2_FLAG_END_STREAM : NGHTTP2_FLAG_NONE, id, &provider);
        } else if (const auto* reset = std::get_if<RawH2Peer::Reset>(&step)) {
          nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, reset->error_code);
        } else {
          closing_ = true;
          return true;
        }
      }
    }
    return progressed;
  }

  bool send() {
    for (;;) {
      const std::uint8_t* data = nullptr;
      const ssize_t n = nghttp2_session_mem_send(session_, &data);
      if (n < 0) return false;
      if (n == 0) return true;
      if (SSL_write(ssl_, data, static_cast<int>(n)) <= 0) return false;
    }
  }

  Answerer answerer_;
  const std::atomic<bool>& stopping_;
  SSL* ssl_;
  int fd_;
  nghttp2_session* session_ = nullptr;
  std::map<std::int32_t, Stream> streams_;
  bool closing_ = false;
};

}  // namespace

void RawH2Peer::Impl::serve(int fd) {
  // Writing to a connection the client closed must fail, not end the
  // process: SIGPIPE is blocked on this thread (and dropped with it).
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  SSL* ssl = SSL_new(tls);
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    Connection connection([this](Request request) { return answer_for(std::move(request)); }, stopping, ssl, fd);
    connection.run();
  }
  SSL_free(ssl);
  // A hard close: the client sees the connection end, nothing more.
  ::shutdown(fd, SHUT_RDWR);
  std::lock_guard lock(mutex);
  ::close(fd);
  for (auto& c : connections) {
    if (c.fd == fd) c.fd = -1;
  }
}

RawH2Peer::RawH2Peer() : impl_(std::make_unique<Impl>()) {}
RawH2Peer::~RawH2Peer() = default;

std::unique_ptr<RawH2Peer> RawH2Peer::start(const Pki& pki) {
  std::unique_ptr<RawH2Peer> peer(new RawH2Peer());
  Impl& impl = *peer->impl_;
  impl.tls = make_tls_context(pki);
  impl.listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl.listen_fd < 0) fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(impl.listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(impl.listen_fd, 64) != 0 ||
      ::getsockname(impl.listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    fail("listening socket");
  }
  impl.port = ntohs(address.sin_port);
  impl.acceptor = std::thread([&impl] { impl.accept_loop(); });
  return peer;
}

int RawH2Peer::port() const { return impl_->port; }
std::string RawH2Peer::address() const { return "127.0.0.1:" + std::to_string(impl_->port); }

void RawH2Peer::handle(std::string path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handlers[std::move(path)] = std::move(handler);
}

void RawH2Peer::script(std::string path, Answer answer) {
  handle(std::move(path), [answer = std::move(answer)](const Request&) { return answer; });
}

std::vector<RawH2Peer::Request> RawH2Peer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

void RawH2Peer::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
  impl_->counts.clear();
}

std::string RawH2Peer::frame(std::string_view message, bool compressed) {
  std::string out;
  out.reserve(message.size() + 5);
  out.push_back(compressed ? '\x01' : '\x00');
  const auto n = static_cast<std::uint32_t>(message.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
  out.append(message);
  return out;
}

RawH2Peer::Headers RawH2Peer::grpc_head(qvo::net::Metadata extra, bool end_stream) {
  qvo::net::Metadata fields = {{":status", "200"}, {"content-type", "application/grpc"}};
  fields.insert(fields.end(), extra.begin(), extra.end());
  return Headers{std::move(fields), end_stream};
}

RawH2Peer::Headers RawH2Peer::grpc_trailers(int code, std::string message, qvo::net::Metadata extra) {
  qvo::net::Metadata fields = {{"grpc-status", std::to_string(code)}};
  if (!message.empty()) fields.emplace_back("grpc-message", std::move(message));
  fields.insert(fields.end(), extra.begin(), extra.end());
  return Headers{std::move(fields), true};
}

RawH2Peer::Headers RawH2Peer::trailers_only(int code, std::string message, qvo::net::Metadata extra) {
  Headers trailers = grpc_trailers(code, std::move(message), std::move(extra));
  Headers head = grpc_head(std::move(trailers.fields), true);
  return head;
}

RawH2Peer::Answer RawH2Peer::ok_answer(std::string_view message, qvo::net::Metadata head) {
  return {grpc_head(std::move(head)), Data{frame(message)}, grpc_trailers(0)};
}

}  // namespace qvo::test
