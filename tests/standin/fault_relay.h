// A TCP relay on 127.0.0.1 in front of a server, for tests that need the
// connection to break: cut() ends every connection it carries at once, and
// refuse_next(n) closes the next n connections as soon as they arrive. A
// client connects to the relay's address instead of the server's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace qvo::test {

class FaultRelay {
 public:
  // Relays connections to 127.0.0.1:`target_port`.
  explicit FaultRelay(std::uint16_t target_port);
  ~FaultRelay();
  FaultRelay(const FaultRelay&) = delete;
  FaultRelay& operator=(const FaultRelay&) = delete;

  std::uint16_t port() const { return port_; }
  std::string address() const;  // "127.0.0.1:<port>"

  // Resets every current connection on both sides and returns once they
  // are closed.
  void cut();
  // The next `count` connections are reset on arrival, without reaching
  // the server.
  void refuse_next(std::size_t count);
  // Connections accepted so far, refused ones included.
  std::size_t accepted() const;

 private:
  struct Connection {
    std::thread thread;
    int client_fd = -1;
    int server_fd = -1;
    bool cut = false;
  };

  void accept_loop();
  void serve(Connection& connection);
  void close_connection(Connection& connection);

  std::uint16_t target_port_;
  std::uint16_t port_ = 0;
  int listen_fd_ = -1;
  int stop_fd_ = -1;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::list<Connection> connections_;
  std::size_t refuse_ = 0;
  std::size_t accepted_ = 0;
};

}  // namespace qvo::test
