// Locks on features.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "bridge/enumerations.h"
#include "bridge/result.h"
#include "bridge/xcodec.h"

namespace QVO3 {

struct LockInfoXfer {
  // The lock's key: what releasing the lock and asking for its feature take.
  std::string lock;
  std::string owner;
  // When the lock was made: UTC, "%Y-%m-%dT%H:%M:%S%.f", no zone.
  std::string created_at;
  FeatureLockStateXfer lock_state;
  static constexpr auto fields = bridgecodec::field_list<&LockInfoXfer::lock, &LockInfoXfer::owner,
                                                         &LockInfoXfer::created_at, &LockInfoXfer::lock_state>{};
  bool operator==(const LockInfoXfer&) const = default;
};

using Result_LockInfoXfer_SerializableError = Result<LockInfoXfer>;
using Result_Vec_LockInfoXfer_SerializableError = Result<std::vector<LockInfoXfer>>;

}  // namespace QVO3

// The records and enumerations of this header whose codec locks_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_LOCKS_CODEC_TYPES(X)                \
  X(QVO3::LockInfoXfer)                          \
  X(QVO3::Result_LockInfoXfer_SerializableError) \
  X(QVO3::Result_Vec_LockInfoXfer_SerializableError)
QVO3_LOCKS_CODEC_TYPES(BRIDGECODEC_EXTERN)
