// Feature attributes and feature properties on the stable connection:
// adding, renaming and deleting them, their aliases, and the attribute
// values of every feature of a class.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/conversion_fault.h"
#include "core/base/log.h"
#include "core/client/feature_class_records.h"
#include "core/client/feature_records.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/stable_operation.h"
#include "core/network/wire/stubs/qvo_stable_feature_attribute_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_feature_property_api.stubs.h"

namespace qvo::client {
namespace {

// The id a change's answer names: what the server stored.
std::int64_t stored_id(const wire::FeatureAttributeDescription& answer) { return answer.id(); }
std::int64_t stored_id(const wire::FeaturePropertyDescription& answer) { return answer.id(); }
std::int64_t stored_id(const wire::FeatureAttributeAlias& answer) { return answer.feature_attribute_id(); }
std::int64_t stored_id(const wire::FeaturePropertyAlias& answer) { return answer.feature_property_id(); }

// The converter of the answer to a change the server has already made. An
// answer it refuses still ends the operation with the fault, but the change
// stays on the server, so a WARN names the id stored there (no name and no
// alias text: they are the caller's data).
auto stored_change(std::string_view stored) {
  return [stored](auto&& answer) {
    const std::int64_t id = stored_id(answer);
    try {
      return records::from_wire(std::move(answer));
    } catch (const ConversionFault&) {
      QVO_WARN(stable::kTarget, "The server made the change, but its answer was refused", log::field("stored", stored),
               log::field("id", id));
      throw;
    }
  };
}

// Joins the messages of the values stream by feature. The features keep
// the order of their first message; the index finds a feature's entry
// without a search per message.
class FeatureValuesMerge {
 public:
  void add(wire::FeatureAttributeWithFeatureData&& message) {
    // Converted whole before anything is merged: a fault leaves nothing
    // half-joined (and the operation drops everything anyway).
    std::vector<QVO3::FeatureAttributeXfer> values;
    values.reserve(static_cast<std::size_t>(message.feature_attribute_values_size()));  // already in memory
    for (auto& value : *message.mutable_feature_attribute_values())
      values.push_back(records::from_wire(std::move(value)));

    const auto [at, is_new] = index_.try_emplace(message.feature_id(), features_.size());
    if (is_new) {
      QVO3::AttributesWithFeatureDataXfer& entry = features_.emplace_back();
      entry.feature_id = message.feature_id();
      entry.feature_name = std::move(*message.mutable_feature_name());
      entry.feature_attribute_values = std::move(values);
      return;
    }
    QVO3::AttributesWithFeatureDataXfer& entry = features_[at->second];
    entry.feature_name = std::move(*message.mutable_feature_name());
    entry.feature_attribute_values.insert(entry.feature_attribute_values.end(), std::make_move_iterator(values.begin()),
                                          std::make_move_iterator(values.end()));
  }

  std::vector<QVO3::AttributesWithFeatureDataXfer> take() && { return std::move(features_); }

 private:
  std::vector<QVO3::AttributesWithFeatureDataXfer> features_;
  std::unordered_map<std::int64_t, std::size_t> index_;
};

}  // namespace

Outcome<QVO3::FeatureAttributeDescriptionXfer> QvoStableClient::add_feature_attribute(
    std::int64_t feature_class_id, QVO3::NewFeatureAttributeXfer new_attribute) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "add_feature_attribute");
  // Converted first: an Unknown type or column role ends the operation
  // before anything is sent.
  wire::AddFeatureAttributeRequest request;
  *request.mutable_feature_attribute() = records::to_wire(std::move(new_attribute));
  request.set_feature_class_id(feature_class_id);
  return stable::unary(feature_attribute_api().add_feature_attribute(request), stored_change("feature attribute"));
}

Outcome<QVO3::FeatureAttributeDescriptionXfer> QvoStableClient::rename_feature_attribute(
    std::int64_t feature_attribute_id, std::string new_name) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "rename_feature_attribute");
  wire::RenameFeatureAttributeRequest request;
  request.set_feature_attribute_id(feature_attribute_id);
  request.set_new_name(std::move(new_name));
  return stable::unary(feature_attribute_api().rename_feature_attribute(request), stored_change("feature attribute"));
}

Outcome<Ok> QvoStableClient::delete_feature_attribute(std::int64_t feature_attribute_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "delete_feature_attribute");
  wire::DeleteFeatureAttributeRequest request;
  request.set_feature_attribute_id(feature_attribute_id);
  return stable::unary(feature_attribute_api().delete_feature_attribute(request));
}

Outcome<QVO3::FeatureAttributeAliasXfer> QvoStableClient::create_update_feature_attribute_alias(
    std::int64_t feature_attribute_id, std::string alias, QVO3::WebAccessLevelXfer web_access_level,
    bool is_constraint) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "create_update_feature_attribute_alias");
  wire::CreateUpdateFeatureAttributeAliasRequest request;
  // Always present, also when every member holds its default.
  auto* new_alias = request.mutable_new_alias();
  new_alias->set_feature_attribute_id(feature_attribute_id);
  new_alias->set_alias(std::move(alias));
  new_alias->set_web_access_level(records::web_access_level_to_wire(web_access_level));
  new_alias->set_is_constraint(is_constraint);
  return stable::unary(feature_attribute_api().create_update_feature_attribute_alias(request),
                       stored_change("feature attribute alias"));
}

Outcome<Ok> QvoStableClient::drop_feature_attribute_alias(std::int64_t feature_attribute_id, bool is_constraint) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "drop_feature_attribute_alias");
  wire::DeleteFeatureAttributeAliasRequest request;
  request.set_feature_attribute_id(feature_attribute_id);
  request.set_is_constraint(is_constraint);
  return stable::unary(feature_attribute_api().delete_feature_attribute_alias(request));
}

Outcome<std::vector<QVO3::AttributesWithFeatureDataXfer>>
QvoStableClient::get_feature_attribute_values_of_feature_class(std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_feature_attribute_values_of_feature_class");
  wire::GetFeatureAttributeValuesOfFeatureClassRequest request;
  request.set_feature_class_id(feature_class_id);
  FeatureValuesMerge merge;
  auto read = stable::each(feature_attribute_api().get_feature_attribute_values_of_feature_class(request),
                           [&merge](wire::FeatureAttributeWithFeatureData&& m) { merge.add(std::move(m)); });
  if (!read) return unexpected(std::move(read).error());
  return std::move(merge).take();
}

Outcome<QVO3::FeaturePropertyDescriptionXfer> QvoStableClient::add_feature_property(
    std::int64_t feature_class_id, QVO3::NewFeaturePropertyXfer new_property) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "add_feature_property");
  // Converted first: an Unknown type or kind ends the operation before
  // anything is sent.
  wire::AddFeaturePropertyRequest request;
  *request.mutable_feature_property() = records::to_wire(std::move(new_property));
  request.set_feature_class_id(feature_class_id);
  return stable::unary(feature_property_api().add_feature_property(request), stored_change("feature property"));
}

Outcome<QVO3::FeaturePropertyDescriptionXfer> QvoStableClient::rename_feature_property(std::int64_t feature_property_id,
                                                                                       std::string new_name) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "rename_feature_property");
  wire::RenameFeaturePropertyRequest request;
  request.set_feature_property_id(feature_property_id);
  request.set_new_name(std::move(new_name));
  return stable::unary(feature_property_api().rename_feature_property(request), stored_change("feature property"));
}

Outcome<Ok> QvoStableClient::delete_feature_property(std::int64_t feature_property_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "delete_feature_property");
  wire::DeleteFeaturePropertyRequest request;
  request.set_feature_property_id(feature_property_id);
  return stable::unary(feature_property_api().delete_feature_property(request));
}

Outcome<QVO3::PropertyAliasXfer> QvoStableClient::create_update_feature_property_alias(
    std::int64_t feature_property_id, std::string alias, QVO3::WebAccessLevelXfer web_access_level) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "create_update_feature_property_alias");
  wire::CreateUpdateFeaturePropertyAliasRequest request;
  // Always present, also when every member holds its default.
  auto* new_alias = request.mutable_new_alias();
  new_alias->set_feature_property_id(feature_property_id);
  new_alias->set_alias(std::move(alias));
  new_alias->set_web_access_level(records::web_access_level_to_wire(web_access_level));
  return stable::unary(feature_property_api().create_update_property_alias(request),
                       stored_change("feature property alias"));
}

Outcome<Ok> QvoStableClient::drop_feature_property_alias(std::int64_t feature_property_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "drop_feature_property_alias");
  wire::DeleteFeaturePropertyAliasRequest request;
  request.set_feature_property_id(feature_property_id);
  return stable::unary(feature_property_api().delete_feature_property_alias(request));
}

}  // namespace qvo::client
