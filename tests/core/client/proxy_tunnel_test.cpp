// The proxy hand-shakes against the loopback test proxies: the exact bytes
// each proxy receives, a round trip through every opened tunnel, and the
// failure texts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/client/proxy.h"
#include "tests/standin/test_proxies.h"

namespace qvo::client {
namespace {

using test::EchoServer;
using test::TestProxy;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

int connect_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "connect: " << std::strerror(errno);
  }
  return fd;
}

// A port of 127.0.0.1 that refuses connections: bound, never listening.
class ClosedPort {
 public:
  ClosedPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(socket_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
  }
  std::uint16_t port() const { return port_; }

 private:
  Socket socket_;
  std::uint16_t port_ = 0;
};

std::string proxy_url(const char* scheme, const TestProxy& proxy) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(proxy.port()) + "/";
}

// Opens the tunnel as the channel does: the proxy's address from its URL,
// a TCP connection to it, the hand-shake.
Outcome<Ok> open_through(const Socket& socket, const Proxy& proxy, const std::string& host, std::uint16_t port) {
  return open_tunnel(socket.fd(), proxy, host, port);
}

Socket connect_to_proxy(const Proxy& proxy) {
  auto address = proxy_address(proxy);
  EXPECT_TRUE(address.has_value());
  EXPECT_EQ(address->host, "127.0.0.1");
  return Socket(connect_loopback(address->port));
}

void expect_round_trip(const Socket& socket) {
  std::string sent(16384, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + 3);
  ASSERT_EQ(::send(socket.fd(), sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
  std::string received;
  char buffer[4096];
  while (received.size() < sent.size()) {
    const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0) << "tunnel closed after " << received.size() << " bytes";
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, sent);
}

std::string port_bytes(std::uint16_t port) { return {static_cast<char>(port >> 8), static_cast<char>(port & 0xff)}; }

struct HandshakeCase {
  const char* name;
  TestProxy::Options options;
  const char* scheme;
  std::optional<std::string> tunnel_auth;
  std::optional<SocksAuth> socks_auth;
  std::string host;
  // The bytes the proxy must see, for the echo server's port.
  std::function<std::string(std::uint16_t)> expected;
};

Proxy::Kind kind_of(TestProxy::Kind kind) {
  switch (kind) {
    case TestProxy::Kind::HttpConnect:
      return Proxy::Kind::Tunnel;
    case TestProxy::Kind::Socks4:
      return Proxy::Kind::SocksV4;
    case TestProxy::Kind::Socks5:
      return Proxy::Kind::SocksV5;
  }
  return Proxy::Kind::Tunnel;
}

TEST(ProxyTunnel, EachProxySeesExactlyItsHandshakeAndRelays) {
  using namespace std::string_literals;
  const std::vector<HandshakeCase> cases = {
      {"HTTP CONNECT",
       {TestProxy::Kind::HttpConnect, {}, {}, {}, {}},
       "http",
       {},
       {},
       "127.0.0.1",
       [](std::uint16_t port) {
         const std::string target = "127.0.0.1:" + std::to_string(port);
         return "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
       }},
      {"HTTP CONNECT with Proxy-Authorization",
       {TestProxy::Kind::HttpConnect, "Basic dXNlcjpwdw==", {}, {}, {}},
       "http",
       "Basic dXNlcjpwdw==",
       {},
       "localhost",
       [](std::uint16_t port) {
         const std::string target = "localhost:" + std::to_string(port);
         return "CONNECT " + target + " HTTP/1.1\r\nHost: " + target +
                "\r\nProxy-Authorization: Basic dXNlcjpwdw==\r\n\r\n";
       }},
      {"SOCKS4a with a host name",
       {TestProxy::Kind::Socks4, {}, {}, {}, {}},
       "socks4a",
       {},
       {},
       "localhost",
       [](std::uint16_t port) { return "\x04\x01"s + port_bytes(port) + "\0\0\0\x01\0localhost\0"s; }},
      {"SOCKS4 with an address",
       {TestProxy::Kind::Socks4, {}, {}, {}, {}},
       "socks4",
       {},
       {},
       "127.0.0.1",
       [](std::uint16_t port) { return "\x04\x01"s + port_bytes(port) + "\x7f\0\0\x01\0"s; }},
      {"SOCKS5 without authentication",
       {TestProxy::Kind::Socks5, {}, {}, {}, {}},
       "socks5",
       {},
       {},
       "localhost",
       [](std::uint16_t port) { return "\x05\x01\x00"s + "\x05\x01\x00\x03\x09localhost"s + port_bytes(port); }},
      {"SOCKS5 with user and password",
       {TestProxy::Kind::Socks5, {}, {}, "alice", "s3cret"},
       "socks5h",
       {},
       SocksAuth{"alice", "s3cret"},
       "127.0.0.1",
       [](std::uint16_t port) {
         return "\x05\x01\x02"s +
                "\x01\x05"
                "alice"
                "\x06"
                "s3cret"s +
                "\x05\x01\x00\x01\x7f\0\0\x01"s + port_bytes(port);
       }},
  };
  auto echo = EchoServer::start();
  const auto echo_port = static_cast<std::uint16_t>(echo->port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto proxy_server = TestProxy::start(c.options);
    const Proxy proxy{kind_of(c.options.kind), proxy_url(c.scheme, *proxy_server), c.tunnel_auth, c.socks_auth};
    Socket socket = connect_to_proxy(proxy);
    auto opened = open_through(socket, proxy, c.host, echo_port);
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    const auto handshakes = proxy_server->handshakes();
    ASSERT_EQ(handshakes.size(), 1u);
    EXPECT_EQ(handshakes[0], c.expected(echo_port));
    expect_round_trip(socket);
  }
}

TEST(ProxyTunnel, Socks5SendsIpv6AddressesAsAddresses) {
  using namespace std::string_literals;
  auto proxy_server = TestProxy::start(TestProxy::Kind::Socks5);
  const Proxy proxy{Proxy::Kind::SocksV5, proxy_url("socks5", *proxy_server), {}, {}};
  Socket socket = connect_to_proxy(proxy);
  ClosedPort closed;
  auto opened = open_through(socket, proxy, "[::1]", closed.port());
  // Nothing listens on [::1] for this port (the closed port is IPv4 only).
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().message(), "SOCKS error: connection refused");
  ASSERT_EQ(proxy_server->handshakes().size(), 1u);
  EXPECT_EQ(proxy_server->handshakes()[0],
            "\x05\x01\x00"s + "\x05\x01\x00\x04"s + std::string(15, '\0') + "\x01" + port_bytes(closed.port()));
}

TEST(ProxyTunnel, HttpAnswersGiveTheTunnelErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", "tunnel error: proxy authorization required"},
      {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n", "tunnel error: unsuccessful"},
      {"HTTP/1.1 403 Forbidden\r\n\r\n", "tunnel error: unsuccessful"},
      {"SSH-2.0-OpenSSH\r\n", "tunnel error: unsuccessful"},
      {"HTTP/1.1 200 OK\r\n", "tunnel error: unexpected end of file"},
      {"", "tunnel error: unexpected end of file"},
      {"HTTP/1.1 200 OK\r\nX-Padding: " + std::string(9000, 'a') + "\r\n\r\n",
       "tunnel error: proxy response headers too long"},
  };
  for (const auto& [answer, error] : cases) {
    SCOPED_TRACE(error);
    TestProxy::Options options;
    options.canned_answer = answer;
    auto proxy_server = TestProxy::start(options);
    const Proxy proxy{Proxy::Kind::Tunnel, proxy_url("http", *proxy_server), {}, {}};
    Socket socket = connect_to_proxy(proxy);
    auto opened = open_through(socket, proxy, "qvo.example.com", 443);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().message(), error);
  }
  // An HTTP/1.0 proxy's 200 opens the tunnel as well.
  TestProxy::Options options;
  options.canned_answer = "HTTP/1.0 200 Connection established\r\nVia: test\r\n\r\n";
  auto proxy_server = TestProxy::start(options);
  const Proxy proxy{Proxy::Kind::Tunnel, proxy_url("http", *proxy_server), {}, {}};
  Socket socket = connect_to_proxy(proxy);
  EXPECT_TRUE(open_through(socket, proxy, "qvo.example.com", 443).has_value());
}

TEST(ProxyTunnel, RefusalsGiveTheirTexts) {
  ClosedPort closed;
  struct Case {
    TestProxy::Options options;
    std::optional<std::string> tunnel_auth;
    std::optional<SocksAuth> socks_auth;
    std::string host;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{TestProxy::Kind::HttpConnect, "Basic dXNlcjpwdw==", {}, {}, {}},
       {},
       {},
       "127.0.0.1",
       "tunnel error: proxy authorization required"},
      {{TestProxy::Kind::HttpConnect, "Basic dXNlcjpwdw==", {}, {}, {}},
       "Basic b3RoZXI6cHc=",
       {},
       "127.0.0.1",
       "tunnel error: proxy authorization required"},
      {{TestProxy::Kind::HttpConnect, {}, {}, {}, {}}, {}, {}, "127.0.0.1", "tunnel error: unsuccessful"},
      {{TestProxy::Kind::Socks4, {}, {}, {}, {}}, {}, {}, "127.0.0.1", "SOCKS error: request rejected or failed"},
      {{TestProxy::Kind::Socks5, {}, {}, {}, {}}, {}, {}, "localhost", "SOCKS error: connection refused"},
      // The test proxy reaches loopback destinations only.
      {{TestProxy::Kind::Socks5, {}, {}, {}, {}}, {}, {}, "192.0.2.1", "SOCKS error: host unreachable"},
      {{TestProxy::Kind::Socks5, {}, {}, "alice", "s3cret"},
       {},
       {},
       "localhost",
       "SOCKS error: no acceptable authentication method"},
      {{TestProxy::Kind::Socks5, {}, {}, "alice", "s3cret"},
       {},
       SocksAuth{"alice", "wrong"},
       "localhost",
       "SOCKS error: authentication failed"},
      {{TestProxy::Kind::Socks5, {}, {}, {}, {}},
       {},
       SocksAuth{"alice", "s3cret"},
       "localhost",
       "SOCKS error: no acceptable authentication method"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto proxy_server = TestProxy::start(c.options);
    const Proxy proxy{kind_of(c.options.kind), proxy_url("x", *proxy_server), c.tunnel_auth, c.socks_auth};
    Socket socket = connect_to_proxy(proxy);
    auto opened = open_through(socket, proxy, c.host, closed.port());
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().message(), c.error);
    EXPECT_EQ(opened.error().message().find("s3cret"), std::string::npos);
  }
}

TEST(ProxyTunnel, FailsBeforeSendingWhatCannotBeSent) {
  const std::vector<std::tuple<Proxy, std::string, std::string>> cases = {
      {Proxy{Proxy::Kind::Tunnel, "http://p:1", "Basic a\nb", {}}, "qvo", "failed to parse header value"},
      {Proxy{Proxy::Kind::Tunnel, "http://p:1", {}, {}}, "", "tunnel error: missing destination host"},
      {Proxy{Proxy::Kind::Tunnel, "http://p:1", {}, {}}, "qvo\r\nX-Injected: 1", "invalid uri character"},
      {Proxy{Proxy::Kind::SocksV5, "socks5://p:1", {}, {}}, "", "SOCKS error: missing destination host"},
      {Proxy{Proxy::Kind::SocksV4, "socks4://p:1", {}, {}}, "[::1]", "SOCKS error: IPV6 is not supported"},
      {Proxy{Proxy::Kind::SocksV4, "socks4://p:1", {}, {}}, std::string(256, 'a'),
       "SOCKS error: host address is more than 255 characters"},
      {Proxy{Proxy::Kind::SocksV5, "socks5://p:1", {}, {}}, std::string(256, 'a'),
       "SOCKS error: host address is more than 255 characters"},
      {Proxy{Proxy::Kind::SocksV5, "socks5://p:1", {}, SocksAuth{std::string(256, 'u'), "p"}}, "qvo",
       "SOCKS error: user name or password longer than 255 bytes"},
  };
  for (const auto& [proxy, host, error] : cases) {
    SCOPED_TRACE(error);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    Socket ours(pair[0]);
    Socket theirs(pair[1]);
    auto opened = open_tunnel(ours.fd(), proxy, host, 443);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().message(), error);
    char byte = 0;
    EXPECT_EQ(::recv(theirs.fd(), &byte, 1, MSG_DONTWAIT), -1) << "bytes were sent";
  }
}

TEST(ProxyTunnel, AClosedProxyConnectionIsAnIoError) {
  const std::vector<std::pair<Proxy, std::string>> cases = {
      {Proxy{Proxy::Kind::Tunnel, "http://p:1", {}, {}}, "tunnel error: io error establishing tunnel"},
      {Proxy{Proxy::Kind::SocksV4, "socks4://p:1", {}, {}}, "SOCKS error: io error during SOCKS handshake"},
      {Proxy{Proxy::Kind::SocksV5, "socks5://p:1", {}, {}}, "SOCKS error: io error during SOCKS handshake"},
  };
  for (const auto& [proxy, error] : cases) {
    SCOPED_TRACE(error);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    Socket ours(pair[0]);
    ::close(pair[1]);
    // Writing to a closed peer must fail as a value, not raise SIGPIPE.
    auto opened = open_tunnel(ours.fd(), proxy, "qvo", 443);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().message(), error);
    EXPECT_EQ(opened.error().chain().size(), 2u);
  }
}

}  // namespace
}  // namespace qvo::client
