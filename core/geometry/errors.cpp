#include "core/geometry/errors.h"

#include <string>

#include <fmt/format.h>

namespace qvo::geometry {
namespace {

std::string debug_points(const std::array<Point, 3>& points) {
  std::string out = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i != 0) out += ", ";
    out += debug_string(points[i]);
  }
  out += ']';
  return out;
}

}  // namespace

std::string Error::text() const {
  if (std::holds_alternative<NormalizedZeroNormal>(alternative_)) {
    return "Tried to normalize a zero normal. This might indicate that a geometry contains alternating normals";
  }
  const auto& degenerated = std::get<DegeneratedTriangle>(alternative_);
  return "Encountered a degenerated triangle: " + geometry::debug_string(degenerated.broken) + "\n\t " +
         debug_points(degenerated.vertices);
}

std::string Error::debug_string() const {
  if (std::holds_alternative<NormalizedZeroNormal>(alternative_)) return "NormalizedZeroNormal";
  const auto& degenerated = std::get<DegeneratedTriangle>(alternative_);
  return fmt::format("DegeneratedTriangle {{ broken: {}, vertices: {} }}", geometry::debug_string(degenerated.broken),
                     debug_points(degenerated.vertices));
}

}  // namespace qvo::geometry
