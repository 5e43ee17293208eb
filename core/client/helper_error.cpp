#include "core/client/helper_error.h"

#include <string_view>

#include <fmt/format.h>

namespace qvo::helper {
namespace {

// Quoted, with escapes, as a debug form writes a text.
std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string Error::text() const {
  if (const auto* e = get_if<NoValidFilenameFound>()) {
    return fmt::format("No valid filename for path '{}' and file `{}` found", e->base_path, e->name);
  }
  if (const auto* e = get_if<InvalidArgument>()) {
    return fmt::format("Argument '{}' has value '{}' which is not supported", e->argument, e->value);
  }
  return "A thread panicked while holding a lock";
}

std::string Error::debug_string() const {
  if (const auto* e = get_if<NoValidFilenameFound>()) {
    return fmt::format("NoValidFilenameFound {{ base_path: {}, name: {} }}", debug_quote(e->base_path),
                       debug_quote(e->name));
  }
  if (const auto* e = get_if<InvalidArgument>()) {
    return fmt::format("InvalidArgument {{ argument: {}, value: {} }}", debug_quote(e->argument),
                       debug_quote(e->value));
  }
  return "ThreadFailed";
}

}  // namespace qvo::helper
