// Features, attribute values, locks and SFS transfers on the stable
// connection, with the conversions of their records between the wire and
// the bridge.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/log.h"
#include "core/base/timestamp.h"
#include "core/client/area_limiter.h"
#include "core/base/conversion_fault.h"
#include "core/client/feature_class_records.h"
#include "core/client/feature_records.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/stable_operation.h"
#include "core/conversions/model_conversions.h"
#include "core/network/sfs_transfer.h"
#include "core/network/wire/stubs/qvo_stable_feature_api.stubs.h"
#include "core/network/wire/stubs/qvo_stable_lock_api.stubs.h"

namespace qvo::client {
namespace records {
namespace {

constexpr std::string_view kConvertHelperTarget = "qvo_network::convert_helper";
constexpr const char* kBadTime = "we send correct time values";

// The calendar time of a wire timestamp; a time that names no date is a
// fault.
UtcDateTime checked_time(const google::protobuf::Timestamp& time) {
  if (time.nanos() < 0) throw ConversionFault(kBadTime);
  auto utc = utc_from_unix(time.seconds(), static_cast<std::uint32_t>(time.nanos()));
  if (!utc) throw ConversionFault(kBadTime);
  return *utc;
}

const wire::Point& required_point(bool present, const wire::Point& point, const char* text) {
  return stable::required(present, point, text);
}

QVO3::Point_f64 point_from_wire(const wire::Point& p) { return {p.x(), p.y(), p.z()}; }

void point_to_wire(const QVO3::Point_f64& p, wire::Point* out) {
  out->set_x(p.x);
  out->set_y(p.y);
  out->set_z(p.z);
}

QVO3::ObjectAttributeValue value_or_not_set(bool present, wire::AttributeValue* value) {
  if (present) return from_wire(std::move(*value));
  QVO_WARN(kFeatureTypesTarget, "value field is not set");
  return QVO3::ObjectAttributeValue{};
}

std::optional<QVO3::ImageCoordinates> coordinates_from_wire(bool present, const wire::ImageCoordinates& c) {
  if (!present) return std::nullopt;
  return QVO3::ImageCoordinates{c.x(), c.y()};
}

}  // namespace

QVO3::FeatureLockStateXfer lock_state_from_wire(std::int32_t code) {
  return same_index_or_unknown<QVO3::FeatureLockStateXfer>(code, kFeatureClassTypesTarget,
                                                           "Unknown enum variant for FeatureLockStateXfer");
}

wire::FeatureLockState lock_state_to_wire(const QVO3::FeatureLockStateXfer& state) {
  return static_cast<wire::FeatureLockState>(sendable_index(state));
}

std::string lock_time_text(const google::protobuf::Timestamp& time) { return format_timestamp(checked_time(time)); }

google::protobuf::Timestamp lock_time_from_text(std::string_view text) {
  auto time = parse_timestamp(text, TimestampSyntax::Naive);
  if (!time) {
    throw ConversionFault("A valid timestamp string: input is not of the form YYYY-MM-DDThh:mm:ss[.fraction]");
  }
  google::protobuf::Timestamp out;
  out.set_seconds(unix_seconds(*time));
  out.set_nanos(static_cast<std::int32_t>(time->nanosecond));
  return out;
}

QVO3::LockInfoXfer from_wire(wire::LockInfo&& lock) {
  QVO3::LockInfoXfer out;
  out.created_at = lock_time_text(stable::required(lock.has_created_at(), lock.created_at(), "Timestamp field is set"));
  out.lock_state = lock_state_from_wire(lock.lock_state());
  out.lock = std::move(*lock.mutable_lock());
  out.owner = std::move(*lock.mutable_owner());
  return out;
}

wire::LockInfo to_wire(QVO3::LockInfoXfer&& lock) {
  wire::LockInfo out;
  *out.mutable_created_at() = lock_time_from_text(lock.created_at);
  out.set_lock_state(lock_state_to_wire(lock.lock_state));
  out.set_lock(std::move(lock.lock));
  out.set_owner(std::move(lock.owner));
  return out;
}

QVO3::BoundingBox from_wire(const wire::BoundingBox& box) {
  QVO3::BoundingBox out;
  out.o = point_from_wire(required_point(box.has_o(), box.o(), "`o` is set"));
  out.u = point_from_wire(required_point(box.has_u(), box.u(), "`u` is set"));
  out.v = point_from_wire(required_point(box.has_v(), box.v(), "`v` is set"));
  out.w = point_from_wire(required_point(box.has_w(), box.w(), "`w` is set"));
  return out;
}

wire::BoundingBox to_wire(const QVO3::BoundingBox& box) {
  wire::BoundingBox out;
  point_to_wire(box.o, out.mutable_o());
  point_to_wire(box.u, out.mutable_u());
  point_to_wire(box.v, out.mutable_v());
  point_to_wire(box.w, out.mutable_w());
  return out;
}

QVO3::FeatureDescriptionXfer from_wire(wire::FeatureDescription&& d) {
  QVO3::FeatureDescriptionXfer out;
  out.id = d.id();
  out.name = std::move(*d.mutable_name());
  out.feature_type = feature_type_from_wire(d.type());
  out.feature_class_id = d.feature_class_id();
  out.bbox = from_wire(stable::required(d.has_box(), d.box(), "bbox field is set"));
  out.lock_state = lock_state_from_wire(d.lock_state());
  out.feature_is_linked = d.feature_is_linked();
  if (d.has_additional_metadata()) {
    const auto& m = d.additional_metadata();
    out.additional_metadata =
        QVO3::AdditionalMetadataForFeaturesXfer{m.feature_id(), m.is_up_to_date(), m.vertex_count()};
  }
  if (d.has_texture_metadata()) {
    auto& t = *d.mutable_texture_metadata();
    out.texture_metadata = QVO3::TextureMetadataXfer{t.stored_file_size(), std::move(*t.mutable_original_file_name())};
  }
  return out;
}

QVO3::ObjectAttributeValue from_wire(wire::AttributeValue&& value) {
  using V = QVO3::ObjectAttributeValue;
  V out;
  switch (value.value_case()) {
    case wire::AttributeValue::kIntValue:
      out.value = V::Integer{value.int_value()};
      break;
    case wire::AttributeValue::kFloatValue:
      out.value = V::Float{value.float_value()};
      break;
    case wire::AttributeValue::kBoolValue:
      out.value = V::Bool{value.bool_value()};
      break;
    case wire::AttributeValue::kStringValue:
      out.value = V::String{std::move(*value.mutable_string_value())};
      break;
    case wire::AttributeValue::kColorValue: {
      const auto& c = value.color_value();
      out.value = V::Color{QVO3::Color{c.a(), c.r(), c.g(), c.b()}};
      break;
    }
    case wire::AttributeValue::kTimeValue: {
      const auto& t = value.time_value();
      checked_time(t);
      // Within the calendar's reach, so the milliseconds fit.
      out.value = V::TimeStamp{QVO3::DateTimeHelper{t.seconds() * 1000 + t.nanos() / 1'000'000}};
      break;
    }
    case wire::AttributeValue::kNotSet:
      break;
    case wire::AttributeValue::VALUE_NOT_SET:
      QVO_WARN(kConvertHelperTarget, "Received a unknown value for `AttributeValue`");
      break;
  }
  return out;
}

wire::AttributeValue to_wire(const QVO3::ObjectAttributeValue& value) {
  return net::attribute_value_to_wire_with(value, [](const QVO3::DateTimeHelper& time) {
    const std::int64_t ms = time.milliseconds_since_unix_epoch;
    std::int64_t seconds = ms / 1000;
    std::int64_t rest = ms % 1000;
    if (rest < 0) {  // the nanoseconds of a time before 1970 still count forwards
      rest += 1000;
      seconds -= 1;
    }
    google::protobuf::Timestamp out;
    out.set_seconds(seconds);
    out.set_nanos(static_cast<std::int32_t>(rest * 1'000'000));
    return out;
  });
}

QVO3::FeatureAttributeXfer from_wire(wire::FeatureAttributeValue&& value) {
  QVO3::FeatureAttributeXfer out;
  if (!value.has_description()) throw ConversionFault("description field is set");
  out.description = from_wire(std::move(*value.mutable_description()));
  out.value = value_or_not_set(value.has_value(), value.mutable_value());
  for (auto& allowed : *value.mutable_constraint_values())
    out.constraint_values.push_back(from_wire(std::move(allowed)));
  return out;
}

QVO3::FeatureAttributesXfer from_wire(wire::GetFeatureAttributeValuesResponse&& response) {
  QVO3::FeatureAttributesXfer out;
  for (auto& value : *response.mutable_feature_attribute_values()) {
    out.feature_attribute_values.push_back(from_wire(std::move(value)));
  }
  out.feature_name = std::move(*response.mutable_feature_name());
  return out;
}

wire::FeatureAttribute to_wire(const QVO3::FeatureAttributeInXfer& value) {
  wire::FeatureAttribute out;
  out.set_id(value.id);
  *out.mutable_value() = to_wire(value.value);
  return out;
}

QVO3::ConstrainedKeyValueListXfer from_wire(wire::ConstraintValueList&& row) {
  using K = QVO3::ConstrainedKey;
  QVO3::ConstrainedKeyValueListXfer out;
  switch (row.key_case()) {
    case wire::ConstraintValueList::kIntKey:
      out.key.value = K::Int{row.int_key()};
      break;
    case wire::ConstraintValueList::kFloatKey:
      out.key.value = K::Float{row.float_key()};
      break;
    case wire::ConstraintValueList::kBoolKey:
      out.key.value = K::Bool{row.bool_key()};
      break;
    case wire::ConstraintValueList::kStringKey:
      out.key.value = K::String{std::move(*row.mutable_string_key())};
      break;
    case wire::ConstraintValueList::KEY_NOT_SET:
      QVO_WARN(kFeatureTypesTarget, "key field is not set");
      out.key.value = K::Unknown{};
      break;
  }
  for (auto& field : *row.mutable_fields()) {
    out.values.push_back(
        QVO3::ConstrainedValueXfer{field.field_id(), value_or_not_set(field.has_value(), field.mutable_value())});
  }
  return out;
}

QVO3::AttachedImageMetadata from_wire(const wire::AttachedImageMetadata& m) {
  return QVO3::AttachedImageMetadata{coordinates_from_wire(m.has_begin_image_coords(), m.begin_image_coords()),
                                     coordinates_from_wire(m.has_end_image_coords(), m.end_image_coords()),
                                     m.depth_extension(), m.original_filename()};
}

wire::AttachedImageMetadata to_wire(const QVO3::AttachedImageMetadata& m) {
  wire::AttachedImageMetadata out;
  if (m.begin_image_coords) {
    out.mutable_begin_image_coords()->set_x(m.begin_image_coords->x);
    out.mutable_begin_image_coords()->set_y(m.begin_image_coords->y);
  }
  if (m.end_image_coords) {
    out.mutable_end_image_coords()->set_x(m.end_image_coords->x);
    out.mutable_end_image_coords()->set_y(m.end_image_coords->y);
  }
  out.set_depth_extension(m.depth_extension);
  out.set_original_filename(m.original_filename);
  return out;
}

wire::SubFeatureInformation to_wire(const QVO3::SubFeatureInInformation& part) {
  wire::SubFeatureInformation out;
  out.set_subfeature_kind(part.subfeature_kind);
  for (const auto& value : part.attribute_values) *out.add_feature_attribute_values() = to_wire(value);
  if (part.image_metadata) *out.mutable_image_metadata() = to_wire(*part.image_metadata);
  for (const std::int64_t id : part.properties) out.add_properties(id);
  return out;
}

}  // namespace records

namespace {

using records::from_wire;
using records::to_wire;

// The attribute values of an SFS header: each attribute by its id, with
// its new value.
template <class Header>
void header_attributes(Header& header, const std::vector<QVO3::FeatureAttributeInXfer>& values,
                       const std::vector<QVO3::SubFeatureInInformation>& parts) {
  for (const auto& value : values) {
    auto* out = header.add_feature_attribute_values();
    out->mutable_description()->set_id(value.id);
    *out->mutable_value() = to_wire(value.value);
  }
  for (const auto& part : parts) *header.add_subfeature_information() = to_wire(part);
}

using Bytes = std::vector<std::uint8_t>;

// The record of an SFS download, made from the parts as they open and the
// files assembled at the end.
class SfsDownloadRecord {
 public:
  // The message that opens a part says what the part is: a sub-feature of
  // its kind, or, without a kind, the feature itself with its attribute
  // values.
  void open_part(wire::DownloadFeatureAsSfsResponse& message) {
    std::vector<QVO3::FeatureAttributeXfer> values;
    for (auto& value : *message.mutable_feature_attribute_values()) values.push_back(from_wire(std::move(value)));
    if (message.has_subfeature_kind()) {
      QVO3::SubFeatureOutInformation part;
      part.attribute_values = std::move(values);
      part.subfeature_kind = std::move(*message.mutable_subfeature_kind());
      if (message.has_image_metadata()) part.image_metadata = from_wire(message.image_metadata());
      out_.subfeature_information.push_back(std::move(part));
    } else if (!values.empty()) {
      out_.attribute_values = std::move(values);
    }
  }

  // Keeps as many geometry parts as there are sub-features (one without
  // any), each with its image.
  QVO3::DownloadSfsResponse finish(net::SfsDownload files) && {
    out_.geometry = std::move(files.geometries);
    out_.property_values = std::move(files.properties);
    out_.lock = std::move(files.lock);
    const std::size_t kept = out_.subfeature_information.empty() ? 1 : out_.subfeature_information.size();
    if (out_.geometry.size() > kept) {
      QVO_WARN(stable::kTarget, "SFS download: dropping geometry parts beyond the sub-feature count",
               log::field("parts", static_cast<std::uint64_t>(out_.geometry.size())),
               log::field("kept", static_cast<std::uint64_t>(kept)));
      out_.geometry.resize(kept);
    }
    auto& images = files.images;
    out_.attached_image_data.clear();
    out_.attached_image_data.reserve(out_.geometry.size());
    for (std::size_t i = 0; i < out_.geometry.size(); ++i) {
      if (i < images.size() && !images[i].empty()) {
        out_.attached_image_data.emplace_back(std::move(images[i]));
      } else {
        out_.attached_image_data.emplace_back(std::nullopt);
      }
    }
    return std::move(out_);
  }

 private:
  QVO3::DownloadSfsResponse out_;
};

// The files of an upload record, which the upload no longer needs.
template <class Upload>
net::SfsFiles sfs_files(Upload& request) {
  return net::SfsFiles{std::move(request.geometry), std::move(request.property_values),
                       std::move(request.attached_image_data)};
}

}  // namespace

// --- Locks -------------------------------------------------------------------

Outcome<QVO3::LockInfoXfer> QvoStableClient::acquire_lock(std::int64_t feature_id,
                                                          std::optional<QVO3::BoundingBox> bbox,
                                                          std::optional<double> safe_area_width) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "acquire_lock");
  wire::AcquireLockRequest request;
  request.set_feature_id(feature_id);
  if (bbox) *request.mutable_box() = to_wire(*bbox);
  if (safe_area_width) request.set_safe_area_width(*safe_area_width);
  return stable::unary(lock_api().acquire_lock(request),
                       [](wire::LockInfo&& lock) { return from_wire(std::move(lock)); });
}

Outcome<Ok> QvoStableClient::release_lock(std::string lock) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "release_lock");
  wire::ReleaseLockRequest request;
  request.set_lock(std::move(lock));
  return stable::unary(lock_api().release_lock(request));
}

Outcome<std::vector<QVO3::LockInfoXfer>> QvoStableClient::get_lock_infos(std::int64_t feature_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_lock_infos");
  wire::GetLockInfosRequest request;
  request.set_feature_id(feature_id);
  return stable::collect(lock_api().get_lock_infos(request),
                         [](wire::LockInfo&& lock) { return from_wire(std::move(lock)); });
}

Outcome<QVO3::FeatureDescriptionXfer> QvoStableClient::get_feature_description_for_lock(std::string lock) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_feature_description_for_lock");
  wire::GetFeatureDescriptionForLockRequest request;
  request.set_lock(std::move(lock));
  return stable::unary(lock_api().get_feature_description_for_lock(request),
                       [](wire::FeatureDescription&& d) { return from_wire(std::move(d)); });
}

// --- Feature descriptions ------------------------------------------------------

Outcome<QVO3::FeatureDescriptionXfer> QvoStableClient::get_feature_description(std::int64_t feature_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_feature_description");
  wire::GetFeatureDescriptionRequest request;
  request.set_feature_id(feature_id);
  return stable::unary(feature_api().get_feature_description(request),
                       [](wire::FeatureDescription&& d) { return from_wire(std::move(d)); });
}

Outcome<std::vector<QVO3::FeatureDescriptionXfer>> QvoStableClient::list_features_of_class2(
    std::int64_t feature_class_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "list_features_of_class2");
  wire::GetFeatureDescriptionsOfFeatureClassRequest request;
  request.set_feature_class_id(feature_class_id);
  return stable::collect(feature_api().get_feature_descriptions_of_feature_class(request),
                         [](wire::FeatureDescription&& d) { return from_wire(std::move(d)); });
}

Outcome<Ok> QvoStableClient::delete_feature(std::int64_t feature_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "delete_feature");
  wire::DeleteFeatureRequest request;
  request.set_feature_id(feature_id);
  return stable::unary(feature_api().delete_feature(request));
}

// --- Attribute values ------------------------------------------------------------

Outcome<QVO3::FeatureAttributesXfer> QvoStableClient::get_feature_attribute_values(
    std::int64_t feature_id, std::optional<std::int64_t> commit_id) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_feature_attribute_values");
  wire::GetFeatureAttributeValuesRequest request;
  request.set_feature_id(feature_id);
  if (commit_id) request.set_commit_id(*commit_id);
  return stable::unary(feature_api().get_feature_attribute_values(request),
                       [](wire::GetFeatureAttributeValuesResponse&& r) { return from_wire(std::move(r)); });
}

Outcome<Ok> QvoStableClient::update_feature_attribute_values(std::int64_t feature_id,
                                                             std::vector<QVO3::FeatureAttributeInXfer> attribute_values,
                                                             std::optional<std::string> feature_name) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "update_feature_attribute_values");
  wire::UpdateFeatureAttributeValuesRequest request;
  request.set_feature_id(feature_id);
  for (const auto& value : attribute_values) *request.add_feature_attribute_values() = to_wire(value);
  if (feature_name) request.set_feature_name(std::move(*feature_name));
  return stable::unary(feature_api().update_feature_attribute_values(request));
}

Outcome<std::vector<QVO3::ConstrainedKeyValueListXfer>> QvoStableClient::get_constrained_value_map(
    std::vector<std::int64_t> attribute_ids, QVO3::ConstrainedAttributeTypeXfer attribute_type) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "get_constrained_value_map");
  wire::GetConstraintValuesRequest request;
  for (const std::int64_t id : attribute_ids) request.add_attribute_ids(id);
  request.set_attribute_type(attribute_type.value.index() == 0 ? wire::Feature : wire::ZiVi);
  return stable::collect(feature_api().get_values_for_attribute(request),
                         [](wire::ConstraintValueList&& row) { return from_wire(std::move(row)); });
}

// --- SFS transfers ---------------------------------------------------------------

Outcome<QVO3::DownloadSfsResponse> QvoStableClient::download_feature_as_sfs(QVO3::DownloadSfsRequest request) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "download_feature_as_sfs");
  wire::DownloadFeatureAsSfsRequest wire_request;
  if (request.area_limiter) {
    // A polygon given by feature id is itself downloaded through this
    // method, without a selection of its own.
    auto limiter = get_area_limiter(*this, *request.area_limiter);
    if (!limiter) return unexpected(std::move(limiter).error());
    *wire_request.mutable_area_limiter() = std::move(*limiter);
  }
  if (request.requested_srs) {
    auto srs = request_srs_to_wire(*request.requested_srs);
    if (!srs) return unexpected(std::move(srs).error());
    *wire_request.mutable_requested_srs() = std::move(*srs);
  }
  wire_request.set_feature_id(request.feature_id);
  wire_request.set_skip_properties(request.skip_properties);
  for (const std::int64_t id : request.simplex_property_ids) wire_request.add_simplex_property_ids(id);
  wire_request.set_with_lock(request.with_lock);
  if (request.commit_key) {
    wire_request.mutable_version()->set_commit_id(*request.commit_key);
  } else {
    wire_request.mutable_version()->mutable_latest_version();
  }

  SfsDownloadRecord record;
  auto files = net::download_sfs(feature_api().download_feature_as_sfs(wire_request),
                                 [&](wire::DownloadFeatureAsSfsResponse& message) { record.open_part(message); });
  if (!files) {
    if (auto* status = std::get_if<net::Status>(&files.error())) {
      return unexpected(ErrorReport::from_status(std::move(*status)));
    }
    return unexpected(ErrorReport(std::move(std::get<net::SfsDownloadRefused>(files.error()).message)));
  }
  return std::move(record).finish(std::move(*files));
}

Outcome<QVO3::FeatureDescriptionXfer> QvoStableClient::upload_new_feature_from_sfs(QVO3::UploadFeatureFromSfs request) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "upload_new_feature_from_sfs");
  wire::UploadNewFeatureFromSfsRequest::Header header;
  if (request.upload_srs) {
    auto srs = request_srs_to_wire(*request.upload_srs);
    if (!srs) return unexpected(std::move(srs).error());
    *header.mutable_upload_srs() = std::move(*srs);
  }
  header.set_target_feature_class_id(request.target_feature_class_id);
  header.set_feature_name(std::move(request.feature_name));
  if (request.commit_id) header.set_commit_id(*request.commit_id);
  for (const std::int64_t id : request.properties) header.add_properties(id);
  header_attributes(header, request.attribute_values, request.subfeature_information);
  header.set_coordinatesystem(request.coordinatesystem);
  return stable::unary(
      net::upload_sfs(feature_api().upload_new_feature_from_sfs(), std::move(header), sfs_files(request)),
      [](wire::FeatureDescription&& d) { return from_wire(std::move(d)); });
}

Outcome<Ok> QvoStableClient::update_feature_from_sfs(QVO3::UpdateFeatureFromSfs request) {
  auto span = QVO_SPAN(log::Level::Info, stable::kTarget, "update_feature_from_sfs");
  wire::UpdateFeatureFromSfsRequest::Header header;
  if (request.update_srs) {
    auto srs = request_srs_to_wire(*request.update_srs);
    if (!srs) return unexpected(std::move(srs).error());
    *header.mutable_update_srs() = std::move(*srs);
  }
  if (request.commit_id) header.set_commit_id(*request.commit_id);
  header.set_lock(std::move(request.lock));
  header.set_keep_lock(request.keep_lock);
  for (const std::int64_t id : request.properties) header.add_properties(id);
  header_attributes(header, request.attribute_values, request.subfeature_information);
  return stable::unary(net::upload_sfs(feature_api().update_feature_from_sfs(), std::move(header), sfs_files(request)));
}

}  // namespace qvo::client
