// Reading JSON into a document that keeps what nlohmann's own document
// loses: the members of an object in the order written, a repeated key
// included (so a record reader can refuse a member given twice instead of
// silently taking the last one), and a floating-point number's text as
// written. Nesting is bounded, which also bounds the recursion of the
// readers over the document and of its destruction on crafted input.
//
// Failure texts: the JSON parser's own message without nlohmann's bracketed
// prefix ("parse error at line 1, column 2: ...", "number overflow parsing
// '1e400'": a number too large for a double is refused, never infinity),
// "recursion limit exceeded" for nesting beyond the limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/result.h"

namespace qvo::json_reader {

// Arrays and objects nested deeper than this are refused.
inline constexpr std::size_t kMaxDepth = 128;

struct Member;

struct Node {
  enum class Kind { Null, Boolean, Integer, Float, String, Array, Object };
  Kind kind = Kind::Null;
  // The value of a scalar (null, boolean, number or string) as nlohmann
  // reads it: an integer is signed or unsigned as the parser decided.
  nlohmann::json scalar;
  // A floating-point number as written ("1e5", "-0.50").
  std::string float_text;
  std::vector<Node> elements;   // Array
  std::vector<Member> members;  // Object: in the order written, repeated keys included

  bool is_null() const { return kind == Kind::Null; }
  bool is_string() const { return kind == Kind::String; }
  bool is_array() const { return kind == Kind::Array; }
  bool is_object() const { return kind == Kind::Object; }
  // A string's value; empty for anything else.
  const std::string& string() const;

  // The value of the member named `key`, when there is exactly one; nullptr
  // when it is missing or given more than once.
  const Node* unique_member(std::string_view key) const;
  // How often the object has a member named `key`.
  std::size_t member_count(std::string_view key) const;
};

struct Member {
  std::string key;
  Node value;
};

// Reads one JSON document (white space around it allowed; no comments).
Result<Node, std::string> read(std::string_view text, std::size_t max_depth = kMaxDepth);

// An already parsed value in the same form. Here every value counts a
// level: a value below `max_depth` arrays and objects is refused ("recursion
// limit exceeded"), and so is binary data ("binary values are not JSON").
Result<Node, std::string> from_value(const nlohmann::json& value, std::size_t max_depth = kMaxDepth);

// nlohmann's document of `node`: of a repeated key the last value stays.
nlohmann::json to_value(const Node& node);

}  // namespace qvo::json_reader
