// The bridge enumerations that describe feature classes, attributes,
// properties, data tables, access rights, the model tree, locks, colour maps
// and sorting, each with its variants in wire order. The variant index on
// the wire is the position in these lists.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "bridge/enumeration.h"
#include "bridge/xcodec.h"

namespace QVO3 {

#define QVO3_ACCESS_LEVEL_VARIANTS(X) X(BlackList) X(Read) X(Write) X(Admin) X(Unknown)
struct AccessLevelXfer {
  QVO3_UNIT_ENUMERATION(AccessLevelXfer, QVO3_ACCESS_LEVEL_VARIANTS)
};

#define QVO3_ADDITIONAL_CONSTRAINED_INFO_VARIANTS(X) \
  X(NoInfo) X(ColorR) X(ColorG) X(ColorB) X(ColorA) X(ColorHex) X(Unknown)
struct AdditionalConstrainedInfoXfer {
  QVO3_UNIT_ENUMERATION(AdditionalConstrainedInfoXfer, QVO3_ADDITIONAL_CONSTRAINED_INFO_VARIANTS)
};

#define QVO3_ATTRIBUTE_DATA_TYPE_VARIANTS(X) \
  X(Int) X(Float) X(Bool) X(String) X(Color) X(Constrained) X(TimeStamp) X(Unknown)
struct AttributeDataTypeXfer {
  QVO3_UNIT_ENUMERATION(AttributeDataTypeXfer, QVO3_ATTRIBUTE_DATA_TYPE_VARIANTS)
};

#define QVO3_COLUMN_TYPE_VARIANTS(X) X(Text) X(Int2) X(Int4) X(Int8) X(Float) X(Double) X(Bool) X(Timestamp)
struct ColumnTypeXfer {
  QVO3_UNIT_ENUMERATION(ColumnTypeXfer, QVO3_COLUMN_TYPE_VARIANTS)
};

#define QVO3_CONSTRAINED_ATTRIBUTE_TYPE_VARIANTS(X) X(FeatureAttribute) X(ZiviProperty)
struct ConstrainedAttributeTypeXfer {
  QVO3_UNIT_ENUMERATION(ConstrainedAttributeTypeXfer, QVO3_CONSTRAINED_ATTRIBUTE_TYPE_VARIANTS)
};

#define QVO3_DB_PROPERTY_DATA_TYPE_VARIANTS(X) X(Int) X(Float64) X(Bool) X(String) X(Float32) X(Unknown)
struct DbPropertyDataTypeXfer {
  QVO3_UNIT_ENUMERATION(DbPropertyDataTypeXfer, QVO3_DB_PROPERTY_DATA_TYPE_VARIANTS)
};

#define QVO3_FEATURE_CLASS_TAG_VARIANTS(X) X(TexturedGeometry) X(SHPCollection) X(Unknown)
struct FeatureClassTagXfer {
  QVO3_UNIT_ENUMERATION(FeatureClassTagXfer, QVO3_FEATURE_CLASS_TAG_VARIANTS)
};

#define QVO3_FEATURE_LOCK_STATE_VARIANTS(X) X(Free) X(Part) X(Full) X(Unknown)
struct FeatureLockStateXfer {
  QVO3_UNIT_ENUMERATION(FeatureLockStateXfer, QVO3_FEATURE_LOCK_STATE_VARIANTS)
};

#define QVO3_FEATURE_PROPERTY_KIND_VARIANTS(X) X(Vertex) X(Primitive) X(Unknown)
struct FeaturePropertyKindXfer {
  QVO3_UNIT_ENUMERATION(FeaturePropertyKindXfer, QVO3_FEATURE_PROPERTY_KIND_VARIANTS)
};

// Which version of a feature a request means.
struct FeatureRequestVersionXfer {
  QVO3_UNIT_VARIANT(Latest)
  QVO3_DATA_VARIANT(Specific, std::int64_t)
  QVO3_DATA_VARIANT(LatestSinceCommit, std::int64_t)
  using Variant = std::variant<Latest, Specific, LatestSinceCommit>;
  Variant value;
  bool operator==(const FeatureRequestVersionXfer&) const = default;
};

#define QVO3_FEATURE_TYPE_VARIANTS(X)                                                                              \
  X(PointSet)                                                                                                      \
  X(Tin) X(MultiLine) X(Tetrahedral) X(Voxet) X(SubdividedGeometry) X(SGrid) X(Profile) X(ElevationGrid) X(Segy2D) \
      X(Segy3D) X(Unknown)
struct FeatureTypeXfer {
  QVO3_UNIT_ENUMERATION(FeatureTypeXfer, QVO3_FEATURE_TYPE_VARIANTS)
};

#define QVO3_MAP_TYPE_VARIANTS(X) X(Continuous) X(Discrete) X(Unknown)
struct MapType {
  QVO3_UNIT_ENUMERATION(MapType, QVO3_MAP_TYPE_VARIANTS)
};

#define QVO3_ZIVI_PROPERTY_TYPE_VARIANTS(X) X(BOOL) X(INT) X(DOUBLE) X(TEXT) X(CONSTRAINED) X(UNKNOWN)
struct ZiviPropertyTypeXfer {
  QVO3_UNIT_ENUMERATION(ZiviPropertyTypeXfer, QVO3_ZIVI_PROPERTY_TYPE_VARIANTS)
};

#define QVO3_PROPERTY_DATA_TYPE_VARIANTS(X) \
  X(Int)                                    \
  X(Float64) X(Bool) X(String) X(Float32) X(VecInt) X(VecBool) X(VecFloat64) X(VecFloat32) X(Timestamp) X(Unknown)
struct PropertyDataTypeXfer {
  QVO3_UNIT_ENUMERATION(PropertyDataTypeXfer, QVO3_PROPERTY_DATA_TYPE_VARIANTS)
};

#define QVO3_SCALE_TYPE_VARIANTS(X) X(Continuous) X(Discrete) X(Unknown)
struct ScaleType {
  QVO3_UNIT_ENUMERATION(ScaleType, QVO3_SCALE_TYPE_VARIANTS)
};

// How a sort of model-tree children is decided.
struct SortCriteria {
  QVO3_DATA_VARIANT(FeatureAttributeName, std::string)
  QVO3_DATA_VARIANT(DynamicColorScaleId, std::int64_t)
  using Variant = std::variant<FeatureAttributeName, DynamicColorScaleId>;
  Variant value;
  bool operator==(const SortCriteria&) const = default;
};

#define QVO3_SORTING_ORDER_VARIANTS(X) X(Ascending) X(Descending)
struct SortingOrder {
  QVO3_UNIT_ENUMERATION(SortingOrder, QVO3_SORTING_ORDER_VARIANTS)
};

#define QVO3_XML_COLORMAP_OUTPUT_FORMAT_VARIANTS(X) X(XCMap) X(StratMap) X(CPMap)
struct XMLColormapOutputFormat {
  QVO3_UNIT_ENUMERATION(XMLColormapOutputFormat, QVO3_XML_COLORMAP_OUTPUT_FORMAT_VARIANTS)
};

}  // namespace QVO3

// The records and enumerations of this header whose codec enumerations_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_ENUMERATIONS_CODEC_TYPES(X) \
  X(QVO3::AccessLevelXfer)               \
  X(QVO3::AdditionalConstrainedInfoXfer) \
  X(QVO3::AttributeDataTypeXfer)         \
  X(QVO3::ColumnTypeXfer)                \
  X(QVO3::ConstrainedAttributeTypeXfer)  \
  X(QVO3::DbPropertyDataTypeXfer)        \
  X(QVO3::FeatureClassTagXfer)           \
  X(QVO3::FeatureLockStateXfer)          \
  X(QVO3::FeaturePropertyKindXfer)       \
  X(QVO3::FeatureRequestVersionXfer)     \
  X(QVO3::FeatureTypeXfer)               \
  X(QVO3::MapType)                       \
  X(QVO3::ZiviPropertyTypeXfer)          \
  X(QVO3::PropertyDataTypeXfer)          \
  X(QVO3::ScaleType)                     \
  X(QVO3::SortCriteria)                  \
  X(QVO3::SortingOrder)                  \
  X(QVO3::XMLColormapOutputFormat)
QVO3_ENUMERATIONS_CODEC_TYPES(BRIDGECODEC_EXTERN)
