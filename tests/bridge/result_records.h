// Every result record the exported operations answer with, and the check
// each gets: its Ok form (a default value after index 0) and its Err form
// (an error record after index 1) decode on both sides, index 2 is
// refused. The records are checked in slices, one test source each, so
// that no unit instantiates all of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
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
#include "tests/bridge/golden.h"

namespace bridge_test::results {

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
    Result_GeometryHullResultXfer_SerializableError, Result_GroupXfer_SerializableError, Result_i64_SerializableError,
    Result_LinkedElementXfer_SerializableError, Result_LockInfoXfer_SerializableError,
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
    Result_Vec_HorizontalSectionResultWithIdXfer_SerializableError, Result_Vec_LinkAndGeometryIdXfer_SerializableError,
    Result_Vec_LockInfoXfer_SerializableError, Result_Vec_ZiviPropertyDescriptionXfer_SerializableError,
    Result_Vec_ZiviPropertyValueXfer_SerializableError, Result_Vec_NewColormapSubunit_SerializableError,
    Result_Vec_NewDynamicColorValues_SerializableError, Result_Vec_NodeLinkXfer_SerializableError,
    Result_Vec_ParsedFeatureHeaderXfer_SerializableError, Result_Vec_PropertyAliasXfer_SerializableError,
    Result_Vec_PropertyCrossSectionResultWithIdXfer_SerializableError,
    Result_Vec_PropertyHorizontalSectionResultWithIdXfer_SerializableError,
    Result_Vec_QueryFilterSummaryXfer_SerializableError,
    Result_Vec_SimpleFeatureClassDescriptionWithFeatureCountXfer_SerializableError,
    Result_Vec_SrsDefinitionXfer_SerializableError, Result_Vec_String_SerializableError,
    Result_Vec_TableDescriptionXfer_SerializableError, Result_Vec_UserXfer_SerializableError,
    Result_Vec_VersionedFeatureAttributeValueXfer_SerializableError, Result_Vec_WebAccessLevelXfer_SerializableError,
    Result_Vec_WebUserXfer_SerializableError, Result_void_SerializableError>;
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

inline SerializableError sample_error() {
  return SerializableError("conflict", {ErrorKind::Internal{}}, std::string("at x"), std::nullopt);
}

inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::string index_refusal(Policy p) {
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

template <std::size_t Begin, class... R, std::size_t... I>
void check_slice(TypeList<R...>, std::index_sequence<I...>) {
  (check_both_forms<std::tuple_element_t<Begin + I, std::tuple<R...>>>(), ...);
}

// The results from index Begin (inclusive) to End (exclusive) of AllResults.
template <std::size_t Begin, std::size_t End>
void check_results() {
  static_assert(Begin < End && End <= AllResults::size);
  check_slice<Begin>(AllResults{}, std::make_index_sequence<End - Begin>{});
}

// The slices the test sources check; together they cover AllResults.
inline constexpr std::size_t kSliceEnds[] = {22, 44, 65, AllResults::size};

}  // namespace bridge_test::results
