// The face codes of files, kept apart from the rest of the split faces so
// that the parser can be exercised on its own.
#include <string>

#include "core/base/debug_text.h"
#include "core/base/utf8.h"
#include "core/geometry/s_grids/split_faces.h"

namespace qvo::geometry {

namespace {

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const auto fault = find_utf8_fault(bytes);
    if (!fault) {
      out += bytes;
      break;
    }
    out += bytes.substr(0, fault->valid_up_to);
    out += "\xEF\xBF\xBD";
    // An incomplete sequence at the end is replaced as a whole.
    const std::size_t skip = fault->error_len ? *fault->error_len : bytes.size() - fault->valid_up_to;
    bytes.remove_prefix(fault->valid_up_to + skip);
  }
  return out;
}

}  // namespace

Outcome<FaceOrientation> face_orientation_from_bytes(std::string_view bytes) {
  const auto invalid = [&] {
    return qvo::unexpected(ErrorReport("Invalid Face number: " + debug_quote(lossy_utf8(bytes))));
  };
  if (bytes.empty() || bytes.size() > 2 || bytes[0] < '0' || bytes[0] > '2') return invalid();
  // Axis u, v, w; the plus face of an axis is 2·axis, its minus face 2·axis + 1.
  const int plus = 2 * (bytes[0] - '0');
  if (bytes.size() == 1 || bytes[1] == '+') return static_cast<FaceOrientation>(plus);
  if (bytes[1] == '-') return static_cast<FaceOrientation>(plus + 1);
  return invalid();
}

}  // namespace qvo::geometry
