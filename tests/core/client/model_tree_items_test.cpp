#include "core/client/model_tree_items.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvo::helper::node_tree {
namespace {

TEST(ModelTreeItemsTest, Table) {
  struct Case {
    std::string json;
    ZiviMap expected;
  };
  const std::string two_features =
      R"([{"abbr": "R", "name": "Root", "classType": "modelElementRoot"},
          {"abbr": "F1", "name": "First", "classType": "feature", "parent": "R"},
          {"abbr": "F2", "name": "Second", "classType": "feature", "parent": ["R"], "extra": {"x": [1, 2]}}])";
  const std::vector<Case> cases = {
      {"", {}},
      {"[]", {}},
      {R"({"zivi": []})", {}},
      {two_features, {{"Root", {"First", "Second"}}}},
      {R"({"other": 1, "zivi": )" + two_features + "}", {{"Root", {"First", "Second"}}}},
      // The first parent without ".scale" counts; later parents are ignored.
      {R"([{"abbr": "E", "name": "Element", "classType": "modelElement"},
           {"abbr": "F", "name": "Other", "classType": "modelElement"},
           {"abbr": "a", "name": "A", "classType": "feature", "parent": ["x.scale.1", "E"]},
           {"abbr": "b", "name": "B", "classType": "feature", "parent": ["E", "F"]}])",
       {{"Element", {"A", "B"}}}},
      // Scales are never children nor keys; an element without children is
      // left out.
      {R"([{"abbr": "S", "name": "Scale", "classType": "scale", "parent": "E"},
           {"abbr": "E", "name": "Element"},
           {"abbr": "E2", "name": "Lonely", "classType": "modelElement"},
           {"abbr": "T", "name": "Tiles", "classType": "tileset", "parent": "E"},
           {"abbr": "E.scale", "name": "Hidden", "parent": "E"},
           {"abbr": "C", "name": "Child", "parent": "E"}])",
       {{"Element", {"Child"}}}},
      // Features are never elements, even with children of their own.
      {R"([{"abbr": "F", "name": "Feature", "classType": "feature"},
           {"abbr": "G", "name": "Grandchild", "classType": "feature", "parent": "F"}])",
       {}},
      // A later element of the same name replaces the earlier entry.
      {R"([{"abbr": "A", "name": "Same"}, {"abbr": "B", "name": "Same"},
           {"abbr": "a", "name": "under A", "parent": "A"}, {"abbr": "b", "name": "under B", "parent": "B"}])",
       {{"Same", {"under B"}}}},
  };
  for (const auto& c : cases) {
    const auto got = parse_features_json(c.json);
    ASSERT_TRUE(got.has_value()) << c.json << "\n" << got.error().message();
    EXPECT_EQ(*got, c.expected) << c.json;
  }
}

TEST(ModelTreeItemsTest, Errors) {
  struct Case {
    std::string json;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"([{"abbr": "A"}])", "missing field `name`"},
      {R"([{"name": "A"}])", "missing field `abbr`"},
      {R"([{}])", "missing field `abbr`"},
      // The object reading fails on the item; the array reading's error is
      // the one returned.
      {R"({"zivi": [{"abbr": "A"}]})", "invalid type: map, expected tuple struct FeatureJsonItems"},
      {R"({"other": []})", "invalid type: map, expected tuple struct FeatureJsonItems"},
      {R"("text")", "invalid type: string \"text\", expected tuple struct FeatureJsonItems"},
      {"5", "invalid type: integer `5`, expected tuple struct FeatureJsonItems"},
      {"null", "invalid type: null, expected tuple struct FeatureJsonItems"},
      {R"([5])", "invalid type: integer `5`, expected struct FeatureJsonItem"},
      {R"([[]])", "invalid type: sequence, expected struct FeatureJsonItem"},
      {R"([{"abbr": 1, "name": "A"}])", "invalid type: integer `1`, expected a string"},
      {R"([{"abbr": "A", "name": null}])", "invalid type: null, expected a string"},
      {R"([{"abbr": "A", "name": "N", "classType": true}])", "invalid type: boolean `true`, expected a string"},
      {R"([{"abbr": "A", "name": "N", "parent": 1.5}])",
       "invalid type: floating point `1.5`, expected A string or sequence of strings"},
      {R"([{"abbr": "A", "name": "N", "parent": {}}])", "invalid type: map, expected A string or sequence of strings"},
      {R"([{"abbr": "A", "name": "N", "parent": ["E", 2]}])", "invalid type: integer `2`, expected a string"},
      {R"([{"abbr": "A", "abbr": "B", "name": "N"}])", "duplicate field `abbr`"},
      {R"([{"abbr": "A", "name": "N", "parent": "E", "parent": "F"}])", "duplicate field `parent`"},
  };
  for (const auto& c : cases) {
    const auto got = parse_features_json(c.json);
    ASSERT_FALSE(got.has_value()) << c.json;
    EXPECT_EQ(got.error().message(), c.message) << c.json;
  }
}

TEST(ModelTreeItemsTest, TextThatIsNoJson) {
  for (const std::string json : {"[", "[] x", "{\"zivi\": []} []", " ", "[{\"abbr\": \"A\",}]"}) {
    const auto got = parse_features_json(json);
    ASSERT_FALSE(got.has_value()) << json;
    EXPECT_EQ(got.error().message().rfind("parse error at line ", 0), 0u) << got.error().message();
  }
  const std::string deep(10'000, '[');
  const auto too_deep = parse_features_json(deep + std::string(10'000, ']'));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().message(), "recursion limit exceeded");
}

TEST(ModelTreeItemsTest, BuildFromItems) {
  std::vector<FeatureJsonItem> items = {
      {"R", "modelElementRoot", "Root", {}},
      {"F", "feature", "Feature", {"R.scale", "R"}},
  };
  EXPECT_EQ(build_zivi_from_items(std::move(items)), (ZiviMap{{"Root", {"Feature"}}}));
}

}  // namespace
}  // namespace qvo::helper::node_tree
