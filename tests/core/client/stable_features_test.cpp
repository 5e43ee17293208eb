// Stable feature, attribute and lock operations against the stand-in
// server: request contents, conversions, and the SFS chunking and folding.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/client/connect.h"
#include "core/base/conversion_fault.h"
#include "core/client/feature_records.h"
#include "core/client/qvo_stable_client.h"
#include "tests/standin/stable_features_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::client {
namespace {

using test::StandinServer;
using Bytes = std::vector<std::uint8_t>;
using Reply = StandinServer::Reply;

google::protobuf::Timestamp at(std::int64_t seconds, std::int32_t nanos) {
  google::protobuf::Timestamp t;
  t.set_seconds(seconds);
  t.set_nanos(nanos);
  return t;
}

TEST(LockTimeText, BothWays) {
  struct Case {
    std::int64_t seconds;
    std::int32_t nanos;
    const char* text;
  };
  const std::vector<Case> cases = {
      {1'709'647'629, 0, "2024-03-05T14:07:09"},
      {1'709'647'629, 120'000'000, "2024-03-05T14:07:09.120"},
      {1'709'647'629, 120'500'000, "2024-03-05T14:07:09.120500"},
      {1'709'647'629, 5, "2024-03-05T14:07:09.000000005"},
      {1'700'000'000, 0, "2023-11-14T22:13:20"},
      {1'700'000'000, 500'000'000, "2023-11-14T22:13:20.500"},
      {1'700'000'000, 123'456'789, "2023-11-14T22:13:20.123456789"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(records::lock_time_text(at(c.seconds, c.nanos)), c.text);
    const auto back = records::lock_time_from_text(c.text);
    EXPECT_EQ(back.seconds(), c.seconds) << c.text;
    EXPECT_EQ(back.nanos(), c.nanos) << c.text;
  }
}

TEST(LockTimeText, FaultsCarryTheirTexts) {
  try {
    records::lock_time_text(at(0, -1));
    ADD_FAILURE();
  } catch (const ConversionFault& f) {
    EXPECT_STREQ(f.what(), "we send correct time values");
  }
  try {
    records::lock_time_from_text("5 March 2024");
    ADD_FAILURE();
  } catch (const ConversionFault& f) {
    EXPECT_EQ(std::string(f.what()).rfind("A valid timestamp string: ", 0), 0u);
  }
  wire::LockInfo unknown;
  *unknown.mutable_created_at() = at(0, 0);
  unknown.set_lock_state(static_cast<wire::FeatureLockState>(7));
  auto converted = records::from_wire(std::move(unknown));
  EXPECT_EQ(converted.lock_state.value.index(), 3u);
  EXPECT_THROW(records::to_wire(std::move(converted)), ConversionFault);  // Unknown cannot be sent
}

class StableFeatures : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.install(*server_);
    client_.emplace(test::connect_stable_client(*server_));
  }

  template <class M>
  M last_request(const std::string& path) {
    for (const auto& r : server_->wait_for_requests(1)) {
      if (r.path == path) return StandinServer::parse<M>(r.messages.front());
    }
    throw std::runtime_error("no request of " + path);
  }

  // Scripts a download answer of `messages`.
  void script_download(const std::vector<wire::DownloadFeatureAsSfsResponse>& messages) {
    Reply reply;
    for (const auto& m : messages) reply.messages.push_back(StandinServer::bytes(m));
    server_->script("/QvoStableFeatureApi/DownloadFeatureAsSfs", reply);
  }

  std::unique_ptr<StandinServer> server_ = StandinServer::start();
  test::StableFeaturesService service_;
  std::optional<QvoStableClient> client_;
};

wire::DownloadFeatureAsSfsResponse chunk(wire::ChunkType type, std::optional<std::uint64_t> id, std::string bytes,
                                         std::optional<std::string> kind = {}) {
  wire::DownloadFeatureAsSfsResponse m;
  m.mutable_buffer()->set_chunk_type(type);
  if (id) m.mutable_buffer()->set_chunk_id(*id);
  m.mutable_buffer()->set_buffer(std::move(bytes));
  if (kind) m.set_subfeature_kind(*kind);
  return m;
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST_F(StableFeatures, AcquireLockSendsOnlyWhatWasGiven) {
  const auto id = service_.add_feature(1, "f", {});
  ASSERT_TRUE(client_->acquire_lock(id, std::nullopt, 0.0));
  auto request = last_request<wire::AcquireLockRequest>("/QvoStableLockApi/AcquireLock");
  EXPECT_FALSE(request.has_box());
  ASSERT_TRUE(request.has_safe_area_width());
  EXPECT_EQ(request.safe_area_width(), 0.0);
}

TEST_F(StableFeatures, DownloadAsksForTheLatestVersionOrTheCommit) {
  script_download({});
  QVO3::DownloadSfsRequest request;
  ASSERT_TRUE(client_->download_feature_as_sfs(request));
  EXPECT_TRUE(last_request<wire::DownloadFeatureAsSfsRequest>("/QvoStableFeatureApi/DownloadFeatureAsSfs")
                  .version()
                  .has_latest_version());
  server_->clear_requests();
  request.commit_key = 42;
  ASSERT_TRUE(client_->download_feature_as_sfs(request));
  EXPECT_EQ(last_request<wire::DownloadFeatureAsSfsRequest>("/QvoStableFeatureApi/DownloadFeatureAsSfs")
                .version()
                .commit_id(),
            42);
}

TEST_F(StableFeatures, DownloadFoldsPartsAsTheyOpen) {
  auto opening = chunk(wire::GeometryChunk, 0, "g0");
  opening.set_lock("first");
  auto later = chunk(wire::ImageData, 0, "img");
  later.set_lock("second");
  script_download({opening, chunk(wire::GeometryChunk, 2, "g2"), chunk(wire::GeometryChunk, 0, "+"),
                   chunk(wire::PropertyChunk, 3, "p3"), later, chunk(wire::ImageData, 5, "dropped")});
  auto result = client_->download_feature_as_sfs({});
  ASSERT_TRUE(result) << result.error().message();
  // No sub-feature kinds: only part 0 is kept; its image comes with it.
  EXPECT_EQ(result->geometry, std::vector<Bytes>{bytes_of("g0+")});
  EXPECT_EQ(result->property_values, (std::vector<Bytes>{{}, {}, {}, bytes_of("p3")}));
  EXPECT_EQ(result->attached_image_data, std::vector<std::optional<Bytes>>{bytes_of("img")});
  EXPECT_EQ(result->lock, "second");
}

TEST_F(StableFeatures, DownloadKeepsOnlyAsManyPartsAsSubFeatures) {
  script_download({chunk(wire::GeometryChunk, 0, "a", "top"), chunk(wire::GeometryChunk, 1, "b", "base"),
                   chunk(wire::GeometryChunk, 2, "c"), chunk(static_cast<wire::ChunkType>(9), std::nullopt, "!")});
  auto result = client_->download_feature_as_sfs({});
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->geometry, (std::vector<Bytes>{bytes_of("a!"), bytes_of("b")}));
  ASSERT_EQ(result->subfeature_information.size(), 2u);
  EXPECT_EQ(result->subfeature_information[1].subfeature_kind, "base");
  EXPECT_EQ(result->attached_image_data.size(), 2u);
}

TEST_F(StableFeatures, DownloadRefusesAChunkNumberBeyondTheBound) {
  script_download({chunk(wire::PropertyChunk, std::uint64_t{1} << 62, "x")});
  auto result = client_->download_feature_as_sfs({});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message().find("chunk number"), std::string::npos);
}

TEST_F(StableFeatures, UploadCutsFilesIntoChunksInListOrder) {
  QVO3::UploadFeatureFromSfs upload;
  upload.geometry = {Bytes{}, Bytes(1'000'001, 'g'), Bytes{}};
  upload.property_values = {std::nullopt, bytes_of("0123456789"), Bytes{}};
  upload.attached_image_data = {bytes_of("i")};
  upload.target_feature_class_id = 3;
  ASSERT_TRUE(client_->upload_new_feature_from_sfs(upload));
  const auto requests = server_->wait_for_requests(1);
  const auto& messages = requests.back().messages;
  ASSERT_EQ(messages.size(), 5u);
  auto header = StandinServer::parse<wire::UploadNewFeatureFromSfsRequest>(messages[0]);
  ASSERT_TRUE(header.has_header());
  EXPECT_FALSE(header.header().has_commit_id());
  EXPECT_TRUE(header.header().has_coordinatesystem());
  struct Expected {
    wire::ChunkType type;
    std::uint64_t id;
    std::size_t size;
  };
  const std::vector<Expected> expected = {{wire::GeometryChunk, 1, 1'000'000},
                                          {wire::GeometryChunk, 1, 1},
                                          {wire::PropertyChunk, 1, 10},
                                          {wire::ImageData, 0, 1}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto m = StandinServer::parse<wire::UploadNewFeatureFromSfsRequest>(messages[i + 1]);
    ASSERT_TRUE(m.has_buffer());
    EXPECT_EQ(m.buffer().chunk_type(), expected[i].type) << i;
    EXPECT_EQ(m.buffer().chunk_id(), expected[i].id) << i;
    EXPECT_EQ(m.buffer().buffer().size(), expected[i].size) << i;
  }
}

TEST_F(StableFeatures, AnInvalidEpsgCodeFailsBeforeAnythingIsSent) {
  QVO3::UploadFeatureFromSfs upload;
  QVO3::RequestSrsParamXfer param;
  param.param_type.value = QVO3::SrsTypeXfer::Epsg{};
  param.definition = "EPSG:4326";
  upload.upload_srs = QVO3::RequestSrsXfer{};
  upload.upload_srs->variant.value = QVO3::RequestSrsVariantXfer::Param{param};
  auto result = client_->upload_new_feature_from_sfs(upload);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "invalid digit found in string");
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(StableFeatures, AttributeValuesWithoutValueOrKeyAreNotSetOrUnknown) {
  wire::GetFeatureAttributeValuesResponse answer;
  answer.add_feature_attribute_values()->mutable_description()->set_id(4);
  answer.mutable_feature_attribute_values(0)->add_constraint_values();
  server_->script("/QvoStableFeatureApi/GetFeatureAttributeValues", Reply::message(StandinServer::bytes(answer)));
  auto values = client_->get_feature_attribute_values(1, 9);
  ASSERT_TRUE(values) << values.error().message();
  EXPECT_EQ(values->feature_attribute_values.at(0).value.value.index(), 0u);
  EXPECT_EQ(values->feature_attribute_values.at(0).constraint_values.at(0).value.index(), 0u);
  auto request = last_request<wire::GetFeatureAttributeValuesRequest>("/QvoStableFeatureApi/GetFeatureAttributeValues");
  EXPECT_EQ(request.commit_id(), 9);

  wire::ConstraintValueList row;
  row.add_fields()->set_field_id(2);
  Reply rows;
  rows.messages = {StandinServer::bytes(row)};
  server_->script("/QvoStableFeatureApi/GetValuesForAttribute", rows);
  QVO3::ConstrainedAttributeTypeXfer zivi;
  zivi.value = QVO3::ConstrainedAttributeTypeXfer::ZiviProperty{};
  auto map = client_->get_constrained_value_map({5, 5}, zivi);
  ASSERT_TRUE(map) << map.error().message();
  EXPECT_EQ(map->at(0).key.value.index(), 4u);  // Unknown
  EXPECT_EQ(map->at(0).values.at(0).field_id, 2);
  auto sent = last_request<wire::GetConstraintValuesRequest>("/QvoStableFeatureApi/GetValuesForAttribute");
  EXPECT_EQ(sent.attribute_type(), wire::ZiVi);
  EXPECT_EQ(sent.attribute_ids_size(), 2);
}

}  // namespace
}  // namespace qvo::client
