// The stream primitives and generic codecs, on both sides.
#include "bridge/xcodec.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/enumeration.h"
#include "bridge/node_link.h"
#include "golden.h"

namespace {

using namespace bridge_test;
using bridgecodec::decode;
using bridgecodec::encode;

TEST(Xcodec, ScalarsGoldenVectors) {
  const Golden cases[] = {
      golden("u8", std::uint8_t{0xAB}, {"AB"}),
      golden("i8", std::int8_t{-1}, {"FF"}),
      golden("u16", std::uint16_t{0x1234}, {"3412"}),
      golden("i16", std::int16_t{-2}, {"FEFF"}),
      golden("u32", std::uint32_t{0x01020304}, {"04030201"}),
      golden("i32", std::int32_t{4326}, {"E6100000"}),
      golden("u64", std::uint64_t{0x0102030405060708}, {"0807060504030201"}),
      golden("i64", std::int64_t{-2}, {"FEFFFFFFFFFFFFFF"}),
      golden("f32", 1.0f, {"0000803F"}),
      golden("f64", -2.5, {"00000000000004C0"}),
      golden("true", true, {"01"}),
      golden("false", false, {"00"}),
      golden("string", std::string("abc"), {"0300000000000000", "616263"}),
      golden("empty string", std::string(), {"0000000000000000"}),
      golden("bytes", std::vector<std::uint8_t>{1, 2, 3}, {"0300000000000000", "01", "02", "03"}),
      golden("strings", std::vector<std::string>{"a", ""},
             {"0200000000000000", "0100000000000000", "61", "0000000000000000"}),
      golden("absent", std::optional<std::int64_t>(), {"00"}),
      golden("present", std::optional<std::int64_t>(5), {"01", "0500000000000000"}),
      golden("tuple", std::tuple<std::int32_t, bool>{1, true}, {"01000000", "01"}),
      golden("pair", std::pair<std::uint8_t, std::string>{7, "x"}, {"07", "0100000000000000", "78"}),
      golden("fixed array", std::array<std::uint8_t, 3>{1, 2, 3}, {"01", "02", "03"}),
      golden("boxed", bridgecodec::value_ptr<std::int32_t>(9), {"09000000"}),
  };
  for (const auto& g : cases) check_golden(g);
}

TEST(Xcodec, BoxedValueIsExactlyTheValue) {
  QVO3::NodeLinkXfer link;
  link.id = 3;
  EXPECT_EQ(encode(bridgecodec::value_ptr<QVO3::NodeLinkXfer>(link)), encode(link));
  bridgecodec::value_ptr<QVO3::NodeLinkXfer> a(link);
  auto b = a;  // deep copy
  b->id = 4;
  EXPECT_EQ(a->id, 3);
}

TEST(Xcodec, VariantIndexCutShort) {
  for (std::size_t n = 0; n < 4; ++n) {
    const Bytes b(n, 0);
    EXPECT_EQ(failure_of([&] { (void)decode<QVO3::TargetTypeXfer>(b); }), "Input is not large enough");
    EXPECT_EQ(failure_of([&] { (void)decode<QVO3::TargetTypeXfer>(b, Policy::Core); }),
              "UnexpectedEnd { additional: " + std::to_string(4 - n) + " }");
  }
}

TEST(Xcodec, BooleanByteTwo) {
  const Bytes b = hex("02");
  EXPECT_EQ(failure_of([&] { (void)decode<bool>(b); }), "Invalid boolean value");
  EXPECT_EQ(failure_of([&] { (void)decode<bool>(b, Policy::Core); }), "InvalidBooleanValue(2)");
  EXPECT_EQ(failure_of([&] { (void)decode<std::optional<bool>>(b); }), "Invalid boolean value");
  EXPECT_EQ(failure_of([&] { (void)decode<std::optional<bool>>(b, Policy::Core); }),
            "UnexpectedVariant { type_name: \"Option<T>\", allowed: Range { min: 0, max: 1 }, found: 2 }");
}

TEST(Xcodec, LengthLimits) {
  // Refused before any string byte is read.
  const Bytes too_long = hex("0000008000000000 61");
  EXPECT_EQ(failure_of([&] { (void)decode<std::string>(too_long); }), "Length is too large");
  EXPECT_EQ(failure_of([&] { (void)decode<std::string>(too_long, Policy::Core); }),
            "UnexpectedEnd { additional: 2147483647 }");
  const Bytes longest = hex("FFFFFF7F00000000");
  EXPECT_EQ(failure_of([&] { (void)decode<std::string>(longest); }), "Input is not large enough");
  EXPECT_EQ(failure_of([&] { (void)decode<std::vector<std::uint8_t>>(too_long); }), "Length is too large");
  EXPECT_EQ(failure_of([&] { (void)decode<std::vector<QVO3::NodeLinkXfer>>(too_long); }), "Length is too large");

  bridgecodec::XcodecSerializer s;
  EXPECT_THROW(s.serialize_len(2147483648u), bridgecodec::serialization_error);
  EXPECT_TRUE(s.bytes().empty());
  try {
    s.serialize_len(std::numeric_limits<std::uint64_t>::max());
  } catch (const bridgecodec::serialization_error& e) {
    EXPECT_STREQ(e.what(), "Length is too large");
  }
  s.serialize_len(2147483647u);
  EXPECT_EQ(s.bytes(), hex("FFFFFF7F00000000"));
  // The core writes any length.
  bridgecodec::XcodecSerializer core(Policy::Core);
  core.serialize_len(2147483648u);
  EXPECT_EQ(core.bytes(), hex("0000008000000000"));
}

// A large count in a short buffer fails at the end of the input; nothing of
// the announced size is allocated (the sanitizer run would notice).
TEST(Xcodec, CountsBeyondTheInput) {
  const Bytes links = hex("FFFFFF7F00000000 0100000000000000");
  EXPECT_EQ(failure_of([&] { (void)decode<std::vector<QVO3::NodeLinkXfer>>(links); }), "Input is not large enough");
  const Bytes huge = hex("FFFFFFFFFFFFFFFF 0100000000000000 02");
  EXPECT_EQ(failure_of([&] { (void)decode<std::vector<QVO3::NodeLinkXfer>>(huge, Policy::Core); }),
            "UnexpectedEnd { additional: 7 }");
  EXPECT_EQ(failure_of([&] { (void)decode<std::vector<std::uint8_t>>(huge, Policy::Core); }),
            "UnexpectedEnd { additional: 1 }");
  EXPECT_EQ(failure_of([&] { (void)decode<std::string>(huge, Policy::Core); }),
            "UnexpectedEnd { additional: 18446744073709551606 }");
}

TEST(Xcodec, Utf8Checks) {
  struct Case {
    const char* bytes;
    bool class_library_accepts;
    const char* core_failure;  // nullptr: accepted
  };
  const Case cases[] = {
      {"C3 28", false, "Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(1) } }"},
      {"C0 80", true, "Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(1) } }"},        // overlong
      {"ED A0 80", true, "Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(1) } }"},     // surrogate
      {"F4 90 80 80", true, "Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(1) } }"},  // > U+10FFFF
      {"F0 9F 98 80", true, nullptr},
      {"61 C3 A9 E2 82 AC", true, nullptr},
      {"61 E2 82", false, "Utf8 { inner: Utf8Error { valid_up_to: 1, error_len: None } }"},
      {"E2 82 41", false, "Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(2) } }"},
      {"F0 9F 98 41", false, "Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(3) } }"},
      {"80", false, "Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(1) } }"},
      {"F8 88 80 80 80", false, "Utf8 { inner: Utf8Error { valid_up_to: 0, error_len: Some(1) } }"},
      {"41 42 FF", false, "Utf8 { inner: Utf8Error { valid_up_to: 2, error_len: Some(1) } }"},
      // Runs of plain ASCII are skipped eight bytes at a time: faults right
      // after, inside and at the end of such runs.
      {"41 42 43 44 45 46 47 48 FF", false, "Utf8 { inner: Utf8Error { valid_up_to: 8, error_len: Some(1) } }"},
      {"41 42 43 44 45 46 47 FF 41", false, "Utf8 { inner: Utf8Error { valid_up_to: 7, error_len: Some(1) } }"},
      {"41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 E2 82", false,
       "Utf8 { inner: Utf8Error { valid_up_to: 16, error_len: None } }"},
      {"41 42 43 44 45 46 47 C3 A9 41 42 43 44 45 46 47", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Bytes body = hex(c.bytes);
    Bytes b = encode(std::vector<std::uint8_t>(body));  // same layout as a string
    const std::string as_text(body.begin(), body.end());
    EXPECT_EQ(failure_of([&] { (void)decode<std::string>(b); }),
              c.class_library_accepts ? std::string() : "Invalid UTF8 string: " + as_text);
    EXPECT_EQ(failure_of([&] { (void)decode<std::string>(b, Policy::Core); }),
              c.core_failure ? std::string(c.core_failure) : std::string());
  }
}

// The first arguments of an exported entry, as the core reads them.
TEST(Xcodec, CoreArgumentBuffers) {
  EXPECT_EQ(failure_of([] { (void)decode<std::int64_t>(hex("010203"), Policy::Core); }),
            "UnexpectedEnd { additional: 5 }");
  EXPECT_EQ(failure_of([] { (void)decode<std::int64_t>(nullptr, 8, Policy::Core); }),
            "UnexpectedEnd { additional: 8 }");
  EXPECT_EQ(decode<std::int64_t>(hex("0100000000000000 FFFFFFFF"), Policy::Core), 1);
  EXPECT_EQ(failure_of([] { (void)decode<std::optional<std::int64_t>>(Bytes{}, Policy::Core); }),
            "UnexpectedEnd { additional: 1 }");
  EXPECT_EQ(decode<std::optional<std::int64_t>>(hex("00"), Policy::Core), std::nullopt);
  EXPECT_EQ(failure_of([] { (void)decode<std::optional<double>>(hex("01 0000000000"), Policy::Core); }),
            "UnexpectedEnd { additional: 3 }");
}

// A record that contains itself through a box: depth is what bounds the
// recursion.
struct Nest {
  QVO3_UNIT_VARIANT(Leaf)
  QVO3_DATA_VARIANT(Inner, bridgecodec::value_ptr<Nest>)
  using Variant = std::variant<Leaf, Inner>;
  Variant value;
  bool operator==(const Nest&) const = default;
};

Bytes nested_bytes(std::size_t inner) {
  Bytes out;
  for (std::size_t i = 0; i < inner; ++i) out.insert(out.end(), {1, 0, 0, 0});
  out.insert(out.end(), {0, 0, 0, 0});
  return out;
}

Nest nested_value(std::size_t inner) {
  Nest n;
  for (std::size_t i = 0; i < inner; ++i) n = Nest{Nest::Inner{bridgecodec::value_ptr<Nest>(std::move(n))}};
  return n;
}

TEST(Xcodec, NestingIsLimitedOnBothSides) {
  const std::size_t deepest = bridgecodec::kDepthLimit - 1;  // plus the leaf
  for (const Policy p : kPolicies) {
    SCOPED_TRACE(policy_name(p));
    EXPECT_EQ(decode<Nest>(nested_bytes(deepest), p), nested_value(deepest));
    EXPECT_EQ(encode(nested_value(deepest), p), nested_bytes(deepest));
    EXPECT_EQ(failure_of([&] { (void)decode<Nest>(nested_bytes(deepest + 1), p); }), too_deep_text(p));
    // A million levels of foreign bytes end at the limit, not in a stack overflow.
    EXPECT_EQ(failure_of([&] { (void)decode<Nest>(nested_bytes(1'000'000), p); }), too_deep_text(p));
    // Nothing is written that the other side would refuse to read.
    try {
      (void)encode(nested_value(deepest + 1), p);
      ADD_FAILURE() << "no failure";
    } catch (const bridgecodec::serialization_error& e) {
      EXPECT_EQ(e.what(), too_deep_text(p));
    }
  }
}

TEST(Xcodec, DeserializerOwnsItsCopy) {
  Bytes input = hex("0100000000000000 78");
  bridgecodec::XcodecDeserializer d(input);
  input.assign(input.size(), 0xFF);
  EXPECT_EQ(d.deserialize_str(), "x");
  EXPECT_EQ(d.remaining(), 0u);
  EXPECT_EQ(failure_of([&] { (void)d.read_byte(); }), "Input is not large enough");
}

TEST(Xcodec, UnitVariantByIndex) {
  EXPECT_EQ(bridgecodec::unit_variant<QVO3::TargetTypeXfer>(1), QVO3::TargetTypeXfer{QVO3::TargetTypeXfer::Geometry{}});
  EXPECT_EQ(bridgecodec::unit_variant<QVO3::TargetTypeXfer>(3), std::nullopt);
  EXPECT_EQ(bridgecodec::unit_variant<Nest>(1), std::nullopt);  // carries data
}

}  // namespace
