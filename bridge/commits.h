// Commits and the geometry versions they made. Time texts are the core's
// rendering of the server's time stamps: date, "T", time of day and the
// fraction of the second when there is one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/result.h"
#include "bridge/xcodec.h"

namespace QVO3 {

struct CommitDesc {
  std::int64_t id = 0;
  std::string commit_message;
  std::string created_at;
  // The committing user, when known.
  std::optional<std::int32_t> user_id;
  static constexpr auto fields = bridgecodec::field_list<&CommitDesc::id, &CommitDesc::commit_message,
                                                         &CommitDesc::created_at, &CommitDesc::user_id>{};
  bool operator==(const CommitDesc&) const = default;
};

// A geometry version and the commit it belongs to.
struct Version {
  std::int64_t id = 0;
  std::string created_at;
  std::int64_t geometry_id = 0;
  std::int64_t commit_id = 0;
  static constexpr auto fields =
      bridgecodec::field_list<&Version::id, &Version::created_at, &Version::geometry_id, &Version::commit_id>{};
  bool operator==(const Version&) const = default;
};

struct CommitComplete {
  CommitDesc commit;
  std::vector<Version> versions;
  static constexpr auto fields = bridgecodec::field_list<&CommitComplete::commit, &CommitComplete::versions>{};
  bool operator==(const CommitComplete&) const = default;
};

using Result_CommitDesc_SerializableError = Result<CommitDesc>;
using Result_Vec_CommitDesc_SerializableError = Result<std::vector<CommitDesc>>;
using Result_CommitComplete_SerializableError = Result<CommitComplete>;

}  // namespace QVO3

// The records and enumerations of this header whose codec commits_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_COMMITS_CODEC_TYPES(X)                \
  X(QVO3::CommitDesc)                              \
  X(QVO3::Version)                                 \
  X(QVO3::CommitComplete)                          \
  X(QVO3::Result_CommitDesc_SerializableError)     \
  X(QVO3::Result_Vec_CommitDesc_SerializableError) \
  X(QVO3::Result_CommitComplete_SerializableError)
QVO3_COMMITS_CODEC_TYPES(BRIDGECODEC_EXTERN)
