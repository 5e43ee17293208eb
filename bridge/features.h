// Features: the description of one feature, a feature with its attribute
// values and locks, a feature placed in the model tree, the metadata of
// images attached to sub-feature parts, and textures found by file readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/enumerations.h"
#include "bridge/feature_classes.h"
#include "bridge/locks.h"
#include "bridge/node_link.h"
#include "bridge/result.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// What the server knows beyond the description: whether the feature's
// derived data is up to date, and its number of vertices.
struct AdditionalMetadataForFeaturesXfer {
  std::int64_t feature_id = 0;
  bool is_up_to_date = false;
  std::int64_t vertex_count = 0;

  static constexpr auto fields = bridgecodec::field_list<&AdditionalMetadataForFeaturesXfer::feature_id,
                                                         &AdditionalMetadataForFeaturesXfer::is_up_to_date,
                                                         &AdditionalMetadataForFeaturesXfer::vertex_count>{};
  bool operator==(const AdditionalMetadataForFeaturesXfer&) const = default;
};

// The texture stored with a feature.
struct TextureMetadataXfer {
  std::int64_t stored_file_size = 0;
  std::string original_file_name;

  static constexpr auto fields =
      bridgecodec::field_list<&TextureMetadataXfer::stored_file_size, &TextureMetadataXfer::original_file_name>{};
  bool operator==(const TextureMetadataXfer&) const = default;
};

// The description of one feature.
struct FeatureDescriptionXfer {
  std::int64_t id = 0;
  std::string name;
  FeatureTypeXfer feature_type;
  std::int64_t feature_class_id = 0;
  BoundingBox bbox;
  FeatureLockStateXfer lock_state;
  // The feature is linked into the model tree.
  bool feature_is_linked = false;
  std::optional<AdditionalMetadataForFeaturesXfer> additional_metadata;
  std::optional<TextureMetadataXfer> texture_metadata;

  static constexpr auto fields =
      bridgecodec::field_list<&FeatureDescriptionXfer::id, &FeatureDescriptionXfer::name,
                              &FeatureDescriptionXfer::feature_type, &FeatureDescriptionXfer::feature_class_id,
                              &FeatureDescriptionXfer::bbox, &FeatureDescriptionXfer::lock_state,
                              &FeatureDescriptionXfer::feature_is_linked, &FeatureDescriptionXfer::additional_metadata,
                              &FeatureDescriptionXfer::texture_metadata>{};
  bool operator==(const FeatureDescriptionXfer&) const = default;
};

// A feature with its attribute values, the locks that touch it (empty when
// none) and whether a geometry hull is stored for it.
struct ExtendedFeatureDataXfer {
  FeatureDescriptionXfer feature_description;
  std::vector<FeatureAttributeXfer> feature_attribute_values;
  std::vector<LockInfoXfer> lock;
  bool has_hull = false;

  static constexpr auto fields =
      bridgecodec::field_list<&ExtendedFeatureDataXfer::feature_description,
                              &ExtendedFeatureDataXfer::feature_attribute_values, &ExtendedFeatureDataXfer::lock,
                              &ExtendedFeatureDataXfer::has_hull>{};
  bool operator==(const ExtendedFeatureDataXfer&) const = default;
};

// The features of one feature class with their extended data.
struct FeatureDataForFeatureClassXfer {
  std::vector<ExtendedFeatureDataXfer> features;

  static constexpr auto fields = bridgecodec::field_list<&FeatureDataForFeatureClassXfer::features>{};
  bool operator==(const FeatureDataForFeatureClassXfer&) const = default;
};

// A feature with its sub-geometries, each as a feature of its own.
struct FeatureWithSubgeometriesXfer {
  ExtendedFeatureDataXfer feature;
  std::vector<ExtendedFeatureDataXfer> subgeometries;

  static constexpr auto fields =
      bridgecodec::field_list<&FeatureWithSubgeometriesXfer::feature, &FeatureWithSubgeometriesXfer::subgeometries>{};
  bool operator==(const FeatureWithSubgeometriesXfer&) const = default;
};

// A feature as a child of a model-tree node.
struct LinkedFeatureInfoXfer {
  SimpleFeatureClassDescriptionXfer feature_class_description;
  FeatureDescriptionXfer feature_description;
  NodeLinkXfer node_link;

  static constexpr auto fields =
      bridgecodec::field_list<&LinkedFeatureInfoXfer::feature_class_description,
                              &LinkedFeatureInfoXfer::feature_description, &LinkedFeatureInfoXfer::node_link>{};
  bool operator==(const LinkedFeatureInfoXfer&) const = default;
};

// A pixel position in an image.
struct ImageCoordinates {
  std::uint32_t x = 0;
  std::uint32_t y = 0;

  static constexpr auto fields = bridgecodec::field_list<&ImageCoordinates::x, &ImageCoordinates::y>{};
  bool operator==(const ImageCoordinates&) const = default;
};

// Placement of an image attached to a sub-feature part: the image
// positions where the part begins and ends, and the image's depth extent.
struct AttachedImageMetadata {
  std::optional<ImageCoordinates> begin_image_coords;
  std::optional<ImageCoordinates> end_image_coords;
  double depth_extension = 0;
  std::string original_filename;

  static constexpr auto fields =
      bridgecodec::field_list<&AttachedImageMetadata::begin_image_coords, &AttachedImageMetadata::end_image_coords,
                              &AttachedImageMetadata::depth_extension, &AttachedImageMetadata::original_filename>{};
  bool operator==(const AttachedImageMetadata&) const = default;
};

// A texture image found next to a mesh: which material map it is
// ("diffuse", "ambient", "specular", "normal", "shininess" or "dissolve")
// and the image file's path.
struct Texture {
  std::string kind;
  std::string path;

  static constexpr auto fields = bridgecodec::field_list<&Texture::kind, &Texture::path>{};
  bool operator==(const Texture&) const = default;
};

using Result_FeatureDescriptionXfer_SerializableError = Result<FeatureDescriptionXfer>;
using Result_Vec_FeatureDescriptionXfer_SerializableError = Result<std::vector<FeatureDescriptionXfer>>;
using Result_FeatureDataForFeatureClassXfer_SerializableError = Result<FeatureDataForFeatureClassXfer>;
using Result_FeatureWithSubgeometriesXfer_SerializableError = Result<FeatureWithSubgeometriesXfer>;

}  // namespace QVO3

// The records and enumerations of this header whose codec features_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_FEATURES_CODEC_TYPES(X)                               \
  X(QVO3::AdditionalMetadataForFeaturesXfer)                       \
  X(QVO3::TextureMetadataXfer)                                     \
  X(QVO3::FeatureDescriptionXfer)                                  \
  X(QVO3::ExtendedFeatureDataXfer)                                 \
  X(QVO3::FeatureDataForFeatureClassXfer)                          \
  X(QVO3::FeatureWithSubgeometriesXfer)                            \
  X(QVO3::LinkedFeatureInfoXfer)                                   \
  X(QVO3::ImageCoordinates)                                        \
  X(QVO3::AttachedImageMetadata)                                   \
  X(QVO3::Texture)                                                 \
  X(QVO3::Result_FeatureDescriptionXfer_SerializableError)         \
  X(QVO3::Result_Vec_FeatureDescriptionXfer_SerializableError)     \
  X(QVO3::Result_FeatureDataForFeatureClassXfer_SerializableError) \
  X(QVO3::Result_FeatureWithSubgeometriesXfer_SerializableError)
QVO3_FEATURES_CODEC_TYPES(BRIDGECODEC_EXTERN)
