#include "tests/standin/test_channel.h"

#include <cstdint>
#include <stdexcept>

#include "core/client/connect.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "core/network/call_layer.h"
#include "tests/standin/version_answers.h"

namespace qvo::test {

std::shared_ptr<grpc::Channel> make_test_channel(const StandinServer& server, const std::string& ca_pem) {
  return make_test_channel(server.address(), ca_pem);
}

std::shared_ptr<grpc::Channel> make_test_channel(const std::string& address, const std::string& ca_pem) {
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = ca_pem;
  // gRPC checks the target's host against the certificate's names; for an
  // IP address it matches the IP SANs, so "127.0.0.1:<port>" is verified
  // as it stands (see standin_server_test.cpp).
  return grpc::CreateCustomChannel(address, grpc::SslCredentials(tls), qvo::net::default_channel_arguments());
}

namespace {

client::ConnectArguments test_connect_arguments(const StandinServer& server) {
  client::ConnectArguments a;
  a.host = "127.0.0.1";
  a.port = static_cast<std::uint16_t>(server.port());
  a.user_name = "ada";
  a.password = "pw";
  a.ca_path = Pki::shared().ca_file.string();
  a.setup_logging = false;
  return a;
}

template <class Client>
Client connected(const StandinServer& server) {
  auto client = client::connect_owned<Client>(test_connect_arguments(server));
  if (!client) throw std::runtime_error(client.error().message());
  return std::move(*client);
}

}  // namespace

client::QvoStableClient connect_stable_client(const StandinServer& server) {
  return connected<client::QvoStableClient>(server);
}

client::QvoClient connect_full_client(StandinServer& server) {
  script_version_answers(server, {.version = kStandinServerVersion, .commit_hash = "0123abc", .session_id = "standin"});
  return connected<client::QvoClient>(server);
}

}  // namespace qvo::test
