#include "core/client/channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <grpc/grpc.h>
#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "core/base/base64.h"
#include "core/base/log.h"
#include "core/client/uri.h"
#include "core/network/call_layer.h"

namespace qvo::client::network_helper {
namespace {

template <class T, void (*Free)(T*)>
struct OpenSslDeleter {
  void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO, BIO_free_all>>;
using CertPtr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;

// The whole file; on failure the system's error number.
Result<std::string, int> read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(errno);
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return unexpected(error);
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

// The extension of the path's last component; none for a component
// without a dot or whose only dot leads it (".pem").
std::optional<std::string> extension_of(std::string_view path) {
  std::string_view name;
  while (!path.empty()) {
    const auto slash = path.rfind('/');
    std::string_view component = slash == std::string_view::npos ? path : path.substr(slash + 1);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    if (component.empty() || component == ".") continue;
    name = component;
    break;
  }
  if (name.empty() || name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string to_pem(X509* cert) {
  BioPtr out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_X509(out.get(), cert) != 1) throw std::runtime_error("could not armour a certificate");
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// A root that no server certificate chains to: its key is thrown away at
// once. It stands in for an empty set of roots, which gRPC would replace by
// roots of its own choosing (its environment variables, its bundled list).
const std::string& unmatched_root() {
  static const std::string pem = [] {
    const auto fail = [] { throw std::runtime_error("could not make a placeholder root certificate"); };
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    CertPtr cert(X509_new());
    if (!key || !cert) fail();
    X509_NAME* name = X509_get_subject_name(cert.get());
    const auto* common_name = reinterpret_cast<const unsigned char*>("no trusted certificate");
    if (X509_set_version(cert.get(), 2) != 1 || ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24) == nullptr ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, common_name, -1, -1, 0) != 1 ||
        X509_set_issuer_name(cert.get(), name) != 1 || X509_set_pubkey(cert.get(), key.get()) != 1 ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
      fail();
    }
    return to_pem(cert.get());
  }();
  return pem;
}

// The operating system's certificate store: the file OpenSSL is built to
// use, or the one named by its environment variable.
Outcome<detail::RootCertificates> native_roots() {
  const char* named = std::getenv(X509_get_default_cert_file_env());
  std::string path = named != nullptr ? named : X509_get_default_cert_file();
  auto text = read_file(path);
  if (!text && named == nullptr) {
    path = "/etc/ssl/certs/ca-certificates.crt";
    text = read_file(path);
  }
  if (!text) {
    return unexpected(ErrorReport(fmt::format("{}: {}", path, client::detail::os_error_text(text.error())))
                          .context("no native certs found"));
  }
  auto roots = detail::root_certificates(*text);
  if (!roots || roots->count == 0) return unexpected(ErrorReport("no native certs found"));
  return roots;
}

// gRPC does not say why a connection attempt failed, except in the status
// of a call that fails on it. A call that does not wait for the channel to
// be ready fails at once on a channel in transient failure, so its status
// carries the reason without anything being sent; it has no message and no
// metadata.
std::string probe_failure(const std::shared_ptr<grpc::Channel>& channel) {
  net::CallLayer calls(channel);
  auto call = calls.start_server_streaming("/qvo.client.Connection/Probe", net::detail::Bytes(), {});
  while (call->read()) {
  }
  return call->finish().message;
}

// The reason in gRPC's text ("failed to connect to all addresses; last
// error: UNKNOWN: ipv4:127.0.0.1:1: Failed to connect to remote host:
// Connection refused") as a chain of causes.
ErrorReport connect_failure_from(std::string_view message) {
  constexpr std::string_view kLastError = "last error: ";
  if (const auto pos = message.find(kLastError); pos != std::string_view::npos) {
    message.remove_prefix(pos + kLastError.size());
    // "<CODE>: "
    if (const auto end = message.find(": ");
        end != std::string_view::npos &&
        message.substr(0, end).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string_view::npos) {
      message.remove_prefix(end + 2);
    }
    // "<address>: "
    for (std::string_view scheme : {"ipv4:", "ipv6:", "unix:"}) {
      if (message.substr(0, scheme.size()) == scheme) {
        if (const auto end = message.find(": "); end != std::string_view::npos) message.remove_prefix(end + 2);
        break;
      }
    }
  }
  const auto starts = [&](std::string_view prefix) { return message.substr(0, prefix.size()) == prefix; };
  constexpr std::string_view kTcp = "Failed to connect to remote host: ";
  if (starts(kTcp)) return ErrorReport(std::string(message.substr(kTcp.size()))).context("tcp connect error");
  ErrorReport report{std::string(message)};
  if (message.find("ALPN") != std::string_view::npos) return std::move(report).context("HTTP/2 was not negotiated.");
  if (starts("Ssl handshake failed")) return std::move(report).context("TLS hand-shake failed");
  if (starts("DNS resolution failed")) return std::move(report).context("dns error");
  return report;
}

// Connects at once and waits for the outcome. gRPC would keep retrying a
// failed connection in the background; the first failure ends the wait.
Outcome<Ok> wait_until_ready(const std::shared_ptr<grpc::Channel>& channel, const ProxyForwarder* forwarder) {
  auto state = channel->GetState(true);
  for (;;) {
    if (state == GRPC_CHANNEL_READY) return Ok{};
    if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN) {
      // The forwarder knows when reaching the proxy or its hand-shake
      // failed; gRPC only saw the local connection close.
      if (forwarder != nullptr) {
        if (auto failure = forwarder->last_failure()) return unexpected(std::move(*failure).context("transport error"));
      }
      return unexpected(connect_failure_from(probe_failure(channel)).context("transport error"));
    }
    channel->WaitForStateChange(state, gpr_inf_future(GPR_CLOCK_MONOTONIC));
    state = channel->GetState(true);
  }
}

// Keeps the forwarder of a proxied channel alive while the channel is in
// use; the channel goes first so that the forwarder ends connections no
// one uses any more.
struct ProxiedChannel {
  std::shared_ptr<ProxyForwarder> forwarder;
  std::shared_ptr<grpc::Channel> channel;  // declared last: destroyed first
};

constexpr std::string_view kLogTarget = "qvo_network_helper";

}  // namespace

Outcome<std::string> read_cert(const std::string& path) {
  const auto extension = extension_of(path);
  if (!extension) return unexpected(ErrorReport("No extension"));
  const std::string kind = upper(*extension);
  if (kind != "DER" && kind != "PEM" && kind != "CRT") return unexpected(ErrorReport("Unknown extension"));
  auto content = read_file(path);
  if (!content) {
    return unexpected(ErrorReport(client::detail::os_error_text(content.error()))
                          .context(fmt::format("Could not read certificate: {}", path)));
  }
  if (kind != "DER") return std::move(*content);
  return "-----BEGIN CERTIFICATE-----\n" + base64_encode(*content) + "\n-----END CERTIFICATE-----\n";
}

namespace detail {

Outcome<RootCertificates> root_certificates(std::string_view pem_text) {
  const auto unreadable = [] { return unexpected(ErrorReport("Error parsing TLS certificate.")); };
  const auto trimmed_end = [](std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return line;
  };
  RootCertificates roots;
  std::optional<std::string> label;  // inside a block
  std::string end_line;
  std::string base64;
  while (!pem_text.empty()) {
    const auto line_end = pem_text.find('\n');
    const std::string_view line =
        pem_text.substr(0, line_end == std::string_view::npos ? pem_text.size() : line_end + 1);
    pem_text.remove_prefix(line.size());

    constexpr std::string_view kBegin = "-----BEGIN ";
    if (line.substr(0, kBegin.size()) == kBegin) {
      // A begin line inside a block starts the block anew; what was read
      // of the base64 stays.
      const std::string_view head = trimmed_end(line);
      const auto label_end = head.find_last_not_of('-');
      if (label_end == std::string_view::npos || head.size() - label_end - 1 != 5 || label_end + 1 < kBegin.size()) {
        return unreadable();
      }
      label = std::string(head.substr(kBegin.size(), label_end + 1 - kBegin.size()));
      end_line = "-----END " + *label + "-----";
      continue;
    }
    if (!label) continue;
    if (line.substr(0, end_line.size()) == end_line) {
      auto der = base64_decode(base64);
      if (!der) return unreadable();
      base64.clear();
      const bool certificate = *label == "CERTIFICATE";
      label.reset();
      if (!certificate) continue;
      // A certificate that does not parse is skipped, not an error.
      const auto* cursor = reinterpret_cast<const unsigned char*>(der->data());
      const auto* end = cursor + der->size();
      if (der->size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) continue;
      CertPtr cert(d2i_X509(nullptr, &cursor, static_cast<long>(der->size())));
      ERR_clear_error();
      if (!cert || cursor != end) continue;
      roots.pem += to_pem(cert.get());
      ++roots.count;
      continue;
    }
    base64 += trimmed_end(line);
  }
  if (label) return unreadable();  // a block without its end line
  return roots;
}

Outcome<std::shared_ptr<grpc::Channel>> connect_with(ProxyConfig proxy_config, const std::string& host,
                                                     const std::optional<std::string>& ca_path, std::uint16_t port,
                                                     ProxyForwarder::TunnelOpener opener) {
  std::optional<std::string> ca_pem;
  if (ca_path) {
    auto pem = read_cert(*ca_path);
    if (!pem) return unexpected(std::move(pem).error());
    ca_pem = std::move(*pem);
  }

  const std::string endpoint = fmt::format("https://{}:{}", host, port);
  auto proxy = into_proxy(proxy_config, endpoint);
  if (!proxy) return unexpected(std::move(proxy).error());

  // The end point must read as scheme, host and port only: the channel
  // connects to exactly that host.
  auto uri = parse_uri(endpoint);
  if (!uri) return unexpected(ErrorReport(std::move(uri).error()));
  if (!uri->path_and_query.empty() || uri->user_info || uri->host.empty() || uri->port != port) {
    return unexpected(ErrorReport("invalid authority"));
  }

  // The roots are read before anything connects, so a certificate problem
  // never reaches the network.
  auto roots = ca_pem ? root_certificates(*ca_pem) : native_roots();
  if (!roots) return unexpected(std::move(roots).error().context("transport error"));

  grpc::ChannelArguments args = net::default_channel_arguments();
  // A connection of its own for every channel, never one shared with
  // another channel to the same address.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  std::string channel_target = "dns:///" + host + ":" + std::to_string(port);

  std::shared_ptr<ProxyForwarder> forwarder;
  if (*proxy) {
    const Proxy& chosen = **proxy;
    // describe_for_log masks passwords and header values.
    QVO_DEBUG(kLogTarget, "Use a proxy", log::field("proxy", log::shown(describe_for_log(chosen))));
    auto started = ProxyForwarder::start(chosen, host, port, std::move(opener));
    if (!started) return unexpected(std::move(started).error());
    forwarder = std::move(*started);
    // gRPC connects to the forwarder; TLS and HTTP/2 still speak to the
    // server, under its own name.
    channel_target = "ipv4:127.0.0.1:" + std::to_string(forwarder->port());
    args.SetSslTargetNameOverride(host);
    args.SetString(GRPC_ARG_DEFAULT_AUTHORITY, host + ":" + std::to_string(port));
  }

  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = roots->count > 0 ? roots->pem : unmatched_root();
  auto channel = grpc::CreateCustomChannel(channel_target, grpc::SslCredentials(tls), args);
  if (!channel) throw std::runtime_error("gRPC made no channel");

  if (auto ready = wait_until_ready(channel, forwarder.get()); !ready) return unexpected(std::move(ready).error());
  if (!forwarder) return channel;
  auto* raw = channel.get();
  auto owner = std::make_shared<ProxiedChannel>(ProxiedChannel{std::move(forwarder), std::move(channel)});
  return std::shared_ptr<grpc::Channel>(std::move(owner), raw);
}

}  // namespace detail

Outcome<std::shared_ptr<grpc::Channel>> connect(ProxyConfig proxy, const std::string& host,
                                                const std::optional<std::string>& ca_path, std::uint16_t port) {
  return detail::connect_with(std::move(proxy), host, ca_path, port, &open_tunnel);
}

}  // namespace qvo::client::network_helper
