#include "core/geometry/primitives/primitives.h"

#include <fmt/format.h>

#include "core/base/number_text.h"

namespace qvo::geometry {
namespace {

std::string debug_double(double value) { return format_double(value, NumberStyle::Debug); }

}  // namespace

std::string debug_string(const Point& point) {
  return fmt::format("Point {{ x: {}, y: {}, z: {} }}", debug_double(point.x), debug_double(point.y),
                     debug_double(point.z));
}

std::string debug_string(const Vec3& vec) {
  return fmt::format("Vec3 {{ u: {}, v: {}, w: {} }}", debug_double(vec.u), debug_double(vec.v), debug_double(vec.w));
}

std::string debug_string(const BoundingBox& box) {
  return fmt::format("BoundingBox {{ o: {}, u: {}, v: {}, w: {} }}", debug_string(box.o), debug_string(box.u),
                     debug_string(box.v), debug_string(box.w));
}

std::string debug_string(const Triangle& triangle) {
  return fmt::format("Triangle {{ vertices: [{}, {}, {}] }}", triangle.vertices[0], triangle.vertices[1],
                     triangle.vertices[2]);
}

}  // namespace qvo::geometry
