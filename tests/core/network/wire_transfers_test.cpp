// Texture, SFS and hull records byte for byte, and the hull streams against
// the stand-in server.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/network/call_layer.h"
#include "core/network/hull_transfer.h"
#include "core/network/wire/stubs/qvo_geometry_hull_api.stubs.h"
#include "core/network/wire/transfers.pb.h"
#include "core/network/wire_check.h"
#include "tests/core/network/wire_test_util.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::wire {
namespace {

using test::DecodeFailureCase;
using test::EncodingCase;
using test::expect_decode_failures;
using test::expect_encodings;
using test::hex;
using test::make;
using test::unhex;

TEST(WireTransfers, EncodeExactlyAndReadBack) {
  const std::vector<EncodingCase> cases = {
      {"texture upload footer", make<StreamTextureForTinRequest>([](auto& r) { r.mutable_footer(); }), "5A 00"},
      {"texture update footer", make<StreamTextureUpdateForTinRequest>([](auto& r) { r.mutable_footer(); }), "5A 00"},
      {"texture header with its 8-byte id", make<StreamTextureForTinRequest>([](auto& r) {
         auto& h = *r.mutable_header();
         h.set_tin_id(5);
         h.set_file_name("t.png");
         h.set_size(51201);
         h.set_id(std::string("\x01\0\0\0\0\0\0\0", 8));
       }),
       "3A 17 10 05 1A 05 74 2E 70 6E 67 20 81 90 03 32 08 01 00 00 00 00 00 00 00"},
      {"first texture chunk of an empty file is an empty member",
       make<StreamTextureUpdateForTinRequest>([](auto& r) { r.mutable_texture_chunk(); }), "4A 00"},
      {"closing empty texture chunk", make<StreamTextureForTinRequest>([](auto& r) {
         r.mutable_texture_chunk()->set_id(1);
         r.mutable_texture_chunk()->set_file_name("t");
       }),
       "4A 05 08 01 1A 01 74"},
      {"end of a texture file", make<StreamTextureForTinRequest>([](auto& r) { r.mutable_end()->set_name("t"); }),
       "52 03 0A 01 74"},
      {"texture download request uses tag 2", make<DownloadTextureForTinRequest>([](auto& r) { r.set_feature_id(12); }),
       "10 0C"},
      {"feature without texture",
       make<DownloadTextureForTinResponse>([](auto& r) { r.mutable_header()->set_no_textures(true); }), "3A 02 28 01"},
      {"sfs upload header commit 0 is written",
       make<UploadNewFeatureFromSfsRequest::Header>([](auto& h) { h.set_commit_id(0); }), "18 00"},
      {"sfs upload header without commit", make<UploadNewFeatureFromSfsRequest::Header>([](auto&) {}), ""},
      {"sfs upload header coordinate system 0 is written",
       make<UploadNewFeatureFromSfsRequest::Header>([](auto& h) { h.set_coordinatesystem(0); }), "40 00"},
      {"sfs update header commit 0 is written",
       make<UpdateFeatureFromSfsRequest::Header>([](auto& h) { h.set_commit_id(0); }), "08 00"},
      {"default sfs header still travels", make<UploadNewFeatureFromSfsRequest>([](auto& r) { r.mutable_header(); }),
       "0A 00"},
      {"first image chunk is numbered 0", make<UpdateFeatureFromSfsRequest>([](auto& r) {
         auto& b = *r.mutable_buffer();
         b.set_buffer("x");
         b.set_chunk_type(ImageData);
         b.set_chunk_id(0);
       }),
       "12 07 0A 01 78 10 02 18 00"},
      {"sfs download of the latest version",
       make<DownloadFeatureAsSfsRequest>([](auto& r) { r.mutable_version()->mutable_latest_version(); }),
       "32 02 0A 00"},
      {"empty lock of an sfs download is written", make<DownloadFeatureAsSfsResponse>([](auto& r) { r.set_lock(""); }),
       "12 00"},
      {"concave hull request with defaults", make<CalculateConcaveHullRequest>([](auto&) {}), ""},
      {"concave hull request ramping up",
       make<CalculateConcaveHullRequest>([](auto& r) { r.set_ramp_up_stepsize(true); }), "28 01"},
      {"latest hull request uses tag 2", make<GetLatestHullGeometryRequest>([](auto& r) { r.set_geometry_id(7); }),
       "10 07"},
      {"has hull request uses tag 2", make<HasGeometryHullRequest>([](auto& r) { r.set_geometry_id(7); }), "10 07"},
      {"remove hull request uses tag 2", make<RemoveGeometryHullRequest>([](auto& r) { r.set_geometry_id(7); }),
       "10 07"},
      {"hull header with an empty collection id",
       make<UploadHullForGeometryStream>([](auto& s) { s.mutable_header()->set_belongs_to_collection(""); }),
       "0A 02 2A 00"},
      {"hull header of a TIN", make<UploadHullForGeometryStream>([](auto& s) {
         s.mutable_header()->set_geometry_id(3);
         s.mutable_header()->set_feature_type(FeatureType_Tin);
       }),
       "0A 04 10 03 18 01"},
      {"hull footer", make<UploadHullForGeometryStream>([](auto& s) { s.mutable_footer()->set_id("u"); }),
       "22 03 0A 01 75"},
  };
  expect_encodings(cases);
}

TEST(WireTransfers, PresenceSurvivesTheRoundTrip) {
  UploadNewFeatureFromSfsRequest::Header header;
  ASSERT_TRUE(header.ParseFromString(unhex("18 00")));
  EXPECT_TRUE(header.has_commit_id());
  ASSERT_TRUE(header.ParseFromString(""));
  EXPECT_FALSE(header.has_commit_id());

  UploadHullForGeometryStream::Header hull;
  ASSERT_TRUE(hull.ParseFromString(unhex("2A 00")));
  EXPECT_EQ(hull.belongs_to_case(), UploadHullForGeometryStream::Header::kBelongsToCollection);
  ASSERT_TRUE(hull.ParseFromString(""));
  EXPECT_EQ(hull.belongs_to_case(), UploadHullForGeometryStream::Header::BELONGS_TO_NOT_SET);
}

TEST(WireTransfers, DecodingFailuresNameNestedRecords) {
  const std::vector<DecodeFailureCase> cases = {
      {"DownloadFeatureAsSfsResponse", DownloadFeatureAsSfsResponse::descriptor(), "0A 02 1A 00",
       "Buffer.chunk_id: DownloadFeatureAsSfsResponse.buffer: "
       "invalid wire type: LengthDelimited (expected Varint)"},
      {"UploadHullForGeometryStream", UploadHullForGeometryStream::descriptor(), "0A 02 28 01",
       "Header.belongs_to: UploadHullForGeometryStream.msg: "
       "invalid wire type: Varint (expected LengthDelimited)"},
      {"DownloadTextureForTinResponse", DownloadTextureForTinResponse::descriptor(), "58 01",
       "DownloadTextureForTinResponse.payload: "
       "invalid wire type: Varint (expected LengthDelimited)"},
  };
  expect_decode_failures(cases);
}

}  // namespace
}  // namespace qvo::wire

namespace qvo::net {
namespace {

using test::hex;
using test::Pki;
using test::StandinServer;
using Reply = StandinServer::Reply;

constexpr const char* kUploadHull = "/QvoGeometryHullApi/upload_hull_for_latest_geometry";
constexpr const char* kHullGeoJson = "/QvoGeometryHullApi/get_latest_hull_geojson";

class HullTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StandinServer::start();
    layer_ = std::make_unique<CallLayer>(test::make_test_channel(*server_, Pki::shared().ca_pem));
  }

  std::unique_ptr<StandinServer> server_;
  std::unique_ptr<CallLayer> layer_;
};

UuidBytes uuid(std::uint8_t first) {
  UuidBytes id{};
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(first + i);
  return id;
}

std::string text(const UuidBytes& id) { return std::string(id.begin(), id.end()); }

TEST_F(HullTransferTest, UploadSendsHeaderBuffersAndFooterUnderOneId) {
  wire::GeometryHull stored;
  stored.set_id(3);
  stored.set_geometry_id(42);
  stored.set_version_id(9);
  server_->script(kUploadHull, Reply::message(StandinServer::bytes(stored)));

  const HullUploadHeader header{42, wire::FeatureType_Tin, uuid(0x10), uuid(0x80)};
  std::vector<HullBuffer> buffers(2);
  buffers[0] = wire::PointBuffer{};
  std::get<wire::PointBuffer>(buffers[0]).add_points()->set_x(1.0);
  std::get<wire::PointBuffer>(buffers[0]).set_id("the producer's own id is replaced");
  wire::PrimitiveBuffer triangles;
  for (std::uint64_t i = 0; i < 3; ++i) triangles.add_primitives()->add_indices(i);
  buffers[1] = triangles;
  std::size_t produced = 0;
  auto answer = upload_hull(QvoGeometryHullApiClient(*layer_).upload_hull_for_latest_geometry(), header,
                            [&]() -> Result<std::optional<HullBuffer>, std::string> {
                              if (produced == buffers.size()) return std::optional<HullBuffer>();
                              return std::optional<HullBuffer>(buffers[produced++]);
                            });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->message.id(), 3);
  EXPECT_EQ(answer->message.version_id(), 9);

  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].half_closed);
  const auto& frames = requests[0].messages;
  ASSERT_EQ(frames.size(), 4u);
  const auto first = StandinServer::parse<wire::UploadHullForGeometryStream>(frames[0]);
  ASSERT_TRUE(first.has_header());
  EXPECT_EQ(first.header().geometry_id(), 42);
  EXPECT_EQ(first.header().feature_type(), wire::FeatureType_Tin);
  EXPECT_EQ(first.header().id(), text(uuid(0x10)));
  EXPECT_EQ(first.header().belongs_to_collection(), text(uuid(0x80)));
  const auto points = StandinServer::parse<wire::UploadHullForGeometryStream>(frames[1]);
  ASSERT_TRUE(points.has_point_buffer());
  EXPECT_EQ(points.point_buffer().points_size(), 1);
  EXPECT_EQ(points.point_buffer().id(), text(uuid(0x10)));
  const auto primitives = StandinServer::parse<wire::UploadHullForGeometryStream>(frames[2]);
  ASSERT_TRUE(primitives.has_primitive_buffer());
  EXPECT_EQ(primitives.primitive_buffer().primitives_size(), 3);
  EXPECT_EQ(primitives.primitive_buffer().id(), text(uuid(0x10)));
  EXPECT_EQ(hex(frames[3]), "22 12 0A 10 " + hex(text(uuid(0x10))));

  // Without a collection the oneof stays unset.
  EXPECT_FALSE(hull_header_message(HullUploadHeader{42, wire::FeatureType_Tin, uuid(0), {}})
                   .header()
                   .has_belongs_to_collection());
}

TEST_F(HullTransferTest, FailingProducerCancelsTheUpload) {
  server_->script(kUploadHull, Reply::message(StandinServer::bytes(wire::GeometryHull{})));
  const HullUploadHeader header{42, wire::FeatureType_Tin, uuid(1), {}};
  auto answer = upload_hull(
      QvoGeometryHullApiClient(*layer_).upload_hull_for_latest_geometry(), header,
      []() -> Result<std::optional<HullBuffer>, std::string> { return unexpected(std::string("hull: no vertices")); });
  ASSERT_FALSE(answer);
  ASSERT_EQ(answer.error().index(), 1u);
  EXPECT_EQ(std::get<1>(answer.error()), "hull: no vertices");

  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].cancelled);
  EXPECT_FALSE(requests[0].half_closed);
  EXPECT_LE(requests[0].messages.size(), 1u);  // at most the header
}

TEST_F(HullTransferTest, GeoJsonChunksJoinInArrivalOrder) {
  const auto chunk = [](std::string text) {
    wire::GetHullGeoJsonResponse r;
    r.set_hull_geo_json(std::move(text));
    return StandinServer::bytes(r);
  };
  QvoGeometryHullApiClient client(*layer_);
  wire::GetLatestHullGeometryRequest request;
  request.set_geometry_id(7);

  server_->script(kHullGeoJson, Reply{{}, {chunk("{\"type\":"), chunk(""), chunk("\"Polygon\"}")}, {}});
  auto joined = read_hull_geojson(client.get_latest_hull_geojson(request));
  ASSERT_TRUE(joined) << joined.error().message;
  EXPECT_EQ(*joined, "{\"type\":\"Polygon\"}");

  server_->script(kHullGeoJson, Reply{});
  auto empty = read_hull_geojson(client.get_latest_hull_geojson(request));
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(*empty, "");

  server_->script(kHullGeoJson, Reply{{}, {chunk("{")}, make_status(StatusCode::NotFound, "no hull")});
  auto failed = read_hull_geojson(client.get_latest_hull_geojson(request));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, StatusCode::NotFound);
  EXPECT_EQ(failed.error().message, "no hull");
}

}  // namespace
}  // namespace qvo::net
