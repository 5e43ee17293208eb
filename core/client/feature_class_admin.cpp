// Feature-class administration on the full connection: owner and name,
// deletion, protection, tags, snapshot, spatial reference and the widget
// data of all features of a class. Each operation is one request of
// QvoFeatureClassApi through the shared frame of stable_operation.h.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/conversion_fault.h"
#include "core/base/log.h"
#include "core/client/feature_class_records.h"
#include "core/client/feature_records.h"
#include "core/client/qvo_client.h"
#include "core/client/stable_operation.h"
#include "core/network/wire/stubs/qvo_feature_class_api.stubs.h"

namespace qvo::client {
namespace records {

QVO3::ExtendedFeatureDataXfer from_wire(wire::FeatureWithAttributes&& feature) {
  if (!feature.has_feature_description()) throw ConversionFault("feature_description field is set");
  QVO3::ExtendedFeatureDataXfer out;
  out.feature_description = from_wire(std::move(*feature.mutable_feature_description()));
  auto& values = *feature.mutable_feature_attribute_values();
  out.feature_attribute_values.reserve(static_cast<std::size_t>(values.size()));  // already in memory
  for (auto& value : values) out.feature_attribute_values.push_back(from_wire(std::move(value)));
  auto& locks = *feature.mutable_lock();
  out.lock.reserve(static_cast<std::size_t>(locks.size()));
  for (auto& lock : locks) out.lock.push_back(from_wire(std::move(lock)));
  out.has_hull = feature.has_hull();
  return out;
}

}  // namespace records

namespace {

// The log target of the operations' spans and events.
constexpr std::string_view kTarget = "qvo3_api::feature_class_api";

}  // namespace

Outcome<Ok> QvoClient::chown_feature_class2(std::int64_t feature_class_id, std::int32_t new_owner,
                                            std::string new_name) {
  auto span = QVO_SPAN(log::Level::Info, kTarget, "chown_feature_class2");
  wire::ChownFeatureClassRequest request;
  request.set_fc_id(feature_class_id);
  request.set_new_owner(new_owner);
  request.set_new_name(std::move(new_name));
  return stable::unary(feature_class_api().chown_feature_class(request));
}

Outcome<Ok> QvoClient::delete_feature_class2(std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, kTarget, "delete_feature_class2");
  wire::DeleteFeatureClassRequest request;
  request.set_feature_class_id(feature_class_id);
  return stable::unary(feature_class_api().delete_feature_class(request));
}

Outcome<Ok> QvoClient::protect_feature_class2(std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, kTarget, "protect_feature_class2");
  wire::ProtectFeatureClassRequest request;
  request.set_feature_class_id(feature_class_id);
  return stable::unary(feature_class_api().protect_feature_class(request));
}

Outcome<Ok> QvoClient::deprotect_feature_class2(std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, kTarget, "deprotect_feature_class2");
  wire::DeprotectFeatureClassRequest request;
  request.set_feature_class_id(feature_class_id);
  return stable::unary(feature_class_api().deprotect_feature_class(request));
}

Outcome<Ok> QvoClient::change_feature_class_tag2(std::int64_t feature_class_id,
                                                 std::vector<QVO3::FeatureClassTagXfer> tags) {
  auto span = QVO_SPAN(log::Level::Info, kTarget, "change_feature_class_tag2");
  wire::ChangeFeatureClassTagRequest request;
  request.set_feature_class_id(feature_class_id);
  // In the caller's order, repetitions kept; an `Unknown` tag ends the call
  // here, before anything is sent.
  for (const auto& tag : tags) request.add_new_tags(records::feature_class_tag_to_wire(tag));
  return stable::unary(feature_class_api().change_feature_class_tag(request));
}

Outcome<QVO3::FeatureClassDescriptionXfer> QvoClient::create_feature_class_snapshot2(std::string snapshot_name,
                                                                                     std::string commit_message,
                                                                                     std::int32_t new_owner_id,
                                                                                     std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, kTarget, "create_feature_class_snapshot2");
  wire::CreateFeatureClassSnapshotRequest request;
  request.set_fc_id(feature_class_id);  // sent even when 0
  request.set_new_owner_id(new_owner_id);
  request.set_snapshot_name(std::move(snapshot_name));
  request.set_commit_message(std::move(commit_message));
  request.set_full_snapshot(true);
  return stable::unary(feature_class_api().create_feature_class_snapshot(request),
                       [](wire::CreateFeatureClassSnapshotResponse&& answer) {
                         // The server has made the copy by now: the fault
                         // reaches the caller, the copy stays.
                         if (!answer.has_new_fc()) throw ConversionFault("New fc field is always set");
                         // A full snapshot leaves nothing out; should the
                         // server still report features it rejected, the
                         // copy is returned all the same and the log says so.
                         if (answer.rejected_feature_ids_size() > 0) {
                           QVO_WARN(kTarget, "The snapshot left out features of the class",
                                    log::field("count", static_cast<std::int64_t>(answer.rejected_feature_ids_size())));
                         }
                         return records::from_wire(std::move(*answer.mutable_new_fc()));
                       });
}

Outcome<Ok> QvoClient::change_feature_class_srs2(std::int64_t feature_class_id, std::int32_t new_srs_id) {
  auto span = QVO_SPAN(log::Level::Info, kTarget, "change_feature_class_srs2");
  wire::ChangeFeatureClassSrsRequest request;
  request.set_feature_class_id(feature_class_id);
  request.set_new_srs_id(new_srs_id);
  return stable::unary(feature_class_api().change_feature_class_srs(request));
}

Outcome<Ok> QvoClient::change_feature_class_srs_without_transformations(std::int64_t feature_class_id,
                                                                        std::int32_t new_srs_id) {
  wire::ChangeFeatureClassSrsRequest request;
  request.set_feature_class_id(feature_class_id);
  request.set_new_srs_id(new_srs_id);
  return stable::unary(feature_class_api().change_feature_class_srs_without_transformations(request));
}

Outcome<QVO3::FeatureDataForFeatureClassXfer> QvoClient::setup_feature_class_widget2(std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, kTarget, "setup_feature_class_widget2");
  wire::SetupFeatureClassWidgetRequest request;
  request.set_feature_class_id(feature_class_id);
  auto features =
      stable::collect(feature_class_api().setup_feature_class_widget(request),
                      [](wire::FeatureWithAttributes&& feature) { return records::from_wire(std::move(feature)); });
  if (!features) return unexpected(std::move(features).error());
  return QVO3::FeatureDataForFeatureClassXfer{std::move(*features)};
}

}  // namespace qvo::client
