#include "core/client/model_tree_items.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/base/debug_text.h"

namespace qvo::helper::node_tree {
namespace {

// ---------------------------------------------------------------------------
// The JSON as written: objects keep their members in order, repeated keys
// included, so the readers can refuse a repeated key instead of silently
// taking the last one (nlohmann's own document type would).

struct Member;

struct Node {
  enum class Kind { Null, Boolean, Integer, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a string's value, or a number as written
  std::vector<Node> items;
  std::vector<Member> members;
};

struct Member {
  std::string key;
  Node value;
};

// Deep enough for any features JSON; it bounds the recursion of the readers
// and of the tree's destruction on crafted input.
constexpr std::size_t kDepthLimit = 128;

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return add(Node{}); }
  bool boolean(bool value) override {
    Node node;
    node.kind = Node::Kind::Boolean;
    node.boolean = value;
    return add(std::move(node));
  }
  bool number_integer(number_integer_t value) override { return add_number(Node::Kind::Integer, std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override {
    return add_number(Node::Kind::Integer, std::to_string(value));
  }
  bool number_float(number_float_t, const string_t& text) override { return add_number(Node::Kind::Float, text); }
  bool string(string_t& value) override {
    Node node;
    node.kind = Node::Kind::String;
    node.text = std::move(value);
    return add(std::move(node));
  }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }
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
  Result<Node, std::string> take() && {
    if (error_) return unexpected(std::move(*error_));
    return std::move(root_);
  }

 private:
  struct Open {
    Node node;
    std::string key;
  };

  bool fail(std::string text) {
    if (!error_) error_ = std::move(text);
    return false;
  }
  bool add_number(Node::Kind kind, std::string text) {
    Node node;
    node.kind = kind;
    node.text = std::move(text);
    return add(std::move(node));
  }
  bool add(Node node) {
    if (open_.empty()) {
      root_ = std::move(node);
    } else if (open_.back().node.kind == Node::Kind::Array) {
      open_.back().node.items.push_back(std::move(node));
    } else {
      open_.back().node.members.push_back(Member{std::move(open_.back().key), std::move(node)});
    }
    return true;
  }
  bool open(Node::Kind kind) {
    if (open_.size() >= kDepthLimit) return fail("recursion limit exceeded");
    open_.push_back(Open{});
    open_.back().node.kind = kind;
    return true;
  }
  bool close() {
    Node node = std::move(open_.back().node);
    open_.pop_back();
    return add(std::move(node));
  }

  std::vector<Open> open_;
  Node root_;
  std::optional<std::string> error_;
};

Result<Node, std::string> parse_tree(std::string_view text) {
  TreeBuilder builder;
  const bool parsed = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
  auto tree = std::move(builder).take();
  if (!parsed && tree) return unexpected(std::string("the features JSON could not be read"));
  return tree;
}

// ---------------------------------------------------------------------------
// Readers. Their texts are those of the record readers of this format:
// "invalid type: <what was found>, expected <what was expected>",
// "missing field `name`", "duplicate field `abbr`".

std::string found(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null: return "null";
    case Node::Kind::Boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
    case Node::Kind::Integer: return "integer `" + node.text + "`";
    case Node::Kind::Float: return "floating point `" + node.text + "`";
    case Node::Kind::String: return "string " + debug_quote(node.text);
    case Node::Kind::Array: return "sequence";
    case Node::Kind::Object: return "map";
  }
  return "value";
}

using Refusal = Unexpected<std::string>;

Refusal invalid_type(const Node& node, std::string_view expected) {
  return unexpected("invalid type: " + found(node) + ", expected " + std::string(expected));
}
Refusal missing_field(std::string_view name) { return unexpected("missing field `" + std::string(name) + "`"); }
Refusal duplicate_field(std::string_view name) { return unexpected("duplicate field `" + std::string(name) + "`"); }

Result<std::string, std::string> read_string(const Node& node) {
  if (node.kind != Node::Kind::String) return invalid_type(node, "a string");
  return node.text;
}

// A single short name counts as a list of one.
Result<std::vector<std::string>, std::string> read_parents(const Node& node) {
  if (node.kind == Node::Kind::String) return std::vector<std::string>{node.text};
  if (node.kind != Node::Kind::Array) return invalid_type(node, "A string or sequence of strings");
  std::vector<std::string> out;
  out.reserve(node.items.size());
  for (const Node& item : node.items) {
    auto name = read_string(item);
    if (!name) return unexpected(std::move(name).error());
    out.push_back(std::move(name).value());
  }
  return out;
}

Result<FeatureJsonItem, std::string> read_item(const Node& node) {
  if (node.kind != Node::Kind::Object) return invalid_type(node, "struct FeatureJsonItem");
  FeatureJsonItem item;
  bool have_abbr = false;
  bool have_class_type = false;
  bool have_name = false;
  bool have_parent = false;
  for (const auto& [key, value] : node.members) {
    if (key == "abbr" || key == "classType" || key == "name") {
      bool& seen = key == "abbr" ? have_abbr : key == "name" ? have_name : have_class_type;
      if (seen) return duplicate_field(key);
      seen = true;
      auto text = read_string(value);
      if (!text) return unexpected(std::move(text).error());
      (key == "abbr" ? item.abbr : key == "name" ? item.name : item.class_type) = std::move(text).value();
    } else if (key == "parent") {
      if (have_parent) return duplicate_field(key);
      have_parent = true;
      auto parents = read_parents(value);
      if (!parents) return unexpected(std::move(parents).error());
      item.parent = std::move(parents).value();
    }
  }
  if (!have_abbr) return missing_field("abbr");
  if (!have_name) return missing_field("name");
  return item;
}

Result<std::vector<FeatureJsonItem>, std::string> read_items(const Node& node) {
  if (node.kind != Node::Kind::Array) return invalid_type(node, "tuple struct FeatureJsonItems");
  std::vector<FeatureJsonItem> out;
  out.reserve(node.items.size());
  for (const Node& element : node.items) {
    auto item = read_item(element);
    if (!item) return unexpected(std::move(item).error());
    out.push_back(std::move(item).value());
  }
  return out;
}

Result<std::vector<FeatureJsonItem>, std::string> read_web_json(const Node& node) {
  if (node.kind != Node::Kind::Object) return invalid_type(node, "struct PartialWebJson");
  std::optional<std::vector<FeatureJsonItem>> zivi;
  for (const auto& [key, value] : node.members) {
    if (key != "zivi") continue;
    if (zivi) return duplicate_field(key);
    auto items = read_items(value);
    if (!items) return unexpected(std::move(items).error());
    zivi = std::move(items).value();
  }
  if (!zivi) return missing_field("zivi");
  return std::move(*zivi);
}

bool contains_scale(std::string_view text) { return text.find(".scale") != std::string_view::npos; }

bool is_element_class(std::string_view class_type) {
  return class_type.empty() || class_type == "modelElement" || class_type == "modelElementRoot";
}

}  // namespace

Outcome<ZiviMap> parse_features_json(std::string_view text) {
  if (text.empty()) return ZiviMap{};
  auto tree = parse_tree(text);
  if (!tree) return unexpected(ErrorReport(std::move(tree).error()));
  if (auto items = read_web_json(*tree)) return build_zivi_from_items(std::move(items).value());
  auto items = read_items(*tree);
  if (!items) return unexpected(ErrorReport(std::move(items).error()));
  return build_zivi_from_items(std::move(items).value());
}

ZiviMap build_zivi_from_items(std::vector<FeatureJsonItem> items) {
  std::erase_if(items, [](const FeatureJsonItem& item) {
    return contains_scale(item.abbr) || !(is_element_class(item.class_type) || item.class_type == "feature");
  });
  // Children by the short name of their parent, in input order.
  std::unordered_map<std::string, std::vector<std::string>> children;
  for (const FeatureJsonItem& item : items) {
    for (const std::string& parent : item.parent) {
      if (contains_scale(parent)) continue;
      children[parent].push_back(item.name);
      break;
    }
  }
  ZiviMap out;
  for (FeatureJsonItem& item : items) {
    if (!is_element_class(item.class_type)) continue;
    const auto found_children = children.find(item.abbr);
    if (found_children == children.end() || found_children->second.empty()) continue;
    out[std::move(item.name)] = found_children->second;
  }
  return out;
}

}  // namespace qvo::helper::node_tree
