// The connection object of the stable service family: one stub per stable
// service, all over one request layer with its own session.
#pragma once

#include <memory>
#include <string>

#include "bridge/attributes.h"
#include "bridge/colors.h"
#include "bridge/commits.h"
#include "bridge/model_tree.h"
#include "bridge/users.h"
#include "bridge/query_filters.h"
#include "bridge/spatial.h"
#include "bridge/data_tables.h"
#include "bridge/feature_classes.h"
#include "bridge/features.h"
#include "bridge/locks.h"
#include "bridge/sfs.h"
#include "core/base/error_report.h"
#include "core/client/runtime_handle.h"
#include "core/conversions/stored_srs.h"

namespace grpc {
class Channel;
}

// The stubs of the stable services. Each is defined in its own header,
// core/network/wire/stubs/<service in snake case>.stubs.h, which a caller of
// the matching accessor includes; this header stays free of wire records.
namespace qvo::net {
class CallLayer;
class QvoStableColorMapApiClient;
class QvoStableCommitsApiClient;
class QvoStableDataTableApiClient;
class QvoStableDynamicColorScalesApiClient;
class QvoStableFeatureApiClient;
class QvoStableFeatureAttributeApiClient;
class QvoStableFeatureClassApiClient;
class QvoStableFeaturePropertyApiClient;
class QvoStableLockApiClient;
class QvoStableQueryFilterApiClient;
class QvoStableSrsApiClient;
class QvoStableUserApiClient;
class QvoStableZiviApiClient;
}  // namespace qvo::net

namespace qvo::client {

inline constexpr std::string_view kStableClientName = "qvo-stable-client";

class QvoStableClient {
 public:
  QvoStableClient(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
                  std::shared_ptr<grpc::Channel> channel);
  QvoStableClient(QvoStableClient&&) noexcept;
  QvoStableClient& operator=(QvoStableClient&&) noexcept;
  ~QvoStableClient();

  static QvoStableClient create(std::shared_ptr<Handle> runtime, std::string user_name, std::string password,
                                std::shared_ptr<grpc::Channel> channel);
  // The stable client sends nothing when it connects: the server first sees
  // its credentials with its first operation.
  Outcome<Ok> connect();
  void set_runtime(std::shared_ptr<Handle> runtime) { runtime_ = std::move(runtime); }
  const std::shared_ptr<Handle>& runtime() const { return runtime_; }

  net::CallLayer& calls() { return *calls_; }

  // A stub per stable service over this client's request layer and session.
  // The stub type is a default template argument so that it needs to be
  // complete only where an accessor is called, in a unit that includes that
  // service's header.
  template <class Api = net::QvoStableColorMapApiClient>
  Api color_map_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableCommitsApiClient>
  Api commits_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableDataTableApiClient>
  Api data_table_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableDynamicColorScalesApiClient>
  Api dynamic_color_scales_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableFeatureApiClient>
  Api feature_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableFeatureAttributeApiClient>
  Api feature_attribute_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableFeatureClassApiClient>
  Api feature_class_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableFeaturePropertyApiClient>
  Api feature_property_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableLockApiClient>
  Api lock_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableZiviApiClient>
  Api zivi_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableQueryFilterApiClient>
  Api query_filter_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableSrsApiClient>
  Api srs_api() const {
    return Api(*calls_);
  }
  template <class Api = net::QvoStableUserApiClient>
  Api user_api() const {
    return Api(*calls_);
  }

  // --- Features, attribute values, locks, SFS transfers (stable_features.cpp)
  // Locks: acquiring (optionally only an area of the feature), releasing by
  // key, listing the locks on a feature, and the feature a lock covers.
  Outcome<QVO3::LockInfoXfer> acquire_lock(std::int64_t feature_id, std::optional<QVO3::BoundingBox> bbox,
                                           std::optional<double> safe_area_width);
  Outcome<Ok> release_lock(std::string lock);
  Outcome<std::vector<QVO3::LockInfoXfer>> get_lock_infos(std::int64_t feature_id);
  Outcome<QVO3::FeatureDescriptionXfer> get_feature_description_for_lock(std::string lock);
  // Feature descriptions and deletion.
  Outcome<QVO3::FeatureDescriptionXfer> get_feature_description(std::int64_t feature_id);
  Outcome<std::vector<QVO3::FeatureDescriptionXfer>> list_features_of_class2(std::int64_t feature_class_id);
  Outcome<Ok> delete_feature(std::int64_t feature_id);
  // Attribute values of one feature (as of a commit when given), new values
  // by attribute id, and the value tables of constrained attributes.
  Outcome<QVO3::FeatureAttributesXfer> get_feature_attribute_values(std::int64_t feature_id,
                                                                    std::optional<std::int64_t> commit_id);
  Outcome<Ok> update_feature_attribute_values(std::int64_t feature_id,
                                              std::vector<QVO3::FeatureAttributeInXfer> attribute_values,
                                              std::optional<std::string> feature_name);
  Outcome<std::vector<QVO3::ConstrainedKeyValueListXfer>> get_constrained_value_map(
      std::vector<std::int64_t> attribute_ids, QVO3::ConstrainedAttributeTypeXfer attribute_type);
  // Whole features as SFS text: the download gathers the streamed chunks;
  // the upload and the update stream a header and then the chunks.
  Outcome<QVO3::DownloadSfsResponse> download_feature_as_sfs(QVO3::DownloadSfsRequest request);
  Outcome<QVO3::FeatureDescriptionXfer> upload_new_feature_from_sfs(QVO3::UploadFeatureFromSfs request);
  Outcome<Ok> update_feature_from_sfs(QVO3::UpdateFeatureFromSfs request);
  // --- end features

  // --- Feature classes and data tables (stable_feature_classes.cpp)
  // Creates an empty feature class; the answer is its full description.
  // Opens no span.
  Outcome<QVO3::FeatureClassDescriptionXfer> create_feature_class(
      std::string name, std::int32_t srs, std::int32_t coordinate_system, QVO3::FeatureTypeXfer feature_type,
      std::vector<QVO3::NewFeatureAttributeXfer> attributes, std::vector<QVO3::NewFeaturePropertyXfer> properties,
      std::int32_t owner_id, std::vector<QVO3::FeatureClassTagXfer> tags,
      std::vector<QVO3::SubFeatureDefinitionXfer> subfeatures);
  Outcome<QVO3::FeatureClassDescriptionXfer> get_feature_class_description(std::int64_t feature_class_id);
  // Every feature class with its number of features, in the server's order.
  Outcome<std::vector<QVO3::SimpleFeatureClassDescriptionWithFeatureCountXfer>> list_feature_classes();
  // The class's name as the server stored it, which may differ from
  // `new_name`.
  Outcome<std::string> rename_feature_class(std::int64_t feature_class_id, std::string new_name);
  // Every feature class with its aliases and number of features.
  Outcome<std::vector<QVO3::FeatureClassDataXfer>> reset_full_model();

  // Data tables (stable_data_tables.cpp).
  Outcome<std::vector<QVO3::TableDescriptionXfer>> list_all_tables();
  // The cells come row by row; an answer whose cells do not fill
  // row_count rows of its columns exactly is refused.
  Outcome<QVO3::DataTableXfer> get_table_values(QVO3::DataTableDescriptionXfer table,
                                                std::vector<QVO3::DataTableColumnXfer> columns);
  Outcome<Ok> insert_record(QVO3::DataTableDescriptionXfer table, std::vector<QVO3::DataTableColumnValueXfer> values);
  // Writes `values` into the record that `key` (a column and its value)
  // selects.
  Outcome<Ok> update_table_values(QVO3::DataTableDescriptionXfer table,
                                  std::vector<QVO3::DataTableColumnValueXfer> values,
                                  QVO3::DataTableColumnValueXfer key);
  Outcome<Ok> delete_record(QVO3::DataTableDescriptionXfer table, QVO3::DataTableColumnValueXfer key);
  // --- end feature classes

  // --- Feature attributes and properties (stable_attributes.cpp)
  // The answers of adding, renaming and setting an alias describe what the
  // server stored: the name it gave (which may differ from the one asked
  // for) and the alias as kept. Such an answer can still be refused (an
  // unknown access level, constraint data without its table) after the
  // server made the change; the refusal is the operation's fault and a WARN
  // names the id the server stored. An `Unknown` type or kind is refused
  // before anything is sent.
  Outcome<QVO3::FeatureAttributeDescriptionXfer> add_feature_attribute(std::int64_t feature_class_id,
                                                                       QVO3::NewFeatureAttributeXfer new_attribute);
  Outcome<QVO3::FeatureAttributeDescriptionXfer> rename_feature_attribute(std::int64_t feature_attribute_id,
                                                                          std::string new_name);
  Outcome<Ok> delete_feature_attribute(std::int64_t feature_attribute_id);
  // The alias of an attribute, or of a constrained attribute's column when
  // `is_constraint`.
  Outcome<QVO3::FeatureAttributeAliasXfer> create_update_feature_attribute_alias(
      std::int64_t feature_attribute_id, std::string alias, QVO3::WebAccessLevelXfer web_access_level,
      bool is_constraint);
  Outcome<Ok> drop_feature_attribute_alias(std::int64_t feature_attribute_id, bool is_constraint);
  // One entry per feature of the class, in the order the features first
  // arrive; the values of a feature sent in several messages are joined in
  // arrival order, and its last message names it.
  Outcome<std::vector<QVO3::AttributesWithFeatureDataXfer>> get_feature_attribute_values_of_feature_class(
      std::int64_t feature_class_id);
  Outcome<QVO3::FeaturePropertyDescriptionXfer> add_feature_property(std::int64_t feature_class_id,
                                                                     QVO3::NewFeaturePropertyXfer new_property);
  Outcome<QVO3::FeaturePropertyDescriptionXfer> rename_feature_property(std::int64_t feature_property_id,
                                                                        std::string new_name);
  Outcome<Ok> delete_feature_property(std::int64_t feature_property_id);
  Outcome<QVO3::PropertyAliasXfer> create_update_feature_property_alias(std::int64_t feature_property_id,
                                                                        std::string alias,
                                                                        QVO3::WebAccessLevelXfer web_access_level);
  Outcome<Ok> drop_feature_property_alias(std::int64_t feature_property_id);
  // --- end attributes

  // --- Commits, model tree, users (stable_model_tree.cpp)
  // Commits. Their creation times come as UTC text ("2023-11-14T22:13:20.250").
  // The message is sent as it is; the answer is the server's record.
  Outcome<QVO3::CommitDesc> create_commit(std::string commit_message);
  Outcome<std::vector<QVO3::CommitDesc>> list_commits();
  Outcome<std::vector<QVO3::CommitDesc>> list_commits_by_feature(std::int64_t feature_id);

  // Model-tree elements. Without an owner every element is listed.
  Outcome<QVO3::ElementXfer> create_element(QVO3::NewElementXfer element);
  Outcome<Ok> rename_element(std::int64_t element_id, std::string new_label);
  Outcome<std::vector<QVO3::GetElementsResponseXfer>> list_elements(std::optional<std::int32_t> owner_id);

  // Node links. The target type `Unknown` cannot be sent: it is a fault
  // ("Sending a Unknown value is not supported") and nothing is sent.
  Outcome<QVO3::NodeLinkXfer> create_link_adjacency(std::int64_t parent_id, std::int64_t ref_id,
                                                    QVO3::TargetTypeXfer target_type, std::int32_t owner_id,
                                                    std::int64_t sibling_rank);
  Outcome<Ok> delete_link_adjacency(std::int64_t link_id);
  // The elements and features directly below a node link.
  Outcome<QVO3::ChildElementsInfoXfer> get_all_child_element_infos_for_node_link(std::int64_t link_id);
  // The property values the server collects below the element that the
  // node link `element_link_id` attaches, in the server's order.
  Outcome<std::vector<QVO3::ZiviPropertyValueXfer>> list_zivi_property_values_recursive(std::int64_t element_link_id);

  // Users.
  Outcome<QVO3::UserXfer> get_user_by_name(std::string user_name);
  Outcome<std::vector<QVO3::UserXfer>> list_owners();
  Outcome<std::vector<QVO3::UserXfer>> list_all_owners();
  // --- end model tree

  // --- Colour maps, colour scales, query filters, spatial references (stable_colors_srs.cpp)

  // Colour maps. The content decides the map type a new map gets; a
  // constrained content of unknown kind is refused before anything is sent
  // ("Unexpected unknown map type as input"). An update sends no map type.
  Outcome<QVO3::ColormapDesc> insert_colormap(std::string name, QVO3::ColorNoAlpha nodata_color, std::string regex,
                                              QVO3::WebAccessLevelXfer web_access_level, bool nodata_is_transparent,
                                              QVO3::NewColormapSubunit content);
  Outcome<QVO3::ColormapComplete> get_colormap(std::int64_t colormap_id);
  Outcome<std::vector<QVO3::ColormapDesc>> list_colormaps();
  Outcome<QVO3::ColormapDesc> update_colormap(std::int64_t colormap_id, std::string name,
                                              QVO3::ColorNoAlpha nodata_color, std::string regex,
                                              QVO3::WebAccessLevelXfer web_access_level, bool nodata_is_transparent,
                                              QVO3::NewColormapSubunit content);

  // Dynamic colour scales (no spans). The scale type `Unknown` is refused
  // before anything is sent ("Cannot accept an unknown scale as input").
  Outcome<QVO3::DynamicColorScale> insert_dynamic_colorscale(
      std::string label, QVO3::Color ndv_color, QVO3::ScaleType scale_type, std::string regex, bool ndv_color_dominates,
      std::string ndv_label, QVO3::WebAccessLevelXfer access_level,
      std::optional<std::vector<QVO3::NewDynamicColorValueInterval>> intervals,
      std::optional<std::vector<QVO3::NewDynamicColorValueQuantum>> quanta,
      std::optional<QVO3::ConstraintDynamicColorScaleInfo> constraint_info);
  Outcome<QVO3::DynamicColorScaleComplete> get_dynamic_colorscale(std::int64_t colorscale_id);
  Outcome<std::vector<QVO3::DynamicColorScale>> list_dynamic_colorscales();
  Outcome<QVO3::DynamicColorScale> update_dynamic_colorscale(
      std::int64_t colorscale_id, std::string label, QVO3::Color ndv_color, QVO3::ScaleType scale_type,
      std::string regex, bool ndv_color_dominates, std::string ndv_label, QVO3::WebAccessLevelXfer access_level,
      std::optional<std::vector<QVO3::NewDynamicColorValueInterval>> intervals,
      std::optional<std::vector<QVO3::NewDynamicColorValueQuantum>> quanta,
      std::optional<QVO3::ConstraintDynamicColorScaleInfo> constraint_info);

  // Saved query filters (read only).
  Outcome<std::vector<QVO3::QueryFilterSummaryXfer>> list_query_filter_summaries();
  Outcome<QVO3::QueryFilterXfer> load_query_filter(std::int64_t query_filter_id);

  // Stored spatial references. An EPSG definition must be the bare decimal
  // code (one leading "+" allowed); anything else is refused before
  // anything is sent ("Passed EPSG code, but no code number"). The records
  // keep the server's prefer_authority_definition flag, which the exported
  // entries leave out.
  Outcome<net::StoredSrs> get_srs_by_id(std::int32_t id);
  Outcome<net::StoredSrs> create_srs(std::string name, QVO3::SrsTypeXfer srs_type, std::string definition,
                                     std::string code_type, std::string code_name);
  Outcome<std::vector<net::StoredSrs>> list_srs();
  // --- end colours

 private:
  // The request layer lives on the heap so stubs stay valid when the client
  // object moves.
  std::unique_ptr<net::CallLayer> calls_;
  std::shared_ptr<Handle> runtime_;
};

}  // namespace qvo::client
