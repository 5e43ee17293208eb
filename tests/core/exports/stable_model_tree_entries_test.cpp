// The commit, model-tree and user entries end to end: encoded arguments in,
// result records out, against the stand-in server over TLS.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/commits.h"
#include "bridge/model_tree.h"
#include "bridge/users.h"
#include "bridge/xcodec.h"
#include "core/exports/qvo_api.h"
#include "tests/core/exports/entry_calls.h"
#include "tests/standin/stable_model_tree_service.h"
#include "tests/standin/standin_server.h"

namespace qvo::exports {
namespace {

using namespace test::entries;
using test::StandinServer;

struct ModelTreeEntries : ::testing::Test {
  std::unique_ptr<StandinServer> server = StandinServer::start();
  test::StableModelTreeService service;
  ::QvoStableClient* client = nullptr;

  void SetUp() override {
    service.install(*server);
    char* error = nullptr;
    const std::string ca = test::Pki::shared().ca_file.string();
    client = ::qvor_stable_connect("127.0.0.1", static_cast<std::uint16_t>(server->port()), "ada", "pw", ca.c_str(),
                                   nullptr, 1, &error);
    ASSERT_NE(client, nullptr) << (error ? error : "");
  }
  void TearDown() override { ::qvor_free_qvo_stable_client(client); }

  QVO3::CommitDesc create_commit(const std::string& message) {
    const auto a = arg(message);
    std::uint8_t* out = nullptr;
    const auto n = ::ziruz_create_commit(client, a.data(), a.size(), &out);
    return ok(take<QVO3::CommitDesc>(out, n));
  }
  QVO3::ElementXfer create_element(const std::string& label, std::int32_t owner) {
    const auto a = arg(QVO3::NewElementXfer{label, owner});
    std::uint8_t* out = nullptr;
    const auto n = ::ziruz_create_element(client, a.data(), a.size(), &out);
    return ok(take<QVO3::ElementXfer>(out, n));
  }
  QVO3::Result<QVO3::NodeLinkXfer> link(std::int64_t parent, std::int64_t ref, std::uint32_t type, std::int64_t rank) {
    const auto p = arg(parent), r = arg(ref), o = arg(std::int32_t{1}), s = arg(rank);
    const Bytes t = {static_cast<std::uint8_t>(type), 0, 0, 0};
    std::uint8_t* out = nullptr;
    const auto n = ::ziruz_create_link_adjacency(client, p.data(), p.size(), r.data(), r.size(), t.data(), t.size(),
                                                 o.data(), o.size(), s.data(), s.size(), &out);
    return take<QVO3::NodeLinkXfer>(out, n);
  }
  QVO3::ChildElementsInfoXfer children(std::int64_t link_id) {
    const auto a = arg(link_id);
    std::uint8_t* out = nullptr;
    const auto n = ::ziruz_get_all_child_element_infos_for_node_link(client, a.data(), a.size(), &out);
    return ok(take<QVO3::ChildElementsInfoXfer>(out, n));
  }
};

TEST_F(ModelTreeEntries, CommitsComeBackInOrderWithTheirTextsAndTimes) {
  const std::vector<std::string> messages = {"first", " trailing blank ", "zweite Änderung\nmit Zeile", ""};
  for (const auto& m : messages) create_commit(m);

  std::uint8_t* out = nullptr;
  const auto n = ::ziruz_list_commits(client, &out);
  const auto commits = ok(take<std::vector<QVO3::CommitDesc>>(out, n));
  ASSERT_EQ(commits.size(), messages.size());
  const std::vector<std::string> times = {"2023-11-14T22:13:20", "2023-11-14T22:13:20.250", "2023-11-14T22:13:20.500",
                                          "2023-11-14T22:13:20.750"};
  for (std::size_t i = 0; i < commits.size(); ++i) {
    EXPECT_EQ(commits[i].id, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(commits[i].commit_message, messages[i]);
    EXPECT_EQ(commits[i].created_at, times[i]);
    EXPECT_EQ(commits[i].user_id, std::optional<std::int32_t>(1));
  }

  service.set_feature_commits(77, {3, 1});
  const auto feature = arg(std::int64_t{77});
  const auto m = ::ziruz_list_commits_by_feature(client, feature.data(), feature.size(), &out);
  const auto by_feature = ok(take<std::vector<QVO3::CommitDesc>>(out, m));
  ASSERT_EQ(by_feature.size(), 2u);
  EXPECT_EQ(by_feature[0].commit_message, messages[2]);
  EXPECT_EQ(by_feature[1].commit_message, messages[0]);
}

TEST_F(ModelTreeEntries, EmptyCommitListIsSuccessWithACountOfZero) {
  std::uint8_t* out = nullptr;
  const auto n = ::ziruz_list_commits(client, &out);
  const Bytes bytes(out, out + n);
  ::ziruz_free_byte_buffer(out, n);
  EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ModelTreeEntries, SmallTreeOfElementsAndLinksReadsBack) {
  const auto root = create_element("Model", 1);
  const auto layers = create_element("Layers", 1);
  const auto faults = create_element("Faults", 2);
  const auto root_link = ok(link(0, root.id, 0, 0));
  const auto faults_link = ok(link(root.id, faults.id, 0, 2));
  const auto layers_link = ok(link(root.id, layers.id, 0, 1));
  EXPECT_EQ(layers_link.parent_id, root.id);
  EXPECT_EQ(layers_link.ref_id, layers.id);

  // Renaming answers nothing: exactly the four bytes of an empty Ok.
  const auto id = arg(layers.id);
  const auto label = arg(std::string("Horizons"));
  std::uint8_t* out = nullptr;
  auto n = ::ziruz_rename_element(client, id.data(), id.size(), label.data(), label.size(), &out);
  EXPECT_EQ(Bytes(out, out + n), (Bytes{0, 0, 0, 0}));
  ::ziruz_free_byte_buffer(out, n);

  const auto below = children(root_link.id);
  ASSERT_EQ(below.element_children.size(), 2u);
  EXPECT_TRUE(below.feature_children.empty());
  EXPECT_EQ(below.element_children[0].element, (QVO3::ElementXfer{layers.id, "Horizons", 1}));
  EXPECT_EQ(below.element_children[0].node_link, layers_link);
  EXPECT_EQ(below.element_children[1].element.label, "Faults");
  EXPECT_EQ(below.element_children[1].node_link, faults_link);

  // The owner filter: absent lists all, present lists that owner's.
  const Bytes none = {0};
  n = ::ziruz_list_elements(client, none.data(), none.size(), &out);
  const auto all = ok(take<std::vector<QVO3::GetElementsResponseXfer>>(out, n));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].parent_count, 1u);
  const Bytes owner2 = {1, 2, 0, 0, 0};
  n = ::ziruz_list_elements(client, owner2.data(), owner2.size(), &out);
  const auto owned = ok(take<std::vector<QVO3::GetElementsResponseXfer>>(out, n));
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(owned[0].element.label, "Faults");

  // Unlinking takes the child out of the listing.
  const auto faults_link_id = arg(faults_link.id);
  n = ::ziruz_delete_link_adjacency(client, faults_link_id.data(), faults_link_id.size(), &out);
  EXPECT_EQ(Bytes(out, out + n), (Bytes{0, 0, 0, 0}));
  ::ziruz_free_byte_buffer(out, n);
  EXPECT_EQ(children(root_link.id).element_children.size(), 1u);
}

TEST_F(ModelTreeEntries, PropertyValuesBelowAnElementComeInTheServersOrder) {
  const auto root = create_element("Model", 1);
  const auto child = create_element("Unit", 1);
  const auto root_link = ok(link(0, root.id, 0, 0));
  const auto child_link = ok(link(root.id, child.id, 0, 0));
  wire::ZiviPropertyDesc depth;
  depth.set_id(5);
  depth.set_name("depth");
  depth.set_dtype(wire::DOUBLE);
  wire::ZiviPropertyValueInner value;
  value.set_double_(12.5);
  service.add_property_value(root_link.id, depth, value);
  service.add_property_value(child_link.id, depth, wire::ZiviPropertyValueInner{});

  const auto start = arg(root_link.id);
  std::uint8_t* out = nullptr;
  const auto n = ::ziruz_list_zivi_property_values_recursive(client, start.data(), start.size(), &out);
  const auto values = ok(take<std::vector<QVO3::ZiviPropertyValueXfer>>(out, n));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].element_link.element.label, "Model");
  EXPECT_EQ(values[0].property.name, "depth");
  EXPECT_EQ(values[0].value.value, QVO3::ZiviAttributeValueXfer::Variant(QVO3::ZiviAttributeValueXfer::Double{12.5}));
  EXPECT_EQ(values[1].element_link.node_link, child_link);
  EXPECT_EQ(values[1].value.value, QVO3::ZiviAttributeValueXfer::Variant(QVO3::ZiviAttributeValueXfer::NotSet{}));
}

TEST_F(ModelTreeEntries, UnknownTargetTypeIsRefusedBeforeAnythingIsSent) {
  server->clear_requests();
  const auto refused = link(0, 1, 2, 0);
  EXPECT_EQ(message_of(refused), "Panic: 'Sending a Unknown value is not supported'");
  EXPECT_TRUE(server->requests().empty());

  const auto past_the_end = link(0, 1, 3, 0);
  EXPECT_EQ(message_of(past_the_end),
            "Xcodec decode Error: OtherString(\"invalid value: integer `3`, expected variant index 0 <= i < 3\")");
}

TEST_F(ModelTreeEntries, UserLookupAndOwners) {
  const auto name = arg(std::string("bert"));
  std::uint8_t* out = nullptr;
  auto n = ::ziruz_get_user_by_name(client, name.data(), name.size(), &out);
  const auto bert = ok(take<QVO3::UserXfer>(out, n));
  EXPECT_EQ(bert.id, 2);
  EXPECT_EQ(bert.name, "bert");
  EXPECT_EQ(bert.right.value, QVO3::AccessLevelXfer::Variant(QVO3::AccessLevelXfer::Write{}));

  const auto stranger = arg(std::string("zed"));
  n = ::ziruz_get_user_by_name(client, stranger.data(), stranger.size(), &out);
  EXPECT_EQ(message_of(take<QVO3::UserXfer>(out, n)), "User zed not found");

  const Bytes not_utf8 = {2, 0, 0, 0, 0, 0, 0, 0, 0xC3, 0x28};
  server->clear_requests();
  n = ::ziruz_get_user_by_name(client, not_utf8.data(), not_utf8.size(), &out);
  EXPECT_EQ(message_of(take<QVO3::UserXfer>(out, n)),
            "Xcodec decode Error: Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(1) } }");
  EXPECT_TRUE(server->requests().empty());

  service.set_owners({3, 1});
  n = ::ziruz_list_owners(client, &out);
  const auto owners = ok(take<std::vector<QVO3::UserXfer>>(out, n));
  ASSERT_EQ(owners.size(), 2u);
  EXPECT_EQ(owners[0].name, "cleo");
  EXPECT_EQ(owners[1].name, "ada");
  EXPECT_EQ(owners[1].right.value, QVO3::AccessLevelXfer::Variant(QVO3::AccessLevelXfer::Admin{}));

  n = ::ziruz_list_all_owners(client, &out);
  EXPECT_EQ(ok(take<std::vector<QVO3::UserXfer>>(out, n)).size(), 3u);
}

}  // namespace
}  // namespace qvo::exports
