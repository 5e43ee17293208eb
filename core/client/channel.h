// The one gRPC channel a client object talks over: TLS to the server (the
// caller's CA file or the operating system's certificate store), directly
// or through a proxy, connected before it is handed out so that a wrong
// address, a refused connection, a failing proxy or a rejected server
// certificate is a failure of connecting itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error_report.h"
#include "core/client/proxy.h"
#include "core/client/proxy_forwarder.h"

namespace grpc {
class Channel;
}

namespace qvo::client::network_helper {

// The CA certificate file as PEM text. The extension decides how the file
// is read: ".pem" and ".crt" (any case) as PEM text, unchanged; ".der" as
// one DER certificate, armoured. Fails with "No extension", "Unknown
// extension" or "Could not read certificate: <path>" (caused by the
// system's error).
Outcome<std::string> read_cert(const std::string& path);

// A channel to host:port over TLS, connected and ready. The server's name
// is checked against `host`; with `ca_path` only the certificates of that
// file are trusted, without it those of the operating system's store. A
// proxy keeps a local forwarder alive for as long as the channel lives.
// Failures of the connection itself are "transport error" with the reason
// as cause.
Outcome<std::shared_ptr<grpc::Channel>> connect(ProxyConfig proxy, const std::string& host,
                                                const std::optional<std::string>& ca_path, std::uint16_t port);

namespace detail {

// The root certificates a PEM text gives: every CERTIFICATE block that
// holds a readable certificate, re-armoured; other blocks are ignored and
// unreadable certificates skipped. A block whose base64 cannot be decoded
// fails with "Error parsing TLS certificate.".
struct RootCertificates {
  std::string pem;
  std::size_t count = 0;
};
Outcome<RootCertificates> root_certificates(std::string_view pem_text);

// connect() with the tunnel hand-shake given (open_tunnel in connect()).
Outcome<std::shared_ptr<grpc::Channel>> connect_with(ProxyConfig proxy, const std::string& host,
                                                     const std::optional<std::string>& ca_path, std::uint16_t port,
                                                     ProxyForwarder::TunnelOpener opener);

}  // namespace detail

}  // namespace qvo::client::network_helper
