#include "tests/standin/test_channel.h"

#include <cstdint>
#include <stdexcept>

#include "core/client/connect.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "core/network/call_layer.h"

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

client::QvoStableClient connect_stable_client(const StandinServer& server) {
  client::ConnectArguments a;
  a.host = "127.0.0.1";
  a.port = static_cast<std::uint16_t>(server.port());
  a.user_name = "ada";
  a.password = "pw";
  a.ca_path = Pki::shared().ca_file.string();
  a.setup_logging = false;
  auto connected = client::connect_owned<client::QvoStableClient>(a);
  if (!connected) throw std::runtime_error(connected.error().message());
  return std::move(*connected);
}

}  // namespace qvo::test
