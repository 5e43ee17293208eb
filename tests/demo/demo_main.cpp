// A first look at the client: connects to an in-process stand-in QVO
// Storage over TLS, as a caller would connect to a real one, asks it for
// its version, its build and its spatial references, creates two feature
// classes and lists the model's feature classes.
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "core/client/connect.h"
#include "core/client/qvo_client.h"
#include "core/conversions/serializable_error.h"
#include "core/base/version.h"
#include "core/network/wire/commits.pb.h"
#include "tests/standin/stable_colors_srs_service.h"
#include "tests/standin/stable_feature_classes_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/version_answers.h"

namespace {

using qvo::test::StandinServer;

// The spatial references the stand-in server knows.
void add_spatial_references(qvo::test::StableColorsSrsService& srs_service,
                            qvo::test::StableFeatureClassesService& classes) {
  const char* names[] = {"ETRS89 / UTM zone 32N", "DHDN / 3-degree Gauss-Kruger zone 3", "WGS 84"};
  const char* codes[] = {"25832", "31467", "4326"};
  for (int i = 0; i < 3; ++i) {
    qvo::wire::SrsDefinition srs;
    srs.set_id(i + 2);
    srs.set_name(names[i]);
    srs.set_code_type("EPSG");
    srs.set_code_name(codes[i]);
    srs_service.add_srs(srs);
    classes.add_srs(srs);
  }
}

const char* feature_type_name(const QVO3::FeatureTypeXfer& type) {
  static const char* const names[] = {
      "PointSet", "Tin",     "MultiLine",     "Tetrahedral", "Voxet",  "SubdividedGeometry",
      "SGrid",    "Profile", "ElevationGrid", "Segy2D",      "Segy3D", "Unknown"};
  const std::size_t index = type.value.index();
  return index < std::size(names) ? names[index] : "?";
}

int fail(const qvo::ErrorReport& report) {
  const auto error = qvo::client::SerializableError::from_report(report);
  std::fprintf(stderr, "failed: %s (%s)\n", error.message.c_str(),
               std::string(qvo::client::error_kind_name(error.error_kind)).c_str());
  return 1;
}

}  // namespace

int main() {
  // The services outlive the server, which stops first.
  qvo::test::StableColorsSrsService srs_service;
  qvo::test::StableFeatureClassesService classes;
  auto server = StandinServer::start();
  qvo::test::script_version_answers(*server,
                                    {.version = "3.17.4", .commit_hash = "5e1f0c2", .session_id = "demo-session"});
  add_spatial_references(srs_service, classes);
  srs_service.install(*server);
  classes.install(*server);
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
  std::printf("connected as %s, client API %s\n", client->user_name().c_str(), qvo::client::get_api_version2().c_str());

  auto& runtime = *client->runtime();
  auto version = runtime.block_on([&] { return client->get_server_version2(); });
  if (!version) return fail(version.error());
  std::printf("server version: %s\n", version->c_str());

  auto build = runtime.block_on([&] { return client->get_buildinfo2(); });
  if (!build) return fail(build.error());
  std::printf("build: %s\n", build->c_str());

  auto& stable = client->stable();
  auto srs = runtime.block_on([&] { return stable.list_srs(); });
  if (!srs) return fail(srs.error());
  std::printf("spatial references:\n");
  for (const auto& stored : *srs) {
    const auto& s = stored.definition;
    std::printf("  %d  %s:%s  %s\n", s.id, s.code_type.c_str(), s.code_name.c_str(), s.name.c_str());
  }

  // Two new feature classes, in ETRS89 / UTM zone 32N, owned by the admin.
  const std::pair<const char*, QVO3::FeatureTypeXfer> wanted[] = {
      {"Boreholes", QVO3::FeatureTypeXfer{QVO3::FeatureTypeXfer::PointSet{}}},
      {"Horizons", QVO3::FeatureTypeXfer{QVO3::FeatureTypeXfer::Tin{}}},
  };
  for (const auto& [name, type] : wanted) {
    auto created = runtime.block_on([&] { return stable.create_feature_class(name, 2, 0, type, {}, {}, 1, {}, {}); });
    if (!created) return fail(created.error());
    std::printf("created feature class %lld \"%s\"\n", static_cast<long long>(created->id), created->name.c_str());
  }
  classes.set_feature_count(1, 12);

  auto listed = runtime.block_on([&] { return stable.list_feature_classes(); });
  if (!listed) return fail(listed.error());
  std::printf("feature classes:\n");
  for (const auto& entry : *listed) {
    const auto& fc = entry.feature_class_description;
    std::printf("  %lld  %-10s %-9s owner %s, %s:%s, %llu features\n", static_cast<long long>(fc.id), fc.name.c_str(),
                feature_type_name(fc.feature_type), fc.owner.name.c_str(), fc.srs.code_type.c_str(),
                fc.srs.code_name.c_str(), static_cast<unsigned long long>(entry.feature_count));
  }
  std::printf("the server saw %zu requests\n", server->requests().size());
  return 0;
}
