// The hand-shakes that open a tunnel through a proxy on a connected socket:
// HTTP CONNECT, SOCKS4a and SOCKS5. Everything read from the proxy is
// outside input: each answer is read with a fixed upper bound and only as
// far as the hand-shake goes, so that no byte of the tunnelled stream is
// consumed here.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/client/proxy.h"
#include "core/client/uri.h"

namespace qvo::client {
namespace {

// The longest answer head an HTTP proxy may send.
constexpr std::size_t kMaxHttpAnswer = 8192;
// Host names travel with a one-byte length in SOCKS5; SOCKS4a gets the same
// bound.
constexpr std::size_t kMaxSocksHost = 255;

enum class IoStatus { Done, EndOfFile, Failed };

struct Io {
  int fd;
  int error = 0;

  IoStatus write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL: a proxy that closed early must not raise SIGPIPE.
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        return IoStatus::Failed;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return IoStatus::Done;
  }

  IoStatus read_exact(unsigned char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::recv(fd, out + got, size - got, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        return IoStatus::Failed;
      }
      if (n == 0) return IoStatus::EndOfFile;
      got += static_cast<std::size_t>(n);
    }
    return IoStatus::Done;
  }

  std::string error_text() const { return std::strerror(error); }
};

bool is_valid_header_value(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 32 && b != '\t') || b == 127) return false;
  }
  return true;
}

bool is_ipv6(std::string_view host) {
  if (host.size() > 64) return false;
  std::array<unsigned char, 16> bytes{};
  return inet_pton(AF_INET6, std::string(host).c_str(), bytes.data()) == 1;
}

std::optional<std::array<unsigned char, 4>> ipv4(std::string_view host) {
  if (host.size() > 15) return std::nullopt;
  std::array<unsigned char, 4> bytes{};
  if (inet_pton(AF_INET, std::string(host).c_str(), bytes.data()) != 1) return std::nullopt;
  return bytes;
}

void append_port(std::string& out, std::uint16_t port) {
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 0xff);
}

// ---- HTTP CONNECT --------------------------------------------------------------

Unexpected<ErrorReport> tunnel_error(std::string_view what) {
  return unexpected(ErrorReport("tunnel error: " + std::string(what)));
}

Unexpected<ErrorReport> tunnel_io_error(const Io& io) {
  return unexpected(ErrorReport(io.error_text()).context("tunnel error: io error establishing tunnel"));
}

Outcome<Ok> http_connect(int fd, const Proxy& proxy, std::string_view host, std::uint16_t port) {
  if (host.empty()) return tunnel_error("missing destination host");
  if (proxy.tunnel_auth && !is_valid_header_value(*proxy.tunnel_auth)) {
    return unexpected(ErrorReport("failed to parse header value"));
  }
  const std::string authority =
      (is_ipv6(host) ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
  std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  if (proxy.tunnel_auth) request += "Proxy-Authorization: " + *proxy.tunnel_auth + "\r\n";
  request += "\r\n";

  Io io{fd};
  if (io.write_all(request) != IoStatus::Done) return tunnel_io_error(io);

  // Byte by byte: the head is short, and whatever follows it is the server's.
  static constexpr std::array<std::string_view, 3> kHeads = {"HTTP/1.1 200", "HTTP/1.0 200", "HTTP/1.1 407"};
  constexpr std::size_t kHeadLength = 12;
  std::string answer;
  while (true) {
    unsigned char c = 0;
    const IoStatus status = io.read_exact(&c, 1);
    if (status == IoStatus::EndOfFile) return tunnel_error("unexpected end of file");
    if (status == IoStatus::Failed) return tunnel_io_error(io);
    answer += static_cast<char>(c);
    if (answer.size() < kHeadLength) {
      bool may_match = false;
      for (auto head : kHeads) may_match = may_match || head.substr(0, answer.size()) == answer;
      if (!may_match) return tunnel_error("unsuccessful");
      continue;
    }
    const std::string_view head = std::string_view(answer).substr(0, kHeadLength);
    if (head == kHeads[2]) return tunnel_error("proxy authorization required");
    if (head != kHeads[0] && head != kHeads[1]) return tunnel_error("unsuccessful");
    if (answer.size() >= 4 && answer.compare(answer.size() - 4, 4, "\r\n\r\n") == 0) return Ok{};
    if (answer.size() >= kMaxHttpAnswer) return tunnel_error("proxy response headers too long");
  }
}

// ---- SOCKS -------------------------------------------------------------------

Unexpected<ErrorReport> socks_error(std::string_view what) {
  return unexpected(ErrorReport("SOCKS error: " + std::string(what)));
}

Unexpected<ErrorReport> socks_io_error(const Io& io, IoStatus status) {
  ErrorReport cause(status == IoStatus::EndOfFile ? std::string("unexpected end of file") : io.error_text());
  return unexpected(std::move(cause).context("SOCKS error: io error during SOCKS handshake"));
}

Outcome<Ok> socks4(int fd, std::string_view host, std::uint16_t port) {
  if (host.empty()) return socks_error("missing destination host");
  if (is_ipv6(host)) return socks_error("IPV6 is not supported");
  if (host.size() > kMaxSocksHost) return socks_error("host address is more than 255 characters");
  // Version 4, CONNECT, port, address, empty user id; a name goes after the
  // user id with the address 0.0.0.1 (the 4a form): the proxy resolves it.
  std::string request = {4, 1};
  append_port(request, port);
  const auto address = ipv4(host);
  if (address) {
    request.append(reinterpret_cast<const char*>(address->data()), address->size());
    request += '\0';
  } else {
    request.append({0, 0, 0, 1, 0});
    request.append(host);
    request += '\0';
  }
  Io io{fd};
  if (io.write_all(request) != IoStatus::Done) return socks_io_error(io, IoStatus::Failed);
  std::array<unsigned char, 8> reply{};
  if (const IoStatus status = io.read_exact(reply.data(), reply.size()); status != IoStatus::Done) {
    return socks_io_error(io, status);
  }
  if (reply[0] != 0) return socks_error("failed parsing server response");
  switch (reply[1]) {
    case 90:
      return Ok{};
    case 91:
      return socks_error("request rejected or failed");
    case 92:
      return socks_error("request rejected because SOCKS server cannot connect to identd on the client");
    case 93:
      return socks_error("request rejected because the client program and identd report different user-ids");
    default:
      return socks_error("failed parsing server response");
  }
}

std::string_view socks5_reply_text(unsigned char code) {
  switch (code) {
    case 1:
      return "general SOCKS server failure";
    case 2:
      return "connection not allowed by ruleset";
    case 3:
      return "network unreachable";
    case 4:
      return "host unreachable";
    case 5:
      return "connection refused";
    case 6:
      return "TTL expired";
    case 7:
      return "command not supported";
    case 8:
      return "address type not supported";
    default:
      return "failed parsing server response";
  }
}

Outcome<Ok> socks5(int fd, const Proxy& proxy, std::string_view host, std::uint16_t port) {
  if (host.empty()) return socks_error("missing destination host");
  const auto& auth = proxy.socks_auth;
  if (auth && (auth->user.size() > 255 || auth->password.size() > 255)) {
    return socks_error("user name or password longer than 255 bytes");
  }
  std::string request;  // the CONNECT request, built before anything is sent
  request.append({5, 1, 0});
  if (const auto address = ipv4(host)) {
    request += '\x01';
    request.append(reinterpret_cast<const char*>(address->data()), address->size());
  } else if (is_ipv6(host)) {
    std::array<unsigned char, 16> bytes{};
    inet_pton(AF_INET6, std::string(host).c_str(), bytes.data());
    request += '\x04';
    request.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } else {
    if (host.size() > kMaxSocksHost) return socks_error("host address is more than 255 characters");
    request += '\x03';
    request += static_cast<char>(host.size());
    request.append(host);
  }
  append_port(request, port);

  Io io{fd};
  // One method offered: user name and password when configured, else none.
  const char method = auth ? '\x02' : '\x00';
  if (io.write_all(std::string{5, 1, method}) != IoStatus::Done) return socks_io_error(io, IoStatus::Failed);
  std::array<unsigned char, 2> choice{};
  if (const IoStatus status = io.read_exact(choice.data(), choice.size()); status != IoStatus::Done) {
    return socks_io_error(io, status);
  }
  if (choice[0] != 5) return socks_error("failed parsing server response");
  if (choice[1] == 0xff) return socks_error("no acceptable authentication method");
  if (choice[1] != static_cast<unsigned char>(method)) {
    return socks_error("server chose an authentication method different from the one offered");
  }

  if (auth) {
    // RFC 1929: version 1, user name and password with one-byte lengths.
    std::string login = {1};
    login += static_cast<char>(auth->user.size());
    login += auth->user;
    login += static_cast<char>(auth->password.size());
    login += auth->password;
    if (io.write_all(login) != IoStatus::Done) return socks_io_error(io, IoStatus::Failed);
    std::array<unsigned char, 2> verdict{};
    if (const IoStatus status = io.read_exact(verdict.data(), verdict.size()); status != IoStatus::Done) {
      return socks_io_error(io, status);
    }
    if (verdict[0] != 1) return socks_error("failed parsing server response");
    if (verdict[1] != 0) return socks_error("authentication failed");
  }

  if (io.write_all(request) != IoStatus::Done) return socks_io_error(io, IoStatus::Failed);
  std::array<unsigned char, 4> head{};
  if (const IoStatus status = io.read_exact(head.data(), 2); status != IoStatus::Done) {
    return socks_io_error(io, status);
  }
  if (head[0] != 5) return socks_error("failed parsing server response");
  if (head[1] != 0) return socks_error(socks5_reply_text(head[1]));
  if (const IoStatus status = io.read_exact(head.data() + 2, 2); status != IoStatus::Done) {
    return socks_io_error(io, status);
  }
  // The bound address is of no use here, but must be read past: the
  // tunnelled stream starts after it.
  std::size_t rest = 0;
  switch (head[3]) {
    case 1:
      rest = 4 + 2;
      break;
    case 4:
      rest = 16 + 2;
      break;
    case 3: {
      unsigned char length = 0;
      if (const IoStatus status = io.read_exact(&length, 1); status != IoStatus::Done) {
        return socks_io_error(io, status);
      }
      rest = std::size_t{length} + 2;
      break;
    }
    default:
      return socks_error("failed parsing server response");
  }
  std::array<unsigned char, 257> bound{};
  if (const IoStatus status = io.read_exact(bound.data(), rest); status != IoStatus::Done) {
    return socks_io_error(io, status);
  }
  return Ok{};
}

}  // namespace

Outcome<Ok> open_tunnel(int fd, const Proxy& proxy, const std::string& host, std::uint16_t port) {
  // A host from a parsed URL never holds these; one that does must not
  // reach a request line.
  for (char c : host) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7f) return unexpected(ErrorReport("invalid uri character"));
  }
  const std::string_view bare_host = unbracketed_host(host);
  switch (proxy.kind) {
    case Proxy::Kind::Tunnel:
      return http_connect(fd, proxy, bare_host, port);
    case Proxy::Kind::SocksV4:
      return socks4(fd, bare_host, port);
    case Proxy::Kind::SocksV5:
      return socks5(fd, proxy, bare_host, port);
  }
  return unexpected(ErrorReport("unknown proxy kind"));
}

}  // namespace qvo::client
