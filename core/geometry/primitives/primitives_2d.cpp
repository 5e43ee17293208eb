#include "core/geometry/primitives/primitives_2d.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/base/number_text.h"
#include "core/geometry/primitives/tolerances.h"

namespace qvo::geometry {
namespace {

// Two products count as collinear within this absolute difference (2^-13)
// or within the machine epsilon relative to the larger of them.
constexpr double kCollinearAbsolute = 0.0001220703125;
// An axis-parallel segment is this wide (2^-26) across its axis.
constexpr double kAxisSlack = 1.4901161193847656e-8;

std::string debug_double(double value) { return format_double(value, NumberStyle::Debug); }

// +1 for positive values and +0, -1 for negative values and -0, NaN for NaN.
double signum(double v) {
  if (std::isnan(v)) return v;
  return std::copysign(1.0, v);
}

bool products_equal(double a, double b) {
  if (a == b) return true;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const double diff = std::fabs(a - b);
  if (diff <= kCollinearAbsolute) return true;
  return diff <= std::max(std::fabs(a), std::fabs(b)) * tolerance::kEpsilon;
}

// 0 <= sgn(d)*a <= max(|d|, slack); false for NaN.
bool within_axis(double d, double a) {
  const double along = signum(d) * a;
  return 0 <= along && along <= std::fmax(std::fabs(d), kAxisSlack);
}

}  // namespace

bool Segment2::contains_point(const Point2& p) const {
  const double dx = destination.x - origin.x;
  const double dy = destination.y - origin.y;
  const double ax = p.x - origin.x;
  const double ay = p.y - origin.y;
  return products_equal(dy * ax, dx * ay) && within_axis(dx, ax) && within_axis(dy, ay);
}

std::pair<double, Point2> Segment2::distance_to_point(const Point2& p) const {
  Point2 q = origin;
  if (!(origin == destination)) {
    const double gx = destination.x - origin.x;
    const double gy = destination.y - origin.y;
    double t = ((p.x - origin.x) * gx + (p.y - origin.y) * gy) / (gx * gx + gy * gy);
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    q = {origin.x + t * gx, origin.y + t * gy};
  }
  const double ey = p.y - q.y;
  const double ex = p.x - q.x;
  return {std::sqrt(ey * ey + ex * ex), q};
}

double Segment2::len() const {
  const double dx = origin.x - destination.x;
  const double dy = origin.y - destination.y;
  return std::sqrt(dx * dx + dy * dy);
}

std::pair<Point2, Point2> Segment2::extent() const {
  return {Point2{std::fmin(origin.x, destination.x), std::fmin(origin.y, destination.y)},
          Point2{std::fmax(origin.x, destination.x), std::fmax(origin.y, destination.y)}};
}

std::array<Point2, 4> Rectangle2::corners() const {
  const Point2& c0 = segment.origin;
  const Point2& c1 = segment.destination;
  const double dx = c1.x - c0.x;
  const double dy = c1.y - c0.y;
  const double k = 1.0 / std::sqrt(dx * dx + dy * dy);
  const double ox = ((0.0 - dy) * k) * width;
  const double oy = (dx * k) * width;
  return {c0, c1, Point2{c1.x + ox, c1.y + oy}, Point2{c0.x + ox, c0.y + oy}};
}

std::string debug_string(const Point2& point) {
  return fmt::format("Point2 {{ x: {}, y: {} }}", debug_double(point.x), debug_double(point.y));
}

std::string debug_string(const Segment2& segment) {
  return fmt::format("Segment2 {{ origin: {}, destination: {} }}", debug_string(segment.origin),
                     debug_string(segment.destination));
}

std::string debug_string(const Rectangle2& rectangle) {
  return fmt::format("Rectangle2 {{ segment: {}, width: {} }}", debug_string(rectangle.segment),
                     debug_double(rectangle.width));
}

}  // namespace qvo::geometry
