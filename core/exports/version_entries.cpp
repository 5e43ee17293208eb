// The library's and the server's versions.
#include <string>

#include "core/base/log.h"
#include "core/client/qvo_client.h"
#include "core/base/version.h"
#include "core/exports/entry_frame.h"

namespace {

constexpr std::string_view kTarget = "qvo3_api::network_api";

}  // namespace

QVO_EXPORT_LOCAL(ziruz_get_api_version2, (), []() -> qvo::Outcome<std::string> {
  auto span = QVO_SPAN(qvo::log::Level::Info, kTarget, "get_api_version2");
  return qvo::client::get_api_version2();
})

QVO_EXPORT_CLIENT(ziruz_get_server_version2, (), [](qvo::client::QvoClient& client) {
  auto span = QVO_SPAN(qvo::log::Level::Info, kTarget, "get_server_version2");
  return client.get_server_version2();
})

QVO_EXPORT_CLIENT(ziruz_get_buildinfo2, (), [](qvo::client::QvoClient& client) {
  auto span = QVO_SPAN(qvo::log::Level::Info, kTarget, "get_buildinfo2");
  return client.get_buildinfo2();
})
