// Pieces of the debug text form of records (logs, debug strings): texts
// quoted with escapes, so a value can never fake a line or a field.
#pragma once

#include <string>
#include <string_view>

namespace qvo {

// "a\"b\n" style: quotes, backslash escapes for quote, backslash, \n, \r,
// \t, \0, and \u{..} for other control characters.
std::string debug_quote(std::string_view text);

}  // namespace qvo
