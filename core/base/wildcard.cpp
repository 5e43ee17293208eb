#include "core/base/wildcard.h"

#include "core/base/utf8_scalars.h"

namespace qvo::helper::pseudo_regex {
namespace {

bool piece_matches(std::string_view piece, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  while (p < piece.size()) {
    const Utf8Step pattern = utf8_step(piece, p);
    if (pattern.value == U'*') {
      if (p + pattern.length == piece.size()) return true;
      // Skip to the first occurrence of the next pattern character, which
      // is then matched as usual.
      const Utf8Step next = utf8_step(piece, p + pattern.length);
      while (t < text.size()) {
        const Utf8Step c = utf8_step(text, t);
        if (c.value == next.value) break;
        t += c.length;
      }
      p += pattern.length;
      continue;
    }
    if (t == text.size()) return false;
    const Utf8Step c = utf8_step(text, t);
    if (pattern.value != U'?' && pattern.value != c.value) return false;
    p += pattern.length;
    t += c.length;
  }
  return t == text.size();
}

}  // namespace

bool wildcard_cmp(std::string_view patterns, std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = patterns.find(';', start);
    const std::string_view piece =
        patterns.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece_matches(piece, text)) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace qvo::helper::pseudo_regex
