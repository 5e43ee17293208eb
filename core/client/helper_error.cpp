#include "core/client/helper_error.h"

#include <string_view>

#include <fmt/format.h>

#include "core/base/debug_text.h"

namespace qvo::helper {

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
    return fmt::format("NoValidFilenameFound {{ base_path: {}, name: {} }}", qvo::debug_quote(e->base_path),
                       qvo::debug_quote(e->name));
  }
  if (const auto* e = get_if<InvalidArgument>()) {
    return fmt::format("InvalidArgument {{ argument: {}, value: {} }}", qvo::debug_quote(e->argument),
                       qvo::debug_quote(e->value));
  }
  return "ThreadFailed";
}

}  // namespace qvo::helper
