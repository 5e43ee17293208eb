#include "core/geometry/s_grids/split_faces.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/base/debug_text.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {

namespace {

// Reservations from a caller's count stop here; the lists grow past it.
constexpr std::size_t kMaxReserve = std::size_t{1} << 20;

}  // namespace

// --- Face orientations.

std::string_view to_string(FaceOrientation orientation) {
  switch (orientation) {
    case FaceOrientation::UPlus:
      return "UPlus";
    case FaceOrientation::UMinus:
      return "UMinus";
    case FaceOrientation::VPlus:
      return "VPlus";
    case FaceOrientation::VMinus:
      return "VMinus";
    case FaceOrientation::WPlus:
      return "WPlus";
    case FaceOrientation::WMinus:
      return "WMinus";
  }
  return "Unknown";
}

// --- One cell face.

Outcome<std::vector<Point>> CellFace::convert_to_points(const GridBound& bound, std::span<const Point> points) const {
  const auto cell = bound.index_to_gridpoint(cell_index);
  if (!cell) return std::vector<Point>{};
  // The face spans two axes from the cell's lowest corner; plus and minus
  // face of an axis give the same corners.
  Vec3I64 first{};
  Vec3I64 second{};
  switch (face_orientation) {
    case FaceOrientation::UPlus:
    case FaceOrientation::UMinus:
      first = {1, 0, 0};
      second = {0, 1, 0};
      break;
    case FaceOrientation::VPlus:
    case FaceOrientation::VMinus:
      first = {1, 0, 0};
      second = {0, 0, 1};
      break;
    case FaceOrientation::WPlus:
    case FaceOrientation::WMinus:
      first = {0, 1, 0};
      second = {0, 0, 1};
      break;
  }
  const std::array<PointI64, 4> corners{*cell, *cell + first, *cell + second, (*cell + first) + second};
  std::vector<Point> out;
  out.reserve(corners.size());
  for (const PointI64& corner : corners) {
    const auto index = bound.gridpoint_to_index(corner);
    if (!index || *index >= points.size()) {
      return qvo::unexpected(geometry::error_report(Error::InvalidSGrid{
          fmt::format("corner {} of {} has no node point", debug_string(corner), debug_string(*this))}));
    }
    out.push_back(points[static_cast<std::size_t>(*index)]);
  }
  return out;
}

// --- The in-memory split face.

BufferedSplitFace BufferedSplitFace::with_capacity(bool sided, std::string name, std::size_t n) {
  BufferedSplitFace face(sided, std::move(name));
  face.reserve_vals(n);
  return face;
}

void BufferedSplitFace::push(std::size_t cell_index, FaceOrientation orientation) {
  cell_indices.make_mut().push_back(cell_index);
  cell_orientations.make_mut().push_back(orientation);
}

Outcome<std::size_t> BufferedSplitFace::add_cell(std::size_t cell_index, FaceOrientation orientation) {
  push(cell_index, orientation);
  return size();
}

void BufferedSplitFace::reserve_vals(std::size_t n) {
  const std::size_t more = std::min(n, kMaxReserve);
  auto& indices = cell_indices.make_mut();
  indices.reserve(indices.size() + more);
  auto& orientations = cell_orientations.make_mut();
  orientations.reserve(orientations.size() + more);
}

SplitFaceMetadata BufferedSplitFace::get_metadata() const { return {name, cell_indices->size(), sided}; }

std::size_t BufferedSplitFace::size() const { return std::min(cell_indices->size(), cell_orientations->size()); }

std::vector<CellFace> BufferedSplitFace::into_cell_faces() && {
  // make_mut copies only when another handle shares the list.
  const std::vector<std::size_t> indices = std::move(cell_indices.make_mut());
  const std::vector<FaceOrientation> orientations = std::move(cell_orientations.make_mut());
  *this = BufferedSplitFace();
  const std::size_t n = std::min(indices.size(), orientations.size());
  std::vector<CellFace> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back({orientations[i], indices[i]});
  return out;
}

bool BufferedSplitFace::operator==(const BufferedSplitFace& other) const {
  return sided == other.sided && name == other.name && *cell_indices == *other.cell_indices &&
         *cell_orientations == *other.cell_orientations;
}

// --- Split faces by grid point.

void GridPointIndexedSplitFace::push(const PointI64& grid_point, FaceOrientation orientation) {
  cells.push_back(grid_point);
  orientations.push_back(orientation);
}

GridPointIndexedSplitFace GridPointIndexedSplitFace::from_owned_split_faces(BufferedSplitFace face,
                                                                            const GridBound& bound) {
  GridPointIndexedSplitFace out{std::move(face.name), {}, {}, face.sided};
  for (const CellFace& cell : std::move(face).into_cell_faces()) {
    if (const auto grid_point = bound.index_to_gridpoint(cell.cell_index)) out.push(*grid_point, cell.face_orientation);
  }
  return out;
}

GridPointIndexedSplitFace GridPointIndexedSplitFace::from_split_faces_and_indices(
    const BufferedSplitFace& face, const GridBound& bound, std::span<const std::size_t> cell_indices) {
  // A set in place of a linear search of the list per cell face: the same
  // cells, without the quadratic cost.
  const std::unordered_set<std::size_t> wanted(cell_indices.begin(), cell_indices.end());
  GridPointIndexedSplitFace out{face.name, {}, {}, face.sided};
  for (const CellFace cell : face) {
    if (!wanted.contains(cell.cell_index)) continue;
    if (const auto grid_point = bound.index_to_gridpoint(cell.cell_index)) out.push(*grid_point, cell.face_orientation);
  }
  return out;
}

std::vector<std::pair<PointI64, FaceOrientation>> GridPointIndexedSplitFace::into_pairs() && {
  const std::size_t n = size();
  std::vector<std::pair<PointI64, FaceOrientation>> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(cells[i], orientations[i]);
  return out;
}

// --- Debug forms.

std::string debug_string(const CellFace& face) {
  return fmt::format("CellFace {{ face_orientation: {}, cell_index: {} }}", to_string(face.face_orientation),
                     face.cell_index);
}

std::string debug_string(const BufferedSplitFace& face) {
  std::string orientations;
  for (const FaceOrientation orientation : *face.cell_orientations) {
    if (!orientations.empty()) orientations += ", ";
    orientations += to_string(orientation);
  }
  return fmt::format("BufferedSplitFace {{ sided: {}, name: {}, cell_indices: [{}], cell_orientations: [{}] }}",
                     face.sided, debug_quote(face.name), fmt::join(*face.cell_indices, ", "), orientations);
}

}  // namespace qvo::geometry
