// Every result record the exported operations answer with: its Ok form (a
// default value after index 0) and its Err form (an error record after
// index 1) decode on both sides, index 2 is refused. Golden vectors of the
// values that travel only inside a result record.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/attributes.h"
#include "bridge/colors.h"
#include "bridge/commits.h"
#include "bridge/data_tables.h"
#include "bridge/downloads.h"
#include "bridge/feature_classes.h"
#include "bridge/features.h"
#include "bridge/locks.h"
#include "bridge/model_tree.h"
#include "bridge/node_link.h"
#include "bridge/profiles.h"
#include "bridge/query_filters.h"
#include "bridge/result.h"
#include "bridge/result_values.h"
#include "bridge/sections.h"
#include "bridge/segy.h"
#include "bridge/sfs.h"
#include "bridge/spatial.h"
#include "bridge/uploads.h"
#include "bridge/users.h"
#include "bridge/web_setup.h"
#include "golden.h"

namespace {

using namespace bridge_test;
using namespace QVO3;

template <class... Ts>
struct TypeList {
  static constexpr std::size_t size = sizeof...(Ts);
};

// Every answer an exported operation can give, by its bridge name.
using AllResults = TypeList<
    Result_AttributeAliasMapXfer_SerializableError, Result_bool_SerializableError,
    Result_BoreholeResultXfer_SerializableError, Result_BoundingBox_SerializableError,
    Result_BoundingBoxWithSrsIdXfer_SerializableError, Result_ChildElementsInfoXfer_SerializableError,
    Result_ColormapComplete_SerializableError, Result_ColormapDesc_SerializableError,
    Result_ColorSchemeDescription_SerializableError, Result_ColumnDescriptionXfer_SerializableError,
    Result_CommitComplete_SerializableError, Result_CommitDesc_SerializableError,
    Result_CopyFeatureSelectionOutputXfer_SerializableError, Result_DataTableXfer_SerializableError,
    Result_DownloadFileResultXfer_SerializableError, Result_DownloadResultXfer_SerializableError,
    Result_DownloadSfsResponse_SerializableError, Result_DynamicColorScale_SerializableError,
    Result_DynamicColorScaleComplete_SerializableError, Result_ElementXfer_SerializableError,
    Result_FeatureAttributeAliasXfer_SerializableError, Result_FeatureAttributeDescriptionXfer_SerializableError,
    Result_FeatureAttributesXfer_SerializableError, Result_FeatureClassDescriptionXfer_SerializableError,
    Result_FeatureDataForFeatureClassXfer_SerializableError, Result_FeatureDescriptionXfer_SerializableError,
    Result_FeaturePropertyDescriptionXfer_SerializableError, Result_FeatureWithSubgeometriesXfer_SerializableError,
    Result_GeometryHullResultXfer_SerializableError, Result_GroupXfer_SerializableError,
    Result_i64_SerializableError, Result_LinkedElementXfer_SerializableError, Result_LockInfoXfer_SerializableError,
    Result_ZiviPropertyDescriptionXfer_SerializableError, Result_NodeLinkXfer_SerializableError,
    Result_Option_HullVersion_SerializableError, Result_ParseResultXfer_SerializableError,
    Result_ProfileForCrossSectionXfer_SerializableError, Result_PropertyAliasXfer_SerializableError,
    Result_PropertyBoreholeResultXfer_SerializableError, Result_QueryFilterXfer_SerializableError,
    Result_QvoSegyHeader_SerializableError, Result_Setup_SerializableError,
    Result_SGridBoreholesResultXfer_SerializableError, Result_SgridSectionResultXfer_SerializableError,
    Result_SrsDefinitionXfer_SerializableError, Result_String_SerializableError, Result_UserXfer_SerializableError,
    Result_Vec_AccessRightsXfer_SerializableError, Result_Vec_AttributesWithFeatureDataXfer_SerializableError,
    Result_Vec_BoreholeResultXfer_SerializableError, Result_Vec_ColormapDesc_SerializableError,
    Result_Vec_ColorSchemeDescription_SerializableError, Result_Vec_ColumnDescriptionXfer_SerializableError,
    Result_Vec_CommitDesc_SerializableError, Result_Vec_ConstrainedKeyValueListXfer_SerializableError,
    Result_Vec_CrossSectionResultWithIdXfer_SerializableError, Result_Vec_DynamicColorScale_SerializableError,
    Result_Vec_ElementXfer_SerializableError, Result_Vec_FeatureClassDataXfer_SerializableError,
    Result_Vec_FeatureDescriptionXfer_SerializableError, Result_Vec_FeatureLabelXfer_SerializableError,
    Result_Vec_GetElementsResponseXfer_SerializableError, Result_Vec_GroupXfer_SerializableError,
    Result_Vec_HorizontalSectionResultWithIdXfer_SerializableError,
    Result_Vec_LinkAndGeometryIdXfer_SerializableError, Result_Vec_LockInfoXfer_SerializableError,
    Result_Vec_ZiviPropertyDescriptionXfer_SerializableError, Result_Vec_ZiviPropertyValueXfer_SerializableError,
    Result_Vec_NewColormapSubunit_SerializableError, Result_Vec_NewDynamicColorValues_SerializableError,
    Result_Vec_NodeLinkXfer_SerializableError, Result_Vec_ParsedFeatureHeaderXfer_SerializableError,
    Result_Vec_PropertyAliasXfer_SerializableError,
    Result_Vec_PropertyCrossSectionResultWithIdXfer_SerializableError,
    Result_Vec_PropertyHorizontalSectionResultWithIdXfer_SerializableError,
    Result_Vec_QueryFilterSummaryXfer_SerializableError,
    Result_Vec_SimpleFeatureClassDescriptionWithFeatureCountXfer_SerializableError,
    Result_Vec_SrsDefinitionXfer_SerializableError, Result_Vec_String_SerializableError,
    Result_Vec_TableDescriptionXfer_SerializableError, Result_Vec_UserXfer_SerializableError,
    Result_Vec_VersionedFeatureAttributeValueXfer_SerializableError,
    Result_Vec_WebAccessLevelXfer_SerializableError, Result_Vec_WebUserXfer_SerializableError,
    Result_void_SerializableError>;
static_assert(AllResults::size == 86);

// The Ok value's bytes: nothing for an operation without value.
template <class R>
Bytes default_value_bytes(Policy p) {
  if constexpr (std::is_same_v<R, Result_void_SerializableError>) {
    return {};
  } else {
    using V = decltype(R::Ok::value);
    return bridgecodec::encode(V{}, p);
  }
}

SerializableError sample_error() {
  return SerializableError("conflict", {ErrorKind::Internal{}}, std::string("at x"), std::nullopt);
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string index_refusal(Policy p) {
  if (p == Policy::ClassLibrary) return "Unknown variant index for enum";
  return "OtherString(\"invalid value: integer `2`, expected variant index 0 <= i < 2\")";
}

template <class R>
void check_both_forms() {
  SCOPED_TRACE(testing::internal::GetTypeName<R>());
  for (Policy p : kPolicies) {
    SCOPED_TRACE(policy_name(p));
    const Bytes value = default_value_bytes<R>(p);
    const Bytes ok = concat(hex("00000000"), value);
    EXPECT_EQ(bridgecodec::decode<R>(ok, p), R{});
    EXPECT_EQ(bridgecodec::encode(R{}, p), ok);

    const Bytes err = concat(hex("01000000"), bridgecodec::encode(sample_error(), p));
    EXPECT_EQ(bridgecodec::decode<R>(err, p), R::err(sample_error()));

    EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<R>(concat(hex("02000000"), value), p); }), index_refusal(p));
    // An index cut short: nothing to choose a variant by.
    for (std::size_t cut = 0; cut < 4; ++cut) {
      EXPECT_EQ(failure_of([&] { (void)bridgecodec::decode<R>(std::span(ok.data(), cut), p); }),
                short_text(p, 4 - cut));
    }
  }
  // The whole-buffer decode of the class library: nothing may follow.
  const Bytes err = concat(hex("01000000"), bridgecodec::encode(sample_error()));
  EXPECT_FALSE(R::xcodecDeserialize(err).is_ok());
  EXPECT_EQ(failure_of([&] { (void)R::xcodecDeserialize(concat(err, {0})); }), "Some input bytes were not read");
}

template <class... R>
void check_all(TypeList<R...>) {
  (check_both_forms<R>(), ...);
}

TEST(BridgeResultRecords, EveryResultDecodesOkAndErrAndRefusesIndexTwo) { check_all(AllResults{}); }

template <class R, class V>
R ok(V v) {
  R r;
  r.value = typename R::Ok{std::move(v)};
  return r;
}

// ---------------------------------------------------------------------------
// Values read in place inside their result record.

std::string le(std::uint64_t v, int n) {
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  return text(bytes);
}
std::string i64(std::int64_t v) { return le(static_cast<std::uint64_t>(v), 8); }
std::string i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }

std::vector<std::string> point(double x, double y, double z) { return {f64(x), f64(y), f64(z)}; }

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(BridgeResultRecords, ValuesReadInPlaceGoldenVectors) {
  const BoundingBox box{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  std::vector<Golden> cases;
  cases.push_back(golden("box with srs, empty", ok<Result_BoundingBoxWithSrsIdXfer_SerializableError>(
                                                    BoundingBoxWithSrsIdXfer{}),
                         join({{"00000000"}, point(0, 0, 0), point(0, 0, 0), point(0, 0, 0), point(0, 0, 0),
                               {i32(0)}})));
  cases.push_back(golden("box with srs", ok<Result_BoundingBoxWithSrsIdXfer_SerializableError>(
                                              BoundingBoxWithSrsIdXfer{box, 25832}),
                         join({{"00000000"}, point(1, 2, 3), point(4, 5, 6), point(7, 8, 9), point(10, 11, 12),
                               {i32(25832)}})));
  cases.push_back(golden("hull result, empty", ok<Result_GeometryHullResultXfer_SerializableError>(
                                                   GeometryHullResultXfer{}),
                         {"00000000", i64(0), i64(0), i64(0)}));
  cases.push_back(golden("hull result", ok<Result_GeometryHullResultXfer_SerializableError>(
                                            GeometryHullResultXfer{11, 22, -33}),
                         {"00000000", i64(11), i64(22), i64(-33)}));
  cases.push_back(golden("no hull version", Result_Option_HullVersion_SerializableError{}, {"00000000", "00"}));
  cases.push_back(golden("hull version", ok<Result_Option_HullVersion_SerializableError>(
                                             std::optional<HullVersion>(HullVersion{{1700000000123}})),
                         {"00000000", "01", i64(1700000000123)}));
  cases.push_back(golden("parsed line, no points", Result_ParseResultXfer_SerializableError{},
                         {"00000000", i64(0)}));
  cases.push_back(golden("parsed line", ok<Result_ParseResultXfer_SerializableError>(
                                            ParseResultXfer{{{1.5, -2, 3}, {4, 5, -0.25}}}),
                         join({{"00000000", i64(2)}, point(1.5, -2, 3), point(4, 5, -0.25)})));
  cases.push_back(golden("element listing, empty", ok<Result_Vec_GetElementsResponseXfer_SerializableError>(
                                                       std::vector<GetElementsResponseXfer>{{}}),
                         {"00000000", i64(1), i64(0), i64(0), i32(0), i64(0)}));
  cases.push_back(golden("element listing", ok<Result_Vec_GetElementsResponseXfer_SerializableError>(
                                                std::vector<GetElementsResponseXfer>{{{7, "ab", -3}, 2}}),
                         {"00000000", i64(1), i64(7), i64(2), text("ab"), i32(-3), i64(2)}));
  cases.push_back(golden("no files, no info (9 bytes)", Result_DownloadFileResultXfer_SerializableError{},
                         {"00000000", i64(0), "00"}));
  cases.push_back(golden("empty file", ok<Result_DownloadFileResultXfer_SerializableError>(
                                           DownloadFileResultXfer{{{"a", {}}}, std::nullopt}),
                         {"00000000", i64(1), i64(1), text("a"), i64(0), "00"}));
  cases.push_back(golden("key without values", ok<Result_Vec_ConstrainedKeyValueListXfer_SerializableError>(
                                                   std::vector<ConstrainedKeyValueListXfer>{
                                                       {{ConstrainedKey::Int{5}}, {}}}),
                         {"00000000", i64(1), "00000000", i64(5), i64(0)}));
  for (const auto& g : cases) check_golden(g);
  EXPECT_EQ(cases[10].bytes().size(), 4u + 9u);
}

template <class R>
std::function<void(const Bytes&)> decoder() {
  return [](const Bytes& b) { (void)R::xcodecDeserialize(b); };
}

TEST(BridgeResultRecords, ValuesReadInPlaceFailures) {
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void(const Bytes&)> decode;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"hull version tag 2", "00000000 02", decoder<Result_Option_HullVersion_SerializableError>(),
       "Invalid boolean value"},
      {"file content cut short", "00000000 0100000000000000 0000000000000000 0300000000000000 0102",
       decoder<Result_DownloadFileResultXfer_SerializableError>(), "Input is not large enough"},
      {"point count too large", "00000000 0000008000000000", decoder<Result_ParseResultXfer_SerializableError>(),
       "Length is too large"},
      {"file info tag 2", "00000000 0000000000000000 02", decoder<Result_DownloadFileResultXfer_SerializableError>(),
       "Invalid boolean value"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of([&] { c.decode(hex(c.bytes)); }), c.failure) << c.name;
}

}  // namespace
