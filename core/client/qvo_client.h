// The connection object of the full API: one stub per internal service, all
// over one request layer (one session), and a stable client of its own on
// the same connection with a session of its own.
#pragma once

#include <memory>
#include <string>

#include "core/base/error_report.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/runtime_handle.h"
#include "core/network/wire/services.stubs.h"

namespace grpc {
class Channel;
}

namespace qvo::client {

inline constexpr std::string_view kInternalClientName = "qvo-internal-client";

class QvoClient {
 public:
  QvoClient(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
            std::shared_ptr<grpc::Channel> channel);
  QvoClient(QvoClient&&) noexcept = default;
  QvoClient& operator=(QvoClient&&) noexcept = default;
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
  net::QvoFeatureApiClient get_feature_api() const { return net::QvoFeatureApiClient(*calls_); }

  net::QvoBackgroundTaskApiClient background_task_api() const { return net::QvoBackgroundTaskApiClient(*calls_); }
  net::QvoColorSchemeApiClient color_scheme_api() const { return net::QvoColorSchemeApiClient(*calls_); }
  net::QvoColormapsClient colormaps_api() const { return net::QvoColormapsClient(*calls_); }
  net::QvoCommitsClient commits_api() const { return net::QvoCommitsClient(*calls_); }
  net::QvoConstrainedAttributesServiceClient constrained_attributes_api() const {
    return net::QvoConstrainedAttributesServiceClient(*calls_);
  }
  net::QvoDynamicColorScalesClient dynamic_color_scales_api() const {
    return net::QvoDynamicColorScalesClient(*calls_);
  }
  net::QvoFeatureApiClient feature_api() const { return net::QvoFeatureApiClient(*calls_); }
  net::QvoFeatureClassApiClient feature_class_api() const { return net::QvoFeatureClassApiClient(*calls_); }
  net::QvoGeometryHullApiClient geometry_hull_api() const { return net::QvoGeometryHullApiClient(*calls_); }
  net::QvoIntersectionApiClient intersection_api() const { return net::QvoIntersectionApiClient(*calls_); }
  net::QvoLevelOfDetailApiClient level_of_detail_api() const { return net::QvoLevelOfDetailApiClient(*calls_); }
  net::QvoZiviClient zivi_api() const { return net::QvoZiviClient(*calls_); }
  net::QvoNetworkApiClient network_api() const { return net::QvoNetworkApiClient(*calls_); }
  net::QvoPropertyApiClient property_api() const { return net::QvoPropertyApiClient(*calls_); }
  net::QvoQueryFilterApiClient query_filter_api() const { return net::QvoQueryFilterApiClient(*calls_); }
  net::QvoSrsApiClient srs_api() const { return net::QvoSrsApiClient(*calls_); }
  net::QvoUserManagementClient user_management_api() const { return net::QvoUserManagementClient(*calls_); }
  net::QvoWebClient web_api() const { return net::QvoWebClient(*calls_); }

 private:
  std::unique_ptr<net::CallLayer> calls_;
  QvoStableClient stable_;
  std::shared_ptr<grpc::Channel> channel_;
  std::shared_ptr<Handle> runtime_;
  std::string user_name_;
  std::string password_;
};

}  // namespace qvo::client
