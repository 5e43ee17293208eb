#include "core/geometry/primitives/exact_point.h"

#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/base/number_text.h"

namespace qvo::geometry {
namespace {

Outcome<Decimal> exact_coordinate(double value, std::string_view field, std::string_view owner) {
  auto exact = Decimal::from_f64(value);
  if (!exact) {
    return unexpected(ErrorReport(fmt::format("Coordinate {} of the {} is {} and has no exact decimal value", field,
                                              owner, format_double(value, NumberStyle::Debug))));
  }
  return std::move(*exact);
}

Outcome<ExactVec3> exact_triple(double a, double b, double c, std::string_view names, std::string_view owner) {
  auto first = exact_coordinate(a, names.substr(0, 1), owner);
  if (!first) return unexpected(std::move(first).error());
  auto second = exact_coordinate(b, names.substr(1, 1), owner);
  if (!second) return unexpected(std::move(second).error());
  auto third = exact_coordinate(c, names.substr(2, 1), owner);
  if (!third) return unexpected(std::move(third).error());
  return ExactVec3{std::move(first).value(), std::move(second).value(), std::move(third).value()};
}

double nearest_float(const Decimal& value, std::string_view field) {
  const double result = value.to_f64();
  if (!std::isfinite(result)) {
    throw ExactArithmeticFault(fmt::format("Exact value of {} could not be converted into a 64-bit float", field));
  }
  return result;
}

}  // namespace

Outcome<ExactPoint> to_exact_point(const Point& p) {
  auto exact = exact_triple(p.x, p.y, p.z, "xyz", "point");
  if (!exact) return unexpected(std::move(exact).error());
  ExactVec3& v = exact.value();
  return ExactPoint{std::move(v.u), std::move(v.v), std::move(v.w)};
}

Outcome<ExactVec3> to_exact_vec(const Vec3& v) { return exact_triple(v.u, v.v, v.w, "uvw", "vector"); }

Outcome<ExactVec3> to_exact_vec(const Point& p) { return exact_triple(p.x, p.y, p.z, "xyz", "point"); }

Point to_f64_point(const ExactPoint& p) {
  const double x = nearest_float(p.x, "x");
  const double y = nearest_float(p.y, "y");
  const double z = nearest_float(p.z, "z");
  return {x, y, z};
}

Vec3 to_f64_vec(const ExactVec3& v) {
  const double cu = nearest_float(v.u, "u");
  const double cv = nearest_float(v.v, "v");
  const double cw = nearest_float(v.w, "w");
  return {cu, cv, cw};
}

Decimal dot(const ExactPoint& a, const ExactPoint& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

Decimal vec_len(const ExactVec3& v) {
  const Decimal radicand = dot(v, v);
  if (radicand.sign() < 0) {
    throw ExactArithmeticFault("Length of the exact vector could not be computed: " + debug_string(v));
  }
  return sqrt(radicand);
}

std::optional<ExactVec3> normalize(const ExactVec3& v) {
  const Decimal length = vec_len(v);
  if (length.is_zero()) return std::nullopt;
  return v / length;
}

std::string debug_string(const ExactPoint& p) {
  return fmt::format("Point {{ x: {}, y: {}, z: {} }}", p.x.to_string(), p.y.to_string(), p.z.to_string());
}

std::string debug_string(const ExactVec3& v) {
  return fmt::format("Vec3 {{ u: {}, v: {}, w: {} }}", v.u.to_string(), v.v.to_string(), v.w.to_string());
}

}  // namespace qvo::geometry
