// Version facts of the library.
#pragma once

#include <string>
#include <string_view>

namespace qvo::client {

// The client API version: sent in "qvo-client-version" with every request.
inline constexpr std::string_view kClientApiVersion = "3.17.2";

// 12 lower-case hexadecimal digits of the source revision, fixed at build.
std::string_view build_id();

// "3.17.2"; needs no connection.
std::string get_api_version2();

// The build-information line of a server's version and commit hash.
std::string buildinfo(std::string_view server_version, std::string_view server_commit_hash);

}  // namespace qvo::client
