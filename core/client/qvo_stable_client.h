// The connection object of the stable service family: one stub per stable
// service, all over one request layer with its own session.
#pragma once

#include <memory>
#include <string>

#include "core/client/error_report.h"
#include "core/client/runtime_handle.h"
#include "core/network/wire/services.stubs.h"

namespace grpc {
class Channel;
}

namespace qvo::client {

inline constexpr std::string_view kStableClientName = "qvo-stable-client";

class QvoStableClient {
 public:
  QvoStableClient(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
                  std::shared_ptr<grpc::Channel> channel);
  QvoStableClient(QvoStableClient&&) noexcept = default;
  QvoStableClient& operator=(QvoStableClient&&) noexcept = default;
  ~QvoStableClient();

  static QvoStableClient create(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
                                std::shared_ptr<grpc::Channel> channel);
  // The stable client sends nothing when it connects: the server first sees
  // its credentials with its first operation.
  Outcome<Ok> connect();
  void set_runtime(std::shared_ptr<Handle> runtime) { runtime_ = std::move(runtime); }
  const std::shared_ptr<Handle>& runtime() const { return runtime_; }

  net::CallLayer& calls() { return *calls_; }

  net::QvoStableColorMapApiClient color_map_api() const { return net::QvoStableColorMapApiClient(*calls_); }
  net::QvoStableCommitsApiClient commits_api() const { return net::QvoStableCommitsApiClient(*calls_); }
  net::QvoStableDataTableApiClient data_table_api() const { return net::QvoStableDataTableApiClient(*calls_); }
  net::QvoStableDynamicColorScalesApiClient dynamic_color_scales_api() const {
    return net::QvoStableDynamicColorScalesApiClient(*calls_);
  }
  net::QvoStableFeatureApiClient feature_api() const { return net::QvoStableFeatureApiClient(*calls_); }
  net::QvoStableFeatureAttributeApiClient feature_attribute_api() const {
    return net::QvoStableFeatureAttributeApiClient(*calls_);
  }
  net::QvoStableFeatureClassApiClient feature_class_api() const {
    return net::QvoStableFeatureClassApiClient(*calls_);
  }
  net::QvoStableFeaturePropertyApiClient feature_property_api() const {
    return net::QvoStableFeaturePropertyApiClient(*calls_);
  }
  net::QvoStableLockApiClient lock_api() const { return net::QvoStableLockApiClient(*calls_); }
  net::QvoStableZiviApiClient zivi_api() const { return net::QvoStableZiviApiClient(*calls_); }
  net::QvoStableQueryFilterApiClient query_filter_api() const { return net::QvoStableQueryFilterApiClient(*calls_); }
  net::QvoStableSrsApiClient srs_api() const { return net::QvoStableSrsApiClient(*calls_); }
  net::QvoStableUserApiClient user_api() const { return net::QvoStableUserApiClient(*calls_); }

  // --- Features, attribute values, locks, SFS transfers (stable_features.cpp)
  // --- end features

  // --- Feature classes and data tables (stable_feature_classes.cpp)
  // --- end feature classes

  // --- Commits, model tree, users (stable_model_tree.cpp)
  // --- end model tree

  // --- Colour maps, colour scales, query filters, spatial references (stable_colors_srs.cpp)
  // --- end colours

 private:
  // The request layer lives on the heap so stubs stay valid when the client
  // object moves.
  std::unique_ptr<net::CallLayer> calls_;
  std::shared_ptr<Handle> runtime_;
};

}  // namespace qvo::client
