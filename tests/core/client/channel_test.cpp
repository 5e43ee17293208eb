// The channel to the server: the CA certificate file, TLS roots, eager
// connecting and its failures, and the local forwarder of proxied channels.
#include "core/client/channel.h"

#include <dirent.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <grpcpp/channel.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <thread>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/base64.h"
#include "core/base/log.h"
#include "core/network/call_layer.h"
#include "core/network/wire/commits.pb.h"
#include "tests/core/base/log_capture.h"
#include "tests/standin/fault_relay.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_proxies.h"

namespace qvo::client {
namespace {

namespace fs = std::filesystem;
using network_helper::connect;
using network_helper::read_cert;
using network_helper::detail::connect_with;
using network_helper::detail::root_certificates;
using test::FaultRelay;
using test::Pki;
using test::StandinServer;
using test::TestProxy;

constexpr const char* kGetVersion = "/QvoNetworkApi/get_version";

std::string der_of(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr), X509_free);
  if (!cert) throw std::runtime_error("test: not a PEM certificate");
  unsigned char* out = nullptr;
  const int length = i2d_X509(cert.get(), &out);
  std::string der(reinterpret_cast<char*>(out), static_cast<std::size_t>(length));
  OPENSSL_free(out);
  return der;
}

// A private directory for the test's files, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qvo-channel-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("test: mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string write(const std::string& name, const std::string& content) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Puts an environment variable in place for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A port of 127.0.0.1 on which nothing listens.
std::uint16_t unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    static_cast<void>(entry);
    ++count;
  }
  return count;
}

ProxyConfig direct() { return ProxyConfig{ProxyConfig::NoProxy{}}; }

ProxyConfig tunnel_to(const std::string& address, std::optional<std::string> auth = {}) {
  Proxy proxy;
  proxy.kind = Proxy::Kind::Tunnel;
  proxy.url = "http://" + address;
  proxy.tunnel_auth = std::move(auth);
  return ProxyConfig{proxy};
}

// The tunnel hand-shake of a proxy that forwards bytes as they come (the
// fault relay stands in for it): nothing to say.
Outcome<Ok> pass_through(int, const Proxy&, const std::string&, std::uint16_t) { return Ok{}; }

bool answers(const std::shared_ptr<grpc::Channel>& channel) {
  net::CallLayer calls(channel);
  auto answer = calls.unary<wire::GetVersionResponse>(kGetVersion, wire::GetVersionRequest());
  return answer && answer->message.semver() == "3.17.2";
}

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StandinServer::start();
    wire::GetVersionResponse version;
    version.set_semver("3.17.2");
    server_->script(kGetVersion, StandinServer::Reply::message(StandinServer::bytes(version)));
  }

  std::uint16_t port() const { return static_cast<std::uint16_t>(server_->port()); }
  std::string ca_file() const { return Pki::shared().ca_file.string(); }

  std::unique_ptr<StandinServer> server_;
  TempDir dir_;
};

TEST_F(ChannelTest, ReadCertChoosesByExtension) {
  const std::string pem = Pki::shared().ca_pem;
  const std::string der = der_of(pem);
  struct Case {
    std::string name;  // of the file written into the directory
    std::string content;
    std::string expected;  // the text read, or the failure's message
    bool fails;
  };
  const std::string armoured = "-----BEGIN CERTIFICATE-----\n" + base64_encode(der) + "\n-----END CERTIFICATE-----\n";
  const std::vector<Case> cases = {
      {"ca.pem", pem, pem, false},
      {"ca.Pem", pem, pem, false},
      {"ca.PEM", pem, pem, false},
      {"ca.crt", pem, pem, false},
      {"dotted.name.pem", pem, pem, false},
      {"ca.der", der, armoured, false},
      {"ca.DER", der, armoured, false},
      // The content is not looked at: DER in a .crt stays as it is.
      {"der.crt", der, der, false},
      {"noextension", pem, "No extension", true},
      {".pem", pem, "No extension", true},
      {"ca.key", pem, "Unknown extension", true},
      {"ca.", pem, "Unknown extension", true},
      {"ca.pem.txt", pem, "Unknown extension", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_cert(dir_.write(c.name, c.content));
    ASSERT_EQ(!read, c.fails);
    EXPECT_EQ(c.fails ? read.error().message() : *read, c.expected);
  }

  // A DER certificate is armoured on one base64 line and reads as the same
  // root as its PEM form.
  auto roots = root_certificates(*read_cert(dir_.write("root.der", der)));
  ASSERT_TRUE(roots);
  EXPECT_EQ(roots->count, 1u);
  EXPECT_EQ(der_of(roots->pem), der);
}

TEST_F(ChannelTest, ReadCertReportsAMissingFileWithThePathAsWritten) {
  const std::string path = (dir_.path() / "sub" / ".." / "missing.pem").string();
  auto read = read_cert(path);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "Could not read certificate: " + path);
  EXPECT_EQ(read.error().root_message(), "No such file or directory (os error 2)");
}

TEST(RootCertificates, TakeEveryReadableCertificateBlockAndNothingElse) {
  const Pki& shared = Pki::shared();
  const Pki other = Pki::generate();
  struct Case {
    const char* what;
    std::string text;
    std::size_t count;
  };
  const std::string garbage_cert = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
  const std::vector<Case> cases = {
      {"three certificates and a key", other.ca_pem + other.server_key_pem + shared.ca_pem + other.server_cert_pem, 3},
      {"a block that is no certificate is skipped", garbage_cert + shared.ca_pem, 1},
      {"text around the blocks", "comment\n" + shared.ca_pem + "trailer\n", 1},
      {"no block at all", "just text\n", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto roots = root_certificates(c.text);
    ASSERT_TRUE(roots);
    EXPECT_EQ(roots->count, c.count);
  }
  const std::vector<std::string> unreadable = {
      "-----BEGIN CERTIFICATE-----\n@@@@\n-----END CERTIFICATE-----\n",
      "-----BEGIN PRIVATE KEY-----\nAAA\n-----END PRIVATE KEY-----\n",
      "-----BEGIN CERTIFICATE----\nAAAA\n-----END CERTIFICATE-----\n",
      "-----BEGIN CERTIFICATE-----\nAAAA\n",
  };
  for (const auto& bad : unreadable) {
    SCOPED_TRACE(bad);
    auto roots = root_certificates(shared.ca_pem + bad);
    ASSERT_FALSE(roots);
    EXPECT_EQ(roots.error().message(), "Error parsing TLS certificate.");
  }
}

TEST_F(ChannelTest, ConnectsWithTheCaFileAndTheServersName) {
  const Pki other = Pki::generate();
  const std::string der = der_of(Pki::shared().ca_pem);
  struct Case {
    const char* host;
    std::string ca_path;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", ca_file()},
      {"localhost", ca_file()},
      {"127.0.0.1", dir_.write("root.der", der)},
      // The server's CA among others; the private key is ignored.
      {"127.0.0.1", dir_.write("bundle.pem", other.ca_pem + other.server_key_pem + Pki::shared().ca_pem)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ca_path);
    auto channel = connect(direct(), c.host, c.ca_path, port());
    ASSERT_TRUE(channel) << channel.error().message();
    EXPECT_EQ((*channel)->GetState(false), GRPC_CHANNEL_READY);
    EXPECT_TRUE(answers(*channel));
  }
}

TEST_F(ChannelTest, AServerCertificateOutsideTheCaFileIsRejected) {
  const Pki other = Pki::generate();
  const std::vector<std::string> ca_files = {
      dir_.write("other.pem", other.ca_pem),
      // DER in a .crt file reads as text without a certificate: nothing is
      // trusted, not even what gRPC would trust on its own.
      dir_.write("der.crt", der_of(Pki::shared().ca_pem)),
  };
  for (const auto& ca : ca_files) {
    SCOPED_TRACE(ca);
    auto channel = connect(direct(), "127.0.0.1", ca, port());
    ASSERT_FALSE(channel);
    EXPECT_EQ(channel.error().message(), "transport error");
    EXPECT_EQ(channel.error().chain().at(1), "TLS hand-shake failed");
  }
}

TEST_F(ChannelTest, WithoutACaFileTheSystemStoreDecides) {
  {
    ScopedEnv store("SSL_CERT_FILE", ca_file());
    auto channel = connect(direct(), "localhost", std::nullopt, port());
    ASSERT_TRUE(channel) << channel.error().message();
    EXPECT_TRUE(answers(*channel));
  }
  {
    ScopedEnv store("SSL_CERT_FILE", dir_.write("empty.pem", "no certificates here\n"));
    auto channel = connect(direct(), "localhost", std::nullopt, port());
    ASSERT_FALSE(channel);
    EXPECT_EQ(channel.error().chain(), (std::vector<std::string>{"transport error", "no native certs found"}));
  }
  {
    // The real store does not know the stand-in's CA.
    auto channel = connect(direct(), "localhost", std::nullopt, port());
    ASSERT_FALSE(channel);
    EXPECT_EQ(channel.error().message(), "transport error");
  }
}

TEST_F(ChannelTest, APortWithoutListenerFailsWithATransportError) {
  auto channel = connect(direct(), "127.0.0.1", ca_file(), unused_port());
  ASSERT_FALSE(channel);
  ASSERT_GE(channel.error().chain().size(), 3u);
  EXPECT_EQ(channel.error().chain()[0], "transport error");
  EXPECT_EQ(channel.error().chain()[1], "tcp connect error");
  EXPECT_EQ(channel.error().chain()[2], "Connection refused");
}

TEST_F(ChannelTest, SetUpFailuresComeBeforeAnyNetworkActivity) {
  FaultRelay relay(port());
  struct Case {
    ProxyConfig proxy;
    const char* host;
    std::optional<std::string> ca_path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {direct(), "127.0.0.1", dir_.write("noextension", "x"), "No extension"},
      {direct(), "127.0.0.1", dir_.write(".pem", "x"), "No extension"},
      {direct(), "127.0.0.1", dir_.write("server.key", "x"), "Unknown extension"},
      {direct(), "127.0.0.1", (dir_.path() / "missing.pem").string(),
       "Could not read certificate: " + (dir_.path() / "missing.pem").string()},
      {direct(), "127.0.0.1", dir_.write("broken.pem", "-----BEGIN CERTIFICATE-----\n@@\n-----END CERTIFICATE-----\n"),
       "transport error"},
      {direct(), "127.0.0 .1", ca_file(), "invalid uri character"},
      {tunnel_to(relay.address(), "Basic x\nInjected: y"), "127.0.0.1", ca_file(), "failed to parse header value"},
      {ProxyConfig{Proxy{Proxy::Kind::SocksV5, "socks5://pro xy:1080", {}, {}}}, "127.0.0.1", ca_file(),
       "invalid uri character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The relay's port: any connection attempt would be counted.
    auto channel = connect_with(c.proxy, c.host, c.ca_path, relay.port(), pass_through);
    ASSERT_FALSE(channel);
    EXPECT_EQ(channel.error().message(), c.message);
  }
  EXPECT_EQ(relay.accepted(), 0u);
}

TEST_F(ChannelTest, AProxiedChannelSpeaksTlsEndToEndThroughTheForwarder) {
  FaultRelay proxy(port());  // forwards bytes as they come
  std::mutex mutex;
  std::vector<std::pair<std::string, std::uint16_t>> tunnels;
  auto recording = [&](int, const Proxy&, const std::string& host, std::uint16_t to) -> Outcome<Ok> {
    std::lock_guard lock(mutex);
    tunnels.emplace_back(host, to);
    return Ok{};
  };
  auto channel = connect_with(tunnel_to(proxy.address()), "localhost", ca_file(), port(), recording);
  ASSERT_TRUE(channel) << channel.error().message();
  EXPECT_TRUE(answers(*channel));
  EXPECT_EQ(proxy.accepted(), 1u);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(tunnels, (std::vector<std::pair<std::string, std::uint16_t>>{{"localhost", port()}}));
  }

  // The server's name is checked through the tunnel too.
  auto wrong_name = connect_with(tunnel_to(proxy.address()), "other.example", ca_file(), port(), pass_through);
  ASSERT_FALSE(wrong_name);
  EXPECT_EQ(wrong_name.error().message(), "transport error");
}

TEST_F(ChannelTest, ConnectsThroughEachKindOfProxy) {
  struct Case {
    const char* name;
    TestProxy::Options options;
    Proxy proxy;  // the URL's port is the test proxy's
  };
  const std::vector<Case> cases = {
      {"HTTP CONNECT",
       {TestProxy::Kind::HttpConnect, "Basic dXNlcjpwdw==", {}, {}, {}},
       {Proxy::Kind::Tunnel, "http", "Basic dXNlcjpwdw==", {}}},
      {"SOCKS4a", {TestProxy::Kind::Socks4, {}, {}, {}, {}}, {Proxy::Kind::SocksV4, "socks4a", {}, {}}},
      {"SOCKS5",
       {TestProxy::Kind::Socks5, {}, {}, "user", "pw"},
       {Proxy::Kind::SocksV5, "socks5h", {}, SocksAuth{"user", "pw"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto test_proxy = TestProxy::start(c.options);
    Proxy proxy = c.proxy;
    proxy.url += "://127.0.0.1:" + std::to_string(test_proxy->port());
    auto channel = connect(ProxyConfig{proxy}, "localhost", ca_file(), port());
    ASSERT_TRUE(channel) << channel.error().message();
    EXPECT_TRUE(answers(*channel));
    EXPECT_EQ(test_proxy->handshakes().size(), 1u);
  }

  // A proxy URL with a user name and no password: HTTP sends "user:" as
  // basic credentials, SOCKS5 logs in with an empty password, SOCKS4a sends
  // no user at all.
  const std::vector<std::pair<std::string, TestProxy::Options>> user_alone = {
      {"http://user@", {TestProxy::Kind::HttpConnect, "Basic dXNlcjo=", {}, {}, {}}},
      {"socks5://user@", {TestProxy::Kind::Socks5, {}, {}, "user", ""}},
      {"socks4a://user@", {TestProxy::Kind::Socks4, {}, {}, {}, {}}},
  };
  for (const auto& [head, options] : user_alone) {
    SCOPED_TRACE(head);
    auto test_proxy = TestProxy::start(options);
    auto config = proxy_config_from_url(head + "127.0.0.1:" + std::to_string(test_proxy->port()));
    ASSERT_TRUE(config) << config.error().message();
    auto channel = connect(*config, "localhost", ca_file(), port());
    ASSERT_TRUE(channel) << channel.error().message();
    EXPECT_TRUE(answers(*channel));
    ASSERT_EQ(test_proxy->handshakes().size(), 1u);
    if (options.kind == TestProxy::Kind::Socks4) {
      EXPECT_EQ(test_proxy->handshakes()[0].find("user"), std::string::npos);
    }
  }

  // The proxy's own refusal is the cause of the failure.
  auto test_proxy = TestProxy::start({TestProxy::Kind::HttpConnect, "Basic right", {}, {}, {}});
  auto refused = connect(tunnel_to("127.0.0.1:" + std::to_string(test_proxy->port()), "Basic wrong"), "localhost",
                         ca_file(), port());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().chain().at(0), "transport error");
  EXPECT_EQ(refused.error().chain().at(1), "tunnel error: proxy authorization required");
}

TEST_F(ChannelTest, AFailingProxyIsAFailureOfConnect) {
  FaultRelay proxy(port());
  auto refusing = [](int, const Proxy&, const std::string&, std::uint16_t) -> Outcome<Ok> {
    return unexpected(ErrorReport("tunnel error: unsuccessful"));
  };
  auto refused = connect_with(tunnel_to(proxy.address()), "localhost", ca_file(), port(), refusing);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().chain(), (std::vector<std::string>{"transport error", "tunnel error: unsuccessful"}));

  auto unreachable = connect_with(tunnel_to("127.0.0.1:" + std::to_string(unused_port())), "localhost", ca_file(),
                                  port(), pass_through);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().chain(),
            (std::vector<std::string>{"transport error", "tunnel error: failed to create underlying connection",
                                      "tcp connect error", "Connection refused (os error 111)"}));
}

TEST_F(ChannelTest, AProxiedConnectLogsTheProxyWithoutSecrets) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("qvo_network_helper=debug"), sink, false));
  FaultRelay proxy(port());
  ASSERT_TRUE(connect_with(direct(), "localhost", ca_file(), port(), pass_through));
  EXPECT_TRUE(sink->lines().empty());
  ASSERT_TRUE(connect_with(tunnel_to(proxy.address(), "Basic c2VjcmV0OnBhc3N3b3Jk"), "localhost", ca_file(), port(),
                           pass_through));
  const auto lines = sink->untimed();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Use a proxy"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(proxy.address()), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("c2VjcmV0OnBhc3N3b3Jk"), std::string::npos) << lines[0];
}

TEST(ProxyForwarder, RelaysBytesAndStopsCleanly) {
  // A listening socket stands in for the proxy.
  const int proxy = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(proxy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(proxy, 4), 0);
  ::getsockname(proxy, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const std::size_t before = open_descriptors();

  int client = -1;
  int server_side = -1;
  {
    auto forwarder =
        ProxyForwarder::start(Proxy{Proxy::Kind::Tunnel, proxy_url, {}, {}}, "example.org", 443, pass_through);
    ASSERT_TRUE(forwarder);
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons((*forwarder)->port());
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    server_side = ::accept4(proxy, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(server_side, 0);
    char byte = 0;
    ASSERT_EQ(::send(client, "q", 1, MSG_NOSIGNAL), 1);
    ASSERT_EQ(::recv(server_side, &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'q');
    ASSERT_EQ(::send(server_side, "v", 1, MSG_NOSIGNAL), 1);
    ASSERT_EQ(::recv(client, &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'v');
    // Dropped while the connection is open.
  }
  char byte = 0;
  EXPECT_EQ(::recv(client, &byte, 1, 0), 0);
  EXPECT_EQ(::recv(server_side, &byte, 1, 0), 0);
  ::close(client);
  ::close(server_side);
  EXPECT_EQ(open_descriptors(), before);

  // A hand-shake the proxy never answers does not hold up the stop.
  std::atomic<bool> in_handshake{false};
  {
    auto waiting = [&](int fd, const Proxy&, const std::string&, std::uint16_t) -> Outcome<Ok> {
      in_handshake = true;
      char answer = 0;
      if (::recv(fd, &answer, 1, 0) <= 0) return unexpected(ErrorReport("tunnel error: unexpected end of file"));
      return Ok{};
    };
    auto forwarder = ProxyForwarder::start(Proxy{Proxy::Kind::Tunnel, proxy_url, {}, {}}, "example.org", 443, waiting);
    ASSERT_TRUE(forwarder);
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons((*forwarder)->port());
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    server_side = ::accept4(proxy, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(server_side, 0);
    while (!in_handshake) std::this_thread::yield();
  }
  ::close(client);
  ::close(server_side);
  ::close(proxy);
}

TEST_F(ChannelTest, TheFaultRelayCutsALiveConnection) {
  FaultRelay relay(port());
  auto channel = connect(direct(), "127.0.0.1", ca_file(), relay.port());
  ASSERT_TRUE(channel) << channel.error().message();
  ASSERT_TRUE(answers(*channel));

  relay.refuse_next(1);
  relay.cut();
  // The cut connection is not replaced: the next connection is refused.
  net::CallLayer calls(*channel);
  auto answer = calls.unary<wire::GetVersionResponse>(kGetVersion, wire::GetVersionRequest());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code, net::StatusCode::Unavailable);
  channel->reset();  // no reconnecting in the background from here on

  relay.refuse_next(1);
  auto refused = connect(direct(), "127.0.0.1", ca_file(), relay.port());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "transport error");
}

}  // namespace
}  // namespace qvo::client
