#include "core/geometry/common/object_attribute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bridge/xcodec.h"

namespace qvo::geometry {
namespace {

using K = ObjectAttributeKey;
using V = ObjectAttributeValue;

K segy(SegyAttributeKey key) { return {K::Segy{std::move(key)}}; }
K extra_header(std::uint16_t n) { return segy({SegyAttributeKey::ExtraTextHeader{n}}); }
K download(bool replace, std::optional<std::string> suffix) {
  return {K::AdditionalDownload{replace, std::move(suffix)}};
}
K custom(std::string text) { return {K::Custom{std::move(text)}}; }

V integer(std::int64_t v) { return {V::Integer{v}}; }
V real(double v) { return {V::Float{v}}; }
V text(std::string v) { return {V::String{std::move(v)}}; }
V color(float a, float r, float g, float b) { return {V::Color{Color{a, r, g, b}}}; }
V stamp(std::int32_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
        std::uint8_t second, std::uint32_t nanosecond) {
  return {V::TimeStamp{UtcDateTime{year, month, day, hour, minute, second, nanosecond}}};
}

std::vector<std::uint8_t> hex(std::string_view digits) {
  std::vector<std::uint8_t> out;
  std::string clean;
  for (char c : digits) {
    if (c != ' ') clean += c;
  }
  for (std::size_t i = 0; i + 1 < clean.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(clean.substr(i, 2), nullptr, 16)));
  }
  return out;
}

TEST(ObjectAttributeKeyTest, TextFormsBothWays) {
  struct Case {
    std::string text;
    K key;
    std::string printed;
    bool internal;
  };
  const std::vector<Case> cases = {
      {"m_extended_header_12", extra_header(12), "m_extended_header_12", true},
      {"m_extended_header_012", extra_header(12), "m_extended_header_12", true},
      {"m_extended_header_+007", extra_header(7), "m_extended_header_7", true},
      {"m_extended_header_65535", extra_header(65535), "m_extended_header_65535", true},
      {"m_extended_header_65536", custom("m_extended_header_65536"), "m_extended_header_65536", true},
      {"m_extended_header_", custom("m_extended_header_"), "m_extended_header_", true},
      {"m_extended_header_x", custom("m_extended_header_x"), "m_extended_header_x", true},
      {"m_extended_header_+", custom("m_extended_header_+"), "m_extended_header_+", true},
      {"m_extended_header_-", custom("m_extended_header_-"), "m_extended_header_-", true},
      {"m_extended_header_-0", custom("m_extended_header_-0"), "m_extended_header_-0", true},
      {"m_extended_header_ 1", custom("m_extended_header_ 1"), "m_extended_header_ 1", true},
      {"m_replace_download", download(true, std::nullopt), "m_replace_download", true},
      {"m_additional_download", download(false, std::nullopt), "m_additional_download", true},
      {"m_additional_download_web", download(false, "web"), "m_additional_download_web", true},
      {"m_replace_download_a_b", download(true, "a_b"), "m_replace_download_a_b", true},
      {"m_additional_download_", download(false, ""), "m_additional_download_", true},
      {"m_additional_downloadx", custom("m_additional_downloadx"), "m_additional_downloadx", true},
      {"Color", {K::Color{}}, "Color", false},
      {"color", custom("color"), "color", false},
      {"m_coc", {K::ConstrainedColor{}}, "m_coc", true},
      {"m_gid", {K::Id{}}, "m_gid", true},
      {"oname", {K::Oname{}}, "oname", false},
      {"m_captured_version", {K::CapturedVersion{}}, "m_captured_version", true},
      {"m_subfeature_kind", {K::SubfeatureKind{}}, "m_subfeature_kind", true},
      {"m_subfeature_image_metadata", {K::SubfeatureImageMetadata{}}, "m_subfeature_image_metadata", true},
      {"m_sample_interval", segy({SegyAttributeKey::SampleInterval{}}), "m_sample_interval", true},
      {"m_trace_max_length", segy({SegyAttributeKey::MaxTraceLength{}}), "m_trace_max_length", true},
      {"m_text_header", segy({SegyAttributeKey::TextHeader{}}), "m_text_header", true},
      {"m_binary_header", segy({SegyAttributeKey::BinaryHeader{}}), "m_binary_header", true},
      {"m_volume_label", segy({SegyAttributeKey::VolumeLabel{}}), "m_volume_label", true},
      {"m_segy_settings", segy({SegyAttributeKey::SegySettings{}}), "m_segy_settings", true},
      {"shapestyle", {K::ShapeStyle{}}, "shapestyle", false},
      {"shapetype", {K::ShapeType{}}, "shapetype", false},
      {"m_own", custom("m_own"), "m_own", true},
      {"m_", custom("m_"), "m_", true},
      {"m", custom("m"), "m", false},
      {"", custom(""), "", false},
      {"Color ", custom("Color "), "Color ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const K key = key_from_text(c.text);
    EXPECT_EQ(key, c.key) << key_debug_text(key);
    EXPECT_EQ(key_to_text(key), c.printed);
    EXPECT_EQ(is_internal(key), c.internal);
    EXPECT_EQ(key_from_text(c.printed), c.key);
  }
}

TEST(ObjectAttributeKeyTest, DebugText) {
  EXPECT_EQ(key_debug_text({K::Oname{}}), "Oname");
  EXPECT_EQ(key_debug_text(extra_header(3)), "Segy(ExtraTextHeader(3))");
  EXPECT_EQ(key_debug_text(segy({SegyAttributeKey::TextHeader{}})), "Segy(TextHeader)");
  EXPECT_EQ(key_debug_text(download(true, "w\"")), "AdditionalDownload { replace: true, suffix: Some(\"w\\\"\") }");
  EXPECT_EQ(key_debug_text(download(false, std::nullopt)), "AdditionalDownload { replace: false, suffix: None }");
  EXPECT_EQ(key_debug_text(custom("a\nb")), "Custom(\"a\\nb\")");
}

TEST(ObjectAttributeKeyTest, SortingFollowsVariantThenPayload) {
  const std::vector<K> sorted = {
      {K::Color{}},
      {K::ConstrainedColor{}},
      {K::Id{}},
      {K::Oname{}},
      {K::CapturedVersion{}},
      {K::SubfeatureKind{}},
      {K::SubfeatureImageMetadata{}},
      segy({SegyAttributeKey::SampleInterval{}}),
      segy({SegyAttributeKey::SegySettings{}}),
      extra_header(2),
      extra_header(10),
      {K::ShapeStyle{}},
      {K::ShapeType{}},
      download(false, std::nullopt),
      download(false, ""),
      download(false, "a"),
      download(false, "ab"),
      download(false, "b"),
      download(true, std::nullopt),
      download(true, "a"),
      custom(""),
      custom("Z"),
      custom("a"),
      custom("ab"),
      custom("z"),
      custom("\xc3\xa9"),  // bytes compare unsigned: 0xc3 after 'z'
  };
  std::vector<K> shuffled = sorted;
  std::mt19937 random(7);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, sorted);
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(sorted[i] < sorted[i + 1]) << key_debug_text(sorted[i]);
    EXPECT_EQ(compare_keys(sorted[i], sorted[i]), std::strong_ordering::equal);
  }
}

TEST(ObjectAttributeValueTest, TextForms) {
  struct Case {
    V value;
    std::string text;
    std::string debug;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {{}, "", "NotSet"},
      {integer(-5), "-5", "Integer(-5)"},
      {integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808", "Integer(-9223372036854775808)"},
      {real(2.0), "2", "Float(2.0)"},
      {real(0.1), "0.1", "Float(0.1)"},
      {real(1e21), "1000000000000000000000", "Float(1e21)"},
      {real(-0.0), "-0", "Float(-0.0)"},
      {real(nan), "NaN", "Float(NaN)"},
      {real(inf), "inf", "Float(inf)"},
      {real(-inf), "-inf", "Float(-inf)"},
      {text("a \"b\""), "a \"b\"", "String(\"a \\\"b\\\"\")"},
      {{V::Bool{true}}, "true", "Bool(true)"},
      {{V::Bool{false}}, "false", "Bool(false)"},
      {color(1, 1, 0, 0), "1/0/0/1", "Color(Color { a: 1.0, r: 1.0, g: 0.0, b: 0.0 })"},
      {color(0.5f, 0.1f, 0.2f, 1e-7f), "0.1/0.2/0.0000001/0.5", "Color(Color { a: 0.5, r: 0.1, g: 0.2, b: 1e-7 })"},
      {stamp(2024, 5, 1, 12, 0, 0, 0), "timestamp: 2024-05-01 12:00:00 UTCs", "TimeStamp(2024-05-01T12:00:00Z)"},
      {stamp(2024, 5, 1, 12, 0, 1, 500'000'000), "timestamp: 2024-05-01 12:00:01.500 UTCs",
       "TimeStamp(2024-05-01T12:00:01.500Z)"},
      {stamp(1969, 12, 31, 23, 59, 59, 999'001'000), "timestamp: 1969-12-31 23:59:59.999001 UTCs",
       "TimeStamp(1969-12-31T23:59:59.999001Z)"},
      {stamp(2000, 1, 2, 3, 4, 5, 7), "timestamp: 2000-01-02 03:04:05.000000007 UTCs",
       "TimeStamp(2000-01-02T03:04:05.000000007Z)"},
      {stamp(10000, 1, 1, 0, 0, 0, 0), "timestamp: +10000-01-01 00:00:00 UTCs", "TimeStamp(+10000-01-01T00:00:00Z)"},
      {stamp(-1, 6, 30, 8, 9, 10, 0), "timestamp: -0001-06-30 08:09:10 UTCs", "TimeStamp(-0001-06-30T08:09:10Z)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(value_to_text(c.value), c.text);
    EXPECT_EQ(value_debug_text(c.value), c.debug);
  }
}

TEST(ObjectAttributeValueTest, EqualityAndPartialOrder) {
  using O = std::partial_ordering;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    V a;
    V b;
    O order;
    bool equal;
  };
  const std::vector<Case> cases = {
      {{}, {}, O::equivalent, true},
      {{}, integer(-5), O::less, false},
      {integer(-5), {}, O::greater, false},
      {{}, text(""), O::less, false},
      {{}, {V::Bool{false}}, O::less, false},
      {{}, stamp(1, 1, 1, 0, 0, 0, 0), O::less, false},
      {{}, real(nan), O::less, false},
      {{}, color(1, 1, 1, 1), O::unordered, false},
      {color(1, 1, 1, 1), {}, O::unordered, false},
      {color(1, 0.5f, 0, 0), color(1, 0.5f, 0, 0), O::unordered, true},
      {color(1, 0.5f, 0, 0), color(1, 0.5f, 0, 1), O::unordered, false},
      {color(0, -0.0f, 0, 0), color(0, 0, 0, 0), O::unordered, true},
      {integer(1), real(1.0), O::unordered, false},
      {integer(1), integer(2), O::less, false},
      {integer(3), integer(3), O::equivalent, true},
      {real(nan), real(nan), O::unordered, false},
      {real(nan), real(1), O::unordered, false},
      {real(0.0), real(-0.0), O::equivalent, true},
      {real(1.5), real(-2), O::greater, false},
      {text("ab"), text("b"), O::less, false},
      {text("a"), text("ab"), O::less, false},
      {text("\xc3\xa9"), text("z"), O::greater, false},
      {{V::Bool{false}}, {V::Bool{true}}, O::less, false},
      {stamp(1969, 12, 31, 23, 59, 59, 999'000'000), stamp(1970, 1, 1, 0, 0, 0, 0), O::less, false},
      {stamp(2024, 5, 1, 12, 0, 0, 1), stamp(2024, 5, 1, 12, 0, 0, 1), O::equivalent, true},
      {text("1"), integer(1), O::unordered, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(value_debug_text(c.a) + " vs " + value_debug_text(c.b));
    EXPECT_EQ(c.a <=> c.b, c.order);
    EXPECT_EQ(c.a == c.b, c.equal);
  }
}

TEST(ObjectAttributeValueTest, FromJson) {
  struct Case {
    std::string json;
    std::optional<V> value;  // nullopt: the conversion fails
  };
  const std::vector<Case> cases = {
      {"null", V{}},
      {"true", V{V::Bool{true}}},
      {"false", V{V::Bool{false}}},
      {"-1", integer(-1)},
      {"0", integer(0)},
      {"9223372036854775807", integer(std::numeric_limits<std::int64_t>::max())},
      {"-9223372036854775808", integer(std::numeric_limits<std::int64_t>::min())},
      {"1.0", real(1.0)},
      {"1e2", real(100.0)},
      {"-0.0", real(-0.0)},
      {"\"x\\u00e9\"", text("x\xc3\xa9")},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"[1,2]", std::nullopt},
      {"{\"a\": [null, \"b\"]}", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto parsed = nlohmann::json::parse(c.json);
    const std::string compact = parsed.dump();
    auto value = value_from_json(std::move(parsed));
    if (c.value) {
      ASSERT_TRUE(value) << value.error().message();
      EXPECT_EQ(value_debug_text(*value), value_debug_text(*c.value));
    } else {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error().message(), "Unsupported JSON -> ObjectAttributeValue conversion: " + compact);
    }
  }
  EXPECT_EQ(value_from_json(nlohmann::json::parse("{\"a\":[null,\"b\"]}")).error().message(),
            "Unsupported JSON -> ObjectAttributeValue conversion: {\"a\":[null,\"b\"]}");
}

TEST(ImageMetadataTest, WritesCompactJson) {
  struct Case {
    ImageMetadata metadata;
    std::string json;
  };
  const std::vector<Case> cases = {
      {{std::pair{1U, 2U}, std::nullopt, 1.0},
       R"({"begin_image_coordinates":[1,2],"end_image_coordinates":null,"depth_extension":1.0})"},
      {{std::nullopt, std::pair{0U, 4294967295U}, 0.1},
       R"({"begin_image_coordinates":null,"end_image_coordinates":[0,4294967295],"depth_extension":0.1})"},
      {{std::nullopt, std::nullopt, -2.5e20},
       R"({"begin_image_coordinates":null,"end_image_coordinates":null,"depth_extension":-2.5e20})"},
      {{std::nullopt, std::nullopt, std::numeric_limits<double>::infinity()},
       R"({"begin_image_coordinates":null,"end_image_coordinates":null,"depth_extension":null})"},
  };
  for (const Case& c : cases) {
    const V value = V::image_metadata(c.metadata);
    EXPECT_EQ(value, text(c.json));
    auto back = get_image_metadata(value);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->begin_image_coordinates, c.metadata.begin_image_coordinates);
    EXPECT_EQ(back->end_image_coordinates, c.metadata.end_image_coordinates);
    if (std::isfinite(c.metadata.depth_extension)) {
      EXPECT_EQ(back->depth_extension, c.metadata.depth_extension);
    } else {
      // Written as null, read back as NaN rather than refused.
      EXPECT_TRUE(std::isnan(back->depth_extension));
    }
  }
}

TEST(ImageMetadataTest, ReadsObjectAndArrayForms) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  struct Case {
    std::string json;
    std::optional<ImageMetadata> metadata;
    std::string error;  // part of the failure text
  };
  const std::vector<Case> cases = {
      {R"({"depth_extension":2.5})", ImageMetadata{std::nullopt, std::nullopt, 2.5}, ""},
      {R"([null,[1,2],0])", ImageMetadata{std::nullopt, P{1, 2}, 0}, ""},
      {R"( {"end_image_coordinates":[3,4],"other":{"x":[1]},"other":1,"begin_image_coordinates":null,
          "depth_extension":-1} )",
       ImageMetadata{std::nullopt, P{3, 4}, -1}, ""},
      {R"({"begin_image_coordinates":[0,4294967295],"depth_extension":7})", ImageMetadata{P{0, 4294967295U}, {}, 7},
       ""},
      {R"({"begin_image_coordinates":[1,2]})", std::nullopt, "missing field `depth_extension`"},
      {R"({"depth_extension":1,"depth_extension":2})", std::nullopt, "duplicate field `depth_extension`"},
      {R"({"begin_image_coordinates":null,"begin_image_coordinates":null,"depth_extension":1})", std::nullopt,
       "duplicate field `begin_image_coordinates`"},
      {R"([null,null])", std::nullopt, "invalid length 2, expected struct ImageMetadata with 3 elements"},
      {R"([null,null,1,2])", std::nullopt, "invalid length 4"},
      {R"({"begin_image_coordinates":[1],"depth_extension":1})", std::nullopt, "invalid length 1"},
      {R"({"begin_image_coordinates":[-1,2],"depth_extension":1})", std::nullopt, "invalid value: integer `-1`"},
      {R"({"begin_image_coordinates":[4294967296,2],"depth_extension":1})", std::nullopt, "expected u32"},
      {R"({"begin_image_coordinates":[1.5,2],"depth_extension":1})", std::nullopt, "invalid type: floating point"},
      {R"({"begin_image_coordinates":"1,2","depth_extension":1})", std::nullopt, "invalid type: string \"1,2\""},
      {R"({"depth_extension":"1"})", std::nullopt, "expected f64"},
      {R"(5)", std::nullopt, "invalid type: integer `5`, expected struct ImageMetadata"},
      {R"({"depth_extension":1} x)", std::nullopt, "line 1, column 23"},
      {R"({"depth_extension":)", std::nullopt, "parse error"},
      {"", std::nullopt, "parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto read = get_image_metadata(text(c.json));
    if (c.metadata) {
      ASSERT_TRUE(read) << read.error().message();
      EXPECT_EQ(*read, *c.metadata);
    } else {
      ASSERT_FALSE(read);
      EXPECT_NE(read.error().message().find(c.error), std::string::npos) << read.error().message();
    }
  }
}

TEST(ImageMetadataTest, RefusesOtherValues) {
  EXPECT_EQ(get_image_metadata(V{}).error().message(), "No image metadata attribute found");
  EXPECT_EQ(get_image_metadata(integer(1)).error().message(), "Expected a string attribute");
  EXPECT_EQ(get_image_metadata(color(1, 1, 1, 1)).error().message(), "Expected a string attribute");
}

TEST(ObjectAttributeLookupTest, FirstEqualKeyElseNotSet) {
  const ObjectAttributes attributes = {
      {{K::Oname{}}, text("first")}, {extra_header(1), integer(1)}, {{K::Oname{}}, text("second")}};
  EXPECT_EQ(find_attribute(attributes, {K::Oname{}}), text("first"));
  EXPECT_EQ(find_attribute(attributes, extra_header(1)), integer(1));
  EXPECT_EQ(&find_attribute(attributes, extra_header(2)), &DEFAULT_OBJECT_ATTRIBUTE_VALUE);
  EXPECT_TRUE(DEFAULT_OBJECT_ATTRIBUTE_VALUE.is_not_set());
}

// The straightforward merge: one scan of target per source entry.
ObjectAttributes merge_by_scanning(ObjectAttributes source, ObjectAttributes target) {
  for (auto& [key, value] : source) {
    auto it =
        std::find_if(target.begin(), target.end(), [&key](const ObjectAttribute& entry) { return entry.first == key; });
    if (it == target.end()) {
      target.emplace_back(std::move(key), std::move(value));
    } else if (it->second.is_not_set()) {
      it->second = std::move(value);
    }
  }
  return target;
}

TEST(MergeAttributesTest, Cases) {
  const K a = custom("a");
  const K b = custom("b");
  const K c = {K::Oname{}};
  struct Case {
    std::string name;
    ObjectAttributes source;
    ObjectAttributes target;
    ObjectAttributes merged;
  };
  const std::vector<Case> cases = {
      {"empty source", {}, {{a, integer(1)}, {b, {}}}, {{a, integer(1)}, {b, {}}}},
      {"empty target", {{b, integer(2)}, {a, integer(1)}}, {}, {{b, integer(2)}, {a, integer(1)}}},
      {"set target value stays",
       {{a, integer(9)}},
       {{c, text("x")}, {a, integer(1)}},
       {{c, text("x")}, {a, integer(1)}}},
      {"empty target value filled in place",
       {{c, text("src")}, {a, integer(9)}},
       {{a, {}}, {b, integer(2)}},
       {{a, integer(9)}, {b, integer(2)}, {c, text("src")}}},
      {"repeated source key fills the empty first occurrence",
       {{a, {}}, {a, integer(3)}, {a, integer(4)}},
       {},
       {{a, integer(3)}}},
      {"repeated source key after a set first occurrence", {{a, integer(1)}, {a, integer(2)}}, {}, {{a, integer(1)}}},
      {"only the first target entry of a key is filled",
       {{a, integer(5)}},
       {{a, {}}, {a, {}}},
       {{a, integer(5)}, {a, {}}}},
      {"source empty value does not clear", {{a, {}}}, {{a, integer(1)}}, {{a, integer(1)}}},
      {"source empty value is appended", {{a, {}}}, {{b, integer(1)}}, {{b, integer(1)}, {a, {}}}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(utils::merge_attrs_inner(t.source, t.target), t.merged);
    EXPECT_EQ(merge_by_scanning(t.source, t.target), t.merged);
  }
}

TEST(MergeAttributesTest, IndexedMergeMatchesScanning) {
  std::mt19937 random(11);
  const std::vector<K> keys = {custom("a"), custom("b"), {K::Color{}}, extra_header(1), download(true, "")};
  auto random_list = [&](std::size_t size) {
    ObjectAttributes list;
    for (std::size_t i = 0; i < size; ++i) {
      const auto pick = random() % 7;
      list.emplace_back(keys[random() % keys.size()], pick < 2 ? V{} : integer(static_cast<std::int64_t>(pick)));
    }
    return list;
  };
  for (int round = 0; round < 500; ++round) {
    const ObjectAttributes source = random_list(random() % 6);
    const ObjectAttributes target = random_list(random() % 6);
    ASSERT_EQ(utils::merge_attrs_inner(source, target), merge_by_scanning(source, target));
  }
}

struct GoldenKey {
  K key;
  std::string bytes;
};

struct GoldenValue {
  V value;
  std::string bytes;
};

TEST(ObjectAttributeBridgeTest, GoldenKeyBytes) {
  const std::vector<GoldenKey> cases = {
      {{K::Color{}}, "00000000"},
      {{K::Oname{}}, "03000000"},
      {{K::ShapeType{}}, "09000000"},
      {segy({SegyAttributeKey::VolumeLabel{}}), "07000000 04000000"},
      {extra_header(258), "07000000 06000000 0201"},
      {download(false, std::nullopt), "0a000000 00 00"},
      {download(true, "ab"), "0a000000 01 01 0200000000000000 6162"},
      {download(false, ""), "0a000000 00 01 0000000000000000"},
      {custom("x\xc3\xa9"), "0b000000 0300000000000000 78c3a9"},
  };
  for (const GoldenKey& c : cases) {
    SCOPED_TRACE(key_debug_text(c.key));
    const auto bytes = hex(c.bytes);
    EXPECT_EQ(encode_key(c.key), bytes);
    auto decoded = decode_key(bytes);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(*decoded, c.key);
    // The class library reads the same bytes and writes them back unchanged.
    const auto classlib = bridgecodec::decode<QVO3::ObjectAttributeKey>(bytes);
    EXPECT_EQ(bridgecodec::encode(classlib), bytes);
  }
}

TEST(ObjectAttributeBridgeTest, GoldenValueBytes) {
  const std::vector<GoldenValue> cases = {
      {{}, "00000000"},
      {integer(-2), "01000000 feffffffffffffff"},
      {real(1.0), "02000000 000000000000f03f"},
      {text("\xc3\xa9"), "03000000 0200000000000000 c3a9"},
      {{V::Bool{true}}, "04000000 01"},
      {color(1, 0.5f, 0, 0.25f), "05000000 0000803f 0000003f 00000000 0000803e"},
      {stamp(1970, 1, 1, 0, 0, 1, 0), "06000000 e803000000000000"},
      // -1 ms is the last millisecond before the epoch.
      {stamp(1969, 12, 31, 23, 59, 59, 999'000'000), "06000000 ffffffffffffffff"},
  };
  for (const GoldenValue& c : cases) {
    SCOPED_TRACE(value_debug_text(c.value));
    const auto bytes = hex(c.bytes);
    EXPECT_EQ(encode_value(c.value), bytes);
    auto decoded = decode_value(bytes);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(*decoded, c.value);
    const auto classlib = bridgecodec::decode<QVO3::ObjectAttributeValue>(bytes);
    EXPECT_EQ(classlib, to_bridge(c.value));
    EXPECT_EQ(bridgecodec::encode(classlib), bytes);
  }
}

TEST(ObjectAttributeBridgeTest, TimeStampsRoundDownToMilliseconds) {
  struct Case {
    V value;
    std::int64_t milliseconds;
  };
  const std::vector<Case> cases = {
      {stamp(1970, 1, 1, 0, 0, 0, 1'999'999), 1},
      {stamp(1969, 12, 31, 23, 59, 59, 999'500'000), -1},
      {stamp(1969, 12, 31, 23, 59, 59, 1), -1000},
      {stamp(2024, 5, 1, 12, 0, 0, 0), 1714564800000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(value_debug_text(c.value));
    EXPECT_EQ(to_bridge(c.value),
              (QVO3::ObjectAttributeValue{QVO3::ObjectAttributeValue::TimeStamp{{c.milliseconds}}}));
  }
}

TEST(ObjectAttributeBridgeTest, DecodeFailures) {
  struct Case {
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"07000000", "expected variant index 0 <= i < 7"},
      {"", "UnexpectedEnd"},
      {"01000000 ffff", "UnexpectedEnd"},
      {"04000000 02", "InvalidBooleanValue(2)"},
      {"03000000 0100000000000000 ff", "Utf8Error"},
      {"03000000 0500000000000000 61", "UnexpectedEnd"},
      {"04000000 01 00", "Some input bytes were not read"},
      {"06000000 0000000000000080", "Time stamp out of range"},
      {"06000000 ffffffffffffff7f", "Time stamp out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto decoded = decode_value(hex(c.bytes));
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().message().starts_with("Xcodec decode Error: ")) << decoded.error().message();
    EXPECT_NE(decoded.error().message().find(c.error), std::string::npos) << decoded.error().message();
  }
  EXPECT_NE(decode_key(hex("0c000000")).error().message().find("expected variant index 0 <= i < 12"),
            std::string::npos);
  EXPECT_NE(decode_key(hex("07000000 07000000")).error().message().find("expected variant index 0 <= i < 7"),
            std::string::npos);
}

TEST(ObjectAttributeBridgeTest, AttributeListsConvert) {
  const ObjectAttributes attributes = {{custom("c"), stamp(2023, 11, 14, 22, 13, 20, 0)}, {{K::Id{}}, integer(7)}};
  const auto bridge = to_bridge(attributes);
  ASSERT_EQ(bridge.size(), 2U);
  EXPECT_EQ(bridge[0].value, (QVO3::ObjectAttributeValue{QVO3::ObjectAttributeValue::TimeStamp{{1700000000000}}}));
  auto back = from_bridge(bridge);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, attributes);
}

}  // namespace
}  // namespace qvo::geometry
