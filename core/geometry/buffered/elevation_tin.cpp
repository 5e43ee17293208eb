#include "core/geometry/buffered/elevation_tin.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/buffered/cached_property_ops.h"
#include "core/geometry/grids/grid_orientation.h"

namespace qvo::geometry {

namespace {

constexpr std::uint64_t kNoVertex = std::numeric_limits<std::uint64_t>::max();

Outcome<BufferedTin> fail(const char* text) { return qvo::unexpected(ErrorReport(std::string(text))); }

// upper - lower as a node count; nothing when it does not fit.
std::optional<std::int64_t> extent(std::int64_t lower, std::int64_t upper) {
  std::int64_t n = 0;
  if (__builtin_sub_overflow(upper, lower, &n)) return std::nullopt;
  return n;
}

}  // namespace

Outcome<BufferedTin> convert_elevation_grid_to_tin(BufferedVoxet voxet) {
  if (!voxet.elevation) return fail("Cannot convert voxet to TIN: No elevation data present.");
  const BufferedPropertyValues<double> values = std::move(*voxet.elevation);
  const std::optional<std::int64_t> ni_signed = extent(voxet.bounds.lower.x, voxet.bounds.upper.x);
  const std::optional<std::int64_t> nj_signed = extent(voxet.bounds.lower.y, voxet.bounds.upper.y);
  // An extent beyond the integer range is wide, not empty: it fails the
  // size test below.
  if ((ni_signed && *ni_signed < 2) || (nj_signed && *nj_signed < 2)) {
    return fail(
        "Cannot convert an elevation grid with zero width or length to "
        "a mesh.");
  }
  std::uint64_t node_count = 0;
  if (!ni_signed || !nj_signed ||
      __builtin_mul_overflow(static_cast<std::uint64_t>(*ni_signed), static_cast<std::uint64_t>(*nj_signed),
                             &node_count) ||
      node_count != values.len()) {
    return fail("Elevation data does not correspond to grid size.");
  }
  // Both extents are at least 2 and their product is the number of values
  // held, so every size below is bounded by memory already present.
  const auto ni = static_cast<std::size_t>(*ni_signed);
  const auto nj = static_cast<std::size_t>(*nj_signed);
  const Point origin = voxet.metadata.origin;

  std::vector<bool> included(ni * nj, false);
  std::vector<Point> points;
  points.reserve(ni * nj);
  for (std::size_t j = 0; j < nj; ++j) {
    for (std::size_t i = 0; i < ni; ++i) {
      if (auto point = elevation_grid_point(origin, voxet.orientation, ni, i, j, values)) {
        included[j * ni + i] = true;
        points.push_back(*point);
      }
    }
  }

  CommonData metadata = std::move(voxet).into_common_data();
  for (CachedProperty& property : metadata.properties) {
    if (auto filtered = filter(property, included); !filtered) return qvo::unexpected(std::move(filtered).error());
  }

  std::vector<Triangle> triangles;
  triangles.reserve(2 * (ni - 1) * (nj - 1));
  // Vertex numbers of two node rows at a time, continuing the count.
  std::vector<std::uint64_t> row_low(ni);
  std::vector<std::uint64_t> row_high(ni);
  std::uint64_t next_vertex = 0;
  auto number_row = [&](std::size_t j, std::vector<std::uint64_t>& row) {
    for (std::size_t i = 0; i < ni; ++i) row[i] = included[j * ni + i] ? next_vertex++ : kNoVertex;
  };
  number_row(0, row_low);
  for (std::size_t j = 0; j + 1 < nj; ++j) {
    number_row(j + 1, row_high);
    for (std::size_t i = 0; i + 1 < ni; ++i) {
      const std::uint64_t a = row_low[i];
      const std::uint64_t b = row_high[i];
      const std::uint64_t c = row_low[i + 1];
      const std::uint64_t d = row_high[i + 1];
      std::array<std::uint64_t, 4> present{};
      std::size_t count = 0;
      for (const std::uint64_t v : {a, b, c, d}) {
        if (v != kNoVertex) present[count++] = v;
      }
      if (count == 4) {
        if (quadrilateral_distance_ad_is_shorter(points[a], points[b], points[c], points[d])) {
          triangles.push_back(Triangle{{a, b, c}});
          triangles.push_back(Triangle{{b, d, c}});
        } else {
          triangles.push_back(Triangle{{a, b, d}});
          triangles.push_back(Triangle{{a, d, c}});
        }
      } else if (count == 3) {
        triangles.push_back(Triangle{{present[0], present[1], present[2]}});
      }
    }
    std::swap(row_low, row_high);
  }
  return BufferedTin::construct(std::move(metadata), std::move(points), std::move(triangles));
}

}  // namespace qvo::geometry
