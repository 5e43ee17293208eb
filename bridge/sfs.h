// SFS transfers of the stable service family: a feature moves as SFS text,
// one byte buffer per geometry part, with its property buffers, attached
// images, attribute values and sub-feature parts. The download answers with
// DownloadSfsResponse; uploads and updates send the same kinds of buffers
// back. Byte buffers are a length and raw bytes; like every length they are
// checked against the bytes present before anything is taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/features.h"
#include "bridge/result.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// One attribute value to write: the attribute's id and the value.
struct FeatureAttributeInXfer {
  std::int64_t id = 0;
  ObjectAttributeValue value;
  static constexpr auto fields = bridgecodec::field_list<&FeatureAttributeInXfer::id, &FeatureAttributeInXfer::value>{};
  bool operator==(const FeatureAttributeInXfer&) const = default;
};

// One sub-feature part of an SFS upload or update.
struct SubFeatureInInformation {
  std::vector<FeatureAttributeInXfer> attribute_values;
  std::string subfeature_kind;
  std::optional<AttachedImageMetadata> image_metadata;
  std::vector<std::int64_t> properties;
  static constexpr auto fields =
      bridgecodec::field_list<&SubFeatureInInformation::attribute_values, &SubFeatureInInformation::subfeature_kind,
                              &SubFeatureInInformation::image_metadata, &SubFeatureInInformation::properties>{};
  bool operator==(const SubFeatureInInformation&) const = default;
};

// One sub-feature part of an SFS download: the first three fields of the
// upload's part record.
struct SubFeatureOutInformation {
  std::vector<FeatureAttributeXfer> attribute_values;
  std::string subfeature_kind;
  std::optional<AttachedImageMetadata> image_metadata;
  static constexpr auto fields =
      bridgecodec::field_list<&SubFeatureOutInformation::attribute_values, &SubFeatureOutInformation::subfeature_kind,
                              &SubFeatureOutInformation::image_metadata>{};
  bool operator==(const SubFeatureOutInformation&) const = default;
};

// A new feature from SFS buffers. `property_values` runs parallel to
// `properties`; an absent entry sends no buffer for that property.
struct UploadFeatureFromSfs {
  std::vector<std::vector<std::uint8_t>> geometry;
  std::vector<std::optional<std::vector<std::uint8_t>>> property_values;
  std::int64_t target_feature_class_id = 0;
  std::string feature_name;
  std::optional<std::int64_t> commit_id;
  std::optional<RequestSrsXfer> upload_srs;
  std::vector<std::int64_t> properties;
  std::vector<FeatureAttributeInXfer> attribute_values;
  std::vector<SubFeatureInInformation> subfeature_information;
  std::vector<std::optional<std::vector<std::uint8_t>>> attached_image_data;
  std::int32_t coordinatesystem = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&UploadFeatureFromSfs::geometry, &UploadFeatureFromSfs::property_values,
                              &UploadFeatureFromSfs::target_feature_class_id, &UploadFeatureFromSfs::feature_name,
                              &UploadFeatureFromSfs::commit_id, &UploadFeatureFromSfs::upload_srs,
                              &UploadFeatureFromSfs::properties, &UploadFeatureFromSfs::attribute_values,
                              &UploadFeatureFromSfs::subfeature_information, &UploadFeatureFromSfs::attached_image_data,
                              &UploadFeatureFromSfs::coordinatesystem>{};
  bool operator==(const UploadFeatureFromSfs&) const = default;
};

// New geometry for an existing feature, under the lock held on it.
struct UpdateFeatureFromSfs {
  std::vector<std::vector<std::uint8_t>> geometry;
  std::vector<std::optional<std::vector<std::uint8_t>>> property_values;
  std::string lock;
  bool keep_lock = false;
  std::optional<std::int64_t> commit_id;
  std::optional<RequestSrsXfer> update_srs;
  std::vector<std::int64_t> properties;
  std::vector<FeatureAttributeInXfer> attribute_values;
  std::vector<SubFeatureInInformation> subfeature_information;
  std::vector<std::optional<std::vector<std::uint8_t>>> attached_image_data;
  static constexpr auto fields = bridgecodec::field_list<
      &UpdateFeatureFromSfs::geometry, &UpdateFeatureFromSfs::property_values, &UpdateFeatureFromSfs::lock,
      &UpdateFeatureFromSfs::keep_lock, &UpdateFeatureFromSfs::commit_id, &UpdateFeatureFromSfs::update_srs,
      &UpdateFeatureFromSfs::properties, &UpdateFeatureFromSfs::attribute_values,
      &UpdateFeatureFromSfs::subfeature_information, &UpdateFeatureFromSfs::attached_image_data>{};
  bool operator==(const UpdateFeatureFromSfs&) const = default;
};

// Download of one feature as SFS.
struct DownloadSfsRequest {
  std::int64_t feature_id = 0;
  bool skip_properties = false;
  std::vector<std::int64_t> simplex_property_ids;
  // The version by commit; absent for the latest.
  std::optional<std::int64_t> commit_key;
  std::optional<RequestSrsXfer> requested_srs;
  std::optional<AreaLimiterXfer> area_limiter;
  bool with_lock = false;
  static constexpr auto fields =
      bridgecodec::field_list<&DownloadSfsRequest::feature_id, &DownloadSfsRequest::skip_properties,
                              &DownloadSfsRequest::simplex_property_ids, &DownloadSfsRequest::commit_key,
                              &DownloadSfsRequest::requested_srs, &DownloadSfsRequest::area_limiter,
                              &DownloadSfsRequest::with_lock>{};
  bool operator==(const DownloadSfsRequest&) const = default;
};

// A feature downloaded as SFS. `lock` is present only when the request
// asked for a lock (an empty key is a key).
struct DownloadSfsResponse {
  std::vector<std::vector<std::uint8_t>> geometry;
  std::vector<std::vector<std::uint8_t>> property_values;
  std::vector<std::optional<std::vector<std::uint8_t>>> attached_image_data;
  std::optional<std::string> lock;
  std::vector<FeatureAttributeXfer> attribute_values;
  std::vector<SubFeatureOutInformation> subfeature_information;
  static constexpr auto fields =
      bridgecodec::field_list<&DownloadSfsResponse::geometry, &DownloadSfsResponse::property_values,
                              &DownloadSfsResponse::attached_image_data, &DownloadSfsResponse::lock,
                              &DownloadSfsResponse::attribute_values, &DownloadSfsResponse::subfeature_information>{};
  bool operator==(const DownloadSfsResponse&) const = default;
};

using Result_DownloadSfsResponse_SerializableError = Result<DownloadSfsResponse>;

}  // namespace QVO3

// The records and enumerations of this header whose codec sfs_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_SFS_CODEC_TYPES(X)     \
  X(QVO3::FeatureAttributeInXfer)   \
  X(QVO3::SubFeatureInInformation)  \
  X(QVO3::SubFeatureOutInformation) \
  X(QVO3::UploadFeatureFromSfs)     \
  X(QVO3::UpdateFeatureFromSfs)     \
  X(QVO3::DownloadSfsRequest)       \
  X(QVO3::DownloadSfsResponse)      \
  X(QVO3::Result_DownloadSfsResponse_SerializableError)
QVO3_SFS_CODEC_TYPES(BRIDGECODEC_EXTERN)
