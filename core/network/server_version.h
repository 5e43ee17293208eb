// The server compatibility check made when a connection opens: the client
// asks for the server's semantic version before any other call and speaks
// only to servers of feature level 3.x from 3.17.0 on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/base/status.h"

namespace qvo::net {

class QvoNetworkApiClient;

// A semantic version as the server reports it: three numbers, then
// optionally a pre-release after "-" and build metadata after "+".
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;        // dot-separated identifiers

  // Strict: no leading "v", no blanks, no leading zeros in numbers or
  // numeric pre-release identifiers, no empty identifiers, numbers within
  // 64 bits. The failure is a text naming what was wrong.
  static Result<SemanticVersion, std::string> parse(std::string_view text);

  bool operator==(const SemanticVersion&) const = default;
};

// The requirement, in the caret sense: same major version, at least this
// version, and no pre-release (build metadata is ignored).
inline constexpr std::string_view kRequiredServerVersion = "3.17.0";

// Checks a server's version text. The failure is the text that ends the
// connection: the parser's text when `semver` is not a version, otherwise
// "Qvo-Api requires feature level 3.17.0 but server only supports level "
// followed by `semver`.
Result<Ok, std::string> check_server_version(std::string_view semver);

// Why a connection was refused: the get_version call failed (its status, to
// be read like any other call's), or the server's version is not accepted
// (the text of check_server_version).
using ServerVersionFailure = std::variant<Status, std::string>;

// Calls get_version on `api` and checks the answer; gives the server's
// accepted `semver`.
Result<std::string, ServerVersionFailure> verify_server_version(const QvoNetworkApiClient& api,
                                                                const Metadata& metadata = {});

}  // namespace qvo::net
