// How a client reaches the server: directly, through the system's proxy
// settings, or through one explicit proxy (HTTP CONNECT tunnel, SOCKS4a,
// SOCKS5), and the hand-shake that opens a tunnel through such a proxy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/client/error_report.h"

namespace qvo::client {

// User name and password of a SOCKS5 proxy (RFC 1929).
struct SocksAuth {
  std::string user;
  std::string password;
};

// One explicit proxy.
struct Proxy {
  enum class Kind { Tunnel, SocksV4, SocksV5 };
  Kind kind = Kind::Tunnel;
  std::string url;  // the proxy's URL ("dst"), e.g. "http://proxy:3128", "socks5://10.0.0.1:1080"
  // Tunnel: the "Proxy-Authorization" value to send, if any.
  std::optional<std::string> tunnel_auth;
  // SocksV5: user name and password, if any.
  std::optional<SocksAuth> socks_auth;
};

// Text for logs: kind, URL without user information, SOCKS5 user name;
// passwords and authorization values are masked.
std::string describe_for_log(const Proxy& proxy);

// The caller's proxy configuration (JSON with a "type" tag, or the forms
// the connect functions take).
struct ProxyConfig {
  struct System {};
  struct NoProxy {};
  std::variant<System, NoProxy, Proxy> value = NoProxy{};
};

// Resolves the configuration against the server's end point URL
// ("https://host:port"): nullopt for a direct connection.
Outcome<std::optional<Proxy>> into_proxy(const ProxyConfig& config, const std::string& endpoint_url);

// Opens a tunnel to host:port through `proxy` on the connected socket `fd`
// (already connected to the proxy's address): performs the proxy's
// hand-shake and returns once bytes to and from the server can flow.
// Failure texts as the transport shows them ("tunnel error: ...",
// "SOCKS error: ...").
Outcome<Ok> open_tunnel(int fd, const Proxy& proxy, const std::string& host, std::uint16_t port);

}  // namespace qvo::client
