// URIs as the transport reads them: an absolute URI ("scheme://authority
// [/path][?query]") or the bare authority form ("host:port"). Used for the
// server's end point URL and for proxy URLs; the failure texts are the
// ones the connection shows for a URL that does not parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace qvo::client {

struct Uri {
  // Empty in the authority form and the path form. "http" and "https" are
  // recognised in any case and kept in lower case; other schemes as written.
  std::string scheme;
  // As written, user information included; empty in the path form.
  std::string authority;
  // The part of the authority before the at sign, when there is one.
  std::optional<std::string> user_info;
  // Host and port as written, without the user information.
  std::string host_port;
  // The host as written; an IPv6 address keeps its brackets.
  std::string host;
  std::optional<std::uint16_t> port;
  // Path and query as written (possibly empty); the fragment is dropped.
  std::string path_and_query;
};

// Failure texts: "empty string", "uri too long", "invalid uri character",
// "invalid scheme", "scheme too long", "invalid authority",
// "invalid port number", "invalid format".
Result<Uri, std::string> parse_uri(std::string_view text);

// The host without the brackets of an IPv6 address.
std::string_view unbracketed_host(std::string_view host);

}  // namespace qvo::client
