#include "tests/standin/test_channel.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "core/network/call_layer.h"

namespace qvo::test {

std::shared_ptr<grpc::Channel> make_test_channel(const StandinServer& server, const std::string& ca_pem) {
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = ca_pem;
  // gRPC checks the target's host against the certificate's names; for an
  // IP address it matches the IP SANs, so "127.0.0.1:<port>" is verified
  // as it stands (see standin_server_test.cpp).
  return grpc::CreateCustomChannel(server.address(), grpc::SslCredentials(tls),
                                   qvo::net::default_channel_arguments());
}

}  // namespace qvo::test
