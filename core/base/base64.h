// Base64 in the standard alphabet with "=" padding (RFC 4648).
#pragma once

#include <string>
#include <string_view>

namespace qvo {

std::string base64_encode(std::string_view bytes);

}  // namespace qvo
