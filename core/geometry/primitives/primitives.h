// The small geometry records that travel outside the geometry model too:
// in error records, in server answers and across the bridge.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/geometry/primitives/point.h"

namespace qvo::geometry {

// An oriented box: a corner point and three edge vectors.
struct BoundingBox {
  Point o;
  Vec3 u;
  Vec3 v;
  Vec3 w;
  bool operator==(const BoundingBox&) const = default;
};

// Vertex indices of a triangle; their order gives its orientation.
struct Triangle {
  std::array<std::uint64_t, 3> vertices{};
  bool operator==(const Triangle&) const = default;
};

// Debug forms for logs and messages, e.g. `Point { x: 1.0, y: 2.0, z: 3.0 }`
// and `Triangle { vertices: [0, 1, 2] }`.
std::string debug_string(const Point& point);
std::string debug_string(const Vec3& vec);
std::string debug_string(const BoundingBox& box);
std::string debug_string(const Triangle& triangle);

}  // namespace qvo::geometry
