// The model tree of the web viewer's features JSON, as the multi-geometry
// writers need it: for each model element, the display names of its direct
// children.
//
// The JSON is either {"zivi": [items]} (other keys ignored) or the bare item
// array. An item is an object with "abbr" (short name, required), "name"
// (display name, required), "classType" (default empty) and "parent" (a
// short name or a list of them; default none); other keys are ignored.
// Types are strict: a wrong type, a missing required key or a repeated key
// fails the whole text.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error_report.h"

namespace qvo::helper::node_tree {

struct FeatureJsonItem {
  std::string abbr;
  std::string class_type;
  std::string name;
  std::vector<std::string> parent;

  bool operator==(const FeatureJsonItem&) const = default;
};

// Display name of an element -> display names of its children, in input
// order.
using ZiviMap = std::map<std::string, std::vector<std::string>>;

// An empty text gives an empty map without parsing. Otherwise the object
// form is tried first, then the array form; when both fail, the error is
// the array reading's ("invalid type: map, expected tuple struct
// FeatureJsonItems", "missing field `name`", ...), or the JSON parser's for
// text that is no JSON at all.
Outcome<ZiviMap> parse_features_json(std::string_view text);

// Items whose "abbr" contains ".scale", or whose class type is none of "",
// "feature", "modelElement", "modelElementRoot", are dropped. Each other
// item is a child of its first parent that does not contain ".scale".
// Items of class "", "modelElement" or "modelElementRoot" are elements; an
// element with children gets an entry under its "name" (a later element of
// the same name replaces it).
ZiviMap build_zivi_from_items(std::vector<FeatureJsonItem> items);

}  // namespace qvo::helper::node_tree
