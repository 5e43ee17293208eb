#include "core/client/model_tree_items.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "core/base/debug_text.h"
#include "core/base/json_reader.h"

namespace qvo::helper::node_tree {
namespace {

// The JSON as written: objects keep their members in order, repeated keys
// included, so the readers can refuse a repeated key instead of silently
// taking the last one.
using json_reader::Node;

// ---------------------------------------------------------------------------
// Readers. Their texts are those of the record readers of this format:
// "invalid type: <what was found>, expected <what was expected>",
// "missing field `name`", "duplicate field `abbr`".

std::string found(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null:
      return "null";
    case Node::Kind::Boolean:
      return node.scalar.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Node::Kind::Integer:
      return "integer `" + node.scalar.dump() + "`";
    case Node::Kind::Float:
      return "floating point `" + node.float_text + "`";
    case Node::Kind::String:
      return "string " + debug_quote(node.string());
    case Node::Kind::Array:
      return "sequence";
    case Node::Kind::Object:
      return "map";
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
  return node.string();
}

// A single short name counts as a list of one.
Result<std::vector<std::string>, std::string> read_parents(const Node& node) {
  if (node.kind == Node::Kind::String) return std::vector<std::string>{node.string()};
  if (node.kind != Node::Kind::Array) return invalid_type(node, "A string or sequence of strings");
  std::vector<std::string> out;
  out.reserve(node.elements.size());
  for (const Node& item : node.elements) {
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
  out.reserve(node.elements.size());
  for (const Node& element : node.elements) {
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
  auto tree = json_reader::read(text);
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
