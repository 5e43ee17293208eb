// Attributes and geometry properties of feature classes: their
// descriptions (also per sub-feature kind), aliases, typed values with
// their history, the constrained attributes whose allowed values come from
// a database table, and the requests that create constraint tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "bridge/colors.h"
#include "bridge/data_tables.h"
#include "bridge/enumeration.h"
#include "bridge/enumerations.h"
#include "bridge/node_link.h"
#include "bridge/result.h"
#include "bridge/segy.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// A typed value of an attribute. A time stamp is a point in time
// (milliseconds since the Unix epoch, UTC) held in its own record.
struct ObjectAttributeValue {
  QVO3_UNIT_VARIANT(NotSet)
  QVO3_DATA_VARIANT(Integer, std::int64_t)
  QVO3_DATA_VARIANT(Float, double)
  QVO3_DATA_VARIANT(String, std::string)
  QVO3_DATA_VARIANT(Bool, bool)
  QVO3_DATA_VARIANT(Color, QVO3::Color)
  QVO3_DATA_VARIANT(TimeStamp, DateTimeHelper)
  using Variant = std::variant<NotSet, Integer, Float, String, Bool, Color, TimeStamp>;
  Variant value;
  bool operator==(const ObjectAttributeValue&) const = default;
};

// The key of an object attribute of a geometry: a fixed key of the geometry
// model, a SEG-Y information key, the marker of an additional download
// (whether it replaces the main one, and the suffix of its file name), or
// an attribute of the caller's own naming.
struct ObjectAttributeKey {
  QVO3_UNIT_VARIANT(Color)
  QVO3_UNIT_VARIANT(ConstrainedColor)
  QVO3_UNIT_VARIANT(Id)
  QVO3_UNIT_VARIANT(Oname)
  QVO3_UNIT_VARIANT(CapturedVersion)
  QVO3_UNIT_VARIANT(SubfeatureKind)
  QVO3_UNIT_VARIANT(SubfeatureImageMetadata)
  QVO3_DATA_VARIANT(Segy, SegyAttributeKey)
  QVO3_UNIT_VARIANT(ShapeStyle)
  QVO3_UNIT_VARIANT(ShapeType)
  // Two payload fields in place, without a record of their own.
  struct AdditionalDownload {
    bool replace = false;
    std::optional<std::string> suffix;
    static constexpr auto fields = bridgecodec::field_list<&AdditionalDownload::replace, &AdditionalDownload::suffix>{};
    bool operator==(const AdditionalDownload&) const = default;
  };
  QVO3_DATA_VARIANT(Custom, std::string)
  using Variant = std::variant<Color, ConstrainedColor, Id, Oname, CapturedVersion, SubfeatureKind,
                               SubfeatureImageMetadata, Segy, ShapeStyle, ShapeType, AdditionalDownload, Custom>;
  Variant value;
  bool operator==(const ObjectAttributeKey&) const = default;
};

// One object attribute of a geometry.
struct AttributePairXfer {
  ObjectAttributeKey key;
  ObjectAttributeValue value;

  static constexpr auto fields = bridgecodec::field_list<&AttributePairXfer::key, &AttributePairXfer::value>{};
  bool operator==(const AttributePairXfer&) const = default;
};

// One column of the table behind a constrained attribute.
struct ConstrainedAttributeDescriptionXfer {
  std::int64_t id = 0;
  std::string column_name;
  bool is_nullable = false;
  AttributeDataTypeXfer dtype;
  AdditionalConstrainedInfoXfer info;

  static constexpr auto fields = bridgecodec::field_list<
      &ConstrainedAttributeDescriptionXfer::id, &ConstrainedAttributeDescriptionXfer::column_name,
      &ConstrainedAttributeDescriptionXfer::is_nullable, &ConstrainedAttributeDescriptionXfer::dtype,
      &ConstrainedAttributeDescriptionXfer::info>{};
  bool operator==(const ConstrainedAttributeDescriptionXfer&) const = default;
};

// The table whose rows are the allowed values of a constrained attribute
// (or model-tree property): its columns in the server's order, then the
// table itself. (`fields` is the codec's field list, so the columns are
// `columns` here.)
struct ConstrainedAttributeDataXfer {
  std::vector<ConstrainedAttributeDescriptionXfer> columns;
  TableDescriptionXfer table;

  static constexpr auto fields =
      bridgecodec::field_list<&ConstrainedAttributeDataXfer::columns, &ConstrainedAttributeDataXfer::table>{};
  bool operator==(const ConstrainedAttributeDataXfer&) const = default;
};

// One attribute of a feature class.
struct FeatureAttributeDescriptionXfer {
  std::int64_t id = 0;
  std::string name;
  AttributeDataTypeXfer dtype;
  std::optional<ConstrainedAttributeDataXfer> constrained_data;

  static constexpr auto fields =
      bridgecodec::field_list<&FeatureAttributeDescriptionXfer::id, &FeatureAttributeDescriptionXfer::name,
                              &FeatureAttributeDescriptionXfer::dtype,
                              &FeatureAttributeDescriptionXfer::constrained_data>{};
  bool operator==(const FeatureAttributeDescriptionXfer&) const = default;
};

// One geometry property (values per vertex or per primitive) of a feature
// class.
struct FeaturePropertyDescriptionXfer {
  std::int64_t id = 0;
  std::string name;
  PropertyDataTypeXfer dtype;
  std::uint64_t dimension = 0;
  FeaturePropertyKindXfer kind;

  static constexpr auto fields =
      bridgecodec::field_list<&FeaturePropertyDescriptionXfer::id, &FeaturePropertyDescriptionXfer::name,
                              &FeaturePropertyDescriptionXfer::dtype, &FeaturePropertyDescriptionXfer::dimension,
                              &FeaturePropertyDescriptionXfer::kind>{};
  bool operator==(const FeaturePropertyDescriptionXfer&) const = default;
};

struct SubFeatureAttributeXfer {
  std::string sub_feature_kind;
  std::vector<FeatureAttributeDescriptionXfer> feature_attribute_descriptions;

  static constexpr auto fields = bridgecodec::field_list<&SubFeatureAttributeXfer::sub_feature_kind,
                                                         &SubFeatureAttributeXfer::feature_attribute_descriptions>{};
  bool operator==(const SubFeatureAttributeXfer&) const = default;
};

struct SubFeaturePropertyXfer {
  std::string sub_feature_kind;
  std::vector<FeaturePropertyDescriptionXfer> feature_property_descriptions;

  static constexpr auto fields = bridgecodec::field_list<&SubFeaturePropertyXfer::sub_feature_kind,
                                                         &SubFeaturePropertyXfer::feature_property_descriptions>{};
  bool operator==(const SubFeaturePropertyXfer&) const = default;
};

// The alias of an attribute, or of a column of a constrained attribute's
// table (`is_constraint`).
struct FeatureAttributeAliasXfer {
  std::int64_t feature_attribute_id = 0;
  std::string alias;
  WebAccessLevelXfer web_access_level;
  bool is_constraint = false;

  static constexpr auto fields =
      bridgecodec::field_list<&FeatureAttributeAliasXfer::feature_attribute_id, &FeatureAttributeAliasXfer::alias,
                              &FeatureAttributeAliasXfer::web_access_level,
                              &FeatureAttributeAliasXfer::is_constraint>{};
  bool operator==(const FeatureAttributeAliasXfer&) const = default;
};

struct PropertyAliasXfer {
  std::int64_t feature_property_id = 0;
  std::string alias;
  WebAccessLevelXfer web_access_level;

  static constexpr auto fields =
      bridgecodec::field_list<&PropertyAliasXfer::feature_property_id, &PropertyAliasXfer::alias,
                              &PropertyAliasXfer::web_access_level>{};
  bool operator==(const PropertyAliasXfer&) const = default;
};

struct SubfeatureAttributeAliasesXfer {
  std::string subfeature_kind;
  std::vector<FeatureAttributeAliasXfer> aliases;

  static constexpr auto fields = bridgecodec::field_list<&SubfeatureAttributeAliasesXfer::subfeature_kind,
                                                         &SubfeatureAttributeAliasesXfer::aliases>{};
  bool operator==(const SubfeatureAttributeAliasesXfer&) const = default;
};

// All attribute aliases of a feature class: its own and those of each
// sub-feature kind.
struct AttributeAliasMapXfer {
  std::vector<FeatureAttributeAliasXfer> aliases;
  std::vector<SubfeatureAttributeAliasesXfer> subfeature_aliases;

  static constexpr auto fields =
      bridgecodec::field_list<&AttributeAliasMapXfer::aliases, &AttributeAliasMapXfer::subfeature_aliases>{};
  bool operator==(const AttributeAliasMapXfer&) const = default;
};

// An attribute value of one feature; a constrained attribute comes with the
// further values of its table row.
struct FeatureAttributeXfer {
  FeatureAttributeDescriptionXfer description;
  ObjectAttributeValue value;
  std::vector<ObjectAttributeValue> constraint_values;

  static constexpr auto fields =
      bridgecodec::field_list<&FeatureAttributeXfer::description, &FeatureAttributeXfer::value,
                              &FeatureAttributeXfer::constraint_values>{};
  bool operator==(const FeatureAttributeXfer&) const = default;
};

// All attribute values of one feature.
struct FeatureAttributesXfer {
  std::vector<FeatureAttributeXfer> feature_attribute_values;
  std::string feature_name;

  static constexpr auto fields =
      bridgecodec::field_list<&FeatureAttributesXfer::feature_attribute_values, &FeatureAttributesXfer::feature_name>{};
  bool operator==(const FeatureAttributesXfer&) const = default;
};

// One feature of a class with its attribute values.
struct AttributesWithFeatureDataXfer {
  std::int64_t feature_id = 0;
  std::string feature_name;
  std::vector<FeatureAttributeXfer> feature_attribute_values;

  static constexpr auto fields =
      bridgecodec::field_list<&AttributesWithFeatureDataXfer::feature_id, &AttributesWithFeatureDataXfer::feature_name,
                              &AttributesWithFeatureDataXfer::feature_attribute_values>{};
  bool operator==(const AttributesWithFeatureDataXfer&) const = default;
};

// One historical value of an attribute; `edit_time` is the server's text.
struct VersionedFeatureAttributeValueXfer {
  std::int64_t id = 0;
  std::int64_t geometry_id = 0;
  std::int64_t feature_attribute_id = 0;
  std::int32_t editing_user_id = 0;
  std::string edit_time;
  ObjectAttributeValue value;
  std::int64_t version = 0;

  static constexpr auto fields = bridgecodec::field_list<
      &VersionedFeatureAttributeValueXfer::id, &VersionedFeatureAttributeValueXfer::geometry_id,
      &VersionedFeatureAttributeValueXfer::feature_attribute_id, &VersionedFeatureAttributeValueXfer::editing_user_id,
      &VersionedFeatureAttributeValueXfer::edit_time, &VersionedFeatureAttributeValueXfer::value,
      &VersionedFeatureAttributeValueXfer::version>{};
  bool operator==(const VersionedFeatureAttributeValueXfer&) const = default;
};

// Pairs an attribute name of an uploaded file with an attribute id,
// optionally for one sub-feature kind only.
struct AttributeMapXfer {
  std::string name;
  std::int64_t id = 0;
  std::optional<std::string> subfeature_kind;

  static constexpr auto fields =
      bridgecodec::field_list<&AttributeMapXfer::name, &AttributeMapXfer::id, &AttributeMapXfer::subfeature_kind>{};
  bool operator==(const AttributeMapXfer&) const = default;
};

// A column to add to a constraint table, with its role.
struct NewConstraintColumnXfer {
  std::string name;
  AdditionalConstrainedInfoXfer info;

  static constexpr auto fields =
      bridgecodec::field_list<&NewConstraintColumnXfer::name, &NewConstraintColumnXfer::info>{};
  bool operator==(const NewConstraintColumnXfer&) const = default;
};

// The table that holds the allowed values of a new or changed constrained
// attribute or property, and the columns to add to it.
struct NewConstraintAttributeDataXfer {
  TableDescriptionXfer table;
  std::vector<NewConstraintColumnXfer> new_columns;

  static constexpr auto fields =
      bridgecodec::field_list<&NewConstraintAttributeDataXfer::table, &NewConstraintAttributeDataXfer::new_columns>{};
  bool operator==(const NewConstraintAttributeDataXfer&) const = default;
};

// Names one attribute: by its id, or by its name within a feature class
// (and, for an attribute of a sub-feature kind, that kind).
struct FeatureAttributeIdentifierXfer {
  QVO3_DATA_VARIANT(AttributeId, std::int64_t)
  struct AttributeNameAndId {
    std::string feature_attribute_name;
    std::int64_t feature_class_id = 0;
    std::optional<std::string> subfeature_kind;
    static constexpr auto fields =
        bridgecodec::field_list<&AttributeNameAndId::feature_attribute_name, &AttributeNameAndId::feature_class_id,
                                &AttributeNameAndId::subfeature_kind>{};
    bool operator==(const AttributeNameAndId&) const = default;
  };
  using Variant = std::variant<AttributeId, AttributeNameAndId>;
  Variant value;
  bool operator==(const FeatureAttributeIdentifierXfer&) const = default;
};

// Names one geometry property: by its id, or by its name within a feature
// class (properties of sub-feature kinds are not named this way).
struct FeaturePropertyIdentifierXfer {
  QVO3_DATA_VARIANT(PropertyId, std::int64_t)
  struct PropertyNameAndId {
    std::string feature_property_name;
    std::int64_t feature_class_id = 0;
    static constexpr auto fields =
        bridgecodec::field_list<&PropertyNameAndId::feature_property_name, &PropertyNameAndId::feature_class_id>{};
    bool operator==(const PropertyNameAndId&) const = default;
  };
  using Variant = std::variant<PropertyId, PropertyNameAndId>;
  Variant value;
  bool operator==(const FeaturePropertyIdentifierXfer&) const = default;
};

// A key value of a constrained attribute's table.
struct ConstrainedKey {
  QVO3_DATA_VARIANT(Int, std::int64_t)
  QVO3_DATA_VARIANT(Float, double)
  QVO3_DATA_VARIANT(String, std::string)
  QVO3_DATA_VARIANT(Bool, bool)
  QVO3_UNIT_VARIANT(Unknown)
  using Variant = std::variant<Int, Float, String, Bool, Unknown>;
  Variant value;
  bool operator==(const ConstrainedKey&) const = default;
};

// One value stored under a key: the column (field) it belongs to and the
// value.
struct ConstrainedValueXfer {
  std::int64_t field_id = 0;
  ObjectAttributeValue value;

  static constexpr auto fields =
      bridgecodec::field_list<&ConstrainedValueXfer::field_id, &ConstrainedValueXfer::value>{};
  bool operator==(const ConstrainedValueXfer&) const = default;
};

// One row of the value map of a constrained attribute.
struct ConstrainedKeyValueListXfer {
  ConstrainedKey key;
  std::vector<ConstrainedValueXfer> values;

  static constexpr auto fields =
      bridgecodec::field_list<&ConstrainedKeyValueListXfer::key, &ConstrainedKeyValueListXfer::values>{};
  bool operator==(const ConstrainedKeyValueListXfer&) const = default;
};

using Result_FeatureAttributeDescriptionXfer_SerializableError = Result<FeatureAttributeDescriptionXfer>;
using Result_FeaturePropertyDescriptionXfer_SerializableError = Result<FeaturePropertyDescriptionXfer>;
using Result_FeatureAttributeAliasXfer_SerializableError = Result<FeatureAttributeAliasXfer>;
using Result_PropertyAliasXfer_SerializableError = Result<PropertyAliasXfer>;
using Result_Vec_PropertyAliasXfer_SerializableError = Result<std::vector<PropertyAliasXfer>>;
using Result_AttributeAliasMapXfer_SerializableError = Result<AttributeAliasMapXfer>;
using Result_FeatureAttributesXfer_SerializableError = Result<FeatureAttributesXfer>;
using Result_Vec_AttributesWithFeatureDataXfer_SerializableError = Result<std::vector<AttributesWithFeatureDataXfer>>;
using Result_Vec_VersionedFeatureAttributeValueXfer_SerializableError =
    Result<std::vector<VersionedFeatureAttributeValueXfer>>;
using Result_Vec_ConstrainedKeyValueListXfer_SerializableError = Result<std::vector<ConstrainedKeyValueListXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec attributes_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_ATTRIBUTES_CODEC_TYPES(X)                                     \
  X(QVO3::ObjectAttributeValue)                                            \
  X(QVO3::ObjectAttributeKey)                                              \
  X(QVO3::AttributePairXfer)                                               \
  X(QVO3::ConstrainedAttributeDescriptionXfer)                             \
  X(QVO3::ConstrainedAttributeDataXfer)                                    \
  X(QVO3::FeatureAttributeDescriptionXfer)                                 \
  X(QVO3::FeaturePropertyDescriptionXfer)                                  \
  X(QVO3::SubFeatureAttributeXfer)                                         \
  X(QVO3::SubFeaturePropertyXfer)                                          \
  X(QVO3::FeatureAttributeAliasXfer)                                       \
  X(QVO3::PropertyAliasXfer)                                               \
  X(QVO3::SubfeatureAttributeAliasesXfer)                                  \
  X(QVO3::AttributeAliasMapXfer)                                           \
  X(QVO3::FeatureAttributeXfer)                                            \
  X(QVO3::FeatureAttributesXfer)                                           \
  X(QVO3::AttributesWithFeatureDataXfer)                                   \
  X(QVO3::VersionedFeatureAttributeValueXfer)                              \
  X(QVO3::AttributeMapXfer)                                                \
  X(QVO3::NewConstraintColumnXfer)                                         \
  X(QVO3::NewConstraintAttributeDataXfer)                                  \
  X(QVO3::FeatureAttributeIdentifierXfer)                                  \
  X(QVO3::FeaturePropertyIdentifierXfer)                                   \
  X(QVO3::ConstrainedKey)                                                  \
  X(QVO3::ConstrainedValueXfer)                                            \
  X(QVO3::ConstrainedKeyValueListXfer)                                     \
  X(QVO3::Result_FeatureAttributeDescriptionXfer_SerializableError)        \
  X(QVO3::Result_FeaturePropertyDescriptionXfer_SerializableError)         \
  X(QVO3::Result_FeatureAttributeAliasXfer_SerializableError)              \
  X(QVO3::Result_PropertyAliasXfer_SerializableError)                      \
  X(QVO3::Result_Vec_PropertyAliasXfer_SerializableError)                  \
  X(QVO3::Result_AttributeAliasMapXfer_SerializableError)                  \
  X(QVO3::Result_FeatureAttributesXfer_SerializableError)                  \
  X(QVO3::Result_Vec_AttributesWithFeatureDataXfer_SerializableError)      \
  X(QVO3::Result_Vec_VersionedFeatureAttributeValueXfer_SerializableError) \
  X(QVO3::Result_Vec_ConstrainedKeyValueListXfer_SerializableError)
QVO3_ATTRIBUTES_CODEC_TYPES(BRIDGECODEC_EXTERN)
