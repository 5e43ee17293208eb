// The generic connect of both connection objects: logging set-up, the
// channel, the client and its own connect step, in this order. Each step
// runs only when the one before it succeeded; what was built is dropped on
// failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/client/channel.h"
#include "core/base/error_report.h"
#include "core/client/logging.h"
#include "core/client/proxy.h"
#include "core/client/runtime_handle.h"

namespace qvo::client {

struct ConnectArguments {
  ProxyConfig proxy;
  std::string host;
  std::string user_name;
  std::string password;
  std::optional<std::string> ca_path;
  std::uint16_t port = 0;
  bool setup_logging = true;
};

// Builds and connects a QvoClient or a QvoStableClient. Runs inside a
// blocking call (Handle::block_on), so the client's own handle is the
// borrowed kind until the caller hands its owned one over.
template <class Client>
Outcome<Client> connect_client(ConnectArguments arguments) {
  if (arguments.setup_logging) enable_logging();
  auto channel = network_helper::connect(std::move(arguments.proxy), arguments.host, arguments.ca_path, arguments.port);
  if (!channel) return unexpected(std::move(channel).error());
  auto handle = Handle::try_new();
  if (!handle) return unexpected(std::move(handle).error());
  Client client = Client::create(std::move(*handle), arguments.user_name, arguments.password, std::move(*channel));
  auto connected = client.connect();
  if (!connected) return unexpected(std::move(connected).error());
  return client;
}

// The connect of the exported entry points: a new owned handle, the generic
// connect blocked on it, and the hand-over of the handle to the client.
template <class Client>
Outcome<Client> connect_owned(ConnectArguments arguments) {
  auto handle = Handle::try_new();
  if (!handle) return unexpected(std::move(handle).error());
  auto client = (*handle)->block_on([&] { return connect_client<Client>(std::move(arguments)); });
  if (!client) return client;
  client->set_runtime(std::move(*handle));
  return client;
}

}  // namespace qvo::client
