// The stable client's commits, model-tree elements, node links, child
// listings, recursive property values and users, with the conversions of
// their answers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/log.h"
#include "core/base/conversion_fault.h"
#include "core/client/feature_class_records.h"
#include "core/client/feature_records.h"
#include "core/client/model_tree_records.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/stable_operation.h"
#include "core/client/value_types.h"
#include "core/network/wire/stubs/qvo_stable_commits_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_user_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_zivi_api.stubs.h"

namespace qvo::client {

namespace records {

QVO3::TargetTypeXfer target_type_from_wire(std::int32_t code) {
  return same_index_or_unknown<QVO3::TargetTypeXfer>(code, kZiviTypesTarget, "Unknown enum variant for TargetTypeXfer");
}

wire::TargetType target_type_to_wire(const QVO3::TargetTypeXfer& type) {
  return static_cast<wire::TargetType>(sendable_index(type));
}

QVO3::ZiviPropertyTypeXfer zivi_property_type_from_wire(std::int32_t code) {
  return same_index_or_unknown<QVO3::ZiviPropertyTypeXfer>(code, kZiviTypesTarget,
                                                           "Unknown enum variant for ZiviPropertyTypeXfer");
}

QVO3::CommitDesc from_wire(wire::CommitDesc&& commit) {
  QVO3::CommitDesc out;
  out.id = commit.id();
  out.commit_message = std::move(*commit.mutable_commit_message());
  out.created_at = formatted_timestamp(commit.has_created_at() ? &commit.created_at() : nullptr);
  if (commit.has_user_id()) out.user_id = commit.user_id();
  return out;
}

QVO3::NodeLinkXfer from_wire(wire::NodeLink&& link) {
  QVO3::NodeLinkXfer out;
  out.id = link.id();
  out.ref_id = link.ref_id();
  out.target_type = target_type_from_wire(static_cast<std::int32_t>(link.target_type()));
  out.parent_id = link.parent_id();
  out.owner_id = link.owner_id();
  out.sibling_rank = link.sibling_rank();
  return out;
}

QVO3::ElementXfer from_wire(wire::ZiviElement&& element) {
  if (!element.has_body()) throw ConversionFault("Field `body` is set.");
  QVO3::ElementXfer out;
  out.id = element.id();
  out.label = std::move(*element.mutable_body()->mutable_label());
  out.owner_id = element.body().owner_id();
  return out;
}

QVO3::GetElementsResponseXfer from_wire(wire::ElementWithParentCount&& item) {
  if (!item.has_element()) throw ConversionFault("element field is set");
  QVO3::GetElementsResponseXfer out;
  out.element = from_wire(std::move(*item.mutable_element()));
  out.parent_count = item.parent_count();
  return out;
}

QVO3::LinkedElementXfer from_wire(wire::LinkedElement&& linked) {
  // Checked in this order before anything is converted: an entry missing
  // both its element and its link names the element.
  if (!linked.has_element()) throw ConversionFault("element field is set");
  if (!linked.element().has_body()) throw ConversionFault("Field `body` is set.");
  if (!linked.has_node_link()) throw ConversionFault("node_link field is set");
  QVO3::LinkedElementXfer out;
  out.element = from_wire(std::move(*linked.mutable_element()));
  out.node_link = from_wire(std::move(*linked.mutable_node_link()));
  out.child_count = linked.child_count();
  return out;
}

QVO3::LinkedFeatureInfoXfer from_wire(wire::LinkedFeatureInfo&& linked) {
  if (!linked.has_feature_class_description()) throw ConversionFault("simple_feature_class_description field is set");
  QVO3::LinkedFeatureInfoXfer out;
  out.feature_class_description = from_wire(std::move(*linked.mutable_feature_class_description()));
  if (!linked.has_feature_description()) throw ConversionFault("feature_description field is set");
  out.feature_description = from_wire(std::move(*linked.mutable_feature_description()));
  if (!linked.has_node_link()) throw ConversionFault("node_link field is set");
  out.node_link = from_wire(std::move(*linked.mutable_node_link()));
  return out;
}

QVO3::ChildElementsInfoXfer from_wire(wire::GetAllChildElementInfosForNodeLinkResponse&& children) {
  QVO3::ChildElementsInfoXfer out;
  // Both lists are already in memory: their sizes are what was received.
  out.element_children.reserve(static_cast<std::size_t>(children.element_children_size()));
  for (auto& item : *children.mutable_element_children()) out.element_children.push_back(from_wire(std::move(item)));
  out.feature_children.reserve(static_cast<std::size_t>(children.feature_children_size()));
  for (auto& item : *children.mutable_feature_children()) out.feature_children.push_back(from_wire(std::move(item)));
  return out;
}

QVO3::ZiviAttributeValueXfer from_wire(wire::ZiviPropertyValueInner&& value) {
  using V = QVO3::ZiviAttributeValueXfer;
  V out;
  switch (value.value_case()) {
    case wire::ZiviPropertyValueInner::kInt:
      out.value = V::Int{value.int_()};
      break;
    case wire::ZiviPropertyValueInner::kDouble:
      out.value = V::Double{value.double_()};
      break;
    case wire::ZiviPropertyValueInner::kBool:
      out.value = V::Bool{value.bool_()};
      break;
    case wire::ZiviPropertyValueInner::kString:
      out.value = V::String{std::move(*value.mutable_string())};
      break;
    case wire::ZiviPropertyValueInner::kNotSet:
      out.value = V::NotSet{};
      break;
    case wire::ZiviPropertyValueInner::VALUE_NOT_SET:
      QVO_WARN(kZiviTypesTarget, "Unknown variant for `ZiviPropertyValueInner`");
      out.value = V::NotSet{};
      break;
  }
  return out;
}

QVO3::ZiviPropertyDescriptionXfer from_wire(wire::ZiviPropertyDesc&& property) {
  QVO3::ZiviPropertyDescriptionXfer out;
  out.id = property.id();
  out.name = std::move(*property.mutable_name());
  out.dtype = zivi_property_type_from_wire(static_cast<std::int32_t>(property.dtype()));
  out.owner_id = property.owner_id();
  if (property.has_constrained_data()) {
    out.constrained_data = from_wire(std::move(*property.mutable_constrained_data()));
  }
  return out;
}

QVO3::ZiviPropertyValueXfer from_wire(wire::ZiviPropertyValue&& value) {
  if (!value.has_element_link()) throw ConversionFault("element_link field is set");
  QVO3::ZiviPropertyValueXfer out;
  out.element_link = from_wire(std::move(*value.mutable_element_link()));
  if (!value.has_property()) throw ConversionFault("property field is set");
  out.property = from_wire(std::move(*value.mutable_property()));
  if (value.has_value()) {
    out.value = from_wire(std::move(*value.mutable_value()));
  } else {
    QVO_WARN(kZiviTypesTarget, "value field is not set");
    out.value.value = QVO3::ZiviAttributeValueXfer::NotSet{};
  }
  out.constrained_values.reserve(static_cast<std::size_t>(value.constrained_values_size()));
  for (auto& item : *value.mutable_constrained_values()) out.constrained_values.push_back(from_wire(std::move(item)));
  return out;
}

}  // namespace records

namespace {

constexpr auto kConvert = [](auto&& message) { return records::from_wire(std::move(message)); };

}  // namespace

// --- Commits -----------------------------------------------------------------

Outcome<QVO3::CommitDesc> QvoStableClient::create_commit(std::string commit_message) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "create_commit");
  wire::CreateCommitRequest request;
  request.set_commit_message(std::move(commit_message));
  return stable::unary(commits_api().create_commit(request), kConvert);
}

Outcome<std::vector<QVO3::CommitDesc>> QvoStableClient::list_commits() {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_commits");
  return stable::collect(commits_api().list_commits(wire::Void{}), kConvert);
}

Outcome<std::vector<QVO3::CommitDesc>> QvoStableClient::list_commits_by_feature(std::int64_t feature_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_commits_by_feature");
  wire::ListCommitsByFeatureRequest request;
  request.set_geometry_id(feature_id);
  return stable::collect(commits_api().list_commits_by_feature(request), kConvert);
}

// --- Elements ----------------------------------------------------------------

Outcome<QVO3::ElementXfer> QvoStableClient::create_element(QVO3::NewElementXfer element) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "create_element");
  wire::ZiviElementWithoutId request;
  request.set_label(std::move(element.label));
  request.set_owner_id(element.owner_id);
  return stable::unary(zivi_api().create_element(request), kConvert);
}

Outcome<Ok> QvoStableClient::rename_element(std::int64_t element_id, std::string new_label) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "rename_element");
  wire::RenameElementRequest request;
  request.set_element_id(element_id);
  request.set_new_label(std::move(new_label));
  return stable::unary(zivi_api().rename_element(request));
}

Outcome<std::vector<QVO3::GetElementsResponseXfer>> QvoStableClient::list_elements(
    std::optional<std::int32_t> owner_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_elements");
  wire::ListElementsRequest request;
  if (owner_id) request.set_owner_id(*owner_id);
  return stable::collect(zivi_api().list_elements(request), kConvert);
}

// --- Node links --------------------------------------------------------------

Outcome<QVO3::NodeLinkXfer> QvoStableClient::create_link_adjacency(std::int64_t parent_id, std::int64_t ref_id,
                                                                   QVO3::TargetTypeXfer target_type,
                                                                   std::int32_t owner_id, std::int64_t sibling_rank) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "create_link_adjacency");
  wire::CreateLinkAdjacencyRequest request;
  request.set_parent_id(parent_id);
  request.set_ref_id(ref_id);
  // Before anything is sent: an unknown target type is a fault here.
  request.set_target_type(records::target_type_to_wire(target_type));
  request.set_owner_id(owner_id);
  request.set_sibling_rank(sibling_rank);
  return stable::unary(zivi_api().create_link_adjacency(request), kConvert);
}

Outcome<Ok> QvoStableClient::delete_link_adjacency(std::int64_t link_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "delete_link_adjacency");
  wire::DeleteLinkAdjacencyRequest request;
  request.set_link_id(link_id);
  return stable::unary(zivi_api().delete_link_adjacency(request));
}

Outcome<QVO3::ChildElementsInfoXfer> QvoStableClient::get_all_child_element_infos_for_node_link(std::int64_t link_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_all_child_element_infos_for_node_link");
  wire::GetAllChildElementInfosForNodeLinkRequest request;
  request.set_link_id(link_id);
  return stable::unary(zivi_api().get_all_child_element_infos_for_node_link(request), kConvert);
}

Outcome<std::vector<QVO3::ZiviPropertyValueXfer>> QvoStableClient::list_zivi_property_values_recursive(
    std::int64_t element_link_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_zivi_property_values_recursive");
  wire::ListZiviRecursivePropertyValuesRequest request;
  request.set_element_link_id(element_link_id);
  return stable::collect(zivi_api().list_zivi_property_values(request), kConvert);
}

// --- Users -------------------------------------------------------------------

Outcome<QVO3::UserXfer> QvoStableClient::get_user_by_name(std::string user_name) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_user_by_name");
  wire::GetUserByNameRequest request;
  request.set_user_name(std::move(user_name));
  return stable::unary(user_api().get_user_by_name(request), kConvert);
}

Outcome<std::vector<QVO3::UserXfer>> QvoStableClient::list_owners() {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_owners");
  return stable::collect(user_api().list_owners(wire::Void{}), kConvert);
}

Outcome<std::vector<QVO3::UserXfer>> QvoStableClient::list_all_owners() {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_all_owners");
  return stable::collect(user_api().list_all_owners(wire::Void{}), kConvert);
}

}  // namespace qvo::client
