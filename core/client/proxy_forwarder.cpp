#include "core/client/proxy_forwarder.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace qvo::client {
namespace {

void set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

void set_no_delay(int fd) {
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Waits until `fd` has one of `events` or the stop descriptor is readable;
// false when stopped.
bool wait_for(int fd, short events, int stop_fd) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

struct AddrInfoDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

namespace detail {

std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

void relay(int a, int b, int stop_fd) {
  constexpr std::size_t kBufferBytes = 64 * 1024;
  struct Direction {
    int from;
    int to;
    std::vector<char> buffer = std::vector<char>(kBufferBytes);
    std::size_t begin = 0;
    std::size_t end = 0;
    bool eof = false;     // `from` ended its stream
    bool closed = false;  // ... and that end was passed on to `to`
  };
  set_blocking(a, false);
  set_blocking(b, false);
  Direction directions[2] = {{a, b}, {b, a}};

  for (;;) {
    if (directions[0].closed && directions[1].closed) return;
    pollfd fds[3] = {{a, 0, 0}, {b, 0, 0}, {stop_fd, POLLIN, 0}};
    const auto slot = [&](int fd) -> pollfd& { return fd == a ? fds[0] : fds[1]; };
    for (const auto& d : directions) {
      if (!d.eof && d.end < d.buffer.size()) slot(d.from).events |= POLLIN;
      if (d.begin < d.end) slot(d.to).events |= POLLOUT;
    }
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents != 0) return;
    if (((fds[0].revents | fds[1].revents) & (POLLERR | POLLNVAL)) != 0) return;

    bool progress = false;
    for (auto& d : directions) {
      const short from_events = slot(d.from).revents;
      const short to_events = slot(d.to).revents;
      if (!d.eof && d.end < d.buffer.size() && (from_events & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = ::recv(d.from, d.buffer.data() + d.end, d.buffer.size() - d.end, 0);
        if (n > 0) {
          d.end += static_cast<std::size_t>(n);
          progress = true;
        } else if (n == 0) {
          d.eof = true;
          progress = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          return;
        }
      }
      if (d.begin < d.end && (to_events & (POLLOUT | POLLHUP)) != 0) {
        const ssize_t n = ::send(d.to, d.buffer.data() + d.begin, d.end - d.begin, MSG_NOSIGNAL);
        if (n > 0) {
          d.begin += static_cast<std::size_t>(n);
          if (d.begin == d.end) d.begin = d.end = 0;
          progress = true;
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          return;
        }
      }
      if (d.eof && d.begin == d.end && !d.closed) {
        ::shutdown(d.to, SHUT_WR);
        d.closed = true;
        progress = true;
      }
    }
    // A hang-up that none of the directions can act on would wake poll
    // forever: the connection is over.
    if (!progress && ((fds[0].revents | fds[1].revents) & POLLHUP) != 0) return;
  }
}

}  // namespace detail

ProxyForwarder::ProxyForwarder(Proxy proxy, std::string host, std::uint16_t port, TunnelOpener opener,
                               std::string proxy_host, std::uint16_t proxy_port)
    : proxy_(std::move(proxy)),
      host_(std::move(host)),
      port_(port),
      opener_(std::move(opener)),
      proxy_host_(std::move(proxy_host)),
      proxy_port_(proxy_port) {}

Outcome<std::shared_ptr<ProxyForwarder>> ProxyForwarder::start(Proxy proxy, std::string host, std::uint16_t port,
                                                               TunnelOpener opener) {
  auto target = proxy_address(proxy);
  if (!target) return unexpected(std::move(target).error());
  std::shared_ptr<ProxyForwarder> forwarder(new ProxyForwarder(
      std::move(proxy), std::move(host), port, std::move(opener), std::move(target->host), target->port));
  const auto local_failure = [](int error) {
    return unexpected(ErrorReport(detail::os_error_text(error)).context("could not open the local proxy socket"));
  };
  forwarder->stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (forwarder->stop_fd_ < 0) return local_failure(errno);
  forwarder->listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (forwarder->listen_fd_ < 0) return local_failure(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(forwarder->listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(forwarder->listen_fd_, 16) != 0 ||
      ::getsockname(forwarder->listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return local_failure(errno);
  }
  forwarder->local_port_ = ntohs(address.sin_port);
  forwarder->acceptor_ = std::thread([self = forwarder.get()] { self->accept_loop(); });
  return forwarder;
}

ProxyForwarder::~ProxyForwarder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (stop_fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_fd_, &one, sizeof one);
  }
  if (acceptor_.joinable()) acceptor_.join();
  {
    // A connection may be inside the tunnel hand-shake, blocked on the
    // proxy's socket: shutting the sockets down wakes it.
    std::lock_guard lock(mutex_);
    for (auto& connection : connections_) {
      if (connection.local_fd >= 0) ::shutdown(connection.local_fd, SHUT_RDWR);
      if (connection.remote_fd >= 0) ::shutdown(connection.remote_fd, SHUT_RDWR);
    }
  }
  // No new connection can appear now that the acceptor is gone.
  for (auto& connection : connections_) {
    if (connection.thread.joinable()) connection.thread.join();
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

std::optional<ErrorReport> ProxyForwarder::last_failure() const {
  std::lock_guard lock(mutex_);
  return last_failure_;
}

void ProxyForwarder::accept_loop() {
  for (;;) {
    if (!wait_for(listen_fd_, POLLIN, stop_fd_)) return;
    reap_finished();
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The pending connection stays in the queue and poll would report
        // it again at once: give the process a moment to free resources.
        pollfd stop{stop_fd_, POLLIN, 0};
        if (::poll(&stop, 1, 100) > 0) return;
      }
      continue;
    }
    set_no_delay(fd);
    std::lock_guard lock(mutex_);
    auto& connection = connections_.emplace_back();
    connection.local_fd = fd;
    try {
      connection.thread = std::thread([this, &connection] { serve(connection); });
    } catch (const std::system_error&) {
      ::close(fd);
      connections_.pop_back();
    }
  }
}

void ProxyForwarder::reap_finished() {
  std::list<Connection> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      const auto current = it++;
      if (current->done) finished.splice(finished.end(), connections_, current);
    }
  }
  for (auto& connection : finished) {
    if (connection.thread.joinable()) connection.thread.join();
  }
}

void ProxyForwarder::serve(Connection& connection) {
  const auto remember = [this](ErrorReport failure) {
    std::lock_guard lock(mutex_);
    if (!stopping_) last_failure_ = std::move(failure);
  };
  try {
    auto remote = connect_to_proxy();
    if (!remote) {
      remember(std::move(remote).error());
    } else {
      {
        // Registered under the lock so that a stopping forwarder either
        // shuts this socket down or this thread sees that it stops.
        std::lock_guard lock(mutex_);
        connection.remote_fd = *remote;
        if (stopping_) ::shutdown(*remote, SHUT_RDWR);
      }
      auto opened = opener_(*remote, proxy_, host_, port_);
      if (!opened) {
        remember(std::move(opened).error());
      } else {
        {
          std::lock_guard lock(mutex_);
          last_failure_.reset();
        }
        detail::relay(connection.local_fd, connection.remote_fd, stop_fd_);
      }
    }
  } catch (const std::exception& e) {
    remember(ErrorReport(e.what()));
  } catch (...) {
    remember(ErrorReport("proxy connection failed"));
  }
  close_connection(connection);
}

void ProxyForwarder::close_connection(Connection& connection) {
  std::lock_guard lock(mutex_);
  if (connection.local_fd >= 0) ::close(connection.local_fd);
  if (connection.remote_fd >= 0) ::close(connection.remote_fd);
  connection.local_fd = connection.remote_fd = -1;
  connection.done = true;
}

Outcome<int> ProxyForwarder::connect_to_proxy() {
  const auto failure = [this](ErrorReport cause) {
    return unexpected(proxy_connection_failed(proxy_, std::move(cause)));
  };
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(proxy_port_);
  if (const int rc = ::getaddrinfo(proxy_host_.c_str(), service.c_str(), &hints, &found); rc != 0) {
    return failure(ErrorReport(::gai_strerror(rc)).context("dns error"));
  }
  const std::unique_ptr<addrinfo, AddrInfoDeleter> list(found);
  int last_error = ECONNREFUSED;
  for (const addrinfo* candidate = list.get(); candidate != nullptr; candidate = candidate->ai_next) {
    const int fd = ::socket(candidate->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    int error = 0;
    if (::connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        // No connect time-out: the operating system decides when to give
        // up, but a stopping forwarder does not wait for it.
        if (!wait_for(fd, POLLOUT, stop_fd_)) {
          ::close(fd);
          return unexpected(ErrorReport("the proxy connection was closed"));
        }
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
    if (error == 0) {
      set_blocking(fd, true);
      set_no_delay(fd);
      return fd;
    }
    last_error = error;
    ::close(fd);
  }
  return failure(ErrorReport(detail::os_error_text(last_error)).context("tcp connect error"));
}

}  // namespace qvo::client
