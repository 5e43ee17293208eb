#include "core/base/json_reader.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvo::json_reader {
namespace {

std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JsonReaderTest, KeepsMembersInOrderWithRepeatedKeys) {
  const auto doc = read(R"({"b": 1, "a": [true, null], "b": "x"})");
  ASSERT_TRUE(doc.has_value()) << doc.error();
  ASSERT_TRUE(doc->is_object());
  ASSERT_EQ(doc->members.size(), 3u);
  EXPECT_EQ(doc->members[0].key, "b");
  EXPECT_EQ(doc->members[1].key, "a");
  EXPECT_EQ(doc->members[2].key, "b");
  EXPECT_EQ(doc->member_count("b"), 2u);
  EXPECT_EQ(doc->unique_member("b"), nullptr);  // given twice
  EXPECT_EQ(doc->unique_member("c"), nullptr);  // missing
  const Node* a = doc->unique_member("a");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->is_array());
  ASSERT_EQ(a->elements.size(), 2u);
  EXPECT_EQ(a->elements[0].kind, Node::Kind::Boolean);
  EXPECT_TRUE(a->elements[1].is_null());
  // Back in nlohmann's document the last of a repeated key stays.
  EXPECT_EQ(to_value(*doc), nlohmann::json::parse(R"({"a": [true, null], "b": "x"})"));
}

TEST(JsonReaderTest, Scalars) {
  struct Case {
    std::string text;
    Node::Kind kind;
    std::string float_text;
  };
  const std::vector<Case> cases = {
      {"null", Node::Kind::Null, ""},           {"false", Node::Kind::Boolean, ""},
      {"-7", Node::Kind::Integer, ""},          {"18446744073709551615", Node::Kind::Integer, ""},
      {"1e5", Node::Kind::Float, "1e5"},        {"-0.50", Node::Kind::Float, "-0.50"},
      {"\"t\\u00e9\"", Node::Kind::String, ""}, {" {} ", Node::Kind::Object, ""},
  };
  for (const auto& c : cases) {
    const auto doc = read(c.text);
    ASSERT_TRUE(doc.has_value()) << c.text << ": " << doc.error();
    EXPECT_EQ(doc->kind, c.kind) << c.text;
    EXPECT_EQ(doc->float_text, c.float_text) << c.text;
  }
  EXPECT_EQ(read("18446744073709551615")->scalar.get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_EQ(read("\"t\\u00e9\"")->string(), "t\xC3\xA9");
  EXPECT_EQ(read("1")->string(), "");  // not a string
}

TEST(JsonReaderTest, DepthLimit) {
  // As deep as allowed, with a value inside; one more level is refused.
  EXPECT_TRUE(read(nested(kMaxDepth, "1")).has_value());
  const auto too_deep = read(nested(kMaxDepth + 1));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error(), "recursion limit exceeded");
  // Far too deep fails the same way without exhausting the stack.
  EXPECT_EQ(read(nested(100000)).error(), "recursion limit exceeded");
  EXPECT_EQ(read(R"({"a": [[1]]})", 2).error(), "recursion limit exceeded");
  EXPECT_TRUE(read(R"({"a": [1]})", 2).has_value());
}

TEST(JsonReaderTest, TextThatIsNoJson) {
  for (const std::string text : {"", " ", "[", "[] x", "{\"a\": 1,}", "{'a': 1}", "// c\n1", "nul", "\"\x01\""}) {
    const auto doc = read(text);
    ASSERT_FALSE(doc.has_value()) << text;
    // The parser's own text, without nlohmann's bracketed prefix.
    EXPECT_EQ(doc.error().rfind("parse error at line ", 0), 0u) << doc.error();
  }
}

TEST(JsonReaderTest, NumbersTooLargeForADouble) {
  EXPECT_TRUE(read("[1e300, -1e300]").has_value());
  for (const std::string text : {"1e400", "[-1e400]"}) {
    const auto doc = read(text);
    ASSERT_FALSE(doc.has_value()) << text;
    EXPECT_EQ(doc.error().rfind("number overflow parsing '", 0), 0u) << doc.error();
  }
}

TEST(JsonReaderTest, FromParsedValue) {
  const auto value = nlohmann::json::parse(R"({"b": [1, 2.5], "a": "s"})");
  const auto node = from_value(value);
  ASSERT_TRUE(node.has_value()) << node.error();
  ASSERT_EQ(node->members.size(), 2u);
  EXPECT_EQ(node->members[0].key, "a");  // nlohmann keeps keys sorted
  EXPECT_EQ(node->members[1].value.elements[1].float_text, "2.5");
  EXPECT_EQ(to_value(*node), value);
  // Every value counts a level here, scalars included.
  EXPECT_TRUE(from_value(nlohmann::json::parse(nested(3, "1")), 4).has_value());
  EXPECT_EQ(from_value(nlohmann::json::parse(nested(4, "1")), 4).error(), "recursion limit exceeded");
  EXPECT_EQ(from_value(nlohmann::json::binary({1, 2})).error(), "binary values are not JSON");
}

}  // namespace
}  // namespace qvo::json_reader
