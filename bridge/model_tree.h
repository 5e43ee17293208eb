// The model tree: elements, the links that place them, the properties of
// elements and their values, feature labels and link-to-geometry pairs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/enumeration.h"
#include "bridge/enumerations.h"
#include "bridge/features.h"
#include "bridge/node_link.h"
#include "bridge/result.h"
#include "bridge/xcodec.h"

namespace QVO3 {

struct ElementXfer {
  std::int64_t id = 0;
  std::string label;
  std::int32_t owner_id = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&ElementXfer::id, &ElementXfer::label, &ElementXfer::owner_id>{};
  bool operator==(const ElementXfer&) const = default;
};

// An element to create: no identifier yet.
struct NewElementXfer {
  std::string label;
  std::int32_t owner_id = 0;
  static constexpr auto fields = bridgecodec::field_list<&NewElementXfer::label, &NewElementXfer::owner_id>{};
  bool operator==(const NewElementXfer&) const = default;
};

// An element with the link that places it and the number of children below
// that link.
struct LinkedElementXfer {
  ElementXfer element;
  NodeLinkXfer node_link;
  std::int64_t child_count = 0;
  static constexpr auto fields = bridgecodec::field_list<&LinkedElementXfer::element, &LinkedElementXfer::node_link,
                                                         &LinkedElementXfer::child_count>{};
  bool operator==(const LinkedElementXfer&) const = default;
};

// A property value of an element.
struct ZiviAttributeValueXfer {
  QVO3_DATA_VARIANT(Int, std::int64_t)
  QVO3_DATA_VARIANT(Double, double)
  QVO3_DATA_VARIANT(Bool, bool)
  QVO3_DATA_VARIANT(String, std::string)
  QVO3_UNIT_VARIANT(NotSet)
  using Variant = std::variant<Int, Double, Bool, String, NotSet>;
  Variant value;
  bool operator==(const ZiviAttributeValueXfer&) const = default;
};

// The description of a model-tree property.
struct ZiviPropertyDescriptionXfer {
  std::int64_t id = 0;
  std::string name;
  ZiviPropertyTypeXfer dtype;
  std::int32_t owner_id = 0;
  // The table of allowed values of a constrained property.
  std::optional<ConstrainedAttributeDataXfer> constrained_data;
  static constexpr auto fields =
      bridgecodec::field_list<&ZiviPropertyDescriptionXfer::id, &ZiviPropertyDescriptionXfer::name,
                              &ZiviPropertyDescriptionXfer::dtype, &ZiviPropertyDescriptionXfer::owner_id,
                              &ZiviPropertyDescriptionXfer::constrained_data>{};
  bool operator==(const ZiviPropertyDescriptionXfer&) const = default;
};

// The value of one property at one element.
struct ZiviPropertyValueXfer {
  LinkedElementXfer element_link;
  ZiviPropertyDescriptionXfer property;
  ZiviAttributeValueXfer value;
  // Further values of a constrained property, taken from its value table.
  std::vector<ObjectAttributeValue> constrained_values;
  static constexpr auto fields =
      bridgecodec::field_list<&ZiviPropertyValueXfer::element_link, &ZiviPropertyValueXfer::property,
                              &ZiviPropertyValueXfer::value, &ZiviPropertyValueXfer::constrained_values>{};
  bool operator==(const ZiviPropertyValueXfer&) const = default;
};

// The children of one node link: elements and features, each with its link.
struct ChildElementsInfoXfer {
  std::vector<LinkedElementXfer> element_children;
  std::vector<LinkedFeatureInfoXfer> feature_children;
  static constexpr auto fields =
      bridgecodec::field_list<&ChildElementsInfoXfer::element_children, &ChildElementsInfoXfer::feature_children>{};
  bool operator==(const ChildElementsInfoXfer&) const = default;
};

// One label of a feature.
struct FeatureLabelXfer {
  std::int64_t feature_id = 0;
  std::string label;
  static constexpr auto fields = bridgecodec::field_list<&FeatureLabelXfer::feature_id, &FeatureLabelXfer::label>{};
  bool operator==(const FeatureLabelXfer&) const = default;
};

// A node link with the geometry it leads to.
struct LinkAndGeometryIdXfer {
  std::int64_t link_id = 0;
  std::int64_t geometry_id = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&LinkAndGeometryIdXfer::link_id, &LinkAndGeometryIdXfer::geometry_id>{};
  bool operator==(const LinkAndGeometryIdXfer&) const = default;
};

using Result_ElementXfer_SerializableError = Result<ElementXfer>;
using Result_Vec_ElementXfer_SerializableError = Result<std::vector<ElementXfer>>;
using Result_LinkedElementXfer_SerializableError = Result<LinkedElementXfer>;
using Result_ZiviPropertyDescriptionXfer_SerializableError = Result<ZiviPropertyDescriptionXfer>;
using Result_Vec_ZiviPropertyDescriptionXfer_SerializableError = Result<std::vector<ZiviPropertyDescriptionXfer>>;
using Result_Vec_ZiviPropertyValueXfer_SerializableError = Result<std::vector<ZiviPropertyValueXfer>>;
using Result_ChildElementsInfoXfer_SerializableError = Result<ChildElementsInfoXfer>;
using Result_Vec_FeatureLabelXfer_SerializableError = Result<std::vector<FeatureLabelXfer>>;
using Result_Vec_LinkAndGeometryIdXfer_SerializableError = Result<std::vector<LinkAndGeometryIdXfer>>;

// A model-tree element as the element listing gives it: the element and the
// number of links that attach it.
struct GetElementsResponseXfer {
  ElementXfer element;
  std::uint64_t parent_count = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&GetElementsResponseXfer::element, &GetElementsResponseXfer::parent_count>{};
  bool operator==(const GetElementsResponseXfer&) const = default;
};

using Result_Vec_GetElementsResponseXfer_SerializableError = Result<std::vector<GetElementsResponseXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec model_tree_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_MODEL_TREE_CODEC_TYPES(X)                              \
  X(QVO3::ElementXfer)                                              \
  X(QVO3::NewElementXfer)                                           \
  X(QVO3::LinkedElementXfer)                                        \
  X(QVO3::ZiviAttributeValueXfer)                                   \
  X(QVO3::ZiviPropertyDescriptionXfer)                              \
  X(QVO3::ZiviPropertyValueXfer)                                    \
  X(QVO3::ChildElementsInfoXfer)                                    \
  X(QVO3::FeatureLabelXfer)                                         \
  X(QVO3::LinkAndGeometryIdXfer)                                    \
  X(QVO3::Result_ElementXfer_SerializableError)                     \
  X(QVO3::Result_Vec_ElementXfer_SerializableError)                 \
  X(QVO3::Result_LinkedElementXfer_SerializableError)               \
  X(QVO3::Result_ZiviPropertyDescriptionXfer_SerializableError)     \
  X(QVO3::Result_Vec_ZiviPropertyDescriptionXfer_SerializableError) \
  X(QVO3::Result_Vec_ZiviPropertyValueXfer_SerializableError)       \
  X(QVO3::Result_ChildElementsInfoXfer_SerializableError)           \
  X(QVO3::Result_Vec_FeatureLabelXfer_SerializableError)            \
  X(QVO3::Result_Vec_LinkAndGeometryIdXfer_SerializableError)       \
  X(QVO3::GetElementsResponseXfer)                                  \
  X(QVO3::Result_Vec_GetElementsResponseXfer_SerializableError)
QVO3_MODEL_TREE_CODEC_TYPES(BRIDGECODEC_EXTERN)
