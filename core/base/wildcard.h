// Matching names against semicolon-separated wildcard patterns: colour
// maps, the choice of a single property in the writers, tiling and
// iso-face matching pick names with it.
#pragma once

#include <string_view>

namespace qvo::helper::pseudo_regex {

// True when `text` matches at least one piece of `patterns`, split at every
// ";" (no escape; empty pieces count, and the empty piece matches only the
// empty text). A piece is matched character by character (Unicode scalar
// values, case-sensitive), left to right and without backtracking:
//   - "*" as the last character matches the rest of the text;
//   - "*" followed by X skips the text up to, not including, the first X
//     still ahead (to its end when there is none) and goes on with X as the
//     next pattern character, X taken literally for the skip even when it
//     is "?" or "*";
//   - "?" takes one character and fails at the end of the text;
//   - any other character must equal the next one of the text;
//   - a used-up piece matches only a used-up text.
// So "*a" matches "ba" but not "aa", and "*.txt" does not match
// "file.txt.txt". Each piece costs time linear in the lengths of piece and
// text: the skip never looks back.
bool wildcard_cmp(std::string_view patterns, std::string_view text);

}  // namespace qvo::helper::pseudo_regex
