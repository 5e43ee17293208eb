// Geometry stream frames, their buffers and grid records: byte-exact
// encodings, how received frames read, how a bad frame is named, and the
// three geometry methods against the stand-in server.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/network/call_layer.h"
#include "core/network/wire/buffers.pb.h"
#include "core/network/wire/geometry_stream.pb.h"
#include "core/network/wire/grids.pb.h"
#include "core/network/wire/stubs/qvo_feature_api.stubs.h"
#include "core/network/wire_check.h"
#include "tests/core/network/wire_test_util.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"

namespace qvo::wire {
namespace {

using test::DecodeFailureCase;
using test::empty;
using test::EncodingCase;
using test::expect_decode_failures;
using test::expect_encodings;
using test::hex;
using test::make;
using test::MessagePtr;
using test::unhex;

// The same nine frames, numbered differently up and down.
TEST(WireGeometryStream, EncodeExactlyAndReadBack) {
  const std::vector<EncodingCase> cases = {
      // Frames.
      {"upload header frame is tag 1", make<CreateFeatureStream>([](auto& s) { s.mutable_header(); }), "0A 00"},
      {"upload flags frame is tag 6", make<CreateFeatureStream>([](auto& s) { s.mutable_flags_buffer(); }), "32 00"},
      {"update cell faces frame is tag 9", make<UpdateFeatureStream>([](auto& s) { s.mutable_cell_faces_buffer(); }),
       "4A 00"},
      {"download flags frame is tag 7", make<LoadFeatureStream>([](auto& s) { s.mutable_flags_buffer(); }), "3A 00"},
      {"download cell faces frame is tag 10", make<LoadFeatureStream>([](auto& s) { s.mutable_cell_faces_buffer(); }),
       "52 00"},
      {"download footer frame is tag 5", make<LoadFeatureStream>([](auto& s) { s.mutable_footer(); }), "2A 00"},
      {"stream message without a frame", empty<LoadFeatureStream>(), ""},
      // Headers and footers.
      {"default upload header", empty<CreateFeatureStream::Header>(), ""},
      {"empty collection id still travels",
       make<CreateFeatureStream::Header>([](auto& h) { h.set_belongs_to_collection(""); }), "6A 00"},
      {"upload header id and commit", make<CreateFeatureStream::Header>([](auto& h) {
         h.set_id(unhex("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
         h.set_commit_id(3);
       }),
       "62 10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 70 03"},
      {"update header keep_lock", make<UpdateFeatureStream::Header>([](auto& h) { h.set_keep_lock(true); }),
       "80 01 01"},
      {"update header temporal z axis", make<UpdateFeatureStream::Header>([](auto& h) { h.set_temporal_z_axis(true); }),
       "88 01 01"},
      {"update header empty srs member", make<UpdateFeatureStream::Header>([](auto& h) { h.mutable_update_srs(); }),
       "62 00"},
      {"update footer", make<UpdateFeatureStream::Footer>([](auto& f) { f.set_id("\x01"); }), "0A 01 01"},
      {"subgeometry count 0 is written", make<LoadFeatureStream::Header>([](auto& h) { h.set_subgeometry_count(0); }),
       "88 01 00"},
      {"download footer with empty lock", make<LoadFeatureStream::Footer>([](auto& f) { f.set_lock(""); }), "0A 00"},
      {"download footer id only", make<LoadFeatureStream::Footer>([](auto& f) { f.set_id("\xAB"); }), "12 01 AB"},
      // Requests and answers.
      {"safe area width 0 is written", make<LoadFeatureRequest>([](auto& r) { r.set_safe_area_width(0.0); }),
       "51 00 00 00 00 00 00 00 00"},
      {"default load request", empty<LoadFeatureRequest>(), ""},
      {"property ids travel packed", make<LoadFeatureRequest>([](auto& r) {
         r.add_simplex_property_ids(7);
         r.add_simplex_property_ids(300);
       }),
       "22 03 07 AC 02"},
      {"sub-geometry download has a two-byte key", make<LoadFeatureRequest>([](auto& r) {
         r.set_feature_id(5);
         r.set_allow_download_subgeometry(true);
       }),
       "10 05 80 01 01"},
      {"created children", make<CreateFeatureResponse>([](auto& r) {
         r.add_created_children(3);
         r.add_created_children(4);
       }),
       "12 02 03 04"},
      {"per-geometry attributes skip tag 2", make<PerGeometryAttributeExtras>([](auto& e) {
         e.set_geom_id(9);
         e.add_constrained_attribute_mapping();
       }),
       "08 09 1A 00"},
      // Buffers.
      {"empty binary member still travels", make<PropertyBuffer>([](auto& b) { b.mutable_binary_buffer(); }), "62 00"},
      {"property number and id", make<PropertyBuffer>([](auto& b) {
         b.set_property_number(2);
         b.set_id("\x07");
         b.mutable_vec_floats32()->add_floats()->add_vec(1.0f);
       }),
       "08 02 32 01 07 52 08 12 06 0A 04 00 00 80 3F"},
      {"three float32 values", make<BinaryEncodedPropertyBuffer>([](auto& b) {
         b.set_data_length(3);
         b.set_data(unhex("00 00 80 3F 00 00 00 C0 00 00 00 3F"));  // 1.0, -2.0, 0.5
         b.set_tpe(BinaryEncodedFloat32);
       }),
       "18 03 22 0C 00 00 80 3F 00 00 00 C0 00 00 00 3F 28 01"},
      {"bools travel packed", make<BoolBuffer>([](auto& b) {
         b.add_bools(true);
         b.add_bools(false);
         b.add_bools(true);
       }),
       "12 03 01 00 01"},
      {"first and last of ten elements missing", make<BoolBuffer>([](auto& b) {
         b.set_missing_length(10);
         b.set_missing(unhex("01 02"));
       }),
       "18 0A 22 02 01 02"},
      {"strings", make<StringBuffer>([](auto& b) { b.add_strings(""); }), "12 00"},
      {"primitive indices", make<Primitive>([](auto& p) {
         p.add_indices(0);
         p.add_indices(1);
         p.add_indices(2);
       }),
       "0A 03 00 01 02"},
      {"primitive without indices", empty<Primitive>(), ""},
      {"flags buffer", make<FlagsBuffer>([](auto& b) {
         b.set_flag_data("\x05");
         b.set_flag_kind(NodeFlags);
       }),
       "0A 01 05 18 02"},
      {"chunk id 0 is written", make<Buffer>([](auto& b) { b.set_chunk_id(0); }), "18 00"},
      {"no chunk id", empty<Buffer>(), ""},
      // Grid records.
      {"default grid record", empty<GridExtras>(), ""},
      {"empty orientation still travels", make<GridExtras>([](auto& g) { g.mutable_orientation(); }), "12 00"},
      {"grid record in tag order", make<GridExtras>([](auto& g) {
         g.set_sgrid_prop_alignment(CellAligned);
         g.add_split_faces_metadata();
         g.set_node_flags_esize(2);
         g.set_has_elevation(true);
         g.mutable_region_flags_header();
         g.mutable_orientation();
         g.mutable_bounds();
       }),
       "0A 00 12 00 1A 00 20 01 28 02 32 00 38 01"},
      {"negative grid index", make<GridPoint>([](auto& p) { p.set_u(-1); }), "08 FF FF FF FF FF FF FF FF FF 01"},
      {"grid index origin", empty<GridPoint>(), ""},
      {"grid bound with lower only", make<GridBound>([](auto& b) { b.mutable_lower()->set_w(1); }), "0A 02 18 01"},
      {"split node at the origin", make<FullSplitNode>([](auto& n) {
         n.mutable_destination();
         for (bool shifted : {true, false, false, true, false, false, false, true}) n.add_shifted_cells(shifted);
       }),
       "12 00 1A 08 01 00 00 01 00 00 00 01"},
      {"cell face UPlus of cell 0", empty<CellFace>(), ""},
      {"cell face WMinus of cell 5", make<CellFace>([](auto& f) {
         f.set_face_orientation(WMinus);
         f.set_cell_index(5);
       }),
       "08 05 10 05"},
      {"region", make<RegionFlagsHeader>([](auto& h) {
         h.set_flag_esize(1);
         auto* r = h.add_regions();
         r->set_region_name("a");
         r->set_position(3);
         h.set_flag_bit_length(8);
       }),
       "08 01 1A 05 0A 01 61 10 03 28 08"},
      {"voxet description", make<VoxetDescription>([](auto& v) { v.mutable_origin()->set_x(1.0); }),
       "0A 09 09 00 00 00 00 00 00 F0 3F"},
  };
  expect_encodings(cases);
}

// Received bytes read as the call layer reads every answer (unknown fields dropped).
template <class M>
M read(const std::string& hex_bytes) {
  const auto received = net::detail::Bytes::from_string(unhex(hex_bytes));
  M m;
  const auto failure = net::detail::decode(received, m);
  EXPECT_FALSE(failure) << hex_bytes << ": " << failure->message;
  return m;
}

TEST(WireGeometryStream, ReceivedFramesRead) {
  // The download stream leaves tag 6 free: such a record is skipped.
  const auto skipped = read<LoadFeatureStream>("32 00");
  EXPECT_EQ(skipped.msg_case(), LoadFeatureStream::MSG_NOT_SET);
  EXPECT_EQ(skipped.SerializeAsString(), "");

  const auto flags = read<LoadFeatureStream>("3A 00");
  EXPECT_EQ(flags.msg_case(), LoadFeatureStream::kFlagsBuffer);

  EXPECT_FALSE(read<LoadFeatureStream::Header>("").has_subgeometry_count());
  const auto counted = read<LoadFeatureStream::Header>("88 01 00");
  ASSERT_TRUE(counted.has_subgeometry_count());
  EXPECT_EQ(counted.subgeometry_count(), 0u);

  const auto locked = read<LoadFeatureStream::Footer>("0A 00");
  EXPECT_EQ(locked.msg_case(), LoadFeatureStream::Footer::kLock);
  EXPECT_EQ(locked.lock(), "");
  EXPECT_EQ(read<LoadFeatureStream::Footer>("12 01 AB").msg_case(), LoadFeatureStream::Footer::MSG_NOT_SET);

  const auto binary = read<PropertyBuffer>("62 00");
  EXPECT_EQ(binary.buffer_case(), PropertyBuffer::kBinaryBuffer);
  // Tag 7 is free; the member read before it stays.
  const auto kept = read<PropertyBuffer>("22 00 38 05");
  EXPECT_EQ(kept.buffer_case(), PropertyBuffer::kBools);
  EXPECT_EQ(hex(kept.SerializeAsString()), "22 00");
  const auto replaced = read<PropertyBuffer>("22 02 12 00 2A 00");
  EXPECT_EQ(replaced.buffer_case(), PropertyBuffer::kStrings);
  EXPECT_EQ(hex(replaced.SerializeAsString()), "2A 00");

  // The data length is not compared with the data.
  const auto short_data = read<BinaryEncodedPropertyBuffer>("18 03 22 01 00 28 02");
  EXPECT_EQ(short_data.data_length(), 3);
  EXPECT_EQ(short_data.data().size(), 1u);

  // Bools arriving one by one and packed append in arrival order.
  const auto bools = read<BoolBuffer>("10 01 12 02 00 01 10 00");
  EXPECT_EQ(bools.bools_size(), 4);
  EXPECT_EQ(hex(bools.SerializeAsString()), "12 04 01 00 01 00");

  EXPECT_FALSE(read<Buffer>("").has_chunk_id());
  EXPECT_TRUE(read<Buffer>("18 00").has_chunk_id());

  const auto oriented = read<GridExtras>("12 00");
  ASSERT_TRUE(oriented.has_orientation());
  EXPECT_FALSE(oriented.orientation().has_du());
  EXPECT_FALSE(oriented.orientation().has_dv());
  EXPECT_FALSE(oriented.orientation().has_dw());
  EXPECT_FALSE(read<GridExtras>("").has_orientation());

  // Tag 2 of the region header is free.
  EXPECT_EQ(hex(read<RegionFlagsHeader>("10 05 08 01").SerializeAsString()), "08 01");

  // A face orientation the enumeration does not name is kept.
  EXPECT_EQ(static_cast<int>(read<CellFace>("08 09").face_orientation()), 9);
}

TEST(WireGeometryStream, BadFrameNamesItsRecords) {
  const auto* down = LoadFeatureStream::descriptor();
  const std::vector<DecodeFailureCase> cases = {
      {"header id as a varint", down, "0A 02 50 01",
       "Header.id: LoadFeatureStream.msg: invalid wire type: Varint (expected LengthDelimited)"},
      {"collection id as a varint", down, "0A 02 58 01",
       "Header.belongs_to: LoadFeatureStream.msg: invalid wire type: Varint (expected LengthDelimited)"},
      {"footer id as a varint", down, "2A 02 10 01",
       "Footer.id: LoadFeatureStream.msg: invalid wire type: Varint (expected LengthDelimited)"},
      {"footer lock as a varint", down, "2A 02 08 01",
       "Footer.msg: LoadFeatureStream.msg: invalid wire type: Varint (expected LengthDelimited)"},
      {"footer lock not UTF-8", down, "2A 03 0A 01 FF",
       "Footer.msg: LoadFeatureStream.msg: invalid string value: data is not UTF-8 encoded"},
      {"upload header collection id", CreateFeatureStream::descriptor(), "0A 02 68 01",
       "Header.belongs_to: CreateFeatureStream.msg: invalid wire type: Varint (expected LengthDelimited)"},
      {"answer description as a varint", CreateFeatureResponse::descriptor(), "08 01",
       "CreateFeatureResponse.description: invalid wire type: Varint (expected LengthDelimited)"},
      {"answer children as fixed32", CreateFeatureResponse::descriptor(), "15 00 00 00 00",
       "CreateFeatureResponse.created_children: invalid wire type: ThirtyTwoBit (expected Varint)"},
      {"bools as fixed32", down, "22 07 22 05 15 00 00 00 00",
       "BoolBuffer.bools: PropertyBuffer.buffer: LoadFeatureStream.msg: invalid wire type: ThirtyTwoBit (expected "
       "Varint)"},
      {"binary type as bytes", down, "22 04 62 02 2A 00",
       "BinaryEncodedPropertyBuffer.tpe: PropertyBuffer.buffer: LoadFeatureStream.msg: invalid wire type: "
       "LengthDelimited (expected Varint)"},
      {"elevation data cut short", down, "42 04 12 02 22 05",
       "BinaryEncodedPropertyBuffer.data: ElevationBuffer.data: LoadFeatureStream.msg: buffer underflow"},
      {"grid index as fixed32", down, "0A 0B 4A 09 0A 07 0A 05 0D 00 00 00 00",
       "GridPoint.u: GridBound.lower: GridExtras.bounds: Header.grid_extras: LoadFeatureStream.msg: invalid wire "
       "type: ThirtyTwoBit (expected Varint)"},
      {"axis coordinate as a varint", down, "0A 08 4A 06 12 04 0A 02 08 00",
       "Point.x: GridOrientation.du: GridExtras.orientation: Header.grid_extras: LoadFeatureStream.msg: invalid "
       "wire type: Varint (expected SixtyFourBit)"},
      {"region position as bytes", down, "0A 08 4A 06 1A 04 1A 02 12 00",
       "Region.position: RegionFlagsHeader.regions: GridExtras.region_flags_header: Header.grid_extras: "
       "LoadFeatureStream.msg: invalid wire type: LengthDelimited (expected Varint)"},
      {"split face length as fixed32", down, "0A 09 4A 07 32 05 0D 00 00 00 00",
       "SplitFaceHeader.len: GridExtras.split_faces_metadata: Header.grid_extras: LoadFeatureStream.msg: invalid "
       "wire type: ThirtyTwoBit (expected Varint)"},
      {"split node cell flags cut short", down, "4A 04 0A 02 1A 08",
       "FullSplitNode.shifted_cells: SplitNodeBuffer.split_nodes: LoadFeatureStream.msg: buffer underflow"},
  };
  expect_decode_failures(cases);
}

using test::Pki;
using test::StandinServer;
using Reply = StandinServer::Reply;

class GeometryMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = StandinServer::start();
    layer_ = std::make_unique<net::CallLayer>(test::make_test_channel(*server_, Pki::shared().ca_pem));
  }

  std::unique_ptr<StandinServer> server_;
  std::unique_ptr<net::CallLayer> layer_;
};

TEST_F(GeometryMethodsTest, UploadSendsFramesInOrder) {
  CreateFeatureResponse created;
  created.add_created_children(11);
  server_->script("/QvoFeatureApi/create_feature2", Reply::message(StandinServer::bytes(created)));

  const std::string id = unhex("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
  std::vector<CreateFeatureStream> frames(3);
  frames[0].mutable_header()->set_id(id);
  frames[1].mutable_flags_buffer()->set_id(id);
  frames[2].mutable_footer()->set_id(id);

  auto upload = net::QvoFeatureApiClient(*layer_).create_feature2();
  for (const auto& frame : frames) ASSERT_TRUE(upload.write(frame));
  auto answer = upload.finish();
  ASSERT_TRUE(answer) << answer.error().message;
  ASSERT_EQ(answer->message.created_children_size(), 1);
  EXPECT_EQ(answer->message.created_children(0), 11);

  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].messages.size(), 3u);
  EXPECT_EQ(hex(requests[0].messages[0]), "0A 12 62 10 " + hex(id));
  EXPECT_EQ(hex(requests[0].messages[1]), "32 12 12 10 " + hex(id));
  EXPECT_EQ(hex(requests[0].messages[2]), "2A 12 0A 10 " + hex(id));
}

TEST_F(GeometryMethodsTest, DownloadEndsAtTheFirstBadFrame) {
  LoadFeatureStream header;
  header.mutable_header()->set_name("Horizon");
  LoadFeatureStream footer;
  footer.mutable_footer()->set_lock("");
  // A header, a header whose id came as a varint, and a footer that must never arrive.
  server_->script(
      "/QvoFeatureApi/load_feature2",
      Reply{{}, {StandinServer::bytes(header), unhex("0A 04 0A 00 50 01"), StandinServer::bytes(footer)}, {}});

  LoadFeatureRequest request;
  request.set_feature_id(5);
  request.set_safe_area_width(0.0);
  auto stream = net::QvoFeatureApiClient(*layer_).load_feature2(request);

  auto first = stream.next();
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ((*first)->header().name(), "Horizon");

  const std::string text =
      "failed to decode Protobuf message: Header.id: LoadFeatureStream.msg: invalid wire type: Varint (expected "
      "LengthDelimited)";
  for (int i = 0; i < 2; ++i) {
    auto bad = stream.next();
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, net::StatusCode::Internal);
    EXPECT_EQ(bad.error().message, text);
  }

  const auto requests = server_->wait_for_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/QvoFeatureApi/load_feature2");
  ASSERT_EQ(requests[0].messages.size(), 1u);
  EXPECT_EQ(hex(requests[0].messages[0]), "10 05 51 00 00 00 00 00 00 00 00");
}

}  // namespace
}  // namespace qvo::wire
