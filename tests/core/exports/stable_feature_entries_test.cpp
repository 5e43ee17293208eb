// The exported stable feature and lock entries end to end: encoded
// arguments in, result records out, against the stand-in server over TLS.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/features.h"
#include "bridge/locks.h"
#include "bridge/sfs.h"
#include "bridge/xcodec.h"
#include "core/exports/qvo_api.h"
#include "tests/core/exports/entry_calls.h"
#include "tests/standin/stable_features_service.h"
#include "tests/standin/standin_server.h"

namespace qvo::exports {
namespace {

using namespace test::entries;
using test::StableFeaturesService;
using test::StandinServer;
using Value = QVO3::ObjectAttributeValue;

wire::FeatureAttributeValue attribute(std::int64_t id, const std::string& name, std::int64_t value) {
  wire::FeatureAttributeValue out;
  out.mutable_description()->set_id(id);
  out.mutable_description()->set_name(name);
  out.mutable_value()->set_int_value(value);
  return out;
}

class StableFeatureEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.install(*server_);
    feature_ = service_.add_feature(7, "Top", {attribute(1, "depth", 10), attribute(2, "age", 3)});
    char* error = nullptr;
    client_ = qvor_stable_connect("127.0.0.1", static_cast<std::uint16_t>(server_->port()), "ada", "pw",
                                  test::Pki::shared().ca_file.c_str(), nullptr, 1, &error);
    ASSERT_NE(client_, nullptr) << (error != nullptr ? error : "");
  }
  void TearDown() override { qvor_free_qvo_stable_client(client_); }

  // The answer's bytes as the entry wrote them.
  Bytes acquire_bytes(std::int64_t feature) {
    const Bytes id = arg(feature), box = arg(std::optional<QVO3::BoundingBox>()), width = arg(std::optional<double>());
    std::uint8_t* out = nullptr;
    const auto n =
        ziruz_acquire_lock(client_, id.data(), id.size(), box.data(), box.size(), width.data(), width.size(), &out);
    Bytes bytes(out, out + n);
    ziruz_free_byte_buffer(out, n);
    return bytes;
  }
  QVO3::Result<QVO3::LockInfoXfer> acquire(std::int64_t feature) {
    return QVO3::Result<QVO3::LockInfoXfer>::xcodecDeserialize(acquire_bytes(feature));
  }
  QVO3::Result<std::vector<QVO3::LockInfoXfer>> locks(std::int64_t feature) {
    const Bytes id = arg(feature);
    std::uint8_t* out = nullptr;
    const auto n = ziruz_get_lock_infos(client_, id.data(), id.size(), &out);
    return take<std::vector<QVO3::LockInfoXfer>>(out, n);
  }
  QVO3::Result<void> release(const std::string& key) {
    const Bytes lock = arg(key);
    std::uint8_t* out = nullptr;
    const auto n = ziruz_release_lock(client_, lock.data(), lock.size(), &out);
    auto result = take<void>(out, n);
    if (result.is_ok()) {
      EXPECT_EQ(n, 4u);  // the index alone
    }
    return result;
  }
  QVO3::Result<QVO3::FeatureAttributesXfer> attributes(std::int64_t feature) {
    const Bytes id = arg(feature), commit = arg(std::optional<std::int64_t>());
    std::uint8_t* out = nullptr;
    const auto n =
        ziruz_get_feature_attribute_values(client_, id.data(), id.size(), commit.data(), commit.size(), &out);
    return take<QVO3::FeatureAttributesXfer>(out, n);
  }

  std::unique_ptr<StandinServer> server_ = StandinServer::start();
  StableFeaturesService service_;
  std::int64_t feature_ = 0;
  ::QvoStableClient* client_ = nullptr;
};

// A text as the answer carries it: 8-byte little-endian length, then the bytes.
void append_text(Bytes& out, const std::string& text) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(text.size() >> (8 * i)));
  out.insert(out.end(), text.begin(), text.end());
}

TEST_F(StableFeatureEntries, LockIsAcquiredListedConflictsAndIsReleased) {
  // Ok index, then key, owner, creation time and the state Full.
  const Bytes answer = acquire_bytes(feature_);
  Bytes expected = {0, 0, 0, 0};
  append_text(expected, "lock-1");
  append_text(expected, "ada");
  append_text(expected, "2024-03-05T14:07:09.120");
  expected.insert(expected.end(), {2, 0, 0, 0});
  EXPECT_EQ(answer, expected);

  const auto first = QVO3::Result<QVO3::LockInfoXfer>::xcodecDeserialize(answer);
  const QVO3::LockInfoXfer& lock = ok(first);
  EXPECT_EQ(lock.lock, "lock-1");
  EXPECT_EQ(lock.owner, "ada");
  EXPECT_EQ(lock.created_at, "2024-03-05T14:07:09.120");
  EXPECT_EQ(lock.lock_state.value.index(), 2u);  // Full

  const auto listed = locks(feature_);
  ASSERT_EQ(ok(listed).size(), 1u);
  EXPECT_EQ(ok(listed)[0], lock);

  const auto conflict = acquire(feature_);
  EXPECT_EQ(err(conflict).error_kind.value.index(), 44u);  // AreaAlreadyLocked

  const Bytes key = arg(lock.lock);
  std::uint8_t* out = nullptr;
  auto n = ziruz_get_feature_description_for_lock(client_, key.data(), key.size(), &out);
  const auto locked = take<QVO3::FeatureDescriptionXfer>(out, n);
  EXPECT_EQ(ok(locked).id, feature_);
  EXPECT_EQ(ok(locked).lock_state.value.index(), 2u);

  EXPECT_TRUE(release(lock.lock).is_ok());
  EXPECT_TRUE(ok(locks(feature_)).empty());
  EXPECT_EQ(err(release(lock.lock)).error_kind.value.index(), 15u);  // LockNotFound
  EXPECT_TRUE(acquire(feature_).is_ok());
}

TEST_F(StableFeatureEntries, EmptyLockListIsIndexZeroAndAZeroCount) {
  const Bytes id = arg(feature_);
  std::uint8_t* out = nullptr;
  const auto n = ziruz_get_lock_infos(client_, id.data(), id.size(), &out);
  const Bytes bytes(out, out + n);
  ziruz_free_byte_buffer(out, n);
  EXPECT_EQ(bytes, Bytes(12, 0));
}

TEST_F(StableFeatureEntries, AttributeValuesAreReadAndWritten) {
  const auto before = attributes(feature_);
  ASSERT_EQ(ok(before).feature_attribute_values.size(), 2u);
  EXPECT_EQ(ok(before).feature_name, "Top");
  EXPECT_EQ(ok(before).feature_attribute_values[0].description.name, "depth");
  EXPECT_EQ(ok(before).feature_attribute_values[0].value, Value{Value::Integer{10}});

  const Bytes id = arg(feature_);
  const Bytes values = arg(std::vector<QVO3::FeatureAttributeInXfer>{{2, Value{Value::Integer{42}}}});
  const Bytes name = arg(std::optional<std::string>("Base"));
  std::uint8_t* out = nullptr;
  const auto n = ziruz_update_feature_attribute_values(client_, id.data(), id.size(), values.data(), values.size(),
                                                       name.data(), name.size(), &out);
  EXPECT_TRUE(take<void>(out, n).is_ok());

  const auto after = attributes(feature_);
  EXPECT_EQ(ok(after).feature_name, "Base");
  EXPECT_EQ(ok(after).feature_attribute_values[0].value, Value{Value::Integer{10}});
  EXPECT_EQ(ok(after).feature_attribute_values[1].value, Value{Value::Integer{42}});
}

TEST_F(StableFeatureEntries, SfsUploadOfTwoAndAHalfMegabytesDownloadsIdentical) {
  Bytes text;
  text.reserve(2'500'000);
  const std::string line = "VRTX 1 0.5 1.25 -3\n";
  while (text.size() < 2'500'000) text.insert(text.end(), line.begin(), line.end());
  text.resize(2'500'000);

  QVO3::UploadFeatureFromSfs upload;
  upload.geometry = {text};
  upload.property_values = {Bytes{'p', '1'}};
  upload.target_feature_class_id = 7;
  upload.feature_name = "Big";
  upload.attribute_values = {{1, Value{Value::Integer{5}}}};
  const Bytes request = arg(upload);
  std::uint8_t* out = nullptr;
  auto n = ziruz_upload_new_feature_from_sfs(client_, request.data(), request.size(), &out);
  const auto created = take<QVO3::FeatureDescriptionXfer>(out, n);
  EXPECT_EQ(ok(created).name, "Big");
  EXPECT_EQ(ok(created).feature_class_id, 7);

  // The header, then three geometry chunks (1,000,000, 1,000,000 and
  // 500,000 bytes) and one property chunk.
  const auto recorded = server_->wait_for_requests(1);
  EXPECT_EQ(recorded.back().messages.size(), 5u);

  QVO3::DownloadSfsRequest download;
  download.feature_id = ok(created).id;
  const Bytes asked = arg(download);
  n = ziruz_download_feature_as_sfs(client_, asked.data(), asked.size(), &out);
  const auto got = take<QVO3::DownloadSfsResponse>(out, n);
  ASSERT_EQ(ok(got).geometry.size(), 1u);
  EXPECT_TRUE(ok(got).geometry[0] == text);
  EXPECT_EQ(ok(got).property_values, std::vector<Bytes>{Bytes({'p', '1'})});
  EXPECT_EQ(ok(got).attached_image_data, std::vector<std::optional<Bytes>>{std::nullopt});
  EXPECT_FALSE(ok(got).lock.has_value());
  ASSERT_EQ(ok(got).attribute_values.size(), 1u);
  EXPECT_EQ(ok(got).attribute_values[0].value, Value{Value::Integer{5}});
}

TEST_F(StableFeatureEntries, SfsUpdateUnderALockReplacesTheText) {
  QVO3::DownloadSfsRequest download;
  download.feature_id = feature_;
  download.with_lock = true;
  const Bytes asked = arg(download);
  std::uint8_t* out = nullptr;
  auto n = ziruz_download_feature_as_sfs(client_, asked.data(), asked.size(), &out);
  const auto locked = take<QVO3::DownloadSfsResponse>(out, n);
  ASSERT_TRUE(ok(locked).lock.has_value());

  QVO3::UpdateFeatureFromSfs update;
  update.geometry = {Bytes{'n', 'e', 'w'}};
  update.lock = *ok(locked).lock;
  const Bytes request = arg(update);
  n = ziruz_update_feature_from_sfs(client_, request.data(), request.size(), &out);
  EXPECT_TRUE(take<void>(out, n).is_ok());
  EXPECT_EQ(service_.lock_count(), 0u);  // not kept
  EXPECT_EQ(service_.feature(feature_)->parts.at(0).geometry, "new");
}

TEST_F(StableFeatureEntries, AnswerWithoutCreationTimeFailsTheWholeList) {
  wire::LockInfo good;
  good.set_lock("a");
  good.mutable_created_at()->set_seconds(1);
  wire::LockInfo bad;
  bad.set_lock("b");
  StandinServer::Reply reply;
  reply.messages = {StandinServer::bytes(good), StandinServer::bytes(bad)};
  server_->script("/QvoStableLockApi/GetLockInfos", reply);
  const auto listed = locks(feature_);
  EXPECT_EQ(err(listed).message, "Panic: 'Timestamp field is set'");
  EXPECT_EQ(err(listed).error_kind.value.index(), 0u);
}

TEST_F(StableFeatureEntries, DescriptionWithoutBoxFailsTheList) {
  wire::FeatureDescription good;
  *good.mutable_box() = wire::BoundingBox();
  good.mutable_box()->mutable_o();
  good.mutable_box()->mutable_u();
  good.mutable_box()->mutable_v();
  good.mutable_box()->mutable_w();
  StandinServer::Reply reply;
  reply.messages = {StandinServer::bytes(good), StandinServer::bytes(wire::FeatureDescription())};
  server_->script("/QvoStableFeatureApi/GetFeatureDescriptionsOfFeatureClass", reply);
  const Bytes id = arg(std::int64_t{7});
  std::uint8_t* out = nullptr;
  const auto n = ziruz_list_features_of_class2(client_, id.data(), id.size(), &out);
  EXPECT_EQ(err(take<std::vector<QVO3::FeatureDescriptionXfer>>(out, n)).message, "Panic: 'bbox field is set'");
}

TEST_F(StableFeatureEntries, DeleteAnswersFourZeroBytesAndAnEmptyOptionalIsAnError) {
  const Bytes id = arg(feature_);
  std::uint8_t* out = nullptr;
  auto n = ziruz_delete_feature(client_, id.data(), id.size(), &out);
  EXPECT_EQ(Bytes(out, out + n), Bytes(4, 0));
  ziruz_free_byte_buffer(out, n);

  const Bytes one = {1};
  n = ziruz_get_feature_attribute_values(client_, id.data(), id.size(), one.data(), one.size(), &out);
  EXPECT_EQ(err(take<QVO3::FeatureAttributesXfer>(out, n)).message,
            "Xcodec decode Error: UnexpectedEnd { additional: 8 }");
}

}  // namespace
}  // namespace qvo::exports
