// An in-memory stable feature and lock service for the stand-in server:
// features with their descriptions, attribute values and SFS files, the
// value tables of constrained attributes, and locks that conflict and are
// released, so tests run real sequences (acquire, list, conflict, release;
// upload, download, update).
//
//   test::StableFeaturesService service;
//   const auto id = service.add_feature(7, "Top", {});
//   service.install(*server);
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/network/wire/data_tables.pb.h"
#include "core/network/wire/features.pb.h"
#include "core/network/wire/locks.pb.h"
#include "core/network/wire/transfers.pb.h"

namespace qvo::test {

class StandinServer;

class StableFeaturesService {
 public:
  // One part of a stored feature: its SFS text, property file and image,
  // and, for a sub-feature part, its kind and attribute values.
  struct Part {
    std::string geometry;
    std::optional<std::string> properties;
    std::optional<std::string> image;
    std::optional<std::string> subfeature_kind;
    std::vector<wire::FeatureAttribute> subfeature_attributes;
  };

  struct Feature {
    wire::FeatureDescription description;
    std::vector<wire::FeatureAttributeValue> attributes;
    std::vector<Part> parts;
  };

  // The owner every lock is taken for.
  static constexpr const char* kLockOwner = "ada";
  // Creation time of the first lock: 2024-03-05T14:07:09.120 UTC. Each
  // further lock is one second later.
  static constexpr std::int64_t kFirstLockSeconds = 1'709'647'629;
  static constexpr std::int32_t kFirstLockNanos = 120'000'000;
  // Most bytes one download chunk carries.
  static constexpr std::size_t kDownloadChunkBytes = 1'000'000;

  // Registers a handler for every method of QvoStableFeatureApi and
  // QvoStableLockApi.
  void install(StandinServer& server);

  // A new feature of class `class_id` with the unit box, type TIN, and the
  // given attribute values; returns its id.
  std::int64_t add_feature(std::int64_t class_id, const std::string& name,
                           std::vector<wire::FeatureAttributeValue> attributes);
  // The rows GetValuesForAttribute streams for `attribute_id`.
  void set_constraint_rows(std::int64_t attribute_id, std::vector<wire::ConstraintValueList> rows);

  std::optional<Feature> feature(std::int64_t id) const;
  std::size_t lock_count() const;

  // The features of class `class_id` in id order, each with its attribute
  // values and the locks held on it: the widget data of the class.
  std::vector<wire::FeatureWithAttributes> features_of_class(std::int64_t class_id) const;

 private:
  struct Lock {
    std::int64_t feature_id = 0;
    wire::LockInfo info;
  };

  wire::LockInfo take_lock(std::int64_t feature_id, bool partial);  // mutex held
  Feature& feature_or_fail(std::int64_t id);                        // mutex held
  Lock& lock_or_fail(const std::string& key);                       // mutex held
  std::vector<wire::DownloadFeatureAsSfsResponse> download(const wire::DownloadFeatureAsSfsRequest& request);

  mutable std::mutex mutex_;
  std::map<std::int64_t, Feature> features_;
  std::map<std::string, Lock> locks_;  // by key
  std::vector<std::string> lock_order_;
  std::map<std::int64_t, std::vector<wire::ConstraintValueList>> constraint_rows_;
  std::int64_t next_feature_id_ = 100;
  std::int64_t locks_made_ = 0;
};

}  // namespace qvo::test
