#include "core/geometry/primitives/exact_box.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/base/log.h"
#include "core/base/float_compare.h"

namespace qvo::geometry {
namespace {

namespace floats = qvo::helper::floats;

constexpr std::string_view kTarget = "qvo_geometryhelper::types::big_bounding_box";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The nearest float of an exact value that decides a tolerance test; the
// values of these boxes always have one.
double decision_float(const Decimal& value) {
  const double result = value.to_f64();
  if (!std::isfinite(result)) {
    throw ExactArithmeticFault(
        "An exact value could not be converted into a 64-bit float while handling high-precision bounding boxes");
  }
  return result;
}

bool within_threshold(const Decimal& a, const Decimal& b) { return abs(a - b) < exact_zero_threshold(); }

}  // namespace

const Decimal& exact_zero_threshold() {
  static const Decimal threshold = *Decimal::from_f64(std::numeric_limits<double>::epsilon());
  return threshold;
}

bool BigBoundingBox::is_zero(const ExactVec3& vector) {
  const Decimal& threshold = exact_zero_threshold();
  return abs(vector.u) < threshold && abs(vector.v) < threshold && abs(vector.w) < threshold;
}

Outcome<BigBoundingBox> make_big_bbox(const BoundingBox& box) {
  auto o = to_exact_point(box.o);
  if (!o) return unexpected(std::move(o).error().context("The corner o of the box has no exact value"));
  auto u = to_exact_vec(box.u);
  if (!u) return unexpected(std::move(u).error().context("The edge u of the box has no exact value"));
  auto v = to_exact_vec(box.v);
  if (!v) return unexpected(std::move(v).error().context("The edge v of the box has no exact value"));
  auto w = to_exact_vec(box.w);
  if (!w) return unexpected(std::move(w).error().context("The edge w of the box has no exact value"));
  return BigBoundingBox{std::move(o).value(), std::move(u).value(), std::move(v).value(), std::move(w).value()};
}

BoundingBox make_f64_bbox(BigBoundingBox box) {
  BoundingBox result;
  result.o = to_f64_point(box.o);
  result.u = to_f64_vec(box.u);
  result.v = to_f64_vec(box.v);
  result.w = to_f64_vec(box.w);
  return result;
}

Factors calculate_factors(const BigBoundingBox& box, const ExactPoint& p) {
  const std::array<bool, 3> zero{BigBoundingBox::is_zero(box.u), BigBoundingBox::is_zero(box.v),
                                 BigBoundingBox::is_zero(box.w)};
  if (zero[0] && zero[1] && zero[2]) {
    if (within_threshold(p.x, box.o.x) && within_threshold(p.y, box.o.y) && within_threshold(p.z, box.o.z)) {
      return {Factor::of_value(0), Factor::of_value(0), Factor::of_value(0)};
    }
    const Factor out = Factor::zero_axis(kPointBoxOutside);
    return {out, out, out};
  }
  const CompletedFrame<Decimal> frame = complete_frame(box.u, box.v, box.w, zero);
  std::array<double, 3> coefficients{kNaN, kNaN, kNaN};
  // A zero determinant (dependent edges) has no solution and is never
  // divided by: the coefficients stay not-a-number, as the float box's do,
  // and every containment test rejects them.
  if (!frame.det.is_zero()) {
    const auto numerators = cramer_numerators(frame, p - box.o);
    // Quotients beyond the float range become infinities: outside as well.
    for (std::size_t i = 0; i < 3; ++i) coefficients[i] = (numerators[i] / frame.det).to_f64();
  }
  Factors factors;
  for (std::size_t i = 0; i < 3; ++i) {
    factors[i] = zero[i] ? Factor::zero_axis(coefficients[i]) : Factor::of_value(coefficients[i]);
  }
  return factors;
}

bool contains_point(const BigBoundingBox& box, const ExactPoint& p) {
  const Factors factors = calculate_factors(box, p);
  const bool answer = check_inside(factors);
  QVO_DEBUG(kTarget, describe_containment(debug_string(box), debug_string(p), factors, answer));
  return answer;
}

bool parallel_bbox(const BigBoundingBox& box, const BigBoundingBox& other) {
  const std::array<std::pair<const ExactVec3*, const ExactVec3*>, 3> pairs{
      std::pair{&box.u, &other.u}, std::pair{&box.v, &other.v}, std::pair{&box.w, &other.w}};
  bool compared = false;
  for (const auto& [mine, theirs] : pairs) {
    const Decimal mine_length = vec_len(*mine);
    const Decimal their_length = vec_len(*theirs);
    if (mine_length.is_zero() || their_length.is_zero()) continue;
    // The unit directions as `normalize` gives them, each length taken once.
    const ExactVec3 a = *mine / mine_length;
    const ExactVec3 b = *theirs / their_length;
    if (!floats::approx_eq(decision_float(dot(a, b)), 1.0)) return false;
    compared = true;
  }
  return compared;
}

ExactPoint get_upper_point(const BigBoundingBox& box) { return ((box.o + box.u) + box.v) + box.w; }

bool is_axis_aligned(const BigBoundingBox& box) {
  for (const Decimal* component : {&box.u.v, &box.u.w, &box.v.u, &box.v.w, &box.w.u, &box.w.v}) {
    if (!floats::approx_eq(decision_float(*component), 0.0)) return false;
  }
  return true;
}

bool aabb_contains_point(const BigBoundingBox& box, const ExactPoint& p) {
  const Point top = to_f64_point(get_upper_point(box));
  const Point corner = to_f64_point(box.o);
  const Point point = to_f64_point(p);
  return floats::value_is_approx_between(corner.x, top.x, point.x) &&
         floats::value_is_approx_between(corner.y, top.y, point.y) &&
         floats::value_is_approx_between(corner.z, top.z, point.z);
}

bool contains(const BigBoundingBox& box, const BigBoundingBox& other) {
  if (is_axis_aligned(box)) {
    if (is_axis_aligned(other)) {
      return aabb_contains_point(box, other.o) && aabb_contains_point(box, get_upper_point(other));
    }
    for (const ExactPoint& vertex : vertices(other)) {
      if (!aabb_contains_point(box, vertex)) return false;
    }
    return true;
  }
  if (parallel_bbox(box, other)) {
    return contains_point(box, other.o) && contains_point(box, get_upper_point(other));
  }
  for (const ExactPoint& vertex : vertices(other)) {
    if (!contains_point(box, vertex)) return false;
  }
  return true;
}

std::array<ExactPoint, 8> vertices(const BigBoundingBox& box) {
  const ExactPoint& o = box.o;
  return {o,
          o + box.u,
          o + box.v,
          o + box.w,
          (o + box.u) + box.v,
          (o + box.u) + box.w,
          (o + box.v) + box.w,
          ((o + box.u) + box.v) + box.w};
}

std::string debug_string(const BigBoundingBox& box) {
  return fmt::format("BigBoundingBox {{ o: {}, u: {}, v: {}, w: {} }}", debug_string(box.o), debug_string(box.u),
                     debug_string(box.v), debug_string(box.w));
}

}  // namespace qvo::geometry
