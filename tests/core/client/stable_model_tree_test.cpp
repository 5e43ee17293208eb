// Commits, model-tree and user answers as the stable operations convert
// them: creation times as UTC text, the faults of missing members, unknown
// codes with their warnings, and the exact request bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/client/connect.h"
#include "core/base/conversion_fault.h"
#include "core/client/feature_class_records.h"
#include "core/client/model_tree_records.h"
#include "core/client/qvo_stable_client.h"
#include "tests/core/base/log_capture.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::client {
namespace {

using test::StandinServer;
using Reply = StandinServer::Reply;

QVO3::TargetTypeXfer target(QVO3::TargetTypeXfer::Variant variant) {
  QVO3::TargetTypeXfer t;
  t.value = variant;
  return t;
}

wire::CommitDesc commit_at(std::int64_t seconds, std::int32_t nanos) {
  wire::CommitDesc c;
  c.set_id(1);
  c.mutable_created_at()->set_seconds(seconds);
  c.mutable_created_at()->set_nanos(nanos);
  return c;
}

TEST(StableModelTreeRecords, CommitTimesAreUtcTextWithTheShortestExactFraction) {
  struct Case {
    std::int64_t seconds;
    std::int32_t nanos;
    std::string text;
  };
  const std::vector<Case> cases = {
      {1'700'000'000, 0, "2023-11-14T22:13:20"},
      {1'700'000'000, 250'000'000, "2023-11-14T22:13:20.250"},
      {1'700'000'000, 1'000, "2023-11-14T22:13:20.000001"},
      {1'700'000'000, 123'456'789, "2023-11-14T22:13:20.123456789"},
      {0, 0, "1970-01-01T00:00:00"},
      // A leap second: nanoseconds of a second or more on second 59.
      {1'483'228'799, 1'500'000'000, "2016-12-31T23:59:60.500"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(records::from_wire(commit_at(c.seconds, c.nanos)).created_at, c.text) << c.seconds << " " << c.nanos;
  }
}

TEST(StableModelTreeRecords, UserIdKeepsAbsentApartFromZero) {
  auto absent = commit_at(0, 0);
  EXPECT_EQ(records::from_wire(std::move(absent)).user_id, std::nullopt);
  auto zero = commit_at(0, 0);
  zero.set_user_id(0);
  EXPECT_EQ(records::from_wire(std::move(zero)).user_id, std::optional<std::int32_t>(0));
}

wire::LinkedElement linked_element() {
  wire::LinkedElement e;
  e.mutable_element()->set_id(3);
  e.mutable_element()->mutable_body()->set_label("x");
  e.mutable_node_link()->set_id(4);
  return e;
}

TEST(StableModelTreeRecords, MissingMembersAreFaultsWithTheirTexts) {
  struct Case {
    const char* name;
    std::function<void()> convert;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"commit without time", [] { records::from_wire(wire::CommitDesc{}); }, "Timestamp field is set"},
      {"commit with negative nanos", [] { records::from_wire(commit_at(0, -1)); }, "we send correct time values"},
      {"nanos past a second off second 59", [] { records::from_wire(commit_at(0, 1'000'000'000)); },
       "we send correct time values"},
      {"element without body", [] { records::from_wire(wire::ZiviElement{}); }, "Field `body` is set."},
      {"listed item without element", [] { records::from_wire(wire::ElementWithParentCount{}); },
       "element field is set"},
      {"linked element without anything", [] { records::from_wire(wire::LinkedElement{}); }, "element field is set"},
      {"linked element without body",
       [] {
         auto e = linked_element();
         e.mutable_element()->clear_body();
         records::from_wire(std::move(e));
       },
       "Field `body` is set."},
      {"linked element without link",
       [] {
         auto e = linked_element();
         e.clear_node_link();
         records::from_wire(std::move(e));
       },
       "node_link field is set"},
      {"linked feature without class", [] { records::from_wire(wire::LinkedFeatureInfo{}); },
       "simple_feature_class_description field is set"},
      {"value without element link", [] { records::from_wire(wire::ZiviPropertyValue{}); },
       "element_link field is set"},
      {"value without property",
       [] {
         wire::ZiviPropertyValue v;
         *v.mutable_element_link() = linked_element();
         records::from_wire(std::move(v));
       },
       "property field is set"},
      {"sending Unknown", [] { records::target_type_to_wire(target(QVO3::TargetTypeXfer::Unknown{})); },
       "Sending a Unknown value is not supported"},
  };
  for (const auto& c : cases) {
    try {
      c.convert();
      ADD_FAILURE() << c.name << ": no fault";
    } catch (const ConversionFault& fault) {
      EXPECT_EQ(std::string(fault.what()), c.text) << c.name;
    }
  }
}

TEST(StableModelTreeRecords, UnknownCodesBecomeUnknownWithOneWarning) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger scoped(
      std::make_shared<log::Logger>(log::Filter::parse("qvo3_api::zivi_api::types=warn"), sink, false));
  wire::NodeLink link;
  link.set_target_type(static_cast<wire::TargetType>(7));
  link.set_sibling_rank(std::int64_t{1} << 40);
  const auto converted = records::from_wire(std::move(link));
  EXPECT_EQ(converted.target_type.value.index(), 2u);
  EXPECT_EQ(converted.sibling_rank, std::int64_t{1} << 40);

  wire::ZiviPropertyDesc property;
  property.set_dtype(static_cast<wire::ZiviPropertyType>(-1));
  EXPECT_EQ(records::from_wire(std::move(property)).dtype.value.index(), 5u);
  EXPECT_EQ(records::from_wire(wire::ZiviPropertyValueInner{}).value.index(), 4u);

  const auto lines = sink->untimed();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("Unknown enum variant for TargetTypeXfer"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("value=7"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Unknown enum variant for ZiviPropertyTypeXfer"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Unknown variant for `ZiviPropertyValueInner`"), std::string::npos) << lines[2];
}

TEST(StableModelTreeRecords, AccessLevelsWithoutNumberThreeAndUnknownsKept) {
  // Wire number -> bridge index (BlackList, Read, Write, Admin, Unknown).
  const std::vector<std::pair<std::int32_t, std::size_t>> cases = {{0, 0}, {1, 1},  {2, 2}, {4, 3},
                                                                   {3, 4}, {-1, 4}, {5, 4}};
  for (const auto& [right, index] : cases) {
    wire::User user;
    user.set_id(9);
    user.set_name("u");
    user.set_right(static_cast<wire::AccessLevel>(right));
    const auto converted = records::from_wire(std::move(user));
    EXPECT_EQ(converted.right.value.index(), index) << right;
    EXPECT_EQ(converted.name, "u");
  }
}

struct StableModelTreeRequests : ::testing::Test {
  std::unique_ptr<StandinServer> server = StandinServer::start();
  QvoStableClient client = connect();

  QvoStableClient connect() { return test::connect_stable_client(*server); }
  template <class Fn>
  auto run(Fn fn) {
    return client.runtime()->block_on(fn);
  }
  std::string last_body() {
    const auto requests = server->wait_for_requests(1);
    return requests.empty() || requests.back().messages.empty() ? "(none)" : requests.back().messages.front();
  }
};

TEST_F(StableModelTreeRequests, OwnerOfTheElementListingTravelsExactlyWhenGiven) {
  server->script("/QvoStableZiviApi/ListElements", Reply{});
  struct Case {
    std::optional<std::int32_t> owner;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {std::nullopt, ""},
      {0, std::string("\x08\x00", 2)},
      {-1, std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11)},
  };
  for (const auto& c : cases) {
    server->clear_requests();
    ASSERT_TRUE(run([&] { return client.list_elements(c.owner); }));
    EXPECT_EQ(last_body(), c.bytes);
  }
}

TEST_F(StableModelTreeRequests, DefaultsLeaveEmptyBodies) {
  wire::NodeLink answer;
  server->script("/QvoStableZiviApi/CreateLinkAdjacency", Reply::message(StandinServer::bytes(answer)));
  const auto element = target(QVO3::TargetTypeXfer::Element{});
  auto link = run([&] { return client.create_link_adjacency(0, 0, element, 0, 0); });
  ASSERT_TRUE(link) << link.error().message();
  EXPECT_EQ(last_body(), "");
  EXPECT_EQ(link->target_type.value.index(), 0u);

  server->clear_requests();
  server->script("/QvoStableCommitsApi/ListCommitsByFeature", Reply{});
  ASSERT_TRUE(run([&] { return client.list_commits_by_feature(0); }));
  EXPECT_EQ(last_body(), "");
}

TEST_F(StableModelTreeRequests, UnknownTargetTypeSendsNothing) {
  const auto unknown = target(QVO3::TargetTypeXfer::Unknown{});
  EXPECT_THROW(run([&] { return client.create_link_adjacency(1, 2, unknown, 3, 4); }), ConversionFault);
  EXPECT_TRUE(server->requests().empty());
}

}  // namespace
}  // namespace qvo::client
