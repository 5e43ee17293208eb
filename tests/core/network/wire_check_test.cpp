// The wire checker: which received bytes the protocol's decoder refuses, and
// with which text, before libprotobuf parses them.
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/timestamp.pb.h>
#include <gtest/gtest.h>

#include "core/network/wire/area_limiter.pb.h"
#include "core/network/wire/common.pb.h"
#include "core/network/wire/srs.pb.h"
#include "core/network/wire_check.h"

namespace qvo::net {
namespace {

using google::protobuf::Descriptor;

// "0A 02 18 01" → bytes; blanks are ignored.
std::string unhex(const std::string& text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      v = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else {
      continue;
    }
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return out;
}

// A schema of test types that the protocol has not (yet): a self-recursive
// message, packed and unpacked repeated scalars, bytes, reserved words as
// field names, and a proto2 group.
const google::protobuf::DescriptorPool& test_pool() {
  static const auto* pool = [] {
    auto* p = new google::protobuf::DescriptorPool();
    const char* const files[] = {
        R"pb(
          name: "wire_check_test.proto"
          package: "qvo.test"
          syntax: "proto3"
          message_type {
            name: "Node"
            field { name: "child" number: 1 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".qvo.test.Node" }
            field { name: "ints" number: 2 label: LABEL_REPEATED type: TYPE_INT32 }
            field { name: "fixeds" number: 3 label: LABEL_REPEATED type: TYPE_FIXED64 }
            field {
              name: "floats"
              number: 4
              label: LABEL_REPEATED
              type: TYPE_FLOAT
              options { packed: false }
            }
            field { name: "blob" number: 5 label: LABEL_OPTIONAL type: TYPE_BYTES }
            field { name: "type" number: 6 label: LABEL_OPTIONAL type: TYPE_STRING }
            field { name: "box" number: 7 label: LABEL_OPTIONAL type: TYPE_SINT32 }
            field { name: "self" number: 8 label: LABEL_OPTIONAL type: TYPE_BOOL }
            field { name: "lastValueSeen" number: 9 label: LABEL_OPTIONAL type: TYPE_UINT64 }
            field { name: "texts" number: 10 label: LABEL_REPEATED type: TYPE_STRING }
            field { name: "fixed32s" number: 11 label: LABEL_REPEATED type: TYPE_SFIXED32 }
            field { name: "far" number: 100000 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
          }
          message_type {
            name: "XMLNode_v2"
            field { name: "value" number: 1 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
          }
        )pb",
        R"pb(
          name: "wire_check_test2.proto"
          package: "qvo.test"
          syntax: "proto2"
          message_type {
            name: "WithGroup"
            field { name: "g" number: 1 label: LABEL_OPTIONAL type: TYPE_GROUP type_name: ".qvo.test.WithGroup.G" }
            field { name: "after" number: 3 label: LABEL_OPTIONAL type: TYPE_INT32 }
            nested_type {
              name: "G"
              field { name: "a" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 }
            }
          }
        )pb",
    };
    for (const char* text : files) {
      google::protobuf::FileDescriptorProto file;
      if (!google::protobuf::TextFormat::ParseFromString(text, &file) || p->BuildFile(file) == nullptr) {
        ADD_FAILURE() << "test schema does not build";
      }
    }
    return p;
  }();
  return *pool;
}

const Descriptor& test_type(const char* name) {
  const Descriptor* d = test_pool().FindMessageTypeByName(std::string("qvo.test.") + name);
  EXPECT_NE(d, nullptr) << name;
  return *d;
}

std::unique_ptr<google::protobuf::Message> new_message(const Descriptor& type) {
  static auto* dynamic = new google::protobuf::DynamicMessageFactory();
  const google::protobuf::Message* prototype =
      type.file()->pool() == google::protobuf::DescriptorPool::generated_pool()
          ? google::protobuf::MessageFactory::generated_factory()->GetPrototype(&type)
          : dynamic->GetPrototype(&type);
  return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

const std::string kPrefix = "failed to decode Protobuf message: ";
constexpr const char* kOk = nullptr;

struct Case {
  const char* name;
  const Descriptor& type;
  const char* bytes;     // hex
  const char* expected;  // text after the prefix, or kOk
};

std::vector<Case> cases() {
  using namespace qvo::wire;
  const Descriptor& point3 = *Point3::descriptor();
  const Descriptor& ray3 = *Ray3::descriptor();
  const Descriptor& timestamp = *google::protobuf::Timestamp::descriptor();
  const Descriptor& node = test_type("Node");
  return {
      // Valid messages of several shapes.
      {"empty record", point3, "", kOk},
      {"point", point3, "09 00 00 00 00 00 00 F0 3F 11 00 00 00 00 00 00 00 40 19 00 00 00 00 00 00 08 40", kOk},
      {"scalar read twice", point3, "19 00 00 00 00 00 00 F0 3F 19 00 00 00 00 00 00 00 40", kOk},
      {"ray", ray3, "0A 09 19 00 00 00 00 00 00 F0 3F 12 00", kOk},
      {"line string of three points", *LineString3::descriptor(), "0A 00 0A 09 09 00 00 00 00 00 00 F0 3F 0A 00", kOk},
      {"multi line string", *MultiLineString3::descriptor(), "0A 04 0A 00 0A 00 0A 00", kOk},
      {"colour", *Color::descriptor(), "0D 00 00 80 3F 15 00 00 00 3F", kOk},
      {"attribute not set", *AttributeValue::descriptor(), "BA 3E 00", kOk},
      {"attribute time", *AttributeValue::descriptor(), "32 04 08 01 10 02", kOk},
      {"attribute text", *AttributeValue::descriptor(), "22 05 68 C3 A9 6C 6C", kOk},
      {"negative enumeration", *AreaLimiter::descriptor(), "20 FF FF FF FF FF FF FF FF FF 01", kOk},
      {"unnamed enumeration number", *AreaLimiter::descriptor(), "20 07", kOk},
      {"area limiter", *AreaLimiter::descriptor(), "0A 02 0A 00 1A 02 08 03 31 00 00 00 00 00 00 00 00 38 01", kOk},
      {"srs params wkt", *SrsParams::descriptor(), "32 05 0A 03 61 62 63", kOk},
      {"srs definition four-byte character", *SrsDefinition::descriptor(), "12 04 F0 9F 98 80", kOk},
      {"timestamp", timestamp, "08 80 80 80 80 08 10 01", kOk},
      {"void", *Void::descriptor(), "", kOk},

      // Unknown fields are skipped, groups included.
      {"unknown varint", point3, "20 05 19 00 00 00 00 00 00 F0 3F", kOk},
      {"unknown fixed and delimited", point3, "25 01 02 03 04 29 01 02 03 04 05 06 07 08 32 02 FF FF", kOk},
      {"unknown group", point3, "2B 08 01 12 01 FF 3B 3C 2C 19 00 00 00 00 00 00 F0 3F", kOk},
      {"unknown field in a void", *Void::descriptor(), "08 01 2B 2C", kOk},
      {"largest field number", point3, "F8 FF FF FF 0F 00", kOk},
      {"unknown delimited past the end", point3, "22 05 00", "buffer underflow"},
      {"unknown fixed truncated", point3, "25 01 02", "buffer underflow"},
      {"unknown group ended by another tag", point3, "2B 08 01 34", "unexpected end group tag"},
      {"unknown group never ended", point3, "2B 08 01", "invalid varint"},
      {"end group at the top", point3, "24", "unexpected end group tag"},
      {"end group of a known field", point3, "0C", "Point3.x: invalid wire type: EndGroup (expected SixtyFourBit)"},
      {"end group in a nested record", ray3, "0A 01 24", "Ray3.origin: unexpected end group tag"},

      // Keys.
      {"tag value 0", point3, "00", "invalid tag value: 0"},
      {"tag value 0 delimited", point3, "02 00", "invalid tag value: 0"},
      {"wire type 6", point3, "0E", "invalid wire type value: 6"},
      {"wire type 7", point3, "0F 00", "invalid wire type value: 7"},
      {"key above u32", point3, "80 80 80 80 10", "invalid key value: 4294967296"},
      {"key truncated", point3, "80", "invalid varint"},
      {"key in a nested record", ray3, "0A 01 00", "Ray3.origin: invalid tag value: 0"},

      // Varints.
      {"ten-byte varint", point3, "20 FF FF FF FF FF FF FF FF FF 01", kOk},
      {"tenth byte too large", point3, "20 FF FF FF FF FF FF FF FF FF 02", "invalid varint"},
      {"eleven-byte varint", point3, "20 FF FF FF FF FF FF FF FF FF 80 00", "invalid varint"},
      {"varint truncated", timestamp, "08 80", "Timestamp.seconds: invalid varint"},

      // Wrong wire types of known fields.
      {"point3 z as varint", point3, "18 01", "Point3.z: invalid wire type: Varint (expected SixtyFourBit)"},
      {"point3 z delimited", point3, "1A 00", "Point3.z: invalid wire type: LengthDelimited (expected SixtyFourBit)"},
      {"point3 z as group", point3, "1B 1C", "Point3.z: invalid wire type: StartGroup (expected SixtyFourBit)"},
      {"point3 z as end group", point3, "1C", "Point3.z: invalid wire type: EndGroup (expected SixtyFourBit)"},
      {"colour channel as double", *Color::descriptor(), "11 00 00 00 00 00 00 00 00",
       "Color.r: invalid wire type: SixtyFourBit (expected ThirtyTwoBit)"},
      {"timestamp seconds fixed", timestamp, "0D 00 00 00 00",
       "Timestamp.seconds: invalid wire type: ThirtyTwoBit (expected Varint)"},
      {"timestamp nanos delimited", timestamp, "12 00",
       "Timestamp.nanos: invalid wire type: LengthDelimited (expected Varint)"},
      {"message field as varint", ray3, "08 00", "Ray3.origin: invalid wire type: Varint (expected LengthDelimited)"},
      {"string as fixed", *SrsDefinition::descriptor(), "15 00 00 00 00",
       "SrsDefinition.name: invalid wire type: ThirtyTwoBit (expected LengthDelimited)"},
      {"repeated message as varint", *LineString3::descriptor(), "08 00",
       "LineString3.value: invalid wire type: Varint (expected LengthDelimited)"},
      {"optional field named by itself", *AreaLimiter::descriptor(), "30 00",
       "AreaLimiter.safe_area_width: invalid wire type: Varint (expected SixtyFourBit)"},
      {"oneof member named by the oneof", *AttributeValue::descriptor(), "09 00 00 00 00 00 00 00 00",
       "AttributeValue.value: invalid wire type: SixtyFourBit (expected Varint)"},
      {"wrong type after valid fields", point3, "09 00 00 00 00 00 00 F0 3F 10 00",
       "Point3.y: invalid wire type: Varint (expected SixtyFourBit)"},

      // Truncated values.
      {"truncated double", point3, "19 00 00 00", "Point3.z: buffer underflow"},
      {"double without bytes", point3, "19", "Point3.z: buffer underflow"},
      {"truncated float", *Color::descriptor(), "0D 00 00 80", "Color.a: buffer underflow"},
      {"string past the end", *SrsDefinition::descriptor(), "12 05 61", "SrsDefinition.name: buffer underflow"},
      {"string length truncated", *SrsDefinition::descriptor(), "12 80", "SrsDefinition.name: invalid varint"},
      {"nested record past the end", ray3, "0A 05 19 00", "Ray3.origin: buffer underflow"},

      // Nested records: innermost pair first.
      {"nested wrong wire type", ray3, "0A 02 18 01",
       "Point3.z: Ray3.origin: invalid wire type: Varint (expected SixtyFourBit)"},
      {"nested truncated double", ray3, "0A 03 19 00 00", "Point3.z: Ray3.origin: buffer underflow"},
      {"three levels", *MultiLineString3::descriptor(), "0A 04 0A 02 18 01",
       "Point3.z: LineString3.value: MultiLineString3.value: invalid wire type: Varint (expected SixtyFourBit)"},
      {"box in a oneof", *AreaLimiter::descriptor(), "0A 04 0A 02 18 01",
       "Point.z: BoundingBox.o: AreaLimiter.selection: invalid wire type: Varint (expected SixtyFourBit)"},
      {"nested message of a oneof", *SrsParams::descriptor(), "32 03 0A 01 FF",
       "Wkt.format: SrsParams.format: invalid string value: data is not UTF-8 encoded"},
      {"timestamp in an attribute", *AttributeValue::descriptor(), "32 02 08 80",
       "Timestamp.seconds: AttributeValue.value: invalid varint"},
      {"second element fails", *LineString3::descriptor(), "0A 00 0A 02 18 01",
       "Point3.z: LineString3.value: invalid wire type: Varint (expected SixtyFourBit)"},
      // A value read inside a record is bounded by the whole message only:
      // it runs past the record, which then exceeds its length.
      {"double runs past its record", ray3, "0A 01 19 00 00 00 00 00 00 00 00",
       "Ray3.origin: delimited length exceeded"},
      {"varint runs past its record", *AttributeValue::descriptor(), "32 02 08 80 01",
       "AttributeValue.value: delimited length exceeded"},
      {"string runs past its record", *SrsParams::descriptor(), "32 02 0A 02 61 62",
       "SrsParams.format: delimited length exceeded"},
      {"key runs past its record", ray3, "0A 01 88 01 00", "Ray3.origin: delimited length exceeded"},

      // Strings must be UTF-8.
      {"bad utf-8 in srs name", *SrsDefinition::descriptor(), "12 01 FF",
       "SrsDefinition.name: invalid string value: data is not UTF-8 encoded"},
      {"overlong encoding", *SrsDefinition::descriptor(), "12 02 C0 80",
       "SrsDefinition.name: invalid string value: data is not UTF-8 encoded"},
      {"overlong three-byte", *SrsDefinition::descriptor(), "12 03 E0 80 80",
       "SrsDefinition.name: invalid string value: data is not UTF-8 encoded"},
      {"surrogate", *SrsDefinition::descriptor(), "12 03 ED A0 80",
       "SrsDefinition.name: invalid string value: data is not UTF-8 encoded"},
      {"above U+10FFFF", *SrsDefinition::descriptor(), "12 04 F4 90 80 80",
       "SrsDefinition.name: invalid string value: data is not UTF-8 encoded"},
      {"cut character", *SrsDefinition::descriptor(), "12 02 F0 9F",
       "SrsDefinition.name: invalid string value: data is not UTF-8 encoded"},
      {"bad utf-8 after ascii", *SrsDefinition::descriptor(), "12 0A 61 62 63 64 65 66 67 68 69 80",
       "SrsDefinition.name: invalid string value: data is not UTF-8 encoded"},
      {"bad utf-8 in an attribute", *AttributeValue::descriptor(), "22 01 FF",
       "AttributeValue.value: invalid string value: data is not UTF-8 encoded"},
      {"any bytes in a bytes field", node, "2A 03 FF C0 80", kOk},

      // Repeated scalars: packed and single-value records, mixed.
      {"packed varints", node, "12 04 01 96 01 00", kOk},
      {"single varints", node, "10 01 10 96 01 10 00", kOk},
      {"packed and single varints", node, "12 01 01 10 96 01 12 00", kOk},
      {"packed varint past the array", node, "12 01 96 01", "Node.ints: delimited length exceeded"},
      {"packed varint cut at the end", node, "12 01 96", "Node.ints: invalid varint"},
      {"packed varints past the end", node, "12 05 01", "Node.ints: buffer underflow"},
      {"repeated varint as fixed", node, "15 00 00 00 00",
       "Node.ints: invalid wire type: ThirtyTwoBit (expected Varint)"},
      {"packed fixed64", node, "1A 10 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00", kOk},
      {"single fixed64", node, "19 01 00 00 00 00 00 00 00 19 02 00 00 00 00 00 00 00", kOk},
      {"empty packed fixed64", node, "1A 00", kOk},
      {"packed fixed64 not a multiple, more bytes follow", node,
       "1A 09 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00", "Node.fixeds: delimited length exceeded"},
      {"packed fixed64 not a multiple, at the end", node, "1A 09 01 00 00 00 00 00 00 00 02",
       "Node.fixeds: buffer underflow"},
      {"packed fixed64 past the end", node, "1A 10 01 00 00 00 00 00 00 00", "Node.fixeds: buffer underflow"},
      {"single fixed64 truncated", node, "19 01 00", "Node.fixeds: buffer underflow"},
      {"repeated fixed64 as fixed32", node, "1D 00 00 00 00",
       "Node.fixeds: invalid wire type: ThirtyTwoBit (expected SixtyFourBit)"},
      {"unpacked float singles", node, "25 00 00 80 3F 25 00 00 00 40", kOk},
      {"unpacked float also packed", node, "22 08 00 00 80 3F 00 00 00 40", kOk},
      {"packed sfixed32 not a multiple", node, "5A 03 01 02 03 04", "Node.fixed32s: delimited length exceeded"},
      {"repeated strings", node, "52 01 61 52 00", kOk},
      {"repeated strings are not packable", node, "50 01",
       "Node.texts: invalid wire type: Varint (expected LengthDelimited)"},
      {"singular varint is not packable", node, "3A 01 01",
       "Node.r#box: invalid wire type: LengthDelimited (expected Varint)"},
      {"field beyond the dense table", node, "81 EA 30 00 00 00 00 00 00 F0 3F", kOk},
      {"field beyond the dense table, wrong type", node, "80 EA 30 01",
       "Node.far: invalid wire type: Varint (expected SixtyFourBit)"},

      // Names as the decoder spells them.
      {"keyword field", node, "32 01 FF", "Node.r#type: invalid string value: data is not UTF-8 encoded"},
      {"self field", node, "42 00", "Node.self_: invalid wire type: LengthDelimited (expected Varint)"},
      {"camel case field", node, "4A 00", "Node.last_value_seen: invalid wire type: LengthDelimited (expected Varint)"},
      {"type name in upper camel case", test_type("XMLNode_v2"), "08 00",
       "XmlNodeV2.value: invalid wire type: Varint (expected SixtyFourBit)"},
      {"nested self-reference", node, "0A 09 39 00 00 00 00 00 00 00 00",
       "Node.r#box: Node.child: invalid wire type: SixtyFourBit (expected Varint)"},

      // Groups of known fields (proto2).
      {"group", test_type("WithGroup"), "0B 10 05 0C 18 01", kOk},
      {"group with unknown inside", test_type("WithGroup"), "0B 20 01 2B 2C 10 05 0C", kOk},
      {"group ended by another tag", test_type("WithGroup"), "0B 10 05 14", "WithGroup.g: unexpected end group tag"},
      {"group never ended", test_type("WithGroup"), "0B 10 05", "WithGroup.g: invalid varint"},
      {"group field inside fails", test_type("WithGroup"), "0B 15 00 00 00 00 0C",
       "G.a: WithGroup.g: invalid wire type: ThirtyTwoBit (expected Varint)"},
      {"group as delimited", test_type("WithGroup"), "0A 00",
       "WithGroup.g: invalid wire type: LengthDelimited (expected StartGroup)"},
  };
}

TEST(WireCheck, Table) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string data = unhex(c.bytes);
    const std::optional<std::string> got = check_wire(c.type, data);
    if (c.expected == kOk) {
      EXPECT_EQ(got, std::nullopt);
      // What the checker accepts, libprotobuf must read.
      EXPECT_TRUE(new_message(c.type)->ParseFromString(data));
    } else {
      EXPECT_EQ(got, kPrefix + c.expected);
    }
  }
}

TEST(WireCheck, Point3ZAsVarintIsRefused) {
  // Tag 3 with wire type 0 fails, naming Point3 and z; libprotobuf alone
  // would keep it as an unknown field.
  const std::string data = unhex("18 00");
  const auto failure = check_wire(*qvo::wire::Point3::descriptor(), data);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("Point3.z"), std::string::npos);
  qvo::wire::Point3 lenient;
  EXPECT_TRUE(lenient.ParseFromString(data));
}

TEST(WireCheck, EncodedMessagesPass) {
  qvo::wire::AreaLimiter limiter;
  limiter.mutable_polygon()->mutable_limitation()->set_z_max(5.0);
  auto* ring = limiter.mutable_polygon()->add_polygons();
  for (int i = 0; i < 4; ++i) {
    auto* p = ring->add_points();
    p->set_x(i);
    p->set_y(-i);
  }
  limiter.mutable_selection_srs()->mutable_params()->mutable_wkt()->set_format("GEOGCS[\"WGS 84\"] \xC3\xA9");
  limiter.set_load_mode(qvo::wire::FULL);
  limiter.set_safe_area_width(0.0);
  limiter.set_load_primitives_touching_selection(true);
  EXPECT_EQ(check_wire(*limiter.GetDescriptor(), limiter.SerializeAsString()), std::nullopt);

  qvo::wire::AttributeValue value;
  value.mutable_time_value()->set_seconds(-1);
  value.mutable_time_value()->set_nanos(999'999'999);
  EXPECT_EQ(check_wire(*value.GetDescriptor(), value.SerializeAsString()), std::nullopt);
}

TEST(WireCheck, LargeGeometry) {
  // A 4 MB line string set walks through without a failure.
  qvo::wire::MultiLineString3 lines;
  for (int l = 0; l < 100; ++l) {
    auto* line = lines.add_value();
    for (int i = 0; i < 1400; ++i) {
      auto* p = line->add_value();
      p->set_x(i * 0.5);
      p->set_y(l * 0.25);
      p->set_z(-i);
    }
  }
  std::string data = lines.SerializeAsString();
  EXPECT_GT(data.size(), 3'500'000u);
  EXPECT_EQ(check_wire(*lines.GetDescriptor(), data), std::nullopt);
  // Cutting it anywhere inside a point breaks it.
  data.resize(data.size() - 3);
  const auto failure = check_wire(*lines.GetDescriptor(), data);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, kPrefix + "MultiLineString3.value: buffer underflow");
}

// `depth` records of Node nested in each other through `child`, the
// innermost holding `inner`.
std::string nested_nodes(int depth, const std::string& inner = {}) {
  std::string data = inner;
  for (int i = 0; i < depth; ++i) {
    std::string length;
    auto n = data.size();
    do {
      length += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
      n >>= 7;
    } while (n != 0);
    data = "\x0A" + length + data;
  }
  return data;
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(WireCheck, RecursionLimit) {
  const Descriptor& node = test_type("Node");
  // 100 nested records are read; the 101st is refused, named by every
  // level from the innermost outwards.
  EXPECT_EQ(check_wire(node, nested_nodes(100)), std::nullopt);
  EXPECT_TRUE(new_message(node)->ParseFromString(nested_nodes(100)));
  EXPECT_EQ(check_wire(node, nested_nodes(101)), kPrefix + repeat("Node.child: ", 101) + "recursion limit reached");
  EXPECT_FALSE(new_message(node)->ParseFromString(nested_nodes(101)));

  // At the deepest level even an unknown field is refused: skipping needs
  // budget left.
  EXPECT_EQ(check_wire(node, nested_nodes(100, unhex("10 01"))), std::nullopt);
  EXPECT_EQ(check_wire(node, nested_nodes(100, unhex("F8 01 01"))),
            kPrefix + repeat("Node.child: ", 100) + "recursion limit reached");
  EXPECT_EQ(check_wire(node, nested_nodes(99, unhex("F8 01 01"))), std::nullopt);

  // Unknown groups nest against the same budget.
  const std::string groups100 = repeat("\x0B", 100) + repeat("\x0C", 100);
  EXPECT_EQ(check_wire(*qvo::wire::Void::descriptor(), groups100), std::nullopt);
  EXPECT_EQ(check_wire(*qvo::wire::Void::descriptor(), "\x0B" + groups100 + "\x0C"),
            kPrefix + "recursion limit reached");

  // The budget counts nesting, not records: many siblings are fine.
  EXPECT_EQ(check_wire(node, repeat(nested_nodes(50), 1000)), std::nullopt);
}

TEST(WireCheck, CheckIsThreadSafeOnFirstUse) {
  // Tables of generated types are built on first use; several threads may
  // ask at once.
  std::vector<std::thread> threads;
  std::vector<std::optional<std::string>> results(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &results] {
      results[t] = check_wire(*qvo::wire::RepeatedMultiPolygon3::descriptor(), unhex("0A 06 0A 04 0A 02 18 01"));
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    EXPECT_EQ(r, kPrefix +
                     "Point3.z: Polygon3.value: MultiPolygon3.value: RepeatedMultiPolygon3.value: invalid wire type: "
                     "Varint (expected SixtyFourBit)");
  }
}

// libprotobuf reads a tag or a length prefix in at most five bytes, the
// protocol's decoder in up to ten: an over-long (non-canonical) prefix is
// the one thing that decoder
// accepts and libprotobuf does not. Such a prefix needs five bytes in a row
// with the high bit set.
bool has_long_varint_run(const std::string& data) {
  int run = 0;
  for (unsigned char c : data) {
    run = c >= 0x80 ? run + 1 : 0;
    if (run >= 5) return true;
  }
  return false;
}

TEST(WireCheck, OverlongKeyIsTheKnownDivergence) {
  // The protocol's decoder reads a key of six bytes (non-canonical, written by no encoder);
  // libprotobuf refuses it, so the call layer's own fallback text applies.
  const std::string data = unhex("99 80 80 80 80 00 00 00 00 00 00 00 F0 3F");
  EXPECT_EQ(check_wire(*qvo::wire::Point3::descriptor(), data), std::nullopt);
  EXPECT_FALSE(qvo::wire::Point3().ParseFromString(data));
  EXPECT_TRUE(has_long_varint_run(data));
}

// Property: for any bytes the checker returns (it never crashes), its
// failures carry the prefix, and what it accepts libprotobuf reads.
TEST(WireCheck, FuzzedInputsAgreeWithLibprotobuf) {
  using namespace qvo::wire;
  struct Seed {
    const Descriptor& type;
    std::string bytes;
  };
  std::vector<Seed> seeds;
  {
    Ray3 ray;
    ray.mutable_origin()->set_x(1.5);
    ray.mutable_direction()->set_z(-2.0);
    seeds.push_back({*ray.GetDescriptor(), ray.SerializeAsString()});
    AreaLimiter limiter;
    limiter.mutable_bbox()->mutable_o()->set_x(1.0);
    limiter.mutable_selection_srs()->mutable_params()->mutable_wkt()->set_format("wkt");
    limiter.set_safe_area_width(2.0);
    limiter.set_load_threshold(CONTAINED);
    seeds.push_back({*limiter.GetDescriptor(), limiter.SerializeAsString()});
    AttributeValue value;
    value.set_string_value("h\xC3\xA9llo");
    seeds.push_back({*value.GetDescriptor(), value.SerializeAsString()});
    value.mutable_time_value()->set_seconds(1'700'000'000);
    seeds.push_back({*value.GetDescriptor(), value.SerializeAsString()});
    MultiLineString3 lines;
    for (int i = 0; i < 3; ++i) lines.add_value()->add_value()->set_y(i);
    seeds.push_back({*lines.GetDescriptor(), lines.SerializeAsString()});
    SrsDefinition srs;
    srs.set_id(4326);
    srs.set_name("WGS 84");
    srs.set_code_type("EPSG");
    seeds.push_back({*srs.GetDescriptor(), srs.SerializeAsString()});
    seeds.push_back(
        {test_type("Node"), unhex("0A 08 12 02 01 02 1A 00 10 05 19 01 02 03 04 05 06 07 08 32 01 61 2A 01 FF")});
    seeds.push_back({test_type("WithGroup"), unhex("0B 10 05 0C 18 01")});
  }
  for (const Seed& seed : seeds) ASSERT_EQ(check_wire(seed.type, seed.bytes), std::nullopt) << seed.type.name();

  std::mt19937 rng(20240601);
  auto below = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  int accepted = 0;
  int refused = 0;
  int long_prefixes = 0;
  for (int iteration = 0; iteration < 200'000; ++iteration) {
    const Seed& seed = seeds[below(seeds.size())];
    std::string data = seed.bytes;
    const std::size_t edits = 1 + below(4);
    for (std::size_t e = 0; e < edits; ++e) {
      const auto byte = static_cast<char>(below(256));
      switch (below(6)) {
        case 0:
          if (!data.empty()) data[below(data.size())] = byte;
          break;
        case 1:
          data.insert(data.begin() + static_cast<std::ptrdiff_t>(below(data.size() + 1)), byte);
          break;
        case 2:
          if (!data.empty()) data.erase(below(data.size()), 1);
          break;
        case 3:
          data.resize(below(data.size() + 1));
          break;
        case 4: {  // small numbers make keys and lengths that mean something
          if (!data.empty()) data[below(data.size())] = static_cast<char>(below(0x40));
          break;
        }
        default: {  // splice in part of another seed
          const std::string& other = seeds[below(seeds.size())].bytes;
          const std::size_t from = below(other.size() + 1);
          data.insert(below(data.size() + 1), other.substr(from, below(other.size() - from + 1)));
          break;
        }
      }
    }
    if (iteration % 10 == 0) {  // now and then plain random bytes
      data.resize(below(24));
      for (char& c : data) c = static_cast<char>(below(256));
    }

    const std::optional<std::string> failure = check_wire(seed.type, data);
    if (failure) {
      ++refused;
      ASSERT_EQ(failure->rfind(kPrefix, 0), 0u) << *failure;
    } else {
      ++accepted;
      const bool parsed = new_message(seed.type)->ParseFromString(data);
      if (!parsed) ++long_prefixes;
      ASSERT_TRUE(parsed || has_long_varint_run(data))
          << "accepted but libprotobuf refuses, seed " << seed.type.full_name() << ", " << data.size() << " bytes";
    }
  }
  // Both outcomes must be exercised for the property to mean anything.
  EXPECT_GT(accepted, 10'000);
  EXPECT_GT(refused, 10'000);
  // The divergence is rare; a growing count would point to another one.
  EXPECT_LT(long_prefixes, accepted / 100) << long_prefixes;
  RecordProperty("accepted", accepted);
  RecordProperty("refused", refused);
  RecordProperty("accepted_with_long_prefix", long_prefixes);
}

}  // namespace
}  // namespace qvo::net
