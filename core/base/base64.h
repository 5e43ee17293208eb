// Base64 in the standard alphabet with "=" padding (RFC 4648).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qvo {

std::string base64_encode(std::string_view bytes);

// Strict decoding: the length a multiple of 4, "=" only as the padding at
// the end, unused bits zero, nothing outside the alphabet; nothing when the
// text breaks a rule.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace qvo
