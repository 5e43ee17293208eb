// The server's error record NetworkError (JSON in gRPC status details) and
// the wire layer's Error.
#include "core/network/network_error.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvo::net {

// Readable failure messages (found by argument-dependent lookup).
void PrintTo(const NetworkError& error, std::ostream* os) { *os << error.debug_string(); }

namespace {

using K = NetworkErrorKind;
using geometry::BoundingBox;
using geometry::Point;
using geometry::Triangle;
using geometry::Vec3;
using nlohmann::json;

Status status_with_details(std::string details) {
  Status status = make_status(StatusCode::Unknown, "some message");
  status.details = std::move(details);
  return status;
}

NetworkError internal() { return NetworkError(K::Internal); }

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// ---------------------------------------------------------------------------
// Reading: details bytes -> expected record.

struct ReadCase {
  std::string name;
  std::string details;
  NetworkError expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class FromStatusTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FromStatusTest, ReadsDetails) {
  const ReadCase& c = GetParam();
  const NetworkError got = from_status(status_with_details(c.details));
  EXPECT_EQ(got, c.expected) << "details: " << c.details << "\ngot:      " << got.debug_string()
                             << "\nexpected: " << c.expected.debug_string();
}

const Point kP1{1, 2, 3};
const Point kP2{4.5, -5.25, 6};
const Point kP3{-7, 8, 1e-3};

std::vector<ReadCase> read_cases() {
  const std::string i64_max = std::to_string(std::numeric_limits<std::int64_t>::max());
  const std::string i64_min = std::to_string(std::numeric_limits<std::int64_t>::min());
  const std::string u64_max = std::to_string(std::numeric_limits<std::uint64_t>::max());
  const std::string tri3 = R"({"DegeneratedTriangle":{"broken":{"vertices":[0,1,2]},)"
                           R"("vertices":[{"x":1,"y":2,"z":3},{"x":4.5,"y":-5.25,"z":6},{"x":-7,"y":8,"z":0.001}]}})";
  const NetworkError tri3_expected(K::DegeneratedTriangle,
                                   DegeneratedTriangleData{Triangle{{0, 1, 2}}, {kP1, kP2, kP3}});

  return {
      // The cases that matter most.
      {"EmptyDetails", "", internal()},
      {"StringForm", R"("UserNotFound")", NetworkError(K::UserNotFound)},
      {"NullForm", R"({"UserNotFound":null})", NetworkError(K::UserNotFound)},
      {"ExtraMemberIgnored", R"({"AreaAlreadyLocked":{"feature_name":"Fault A","owner":"bob"}})",
       NetworkError(K::AreaAlreadyLocked, FeatureNameData{"Fault A"})},
      {"DataKindGivenBare", R"("AreaAlreadyLocked")", internal()},
      {"UnknownKindString", R"("NoSuchKind")", internal()},
      {"UnknownKindObject", R"({"NoSuchKind":{"id":1}})", internal()},
      {"ProtobufBytes",
       std::string("\x08\x96\x01\x12\x03"
                   "abc",
                   8),
       internal()},
      {"DegeneratedTriangleTwoVertices",
       R"({"DegeneratedTriangle":{"broken":{"vertices":[0,1,2]},"vertices":[{"x":1,"y":2,"z":3},{"x":4,"y":5,"z":6}]}})",
       internal()},
      {"DegeneratedTriangleComplete", tri3, tri3_expected},
      {"IdWithFraction", R"({"GeometryNotInsideQueryBoundingBox":{"id":1.5}})", internal()},
      {"IdNegative", R"({"GeometryNotInsideQueryBoundingBox":{"id":-7}})",
       NetworkError(K::GeometryNotInsideQueryBoundingBox, IdData{-7})},

      // Names are matched exactly.
      {"NameWrongCase", R"("usernotfound")", internal()},
      {"NameWithSpace", R"(" UserNotFound")", internal()},
      {"InternalItself", R"("Internal")", internal()},
      {"LastKind", R"("SrsInsertionError")", NetworkError(K::SrsInsertionError)},

      // Document framing.
      {"WhiteSpaceAround", " \t\r\n\"AccessDenied\"\n ", NetworkError(K::AccessDenied)},
      {"WhiteSpaceOnly", "   ", internal()},
      {"TrailingGarbage", R"("UserNotFound" x)", internal()},
      {"TwoDocuments", R"("UserNotFound""UserNotFound")", internal()},
      {"ByteOrderMark", "\xEF\xBB\xBF\"UserNotFound\"", internal()},
      {"NulAfterDocument", std::string("\"UserNotFound\"\0", 15), internal()},
      {"NulAndGarbageAfterDocument", std::string("\"UserNotFound\"\0garbage", 22), internal()},
      {"NulInsideString", std::string("\"User\0NotFound\"", 15), internal()},
      {"NulOnly", std::string("\0", 1), internal()},
      {"Comment", "/* c */ \"UserNotFound\"", internal()},
      {"TopLevelNumber", "5", internal()},
      {"TopLevelNull", "null", internal()},
      {"TopLevelArray", R"(["UserNotFound"])", internal()},
      {"InvalidUtf8InName", "\"User\xFFNotFound\"", internal()},
      {"Truncated", R"({"SrsStillInUse":{"fc_count":4})", internal()},

      // The outer object.
      {"OuterTwoMembers", R"({"UserNotFound":null,"InvalidLogin":null})", internal()},
      {"OuterDuplicateMember", R"({"UserNotFound":null,"UserNotFound":null})", internal()},
      {"OuterEmpty", "{}", internal()},
      {"DatalessWithObject", R"({"UserNotFound":{}})", internal()},
      {"DatalessWithArray", R"({"UserNotFound":[]})", internal()},
      {"DataKindWithNull", R"({"SrsStillInUse":null})", internal()},
      {"DataKindWithString", R"({"AreaAlreadyLocked":"Fault A"})", internal()},

      // Records: order, extra and missing members, array form, duplicates.
      {"MembersInAnyOrder",
       R"({"DegeneratedTriangle":{"vertices":[{"z":3,"y":2,"x":1},[4.5,-5.25,6],{"y":8,"x":-7,"z":0.001}],)"
       R"("broken":{"vertices":[0,1,2]}}})",
       tri3_expected},
      {"RecordAsArray", R"({"SrsStillInUse":[4]})", NetworkError(K::SrsStillInUse, FcCountData{4})},
      {"NestedRecordsAsArrays", R"({"SafeAreaPointAdded":[[1,2,3]]})",
       NetworkError(K::SafeAreaPointAdded, PointData{kP1})},
      {"TriangleAsArray", R"({"DegeneratedTriangle":[[[0,1,2]],[[1,2,3],[4.5,-5.25,6],[-7,8,0.001]]]})", tri3_expected},
      {"RecordArrayTooShort", R"({"SafeAreaPointAdded":{"point":[1,2]}})", internal()},
      {"RecordArrayTooLong", R"({"SafeAreaPointAdded":{"point":[1,2,3,4]}})", internal()},
      {"KindRecordArrayTooLong", R"({"SrsStillInUse":[4,5]})", internal()},
      {"MissingMember", R"({"SafeAreaPointAdded":{"point":{"x":1,"y":2}}})", internal()},
      {"MissingKindMember", R"({"AreaAlreadyLocked":{"name":"Fault A"}})", internal()},
      {"DuplicateRecordMember", R"({"AreaAlreadyLocked":{"feature_name":"a","feature_name":"b"}})", internal()},
      {"DuplicateUnknownMemberIgnored", R"({"AreaAlreadyLocked":{"feature_name":"a","x":1,"x":2}})",
       NetworkError(K::AreaAlreadyLocked, FeatureNameData{"a"})},
      {"ExtraMembersAtEveryLevel",
       R"({"SafeAreaPartMissing":{"bbox":{"o":{"x":1,"y":2,"z":3,"q":[]},"u":{"u":1,"v":0,"w":0,"a":1},)"
       R"("v":{"u":0,"v":1,"w":0},"w":{"u":0,"v":0,"w":1},"extra":null},"more":{}}})",
       NetworkError(K::SafeAreaPartMissing, BBoxData{BoundingBox{kP1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})},
      {"BBoxVectorsAsPoints",
       R"({"SafeAreaPartMissing":{"bbox":{"o":{"x":1,"y":2,"z":3},"u":{"x":1,"y":0,"z":0},)"
       R"("v":{"x":0,"y":1,"z":0},"w":{"x":0,"y":0,"z":1}}}})",
       internal()},

      // Triangles.
      {"DegeneratedTriangleFourVertices",
       R"({"DegeneratedTriangle":{"broken":{"vertices":[0,1,2]},"vertices":[[1,2,3],[1,2,3],[1,2,3],[1,2,3]]}})",
       internal()},
      {"BrokenTwoIndices",
       R"({"DegeneratedTriangle":{"broken":{"vertices":[0,1]},"vertices":[[1,2,3],[4.5,-5.25,6],[-7,8,0.001]]}})",
       internal()},
      {"BrokenNegativeIndex",
       R"({"DegeneratedTriangle":{"broken":{"vertices":[0,-1,2]},"vertices":[[1,2,3],[4.5,-5.25,6],[-7,8,0.001]]}})",
       internal()},
      {"BrokenFractionalIndex",
       R"({"DegeneratedTriangle":{"broken":{"vertices":[0,1.0,2]},"vertices":[[1,2,3],[4.5,-5.25,6],[-7,8,0.001]]}})",
       internal()},
      {"BrokenVerticesAsObject",
       R"({"DegeneratedTriangle":{"broken":{"vertices":{"a":0,"b":1,"c":2}},"vertices":[[1,2,3],[4.5,-5.25,6],[-7,8,0.001]]}})",
       internal()},
      {"BrokenMaxIndex",
       R"({"DegeneratedTriangle":{"broken":{"vertices":[0,1,)" + u64_max +
           R"(]},"vertices":[[1,2,3],[4.5,-5.25,6],[-7,8,0.001]]}})",
       NetworkError(
           K::DegeneratedTriangle,
           DegeneratedTriangleData{Triangle{{0, 1, std::numeric_limits<std::uint64_t>::max()}}, {kP1, kP2, kP3}})},

      // Signed integers.
      {"IdWithExponent", R"({"GeometryNotInsideQueryBoundingBox":{"id":1e2}})", internal()},
      {"IdWithZeroFraction", R"({"GeometryNotInsideQueryBoundingBox":{"id":7.0}})", internal()},
      {"IdAsString", R"({"GeometryNotInsideQueryBoundingBox":{"id":"7"}})", internal()},
      {"IdNull", R"({"GeometryNotInsideQueryBoundingBox":{"id":null}})", internal()},
      {"IdMax", R"({"GeometryNotContainedInSelectedArea":{"id":)" + i64_max + "}}",
       NetworkError(K::GeometryNotContainedInSelectedArea, IdData{std::numeric_limits<std::int64_t>::max()})},
      {"IdMin", R"({"GeometryNotContainedInSelectedArea":{"id":)" + i64_min + "}}",
       NetworkError(K::GeometryNotContainedInSelectedArea, IdData{std::numeric_limits<std::int64_t>::min()})},
      {"IdAboveMax", R"({"GeometryNotContainedInSelectedArea":{"id":9223372036854775808}})", internal()},
      {"IdBelowMin", R"({"GeometryNotContainedInSelectedArea":{"id":-9223372036854775809}})", internal()},
      {"IdMinusZero", R"({"GeometryNotContainedInSelectedArea":{"id":-0}})",
       NetworkError(K::GeometryNotContainedInSelectedArea, IdData{0})},
      {"FeatureId", R"({"EmptyCollection":{"feature_id":-42}})", NetworkError(K::EmptyCollection, FeatureIdData{-42})},
      {"FeatureIdAboveMax", R"({"EmptyCollection":{"feature_id":18446744073709551615}})", internal()},
      {"FeatureIdFraction", R"({"EmptyCollection":{"feature_id":-42.5}})", internal()},

      // Unsigned integers.
      {"FcCount", R"({"SrsStillInUse":{"fc_count":4}})", NetworkError(K::SrsStillInUse, FcCountData{4})},
      {"FcCountMax", R"({"SrsStillInUse":{"fc_count":)" + u64_max + "}}",
       NetworkError(K::SrsStillInUse, FcCountData{std::numeric_limits<std::uint64_t>::max()})},
      {"FcCountAboveMax", R"({"SrsStillInUse":{"fc_count":18446744073709551616}})", internal()},
      {"FcCountNegative", R"({"SrsStillInUse":{"fc_count":-1}})", internal()},
      {"FcCountExponent", R"({"SrsStillInUse":{"fc_count":4E0}})", internal()},
      {"FcCountBool", R"({"SrsStillInUse":{"fc_count":true}})", internal()},

      // Doubles.
      {"DoublesFromIntegers", R"({"SafeAreaPointAdded":{"point":{"x":-1,"y":0,"z":18446744073709551615}}})",
       NetworkError(K::SafeAreaPointAdded, PointData{Point{-1, 0, 18446744073709551615.0}})},
      {"DoublesWithExponent", R"({"SafeAreaPointAdded":{"point":{"x":1e3,"y":-2.5E-2,"z":1e300}}})",
       NetworkError(K::SafeAreaPointAdded, PointData{Point{1000, -0.025, 1e300}})},
      {"DoubleOutOfRange", R"({"SafeAreaPointAdded":{"point":{"x":1e400,"y":0,"z":0}}})", internal()},
      {"DoubleAsString", R"({"SafeAreaPointAdded":{"point":{"x":"1","y":0,"z":0}}})", internal()},
      {"DoubleNaNLiteral", R"({"SafeAreaPointAdded":{"point":{"x":NaN,"y":0,"z":0}}})", internal()},

      // Point lists.
      {"PointsEmpty", R"({"SafeAreaPointMissing":{"points":[]}})", NetworkError(K::SafeAreaPointMissing, PointsData{})},
      {"PointsMixedForms", R"({"SafeAreaPointMissing":{"points":[{"x":1,"y":2,"z":3},[4.5,-5.25,6]]}})",
       NetworkError(K::SafeAreaPointMissing, PointsData{{kP1, kP2}})},
      {"PointsOneBad", R"({"SafeAreaPointMissing":{"points":[{"x":1,"y":2,"z":3},[4.5,-5.25]]}})", internal()},
      {"PointsNotArray", R"({"SafeAreaPointMissing":{"points":{"x":1,"y":2,"z":3}}})", internal()},

      // Free JSON values are kept as they are.
      {"NodeLinksList", R"({"FeatureReferencedInZivi":{"node_links":[{"id":1,"ref_id":2}]}})",
       NetworkError(K::FeatureReferencedInZivi, NodeLinksData{json::parse(R"([{"id":1,"ref_id":2}])")})},
      {"NodeLinksNull", R"({"ElementReferencedInZivi":{"node_links":null}})",
       NetworkError(K::ElementReferencedInZivi, NodeLinksData{nullptr})},
      {"NodeLinksDuplicateKeepsLast", R"({"ElementReferencedInZivi":{"node_links":{"a":1,"a":2}}})",
       NetworkError(K::ElementReferencedInZivi, NodeLinksData{json{{"a", 2}}})},
      {"NodeLinksMissing", R"({"FeatureReferencedInZivi":{}})", internal()},
      {"ChildLinks", R"({"LinkHasChildLinks":{"child_links":"anything"}})",
       NetworkError(K::LinkHasChildLinks, ChildLinksData{"anything"})},
      {"ChildLinksUnderWrongName", R"({"LinkHasChildLinks":{"node_links":[]}})", internal()},
      {"NodeLinksModeratelyDeep", R"({"FeatureReferencedInZivi":{"node_links":)" + nested_arrays(100) + "}}",
       NetworkError(K::FeatureReferencedInZivi, NodeLinksData{json::parse(nested_arrays(100))})},
      {"NodeLinksTooDeep", R"({"FeatureReferencedInZivi":{"node_links":)" + nested_arrays(200) + "}}", internal()},
      {"HugeNesting", nested_arrays(100000), internal()},

      // Strings.
      {"FeatureNameUnicode", R"({"GeometryFullyLocked":{"feature_name":"Störung \u00e9 \ud83d\ude00"}})",
       NetworkError(K::GeometryFullyLocked, FeatureNameData{"St\xC3\xB6rung \xC3\xA9 \xF0\x9F\x98\x80"})},
      {"FeatureNameLoneSurrogate", R"({"GeometryFullyLocked":{"feature_name":"\ud83d"}})", internal()},
      {"FeatureNameInvalidUtf8", "{\"GeometryFullyLocked\":{\"feature_name\":\"\xC3\"}}", internal()},
      {"FeatureNameNumber", R"({"CannotLockGeometryFully":{"feature_name":5}})", internal()},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, FromStatusTest, ::testing::ValuesIn(read_cases()),
                         [](const ::testing::TestParamInfo<ReadCase>& param_info) { return param_info.param.name; });

TEST(FromStatus, IgnoresCodeAndMessage) {
  Status status = make_status(StatusCode::Ok, "");
  status.details = R"("AccessDenied")";
  EXPECT_EQ(from_status(status), NetworkError(K::AccessDenied));
  status = make_status(StatusCode::Unauthenticated, "UserNotFound");
  EXPECT_EQ(from_status(status), internal());
}

// Every prefix and many byte mutations of valid documents: never a crash,
// and each strict prefix reads as Internal.
TEST(FromStatus, SurvivesTruncationAndMutation) {
  const NetworkError samples[] = {
      NetworkError(K::DegeneratedTriangle, DegeneratedTriangleData{Triangle{{0, 1, 2}}, {kP1, kP2, kP3}}),
      NetworkError(K::FeatureReferencedInZivi, NodeLinksData{json::parse(R"([{"id":1,"s":"x\u00e9"}])")}),
      NetworkError(K::SafeAreaPartMissing, BBoxData{BoundingBox{kP1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}),
  };
  std::mt19937 rng(12345);
  for (const auto& sample : samples) {
    const std::string text = into_status(sample, "m").details;
    ASSERT_EQ(from_status(status_with_details(text)), sample);
    for (std::size_t n = 0; n < text.size(); ++n) {
      EXPECT_EQ(from_status(status_with_details(text.substr(0, n))), internal()) << text.substr(0, n);
    }
    for (int round = 0; round < 2000; ++round) {
      std::string mutated = text;
      const int edits = 1 + static_cast<int>(rng() % 3);
      for (int e = 0; e < edits; ++e) {
        mutated[rng() % mutated.size()] = static_cast<char>(rng() % 256);
      }
      const NetworkError got = from_status(status_with_details(mutated));
      // Whatever it reads as, it is a valid record that writes and reads back.
      EXPECT_EQ(from_status(into_status(got, "")), got) << mutated;
    }
  }
}

// ---------------------------------------------------------------------------
// Writing.

TEST(IntoStatus, InvalidLogin) {
  const Status status = into_status(NetworkError(K::InvalidLogin), "wrong password");
  EXPECT_EQ(static_cast<int>(status.code), 16);
  EXPECT_EQ(status.message, "wrong password");
  EXPECT_EQ(status.details, "\"InvalidLogin\"");
  EXPECT_EQ(status.details.size(), 14u);
  EXPECT_TRUE(status.metadata.empty());
}

struct WriteCase {
  std::string name;
  NetworkError error;
  StatusCode code;
  std::string details;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IntoStatusTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IntoStatusTest, WritesCompactJsonInTableOrder) {
  const WriteCase& c = GetParam();
  const Status status = into_status(c.error, "msg");
  EXPECT_EQ(status.code, c.code);
  EXPECT_EQ(status.message, "msg");
  EXPECT_EQ(status.details, c.details);
  EXPECT_TRUE(status.metadata.empty());
}

std::vector<WriteCase> write_cases() {
  return {
      {"UserNotFound", NetworkError(K::UserNotFound), StatusCode::Unauthenticated, R"("UserNotFound")"},
      {"AccessDenied", NetworkError(K::AccessDenied), StatusCode::PermissionDenied, R"("AccessDenied")"},
      {"LockNotFound", NetworkError(K::LockNotFound), StatusCode::NotFound, R"("LockNotFound")"},
      {"AreaLocked", NetworkError(K::AreaLocked), StatusCode::FailedPrecondition, R"("AreaLocked")"},
      {"Internal", NetworkError(), StatusCode::Internal, R"("Internal")"},
      {"SrsStillInUse", NetworkError(K::SrsStillInUse, FcCountData{4}), StatusCode::InvalidArgument,
       R"({"SrsStillInUse":{"fc_count":4}})"},
      {"EmptyCollection", NetworkError(K::EmptyCollection, FeatureIdData{-3}), StatusCode::NotFound,
       R"({"EmptyCollection":{"feature_id":-3}})"},
      {"GeometryNotInsideQueryBoundingBox", NetworkError(K::GeometryNotInsideQueryBoundingBox, IdData{-7}),
       StatusCode::InvalidArgument, R"({"GeometryNotInsideQueryBoundingBox":{"id":-7}})"},
      {"AreaAlreadyLocked", NetworkError(K::AreaAlreadyLocked, FeatureNameData{"a \"b\"\n"}),
       StatusCode::FailedPrecondition, R"({"AreaAlreadyLocked":{"feature_name":"a \"b\"\n"}})"},
      {"SafeAreaPointAdded", NetworkError(K::SafeAreaPointAdded, PointData{Point{1, -2.5, 0.1}}),
       StatusCode::InvalidArgument, R"({"SafeAreaPointAdded":{"point":{"x":1.0,"y":-2.5,"z":0.1}}})"},
      {"SafeAreaPointMissing", NetworkError(K::SafeAreaPointMissing, PointsData{{kP1, kP2}}),
       StatusCode::InvalidArgument,
       R"({"SafeAreaPointMissing":{"points":[{"x":1.0,"y":2.0,"z":3.0},{"x":4.5,"y":-5.25,"z":6.0}]}})"},
      {"SafeAreaPartMissing",
       NetworkError(K::SafeAreaPartMissing, BBoxData{BoundingBox{kP1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}),
       StatusCode::InvalidArgument,
       R"({"SafeAreaPartMissing":{"bbox":{"o":{"x":1.0,"y":2.0,"z":3.0},"u":{"u":1.0,"v":0.0,"w":0.0},)"
       R"("v":{"u":0.0,"v":1.0,"w":0.0},"w":{"u":0.0,"v":0.0,"w":1.0}}}})"},
      {"DegeneratedTriangle",
       NetworkError(K::DegeneratedTriangle, DegeneratedTriangleData{Triangle{{7, 8, 9}}, {kP1, kP1, kP1}}),
       StatusCode::FailedPrecondition,
       R"({"DegeneratedTriangle":{"broken":{"vertices":[7,8,9]},"vertices":[{"x":1.0,"y":2.0,"z":3.0},)"
       R"({"x":1.0,"y":2.0,"z":3.0},{"x":1.0,"y":2.0,"z":3.0}]}})"},
      {"FeatureReferencedInZivi",
       NetworkError(K::FeatureReferencedInZivi, NodeLinksData{json::parse(R"([{"id":1, "b":[true,null]}])")}),
       StatusCode::FailedPrecondition, R"({"FeatureReferencedInZivi":{"node_links":[{"b":[true,null],"id":1}]}})"},
      {"LinkHasChildLinks", NetworkError(K::LinkHasChildLinks, ChildLinksData{json::array()}),
       StatusCode::FailedPrecondition, R"({"LinkHasChildLinks":{"child_links":[]}})"},
      // Records that cannot be written give the JSON form of Internal and
      // keep the kind's code.
      {"InvalidUtf8Name", NetworkError(K::AreaAlreadyLocked, FeatureNameData{"\xFF"}), StatusCode::FailedPrecondition,
       R"("Internal")"},
      {"NaNPoint",
       NetworkError(K::SafeAreaPointAdded, PointData{Point{std::numeric_limits<double>::quiet_NaN(), 0, 0}}),
       StatusCode::InvalidArgument, R"("Internal")"},
      {"InfinitePoint",
       NetworkError(K::SafeAreaPointMissing, PointsData{{Point{0, std::numeric_limits<double>::infinity(), 0}}}),
       StatusCode::InvalidArgument, R"("Internal")"},
      {"InfiniteInNodeLinks",
       NetworkError(K::ElementReferencedInZivi, NodeLinksData{json::array({std::numeric_limits<double>::infinity()})}),
       StatusCode::FailedPrecondition, R"("Internal")"},
      {"InvalidUtf8InNodeLinks", NetworkError(K::ElementReferencedInZivi, NodeLinksData{json{{"k", "\xC3"}}}),
       StatusCode::FailedPrecondition, R"("Internal")"},
      {"NodeLinksTooDeep",
       NetworkError(K::FeatureReferencedInZivi,
                    NodeLinksData{json::parse(nested_arrays(kMaxNetworkErrorJsonDepth - 1))}),
       StatusCode::FailedPrecondition, R"("Internal")"},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, IntoStatusTest, ::testing::ValuesIn(write_cases()),
                         [](const ::testing::TestParamInfo<WriteCase>& param_info) { return param_info.param.name; });

TEST(IntoStatus, DeepestWritableNodeLinksReadBack) {
  const NetworkError error(K::FeatureReferencedInZivi,
                           NodeLinksData{json::parse(nested_arrays(kMaxNetworkErrorJsonDepth - 2))});
  const Status status = into_status(error, "");
  EXPECT_NE(status.details, "\"Internal\"");
  EXPECT_EQ(from_status(status), error);
}

// ---------------------------------------------------------------------------
// Round trips.

TEST(RoundTrip, SafeAreaPointAddedKeepsThePointExactly) {
  const double values[] = {0.0,
                           -0.0,
                           0.1,
                           -123.456,
                           1e300,
                           -1e-300,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(),
                           9007199254740993.0,
                           2.0 / 3.0};
  for (const double x : values) {
    for (const double y : values) {
      const Point point{x, y, 3.0};
      const NetworkError error(K::SafeAreaPointAdded, PointData{point});
      const NetworkError back = from_status(into_status(error, "m"));
      const auto* data = back.data_if<PointData>();
      ASSERT_NE(data, nullptr) << back.debug_string();
      const Point got = data->point;
      EXPECT_EQ(got, point);
      EXPECT_EQ(std::signbit(got.x), std::signbit(x));
      EXPECT_EQ(std::signbit(got.y), std::signbit(y));
    }
  }
}

NetworkErrorData sample_data(NetworkErrorShape shape) {
  switch (shape) {
    case NetworkErrorShape::None:
      return NoData{};
    case NetworkErrorShape::NodeLinks:
      return NodeLinksData{json::parse(R"([{"id":5,"parent_id":null}])")};
    case NetworkErrorShape::ChildLinks:
      return ChildLinksData{json::parse(R"({"x":[1,2.5,"s"]})")};
    case NetworkErrorShape::Id:
      return IdData{std::numeric_limits<std::int64_t>::min()};
    case NetworkErrorShape::Point:
      return PointData{kP2};
    case NetworkErrorShape::Points:
      return PointsData{{kP1, kP2, kP3, kP1}};
    case NetworkErrorShape::BBox:
      return BBoxData{BoundingBox{kP3, {1, 2, 3}, {-4, 5, 6}, {7, 8, -9.5}}};
    case NetworkErrorShape::FeatureName:
      return FeatureNameData{"Horizon \xE2\x80\x93 top"};
    case NetworkErrorShape::DegeneratedTriangle:
      return DegeneratedTriangleData{Triangle{{3, 3, 4}}, {kP1, kP2, kP3}};
    case NetworkErrorShape::FeatureId:
      return FeatureIdData{std::numeric_limits<std::int64_t>::max()};
    case NetworkErrorShape::FcCount:
      return FcCountData{std::numeric_limits<std::uint64_t>::max()};
  }
  return NoData{};
}

TEST(RoundTrip, EveryKind) {
  for (const K kind : all_network_error_kinds()) {
    const NetworkError error(kind, sample_data(network_error_shape(kind)));
    const Status status = into_status(error, "message");
    EXPECT_EQ(status.code, network_error_status_code(kind)) << network_error_kind_name(kind);
    EXPECT_EQ(from_status(status), error) << status.details;
    const auto text = network_error_to_json(error);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, status.details);
    EXPECT_EQ(network_error_from_json(*text), error);
    // The written form holds no white space (compact); feature names here
    // have a space inside the string, so check the data-less kinds only.
    if (network_error_shape(kind) == NetworkErrorShape::None) {
      EXPECT_EQ(*text, "\"" + network_error_kind_name(kind) + "\"");
    }
  }
}

// ---------------------------------------------------------------------------
// The table.

TEST(Table, FiftyFiveKindsInDeclarationOrder) {
  const auto& kinds = all_network_error_kinds();
  ASSERT_EQ(kinds.size(), 55u);
  EXPECT_EQ(network_error_kind_name(kinds.front()), "UserNotFound");
  EXPECT_EQ(network_error_kind_name(kinds[33]), "FeatureReferencedInZivi");
  EXPECT_EQ(network_error_kind_name(kinds[48]), "Internal");
  EXPECT_EQ(network_error_kind_name(kinds.back()), "SrsInsertionError");
  std::set<std::string> names;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kinds[i]), i);
    const std::string name = network_error_kind_name(kinds[i]);
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(network_error_kind_from_name(name), kinds[i]);
  }
  EXPECT_EQ(network_error_kind_from_name("internal"), std::nullopt);
  EXPECT_EQ(network_error_kind_from_name(""), std::nullopt);
}

TEST(Table, StatusCodes) {
  std::size_t counts[17] = {};
  for (const K kind : all_network_error_kinds()) ++counts[static_cast<int>(network_error_status_code(kind))];
  EXPECT_EQ(counts[16], 2u);  // Unauthenticated
  EXPECT_EQ(counts[7], 1u);   // PermissionDenied
  EXPECT_EQ(counts[5], 21u);  // NotFound
  EXPECT_EQ(counts[9], 11u);  // FailedPrecondition
  EXPECT_EQ(counts[3], 19u);  // InvalidArgument
  EXPECT_EQ(counts[13], 1u);  // Internal
  EXPECT_EQ(network_error_status_code(K::NodeLinkNotFound), StatusCode::NotFound);
  EXPECT_EQ(network_error_status_code(K::NormalizedZeroNormal), StatusCode::FailedPrecondition);
  EXPECT_EQ(network_error_status_code(K::SrsInsertionError), StatusCode::InvalidArgument);
}

TEST(Table, DataShapes) {
  std::size_t with_data = 0;
  for (const K kind : all_network_error_kinds()) {
    if (network_error_shape(kind) != NetworkErrorShape::None) ++with_data;
  }
  EXPECT_EQ(with_data, 14u);
  EXPECT_EQ(network_error_shape(K::LinkHasChildLinks), NetworkErrorShape::ChildLinks);
  EXPECT_EQ(network_error_shape(K::GeometryNotContainedInSelectedArea), NetworkErrorShape::Id);
  EXPECT_EQ(network_error_shape(K::EmptyCollection), NetworkErrorShape::FeatureId);
  EXPECT_EQ(network_error_shape(K::CannotLockGeometryFully), NetworkErrorShape::FeatureName);
}

TEST(Table, OutOfRangeKindActsAsInternal) {
  const auto bogus = static_cast<K>(200);
  EXPECT_EQ(network_error_kind_name(bogus), "Internal");
  EXPECT_EQ(network_error_status_code(bogus), StatusCode::Internal);
  EXPECT_THROW((void)NetworkError{bogus}, std::invalid_argument);
}

TEST(NetworkErrorRecord, DataMustMatchTheKind) {
  EXPECT_THROW((void)NetworkError(K::AreaAlreadyLocked), std::invalid_argument);
  EXPECT_THROW((void)NetworkError(K::UserNotFound, FcCountData{1}), std::invalid_argument);
  EXPECT_THROW((void)NetworkError(K::EmptyCollection, IdData{1}), std::invalid_argument);
  EXPECT_NO_THROW((void)NetworkError(K::EmptyCollection, FeatureIdData{1}));
  const NetworkError error(K::AreaAlreadyLocked, FeatureNameData{"f"});
  const auto* data = error.data_if<FeatureNameData>();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->feature_name, "f");
  EXPECT_EQ(error.data_if<IdData>(), nullptr);
  EXPECT_EQ(NetworkError().kind(), K::Internal);
}

TEST(NetworkErrorRecord, DebugString) {
  EXPECT_EQ(NetworkError(K::UserNotFound).debug_string(), "UserNotFound");
  EXPECT_EQ(NetworkError(K::AreaAlreadyLocked, FeatureNameData{"a\"b"}).debug_string(),
            R"(AreaAlreadyLocked { feature_name: "a\"b" })");
  EXPECT_EQ(NetworkError(K::SafeAreaPointAdded, PointData{Point{1, 2.5, -3}}).debug_string(),
            "SafeAreaPointAdded { point: Point { x: 1.0, y: 2.5, z: -3.0 } }");
  EXPECT_EQ(NetworkError(K::SrsStillInUse, FcCountData{4}).debug_string(), "SrsStillInUse { fc_count: 4 }");
  EXPECT_EQ(
      NetworkError(K::DegeneratedTriangle, DegeneratedTriangleData{Triangle{{0, 1, 2}}, {kP1, kP1, kP1}})
          .debug_string(),
      "DegeneratedTriangle { broken: Triangle { vertices: [0, 1, 2] }, vertices: [Point { x: 1.0, y: 2.0, z: 3.0 }, "
      "Point { x: 1.0, y: 2.0, z: 3.0 }, Point { x: 1.0, y: 2.0, z: 3.0 }] }");
  EXPECT_EQ(NetworkError(K::LinkHasChildLinks, ChildLinksData{json::array({1, 2})}).debug_string(),
            "LinkHasChildLinks { child_links: [1,2] }");
}

// ---------------------------------------------------------------------------
// The wire layer's Error.

TEST(WireError, TextAndDebugForms) {
  const Error send = Error::channel_send_error();
  EXPECT_EQ(send.kind(), Error::Kind::ChannelSendError);
  EXPECT_EQ(send.text(), "Failed to send to channel");
  EXPECT_EQ(to_string(send), "Failed to send to channel");
  EXPECT_EQ(send.debug_string(), "ChannelSendError");

  const Error state = Error::invalid_state("receiver closed");
  EXPECT_EQ(state.kind(), Error::Kind::InvalidState);
  EXPECT_EQ(state.msg(), "receiver closed");
  EXPECT_EQ(state.text(), "Invalid state: receiver closed");
  EXPECT_EQ(state.debug_string(), R"(InvalidState { msg: "receiver closed" })");

  EXPECT_EQ(Error::invalid_state("").text(), "Invalid state: ");
  EXPECT_EQ(Error::invalid_state("a\"b\\c\nd").debug_string(), R"(InvalidState { msg: "a\"b\\c\nd" })");
  EXPECT_EQ(Error::invalid_state("x") == Error::invalid_state("x"), true);
  EXPECT_EQ(Error::invalid_state("x") == Error::channel_send_error(), false);
}

}  // namespace
}  // namespace qvo::net
