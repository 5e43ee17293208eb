// SFS uploads recorded frame by frame by the stand-in server, and SFS
// downloads put together from the chunks it sends.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/network/call_layer.h"
#include "core/network/sfs_transfer.h"
#include "core/network/upload.h"
#include "core/network/wire/stubs/qvo_stable_feature_api.stubs.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::net {
namespace {

using test::Pki;
using test::StandinServer;
using Reply = StandinServer::Reply;

constexpr const char* kUploadNew = "/QvoStableFeatureApi/UploadNewFeatureFromSfs";
constexpr const char* kUpdate = "/QvoStableFeatureApi/UpdateFeatureFromSfs";
constexpr const char* kDownload = "/QvoStableFeatureApi/DownloadFeatureAsSfs";

class SfsTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StandinServer::start();
    layer_ = std::make_unique<CallLayer>(test::make_test_channel(*server_, Pki::shared().ca_pem));
  }

  std::unique_ptr<StandinServer> server_;
  std::unique_ptr<CallLayer> layer_;
};

// Bytes that differ from chunk to chunk, so a chunk in the wrong place shows.
SfsBytes pattern(std::size_t size, char salt) {
  SfsBytes data(size);
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<std::uint8_t>((i % 251) + static_cast<std::size_t>(salt));
  return data;
}

SfsBytes bytes(std::string_view text) { return SfsBytes(text.begin(), text.end()); }

// One line per recorded frame: "header", or "<chunk type> <number> <size>".
// Checks on the way that the chunks of each file put back together give
// the file sent.
template <class Req>
std::vector<std::string> frames(const StandinServer::RecordedRequest& request, const SfsFiles& sent) {
  std::vector<std::string> lines;
  std::vector<std::vector<SfsBytes>> received(3);
  for (const auto& bytes : request.messages) {
    const auto message = StandinServer::parse<Req>(bytes);
    if (message.has_header()) {
      lines.push_back("header");
      continue;
    }
    const auto& chunk = message.buffer();
    EXPECT_TRUE(chunk.has_chunk_id());
    lines.push_back(
        fmt::format("{} {} {}", wire::ChunkType_Name(chunk.chunk_type()), chunk.chunk_id(), chunk.buffer().size()));
    auto& files = received.at(static_cast<std::size_t>(chunk.chunk_type()));
    if (files.size() <= chunk.chunk_id()) files.resize(chunk.chunk_id() + 1);
    files[chunk.chunk_id()].insert(files[chunk.chunk_id()].end(), chunk.buffer().begin(), chunk.buffer().end());
  }
  for (std::size_t i = 0; i < received[0].size(); ++i) {
    EXPECT_EQ(received[0][i], sent.geometries.at(i)) << "geometry text " << i;
  }
  const std::vector<const std::vector<std::optional<SfsBytes>>*> lists = {&sent.properties, &sent.images};
  for (std::size_t type = 1; type < 3; ++type) {
    for (std::size_t i = 0; i < received[type].size(); ++i) {
      EXPECT_EQ(received[type][i], lists[type - 1]->at(i).value_or(SfsBytes{}))
          << "file " << i << " of chunk type " << type;
    }
  }
  return lines;
}

TEST_F(SfsTransferTest, UploadCutsFilesIntoChunksNumberedByPosition) {
  wire::FeatureDescription created;
  created.set_id(77);
  server_->script(kUploadNew, Reply::message(StandinServer::bytes(created)));
  server_->script(kUpdate, Reply::message(StandinServer::bytes(wire::Void{})));

  // One geometry text of 2,500,000 bytes, no property file, one image of 10.
  SfsFiles large{{pattern(2'500'000, 'g')}, {std::nullopt}, {pattern(10, 'i')}};
  wire::UploadNewFeatureFromSfsRequest::Header header;
  header.set_feature_name("Horizon A");
  auto answer = upload_sfs(QvoStableFeatureApiClient(*layer_).upload_new_feature_from_sfs(), header, large);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->message.id(), 77);

  // Empty and absent entries keep their numbers; a chunk is at most 1,000,000 bytes.
  SfsFiles gaps{{bytes("a"), {}, bytes("c"), pattern(1'000'000, 'x'), {}, pattern(1'000'001, 'y')},
                {std::nullopt, bytes("p")},
                {}};
  auto updated = upload_sfs(QvoStableFeatureApiClient(*layer_).update_feature_from_sfs(),
                            wire::UpdateFeatureFromSfsRequest::Header{}, gaps);
  ASSERT_TRUE(updated) << updated.error().message;

  const auto requests = server_->wait_for_requests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, kUploadNew);
  EXPECT_TRUE(requests[0].half_closed);
  EXPECT_EQ(frames<wire::UploadNewFeatureFromSfsRequest>(requests[0], large),
            (std::vector<std::string>{"header", "GeometryChunk 0 1000000", "GeometryChunk 0 1000000",
                                      "GeometryChunk 0 500000", "ImageData 0 10"}));
  EXPECT_EQ(StandinServer::parse<wire::UploadNewFeatureFromSfsRequest>(requests[0].messages[0]).header().feature_name(),
            "Horizon A");

  EXPECT_EQ(requests[1].path, kUpdate);
  EXPECT_TRUE(requests[1].half_closed);
  EXPECT_EQ(frames<wire::UpdateFeatureFromSfsRequest>(requests[1], gaps),
            (std::vector<std::string>{"header", "GeometryChunk 0 1", "GeometryChunk 2 1", "GeometryChunk 3 1000000",
                                      "GeometryChunk 5 1000000", "GeometryChunk 5 1", "PropertyChunk 1 1"}));
}

TEST_F(SfsTransferTest, FailingProducerCancelsTheUpload) {
  server_->script(kUploadNew, Reply::message(StandinServer::bytes(wire::FeatureDescription{})));
  const SfsFiles files{{pattern(2'500'000, 'g')}, {bytes("p")}, {}};
  SfsUploadMessages<wire::UploadNewFeatureFromSfsRequest> messages({}, files);
  std::vector<std::string> produced;
  auto answer = send_upload(QvoStableFeatureApiClient(*layer_).upload_new_feature_from_sfs(),
                            [&]() -> Result<std::optional<wire::UploadNewFeatureFromSfsRequest>, std::string> {
                              if (produced.size() == 3) return unexpected(std::string("property file unreadable"));
                              auto next = messages.next();
                              if (next) produced.push_back(next->SerializeAsString());
                              return next;
                            });
  ASSERT_FALSE(answer);
  ASSERT_EQ(answer.error().index(), 1u);
  EXPECT_EQ(std::get<1>(answer.error()), "property file unreadable");

  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].cancelled);
  EXPECT_FALSE(requests[0].half_closed);
  // Whatever arrived before the cancellation is a prefix of what was sent.
  ASSERT_LE(requests[0].messages.size(), produced.size());
  for (std::size_t i = 0; i < requests[0].messages.size(); ++i) EXPECT_EQ(requests[0].messages[i], produced[i]);
}

wire::DownloadFeatureAsSfsResponse chunk(wire::ChunkType type, std::optional<std::uint64_t> number, std::string data) {
  wire::DownloadFeatureAsSfsResponse message;
  auto& buffer = *message.mutable_buffer();
  buffer.set_chunk_type(type);
  if (number) buffer.set_chunk_id(*number);
  buffer.set_buffer(std::move(data));
  return message;
}

wire::DownloadFeatureAsSfsResponse with_lock(wire::DownloadFeatureAsSfsResponse message, std::string lock) {
  message.set_lock(std::move(lock));
  return message;
}

TEST_F(SfsTransferTest, DownloadAssemblesInterleavedChunks) {
  auto opens_second = chunk(wire::GeometryChunk, 1, "b1");
  opens_second.set_subfeature_kind("well");
  opens_second.add_feature_attribute_values()->mutable_description()->set_id(5);
  opens_second.mutable_image_metadata()->set_original_filename("core.png");
  auto extends_second = chunk(wire::GeometryChunk, 1, "b2");
  extends_second.set_subfeature_kind("a later kind opens nothing");
  wire::DownloadFeatureAsSfsResponse without_chunk;
  without_chunk.set_lock("L2");

  Reply reply;
  for (const auto& m :
       {opens_second, chunk(wire::PropertyChunk, 0, "p"), with_lock(chunk(wire::GeometryChunk, 0, "a1"), "L0"),
        with_lock(extends_second, "L1"), chunk(wire::ImageData, 2, "i"), chunk(wire::GeometryChunk, std::nullopt, "a2"),
        chunk(static_cast<wire::ChunkType>(7), 2, "c1"), without_chunk}) {
    reply.messages.push_back(StandinServer::bytes(m));
  }
  server_->script(kDownload, reply);

  // The messages that open a part, in arrival order: part 1 opens (and
  // creates part 0 empty); part 0 opened that way opens nothing later; a
  // chunk of a type this client does not know opens part 2 as geometry.
  std::vector<std::string> opened;
  QvoStableFeatureApiClient client(*layer_);
  auto download = download_sfs(client.download_feature_as_sfs(wire::DownloadFeatureAsSfsRequest{}),
                               [&](wire::DownloadFeatureAsSfsResponse& message) {
                                 opened.push_back(message.buffer().buffer() + " " + message.subfeature_kind());
                               });
  ASSERT_TRUE(download);
  EXPECT_EQ(opened, (std::vector<std::string>{"b1 well", "c1 "}));
  EXPECT_EQ(download->geometries, (std::vector<SfsBytes>{bytes("a1a2"), bytes("b1b2"), bytes("c1")}));
  EXPECT_EQ(download->properties, (std::vector<SfsBytes>{bytes("p")}));
  EXPECT_EQ(download->images, (std::vector<SfsBytes>{{}, {}, bytes("i")}));
  // The last lock sent, with or without a chunk.
  EXPECT_EQ(download->lock, "L2");

  // A status after chunks is the outcome; nothing assembled is handed out.
  reply.status = make_status(StatusCode::PermissionDenied, "feature is locked");
  server_->script(kDownload, reply);
  auto failed = download_sfs(client.download_feature_as_sfs(wire::DownloadFeatureAsSfsRequest{}));
  ASSERT_FALSE(failed);
  ASSERT_TRUE(std::holds_alternative<Status>(failed.error()));
  EXPECT_EQ(std::get<Status>(failed.error()).code, StatusCode::PermissionDenied);
}

TEST_F(SfsTransferTest, ChunkNumbersBeyondTheLimitAreRefused) {
  constexpr auto kMaxNumber = std::numeric_limits<std::uint64_t>::max();
  SfsAssembler assembler;
  auto last_image = chunk(wire::ImageData, kMaxSfsFilesPerChunkType - 1, "i");
  ASSERT_TRUE(assembler.add(last_image));
  EXPECT_EQ(assembler.files().images.size(), kMaxSfsFilesPerChunkType);

  struct Row {
    wire::DownloadFeatureAsSfsResponse message;
    const char* refusal;
  };
  const std::vector<Row> rows = {
      {chunk(wire::ImageData, kMaxSfsFilesPerChunkType, "i"),
       "SFS download: chunk number 65536 is beyond the limit of 65536 parts"},
      {with_lock(chunk(wire::GeometryChunk, kMaxNumber, "g"), "not kept"),
       "SFS download: chunk number 18446744073709551615 is beyond the limit of 65536 parts"},
      {chunk(static_cast<wire::ChunkType>(7), kMaxSfsFilesPerChunkType, "?"),
       "SFS download: chunk number 65536 is beyond the limit of 65536 parts"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.refusal);
    auto message = row.message;
    auto refused = assembler.add(message);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, row.refusal);
  }
  EXPECT_TRUE(assembler.files().geometries.empty());
  EXPECT_FALSE(assembler.files().lock.has_value());

  // Through a call: the refusal ends the download.
  Reply reply;
  reply.messages = {StandinServer::bytes(chunk(wire::GeometryChunk, 0, "g")),
                    StandinServer::bytes(chunk(wire::GeometryChunk, kMaxNumber, "g"))};
  server_->script(kDownload, reply);
  auto download = download_sfs(QvoStableFeatureApiClient(*layer_).download_feature_as_sfs({}));
  ASSERT_FALSE(download);
  ASSERT_TRUE(std::holds_alternative<SfsDownloadRefused>(download.error()));
  EXPECT_EQ(std::get<SfsDownloadRefused>(download.error()).message, rows[1].refusal);
}

}  // namespace
}  // namespace qvo::net
