#include "core/client/qvo_stable_client.h"

#include <grpcpp/channel.h>

#include "core/base/version.h"
#include "core/network/call_layer.h"

namespace qvo::client {

QvoStableClient::QvoStableClient(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
                                 std::shared_ptr<grpc::Channel> channel)
    : runtime_(std::move(runtime)) {
  net::QvoApiInterceptor interceptor;
  interceptor.user_name = std::move(user_name);
  interceptor.password = std::move(password);
  interceptor.client_version = std::string(kClientApiVersion);
  interceptor.client_name = std::string(kStableClientName);
  calls_ = std::make_unique<net::CallLayer>(std::move(channel), std::move(interceptor));
}

QvoStableClient::QvoStableClient(QvoStableClient&&) noexcept = default;
QvoStableClient& QvoStableClient::operator=(QvoStableClient&&) noexcept = default;
QvoStableClient::~QvoStableClient() = default;

QvoStableClient QvoStableClient::create(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
                                        std::shared_ptr<grpc::Channel> channel) {
  return QvoStableClient(std::move(runtime), std::move(user_name), std::move(password), std::move(channel));
}

Outcome<Ok> QvoStableClient::connect() { return Ok{}; }

}  // namespace qvo::client
