// A client channel to the stand-in server, set up as the client core sets
// up its own (qvo::net::default_channel_arguments()), trusting `ca_pem`.
#pragma once

#include <memory>
#include <string>

#include "core/client/qvo_client.h"
#include "core/client/qvo_stable_client.h"
#include "tests/standin/standin_server.h"

namespace grpc {
class Channel;
}

namespace qvo::test {

// TLS channel to `server`; the server certificate is verified against
// `ca_pem`, including its name (IP:127.0.0.1).
std::shared_ptr<grpc::Channel> make_test_channel(const StandinServer& server,
                                                 const std::string& ca_pem = Pki::shared().ca_pem);
// The same to another address of 127.0.0.1 ("127.0.0.1:<port>") served with
// the test PKI's certificate, such as a fault relay in front of the server
// or the raw HTTP/2 peer.
std::shared_ptr<grpc::Channel> make_test_channel(const std::string& address,
                                                 const std::string& ca_pem = Pki::shared().ca_pem);

// A stable client connected to `server` over TLS with the test CA, as a
// caller connects it (user "ada", password "pw"), without setting up
// logging. Throws std::runtime_error with the failure's text.
client::QvoStableClient connect_stable_client(const StandinServer& server);

// The version a full client's gate accepts, as the stand-in answers it.
inline constexpr const char* kStandinServerVersion = "3.17.2";

// A full client connected to `server` in the same way. The stand-in is
// scripted to pass the client's version gate first (get_version answers
// kStandinServerVersion, get_build_info too).
client::QvoClient connect_full_client(StandinServer& server);

}  // namespace qvo::test
