#include "core/base/json_reader.h"

#include <optional>
#include <utility>

namespace qvo::json_reader {
namespace {

using nlohmann::json;

constexpr const char* kTooDeep = "recursion limit exceeded";
constexpr const char* kBinary = "binary values are not JSON";

Node scalar_node(Node::Kind kind, json value) {
  Node node;
  node.kind = kind;
  node.scalar = std::move(value);
  return node;
}

// Builds the document bottom-up: an open array or object is kept on a
// stack and moved into its parent when it closes.
class TreeBuilder final : public nlohmann::json_sax<json> {
 public:
  explicit TreeBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() override { return add(Node{}); }
  bool boolean(bool value) override { return add(scalar_node(Node::Kind::Boolean, value)); }
  bool number_integer(number_integer_t value) override { return add(scalar_node(Node::Kind::Integer, value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(scalar_node(Node::Kind::Integer, value)); }
  bool number_float(number_float_t value, const string_t& text) override {
    Node node = scalar_node(Node::Kind::Float, value);
    node.float_text = text;
    return add(std::move(node));
  }
  bool string(string_t& value) override { return add(scalar_node(Node::Kind::String, std::move(value))); }
  bool binary(binary_t&) override { return fail(kBinary); }
  bool start_object(std::size_t) override { return open(Node::Kind::Object); }
  bool key(string_t& name) override {
    open_.back().key = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Node::Kind::Array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    // without the library's bracketed prefix.
    std::string_view text = error.what();
    if (!text.empty() && text.front() == '[') {
      const auto end = text.find("] ");
      if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return fail(std::string(text));
  }

  // The document, or the reason there is none.
  Result<Node, std::string> take(bool parsed) && {
    if (error_) return unexpected(std::move(*error_));
    if (!parsed) return unexpected(std::string("invalid JSON"));
    return std::move(root_);
  }

 private:
  struct Open {
    Node node;
    std::string key;  // of the next member, in an object
  };

  bool fail(std::string text) {
    if (!error_) error_ = std::move(text);
    return false;
  }
  bool add(Node node) {
    if (open_.empty()) {
      root_ = std::move(node);
    } else if (open_.back().node.kind == Node::Kind::Array) {
      open_.back().node.elements.push_back(std::move(node));
    } else {
      open_.back().node.members.push_back(Member{std::move(open_.back().key), std::move(node)});
    }
    return true;
  }
  bool open(Node::Kind kind) {
    if (open_.size() >= max_depth_) return fail(kTooDeep);
    open_.push_back(Open{});
    open_.back().node.kind = kind;
    return true;
  }
  bool close() {
    Node node = std::move(open_.back().node);
    open_.pop_back();
    return add(std::move(node));
  }

  std::size_t max_depth_;
  std::vector<Open> open_;
  Node root_;
  std::optional<std::string> error_;
};

}  // namespace

const std::string& Node::string() const {
  static const std::string kEmpty;
  return kind == Kind::String ? scalar.get_ref<const std::string&>() : kEmpty;
}

const Node* Node::unique_member(std::string_view key) const {
  const Node* found = nullptr;
  for (const auto& member : members) {
    if (member.key != key) continue;
    if (found != nullptr) return nullptr;
    found = &member.value;
  }
  return found;
}

std::size_t Node::member_count(std::string_view key) const {
  std::size_t count = 0;
  for (const auto& member : members) count += member.key == key ? 1 : 0;
  return count;
}

Result<Node, std::string> read(std::string_view text, std::size_t max_depth) {
  TreeBuilder builder(max_depth);
  const bool parsed = json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true,
                                      /*ignore_comments=*/false);
  return std::move(builder).take(parsed);
}

namespace {

Result<Node, std::string> from_value_at(const json& value, std::size_t depth, std::size_t max_depth) {
  if (depth >= max_depth) return unexpected(std::string(kTooDeep));
  switch (value.type()) {
    case json::value_t::object: {
      Node node;
      node.kind = Node::Kind::Object;
      for (const auto& [name, member] : value.items()) {
        auto child = from_value_at(member, depth + 1, max_depth);
        if (!child) return child;
        node.members.push_back(Member{name, std::move(*child)});
      }
      return node;
    }
    case json::value_t::array: {
      Node node;
      node.kind = Node::Kind::Array;
      for (const auto& element : value) {
        auto child = from_value_at(element, depth + 1, max_depth);
        if (!child) return child;
        node.elements.push_back(std::move(*child));
      }
      return node;
    }
    case json::value_t::binary:
    case json::value_t::discarded:
      return unexpected(std::string(kBinary));
    case json::value_t::null:
      return Node{};
    case json::value_t::boolean:
      return scalar_node(Node::Kind::Boolean, value);
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return scalar_node(Node::Kind::Integer, value);
    case json::value_t::number_float: {
      Node node = scalar_node(Node::Kind::Float, value);
      node.float_text = value.dump();
      return node;
    }
    case json::value_t::string:
      return scalar_node(Node::Kind::String, value);
  }
  return unexpected(std::string(kBinary));
}

}  // namespace

Result<Node, std::string> from_value(const json& value, std::size_t max_depth) {
  return from_value_at(value, 0, max_depth);
}

nlohmann::json to_value(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Array: {
      json out = json::array();
      for (const auto& element : node.elements) out.push_back(to_value(element));
      return out;
    }
    case Node::Kind::Object: {
      json out = json::object();
      for (const auto& [key, value] : node.members) out[key] = to_value(value);
      return out;
    }
    default:
      return node.scalar;
  }
}

}  // namespace qvo::json_reader
