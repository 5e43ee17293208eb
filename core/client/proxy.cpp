// Proxy configuration: resolution against a destination, the system's
// settings, proxy URLs, and the text that may appear in logs.
#include "core/client/proxy.h"

#include <arpa/inet.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/base/base64.h"
#include "core/base/utf8.h"
#include "core/client/uri.h"

namespace qvo::client {
namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kInvalidProxyUrl =
    "Invalid proxy configuration. Only Socks4, Socks5 and HTTP proxies are supported";
// Any "https" destination: a proxy URL given alone applies to every one.
constexpr std::string_view kProbeUrl = "https://example.com";

// ---- Text helpers ------------------------------------------------------------

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" with two hexadecimal digits is a byte; any other "%" stays.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool iends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && iequals(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Every byte a horizontal tab or visible ASCII / space.
bool is_plain_header_text(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 32 || b > 126)) return false;
  }
  return true;
}

// What a header value may not contain: control bytes other than tab, DEL.
bool is_valid_header_value(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 32 && b != '\t') || b == 127) return false;
  }
  return true;
}

// Quoted for a log line, so that nothing in it can forge another line.
std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 32 || b == 127) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// The URL without anything before the last at sign of its authority.
std::string without_user_info(std::string_view url) {
  const std::size_t scheme = url.find("://");
  const std::size_t authority_start = scheme == std::string_view::npos ? 0 : scheme + 3;
  std::size_t authority_end = url.find_first_of("/?#", authority_start);
  if (authority_end == std::string_view::npos) authority_end = url.size();
  const std::string_view authority = url.substr(authority_start, authority_end - authority_start);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, authority_start)) + std::string(url.substr(authority_start + at + 1));
}

// ---- Addresses and exemptions --------------------------------------------------

struct IpAddress {
  int family = 0;  // AF_INET or AF_INET6
  std::array<unsigned char, 16> bytes{};
  unsigned bits() const { return family == AF_INET ? 32 : 128; }
};

std::optional<IpAddress> parse_ip(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string zero_terminated(text);
  IpAddress ip;
  if (inet_pton(AF_INET, zero_terminated.c_str(), ip.bytes.data()) == 1) {
    ip.family = AF_INET;
    return ip;
  }
  if (inet_pton(AF_INET6, zero_terminated.c_str(), ip.bytes.data()) == 1) {
    ip.family = AF_INET6;
    return ip;
  }
  return std::nullopt;
}

struct IpNetwork {
  IpAddress address;
  unsigned prefix = 0;

  bool contains(const IpAddress& ip) const {
    if (ip.family != address.family) return false;
    for (unsigned bit = 0; bit < prefix; ++bit) {
      const unsigned mask = 0x80u >> (bit % 8);
      if ((ip.bytes[bit / 8] & mask) != (address.bytes[bit / 8] & mask)) return false;
    }
    return true;
  }
};

// An address ("10.1.2.3", "::1") or a network in CIDR notation ("10.0.0.0/8").
std::optional<IpNetwork> parse_network(std::string_view text) {
  const std::size_t slash = text.find('/');
  auto address = parse_ip(text.substr(0, slash));
  if (!address) return std::nullopt;
  IpNetwork network{*address, address->bits()};
  if (slash == std::string_view::npos) return network;
  const std::string_view digits = text.substr(slash + 1);
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  unsigned prefix = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    prefix = prefix * 10 + static_cast<unsigned>(c - '0');
  }
  if (prefix > address->bits()) return std::nullopt;
  network.prefix = prefix;
  return network;
}

// NO_PROXY: comma-separated entries; addresses and networks exempt IP
// addresses only, names exempt host names only.
bool is_exempted(std::string_view no_proxy, std::string_view host_text) {
  const std::string_view host = unbracketed_host(host_text);
  const auto ip = parse_ip(host);
  std::size_t start = 0;
  while (start <= no_proxy.size()) {
    std::size_t comma = no_proxy.find(',', start);
    if (comma == std::string_view::npos) comma = no_proxy.size();
    const std::string_view entry = trim(no_proxy.substr(start, comma - start));
    start = comma + 1;
    if (entry.empty()) continue;
    if (auto network = parse_network(entry)) {
      if (ip && network->contains(*ip)) return true;
      continue;
    }
    if (ip) continue;
    if (entry == "*") return true;
    const std::string_view name = entry.front() == '.' ? entry.substr(1) : entry;
    if (iequals(host, name)) return true;
    if (host.size() > name.size() && iends_with(host, name) && host[host.size() - name.size() - 1] == '.') return true;
  }
  return false;
}

// ---- Proxy URLs --------------------------------------------------------------

// A proxy URL as the matcher reads it; nullopt when it is no usable proxy.
std::optional<ProxyMatcher::Intercept> parse_proxy_url(std::string_view text) {
  auto uri = parse_uri(text);
  if (!uri || uri->authority.empty()) return std::nullopt;
  ProxyMatcher::Intercept intercept;
  bool http_like = false;
  if (uri->scheme.empty() || uri->scheme == "http" || uri->scheme == "https") {
    http_like = true;
    intercept.scheme = uri->scheme.empty() ? "http" : uri->scheme;
  } else if (uri->scheme == "socks4" || uri->scheme == "socks4a" || uri->scheme == "socks5" ||
             uri->scheme == "socks5h") {
    intercept.scheme = uri->scheme;
  } else {
    return std::nullopt;
  }
  if (uri->user_info) {
    const std::string_view user_info = *uri->user_info;
    // User and password split at the first colon, before decoding; a user
    // name alone has an empty password.
    const std::size_t colon = user_info.find(':');
    std::string user = utf8_lossy(percent_decode(user_info.substr(0, colon)));
    std::string password =
        colon == std::string_view::npos ? std::string() : utf8_lossy(percent_decode(user_info.substr(colon + 1)));
    if (http_like) {
      intercept.basic_auth = "Basic " + base64_encode(user + ":" + password);
    } else {
      intercept.socks_auth = SocksAuth{std::move(user), std::move(password)};
    }
  }
  intercept.uri = intercept.scheme + "://" + uri->host_port + "/";
  return intercept;
}

// ---- Environment -----------------------------------------------------------

// Unset, or not valid UTF-8, counts as unset.
std::optional<std::string> text_variable(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// The first of `names` that is set (even if empty), else "".
std::string first_set(const EnvLookup& env, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = text_variable(env, name)) return *value;
  }
  return {};
}

}  // namespace

// ---- Public ----------------------------------------------------------------

std::string describe_for_log(const Proxy& proxy) {
  const std::string dst = quoted(without_user_info(proxy.url));
  switch (proxy.kind) {
    case Proxy::Kind::Tunnel:
      return "Tunnel { dst: " + dst + ", auth: " + (proxy.tunnel_auth ? "Some(" + std::string(kMask) + ")" : "None") +
             " }";
    case Proxy::Kind::SocksV4:
      return "SocksV4 { dst: " + dst + " }";
    case Proxy::Kind::SocksV5:
      return "SocksV5 { dst: " + dst + ", auth: " +
             (proxy.socks_auth
                  ? "Some(Auth { user: " + quoted(proxy.socks_auth->user) + ", password: " + std::string(kMask) + " })"
                  : std::string("None")) +
             " }";
  }
  return "Proxy";
}

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

ProxyMatcher ProxyMatcher::from_environment(const EnvLookup& env) {
  ProxyMatcher matcher;
  // A CGI program's environment comes partly from its request ("Proxy:"
  // header → HTTP_PROXY): trust none of it.
  if (env("REQUEST_METHOD")) return matcher;
  const auto all = parse_proxy_url(first_set(env, {"ALL_PROXY", "all_proxy"}));
  matcher.http_ = parse_proxy_url(first_set(env, {"HTTP_PROXY", "http_proxy"}));
  if (!matcher.http_) matcher.http_ = all;
  matcher.https_ = parse_proxy_url(first_set(env, {"HTTPS_PROXY", "https_proxy"}));
  if (!matcher.https_) matcher.https_ = all;
  matcher.no_proxy_ = first_set(env, {"NO_PROXY", "no_proxy"});
  return matcher;
}

ProxyMatcher ProxyMatcher::for_every_destination(const std::string& url) {
  ProxyMatcher matcher;
  matcher.http_ = parse_proxy_url(url);
  matcher.https_ = matcher.http_;
  return matcher;
}

std::optional<ProxyMatcher::Intercept> ProxyMatcher::intercept(const std::string& destination_url) const {
  auto uri = parse_uri(destination_url);
  if (!uri || uri->host.empty()) return std::nullopt;
  if (is_exempted(no_proxy_, uri->host)) return std::nullopt;
  if (uri->scheme == "http") return http_;
  if (uri->scheme == "https") return https_;
  return std::nullopt;
}

std::optional<Proxy> from_matcher(const std::string& destination_url, const ProxyMatcher& matcher) {
  auto intercept = matcher.intercept(destination_url);
  if (!intercept) return std::nullopt;
  Proxy proxy;
  proxy.url = intercept->uri;
  if (intercept->scheme == "http" || intercept->scheme == "https") {
    proxy.kind = Proxy::Kind::Tunnel;
    if (intercept->basic_auth && is_plain_header_text(*intercept->basic_auth))
      proxy.tunnel_auth = intercept->basic_auth;
  } else if (intercept->scheme == "socks4" || intercept->scheme == "socks4a") {
    proxy.kind = Proxy::Kind::SocksV4;
  } else if (intercept->scheme == "socks5" || intercept->scheme == "socks5h") {
    proxy.kind = Proxy::Kind::SocksV5;
    proxy.socks_auth = intercept->socks_auth;
  } else {
    return std::nullopt;
  }
  return proxy;
}

Outcome<std::optional<Proxy>> into_proxy(const ProxyConfig& config, const std::string& endpoint_url,
                                         const EnvLookup& env) {
  if (std::holds_alternative<ProxyConfig::System>(config.value)) {
    // Read anew on every call: the environment may have changed.
    return from_matcher(endpoint_url, ProxyMatcher::from_environment(env));
  }
  if (const auto* proxy = std::get_if<Proxy>(&config.value)) return std::optional<Proxy>(*proxy);
  return std::optional<Proxy>();
}

Outcome<std::optional<Proxy>> into_proxy(const ProxyConfig& config, const std::string& endpoint_url) {
  return into_proxy(config, endpoint_url, process_environment());
}

Outcome<ProxyConfig> proxy_config_from_url(const std::string& url) {
  auto proxy = from_matcher(std::string(kProbeUrl), ProxyMatcher::for_every_destination(url));
  if (!proxy) return unexpected(ErrorReport(std::string(kInvalidProxyUrl)));
  return ProxyConfig{std::move(*proxy)};
}

Outcome<ProxyConfig> proxy_config_from_arguments(const std::optional<std::string>& proxy_url, bool no_proxy) {
  if (no_proxy) return ProxyConfig{ProxyConfig::NoProxy{}};
  if (proxy_url) return proxy_config_from_url(*proxy_url);
  return ProxyConfig{ProxyConfig::System{}};
}

Outcome<ProxyAddress> proxy_address(const Proxy& proxy) {
  auto uri = parse_uri(proxy.url);
  if (!uri) return unexpected(ErrorReport(std::move(uri).error()));
  if (uri->host.empty()) return unexpected(ErrorReport("invalid URL, missing host"));
  if (proxy.kind == Proxy::Kind::Tunnel && proxy.tunnel_auth && !is_valid_header_value(*proxy.tunnel_auth)) {
    return unexpected(ErrorReport("failed to parse header value"));
  }
  ProxyAddress address;
  address.host = std::string(unbracketed_host(uri->host));
  // Without a port: the scheme's own, and SOCKS's 1080 for SOCKS URLs, as
  // users of such URLs expect.
  const bool socks = uri->scheme.rfind("socks", 0) == 0;
  address.port = uri->port.value_or(socks ? 1080 : uri->scheme == "https" ? 443 : 80);
  return address;
}

ErrorReport proxy_connection_failed(const Proxy& proxy, ErrorReport cause) {
  return std::move(cause).context(proxy.kind == Proxy::Kind::Tunnel
                                      ? "tunnel error: failed to create underlying connection"
                                      : "SOCKS error: failed to create underlying connection");
}

}  // namespace qvo::client
