// How a client reaches the server: directly, through the system's proxy
// settings, or through one explicit proxy (HTTP CONNECT tunnel, SOCKS4a,
// SOCKS5), and the hand-shake that opens a tunnel through such a proxy.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/base/error_report.h"

namespace qvo::client {

// User name and password of a SOCKS5 proxy (RFC 1929).
struct SocksAuth {
  std::string user;
  std::string password;

  bool operator==(const SocksAuth&) const = default;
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

  bool operator==(const Proxy&) const = default;
};

// Text for logs: kind, URL without user information, SOCKS5 user name;
// passwords and authorization values are masked.
std::string describe_for_log(const Proxy& proxy);

// The caller's proxy configuration (JSON with a "type" tag, or the forms
// the connect functions take).
struct ProxyConfig {
  struct System {
    bool operator==(const System&) const = default;
  };
  struct NoProxy {
    bool operator==(const NoProxy&) const = default;
  };
  std::variant<System, NoProxy, Proxy> value = NoProxy{};

  bool operator==(const ProxyConfig&) const = default;
};

// Resolves the configuration against the server's end point URL
// ("https://host:port"): nullopt for a direct connection. Never fails: an
// unusable setting or a URL that does not parse means a direct connection.
// Reads the process's environment anew on every call.
Outcome<std::optional<Proxy>> into_proxy(const ProxyConfig& config, const std::string& endpoint_url);

// Opens a tunnel to host:port through `proxy` on the connected socket `fd`
// (already connected to the proxy's address): performs the proxy's
// hand-shake and returns once bytes to and from the server can flow.
// Failure texts as the transport shows them ("tunnel error: ...",
// "SOCKS error: ...").
Outcome<Ok> open_tunnel(int fd, const Proxy& proxy, const std::string& host, std::uint16_t port);

// --- Configuration ---------------------------------------------------------

// Reads one environment variable: its bytes, or nullopt when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's environment (getenv).
EnvLookup process_environment();

// into_proxy reading the system's settings through `env` (tests pass a
// table instead of touching the process's environment). Never fails.
Outcome<std::optional<Proxy>> into_proxy(const ProxyConfig& config, const std::string& endpoint_url,
                                         const EnvLookup& env);

// The rule set that maps a destination to a proxy: a proxy URL for "http"
// and one for "https" destinations, and host exemptions (NO_PROXY syntax).
class ProxyMatcher {
 public:
  // The system's settings: HTTPS_PROXY / https_proxy, falling back to
  // ALL_PROXY / all_proxy (likewise HTTP_PROXY / http_proxy for "http"),
  // exemptions from NO_PROXY / no_proxy; nothing at all when REQUEST_METHOD
  // is set (a CGI program). Read once, now.
  static ProxyMatcher from_environment(const EnvLookup& env);
  // `url` for every destination, no exemptions.
  static ProxyMatcher for_every_destination(const std::string& url);

  // What the matcher says for one destination.
  struct Intercept {
    std::string scheme;                     // of the proxy URL: "http", "https", "socks4", ...
    std::string uri;                        // scheme, host and port, path "/", no credentials
    std::optional<std::string> basic_auth;  // "http"/"https" with credentials
    std::optional<SocksAuth> socks_auth;    // SOCKS schemes with credentials
  };
  std::optional<Intercept> intercept(const std::string& destination_url) const;

 private:
  std::optional<Intercept> http_;
  std::optional<Intercept> https_;
  std::string no_proxy_;  // the exemption list as written
};

// The one proxy `matcher` gives for `destination_url`, if any. Never fails.
std::optional<Proxy> from_matcher(const std::string& destination_url, const ProxyMatcher& matcher);

// The configuration a proxy URL stands for (always an explicit proxy):
// no scheme, "http", "https" give Tunnel, "socks4"/"socks4a" SocksV4 (without
// credentials), "socks5"/"socks5h" SocksV5. Any other URL fails with
// "Invalid proxy configuration. Only Socks4, Socks5 and HTTP proxies are supported".
Outcome<ProxyConfig> proxy_config_from_url(const std::string& url);

// The configuration of the flat connect functions: `no_proxy` wins, then a
// given URL (proxy_config_from_url), else the system's settings.
Outcome<ProxyConfig> proxy_config_from_arguments(const std::optional<std::string>& proxy_url, bool no_proxy);

// --- Connecting through a proxy ----------------------------------------------

// Where the proxy itself listens.
struct ProxyAddress {
  std::string host;  // IPv6 without brackets
  std::uint16_t port = 0;
};

// The checks made before any connection, in this order: the proxy URL must
// parse (the URL parser's text), and a Tunnel's "Proxy-Authorization" value
// must be a valid header value ("failed to parse header value"). Yields the
// proxy's address: the URL's port, else 443 for "https" and 80 for any other
// scheme, whatever the kind (as the transport's TCP connector does).
Outcome<ProxyAddress> proxy_address(const Proxy& proxy);

// The failure when the TCP connection to the proxy itself cannot be made:
// "tunnel error: failed to create underlying connection" (Tunnel) or
// "SOCKS error: failed to create underlying connection", caused by
// `cause`.
ErrorReport proxy_connection_failed(const Proxy& proxy, ErrorReport cause);

}  // namespace qvo::client
