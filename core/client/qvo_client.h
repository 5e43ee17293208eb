// The connection object of the full API: one stub per internal service, all
// over one request layer (one session), and a stable client of its own on
// the same connection with a session of its own.
#pragma once

#include <memory>
#include <string>

#include "core/base/error_report.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/runtime_handle.h"

namespace grpc {
class Channel;
}

// The stubs of the internal services, each defined in its own header
// (core/network/wire/stubs/<service in snake case>.stubs.h) that a caller of
// the matching accessor includes.
namespace qvo::net {
class CallLayer;
class QvoBackgroundTaskApiClient;
class QvoColorSchemeApiClient;
class QvoColormapsClient;
class QvoCommitsClient;
class QvoConstrainedAttributesServiceClient;
class QvoDynamicColorScalesClient;
class QvoFeatureApiClient;
class QvoFeatureClassApiClient;
class QvoGeometryHullApiClient;
class QvoIntersectionApiClient;
class QvoLevelOfDetailApiClient;
class QvoNetworkApiClient;
class QvoPropertyApiClient;
class QvoQueryFilterApiClient;
class QvoSrsApiClient;
class QvoUserManagementClient;
class QvoWebClient;
class QvoZiviClient;
}  // namespace qvo::net

namespace qvo::client {

inline constexpr std::string_view kInternalClientName = "qvo-internal-client";

class QvoClient {
 public:
  QvoClient(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
            std::shared_ptr<grpc::Channel> channel);
  QvoClient(QvoClient&&) noexcept;
  QvoClient& operator=(QvoClient&&) noexcept;
  ~QvoClient();

  static QvoClient create(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
                          std::shared_ptr<grpc::Channel> channel);
  // Checks that the server is recent enough: its first and only request.
  Outcome<Ok> connect();
  void set_runtime(std::shared_ptr<Handle> runtime) { runtime_ = std::move(runtime); }
  const std::shared_ptr<Handle>& runtime() const { return runtime_; }

  // The server's version text, unchanged.
  Outcome<std::string> get_server_version2();
  // "qvo-server(version: …, git: …), qvo-api(version: 3.17.2, git: <build id>)".
  Outcome<std::string> get_buildinfo2();

  QvoStableClient& stable() { return stable_; }
  net::CallLayer& calls() { return *calls_; }
  const std::string& user_name() const { return user_name_; }

  // A copy of the client's feature stub: same connection, same session.
  // Like every accessor below, the stub type is a default template argument,
  // so it needs to be complete only where the accessor is called, in a unit
  // that includes that service's header.
  template <class Api = net::QvoFeatureApiClient>
  Api get_feature_api() const {
    return Api(*calls_);
  }

  template <class Api = net::QvoBackgroundTaskApiClient>
  Api background_task_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoColorSchemeApiClient>
  Api color_scheme_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoColormapsClient>
  Api colormaps_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoCommitsClient>
  Api commits_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoConstrainedAttributesServiceClient>
  Api constrained_attributes_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoDynamicColorScalesClient>
  Api dynamic_color_scales_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoFeatureApiClient>
  Api feature_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoFeatureClassApiClient>
  Api feature_class_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoGeometryHullApiClient>
  Api geometry_hull_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoIntersectionApiClient>
  Api intersection_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoLevelOfDetailApiClient>
  Api level_of_detail_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoZiviClient>
  Api zivi_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoNetworkApiClient>
  Api network_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoPropertyApiClient>
  Api property_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoQueryFilterApiClient>
  Api query_filter_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoSrsApiClient>
  Api srs_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoUserManagementClient>
  Api user_management_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoWebClient>
  Api web_api() const {
    return Api(*calls_);
  }

 private:
  std::unique_ptr<net::CallLayer> calls_;
  QvoStableClient stable_;
  std::shared_ptr<grpc::Channel> channel_;
  std::shared_ptr<Handle> runtime_;
  std::string user_name_;
  std::string password_;
};

}  // namespace qvo::client
