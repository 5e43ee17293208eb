// The local end of a proxied channel. gRPC can only reach a proxy as an
// HTTP CONNECT proxy with Basic credentials; the client needs CONNECT with
// any "Proxy-Authorization" value, SOCKS4a and SOCKS5. So the channel
// connects to a private listening socket on 127.0.0.1 instead, and for every
// connection gRPC opens there the forwarder connects to the proxy, opens the
// tunnel to the server and then copies bytes both ways. TLS still runs end
// to end between gRPC and the server; the forwarder sees only its bytes.
//
// The forwarder's threads (one accepting, one per relayed connection) exist
// only while a proxied channel exists: they live exactly as long as the
// forwarder, which lives as long as its channel.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/base/error_report.h"
#include "core/client/proxy.h"

namespace qvo::client {

class ProxyForwarder {
 public:
  // Opens the tunnel on `fd`, a socket connected to the proxy (open_tunnel
  // in production; tests put a pass-through in its place).
  using TunnelOpener =
      std::function<Outcome<Ok>(int fd, const Proxy& proxy, const std::string& host, std::uint16_t port)>;

  // Listens on an ephemeral port of 127.0.0.1. Fails before any network
  // activity when proxy_address() refuses the proxy, or when no local
  // socket can be made.
  static Outcome<std::shared_ptr<ProxyForwarder>> start(Proxy proxy, std::string host, std::uint16_t port,
                                                        TunnelOpener opener);

  // Stops accepting, ends every relayed connection and joins the threads.
  ~ProxyForwarder();
  ProxyForwarder(const ProxyForwarder&) = delete;
  ProxyForwarder& operator=(const ProxyForwarder&) = delete;

  std::uint16_t port() const { return local_port_; }

  // Why the latest connection failed before its tunnel was open (reaching
  // the proxy, or the proxy's hand-shake); empty once a tunnel opened.
  std::optional<ErrorReport> last_failure() const;

 private:
  struct Connection {
    std::thread thread;
    int local_fd = -1;
    int remote_fd = -1;
    bool done = false;
  };

  ProxyForwarder(Proxy proxy, std::string host, std::uint16_t port, TunnelOpener opener, std::string proxy_host,
                 std::uint16_t proxy_port);

  void accept_loop();
  void serve(Connection& connection);
  Outcome<int> connect_to_proxy();
  void close_connection(Connection& connection);
  void reap_finished();

  const Proxy proxy_;
  const std::string host_;
  const std::uint16_t port_;
  const TunnelOpener opener_;
  const std::string proxy_host_;
  const std::uint16_t proxy_port_;

  int listen_fd_ = -1;
  int stop_fd_ = -1;  // readable once the forwarder stops
  std::uint16_t local_port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::list<Connection> connections_;
  std::optional<ErrorReport> last_failure_;
};

namespace detail {

// Copies bytes both ways between two connected sockets until both
// directions have ended (an end of stream is passed on as a half-close),
// either socket fails, or `stop_fd` becomes readable. Leaves the sockets
// open; switches them to non-blocking mode.
void relay(int a, int b, int stop_fd);

// The operating system's text for an error number: "Connection refused
// (os error 111)".
std::string os_error_text(int error);

}  // namespace detail

}  // namespace qvo::client
