// A first look at the client: connects to an in-process stand-in QVO
// Storage over TLS, as a caller would connect to a real one, and asks it
// for its version, its build and its spatial references.
#include <cstdio>
#include <string>

#include "core/client/connect.h"
#include "core/client/qvo_client.h"
#include "core/client/serializable_error.h"
#include "core/client/version.h"
#include "tests/standin/standin_server.h"

namespace {

using qvo::test::StandinServer;
using Reply = StandinServer::Reply;

void script_server(StandinServer& server) {
  qvo::wire::GetVersionResponse version;
  version.set_semver("3.17.4");
  Reply hello = Reply::message(StandinServer::bytes(version));
  hello.initial_metadata = {{"session_id", "demo-session"}};
  server.script("/QvoNetworkApi/get_version", hello);

  qvo::wire::GetBuildInfoResponse build;
  build.set_version("3.17.4");
  build.set_commit_hash("5e1f0c2");
  server.script("/QvoNetworkApi/get_build_info", Reply::message(StandinServer::bytes(build)));

  Reply list;
  const char* names[] = {"ETRS89 / UTM zone 32N", "DHDN / 3-degree Gauss-Kruger zone 3", "WGS 84"};
  const char* codes[] = {"25832", "31467", "4326"};
  for (int i = 0; i < 3; ++i) {
    qvo::wire::SrsDefinition srs;
    srs.set_id(i + 1);
    srs.set_name(names[i]);
    srs.set_code_type("EPSG");
    srs.set_code_name(codes[i]);
    list.messages.push_back(StandinServer::bytes(srs));
  }
  server.script("/QvoStableSrsApi/ListSrs", list);
}

int fail(const qvo::client::ErrorReport& report) {
  const auto error = qvo::client::SerializableError::from_report(report);
  std::fprintf(stderr, "failed: %s (%s)\n", error.message.c_str(),
               std::string(qvo::client::error_kind_name(error.error_kind)).c_str());
  return 1;
}

}  // namespace

int main() {
  auto server = StandinServer::start();
  script_server(*server);
  std::printf("stand-in QVO Storage listening on %s (TLS)\n", server->address().c_str());

  qvo::client::ConnectArguments arguments;
  arguments.host = "127.0.0.1";
  arguments.port = static_cast<std::uint16_t>(server->port());
  arguments.user_name = "demo";
  arguments.password = "demo-password";
  arguments.ca_path = qvo::test::Pki::shared().ca_file.string();
  arguments.proxy.value = qvo::client::ProxyConfig::NoProxy{};

  auto client = qvo::client::connect_owned<qvo::client::QvoClient>(arguments);
  if (!client) return fail(client.error());
  std::printf("connected as %s, client API %s\n", client->user_name().c_str(),
              qvo::client::get_api_version2().c_str());

  auto& runtime = *client->runtime();
  auto version = runtime.block_on([&] { return client->get_server_version2(); });
  if (!version) return fail(version.error());
  std::printf("server version: %s\n", version->c_str());

  auto build = runtime.block_on([&] { return client->get_buildinfo2(); });
  if (!build) return fail(build.error());
  std::printf("build: %s\n", build->c_str());

  auto srs = runtime.block_on([&] { return client->stable().srs_api().list_srs(qvo::wire::Void{}).collect(); });
  if (!srs) return fail(qvo::client::ErrorReport::from_status(srs.error()));
  std::printf("spatial references:\n");
  for (const auto& s : *srs) {
    std::printf("  %d  %s:%s  %s\n", s.id(), s.code_type().c_str(), s.code_name().c_str(), s.name().c_str());
  }
  std::printf("the server saw %zu requests\n", server->requests().size());
  return 0;
}
