// Users, groups, web users and the rights granted to them.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "bridge/enumeration.h"
#include "bridge/enumerations.h"
#include "bridge/node_link.h"
#include "bridge/result.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// A user of the server with its right.
struct UserXfer {
  std::int32_t id = 0;
  std::string name;
  AccessLevelXfer right;
  static constexpr auto fields = bridgecodec::field_list<&UserXfer::id, &UserXfer::name, &UserXfer::right>{};
  bool operator==(const UserXfer&) const = default;
};

// Whom a right is granted to or taken from.
struct UserOrGroupXfer {
  QVO3_DATA_VARIANT(UserId, std::int32_t)
  QVO3_DATA_VARIANT(GroupId, std::int32_t)
  using Variant = std::variant<UserId, GroupId>;
  Variant value;
  bool operator==(const UserOrGroupXfer&) const = default;
};

struct GroupXfer {
  std::int32_t id = 0;
  std::string name;
  static constexpr auto fields = bridgecodec::field_list<&GroupXfer::id, &GroupXfer::name>{};
  bool operator==(const GroupXfer&) const = default;
};

// One right granted on a feature class, a model-tree element or an element
// property.
struct AccessRightsXfer {
  std::int64_t id = 0;
  AccessLevelXfer access_level;
  UserOrGroupXfer grantee;
  static constexpr auto fields =
      bridgecodec::field_list<&AccessRightsXfer::id, &AccessRightsXfer::access_level, &AccessRightsXfer::grantee>{};
  bool operator==(const AccessRightsXfer&) const = default;
};

// A user of the web viewer, linked to a user of the server.
struct WebUserXfer {
  std::int32_t id = 0;
  std::string name;
  WebAccessLevelXfer access_level;
  std::string linked_qvo_user;
  std::string allowed_actions;
  static constexpr auto fields =
      bridgecodec::field_list<&WebUserXfer::id, &WebUserXfer::name, &WebUserXfer::access_level,
                              &WebUserXfer::linked_qvo_user, &WebUserXfer::allowed_actions>{};
  bool operator==(const WebUserXfer&) const = default;
};

using Result_UserXfer_SerializableError = Result<UserXfer>;
using Result_Vec_UserXfer_SerializableError = Result<std::vector<UserXfer>>;
using Result_GroupXfer_SerializableError = Result<GroupXfer>;
using Result_Vec_GroupXfer_SerializableError = Result<std::vector<GroupXfer>>;
using Result_Vec_AccessRightsXfer_SerializableError = Result<std::vector<AccessRightsXfer>>;
using Result_Vec_WebUserXfer_SerializableError = Result<std::vector<WebUserXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec users_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_USERS_CODEC_TYPES(X)                        \
  X(QVO3::UserXfer)                                      \
  X(QVO3::UserOrGroupXfer)                               \
  X(QVO3::GroupXfer)                                     \
  X(QVO3::AccessRightsXfer)                              \
  X(QVO3::WebUserXfer)                                   \
  X(QVO3::Result_UserXfer_SerializableError)             \
  X(QVO3::Result_Vec_UserXfer_SerializableError)         \
  X(QVO3::Result_GroupXfer_SerializableError)            \
  X(QVO3::Result_Vec_GroupXfer_SerializableError)        \
  X(QVO3::Result_Vec_AccessRightsXfer_SerializableError) \
  X(QVO3::Result_Vec_WebUserXfer_SerializableError)
QVO3_USERS_CODEC_TYPES(BRIDGECODEC_EXTERN)
