// The feature-class administration entries of the full connection end to
// end: encoded arguments through the exported functions, over TLS, to the
// stand-in server (its in-memory classes, or scripted answers), the bytes
// each request carried and the result records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/feature_classes.h"
#include "bridge/features.h"
#include "bridge/xcodec.h"
#include "core/base/log.h"
#include "core/exports/qvo_api.h"
#include "core/network/wire/feature_classes.pb.h"
#include "core/network/wire/features.pb.h"
#include "tests/core/base/log_capture.h"
#include "tests/core/exports/entry_calls.h"
#include "tests/standin/stable_feature_classes_service.h"
#include "tests/standin/stable_features_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"
#include "tests/standin/version_answers.h"

namespace qvo::exports {
namespace {

using namespace test::entries;
using test::StandinServer;
using Reply = StandinServer::Reply;
using Tag = QVO3::FeatureClassTagXfer;
using Tags = std::vector<Tag>;
using Listed = std::vector<QVO3::SimpleFeatureClassDescriptionWithFeatureCountXfer>;

const Tag kTextured = make<Tag>(Tag::TexturedGeometry{});
const Tag kShp = make<Tag>(Tag::SHPCollection{});
const Tag kUnknownTag = make<Tag>(Tag::Unknown{});

// A result buffer as the tables state it: an Err as "Err: <message>", an Ok
// as its bytes.
std::string result_text(const Bytes& bytes) {
  if (bytes.size() < 4 || bytes[0] != 1) return hex(bytes);
  return "Err: " + err(QVO3::Result<void>::xcodecDeserialize(bytes)).message;
}

// An Ok holding `value`, as the entry encodes it.
template <class T>
std::string ok_text(const T& value) {
  QVO3::Result<T> r;
  std::get<0>(r.value).value = value;
  return hex(bridgecodec::encode(r, bridgecodec::Policy::Core));
}

const std::string kOkVoid = "00 00 00 00";

wire::FeatureClassDescription wire_class(std::int64_t id, const std::string& name, std::vector<int> tags = {}) {
  wire::FeatureClassDescription d;
  d.set_id(id);
  d.set_name(name);
  d.mutable_owner()->set_id(1);
  d.mutable_owner()->set_name("admin");
  d.mutable_srs()->set_id(1);
  d.mutable_srs()->set_name("WGS 84 / UTM zone 32N");
  for (const int tag : tags) d.add_tags(static_cast<wire::FeatureClassTag>(tag));
  return d;
}

wire::FeatureWithAttributes wire_feature(std::int64_t id, bool with_box_origin = true) {
  wire::FeatureWithAttributes f;
  auto* d = f.mutable_feature_description();
  d->set_id(id);
  d->set_name("f" + std::to_string(id));
  auto* box = d->mutable_box();
  if (with_box_origin) box->mutable_o();
  box->mutable_u()->set_x(1);
  box->mutable_v()->set_y(1);
  box->mutable_w()->set_z(1);
  return f;
}

class FeatureClassAdminEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    test::script_version_answers(*server_,
                                 {.version = test::kStandinServerVersion, .commit_hash = "0", .session_id = "s"});
    char* error = nullptr;
    const std::string ca = test::Pki::shared().ca_file.string();
    client_ = qvor_connect("127.0.0.1", static_cast<std::uint16_t>(server_->port()), "ada", "pw", ca.c_str(), nullptr,
                           1, &error);
    ASSERT_NE(client_, nullptr) << (error != nullptr ? error : "");
  }
  void TearDown() override { qvor_free_qvo_client(client_); }

  // The request messages the server received on `path` since the last look.
  std::vector<std::string> sent(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : server_->requests()) {
      if (r.path == path) out.push_back(r.messages.empty() ? std::string() : r.messages.front());
    }
    server_->clear_requests();
    return out;
  }

  std::unique_ptr<StandinServer> server_ = StandinServer::start();
  ::QvoClient* client_ = nullptr;
};

// One row of a table: an entry called with its arguments against a
// scripted answer, the request bytes the server saw (none: nothing sent) and
// the result.
struct Row {
  const char* what;
  const char* path;
  std::optional<Reply> answer;
  std::function<Bytes(::QvoClient*)> entry;
  std::optional<std::string> request;
  std::string result;
};

void run_table(StandinServer& server, ::QvoClient* client, const std::vector<Row>& rows,
               const std::function<std::vector<std::string>(const char*)>& sent) {
  for (const auto& row : rows) {
    if (row.answer) server.script(std::string("/QvoFeatureClassApi/") + row.path, *row.answer);
    EXPECT_EQ(result_text(row.entry(client)), row.result) << row.what;
    const auto requests = sent(row.path);
    if (row.request) {
      ASSERT_EQ(requests.size(), 1u) << row.what;
      EXPECT_EQ(hex(requests[0]), *row.request) << row.what;
    } else {
      EXPECT_TRUE(requests.empty()) << row.what;
    }
  }
}

TEST_F(FeatureClassAdminEntries, RequestsCarryTheArgumentsUnchanged) {
  const Reply done = Reply::message("");
  wire::CreateFeatureClassSnapshotResponse snapshot;
  *snapshot.mutable_new_fc() = wire_class(8, "copy");
  QVO3::FeatureClassDescriptionXfer copy;
  copy.id = 8;
  copy.name = "copy";
  copy.owner = {1, "admin", make<QVO3::AccessLevelXfer>(QVO3::AccessLevelXfer::BlackList{})};
  copy.srs.id = 1;
  copy.srs.name = "WGS 84 / UTM zone 32N";
  const std::string kMinusOne = "FF FF FF FF FF FF FF FF FF 01";
  const std::vector<Row> rows = {
      {"chown (1, -1, \"x\")", "chown_feature_class", done,
       [](auto* c) {
         return call_bytes(ziruz_chown_feature_class2, c, std::int64_t{1}, std::int32_t{-1}, std::string("x"));
       },
       "10 01 18 " + kMinusOne + " 22 01 78", kOkVoid},
      {"chown keeps an empty name out", "chown_feature_class", done,
       [](auto* c) {
         return call_bytes(ziruz_chown_feature_class2, c, std::int64_t{1}, std::int32_t{2}, std::string());
       },
       "10 01 18 02", kOkVoid},
      {"delete 0 sends an empty request", "delete_feature_class", done,
       [](auto* c) { return call_bytes(ziruz_delete_feature_class2, c, std::int64_t{0}); }, "", kOkVoid},
      {"protect -1", "protect_feature_class", done,
       [](auto* c) { return call_bytes(ziruz_protect_feature_class2, c, std::int64_t{-1}); }, "10 " + kMinusOne,
       kOkVoid},
      {"deprotect 300", "deprotect_feature_class", done,
       [](auto* c) { return call_bytes(ziruz_deprotect_feature_class2, c, std::int64_t{300}); }, "10 AC 02", kOkVoid},
      {"tags [1, 0, 1] in the caller's order", "change_feature_class_tag", done,
       [&](auto* c) {
         return call_bytes(ziruz_change_feature_class_tag2, c, std::int64_t{0}, Tags{kShp, kTextured, kShp});
       },
       "22 03 05 03 05", kOkVoid},
      {"no tags", "change_feature_class_tag", done,
       [](auto* c) { return call_bytes(ziruz_change_feature_class_tag2, c, std::int64_t{4}, Tags{}); }, "10 04",
       kOkVoid},
      {"an Unknown tag sends nothing", "change_feature_class_tag", std::nullopt,
       [&](auto* c) {
         return call_bytes(ziruz_change_feature_class_tag2, c, std::int64_t{4}, Tags{kTextured, kUnknownTag});
       },
       std::nullopt, "Err: Panic: 'Sending a Unknown value is not supported'"},
      {"snapshot (\"\", \"\", 0, 0)", "create_feature_class_snapshot", Reply::message(StandinServer::bytes(snapshot)),
       [](auto* c) {
         return call_bytes(ziruz_create_feature_class_snapshot2, c, std::string(), std::string(), std::int32_t{0},
                           std::int64_t{0});
       },
       "10 00 40 01", ok_text(copy)},
      {"snapshot (\"s\", \"m\", 2, 3)", "create_feature_class_snapshot", std::nullopt,
       [](auto* c) {
         return call_bytes(ziruz_create_feature_class_snapshot2, c, std::string("s"), std::string("m"), std::int32_t{2},
                           std::int64_t{3});
       },
       "10 03 18 02 22 01 73 2A 01 6D 40 01", ok_text(copy)},
      {"srs (7, 4326)", "change_feature_class_srs", done,
       [](auto* c) { return call_bytes(ziruz_change_feature_class_srs2, c, std::int64_t{7}, std::int32_t{4326}); },
       "10 07 18 E6 21", kOkVoid},
      {"srs (7, 4326) without transformations", "change_feature_class_srs_without_transformations", done,
       [](auto* c) {
         return call_bytes(ziruz_change_feature_class_srs_without_transformations, c, std::int64_t{7},
                           std::int32_t{4326});
       },
       "10 07 18 E6 21", kOkVoid},
      {"widget data of 5", "setup_feature_class_widget", Reply{},
       [](auto* c) { return call_bytes(ziruz_setup_feature_class_widget2, c, std::int64_t{5}); }, "10 05",
       ok_text(QVO3::FeatureDataForFeatureClassXfer{})},
      {"a short id sends nothing", "delete_feature_class", std::nullopt,
       [](auto* c) {
         return call_bytes(ziruz_delete_feature_class2, c, Bytes{1, 2, 3, 4, 5});
       },
       std::nullopt, "Err: Xcodec decode Error: UnexpectedEnd { additional: 3 }"},
  };
  run_table(*server_, client_, rows,
            [&](const char* path) { return sent(std::string("/QvoFeatureClassApi/") + path); });
}

TEST_F(FeatureClassAdminEntries, OnlyTheSpatialReferenceChangeWithTransformationsOpensASpan) {
  auto layer = std::make_shared<log::testing::RecordingLayer>();
  log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("qvo3_api::feature_class_api=info"),
                                                         std::make_shared<log::testing::CaptureSink>(), false, layer));
  server_->script("/QvoFeatureClassApi/change_feature_class_srs", Reply::message(""));
  server_->script("/QvoFeatureClassApi/change_feature_class_srs_without_transformations", Reply::message(""));
  server_->script("/QvoFeatureClassApi/delete_feature_class", Reply::message(""));
  EXPECT_EQ(hex(call_bytes(ziruz_change_feature_class_srs2, client_, std::int64_t{7}, std::int32_t{4326})), kOkVoid);
  EXPECT_EQ(hex(call_bytes(ziruz_change_feature_class_srs_without_transformations, client_, std::int64_t{7},
                           std::int32_t{4326})),
            kOkVoid);
  EXPECT_EQ(hex(call_bytes(ziruz_delete_feature_class2, client_, std::int64_t{7})), kOkVoid);
  const auto spans = layer->ended();
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].name, "change_feature_class_srs2");
  EXPECT_EQ(spans[1].name, "delete_feature_class2");
  for (const auto& span : spans) {
    EXPECT_EQ(span.target, "qvo3_api::feature_class_api");
    EXPECT_EQ(span.level, log::Level::Info);
    EXPECT_TRUE(span.fields.empty());
  }
}

TEST_F(FeatureClassAdminEntries, AnswersTheClientCannotTakeAreFaultsAndTheClientStaysUsable) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger scoped(
      std::make_shared<log::Logger>(log::Filter::parse("qvo3_api::feature_class_api=warn"), sink, false));
  auto snapshot_answer = [](std::optional<wire::FeatureClassDescription> fc, std::vector<std::int64_t> rejected = {}) {
    wire::CreateFeatureClassSnapshotResponse r;
    if (fc) *r.mutable_new_fc() = *fc;
    for (const auto id : rejected) r.add_rejected_feature_ids(id);
    return Reply::message(StandinServer::bytes(r));
  };
  auto widget_answer = [](std::vector<wire::FeatureWithAttributes> features) {
    Reply reply;
    for (const auto& f : features) reply.messages.push_back(StandinServer::bytes(f));
    return reply;
  };
  auto snapshot = [](auto* c) {
    return call_bytes(ziruz_create_feature_class_snapshot2, c, std::string("s"), std::string("m"), std::int32_t{1},
                      std::int64_t{3});
  };
  auto widget = [](auto* c) { return call_bytes(ziruz_setup_feature_class_widget2, c, std::int64_t{3}); };
  const std::string kSnapshotRequest = "10 03 18 01 22 01 73 2A 01 6D 40 01";

  QVO3::FeatureClassDescriptionXfer tagged;
  tagged.id = 8;
  tagged.name = "copy";
  tagged.owner = {1, "admin", make<QVO3::AccessLevelXfer>(QVO3::AccessLevelXfer::BlackList{})};
  tagged.srs.id = 1;
  tagged.srs.name = "WGS 84 / UTM zone 32N";
  tagged.tags = {kTextured, kShp, kUnknownTag};
  QVO3::FeatureClassDescriptionXfer plain = tagged;
  plain.tags = {};

  wire::FeatureWithAttributes no_description;
  no_description.set_has_hull(true);
  QVO3::ExtendedFeatureDataXfer first;
  first.feature_description.id = 1;
  first.feature_description.name = "f1";
  first.feature_description.bbox.u = {1, 0, 0};
  first.feature_description.bbox.v = {0, 1, 0};
  first.feature_description.bbox.w = {0, 0, 1};

  const std::vector<Row> rows = {
      {"no new_fc", "create_feature_class_snapshot", snapshot_answer(std::nullopt, {4}), snapshot, kSnapshotRequest,
       "Err: Panic: 'New fc field is always set'"},
      {"then a good call", "create_feature_class_snapshot", snapshot_answer(wire_class(8, "copy")), snapshot,
       kSnapshotRequest, ok_text(plain)},
      {"tags [3, 5, 7]", "create_feature_class_snapshot", snapshot_answer(wire_class(8, "copy", {3, 5, 7})), snapshot,
       kSnapshotRequest, ok_text(tagged)},
      {"tags [0]", "create_feature_class_snapshot", snapshot_answer(wire_class(8, "copy", {0})), snapshot,
       kSnapshotRequest, "Err: Panic: 'internal error: entered unreachable code: Tag Default has been deprecated'"},
      {"rejected features", "create_feature_class_snapshot", snapshot_answer(wire_class(8, "copy"), {4, 5}), snapshot,
       kSnapshotRequest, ok_text(plain)},
      {"OK without a message", "create_feature_class_snapshot", Reply{}, snapshot, kSnapshotRequest,
       "Err: Missing response message."},
      {"a box without `o`", "setup_feature_class_widget", widget_answer({wire_feature(1), wire_feature(2, false)}),
       widget, "10 03", "Err: Panic: '`o` is set'"},
      {"a feature without its description", "setup_feature_class_widget", widget_answer({no_description}), widget,
       "10 03", "Err: Panic: 'feature_description field is set'"},
      {"then a good call", "setup_feature_class_widget", widget_answer({wire_feature(1)}), widget, "10 03",
       ok_text(QVO3::FeatureDataForFeatureClassXfer{{first}})},
  };
  run_table(*server_, client_, rows,
            [&](const char* path) { return sent(std::string("/QvoFeatureClassApi/") + path); });

  const auto lines = sink->untimed();
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], " WARN qvo3_api::feature_class_api::types: Received unknown feature class tag value=7\n");
  EXPECT_EQ(lines[1], " WARN qvo3_api::feature_class_api: The snapshot left out features of the class count=2\n");
}

TEST_F(FeatureClassAdminEntries, FrameOnARealEntry) {
  // A null client: the 38-byte error, nothing sent.
  const Bytes id = arg(std::int64_t{1});
  const Bytes null_client =
      bytes_of([&](std::uint8_t** out) { return ziruz_delete_feature_class2(nullptr, id.data(), id.size(), out); });
  EXPECT_EQ(hex(null_client),
            "01 00 00 00 14 00 00 00 00 00 00 00 " + hex(std::string("This pointer is null")) + " 00 00 00 00 00 00");
  EXPECT_EQ(null_client.size(), 38u);

  // A name of 2^40 bytes announced in 12: refused before anything is
  // reserved or sent.
  Bytes huge_name = arg(std::uint64_t{1} << 40);
  huge_name.insert(huge_name.end(), {'a', 'b', 'c', 'd'});
  EXPECT_EQ(result_text(call_bytes(ziruz_chown_feature_class2, client_, std::int64_t{1}, std::int32_t{1}, huge_name)),
            "Err: Xcodec decode Error: UnexpectedEnd { additional: 1099511627772 }");
  EXPECT_TRUE(sent("/QvoFeatureClassApi/chown_feature_class").empty());
}

TEST_F(FeatureClassAdminEntries, ThreadsTestEightThreadsShareOneClient) {
  server_->script("/QvoFeatureClassApi/protect_feature_class", Reply::message(""));
  constexpr int kThreads = 8;
  constexpr int kCalls = 25;
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        const auto text = result_text(call_bytes(ziruz_protect_feature_class2, client_, std::int64_t{t}));
        if (text != kOkVoid) results[static_cast<std::size_t>(t)] = text;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& r : results) EXPECT_EQ(r, "");
  EXPECT_EQ(sent("/QvoFeatureClassApi/protect_feature_class").size(), std::size_t{kThreads * kCalls});
}

// The administration against the stand-in's classes: every change shows in
// the stable connection's listing.
class FeatureClassAdministration : public FeatureClassAdminEntries {
 protected:
  void SetUp() override {
    FeatureClassAdminEntries::SetUp();
    classes_.install(*server_);
    classes_.install_administration(*server_, features_);
    features_.install(*server_);
    wire::User bob;
    bob.set_id(2);
    bob.set_name("bob");
    classes_.add_owner(bob);
    wire::SrsDefinition wgs84;
    wgs84.set_id(4326);
    wgs84.set_name("WGS 84");
    classes_.add_srs(wgs84);
    char* error = nullptr;
    const std::string ca = test::Pki::shared().ca_file.string();
    stable_ = qvor_stable_connect("127.0.0.1", static_cast<std::uint16_t>(server_->port()), "ada", "pw", ca.c_str(),
                                  nullptr, 1, &error);
    ASSERT_NE(stable_, nullptr) << (error != nullptr ? error : "");
  }
  void TearDown() override {
    qvor_free_qvo_stable_client(stable_);
    FeatureClassAdminEntries::TearDown();
  }

  std::vector<QVO3::SimpleFeatureClassDescriptionXfer> listed() {
    std::vector<QVO3::SimpleFeatureClassDescriptionXfer> out;
    for (auto& item : ok(call<Listed>(ziruz_list_feature_classes, stable_))) {
      out.push_back(item.feature_class_description);
    }
    return out;
  }

  test::StableFeatureClassesService classes_;
  test::StableFeaturesService features_;
  ::QvoStableClient* stable_ = nullptr;
};

TEST_F(FeatureClassAdministration, ChangesShowInTheStableListing) {
  const auto created = ok(call<QVO3::FeatureClassDescriptionXfer>(
      ziruz_create_feature_class, stable_, std::string("Horizons"), std::int32_t{1}, std::int32_t{0},
      make<QVO3::FeatureTypeXfer>(QVO3::FeatureTypeXfer::Tin{}), std::vector<QVO3::NewFeatureAttributeXfer>{},
      std::vector<QVO3::NewFeaturePropertyXfer>{}, std::int32_t{1}, Tags{},
      std::vector<QVO3::SubFeatureDefinitionXfer>{}));
  const std::int64_t id = created.id;

  // Each step, and what the listing shows of the class afterwards.
  struct Step {
    const char* what;
    std::function<Bytes()> entry;
    std::function<void(const std::vector<QVO3::SimpleFeatureClassDescriptionXfer>&)> check;
  };
  std::optional<QVO3::FeatureClassDescriptionXfer> snapshot;
  const std::vector<Step> steps = {
      {"chown",
       [&] { return call_bytes(ziruz_chown_feature_class2, client_, id, std::int32_t{2}, std::string("Tops")); },
       [&](const auto& l) {
         EXPECT_EQ(l.at(0).owner.name, "bob");
         EXPECT_EQ(l.at(0).name, "Tops");
       }},
      {"protect", [&] { return call_bytes(ziruz_protect_feature_class2, client_, id); },
       [&](const auto& l) { EXPECT_TRUE(l.at(0).is_protected); }},
      {"tags",
       [&] {
         return call_bytes(ziruz_change_feature_class_tag2, client_, id, Tags{kShp, kTextured});
       },
       [&](const auto& l) {
         EXPECT_EQ(l.at(0).tags, (Tags{kShp, kTextured}));
       }},
      {"srs", [&] { return call_bytes(ziruz_change_feature_class_srs2, client_, id, std::int32_t{4326}); },
       [&](const auto& l) { EXPECT_EQ(l.at(0).srs.name, "WGS 84"); }},
      {"srs without transformations",
       [&] { return call_bytes(ziruz_change_feature_class_srs_without_transformations, client_, id, std::int32_t{1}); },
       [&](const auto& l) { EXPECT_EQ(l.at(0).srs.name, "WGS 84 / UTM zone 32N"); }},
      {"delete refused while protected", [&] { return call_bytes(ziruz_delete_feature_class2, client_, id); },
       [&](const auto& l) { EXPECT_EQ(l.size(), 1u); }},
      {"deprotect", [&] { return call_bytes(ziruz_deprotect_feature_class2, client_, id); },
       [&](const auto& l) { EXPECT_FALSE(l.at(0).is_protected); }},
      {"snapshot",
       [&] {
         const auto bytes = call_bytes(ziruz_create_feature_class_snapshot2, client_, std::string("Tops 2024"),
                                       std::string("yearly copy"), std::int32_t{1}, id);
         snapshot = ok(QVO3::Result<QVO3::FeatureClassDescriptionXfer>::xcodecDeserialize(bytes));
         return bytes;
       },
       [&](const auto& l) {
         ASSERT_EQ(l.size(), 2u);
         EXPECT_EQ(l[1].id, snapshot->id);
         EXPECT_EQ(l[1].name, "Tops 2024");
         EXPECT_EQ(l[1].owner.name, "admin");
         EXPECT_EQ(l[1].tags, (Tags{kShp, kTextured}));
       }},
      {"delete", [&] { return call_bytes(ziruz_delete_feature_class2, client_, id); },
       [&](const auto& l) {
         ASSERT_EQ(l.size(), 1u);
         EXPECT_EQ(l[0].name, "Tops 2024");
       }},
  };
  const std::vector<std::string> results = {
      kOkVoid, kOkVoid, kOkVoid, kOkVoid, kOkVoid, "Err: Feature class " + std::to_string(id) + " is protected",
      kOkVoid, "",      kOkVoid};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto text = result_text(steps[i].entry());
    if (!results[i].empty()) {
      EXPECT_EQ(text, results[i]) << steps[i].what;
    }
    steps[i].check(listed());
  }
}

TEST_F(FeatureClassAdministration, WidgetDataOfTwoFeaturesWithTheirValuesAndLocks) {
  wire::FeatureAttributeValue depth;
  depth.mutable_description()->set_id(1);
  depth.mutable_description()->set_name("depth");
  depth.mutable_value()->set_int_value(10);
  const auto top = features_.add_feature(1, "Top", {depth});
  const auto base = features_.add_feature(1, "Base", {});
  features_.add_feature(2, "Elsewhere", {});
  ASSERT_TRUE(ok(call<QVO3::FeatureClassDescriptionXfer>(
                     ziruz_create_feature_class, stable_, std::string("Horizons"), std::int32_t{1}, std::int32_t{0},
                     make<QVO3::FeatureTypeXfer>(QVO3::FeatureTypeXfer::Tin{}),
                     std::vector<QVO3::NewFeatureAttributeXfer>{}, std::vector<QVO3::NewFeaturePropertyXfer>{},
                     std::int32_t{1}, Tags{}, std::vector<QVO3::SubFeatureDefinitionXfer>{}))
                  .id == 1);
  const auto lock = ok(call<QVO3::LockInfoXfer>(ziruz_acquire_lock, stable_, base, std::optional<QVO3::BoundingBox>(),
                                                std::optional<double>()));

  const auto data =
      ok(call<QVO3::FeatureDataForFeatureClassXfer>(ziruz_setup_feature_class_widget2, client_, std::int64_t{1}));
  ASSERT_EQ(data.features.size(), 2u);
  EXPECT_EQ(data.features[0].feature_description.id, top);
  EXPECT_EQ(data.features[0].feature_description.name, "Top");
  ASSERT_EQ(data.features[0].feature_attribute_values.size(), 1u);
  EXPECT_EQ(data.features[0].feature_attribute_values[0].description.name, "depth");
  EXPECT_TRUE(data.features[0].lock.empty());
  EXPECT_EQ(data.features[1].feature_description.name, "Base");
  EXPECT_EQ(data.features[1].feature_description.lock_state,
            make<QVO3::FeatureLockStateXfer>(QVO3::FeatureLockStateXfer::Full{}));
  ASSERT_EQ(data.features[1].lock.size(), 1u);
  EXPECT_EQ(data.features[1].lock[0], lock);

  EXPECT_EQ(message_of(call<QVO3::FeatureDataForFeatureClassXfer>(ziruz_setup_feature_class_widget2, client_,
                                                                  std::int64_t{9})),
            "Feature class 9 not found");
}

}  // namespace
}  // namespace qvo::exports
