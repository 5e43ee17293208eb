#include "core/base/version.h"

#include <fmt/format.h>

#include "core/base/build_id.h"

namespace qvo::client {

std::string_view build_id() { return kBuildId; }

std::string get_api_version2() { return std::string(kClientApiVersion); }

std::string buildinfo(std::string_view server_version, std::string_view server_commit_hash) {
  return fmt::format("qvo-server(version: {}, git: {}), qvo-api(version: {}, git: {})", server_version,
                     server_commit_hash, kClientApiVersion, build_id());
}

}  // namespace qvo::client
