// Proxies and an echo server on 127.0.0.1 for the tests: an HTTP CONNECT
// proxy, a SOCKS4a proxy and a SOCKS5 proxy. Each records the hand-shake
// bytes every connection sent, then connects to the requested destination
// and relays bytes both ways. Destinations are resolved by the proxy and
// must be loopback addresses; anything else is refused as unreachable.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvo::test {

class LoopbackServer;

// Sends back every byte it receives, on each connection.
class EchoServer {
 public:
  static std::unique_ptr<EchoServer> start();
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  int port() const;

 private:
  EchoServer() = default;
  std::unique_ptr<LoopbackServer> server_;
};

class TestProxy {
 public:
  enum class Kind { HttpConnect, Socks4, Socks5 };

  struct Options {
    Kind kind = Kind::HttpConnect;
    // HttpConnect: a request without exactly this "Proxy-Authorization"
    // value is answered "HTTP/1.1 407 Proxy Authentication Required".
    std::optional<std::string> required_authorization;
    // HttpConnect: sent instead of the proxy's own answer once the request
    // head has been read; then the connection is closed.
    std::optional<std::string> canned_answer;
    // Socks5: only user name / password authentication with these is
    // accepted; without, only "no authentication".
    std::optional<std::string> user;
    std::optional<std::string> password;
  };

  static std::unique_ptr<TestProxy> start(Options options);
  static std::unique_ptr<TestProxy> start(Kind kind) { return start(Options{kind, {}, {}, {}, {}}); }
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  int port() const;
  // The bytes of each hand-shake, in the order the hand-shakes ended: for
  // HTTP the request head, for SOCKS every byte the client sent before the
  // proxy's final answer. Recorded before that answer is sent, so it is in
  // place when the client's hand-shake returns.
  std::vector<std::string> handshakes() const;

 private:
  struct State;
  TestProxy() = default;
  std::shared_ptr<State> state_;
  std::unique_ptr<LoopbackServer> server_;
};

}  // namespace qvo::test
