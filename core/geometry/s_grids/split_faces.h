// Split faces of an S-grid: named sets of cell faces across which the grid
// is split.
//
// A cell face is a cell (its linear index in the grid bound, counted by the
// cell's lowest corner) and one of its six faces. `BufferedSplitFace` keeps
// the cells and orientations of one split face in two parallel lists behind
// copy-on-write handles; `GridPointIndexedSplitFace` is the same face with
// cells addressed by grid point, for readers and writers that work that way.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/cow_arc.h"
#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/grids/grid_bound.h"
#include "core/geometry/primitives/point.h"

namespace qvo::geometry {

// Which face of a cell; the value is also the byte stored per cell face and
// the number on the wire.
enum class FaceOrientation : std::uint8_t { UPlus = 0, UMinus = 1, VPlus = 2, VMinus = 3, WPlus = 4, WMinus = 5 };

// The name, e.g. "VMinus" (the debug form).
std::string_view to_string(FaceOrientation orientation);
inline std::string debug_string(FaceOrientation orientation) { return std::string(to_string(orientation)); }

// Parses a face code of files: an axis digit "0", "1" or "2" (u, v, w)
// followed by "+" or "-", or the digit alone for the plus face. Anything
// else fails with `Invalid Face number: "<input>"`.
Outcome<FaceOrientation> face_orientation_from_bytes(std::string_view bytes);

// One face of one cell.
struct CellFace {
  FaceOrientation face_orientation = FaceOrientation::UPlus;
  std::size_t cell_index = 0;

  bool operator==(const CellFace&) const = default;

  // The positions of the face's four corners, taken from `points` (indexed
  // like the bound). A cell index outside the bound gives no corners; a
  // corner outside the bound or beyond `points` is refused with an error.
  Outcome<std::vector<Point>> convert_to_points(const GridBound& bound, std::span<const Point> points) const;
};

// Iterates an owner's elements 0 to size() - 1 through `owner.at(n)`, which
// yields each element as a value.
template <class Owner, class Value>
class IndexIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Value;
  IndexIterator() = default;
  IndexIterator(const Owner* owner, std::size_t n) : owner_(owner), n_(n) {}
  Value operator*() const { return owner_->at(n_); }
  IndexIterator& operator++() {
    ++n_;
    return *this;
  }
  IndexIterator operator++(int) {
    IndexIterator old = *this;
    ++n_;
    return old;
  }
  bool operator==(const IndexIterator& other) const { return n_ == other.n_; }

 private:
  const Owner* owner_ = nullptr;
  std::size_t n_ = 0;
};

// A split face without its cells.
struct SplitFaceMetadata {
  std::string name;
  std::size_t len = 0;
  bool sided = false;
  bool operator==(const SplitFaceMetadata&) const = default;
};

// The in-memory split face. Cell face n is entry n of both lists; they grow
// together, and iteration stops at the shorter one should they not.
class BufferedSplitFace {
 public:
  BufferedSplitFace() = default;
  BufferedSplitFace(bool is_sided, std::string face_name) : sided(is_sided), name(std::move(face_name)) {}

  // An empty face with room for n cell faces (capped: n may come from a file).
  static BufferedSplitFace with_capacity(bool sided, std::string name, std::size_t n);
  // The cell faces of a sequence, in order; no name, not sided.
  template <class Range>
  static BufferedSplitFace from_cell_faces(const Range& faces) {
    BufferedSplitFace face;
    for (const CellFace& cell : faces) face.push(cell.cell_index, cell.face_orientation);
    return face;
  }

  void push(std::size_t cell_index, FaceOrientation orientation);
  // push, then the new number of cell faces.
  Outcome<std::size_t> add_cell(std::size_t cell_index, FaceOrientation orientation);
  // Room for n more cell faces in both lists (capped like with_capacity).
  void reserve_vals(std::size_t n);

  SplitFaceMetadata get_metadata() const;
  std::size_t size() const;
  CellFace at(std::size_t n) const { return {(*cell_orientations)[n], (*cell_indices)[n]}; }

  // Iteration by reference yields the cell faces as values.
  using const_iterator = IndexIterator<BufferedSplitFace, CellFace>;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Consumes the face: its cell faces in order (the lists moved out when
  // this face is their only holder, copied otherwise); the name is dropped.
  std::vector<CellFace> into_cell_faces() &&;

  // The face as a source: itself, at once.
  Outcome<BufferedSplitFace> buffer() && { return std::move(*this); }

  bool operator==(const BufferedSplitFace& other) const;

  bool sided = false;
  std::string name;
  CowArc<std::vector<std::size_t>> cell_indices;
  CowArc<std::vector<FaceOrientation>> cell_orientations;
};

// A source of one split face (the in-memory face, a face of a download).
template <class T>
concept ReadableSplitFace = requires(T&& source, const T& view) {
  { view.get_metadata() } -> std::same_as<SplitFaceMetadata>;
  { std::move(source).buffer() } -> std::same_as<Outcome<BufferedSplitFace>>;
};

// A split face with its cells addressed by grid point.
struct GridPointIndexedSplitFace {
  std::string name;
  std::vector<PointI64> cells;
  std::vector<FaceOrientation> orientations;
  bool sided = false;

  bool operator==(const GridPointIndexedSplitFace&) const = default;

  void push(const PointI64& grid_point, FaceOrientation orientation);

  // Name, sided flag and every cell face whose cell lies in the bound, in
  // order; the others are dropped.
  static GridPointIndexedSplitFace from_owned_split_faces(BufferedSplitFace face, const GridBound& bound);
  // Likewise, keeping only the cell faces whose cell index is listed.
  static GridPointIndexedSplitFace from_split_faces_and_indices(const BufferedSplitFace& face, const GridBound& bound,
                                                                std::span<const std::size_t> cell_indices);

  std::size_t size() const { return std::min(cells.size(), orientations.size()); }
  std::pair<PointI64, FaceOrientation> at(std::size_t n) const { return {cells[n], orientations[n]}; }
  // Iteration by reference yields the pairs (grid point, orientation).
  using const_iterator = IndexIterator<GridPointIndexedSplitFace, std::pair<PointI64, FaceOrientation>>;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // The pairs (grid point, orientation) in order; the name is dropped.
  std::vector<std::pair<PointI64, FaceOrientation>> into_pairs() &&;
};

// Debug forms: `CellFace { face_orientation: VPlus, cell_index: 4 }` and
// `BufferedSplitFace { sided: .., name: "..", cell_indices: [..], cell_orientations: [..] }`.
std::string debug_string(const CellFace& face);
std::string debug_string(const BufferedSplitFace& face);

}  // namespace qvo::geometry
