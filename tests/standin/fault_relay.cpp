#include "tests/standin/fault_relay.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/client/proxy_forwarder.h"

namespace qvo::test {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Closing after this sends a reset instead of an orderly end.
void reset_on_close(int fd) {
  const linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

}  // namespace

FaultRelay::FaultRelay(std::uint16_t target_port) : target_port_(target_port) {
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (stop_fd_ < 0 || listen_fd_ < 0) fail("fault relay socket");
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    fail("fault relay listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

FaultRelay::~FaultRelay() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(stop_fd_, &one, sizeof one);
  acceptor_.join();
  for (auto& connection : connections_) connection.thread.join();
  ::close(listen_fd_);
  ::close(stop_fd_);
}

std::string FaultRelay::address() const { return "127.0.0.1:" + std::to_string(port_); }

void FaultRelay::refuse_next(std::size_t count) {
  std::lock_guard lock(mutex_);
  refuse_ = count;
}

std::size_t FaultRelay::accepted() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

void FaultRelay::cut() {
  std::list<Connection> current;
  {
    std::lock_guard lock(mutex_);
    current.splice(current.end(), connections_);
    for (auto& connection : current) {
      connection.cut = true;
      for (int fd : {connection.client_fd, connection.server_fd}) {
        if (fd < 0) continue;
        reset_on_close(fd);
        ::shutdown(fd, SHUT_RDWR);
      }
    }
  }
  for (auto& connection : current) connection.thread.join();
}

void FaultRelay::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    ++accepted_;
    if (refuse_ > 0) {
      --refuse_;
      reset_on_close(fd);
      ::close(fd);
      continue;
    }
    auto& connection = connections_.emplace_back();
    connection.client_fd = fd;
    connection.thread = std::thread([this, &connection] { serve(connection); });
  }
}

void FaultRelay::serve(Connection& connection) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in target = loopback(target_port_);
  bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
  {
    std::lock_guard lock(mutex_);
    connection.server_fd = fd;
    if (connection.cut && fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  if (connected) qvo::client::detail::relay(connection.client_fd, fd, stop_fd_);
  close_connection(connection);
}

void FaultRelay::close_connection(Connection& connection) {
  std::lock_guard lock(mutex_);
  if (connection.client_fd >= 0) ::close(connection.client_fd);
  if (connection.server_fd >= 0) ::close(connection.server_fd);
  connection.client_fd = connection.server_fd = -1;
}

}  // namespace qvo::test
