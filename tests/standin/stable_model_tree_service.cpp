#include "tests/standin/stable_model_tree_service.h"

#include <algorithm>
#include <utility>

#include "core/network/network_error.h"
#include "core/network/wire/common.pb.h"
#include "tests/standin/typed_handlers.h"

namespace qvo::test {
namespace {

using net::NetworkErrorKind;

[[noreturn]] void fail(NetworkErrorKind kind, std::string message) {
  throw StandinFailure(net::into_status(net::NetworkError(kind), std::move(message)));
}

constexpr std::int64_t kFirstCommitSeconds = 1'700'000'000;
constexpr std::int32_t kNanosPerStep = 250'000'000;
// How deep the recursive property listing walks below its start.
constexpr int kMaxDepth = 64;

wire::User user(std::int32_t id, std::string name, wire::AccessLevel right) {
  wire::User u;
  u.set_id(id);
  u.set_name(std::move(name));
  u.set_right(right);
  return u;
}

}  // namespace

StableModelTreeService::StableModelTreeService(std::vector<wire::User> users) : users_(std::move(users)) {}

std::vector<wire::User> StableModelTreeService::default_users() {
  return {user(1, "ada", wire::Admin), user(2, "bert", wire::Write), user(3, "cleo", wire::Read)};
}

void StableModelTreeService::install(StandinServer& server) {
  server.handle("/QvoStableCommitsApi/CreateCommit",
                unary<wire::CreateCommitRequest>([this](const auto& r) { return create_commit(r); }));
  server.handle("/QvoStableCommitsApi/ListCommits", stream<wire::Void>([this](const auto&) { return list_commits(); }));
  server.handle(
      "/QvoStableCommitsApi/ListCommitsByFeature",
      stream<wire::ListCommitsByFeatureRequest>([this](const auto& r) { return list_commits_by_feature(r); }));
  server.handle("/QvoStableZiviApi/CreateElement",
                unary<wire::ZiviElementWithoutId>([this](const auto& r) { return create_element(r); }));
  server.handle("/QvoStableZiviApi/RenameElement", unary<wire::RenameElementRequest>([this](const auto& r) {
                  rename_element(r);
                  return wire::Void{};
                }));
  server.handle("/QvoStableZiviApi/ListElements",
                stream<wire::ListElementsRequest>([this](const auto& r) { return list_elements(r); }));
  server.handle("/QvoStableZiviApi/CreateLinkAdjacency",
                unary<wire::CreateLinkAdjacencyRequest>([this](const auto& r) { return create_link(r); }));
  server.handle("/QvoStableZiviApi/DeleteLinkAdjacency", unary<wire::DeleteLinkAdjacencyRequest>([this](const auto& r) {
                  delete_link(r);
                  return wire::Void{};
                }));
  server.handle("/QvoStableZiviApi/GetAllChildElementInfosForNodeLink",
                unary<wire::GetAllChildElementInfosForNodeLinkRequest>([this](const auto& r) { return children(r); }));
  server.handle("/QvoStableZiviApi/ListZiviPropertyValues", stream<wire::ListZiviRecursivePropertyValuesRequest>(
                                                                [this](const auto& r) { return property_values(r); }));
  server.handle("/QvoStableUserApi/GetUserByName",
                unary<wire::GetUserByNameRequest>([this](const auto& r) { return user_by_name(r); }));
  server.handle("/QvoStableUserApi/ListOwners", stream<wire::Void>([this](const auto&) { return owners(false); }));
  server.handle("/QvoStableUserApi/ListAllOwners", stream<wire::Void>([this](const auto&) { return owners(true); }));
}

void StableModelTreeService::set_feature_commits(std::int64_t feature_id, std::vector<std::int64_t> commit_ids) {
  std::lock_guard lock(mutex_);
  feature_commits_[feature_id] = std::move(commit_ids);
}

void StableModelTreeService::add_property_value(std::int64_t element_link_id, wire::ZiviPropertyDesc property,
                                                wire::ZiviPropertyValueInner value) {
  std::lock_guard lock(mutex_);
  values_.push_back(PropertyValue{element_link_id, std::move(property), std::move(value)});
}

void StableModelTreeService::set_owners(std::vector<std::int32_t> user_ids) {
  std::lock_guard lock(mutex_);
  owners_ = std::move(user_ids);
}

// --- Commits -----------------------------------------------------------------

wire::CommitDesc StableModelTreeService::create_commit(const wire::CreateCommitRequest& request) {
  std::lock_guard lock(mutex_);
  wire::CommitDesc commit;
  const std::int64_t step = next_commit_ - 1;
  commit.set_id(next_commit_++);
  commit.set_commit_message(request.commit_message());
  commit.mutable_created_at()->set_seconds(kFirstCommitSeconds + step / 4);
  commit.mutable_created_at()->set_nanos(static_cast<std::int32_t>(step % 4) * kNanosPerStep);
  if (!users_.empty()) commit.set_user_id(users_.front().id());
  commits_.push_back(commit);
  return commit;
}

std::vector<wire::CommitDesc> StableModelTreeService::list_commits() {
  std::lock_guard lock(mutex_);
  return commits_;
}

std::vector<wire::CommitDesc> StableModelTreeService::list_commits_by_feature(
    const wire::ListCommitsByFeatureRequest& request) {
  std::lock_guard lock(mutex_);
  const auto found = feature_commits_.find(request.geometry_id());
  if (found == feature_commits_.end()) {
    fail(NetworkErrorKind::GeometryNotFound, "Feature " + std::to_string(request.geometry_id()) + " not found");
  }
  std::vector<wire::CommitDesc> out;
  for (const auto id : found->second) {
    const auto commit = std::find_if(commits_.begin(), commits_.end(), [&](const auto& c) { return c.id() == id; });
    if (commit != commits_.end()) out.push_back(*commit);
  }
  return out;
}

// --- Elements ----------------------------------------------------------------

wire::ZiviElement StableModelTreeService::create_element(const wire::ZiviElementWithoutId& request) {
  std::lock_guard lock(mutex_);
  wire::ZiviElement element;
  element.set_id(next_element_++);
  *element.mutable_body() = request;
  elements_[element.id()] = element;
  return element;
}

void StableModelTreeService::rename_element(const wire::RenameElementRequest& request) {
  std::lock_guard lock(mutex_);
  const auto found = elements_.find(request.element_id());
  if (found == elements_.end()) {
    fail(NetworkErrorKind::ElementNotFound, "Element " + std::to_string(request.element_id()) + " not found");
  }
  found->second.mutable_body()->set_label(request.new_label());
}

std::vector<wire::ElementWithParentCount> StableModelTreeService::list_elements(
    const wire::ListElementsRequest& request) {
  std::lock_guard lock(mutex_);
  std::vector<wire::ElementWithParentCount> out;
  for (const auto& [id, element] : elements_) {
    if (request.has_owner_id() && element.body().owner_id() != request.owner_id()) continue;
    wire::ElementWithParentCount item;
    *item.mutable_element() = element;
    item.set_parent_count(static_cast<std::uint64_t>(std::count_if(links_.begin(), links_.end(), [&](const auto& l) {
      return l.second.target_type() == wire::Element && l.second.ref_id() == id;
    })));
    out.push_back(std::move(item));
  }
  return out;
}

// --- Node links --------------------------------------------------------------

const wire::NodeLink& StableModelTreeService::link(std::int64_t link_id) const {
  const auto found = links_.find(link_id);
  if (found == links_.end()) {
    fail(NetworkErrorKind::NodeLinkNotFound, "Node link " + std::to_string(link_id) + " not found");
  }
  return found->second;
}

// A link names its parent element in `parent_id`; 0 is the root.
wire::NodeLink StableModelTreeService::create_link(const wire::CreateLinkAdjacencyRequest& request) {
  std::lock_guard lock(mutex_);
  if (request.parent_id() != 0 && !elements_.contains(request.parent_id())) {
    fail(NetworkErrorKind::ElementNotFound, "Element " + std::to_string(request.parent_id()) + " not found");
  }
  if (request.target_type() == wire::Element && !elements_.contains(request.ref_id())) {
    fail(NetworkErrorKind::ElementNotFound, "Element " + std::to_string(request.ref_id()) + " not found");
  }
  wire::NodeLink link;
  link.set_id(next_link_++);
  link.set_ref_id(request.ref_id());
  link.set_target_type(request.target_type());
  link.set_parent_id(request.parent_id());
  link.set_owner_id(request.owner_id());
  link.set_sibling_rank(request.sibling_rank());
  links_[link.id()] = link;
  return link;
}

void StableModelTreeService::delete_link(const wire::DeleteLinkAdjacencyRequest& request) {
  std::lock_guard lock(mutex_);
  link(request.link_id());
  links_.erase(request.link_id());
}

std::int64_t StableModelTreeService::child_count(std::int64_t element_id) const {
  return std::count_if(links_.begin(), links_.end(), [&](const auto& l) { return l.second.parent_id() == element_id; });
}

wire::LinkedElement StableModelTreeService::linked_element(const wire::NodeLink& link) const {
  wire::LinkedElement out;
  const auto element = elements_.find(link.ref_id());
  if (element != elements_.end()) *out.mutable_element() = element->second;
  *out.mutable_node_link() = link;
  out.set_child_count(child_count(link.ref_id()));
  return out;
}

// The children of the element that `link_id` attaches, in sibling order.
wire::GetAllChildElementInfosForNodeLinkResponse StableModelTreeService::children(
    const wire::GetAllChildElementInfosForNodeLinkRequest& request) {
  std::lock_guard lock(mutex_);
  const auto& parent = link(request.link_id());
  std::vector<wire::NodeLink> below;
  for (const auto& [id, l] : links_) {
    if (l.parent_id() == parent.ref_id() && l.target_type() == wire::Element) below.push_back(l);
  }
  std::stable_sort(below.begin(), below.end(),
                   [](const auto& a, const auto& b) { return a.sibling_rank() < b.sibling_rank(); });
  wire::GetAllChildElementInfosForNodeLinkResponse out;
  for (const auto& l : below) *out.add_element_children() = linked_element(l);
  return out;
}

void StableModelTreeService::collect_values(const wire::NodeLink& start, std::vector<wire::ZiviPropertyValue>& out,
                                            int depth) const {
  for (const auto& v : values_) {
    if (v.element_link_id != start.id()) continue;
    wire::ZiviPropertyValue value;
    *value.mutable_element_link() = linked_element(start);
    *value.mutable_property() = v.property;
    *value.mutable_value() = v.value;
    out.push_back(std::move(value));
  }
  if (depth >= kMaxDepth) return;
  for (const auto& [id, l] : links_) {
    if (l.parent_id() == start.ref_id() && l.target_type() == wire::Element) collect_values(l, out, depth + 1);
  }
}

std::vector<wire::ZiviPropertyValue> StableModelTreeService::property_values(
    const wire::ListZiviRecursivePropertyValuesRequest& request) {
  std::lock_guard lock(mutex_);
  std::vector<wire::ZiviPropertyValue> out;
  collect_values(link(request.element_link_id()), out, 0);
  return out;
}

// --- Users -------------------------------------------------------------------

wire::User StableModelTreeService::user_by_name(const wire::GetUserByNameRequest& request) {
  std::lock_guard lock(mutex_);
  for (const auto& u : users_) {
    if (u.name() == request.user_name()) return u;
  }
  fail(NetworkErrorKind::UserNotFound, "User " + request.user_name() + " not found");
}

std::vector<wire::User> StableModelTreeService::owners(bool all) {
  std::lock_guard lock(mutex_);
  if (all || !owners_) return users_;
  std::vector<wire::User> out;
  for (const auto id : *owners_) {
    for (const auto& u : users_) {
      if (u.id() == id) out.push_back(u);
    }
  }
  return out;
}

}  // namespace qvo::test
