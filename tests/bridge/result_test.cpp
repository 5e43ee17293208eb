// Result records: Ok at index 0, Err at index 1, whole-buffer decoding.
#include "bridge/result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golden.h"

namespace {

using namespace bridge_test;

template <class R, class V>
R ok(V v) {
  R r;
  r.value = typename R::Ok{std::move(v)};
  return r;
}

const std::vector<std::string> kNullPointerError = {
    "01000000", "1400000000000000", text("This pointer is null"), "00000000", "00", "00"};

QVO3::SerializableError null_pointer() {
  return QVO3::SerializableError("This pointer is null", {QVO3::ErrorKind::Internal{}});
}

TEST(BridgeResults, GoldenVectors) {
  std::vector<Golden> cases;
  cases.push_back(golden("void success", QVO3::Result_void_SerializableError{}, {"00000000"}));
  cases.push_back(golden("void failure", QVO3::Result_void_SerializableError::err(null_pointer()), kNullPointerError));
  cases.push_back(golden("string abc", ok<QVO3::Result_String_SerializableError>(std::string("abc")),
                         {"00000000", "0300000000000000", "616263"}));
  cases.push_back(golden("empty string", QVO3::Result_String_SerializableError{}, {"00000000", "0000000000000000"}));
  // The 38 bytes a null client pointer answers with.
  cases.push_back(
      golden("null pointer", QVO3::Result_String_SerializableError::err(null_pointer()), kNullPointerError));
  cases.push_back(golden("bool true", ok<QVO3::Result_bool_SerializableError>(true), {"00000000", "01"}));
  cases.push_back(golden("bool false", ok<QVO3::Result_bool_SerializableError>(false), {"00000000", "00"}));
  cases.push_back(
      golden("i64", ok<QVO3::Result_i64_SerializableError>(std::int64_t{-1}), {"00000000", "FFFFFFFFFFFFFFFF"}));
  cases.push_back(golden("empty list", QVO3::Result_Vec_String_SerializableError{}, {"00000000", "0000000000000000"}));
  cases.push_back(
      golden("web access levels",
             ok<QVO3::Result_Vec_WebAccessLevelXfer_SerializableError>(std::vector<QVO3::WebAccessLevelXfer>{
                 {QVO3::WebAccessLevelXfer::Partner{}}, {QVO3::WebAccessLevelXfer::Public{}}}),
             {"00000000", "0200000000000000", "01000000", "00000000"}));
  cases.push_back(
      golden("srs definition",
             ok<QVO3::Result_SrsDefinitionXfer_SerializableError>(QVO3::SrsDefinitionXfer{1, "", "", "", ""}),
             {"00000000", "01000000", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000"}));
  for (const auto& g : cases) check_golden(g);
  EXPECT_EQ(cases[4].bytes().size(), 38u);
}

TEST(BridgeResults, WholeBufferDecode) {
  const auto r = QVO3::Result_String_SerializableError::xcodecDeserialize(hex("00000000 0300000000000000 616263"));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(std::get<0>(r.value).value, "abc");
  EXPECT_EQ(failure_of([] {
              QVO3::Result_String_SerializableError::xcodecDeserialize(hex("00000000 0300000000000000 616263 00"));
            }),
            "Some input bytes were not read");
  EXPECT_TRUE(QVO3::Result_void_SerializableError::xcodecDeserialize(hex("00000000")).is_ok());
  EXPECT_EQ(failure_of([] { QVO3::Result_void_SerializableError::xcodecDeserialize(hex("00000000 00")); }),
            "Some input bytes were not read");
  const auto err =
      QVO3::Result_void_SerializableError::xcodecDeserialize(hex("01000000 0100000000000000 78 03000000 00 00"));
  ASSERT_FALSE(err.is_ok());
  EXPECT_EQ(std::get<1>(err.value).value.message, "x");
  EXPECT_EQ(std::get<1>(err.value).value.error_kind.value.index(), 3u);
}

// What every result type must refuse, whatever its value.
template <class R>
void check_refusals() {
  const auto decode = [](const char* bytes) { return failure_of([&] { R::xcodecDeserialize(hex(bytes)); }); };
  for (const char* b : {"", "00", "0000", "000000"}) EXPECT_EQ(decode(b), "Input is not large enough") << b;
  for (const char* b : {"02000000", "00010000", "FFFFFFFF"})
    EXPECT_EQ(decode(b), "Unknown variant index for enum") << b;
  EXPECT_EQ(decode("01000000 0100000000000000 78 03000000 00 00"), "");
  EXPECT_EQ(decode("01000000 0100000000000000 78 03000000 00 00 00"), "Some input bytes were not read");
}

TEST(BridgeResults, EveryTypeRefusesTheSameWay) {
  check_refusals<QVO3::Result_void_SerializableError>();
  check_refusals<QVO3::Result_bool_SerializableError>();
  check_refusals<QVO3::Result_i64_SerializableError>();
  check_refusals<QVO3::Result_String_SerializableError>();
  check_refusals<QVO3::Result_Vec_String_SerializableError>();
  check_refusals<QVO3::Result_BoundingBox_SerializableError>();
  check_refusals<QVO3::Result_SrsDefinitionXfer_SerializableError>();
  check_refusals<QVO3::Result_Vec_SrsDefinitionXfer_SerializableError>();
  check_refusals<QVO3::Result_NodeLinkXfer_SerializableError>();
  check_refusals<QVO3::Result_Vec_NodeLinkXfer_SerializableError>();
  check_refusals<QVO3::Result_Vec_WebAccessLevelXfer_SerializableError>();
}

TEST(BridgeResults, ValueFailures) {
  EXPECT_EQ(failure_of([] { QVO3::Result_bool_SerializableError::xcodecDeserialize(hex("00000000 02")); }),
            "Invalid boolean value");
  EXPECT_EQ(failure_of([] { QVO3::Result_bool_SerializableError::xcodecDeserialize(hex("00000000")); }),
            "Input is not large enough");
  EXPECT_EQ(failure_of([] {
              QVO3::Result_Vec_NodeLinkXfer_SerializableError::xcodecDeserialize(hex("00000000 0000008000000000"));
            }),
            "Length is too large");
  EXPECT_EQ(failure_of([] {
              QVO3::Result_Vec_WebAccessLevelXfer_SerializableError::xcodecDeserialize(
                  hex("00000000 0100000000000000 03000000"));
            }),
            "Unknown variant index for enum");
}

TEST(BridgeResults, NewRecordHoldsOkWithDefault) {
  QVO3::Result_String_SerializableError r;
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(std::get<0>(r.value).value, "");
}

}  // namespace
