// The error record: its kinds, and the conversions from error reports,
// statuses (with the server's error record in the details), codec failures
// and faults.
#include "core/conversions/serializable_error.h"

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/network/call_layer.h"
#include "core/network/network_error.h"
#include "core/network/wire/stubs/qvo_stable_srs_api.stubs.h"
#include "tests/core/base/log_capture.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/test_channel.h"
#include "core/geometry/errors/error.h"

namespace qvo::client {

void PrintTo(ErrorKind kind, std::ostream* os) { *os << error_kind_name(kind); }

namespace {

using net::NetworkError;
using net::NetworkErrorKind;
using net::StatusCode;
using nlohmann::json;

net::Status status_with_details(StatusCode code, std::string message, std::string details) {
  net::Status status = net::make_status(code, std::move(message));
  status.details = std::move(details);
  return status;
}

AdditionalErrorData only_count(std::uint64_t count) {
  AdditionalErrorData data;
  data.count = count;
  return data;
}

const geometry::Point kP1{1, 2, 3};
const geometry::Point kP2{4.5, -5.25, 6};
const geometry::Point kP3{-7, 8, 1e-3};

// ---------------------------------------------------------------------------
// Kinds.

TEST(ErrorKindTest, IndicesAndNames) {
  const std::map<std::uint32_t, std::string_view> spot_checks = {{0, "Internal"},
                                                                 {5, "GeometryVersionNotFound"},
                                                                 {34, "ConstrainedAttributeNotFound"},
                                                                 {36, "GeometryNotInsideQueryBoundingBox"},
                                                                 {43, "RpcStackError"},
                                                                 {48, "TransportError"},
                                                                 {54, "SrsInsertionError"}};
  for (const auto& [index, name] : spot_checks) {
    const auto kind = error_kind_from_index(index);
    ASSERT_TRUE(kind) << index;
    EXPECT_EQ(error_kind_name(*kind), name);
    EXPECT_EQ(error_kind_from_name(name), kind);
  }
  EXPECT_FALSE(error_kind_from_index(35));
  EXPECT_FALSE(error_kind_from_index(55));
  EXPECT_FALSE(error_kind_from_name("internal"));

  ASSERT_EQ(all_error_kinds().size(), 54u);
  for (const ErrorKind kind : all_error_kinds()) {
    const auto index = static_cast<std::uint32_t>(kind);
    EXPECT_NE(index, 35u);
    EXPECT_EQ(error_kind_from_index(index), kind);
    EXPECT_EQ(error_kind_from_name(error_kind_name(kind)), kind);
  }
}

// ---------------------------------------------------------------------------
// Statuses: the edge cases.

struct StatusCase {
  std::string name;
  net::Status status;
  SerializableError expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

std::vector<StatusCase> status_cases() {
  net::Status transport = net::into_status(NetworkError(NetworkErrorKind::SrsStillInUse, net::FcCountData{3}),
                                           "error trying to connect: tcp connect error");
  transport.code = StatusCode::Unavailable;
  transport.transport = true;
  return {
      {"CodeDoesNotPickTheKind", net::make_status(StatusCode::Unauthenticated, "Invalid session"),
       SerializableError("Invalid session", ErrorKind::Internal)},
      {"TransportWinsOverDetails", transport,
       SerializableError("error trying to connect: tcp connect error", ErrorKind::TransportError)},
      {"CommitNotFoundIsInternal", status_with_details(StatusCode::NotFound, "no commit", R"("CommitNotFound")"),
       SerializableError("no commit", ErrorKind::Internal)},
      {"SrsStillInUseCountOnly",
       status_with_details(StatusCode::InvalidArgument, "in use", R"({"SrsStillInUse":{"fc_count":3}})"),
       SerializableError("in use", ErrorKind::SrsStillInUse, only_count(3))},
      {"NodeLinksNotAListGiveNoData",
       status_with_details(StatusCode::FailedPrecondition, "referenced",
                           R"({"FeatureReferencedInZivi":{"node_links":"7"}})"),
       SerializableError("referenced", ErrorKind::FeatureReferencedInZivi)},
      {"UnreadableDetailsAreInternal",
       status_with_details(StatusCode::FailedPrecondition, "locked", R"({"AreaAlreadyLocked":{}})"),
       SerializableError("locked", ErrorKind::Internal)},
      {"StatusMessageUnchanged",
       status_with_details(StatusCode::NotFound, "  Geometry 7\nnot found ", R"("GeometryNotFound")"),
       SerializableError("  Geometry 7\nnot found ", ErrorKind::GeometryNotFound)},
      {"StatusTextMadeValidUtf8",
       status_with_details(StatusCode::NotFound, "caf\xC3\xA9 \xFF\xFE end", R"("GeometryNotFound")"),
       SerializableError("caf\u00E9 \uFFFD\uFFFD end", ErrorKind::GeometryNotFound)},
  };
}

class StatusConversionTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusConversionTest, Converts) {
  const StatusCase& c = GetParam();
  const SerializableError got = SerializableError::from_status(c.status);
  EXPECT_EQ(got.message, c.expected.message);
  EXPECT_EQ(got.error_kind, c.expected.error_kind);
  EXPECT_FALSE(got.error_back_trace);
  EXPECT_EQ(got.additional_data, c.expected.additional_data);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, StatusConversionTest, ::testing::ValuesIn(status_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// Every failed call converted here is logged at level error.
TEST(StatusConversionTest, LogsAtLevelError) {
  auto sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger scoped(std::make_shared<log::Logger>(log::Filter::parse("error"), sink, false));

  net::Status transport = net::make_status(StatusCode::Unavailable, "connection refused");
  transport.transport = true;
  (void)SerializableError::from_status(transport);
  (void)SerializableError::from_status(
      net::into_status(NetworkError(NetworkErrorKind::AreaAlreadyLocked, net::FeatureNameData{"f"}), "locked"));
  (void)SerializableError::from_status(net::make_status(StatusCode::Unauthenticated, "no details"));

  EXPECT_EQ(
      sink->untimed(),
      (std::vector<std::string>{
          "ERROR qvo::client::serializable_error: transport error err=\"connection refused\"\n",
          "ERROR qvo::client::serializable_error: Network error error=AreaAlreadyLocked { feature_name: \"f\" }\n",
          "ERROR qvo::client::serializable_error: Network error error=Internal\n"}));
}

// ---------------------------------------------------------------------------
// Every server error record: the kind and the data it gives.

// A record of `kind` with sample data of its shape, and the data the client
// keeps of it.
std::pair<NetworkError, std::optional<AdditionalErrorData>> sample(NetworkErrorKind kind) {
  using S = net::NetworkErrorShape;
  AdditionalErrorData data;
  switch (net::network_error_shape(kind)) {
    case S::None:
      return {NetworkError(kind), std::nullopt};
    case S::NodeLinks:
    case S::ChildLinks: {
      const json links = json::array({{{"id", 1},
                                       {"ref_id", 2},
                                       {"target_type", "Geometry"},
                                       {"parent_id", 3},
                                       {"owner_id", 4},
                                       {"sibling_rank", 5}}});
      data.node_links = {NodeLinkXfer{1, 2, TargetTypeXfer::Geometry, 3, 4, 5}};
      if (net::network_error_shape(kind) == S::NodeLinks) return {NetworkError(kind, net::NodeLinksData{links}), data};
      return {NetworkError(kind, net::ChildLinksData{links}), data};
    }
    case S::Id:
      data.feature_id = -42;
      return {NetworkError(kind, net::IdData{-42}), data};
    case S::Point:
      data.point = kP2;
      return {NetworkError(kind, net::PointData{{4.5, -5.25, 6}}), data};
    case S::Points:
      data.points = {kP1, kP3};
      return {NetworkError(kind, net::PointsData{{{1, 2, 3}, {-7, 8, 1e-3}}}), data};
    case S::BBox:
      data.bounding_box = geometry::BoundingBox{kP1, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
      return {NetworkError(kind, net::BBoxData{{{1, 2, 3}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}}}), data};
    case S::FeatureName:
      data.feature_name = "Horizon A";
      return {NetworkError(kind, net::FeatureNameData{"Horizon A"}), data};
    case S::DegeneratedTriangle:
      data.triangle = geometry::Triangle{{7, 8, 9}};
      data.points = {kP1, kP2, kP3};
      return {
          NetworkError(kind, net::DegeneratedTriangleData{{{7, 8, 9}}, {{{1, 2, 3}, {4.5, -5.25, 6}, {-7, 8, 1e-3}}}}),
          data};
    case S::FeatureId:
      data.feature_id = 99;
      return {NetworkError(kind, net::FeatureIdData{99}), data};
    case S::FcCount:
      data.count = 12;
      return {NetworkError(kind, net::FcCountData{12}), data};
  }
  return {NetworkError(kind), std::nullopt};
}

TEST(StatusConversionTest, EveryServerErrorKind) {
  // Server records that have no client kind of their own.
  const std::map<std::string, ErrorKind> folded = {
      {"CommitNotFound", ErrorKind::Internal},
      {"AdminNotFound", ErrorKind::Internal},
      {"FeatureLockedInFeatureClass", ErrorKind::Internal},
      {"InvalidSafeAreaWidth", ErrorKind::Internal},
      {"SafeAreaWidthMissingBox", ErrorKind::Internal},
      {"ProbablyDbStorageMismatch", ErrorKind::PropertyMismatch},
      {"PropertyTypeMismatched", ErrorKind::PropertyMismatch},
  };
  for (const NetworkErrorKind kind : net::all_network_error_kinds()) {
    const std::string name = net::network_error_kind_name(kind);
    SCOPED_TRACE(name);
    const auto [record, data] = sample(kind);
    const SerializableError got = SerializableError::from_status(net::into_status(record, "server says"));

    const auto it = folded.find(name);
    const std::optional<ErrorKind> expected_kind = it != folded.end() ? it->second : error_kind_from_name(name);
    ASSERT_TRUE(expected_kind);
    EXPECT_EQ(got.error_kind, *expected_kind);
    EXPECT_EQ(got.message, "server says");
    EXPECT_FALSE(got.error_back_trace);
    EXPECT_EQ(got.additional_data, data);
  }
}

// Links as the server may write them; anything that is not a list of links
// drops the data but keeps the kind.
TEST(StatusConversionTest, NodeLinkPayloads) {
  const NodeLinkXfer a{1, 10, TargetTypeXfer::Element, 0, 3, 0};
  const NodeLinkXfer b{-2, 11, TargetTypeXfer::Unknown, 1, -4, 9'000'000'000};
  struct Case {
    std::string node_links;
    std::optional<std::vector<NodeLinkXfer>> expected;
  };
  const std::vector<Case> cases = {
      {R"([])", std::vector<NodeLinkXfer>{}},
      {R"([{"sibling_rank":0,"owner_id":3,"parent_id":0,"target_type":"Element","ref_id":10,"id":1,"extra":[1]},
           [-2,11,"Unknown",1,-4,9000000000]])",
       std::vector<NodeLinkXfer>{a, b}},
      {R"({"id":1})", std::nullopt},
      {R"([{"id":1,"ref_id":10,"target_type":"Element","parent_id":0,"owner_id":3}])", std::nullopt},
      {R"([{"id":1,"ref_id":10,"target_type":"Element","parent_id":0,"owner_id":2147483648,"sibling_rank":0}])",
       std::nullopt},
      {R"([{"id":1.5,"ref_id":10,"target_type":"Element","parent_id":0,"owner_id":3,"sibling_rank":0}])", std::nullopt},
      {R"([{"id":1,"ref_id":10,"target_type":"element","parent_id":0,"owner_id":3,"sibling_rank":0}])", std::nullopt},
      {R"([{"id":1,"ref_id":10,"target_type":0,"parent_id":0,"owner_id":3,"sibling_rank":0}])", std::nullopt},
      {R"([[1,10,"Element",0,3]])", std::nullopt},
      {R"(null)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node_links);
    for (const auto& [variant, member, kind] : std::vector<std::tuple<std::string, std::string, ErrorKind>>{
             {"ElementReferencedInZivi", "node_links", ErrorKind::ElementReferencedInZivi},
             {"LinkHasChildLinks", "child_links", ErrorKind::LinkHasChildLinks}}) {
      const std::string details = R"({")" + variant + R"(":{")" + member + R"(":)" + c.node_links + "}}";
      const auto got =
          SerializableError::from_status(status_with_details(StatusCode::FailedPrecondition, "m", details));
      EXPECT_EQ(got.error_kind, kind);
      if (c.expected) {
        ASSERT_TRUE(got.additional_data);
        AdditionalErrorData expected;
        expected.node_links = *c.expected;
        EXPECT_EQ(*got.additional_data, expected);
      } else {
        EXPECT_FALSE(got.additional_data);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Error reports.

TEST(ReportConversionTest, ContextChainGivesOutermostMessageOnly) {
  ErrorReport report("Unexpected unknown map type as input");
  report.context("Reading the colour map").context("Cannot create the colour scale");
  const auto got = SerializableError::from_report(std::move(report));
  EXPECT_EQ(got.message, "Cannot create the colour scale");
  EXPECT_EQ(got.error_kind, ErrorKind::Internal);
  EXPECT_FALSE(got.error_back_trace);
  EXPECT_FALSE(got.additional_data);
}

TEST(ReportConversionTest, StatusAtTheRootKeepsTheBackTrace) {
  ErrorReport report = ErrorReport::from_status(
      status_with_details(StatusCode::InvalidArgument, "in use", R"({"SrsStillInUse":{"fc_count":3}})"));
  report.context("Deleting the spatial reference");
  report.set_back_trace("0: qvo::client::delete_srs\n1: main");
  const auto got = SerializableError::from_report(std::move(report));
  EXPECT_EQ(got.message, "in use");
  EXPECT_EQ(got.error_kind, ErrorKind::SrsStillInUse);
  EXPECT_EQ(got.error_back_trace, "0: qvo::client::delete_srs\n1: main");
  EXPECT_EQ(got.additional_data, only_count(3));

  ErrorReport plain("plain");
  plain.set_back_trace("trace");
  EXPECT_EQ(SerializableError::from_report(std::move(plain)).error_back_trace, "trace");
}

TEST(ReportConversionTest, GeometryErrors) {
  const auto zero = SerializableError::from_report(
      geometry::error_report(geometry::Error::NormalizedZeroNormal{}).context("Computing normals"));
  EXPECT_EQ(zero.message,
            "Tried to normalize a zero normal. This might indicate that a geometry contains alternating normals");
  EXPECT_EQ(zero.error_kind, ErrorKind::NormalizedZeroNormal);
  EXPECT_FALSE(zero.additional_data);

  const geometry::Error broken = geometry::Error::DegeneratedTriangle{{{4, 5, 6}}, {kP1, kP2, kP3}};
  const auto got = SerializableError::from_report(geometry::error_report(broken).context("Uploading"));
  EXPECT_EQ(
      got.message,
      "Encountered a degenerated triangle: Triangle { vertices: [4, 5, 6] }\n\t [Point { x: 1.0, y: 2.0, z: 3.0 }, "
      "Point { x: 4.5, y: -5.25, z: 6.0 }, Point { x: -7.0, y: 8.0, z: 0.001 }]");
  EXPECT_EQ(got.error_kind, ErrorKind::DegeneratedTriangle);
  AdditionalErrorData expected;
  expected.triangle = geometry::Triangle{{4, 5, 6}};
  expected.points = {kP1, kP2, kP3};
  EXPECT_EQ(got.additional_data, expected);
}

// ---------------------------------------------------------------------------
// Codec failures and faults.

std::exception_ptr thrown(auto value) {
  try {
    throw value;
  } catch (...) {
    return std::current_exception();
  }
}

TEST(FaultConversionTest, Messages) {
  struct Case {
    SerializableError got;
    std::string message;
  };
  const std::vector<Case> cases = {
      {SerializableError::from_decode_error("Input is not large enough"),
       "Xcodec decode Error: Input is not large enough"},
      {SerializableError::from_encode_error("too long"), "Xcodec encode Error: too long"},
      {SerializableError::from_panic(thrown(std::runtime_error("bbox field is set"))), "Panic: 'bbox field is set'"},
      {SerializableError::from_panic(thrown("Bad value")), "Panic: 'Bad value'"},
      {SerializableError::from_panic(thrown(std::string("Timestamp field is set"))), "Panic: 'Timestamp field is set'"},
      {SerializableError::from_panic(thrown(42)), "Panic: ''"},
      {SerializableError::from_panic(nullptr), "Panic: ''"},
      {SerializableError::from_panic(thrown(std::string("name \xE2\x82 cut"))), "Panic: 'name \uFFFD cut'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, SerializableError(c.message, ErrorKind::Internal));
  }
}

// ---------------------------------------------------------------------------
// A real answer of the server, through the call layer.

TEST(StatusConversionTest, ServerAnswerOverTls) {
  auto server = test::StandinServer::start();
  net::CallLayer layer(test::make_test_channel(*server));
  const NetworkError part_missing(NetworkErrorKind::SafeAreaPartMissing,
                                  net::BBoxData{{{1, 2, 3}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}}});
  server->script("/QvoStableSrsApi/GetSrsById",
                 test::StandinServer::Reply::error(net::into_status(part_missing, "part of the safe area missing")));

  auto answer = net::QvoStableSrsApiClient(layer).get_srs_by_id(wire::GetSrsRequest{});
  ASSERT_FALSE(answer);
  const auto got = SerializableError::from_report(ErrorReport::from_status(std::move(answer).error()));
  EXPECT_EQ(got.message, "part of the safe area missing");
  EXPECT_EQ(got.error_kind, ErrorKind::SafeAreaPartMissing);
  AdditionalErrorData expected;
  expected.bounding_box = geometry::BoundingBox{kP1, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
  EXPECT_EQ(got.additional_data, expected);
}

}  // namespace
}  // namespace qvo::client
