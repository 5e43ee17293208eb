// Model-tree links and web visibility, members of records in several other
// bridge records (error detail, features, colour maps, users).
#pragma once

#include <cstdint>
#include <tuple>

#include "bridge/enumeration.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// What a node link's `ref_id` names.
#define QVO3_TARGET_TYPE_VARIANTS(X) X(Element) X(Geometry) X(Unknown)
struct TargetTypeXfer {
  QVO3_UNIT_ENUMERATION(TargetTypeXfer, QVO3_TARGET_TYPE_VARIANTS)
};

// Visibility of an object on the web.
#define QVO3_WEB_ACCESS_LEVEL_VARIANTS(X) X(Public) X(Partner) X(Private)
struct WebAccessLevelXfer {
  QVO3_UNIT_ENUMERATION(WebAccessLevelXfer, QVO3_WEB_ACCESS_LEVEL_VARIANTS)
};

// Places an element or a geometry below a parent in the model tree.
struct NodeLinkXfer {
  std::int64_t id = 0;
  std::int64_t ref_id = 0;
  TargetTypeXfer target_type;
  std::int64_t parent_id = 0;
  std::int32_t owner_id = 0;
  std::int64_t sibling_rank = 0;

  static constexpr auto fields =
      bridgecodec::field_list<&NodeLinkXfer::id, &NodeLinkXfer::ref_id, &NodeLinkXfer::target_type,
                              &NodeLinkXfer::parent_id, &NodeLinkXfer::owner_id, &NodeLinkXfer::sibling_rank>{};
  bool operator==(const NodeLinkXfer&) const = default;
};

}  // namespace QVO3

// The records and enumerations of this header whose codec node_link_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_NODE_LINK_CODEC_TYPES(X) \
  X(QVO3::TargetTypeXfer)             \
  X(QVO3::WebAccessLevelXfer)         \
  X(QVO3::NodeLinkXfer)
QVO3_NODE_LINK_CODEC_TYPES(BRIDGECODEC_EXTERN)
