// The connection object of the full API: one stub per internal service, all
// over one request layer (one session), and a stable client of its own on
// the same connection with a session of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/data_tables.h"
#include "bridge/feature_classes.h"
#include "bridge/features.h"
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

  // --- Feature-class administration (feature_class_admin.cpp) ---------------
  // Each sends its arguments unchanged in one request of QvoFeatureClassApi
  // and checks nothing itself: what the server refuses comes back as its
  // status. An answer the conversion cannot accept ends the call with a
  // ConversionFault.

  // A new owner and a new name (empty: the server keeps the name).
  Outcome<Ok> chown_feature_class2(std::int64_t feature_class_id, std::int32_t new_owner, std::string new_name);
  Outcome<Ok> delete_feature_class2(std::int64_t feature_class_id);
  Outcome<Ok> protect_feature_class2(std::int64_t feature_class_id);
  Outcome<Ok> deprotect_feature_class2(std::int64_t feature_class_id);
  // Replaces the class's tags, in the given order; an `Unknown` tag is a
  // fault before anything is sent.
  Outcome<Ok> change_feature_class_tag2(std::int64_t feature_class_id, std::vector<QVO3::FeatureClassTagXfer> tags);
  // A full copy of the class as a new class. The server has made the copy
  // when an answer without the new class ends the call with a fault.
  Outcome<QVO3::FeatureClassDescriptionXfer> create_feature_class_snapshot2(std::string snapshot_name,
                                                                            std::string commit_message,
                                                                            std::int32_t new_owner_id,
                                                                            std::int64_t feature_class_id);
  // Another spatial reference, the stored geometry transformed into it ...
  Outcome<Ok> change_feature_class_srs2(std::int64_t feature_class_id, std::int32_t new_srs_id);
  // ... or only relabelled; this one opens no span.
  Outcome<Ok> change_feature_class_srs_without_transformations(std::int64_t feature_class_id, std::int32_t new_srs_id);
  // Every feature of the class with its attribute values and locks, in the
  // server's order, once the whole stream has come.
  Outcome<QVO3::FeatureDataForFeatureClassXfer> setup_feature_class_widget2(std::int64_t feature_class_id);
  // --- (end of feature-class administration)

  // --- Attribute aliases, attributes by name, constrained attributes ------
  // (attribute_admin.cpp). Each sends one request and converts the answer;
  // nothing is checked or kept locally.

  // The alias of one attribute; `is_constrained` tells the server the
  // attribute is a constrained one.
  Outcome<QVO3::FeatureAttributeAliasXfer> get_feature_attribute_alias2(QVO3::FeatureAttributeIdentifierXfer attribute,
                                                                        bool is_constrained);
  Outcome<QVO3::PropertyAliasXfer> get_feature_property_alias2(QVO3::FeaturePropertyIdentifierXfer property);
  // Every attribute alias of a feature class, its own and per sub-feature
  // kind, in the server's order.
  Outcome<QVO3::AttributeAliasMapXfer> list_feature_attribute_aliases2(std::int64_t feature_class_id);
  // Every property alias of a feature class, in the server's order; a web
  // access level this client does not know reads as Public (with a WARN).
  Outcome<std::vector<QVO3::PropertyAliasXfer>> list_feature_property_aliases2(std::int64_t feature_class_id);
  Outcome<QVO3::FeatureAttributeDescriptionXfer> resolve_feature_attribute_by_name2(std::string owner,
                                                                                    std::string feature_class_name,
                                                                                    std::string attribute_name);
  // Constrains the attribute to `data`'s table, or removes its constraint
  // when `data` is absent, and gives the attribute as the server stored it.
  // A failure converting the answer comes after the server acted: the
  // change may have been made.
  Outcome<QVO3::FeatureAttributeDescriptionXfer> update_constraint_feature_attribute2(
      QVO3::FeatureAttributeIdentifierXfer attribute, std::optional<QVO3::NewConstraintAttributeDataXfer> data);
  // One column, or every column in the server's order, of a database table
  // that constrained attributes draw their values from.
  Outcome<QVO3::ColumnDescriptionXfer> get_column_description2(std::string schema, std::string table,
                                                               std::string column, std::int32_t database_id);
  Outcome<std::vector<QVO3::ColumnDescriptionXfer>> list_columns_for_table2(std::string schema, std::string table,
                                                                            std::int32_t database_id);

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
