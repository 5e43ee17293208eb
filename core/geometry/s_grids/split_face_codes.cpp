// The face codes of files, kept apart from the rest of the split faces so
// that the parser can be exercised on its own.
#include <string>

#include "core/base/debug_text.h"
#include "core/base/utf8.h"
#include "core/geometry/s_grids/split_faces.h"

namespace qvo::geometry {

Outcome<FaceOrientation> face_orientation_from_bytes(std::string_view bytes) {
  const auto invalid = [&] {
    return qvo::unexpected(ErrorReport("Invalid Face number: " + debug_quote(utf8_lossy(bytes))));
  };
  if (bytes.empty() || bytes.size() > 2 || bytes[0] < '0' || bytes[0] > '2') return invalid();
  // Axis u, v, w; the plus face of an axis is 2·axis, its minus face 2·axis + 1.
  const int plus = 2 * (bytes[0] - '0');
  if (bytes.size() == 1 || bytes[1] == '+') return static_cast<FaceOrientation>(plus);
  if (bytes[1] == '-') return static_cast<FaceOrientation>(plus + 1);
  return invalid();
}

}  // namespace qvo::geometry
