#include "core/geometry/primitives/bounding_box.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "core/base/log.h"
#include "core/base/number_text.h"
#include "core/base/float_compare.h"
#include "core/geometry/primitives/primitives_2d.h"
#include "core/geometry/primitives/tolerances.h"

namespace qvo::geometry {
namespace {

namespace floats = qvo::helper::floats;
using tolerance::is_zero_vector;
using tolerance::kEpsilon;

constexpr std::string_view kTarget = "qvo_geometryhelper::types::bounding_box";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

std::string debug_double(double value) { return format_double(value, NumberStyle::Debug); }

double length(const Vec3& e) { return std::sqrt(dot(e, e)); }

// One bound test of the inside rules, traced when all factors are values.
bool traced_bound(bool trace, int index, std::string_view bound, double value, bool outcome) {
  if (trace) {
    QVO_TRACE(kTarget, fmt::format("t{} {}: {} -> {}", index, bound, debug_double(value), outcome));
  }
  return outcome;
}

bool all_values(const Factors& factors) {
  return std::none_of(factors.begin(), factors.end(), [](const Factor& f) { return f.is_zero_axis(); });
}

// The overlap of [a0, a1] and [b0, b1] along one axis (Interval rules:
// proper intervals must overlap with positive length).
std::optional<Interval<double>> axis_overlap(double a0, double a1, double b0, double b1) {
  return Interval<double>{a0, a1}.intersection(Interval<double>{b0, b1});
}

Vec3 as_vec(const Point& p) { return {p.x, p.y, p.z}; }

Vec3 negated(const Vec3& v) { return {0 - v.u, 0 - v.v, 0 - v.w}; }

std::array<double, 3> factor_values(const Factors& f) { return {f[0].value, f[1].value, f[2].value}; }

bool zero_axes_exactly_zero(const Factors& f) {
  return std::all_of(f.begin(), f.end(), [](const Factor& x) { return !x.is_zero_axis() || x.value == 0.0; });
}

// The separating-axis step: false when the projections of the two boxes on
// `axis` are apart (and neither has next to no length).
bool is_intersecting_axis(const std::array<Point, 8>& a, const std::array<Point, 8>& b, const Vec3& axis) {
  auto project = [&axis](const std::array<Point, 8>& vs) {
    double lo = kMax;
    double hi = std::numeric_limits<double>::lowest();
    for (const Point& p : vs) {
      const double s = dot(Vec3{p.x, p.y, p.z}, axis);
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
    return std::pair{lo, hi};
  };
  const auto [min_a, max_a] = project(a);
  const auto [min_b, max_b] = project(b);
  QVO_TRACE(kTarget, fmt::format("projections: a [{}, {}], b [{}, {}]", debug_double(min_a), debug_double(max_a),
                                 debug_double(min_b), debug_double(max_b)));
  const double span = std::max(max_a, max_b) - std::min(min_a, min_b);
  const double sum = ((max_a - min_a) + max_b) - min_b;
  QVO_TRACE(kTarget,
            fmt::format("span: {}, sum: {}, overlapping: {}", debug_double(span), debug_double(sum), sum >= span));
  return sum >= span || floats::approx_eq(max_a, min_a) || floats::approx_eq(min_b, max_b);
}

// The edge lengths of `box` multiplied at the positions in `counted`.
double measure(const BoundingBox& box, const std::array<bool, 3>& counted) {
  const std::array<const Vec3*, 3> edges{&box.u, &box.v, &box.w};
  double m = 1.0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (counted[i]) m *= length(*edges[i]);
  }
  return m;
}

}  // namespace

std::string debug_string(const Factor& factor) {
  return fmt::format("{}({})", factor.is_zero_axis() ? "ZeroAxis" : "Value", debug_double(factor.value));
}

BoxFactors::BoxFactors(const BoundingBox& box)
    : box_(box), zero_{is_zero_vector(box.u), is_zero_vector(box.v), is_zero_vector(box.w)} {
  point_box_ = zero_[0] && zero_[1] && zero_[2];
  if (!point_box_) frame_ = complete_frame(box.u, box.v, box.w, zero_);
}

Factors BoxFactors::calculate_factors(const Point& p) const {
  if (point_box_) {
    if (std::fabs(box_.o.x - p.x) < kEpsilon && std::fabs(box_.o.y - p.y) < kEpsilon &&
        std::fabs(box_.o.z - p.z) < kEpsilon) {
      return {Factor::of_value(0), Factor::of_value(0), Factor::of_value(0)};
    }
    const Factor out = Factor::zero_axis(kPointBoxOutside);
    return {out, out, out};
  }
  std::array<double, 3> coefficients{kNaN, kNaN, kNaN};
  // A zero determinant (dependent edges) has no solution: the coefficients
  // stay not-a-number and every containment test rejects them.
  if (frame_.det != 0) {
    const auto numerators = cramer_numerators(frame_, p - box_.o);
    for (std::size_t i = 0; i < 3; ++i) coefficients[i] = numerators[i] / frame_.det;
  }
  Factors factors;
  for (std::size_t i = 0; i < 3; ++i) {
    factors[i] = zero_[i] ? Factor::zero_axis(coefficients[i]) : Factor::of_value(coefficients[i]);
  }
  return factors;
}

bool BoxFactors::contains_point(const Point& p) const {
  const Factors factors = calculate_factors(p);
  const bool answer = check_inside(factors);
  QVO_TRACE(kTarget, describe_containment(debug_string(box_), debug_string(p), factors, answer));
  return answer;
}

Factors calculate_factors(const BoundingBox& box, const Point& p) { return BoxFactors(box).calculate_factors(p); }

bool check_inside(const Factors& factors) {
  const bool trace = all_values(factors) && log::level_enabled(log::Level::Trace);
  for (std::size_t i = 0; i < 3; ++i) {
    const Factor& f = factors[i];
    if (f.is_zero_axis()) {
      if (!floats::approx_eq(f.value, 0)) return false;
      continue;
    }
    const int index = static_cast<int>(i) + 1;
    if (!traced_bound(trace, index, "above 0", f.value, floats::approx_ge(f.value, 0))) return false;
    if (!traced_bound(trace, index, "below 1", f.value, floats::approx_le(f.value, 1))) return false;
  }
  return true;
}

std::string describe_containment(const std::string& box, const std::string& point, const Factors& factors,
                                 bool answer) {
  return fmt::format("{} contains {} -> {} {} {} => {}", box, point, debug_string(factors[0]), debug_string(factors[1]),
                     debug_string(factors[2]), answer);
}

std::optional<BoundingBox> create_parallel_from_points(const BoundingBox& reference, const Point& p1, const Point& p2) {
  if (is_axis_aligned(reference)) return from_points(std::array<Point, 2>{p1, p2});
  if (is_zero_vector(reference.u) || is_zero_vector(reference.v) || is_zero_vector(reference.w)) {
    return std::nullopt;
  }
  const std::array<Vec3, 3> dirs{reference.u / length(reference.u), reference.v / length(reference.v),
                                 reference.w / length(reference.w)};
  const Vec3 a{p1.x, p1.y, p1.z};
  const Vec3 b{p2.x, p2.y, p2.z};
  Point corner = p1;
  BoundingBox result;
  std::array<Vec3*, 3> edges{&result.u, &result.v, &result.w};
  for (std::size_t i = 0; i < 3; ++i) {
    const double d = dot(dirs[i], b) - dot(dirs[i], a);
    const double start = std::isnan(d) ? 0.0 : std::min(d, 0.0);
    const double end = std::isnan(d) ? 0.0 : std::max(d, 0.0);
    corner = corner + dirs[i] * start;
    *edges[i] = dirs[i] * (end - start);
  }
  result.o = corner;
  return result;
}

bool parallel_bbox(const BoundingBox& a, const BoundingBox& b) {
  const std::array<std::pair<const Vec3*, const Vec3*>, 3> pairs{std::pair{&a.u, &b.u}, std::pair{&a.v, &b.v},
                                                                 std::pair{&a.w, &b.w}};
  bool compared = false;
  for (const auto& [ea, eb] : pairs) {
    if (is_zero_vector(*ea) || is_zero_vector(*eb)) continue;
    const double cos = dot(*ea / length(*ea), *eb / length(*eb));
    if (!floats::approx_eq(cos, 1.0)) return false;
    compared = true;
  }
  return compared;
}

bool is_axis_aligned(const BoundingBox& box) {
  return floats::approx_eq(box.u.v, 0) && floats::approx_eq(box.u.w, 0) && floats::approx_eq(box.v.u, 0) &&
         floats::approx_eq(box.v.w, 0) && floats::approx_eq(box.w.u, 0) && floats::approx_eq(box.w.v, 0);
}

Point get_upper_point(const BoundingBox& box) { return ((box.o + box.u) + box.v) + box.w; }

std::array<Point, 8> vertices(const BoundingBox& box) {
  const Point& o = box.o;
  return {o,
          o + box.u,
          o + box.v,
          o + box.w,
          (o + box.u) + box.v,
          (o + box.w) + box.u,
          (o + box.w) + box.v,
          ((o + box.u) + box.v) + box.w};
}

std::pair<Point, Point> min_max_coords(const BoundingBox& box) {
  const auto all = vertices(box);
  return *geometry::min_max_coords(all);
}

bool contains_point(const BoundingBox& box, const Point& p) { return BoxFactors(box).contains_point(p); }

bool not_contains_point(const BoundingBox& box, const Point& p) { return !contains_point(box, p); }

bool strictly_contains_point(const BoundingBox& box, const Point& p) {
  const Factors factors = calculate_factors(box, p);
  const bool trace = all_values(factors) && log::level_enabled(log::Level::Trace);
  bool answer = true;
  for (std::size_t i = 0; i < 3 && answer; ++i) {
    const Factor& f = factors[i];
    if (f.is_zero_axis()) {
      answer = floats::approx_eq(f.value, 0);
      continue;
    }
    const int index = static_cast<int>(i) + 1;
    answer = traced_bound(trace, index, "above 0", f.value, 0 < f.value) &&
             traced_bound(trace, index, "below 1", f.value, f.value < 1);
  }
  QVO_TRACE(kTarget, "strictly " + describe_containment(debug_string(box), debug_string(p), factors, answer));
  return answer;
}

bool aabb_contains_point(const BoundingBox& box, const Point& p) {
  const Point top = get_upper_point(box);
  return floats::value_is_approx_between(box.o.x, top.x, p.x) && floats::value_is_approx_between(box.o.y, top.y, p.y) &&
         floats::value_is_approx_between(box.o.z, top.z, p.z);
}

bool contains(const BoundingBox& a, const BoundingBox& b) {
  if (is_axis_aligned(a)) {
    if (is_axis_aligned(b)) return aabb_contains_point(a, b.o) && aabb_contains_point(a, get_upper_point(b));
    const auto corners = vertices(b);
    return std::all_of(corners.begin(), corners.end(), [&a](const Point& p) { return aabb_contains_point(a, p); });
  }
  if (parallel_bbox(a, b)) return contains_point(a, b.o) && contains_point(a, get_upper_point(b));
  const auto corners = vertices(b);
  return std::all_of(corners.begin(), corners.end(), [&a](const Point& p) { return contains_point(a, p); });
}

std::optional<std::pair<double, Point>> distance_to_point(const BoundingBox& box, const Point& p) {
  if (contains_point(box, p)) return std::nullopt;
  const Vec3 d = p - box.o;
  Point nearest = box.o;
  for (const Vec3* e : {&box.u, &box.v, &box.w}) {
    // A zero-length edge has no coefficient and is skipped.
    const double length_squared = dot(*e, *e);
    if (length_squared == 0) continue;
    double t = dot(d, *e) / length_squared;
    if (std::isnan(t)) continue;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    nearest = nearest + *e * t;
  }
  const Vec3 gap = p - nearest;
  return std::pair{std::sqrt(dot(gap, gap)), nearest};
}

// --- Combinations of two boxes.

BoundingBox bbox_union(const BoundingBox& a, const BoundingBox& b) {
  if (is_axis_aligned(a) && is_axis_aligned(b)) {
    const Point ta = get_upper_point(a);
    const Point tb = get_upper_point(b);
    const Point corner{std::fmin(a.o.x, b.o.x), std::fmin(a.o.y, b.o.y), std::fmin(a.o.z, b.o.z)};
    const Point top{std::fmax(ta.x, tb.x), std::fmax(ta.y, tb.y), std::fmax(ta.z, tb.z)};
    return {corner, Vec3{top.x - corner.x, 0, 0}, Vec3{0, top.y - corner.y, 0}, Vec3{0, 0, top.z - corner.z}};
  }
  if (parallel_bbox(a, b)) {
    const std::array<std::pair<const Vec3*, const Vec3*>, 3> pairs{std::pair{&a.u, &b.u}, std::pair{&a.v, &b.v},
                                                                   std::pair{&a.w, &b.w}};
    const Vec3 to_corner = b.o - a.o;
    const Vec3 to_top = get_upper_point(b) - a.o;
    Point corner = a.o;
    BoundingBox result;
    std::array<Vec3*, 3> edges{&result.u, &result.v, &result.w};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto [ea, eb] = pairs[i];
      double len = length(*ea);
      Vec3 dir = *ea;
      if (!is_zero_vector(*ea)) {
        dir = *ea / len;
      } else if (!is_zero_vector(*eb)) {
        len = length(*eb);
        dir = *eb / len;
      }
      // fmin/fmax take the other operand of a not-a-number product.
      const double lower = std::fmin(dot(dir, to_corner), 0.0);
      const double extent = std::fmax(len, dot(dir, to_top)) - lower;
      corner = corner + dir * lower;
      *edges[i] = dir * extent;
    }
    result.o = corner;
    return result;
  }
  std::array<Point, 16> all;
  const auto va = vertices(a);
  const auto vb = vertices(b);
  std::copy(va.begin(), va.end(), all.begin());
  std::copy(vb.begin(), vb.end(), all.begin() + 8);
  return from_points(all);
}

std::optional<BoundingBox> unify_bboxes(std::vector<BoundingBox> boxes) {
  if (boxes.empty()) return std::nullopt;
  BoundingBox total = boxes.front();
  for (std::size_t i = 1; i < boxes.size(); ++i) total = bbox_union(total, boxes[i]);
  return total;
}

Result<std::optional<BoundingBox>, helper::Error> intersection(const BoundingBox& a, const BoundingBox& b) {
  QVO_TRACE(kTarget, fmt::format("intersection of {} and {}", debug_string(a), debug_string(b)));
  if (contains(a, b)) return std::optional<BoundingBox>(b);
  if (contains(b, a)) return std::optional<BoundingBox>(a);
  if (is_axis_aligned(a) && is_axis_aligned(b)) {
    const auto x = axis_overlap(a.o.x, a.o.x + a.u.u, b.o.x, b.o.x + b.u.u);
    const auto y = axis_overlap(a.o.y, a.o.y + a.v.v, b.o.y, b.o.y + b.v.v);
    const auto z = axis_overlap(a.o.z, a.o.z + a.w.w, b.o.z, b.o.z + b.w.w);
    if (!x || !y || !z) return std::optional<BoundingBox>();
    const Point lower{x->lower(), y->lower(), z->lower()};
    return std::optional<BoundingBox>(BoundingBox{lower, Vec3{x->upper() - lower.x, 0, 0},
                                                  Vec3{0, y->upper() - lower.y, 0}, Vec3{0, 0, z->upper() - lower.z}});
  }
  if (parallel_bbox(a, b)) {
    // Intersect in the factor space of a reference box R, whose flat plane
    // or line the other box must lie in.
    const bool a_is_reference = zero_axes_exactly_zero(calculate_factors(a, b.o)) &&
                                zero_axes_exactly_zero(calculate_factors(a, get_upper_point(b)));
    const BoundingBox& r = a_is_reference ? a : b;
    const BoundingBox& other = a_is_reference ? b : a;
    const auto p1 = factor_values(calculate_factors(r, r.o));
    const auto p2 = factor_values(calculate_factors(r, get_upper_point(r)));
    const Factors q1_factors = calculate_factors(r, other.o);
    const Factors q2_factors = calculate_factors(r, get_upper_point(other));
    if (!zero_axes_exactly_zero(q1_factors) || !zero_axes_exactly_zero(q2_factors)) {
      return std::optional<BoundingBox>();
    }
    const auto q1 = factor_values(q1_factors);
    const auto q2 = factor_values(q2_factors);
    const BoundingBox own{Point{p1[0], p1[1], p1[2]}, Vec3{p2[0], 0, 0}, Vec3{0, p2[1], 0}, Vec3{0, 0, p2[2]}};
    const BoundingBox theirs{Point{q1[0], q1[1], q1[2]}, Vec3{q2[0] - q1[0], 0, 0}, Vec3{0, q2[1] - q1[1], 0},
                             Vec3{0, 0, q2[2] - q1[2]}};
    auto in_factor_space = intersection(own, theirs);
    if (!in_factor_space) return unexpected(std::move(in_factor_space).error());
    if (!in_factor_space->has_value()) return std::optional<BoundingBox>();
    const BoundingBox& c = **in_factor_space;
    return std::optional<BoundingBox>(
        BoundingBox{((r.o + r.u * c.o.x) + r.v * c.o.y) + r.w * c.o.z, r.u * c.u.u, r.v * c.v.v, r.w * c.w.w});
  }
  return unexpected(helper::Error(helper::Error::NonParallelBoundingBoxError{}));
}

Result<bool, helper::Error> is_intersecting(const BoundingBox& a, const BoundingBox& b) {
  auto overlap = intersection(a, b);
  if (overlap) return overlap->has_value();
  if (!overlap.error().get_if<helper::Error::NonParallelBoundingBoxError>()) {
    return unexpected(std::move(overlap).error());
  }
  const std::array<Vec3, 15> axes{a.u,
                                  a.v,
                                  a.w,
                                  b.u,
                                  b.v,
                                  b.w,
                                  cross(a.u, b.u),
                                  cross(a.u, b.v),
                                  cross(a.u, b.w),
                                  cross(a.v, b.u),
                                  cross(a.v, b.v),
                                  cross(a.v, b.w),
                                  cross(a.w, b.u),
                                  cross(a.w, b.v),
                                  cross(a.w, b.w)};
  const auto va = vertices(a);
  const auto vb = vertices(b);
  for (const Vec3& axis : axes) {
    if (axis.u == 0 && axis.v == 0 && axis.w == 0) continue;
    if (!is_intersecting_axis(va, vb, axis)) return false;
  }
  return true;
}

Result<std::optional<double>, helper::Error> do_bbox_comparison(const BoundingBox& a, const BoundingBox& b) {
  auto overlap = intersection(b, a);
  if (!overlap) return unexpected(std::move(overlap).error());
  if (!overlap->has_value()) return std::optional<double>();
  const BoundingBox& i = **overlap;
  const std::array<bool, 3> counted{dot(i.u, i.u) != 0, dot(i.v, i.v) != 0, dot(i.w, i.w) != 0};
  if (!counted[0] && !counted[1] && !counted[2]) return std::optional<double>();
  const double mi = measure(i, counted);
  const double ma = measure(a, counted);
  const double mb = measure(b, counted);
  return std::optional<double>(std::fabs(std::fmin(1 - ma / mi, 1 - mb / mi)));
}

std::weak_ordering get_order(const BoundingBox& a, const BoundingBox& b) {
  const std::array<std::array<double, 3>, 4> ga{
      {{a.o.x, a.o.y, a.o.z}, {a.u.u, a.u.v, a.u.w}, {a.v.u, a.v.v, a.v.w}, {a.w.u, a.w.v, a.w.w}}};
  const std::array<std::array<double, 3>, 4> gb{
      {{b.o.x, b.o.y, b.o.z}, {b.u.u, b.u.v, b.u.w}, {b.v.u, b.v.v, b.v.w}, {b.w.u, b.w.v, b.w.w}}};
  for (std::size_t g = 0; g < 4; ++g) {
    for (std::size_t i = 0; i < 3; ++i) {
      const std::partial_ordering c = ga[g][i] <=> gb[g][i];
      if (c == std::partial_ordering::equivalent) continue;
      if (c == std::partial_ordering::less) return std::weak_ordering::less;
      if (c == std::partial_ordering::greater) return std::weak_ordering::greater;
      break;  // not comparable: this group decides nothing
    }
  }
  return std::weak_ordering::equivalent;
}

bool approx_eq(const BoundingBox& a, const BoundingBox& b) {
  const std::array<double, 12> x{a.o.x, a.o.y, a.o.z, a.u.u, a.u.v, a.u.w, a.v.u, a.v.v, a.v.w, a.w.u, a.w.v, a.w.w};
  const std::array<double, 12> y{b.o.x, b.o.y, b.o.z, b.u.u, b.u.v, b.u.w, b.v.u, b.v.v, b.v.w, b.w.u, b.w.v, b.w.w};
  for (std::size_t i = 0; i < 12; ++i) {
    if (!floats::approx_eq(x[i], y[i])) return false;
  }
  return true;
}

std::array<Plane, 6> planes(const BoundingBox& box) {
  const Vec3 o = as_vec(box.o);
  const Vec3 t = as_vec(get_upper_point(box));
  return {Plane{box.u, 0 - dot(box.u, o)},      Plane{box.v, 0 - dot(box.v, o)},
          Plane{box.w, 0 - dot(box.w, o)},      Plane{negated(box.u), dot(box.u, t)},
          Plane{negated(box.v), dot(box.v, t)}, Plane{negated(box.w), dot(box.w, t)}};
}

BoundingBox get_safe_area_bbox(const BoundingBox& box, double margin) {
  const Vec3 du = normalize(box.u).value_or(Vec3{});
  const Vec3 dv = normalize(box.v).value_or(Vec3{});
  const Vec3 dw = normalize(box.w).value_or(Vec3{});
  const double twice = 2 * margin;
  return {box.o - ((du + dv) + dw) * margin, box.u + du * twice, box.v + dv * twice, box.w + dw * twice};
}

Outcome<Ok> axis_aligned_column(BoundingBox& box) {
  if (!is_axis_aligned(box)) return unexpected(ErrorReport("Cannot make column from a non AABB."));
  box.o.z = -kMax / 2;
  box.w.w = kMax;
  return Ok{};
}

Outcome<Ok> match_height_to(BoundingBox& box, const BoundingBox& reference) {
  if (!parallel_bbox(box, reference)) {
    return unexpected(ErrorReport("Cannot make column for non-parallel bboxes."));
  }
  const auto base = Plane::from_points(reference.o, reference.o + reference.u, reference.o + reference.v);
  if (!base) return unexpected(ErrorReport("Could not create plane to match bbox height."));
  const Vec3& n = base->normal;
  // The plane's normal is never zero, so the projection along it exists.
  const double t = ((0 - base->d) - dot(n, as_vec(box.o))) / dot(n, n);
  box.o = box.o + n * t;
  box.w = reference.w;
  return Ok{};
}

}  // namespace qvo::geometry
