#include "core/geometry/geometry.h"

#include <array>
#include <string_view>

namespace qvo::geometry {

namespace {

constexpr std::array<std::string_view, kGeometryKindCount> kGeometryKindNames = {
    "PointSet", "Tin",    "MultiLine", "Tetrahedral",        "Voxet", "SGrid", "ElevationGrid",
    "Segy2D",   "Segy3D", "Profile",   "SubdividedGeometry",
};

}  // namespace

std::string_view to_string(GeometryKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kGeometryKindCount ? kGeometryKindNames[index] : std::string_view("Unknown");
}

std::optional<GeometryKind> geometry_kind_from_index(std::size_t index) {
  if (index >= kGeometryKindCount) return std::nullopt;
  return static_cast<GeometryKind>(index);
}

}  // namespace qvo::geometry
