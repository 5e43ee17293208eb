#include "core/client/qvo_client.h"

#include <grpcpp/channel.h>

#include "core/base/version.h"
#include "core/network/call_layer.h"
#include "core/network/server_version.h"
#include "core/network/wire/stubs/qvo_network_api.stubs.h"

namespace qvo::client {

QvoClient::QvoClient(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
                     std::shared_ptr<grpc::Channel> channel)
    : stable_(runtime, user_name, password, channel),
      channel_(channel),
      runtime_(std::move(runtime)),
      user_name_(std::move(user_name)),
      password_(std::move(password)) {
  net::QvoApiInterceptor interceptor;
  interceptor.user_name = user_name_;
  interceptor.password = password_;
  interceptor.client_version = std::string(kClientApiVersion);
  interceptor.client_name = std::string(kInternalClientName);
  calls_ = std::make_unique<net::CallLayer>(std::move(channel), std::move(interceptor));
}

QvoClient::QvoClient(QvoClient&&) noexcept = default;
QvoClient& QvoClient::operator=(QvoClient&&) noexcept = default;
QvoClient::~QvoClient() = default;

QvoClient QvoClient::create(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
                            std::shared_ptr<grpc::Channel> channel) {
  return QvoClient(std::move(runtime), std::move(user_name), std::move(password), std::move(channel));
}

Outcome<Ok> QvoClient::connect() {
  auto accepted = net::verify_server_version(network_api());
  if (accepted) return Ok{};
  return std::visit(
      [](auto&& failure) -> Outcome<Ok> {
        using T = std::decay_t<decltype(failure)>;
        if constexpr (std::is_same_v<T, net::Status>) {
          return unexpected(ErrorReport::from_status(std::move(failure)));
        } else {
          return unexpected(ErrorReport(std::move(failure)));
        }
      },
      std::move(accepted).error());
}

Outcome<std::string> QvoClient::get_server_version2() {
  auto answer = network_api().get_version(wire::GetVersionRequest{});
  if (!answer) return unexpected(ErrorReport::from_status(std::move(answer).error()));
  return std::move(*answer->message.mutable_semver());
}

Outcome<std::string> QvoClient::get_buildinfo2() {
  auto answer = network_api().get_build_info(wire::GetVersionRequest{});
  if (!answer) return unexpected(ErrorReport::from_status(std::move(answer).error()));
  return buildinfo(answer->message.version(), answer->message.commit_hash());
}

}  // namespace qvo::client
