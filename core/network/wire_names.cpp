#include "core/network/wire_names.h"

namespace qvo::net {
namespace {

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_alnum(char c) { return is_lower(c) || is_upper(c) || (c >= '0' && c <= '9'); }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Splits an identifier into words: at non-alphanumeric
// characters, between a lower-case letter and an upper-case one, and before
// the last capital of a run of capitals followed by a lower-case letter.
std::vector<std::string> split_words(const std::string& s) {
  enum class Mode { Boundary, Lower, Upper };
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t stop = pos;
    while (stop < s.size() && is_alnum(s[stop])) ++stop;
    const std::string word = s.substr(pos, stop - pos);
    pos = stop + 1;
    std::size_t init = 0;
    Mode mode = Mode::Boundary;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char c = word[i];
      if (i + 1 < word.size()) {
        const char next = word[i + 1];
        const Mode next_mode = is_lower(c) ? Mode::Lower : is_upper(c) ? Mode::Upper : mode;
        if (next_mode == Mode::Lower && is_upper(next)) {
          words.push_back(word.substr(init, i + 1 - init));
          init = i + 1;
          mode = Mode::Boundary;
        } else if (mode == Mode::Upper && is_upper(c) && is_lower(next)) {
          words.push_back(word.substr(init, i - init));
          init = i;
          mode = Mode::Boundary;
        } else {
          mode = next_mode;
        }
      } else {
        words.push_back(word.substr(init));
      }
    }
  }
  return words;
}

std::string decoder_type_name(const std::string& proto_name) {
  std::string out;
  for (const std::string& word : split_words(proto_name)) {
    for (std::size_t i = 0; i < word.size(); ++i) out += i == 0 ? to_upper(word[i]) : to_lower(word[i]);
  }
  if (out == "Self") out += '_';
  return out;
}

std::string decoder_field_name(const std::string& proto_name) {
  std::string out;
  for (const std::string& word : split_words(proto_name)) {
    if (!out.empty()) out += '_';
    for (char c : word) out += to_lower(c);
  }
  static constexpr const char* kRaw[] = {
      // strict reserved words
      "as", "break", "const", "continue", "else", "enum", "false", "fn", "for", "if", "impl", "in", "let", "loop",
      "match", "mod", "move", "mut", "pub", "ref", "return", "static", "struct", "trait", "true", "type", "unsafe",
      "use", "where", "while", "dyn",
      // words reserved for later use
      "abstract", "become", "box", "do", "final", "macro", "override", "priv", "typeof", "unsized", "virtual", "yield",
      "async", "await", "try", "gen"};
  for (const char* keyword : kRaw) {
    if (out == keyword) return "r#" + out;
  }
  // Words that cannot take "r#" get an underscore instead.
  if (out == "_" || out == "super" || out == "self" || out == "crate" || out == "extern") out += '_';
  return out;
}

}  // namespace qvo::net
