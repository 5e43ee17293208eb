#include "core/base/wildcard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvo::helper::pseudo_regex {
namespace {

TEST(WildcardTest, Table) {
  struct Case {
    std::string patterns;
    std::string text;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"abc", "abc", true},
      {"x;abc", "abc", true},
      {"ABC", "abc", false},
      {"", "", true},
      {"", "a", false},
      {";", "", true},
      {";", "a", false},
      {"x;", "", true},
      {"*", "", true},
      {"*", "anything", true},
      {"a*", "a", true},
      {"a*", "abc", true},
      {"*a", "ba", true},
      {"*a", "aa", false},
      {"a*c", "abc", true},
      {"a*c", "abcbc", false},
      {"*.txt", "file.txt", true},
      {"*.txt", "file.txt.txt", false},
      {"a**b", "ab", false},
      {"a**b", "axxb", false},
      {"a**b", "a*b", true},
      {"a**b", "ax*yb", true},
      {"*?", "a?", true},
      {"*?", "?", true},
      {"*?", "a?b", false},
      {"*?", "ab", false},
      {"?", "\xc3\xa4", true},
      {"??", "\xc3\xa4", false},
      {"?bc", "abc", true},
      {"?", "", false},
      {"a?c", "ac", false},
      {"\xc3\xa4*", "\xc3\xa4rger", true},
      {"x;y;z", "w", false},
      {"depth*;*_z", "value_z", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildcard_cmp(c.patterns, c.text), c.matches) << '"' << c.patterns << "\" on \"" << c.text << '"';
  }
}

// Patterns that would send a backtracking matcher into exponential time
// finish at once: the skip never looks back.
TEST(WildcardTest, CraftedPatternsFinish) {
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "a*";
  pattern += "b";
  const std::string text(100'000, 'a');
  EXPECT_FALSE(wildcard_cmp(pattern, text));
  std::string list;
  for (int i = 0; i < 100; ++i) list += "*a*a*a*c;";
  EXPECT_FALSE(wildcard_cmp(list, text));
}

}  // namespace
}  // namespace qvo::helper::pseudo_regex
