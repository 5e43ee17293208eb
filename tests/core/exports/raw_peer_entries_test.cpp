// Answers a real gRPC server never gives (statuses alone in the head, broken
// status texts, compression flags, resets, dropped connections), from a raw
// HTTP/2 peer, through an exported entry as a C caller sees them: the result
// record, the number of sends, and the session the client keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/spatial.h"
#include "bridge/xcodec.h"
#include "core/base/base64.h"
#include "core/client/qvo_stable_client.h"
#include "core/client/runtime_handle.h"
#include "core/conversions/serializable_error.h"
#include "core/exports/c_handles.h"
#include "core/exports/qvo_api.h"
#include "core/network/network_error.h"
#include "core/network/wire/srs.pb.h"
#include "tests/standin/raw_h2_peer.h"
#include "tests/standin/test_channel.h"

namespace qvo::exports {
namespace {

using test::RawH2Peer;
using Answer = RawH2Peer::Answer;
using Kind = client::ErrorKind;

constexpr const char* kGetSrs = "/QvoStableSrsApi/GetSrsById";

std::string srs_bytes(int id) {
  wire::SrsDefinition d;
  d.set_id(id);
  d.set_name("ETRS89");
  return d.SerializeAsString();
}

std::string basic() { return "Basic " + base64_encode("ada:pw"); }

// "grpc-status-details-bin" carrying the server's error record.
net::Metadata details_of(const net::NetworkError& error) {
  return {{"grpc-status-details-bin", base64_encode(net::into_status(error, "").details)}};
}

// ziruz_get_srs_by_id(7) as a C caller makes it, the result decoded.
QVO3::Result<QVO3::SrsDefinitionXfer> get_srs(::QvoStableClient* client) {
  const auto id = bridgecodec::encode(std::int32_t{7}, bridgecodec::Policy::ClassLibrary);
  std::uint8_t* out = nullptr;
  const std::uint64_t length = ziruz_get_srs_by_id(client, id.data(), id.size(), &out);
  std::vector<std::uint8_t> bytes(out, out + length);
  ziruz_free_byte_buffer(out, length);
  return QVO3::Result<QVO3::SrsDefinitionXfer>::xcodecDeserialize(std::move(bytes));
}

struct Row {
  const char* name;
  // The answers to the call's sends in order; a send beyond them is a
  // protocol fault of the client.
  std::vector<Answer> answers;
  // Failure expected (kind, message); success otherwise.
  std::optional<Kind> kind;
  std::string message;
  std::size_t sends = 1;
  // "authorization" of the call after it: the session the client kept.
  std::string next_authorization = "Session s-1";
  std::optional<std::string> feature_name = {};
};

TEST(RawPeerEntries, ProtocolDecisionsReachTheCaller) {
  using P = RawH2Peer;
  const net::NetworkError locked(net::NetworkErrorKind::AreaAlreadyLocked, net::FeatureNameData{"Horizon A"});
  const net::NetworkError geometry_missing(net::NetworkErrorKind::GeometryNotFound, net::NoData{});
  const std::vector<Row> rows = {
      {"a status text that is not UTF-8 stays readable",
       {{P::trailers_only(5, "caf%C3%A9 %FF%FE end", details_of(geometry_missing))}},
       Kind::GeometryNotFound,
       "caf\u00E9 \uFFFD\uFFFD end"},
      {"Unavailable in the answer head is the server's answer",
       {{P::trailers_only(14, "maintenance", details_of(geometry_missing))}},
       Kind::GeometryNotFound,
       "maintenance"},
      {"compressed flag without grpc-encoding",
       {{P::grpc_head(), P::Data{P::frame(srs_bytes(7), true)}, P::grpc_trailers(0)}},
       Kind::Internal,
       "protocol error: received message with compressed-flag but no grpc-encoding was specified"},
      {"gzip-encoded answer",
       {{P::grpc_head({{"grpc-encoding", "gzip"}}), P::Data{P::frame(srs_bytes(7), true)}, P::grpc_trailers(0)}},
       Kind::Internal,
       "Content is compressed with `gzip` which isn't supported"},
      {"Invalid session in the trailers after a head is not replayed",
       {{P::grpc_head(), P::grpc_trailers(16, "Invalid session")}},
       Kind::Internal,
       "Invalid session"},
      {"Invalid session in the head is replayed once with Basic",
       {{P::trailers_only(16, "Invalid session")}, P::ok_answer(srs_bytes(7))},
       std::nullopt,
       "",
       2,
       basic()},
      {"session from an OK head",
       {P::ok_answer(srs_bytes(7), {{"session_id", "s-2"}})},
       std::nullopt,
       "",
       1,
       "Session s-2"},
      {"no session from an error head",
       {{P::trailers_only(5, "no such srs", {{"session_id", "s-9"}})}},
       Kind::Internal,
       "no such srs"},
      {"OK without a message", {{P::grpc_head(), P::grpc_trailers(0)}}, Kind::Internal, "Missing response message."},
      {"HTTP 502 without grpc-status",
       {{P::Headers{{{":status", "502"}}, true}}},
       Kind::Internal,
       "grpc-status header missing, mapped from HTTP status code 502"},
      {"stream reset", {{P::grpc_head(), P::Reset{2}}}, Kind::Internal, "Received RST_STREAM with error code 2"},
      {"the server's error record",
       {{P::trailers_only(9, "area locked", details_of(locked))}},
       Kind::AreaAlreadyLocked,
       "area locked",
       1,
       "Session s-1",
       "Horizon A"},
      {"a dropped connection is replayed once with Basic",
       {{P::Close{}}, {P::Close{}}},
       Kind::TransportError,
       "Socket closed",
       2,
       basic()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto peer = RawH2Peer::start();
    // Send 0 brings the session "s-1"; then the row's answers; then OK.
    peer->handle(kGetSrs, [&row](const RawH2Peer::Request& request) -> Answer {
      if (request.number == 0) return RawH2Peer::ok_answer(srs_bytes(1), {{"session_id", "s-1"}});
      if (request.number <= row.answers.size()) return row.answers[request.number - 1];
      return RawH2Peer::ok_answer(srs_bytes(1));
    });
    auto handle = client::Handle::try_new();
    ASSERT_TRUE(handle);
    auto stable = std::make_unique<client::QvoStableClient>(
        client::QvoStableClient::create(std::move(*handle), "ada", "pw", test::make_test_channel(peer->address())));
    ::QvoStableClient* c = to_c(stable.get());

    ASSERT_TRUE(get_srs(c).is_ok());
    const auto result = get_srs(c);
    if (row.kind) {
      ASSERT_FALSE(result.is_ok());
      const QVO3::SerializableError& error = std::get<1>(result.value).value;
      EXPECT_EQ(error.message, row.message);
      EXPECT_EQ(static_cast<std::uint32_t>(error.error_kind.value.index()), static_cast<std::uint32_t>(*row.kind));
      const std::optional<std::string> feature_name =
          error.additional_data ? error.additional_data->feature_name : std::nullopt;
      EXPECT_EQ(feature_name, row.feature_name);
    } else {
      ASSERT_TRUE(result.is_ok()) << std::get<1>(result.value).value.message;
      EXPECT_EQ(std::get<0>(result.value).value.id, 7);
    }
    ASSERT_TRUE(get_srs(c).is_ok());

    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), row.sends + 2);
    const auto authorization = [&](std::size_t i) {
      const std::string* value = net::find_metadata(requests[i].headers, "authorization");
      return value ? *value : std::string("<none>");
    };
    EXPECT_EQ(authorization(1), "Session s-1");
    if (row.sends == 2) {
      EXPECT_EQ(authorization(2), basic());
    }
    EXPECT_EQ(authorization(row.sends + 1), row.next_authorization);
  }
}

}  // namespace
}  // namespace qvo::exports
