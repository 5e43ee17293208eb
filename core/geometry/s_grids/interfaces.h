// Taking an S-grid's topology out (`ReadableSGrid`, for writers) and putting
// it in (`WriteableSGrid`, for readers). Its nodes go through the point
// interfaces (core/geometry/point_set/interfaces.h).
//
// ReadableSGrid, member functions of the payload. The "take" and
// "consumable" operations hand a part over and leave the S-grid without it,
// so a second call finds nothing:
// - `take_split_nodes()`: the split node store; the S-grid keeps an empty one.
// - `take_region_flags()`: the region flags, if any.
// - `region_flag_data_stream()`: the region flag bytes in element chunks over
//   a share (the S-grid keeps its flags); nothing without flags.
// - `consumable_node_flag_stream()`: bytes per vertex and the node flag bytes
//   in chunks of that size; nothing when the S-grid keeps no node flags.
// - `consumable_split_node_stream()`: the split nodes in store order; the
//   in-memory S-grid gives nothing when its store is empty.
// - `consumable_split_face_streams()`: per split face, in order, its
//   metadata and its cell faces (a failing download ends with an error).
//
// WriteableSGrid, in the order a reader uses it (faces are declared before
// cells are added to them; node flags go vertex after vertex):
// - `add_split_face(capacity, sided, name)`: the index of the face of that
//   name and sided flag, declared now when it did not exist.
// - `reserver_cells(face, n)`: whether the face exists; if so room for n
//   more cell faces.
// - `add_cell_to_split_face(face, cell, orientation)`: the face's new number
//   of cell faces; nothing when no face has that index.
// - `add_split_node(node)`.
// - `add_node_flags_for_next_vertex(bytes)`: the vertex index the bytes
//   belong to; nothing when the S-grid keeps no node flags; an error report
//   (nothing added) when the byte count is not the element size.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/grids/flag_bytes.h"
#include "core/geometry/grids/region_flags.h"
#include "core/geometry/point_set/interfaces.h"
#include "core/geometry/s_grids/split_faces.h"
#include "core/geometry/s_grids/split_nodes.h"

namespace qvo::geometry {

// Bytes per vertex and the node flag bytes, one vertex per chunk.
struct NodeFlagStream {
  std::size_t flag_esize = 0;
  std::unique_ptr<FlagChunkSource> chunks;
};

// One split face handed out: its metadata and its cell faces in order.
struct SplitFaceStream {
  SplitFaceMetadata metadata;
  ItemStream<CellFace> cell_faces;
};

template <class O, class T>
concept OptionalElementStream = requires(O& stream) {
  { stream.has_value() } -> std::same_as<bool>;
  { *stream } -> ElementStream<T>;
};

template <class G>
concept ReadableSGrid = requires(G& geometry, const G& view) {
  { geometry.take_split_nodes() } -> std::same_as<BufferedSplitNodes>;
  { geometry.take_region_flags() } -> std::same_as<Outcome<std::optional<RegionFlags>>>;
  { view.region_flag_data_stream() } -> std::same_as<std::optional<FlagChunks>>;
  { geometry.consumable_node_flag_stream() } -> std::same_as<std::optional<NodeFlagStream>>;
  { geometry.consumable_split_node_stream() } -> OptionalElementStream<FullSplitNode>;
  { geometry.consumable_split_face_streams() } -> std::same_as<std::vector<SplitFaceStream>>;
};

template <class G>
concept WriteableSGrid = requires(G& geometry, std::size_t n, bool sided, std::string name, FaceOrientation face,
                                  FullSplitNode node, FlagView bytes) {
  { geometry.add_split_face(n, sided, name) } -> std::same_as<std::size_t>;
  { geometry.reserver_cells(n, n) } -> std::same_as<bool>;
  { geometry.add_cell_to_split_face(n, n, face) } -> std::same_as<Outcome<std::optional<std::size_t>>>;
  { geometry.add_split_node(node) } -> std::same_as<Outcome<Ok>>;
  { geometry.add_node_flags_for_next_vertex(bytes) } -> std::same_as<Outcome<std::optional<std::size_t>>>;
};

}  // namespace qvo::geometry
