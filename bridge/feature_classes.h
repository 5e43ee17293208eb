// Feature classes: their full and short descriptions, the sub-feature kinds
// they define, a class with its aliases and feature count, the outcome of
// copying features into a new class, and the requests that add attributes
// and properties to a class.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/enumerations.h"
#include "bridge/result.h"
#include "bridge/spatial.h"
#include "bridge/users.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// One sub-feature kind of a feature class.
struct SubFeatureDefinitionXfer {
  std::string name;
  FeatureTypeXfer feature_type;
  bool is_required = false;
  // The kind is the position line of a profile.
  bool is_position_line = false;
  // Parts of this kind may carry an attached image.
  bool allow_image = false;

  static constexpr auto fields =
      bridgecodec::field_list<&SubFeatureDefinitionXfer::name, &SubFeatureDefinitionXfer::feature_type,
                              &SubFeatureDefinitionXfer::is_required, &SubFeatureDefinitionXfer::is_position_line,
                              &SubFeatureDefinitionXfer::allow_image>{};
  bool operator==(const SubFeatureDefinitionXfer&) const = default;
};

// The full description of a feature class. `coordinatesystem` selects the
// z-axis domain (1 and 2 are the known ones; others are carried unchanged).
struct FeatureClassDescriptionXfer {
  std::int64_t id = 0;
  std::string name;
  FeatureTypeXfer feature_type;
  UserXfer owner;
  SrsDefinitionXfer srs;
  std::int32_t coordinatesystem = 0;
  std::vector<FeatureAttributeDescriptionXfer> object_attributes;
  std::vector<FeaturePropertyDescriptionXfer> simplex_properties;
  std::vector<FeatureClassTagXfer> tags;
  bool is_protected = false;
  std::vector<SubFeatureAttributeXfer> sub_feature_attributes;
  std::vector<SubFeatureDefinitionXfer> sub_feature_kinds;
  std::vector<SubFeaturePropertyXfer> sub_feature_properties;

  static constexpr auto fields = bridgecodec::field_list<
      &FeatureClassDescriptionXfer::id, &FeatureClassDescriptionXfer::name, &FeatureClassDescriptionXfer::feature_type,
      &FeatureClassDescriptionXfer::owner, &FeatureClassDescriptionXfer::srs,
      &FeatureClassDescriptionXfer::coordinatesystem, &FeatureClassDescriptionXfer::object_attributes,
      &FeatureClassDescriptionXfer::simplex_properties, &FeatureClassDescriptionXfer::tags,
      &FeatureClassDescriptionXfer::is_protected, &FeatureClassDescriptionXfer::sub_feature_attributes,
      &FeatureClassDescriptionXfer::sub_feature_kinds, &FeatureClassDescriptionXfer::sub_feature_properties>{};
  bool operator==(const FeatureClassDescriptionXfer&) const = default;
};

// The short description of a feature class, without attributes and
// properties.
struct SimpleFeatureClassDescriptionXfer {
  std::int64_t id = 0;
  std::string name;
  FeatureTypeXfer feature_type;
  UserXfer owner;
  SrsDefinitionXfer srs;
  std::int32_t coordinatesystem = 0;
  std::vector<FeatureClassTagXfer> tags;
  bool is_protected = false;
  std::vector<SubFeatureDefinitionXfer> subfeatures;

  static constexpr auto fields = bridgecodec::field_list<
      &SimpleFeatureClassDescriptionXfer::id, &SimpleFeatureClassDescriptionXfer::name,
      &SimpleFeatureClassDescriptionXfer::feature_type, &SimpleFeatureClassDescriptionXfer::owner,
      &SimpleFeatureClassDescriptionXfer::srs, &SimpleFeatureClassDescriptionXfer::coordinatesystem,
      &SimpleFeatureClassDescriptionXfer::tags, &SimpleFeatureClassDescriptionXfer::is_protected,
      &SimpleFeatureClassDescriptionXfer::subfeatures>{};
  bool operator==(const SimpleFeatureClassDescriptionXfer&) const = default;
};

// One element of the list of feature classes.
struct SimpleFeatureClassDescriptionWithFeatureCountXfer {
  SimpleFeatureClassDescriptionXfer feature_class_description;
  std::uint64_t feature_count = 0;

  static constexpr auto fields =
      bridgecodec::field_list<&SimpleFeatureClassDescriptionWithFeatureCountXfer::feature_class_description,
                              &SimpleFeatureClassDescriptionWithFeatureCountXfer::feature_count>{};
  bool operator==(const SimpleFeatureClassDescriptionWithFeatureCountXfer&) const = default;
};

// A feature class with its aliases and its number of features.
struct FeatureClassDataXfer {
  FeatureClassDescriptionXfer feature_class_description;
  std::vector<FeatureAttributeAliasXfer> attribute_aliases;
  std::vector<PropertyAliasXfer> property_aliases;
  std::uint64_t feature_count = 0;
  std::vector<SubfeatureAttributeAliasesXfer> subfeature_attribute_aliases;

  static constexpr auto fields =
      bridgecodec::field_list<&FeatureClassDataXfer::feature_class_description,
                              &FeatureClassDataXfer::attribute_aliases, &FeatureClassDataXfer::property_aliases,
                              &FeatureClassDataXfer::feature_count,
                              &FeatureClassDataXfer::subfeature_attribute_aliases>{};
  bool operator==(const FeatureClassDataXfer&) const = default;
};

// The outcome of copying a selection of features into a new feature class.
struct CopyFeatureSelectionOutputXfer {
  FeatureClassDescriptionXfer new_fc;
  std::vector<std::int64_t> rejected_feature_ids;

  static constexpr auto fields = bridgecodec::field_list<&CopyFeatureSelectionOutputXfer::new_fc,
                                                         &CopyFeatureSelectionOutputXfer::rejected_feature_ids>{};
  bool operator==(const CopyFeatureSelectionOutputXfer&) const = default;
};

// An attribute to add to a feature class; `sub_feature_kind` is absent for
// an attribute of the feature itself.
struct NewFeatureAttributeXfer {
  std::string name;
  AttributeDataTypeXfer dtype;
  std::optional<NewConstraintAttributeDataXfer> constraint_data;
  std::optional<std::string> sub_feature_kind;

  static constexpr auto fields =
      bridgecodec::field_list<&NewFeatureAttributeXfer::name, &NewFeatureAttributeXfer::dtype,
                              &NewFeatureAttributeXfer::constraint_data, &NewFeatureAttributeXfer::sub_feature_kind>{};
  bool operator==(const NewFeatureAttributeXfer&) const = default;
};

// A geometry property to add to a feature class.
struct NewFeaturePropertyXfer {
  std::string name;
  PropertyDataTypeXfer dtype;
  FeaturePropertyKindXfer kind;
  std::optional<std::string> sub_feature_kind;

  static constexpr auto fields =
      bridgecodec::field_list<&NewFeaturePropertyXfer::name, &NewFeaturePropertyXfer::dtype,
                              &NewFeaturePropertyXfer::kind, &NewFeaturePropertyXfer::sub_feature_kind>{};
  bool operator==(const NewFeaturePropertyXfer&) const = default;
};

using Result_FeatureClassDescriptionXfer_SerializableError = Result<FeatureClassDescriptionXfer>;
using Result_Vec_FeatureClassDataXfer_SerializableError = Result<std::vector<FeatureClassDataXfer>>;
using Result_CopyFeatureSelectionOutputXfer_SerializableError = Result<CopyFeatureSelectionOutputXfer>;
using Result_Vec_SimpleFeatureClassDescriptionWithFeatureCountXfer_SerializableError =
    Result<std::vector<SimpleFeatureClassDescriptionWithFeatureCountXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec feature_classes_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_FEATURE_CLASSES_CODEC_TYPES(X)                        \
  X(QVO3::SubFeatureDefinitionXfer)                                \
  X(QVO3::FeatureClassDescriptionXfer)                             \
  X(QVO3::SimpleFeatureClassDescriptionXfer)                       \
  X(QVO3::SimpleFeatureClassDescriptionWithFeatureCountXfer)       \
  X(QVO3::FeatureClassDataXfer)                                    \
  X(QVO3::CopyFeatureSelectionOutputXfer)                          \
  X(QVO3::NewFeatureAttributeXfer)                                 \
  X(QVO3::NewFeaturePropertyXfer)                                  \
  X(QVO3::Result_FeatureClassDescriptionXfer_SerializableError)    \
  X(QVO3::Result_Vec_FeatureClassDataXfer_SerializableError)       \
  X(QVO3::Result_CopyFeatureSelectionOutputXfer_SerializableError) \
  X(QVO3::Result_Vec_SimpleFeatureClassDescriptionWithFeatureCountXfer_SerializableError)
QVO3_FEATURE_CLASSES_CODEC_TYPES(BRIDGECODEC_EXTERN)
