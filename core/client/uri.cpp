#include "core/client/uri.h"

#include <cctype>

namespace qvo::client {
namespace {

constexpr std::size_t kMaxUriLength = 65534;
constexpr std::size_t kMaxSchemeLength = 64;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_scheme_char(char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; }

// Unreserved, sub-delimiters, ":", "@", "[", "]" and "%": what an authority
// may contain at all.
bool is_authority_char(char c) {
  if (is_alpha(c) || is_digit(c)) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '[':
    case ']':
    case '%':
      return true;
    default:
      return false;
  }
}

// Visible ASCII: a path or query may hold any of it.
bool is_path_char(char c) { return c > 0x20 && c < 0x7f; }

bool iequals_prefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Where the scheme ends (the position of its colon), 0 for none.
Result<std::size_t, std::string> scheme_end(std::string_view text, std::string& scheme) {
  if (iequals_prefix(text, "http://")) {
    scheme = "http";
    return std::size_t{4};
  }
  if (iequals_prefix(text, "https://")) {
    scheme = "https";
    return std::size_t{5};
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') {
      if (text.substr(i + 1, 2) != "//") return std::size_t{0};
      if (i == 0 || !is_alpha(text[0])) return unexpected(std::string("invalid scheme"));
      if (i > kMaxSchemeLength) return unexpected(std::string("scheme too long"));
      scheme = std::string(text.substr(0, i));
      return i;
    }
    if (!is_scheme_char(c)) return std::size_t{0};
  }
  return std::size_t{0};
}

Result<Ok, std::string> parse_port(std::string_view digits, Uri& uri) {
  if (digits.empty()) return Ok{};
  unsigned value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return unexpected(std::string("invalid port number"));
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return unexpected(std::string("invalid port number"));
  }
  uri.port = static_cast<std::uint16_t>(value);
  return Ok{};
}

Result<Ok, std::string> parse_authority(std::string_view authority, Uri& uri) {
  for (char c : authority) {
    if (!is_authority_char(c)) return unexpected(std::string("invalid uri character"));
  }
  uri.authority = std::string(authority);
  std::string_view host_port = authority;
  const std::size_t at = authority.find('@');
  if (at != std::string_view::npos) {
    if (authority.find('@', at + 1) != std::string_view::npos) return unexpected(std::string("invalid authority"));
    uri.user_info = std::string(authority.substr(0, at));
    host_port = authority.substr(at + 1);
  }
  // A percent sign belongs to the user information only.
  if (host_port.find('%') != std::string_view::npos) return unexpected(std::string("invalid authority"));
  uri.host_port = std::string(host_port);

  std::string_view host = host_port;
  std::string_view port;
  if (!host_port.empty() && host_port.front() == '[') {
    const std::size_t close = host_port.find(']');
    if (close == std::string_view::npos) return unexpected(std::string("invalid authority"));
    const std::string_view inside = host_port.substr(1, close - 1);
    if (inside.empty() || inside.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
      return unexpected(std::string("invalid authority"));
    }
    host = host_port.substr(0, close + 1);
    const std::string_view rest = host_port.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return unexpected(std::string("invalid authority"));
      port = rest.substr(1);
    }
  } else {
    if (host_port.find_first_of("[]") != std::string_view::npos) return unexpected(std::string("invalid authority"));
    const std::size_t colon = host_port.find(':');
    if (colon != std::string_view::npos) {
      if (host_port.find(':', colon + 1) != std::string_view::npos) return unexpected(std::string("invalid authority"));
      host = host_port.substr(0, colon);
      port = host_port.substr(colon + 1);
    }
  }
  if (host.empty()) return unexpected(std::string("invalid authority"));
  uri.host = std::string(host);
  return parse_port(port, uri);
}

Result<Ok, std::string> parse_path_and_query(std::string_view text, Uri& uri) {
  const std::size_t hash = text.find('#');
  const std::string_view kept = text.substr(0, hash);
  for (char c : text) {
    if (!is_path_char(c)) return unexpected(std::string("invalid uri character"));
  }
  uri.path_and_query = std::string(kept);
  return Ok{};
}

}  // namespace

Result<Uri, std::string> parse_uri(std::string_view text) {
  if (text.empty()) return unexpected(std::string("empty string"));
  if (text.size() > kMaxUriLength) return unexpected(std::string("uri too long"));
  Uri uri;
  if (text.front() == '/' || text.front() == '*') {
    auto path = parse_path_and_query(text, uri);
    if (!path) return unexpected(std::move(path).error());
    return uri;
  }
  std::string scheme;
  auto end = scheme_end(text, scheme);
  if (!end) return unexpected(std::move(end).error());
  const bool has_scheme = *end != 0;
  const std::string_view rest = has_scheme ? text.substr(*end + 3) : text;
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  if (authority.empty()) return unexpected(std::string("invalid format"));
  // The authority form is the authority alone.
  if (!has_scheme && authority_end != std::string_view::npos) return unexpected(std::string("invalid format"));
  uri.scheme = std::move(scheme);
  auto parsed = parse_authority(authority, uri);
  if (!parsed) return unexpected(std::move(parsed).error());
  if (authority_end != std::string_view::npos) {
    auto path = parse_path_and_query(rest.substr(authority_end), uri);
    if (!path) return unexpected(std::move(path).error());
  }
  return uri;
}

std::string_view unbracketed_host(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

}  // namespace qvo::client
