#include "core/geometry/transformator/transformator.h"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "core/base/number_text.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry::transformator {
namespace {

std::array<double, 3> components(const Point& p) { return {p.x, p.y, p.z}; }
std::array<double, 3> components(const Vec3& v) { return {v.u, v.v, v.w}; }

std::size_t axis_index(Dim d) { return static_cast<std::size_t>(d); }

}  // namespace

CustomTransform CustomTransform::create(const Point& origin, const Vec3& translate, const Vec3& scale, Dim x_axis_swap,
                                        Dim y_axis_swap, Dim z_axis_swap) {
  CustomTransform out;
  out.origin = origin;
  out.translate = translate;
  out.scale = scale;
  out.x_axis_swap = x_axis_swap;
  out.y_axis_swap = y_axis_swap;
  out.z_axis_swap = z_axis_swap;

  const auto o = components(origin);
  const auto t = components(translate);
  const auto s = components(scale);
  std::array<double, 3> offset{};
  for (std::size_t a = 0; a < 3; ++a) offset[a] = o[a] - s[a] * o[a] + t[a];

  const std::array<Dim, 3> swaps{x_axis_swap, y_axis_swap, z_axis_swap};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t source = axis_index(swaps[k]);
    out.matrix[k] = {0, 0, 0, offset[source]};
    out.matrix[k][source] = s[source];
  }
  out.matrix[3] = {0, 0, 0, 1};
  return out;
}

Point CustomTransform::apply(const Point& p) const {
  const auto row = [&](std::size_t k) {
    const auto& m = matrix[k];
    return ((m[0] * p.x + m[1] * p.y) + m[2] * p.z) + m[3];
  };
  return {row(0), row(1), row(2)};
}

Outcome<Ok> CustomTransform::transform_points(std::span<double> x, std::span<double> y, std::span<double> z) const {
  const std::size_t n = std::min({x.size(), y.size(), z.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const Point p = apply({x[i], y[i], z[i]});
    x[i] = p.x;
    y[i] = p.y;
    z[i] = p.z;
  }
  return Ok{};
}

std::shared_ptr<BatchPointTransformator<double>> CustomTransform::get_reverse_transformator() const {
  const auto o = components(origin);
  const auto t = components(translate);
  const auto s = components(scale);
  const std::array<Dim, 3> swaps{x_axis_swap, y_axis_swap, z_axis_swap};
  constexpr std::array<Dim, 3> kAxes{Dim::X, Dim::Y, Dim::Z};

  std::array<double, 3> origin_r{};
  std::array<double, 3> translate_r{};
  std::array<double, 3> scale_r{};
  for (std::size_t j = 0; j < 3; ++j) {
    const std::size_t source = axis_index(swaps[j]);
    origin_r[j] = o[source] + t[source];
    translate_r[j] = -t[source];
    scale_r[j] = 1.0 / s[source];
  }
  // The reverse of axis a reads the axis that a went to; with several, the
  // last one; with none, a itself.
  std::array<Dim, 3> swaps_r = kAxes;
  for (std::size_t a = 0; a < 3; ++a) {
    for (std::size_t j = 0; j < 3; ++j) {
      if (swaps[j] == kAxes[a]) swaps_r[a] = kAxes[j];
    }
  }
  return std::make_shared<CustomTransform>(
      create({origin_r[0], origin_r[1], origin_r[2]}, {translate_r[0], translate_r[1], translate_r[2]},
             {scale_r[0], scale_r[1], scale_r[2]}, swaps_r[0], swaps_r[1], swaps_r[2]));
}

std::string CustomTransform::debug_string() const {
  std::string rows;
  for (std::size_t k = 0; k < 4; ++k) {
    if (k > 0) rows += ", ";
    rows +=
        fmt::format("[{}, {}, {}, {}]", format_double(matrix[k][0], NumberStyle::Debug),
                    format_double(matrix[k][1], NumberStyle::Debug), format_double(matrix[k][2], NumberStyle::Debug),
                    format_double(matrix[k][3], NumberStyle::Debug));
  }
  return fmt::format(
      "CustomTransform {{ origin: {}, translate: {}, scale: {}, x_axis_swap: {}, y_axis_swap: {}, z_axis_swap: {}, "
      "matrix: [{}] }}",
      geometry::debug_string(origin), geometry::debug_string(translate), geometry::debug_string(scale),
      to_string(x_axis_swap), to_string(y_axis_swap), to_string(z_axis_swap), rows);
}

bool CustomTransform::operator==(const CustomTransform& other) const {
  return origin == other.origin && translate == other.translate && scale == other.scale &&
         x_axis_swap == other.x_axis_swap && y_axis_swap == other.y_axis_swap && z_axis_swap == other.z_axis_swap &&
         matrix == other.matrix;
}

}  // namespace qvo::geometry::transformator
