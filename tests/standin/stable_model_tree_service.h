// The stand-in server's stable commit, model-tree and user services, in
// memory: commits, elements, node links, property values and users, so
// tests run real sequences (create, list, rename, link, unlink, look up).
//
// Identifiers count up from 1 per kind. Commits get the creation time of a
// clock that starts at 1,700,000,000 s and moves 250 ms per commit; the
// committing user is the first user. An unknown element, link or user name
// fails with NotFound carrying the server's error record.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/network/wire/commits.pb.h"
#include "core/network/wire/model_tree.pb.h"
#include "core/network/wire/users.pb.h"
#include "tests/standin/standin_server.h"

namespace qvo::test {

class StableModelTreeService {
 public:
  // Starts with the users given (the first one commits), no commits, no
  // elements and no links.
  explicit StableModelTreeService(std::vector<wire::User> users = default_users());

  // ada (Admin), bert (Write), cleo (Read).
  static std::vector<wire::User> default_users();

  // Registers the handlers of every method of QvoStableCommitsApi,
  // QvoStableZiviApi and QvoStableUserApi. The service must outlive the
  // server's use of them.
  void install(StandinServer& server);

  // Test set-up: the commits ListCommitsByFeature answers for a feature,
  // a property value of the element that link `element_link_id` attaches,
  // and the users ListOwners answers with (ListAllOwners gives every user).
  void set_feature_commits(std::int64_t feature_id, std::vector<std::int64_t> commit_ids);
  void add_property_value(std::int64_t element_link_id, wire::ZiviPropertyDesc property,
                          wire::ZiviPropertyValueInner value);
  void set_owners(std::vector<std::int32_t> user_ids);

 private:
  struct PropertyValue {
    std::int64_t element_link_id = 0;
    wire::ZiviPropertyDesc property;
    wire::ZiviPropertyValueInner value;
  };

  wire::CommitDesc create_commit(const wire::CreateCommitRequest& request);
  std::vector<wire::CommitDesc> list_commits();
  std::vector<wire::CommitDesc> list_commits_by_feature(const wire::ListCommitsByFeatureRequest& request);
  wire::ZiviElement create_element(const wire::ZiviElementWithoutId& request);
  void rename_element(const wire::RenameElementRequest& request);
  std::vector<wire::ElementWithParentCount> list_elements(const wire::ListElementsRequest& request);
  wire::NodeLink create_link(const wire::CreateLinkAdjacencyRequest& request);
  void delete_link(const wire::DeleteLinkAdjacencyRequest& request);
  wire::GetAllChildElementInfosForNodeLinkResponse children(
      const wire::GetAllChildElementInfosForNodeLinkRequest& request);
  std::vector<wire::ZiviPropertyValue> property_values(const wire::ListZiviRecursivePropertyValuesRequest& request);
  wire::User user_by_name(const wire::GetUserByNameRequest& request);
  std::vector<wire::User> owners(bool all);

  // Callers hold the lock.
  const wire::NodeLink& link(std::int64_t link_id) const;
  wire::LinkedElement linked_element(const wire::NodeLink& link) const;
  std::int64_t child_count(std::int64_t element_id) const;
  void collect_values(const wire::NodeLink& link, std::vector<wire::ZiviPropertyValue>& out, int depth) const;

  mutable std::mutex mutex_;
  std::vector<wire::User> users_;
  std::optional<std::vector<std::int32_t>> owners_;
  std::vector<wire::CommitDesc> commits_;
  std::map<std::int64_t, std::vector<std::int64_t>> feature_commits_;
  std::map<std::int64_t, wire::ZiviElement> elements_;
  std::map<std::int64_t, wire::NodeLink> links_;
  std::vector<PropertyValue> values_;
  std::int64_t next_commit_ = 1;
  std::int64_t next_element_ = 1;
  std::int64_t next_link_ = 1;
};

}  // namespace qvo::test
