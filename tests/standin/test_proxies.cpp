#include "tests/standin/test_proxies.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace qvo::test {

// Accepts connections on an ephemeral port of 127.0.0.1 and runs the
// handler for each on its own thread. Stopping wakes every blocked thread by
// shutting its sockets down, then joins them all.
class LoopbackServer {
 public:
  using Handler = std::function<void(LoopbackServer&, int fd)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 64) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      const std::string error = std::strerror(errno);
      ::close(listen_fd_);
      throw std::runtime_error("listen: " + error);
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }
    ::shutdown(listen_fd_, SHUT_RDWR);
    acceptor_.join();
    for (auto& thread : threads_) thread.join();
    ::close(listen_fd_);
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }

  // Puts a socket under the server's watch; false (and closed) when the
  // server is stopping.
  bool track(int fd) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return false;
    }
    fds_.insert(fd);
    return true;
  }

  void close_tracked(int fd) {
    std::lock_guard lock(mutex_);
    fds_.erase(fd);
    ::close(fd);
  }

 private:
  void accept_loop() {
    while (true) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // shut down (or out of descriptors: the test fails on its own)
      }
      std::lock_guard lock(mutex_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      fds_.insert(fd);
      threads_.emplace_back([this, fd] {
        handler_(*this, fd);
        close_tracked(fd);
      });
    }
  }

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  bool stopping_ = false;
  std::set<int> fds_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

namespace {

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Appends exactly `size` bytes to `out`; false on end of stream or error.
bool read_exact(int fd, std::string& out, std::size_t size) {
  std::array<char, 512> buffer{};
  while (size > 0) {
    const ssize_t n = ::recv(fd, buffer.data(), std::min(size, buffer.size()), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out.append(buffer.data(), static_cast<std::size_t>(n));
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Appends bytes up to and including `terminator`, at most `limit` bytes.
bool read_until(int fd, std::string& out, std::string_view terminator, std::size_t limit) {
  const std::size_t start = out.size();
  while (out.size() - start < limit) {
    if (!read_exact(fd, out, 1)) return false;
    const std::string_view got = std::string_view(out).substr(start);
    if (got.size() >= terminator.size() && got.substr(got.size() - terminator.size()) == terminator) return true;
  }
  return false;
}

void relay(int a, int b) {
  std::array<pollfd, 2> polls = {pollfd{a, POLLIN, 0}, pollfd{b, POLLIN, 0}};
  std::array<bool, 2> open = {true, true};
  std::array<char, 16384> buffer{};
  while (open[0] || open[1]) {
    for (std::size_t i = 0; i < 2; ++i) polls[i].fd = open[i] ? (i == 0 ? a : b) : -1;
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < 2; ++i) {
      if (!open[i] || polls[i].revents == 0) continue;
      const int from = i == 0 ? a : b;
      const int to = i == 0 ? b : a;
      const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        open[i] = false;
        ::shutdown(to, SHUT_WR);
        if (n < 0) return;
        continue;
      }
      if (!send_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return;
    }
  }
}

struct Destination {
  int fd = -1;
  bool refused = false;  // something answered, but not there; else unreachable
};

// Loopback destinations only: IP literals in 127.0.0.0/8 or ::1, and the
// name "localhost" (taken as 127.0.0.1, never looked up).
Destination connect_destination(const std::string& host, std::uint16_t port) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  const std::string literal = host == "localhost" ? "127.0.0.1" : host;
  if (inet_pton(AF_INET, literal.c_str(), &v4->sin_addr) == 1) {
    if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127) return {};
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, literal.c_str(), &v6->sin6_addr) == 1) {
    if (!IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return {};
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof *v6;
  } else {
    return {};
  }
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    const bool refused = errno == ECONNREFUSED;
    ::close(fd);
    return {-1, refused};
  }
  return {fd, false};
}

std::uint16_t port_of(std::string_view two_bytes) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(two_bytes[0]) << 8 |
                                    static_cast<unsigned char>(two_bytes[1]));
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// ---- EchoServer ------------------------------------------------------------------

std::unique_ptr<EchoServer> EchoServer::start() {
  std::unique_ptr<EchoServer> echo(new EchoServer());
  echo->server_ = std::make_unique<LoopbackServer>([](LoopbackServer&, int fd) {
    std::array<char, 16384> buffer{};
    while (true) {
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      if (!send_all(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return;
    }
  });
  return echo;
}

EchoServer::~EchoServer() = default;

int EchoServer::port() const { return server_->port(); }

// ---- TestProxy -------------------------------------------------------------------

struct TestProxy::State {
  Options options;
  mutable std::mutex mutex;
  std::vector<std::string> handshakes;

  void record(std::string bytes) {
    std::lock_guard lock(mutex);
    handshakes.push_back(std::move(bytes));
  }

  // Connects to the destination and relays; `answer(destination)` is sent
  // first and tells whether to go on.
  void serve(LoopbackServer& server, int client, const std::string& host, std::uint16_t port,
             const std::function<bool(const Destination&)>& answer) {
    const Destination destination = connect_destination(host, port);
    if (destination.fd >= 0 && !server.track(destination.fd)) return;
    const bool go_on = answer(destination);
    if (destination.fd < 0) return;
    if (go_on) relay(client, destination.fd);
    server.close_tracked(destination.fd);
  }

  void http(LoopbackServer& server, int client) {
    std::string head;
    if (!read_until(client, head, "\r\n\r\n", 16384)) return;
    record(head);
    if (options.canned_answer) {
      send_all(client, *options.canned_answer);
      return;
    }
    if (options.required_authorization) {
      std::optional<std::string> given;
      std::size_t line = head.find("\r\n") + 2;
      while (line < head.size()) {
        const std::size_t end = head.find("\r\n", line);
        const std::string_view text = std::string_view(head).substr(line, end - line);
        const std::size_t colon = text.find(':');
        if (colon != std::string_view::npos && lower(text.substr(0, colon)) == "proxy-authorization") {
          std::string_view value = text.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
          given = std::string(value);
        }
        line = end + 2;
      }
      if (given != options.required_authorization) {
        send_all(client, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n");
        return;
      }
    }
    // "CONNECT host:port HTTP/1.1"
    const std::size_t first = head.find(' ');
    const std::size_t second = head.find(' ', first + 1);
    if (head.compare(0, first, "CONNECT") != 0 || second == std::string::npos) {
      send_all(client, "HTTP/1.1 400 Bad Request\r\n\r\n");
      return;
    }
    const std::string authority = head.substr(first + 1, second - first - 1);
    const std::size_t colon = authority.rfind(':');
    std::string host = authority.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    const int port = colon == std::string::npos ? 0 : std::atoi(authority.c_str() + colon + 1);
    serve(server, client, host, static_cast<std::uint16_t>(port), [&](const Destination& destination) {
      return send_all(client, destination.fd >= 0 ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                                  : "HTTP/1.1 502 Bad Gateway\r\n\r\n");
    });
  }

  void socks4(LoopbackServer& server, int client) {
    std::string bytes;
    if (!read_exact(client, bytes, 8) || !read_until(client, bytes, std::string_view("\0", 1), 256)) return;
    std::string host;
    const auto ip = reinterpret_cast<const unsigned char*>(bytes.data() + 4);
    if (ip[0] == 0 && ip[1] == 0 && ip[2] == 0 && ip[3] != 0) {
      const std::size_t start = bytes.size();
      if (!read_until(client, bytes, std::string_view("\0", 1), 256)) return;
      host = bytes.substr(start, bytes.size() - start - 1);
    } else {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, ip, text, sizeof text);
      host = text;
    }
    record(bytes);
    const std::uint16_t port = port_of(std::string_view(bytes).substr(2, 2));
    const auto reply = [&](bool granted) {
      std::string answer = {0, static_cast<char>(granted ? 90 : 91)};
      answer.append(bytes, 2, 6);
      return send_all(client, answer);
    };
    if (bytes[0] != 4 || bytes[1] != 1) {
      reply(false);
      return;
    }
    serve(server, client, host, port, [&](const Destination& destination) { return reply(destination.fd >= 0); });
  }

  void socks5(LoopbackServer& server, int client) {
    std::string bytes;
    if (!read_exact(client, bytes, 2) || !read_exact(client, bytes, static_cast<unsigned char>(bytes[1]))) return;
    const bool with_login = options.user.has_value();
    const char wanted = with_login ? '\x02' : '\x00';
    if (bytes[0] != 5 || bytes.find(wanted, 2) == std::string::npos) {
      record(bytes);
      send_all(client, std::string{5, '\xff'});
      return;
    }
    if (!send_all(client, std::string{5, wanted})) return;
    if (with_login) {
      const std::size_t start = bytes.size();
      if (!read_exact(client, bytes, 2)) return;
      const std::size_t user_length = static_cast<unsigned char>(bytes[start + 1]);
      if (!read_exact(client, bytes, user_length) || !read_exact(client, bytes, 1)) return;
      const std::size_t password_length = static_cast<unsigned char>(bytes.back());
      if (!read_exact(client, bytes, password_length)) return;
      const std::string user = bytes.substr(start + 2, user_length);
      const std::string password = bytes.substr(bytes.size() - password_length);
      if (user != *options.user || password != options.password.value_or("")) {
        record(bytes);
        send_all(client, std::string{1, 1});
        return;
      }
      if (!send_all(client, std::string{1, 0})) return;
    }
    const std::size_t request = bytes.size();
    if (!read_exact(client, bytes, 4)) return;
    std::string host;
    switch (bytes[request + 3]) {
      case 1:
      case 4: {
        const bool v4 = bytes[request + 3] == 1;
        if (!read_exact(client, bytes, v4 ? 4 : 16)) return;
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(v4 ? AF_INET : AF_INET6, bytes.data() + request + 4, text, sizeof text);
        host = text;
        break;
      }
      case 3: {
        if (!read_exact(client, bytes, 1)) return;
        const std::size_t length = static_cast<unsigned char>(bytes.back());
        if (!read_exact(client, bytes, length)) return;
        host = bytes.substr(bytes.size() - length);
        break;
      }
      default:
        record(bytes);
        send_all(client, std::string{5, 8, 0, 1, 0, 0, 0, 0, 0, 0});
        return;
    }
    if (!read_exact(client, bytes, 2)) return;
    record(bytes);
    const std::uint16_t port = port_of(std::string_view(bytes).substr(bytes.size() - 2));
    if (bytes[request + 1] != 1) {
      send_all(client, std::string{5, 7, 0, 1, 0, 0, 0, 0, 0, 0});
      return;
    }
    serve(server, client, host, port, [&](const Destination& destination) {
      const char code = destination.fd >= 0 ? 0 : destination.refused ? 5 : 4;
      // Bound address 127.0.0.1:0.
      return send_all(client, std::string{5, code, 0, 1, 127, 0, 0, 1, 0, 0});
    });
  }
};

std::unique_ptr<TestProxy> TestProxy::start(Options options) {
  std::unique_ptr<TestProxy> proxy(new TestProxy());
  proxy->state_ = std::make_shared<State>();
  proxy->state_->options = std::move(options);
  State* state = proxy->state_.get();
  proxy->server_ = std::make_unique<LoopbackServer>([state](LoopbackServer& server, int fd) {
    switch (state->options.kind) {
      case Kind::HttpConnect:
        state->http(server, fd);
        break;
      case Kind::Socks4:
        state->socks4(server, fd);
        break;
      case Kind::Socks5:
        state->socks5(server, fd);
        break;
    }
  });
  return proxy;
}

TestProxy::~TestProxy() { server_.reset(); }

int TestProxy::port() const { return server_->port(); }

std::vector<std::string> TestProxy::handshakes() const {
  std::lock_guard lock(state_->mutex);
  return state_->handshakes;
}

}  // namespace qvo::test
