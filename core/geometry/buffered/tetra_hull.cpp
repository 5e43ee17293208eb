#include "core/geometry/buffered/tetra_hull.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/geometry/buffered/buffered_factory.h"
#include "core/geometry/buffered/cached_property_ops.h"

namespace qvo::geometry {
namespace {

constexpr std::string_view kTarget = "qvo_geometry::buffered::tetra_hull";
constexpr std::uint64_t kUnmapped = std::numeric_limits<std::uint64_t>::max();

using FaceKey = std::array<std::uint64_t, 3>;

FaceKey face_key(const Triangle& face) {
  FaceKey key = face.vertices;
  if (key[0] > key[1]) std::swap(key[0], key[1]);
  if (key[1] > key[2]) std::swap(key[1], key[2]);
  if (key[0] > key[1]) std::swap(key[0], key[1]);
  return key;
}

constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// One face as met while counting: its corners in the order of the first
// tetrahedron that produced it, that tetrahedron, and how many produced it.
// Only faces of count 1 reach the hull, and their one tetrahedron is the
// first, so the later producers of a shared face are not kept.
struct FaceRecord {
  Triangle face;
  std::uint64_t tetrahedron = 0;
  std::uint8_t count = 0;
};

// The faces of a mesh by sorted key, in the order they were first met.
// Open addressing over the record list: a slot holds a record's position
// plus one (0 is free), the table is at most half full. The hash is seeded
// per table, so crafted indices cannot line up the probes of every run.
class FaceTable {
 public:
  FaceTable(std::size_t expected_faces, std::uint64_t seed) : seed_(seed) {
    slots_.resize(std::bit_ceil(std::max<std::size_t>(16, expected_faces * 2)));
  }

  void add(const Triangle& face, std::uint64_t tetrahedron) {
    if ((records_.size() + 1) * 2 > slots_.size()) grow();
    const FaceKey key = face_key(face);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
      std::size_t& slot = slots_[i];
      if (slot == 0) {
        records_.push_back(FaceRecord{face, tetrahedron, 1});
        slot = records_.size();
        return;
      }
      FaceRecord& record = records_[slot - 1];
      if (face_key(record.face) == key) {
        record.count = increment_face_count(record.count);
        return;
      }
    }
  }

  const std::vector<FaceRecord>& records() const { return records_; }

 private:
  std::size_t hash(const FaceKey& key) const {
    return static_cast<std::size_t>(mix(mix(mix(seed_ ^ key[0]) ^ key[1]) ^ key[2]));
  }

  void grow() {
    std::vector<std::size_t> slots(slots_.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t r = 0; r < records_.size(); ++r) {
      std::size_t i = hash(face_key(records_[r].face)) & mask;
      while (slots[i] != 0) i = (i + 1) & mask;
      slots[i] = r + 1;
    }
    slots_ = std::move(slots);
  }

  std::uint64_t seed_;
  std::vector<std::size_t> slots_;
  std::vector<FaceRecord> records_;
};

std::uint64_t random_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Appends the source's value at `position` to the target of the same value
// type.
void append_value(const CachedProperty& source, std::size_t position, CachedProperty& target) {
  if (position >= len(source)) throw MeshConversionFault("We are inside the bounds");
  if (!copy_value_to_other(source, position, target)) {
    throw MeshConversionFault("We created the container with the right type");
  }
}

}  // namespace

void copy_vertex_property_value(const BufferedTetrahedral& mesh, bool with_props, std::uint64_t vertex,
                                CachedProperties& targets) {
  if (!with_props) return;
  const CachedProperties& sources = mesh.metadata.properties;
  const std::size_t n = std::min(sources.size(), targets.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (!sources[k].primitive_aligned && !targets[k].primitive_aligned) {
      append_value(sources[k], vertex, targets[k]);
    }
  }
}

void copy_primitive_property_value(const BufferedTetrahedral& mesh, bool with_props,
                                   std::span<const std::uint64_t> tetrahedra, CachedProperties& targets) {
  if (!with_props) return;
  const CachedProperties& sources = mesh.metadata.properties;
  const std::size_t n = std::min(sources.size(), targets.size());
  for (const std::uint64_t t : tetrahedra) {
    for (std::size_t k = 0; k < n; ++k) {
      if (sources[k].primitive_aligned && targets[k].primitive_aligned) append_value(sources[k], t, targets[k]);
    }
  }
}

Outcome<BufferedTin> extract_hull_surface(const BufferedTetrahedral& mesh, bool dedup_points, bool with_props) {
  const auto span = QVO_SPAN(log::Level::Info, kTarget, "extract_hull_surface",
                             log::field("dedup_points", dedup_points), log::field("with_props", with_props));
  // The hull reads points through the tetrahedra's indices.
  if (auto checked = mesh.check_primitive_indices(); !checked) return qvo::unexpected(std::move(checked).error());

  CachedProperties targets;
  if (with_props) {
    BufferedFactory factory;
    const FactoryContainerCreator<BufferedFactory> creator(factory);
    targets.reserve(mesh.metadata.properties.size());
    for (const CachedProperty& source : mesh.metadata.properties) {
      targets.push_back(CachedProperty{source.primitive_aligned, source.create_raw_property(creator)});
    }
  }
  BufferedTin result(mesh.metadata.name + "_hull_surface", mesh.metadata.origin, std::move(targets),
                     mesh.metadata.attributes, false);

  const std::span<const Tetrahedron> tetrahedra = mesh.get_primitives();
  const std::span<const Point> points = mesh.get_points();
  // A valid mesh has about two faces per tetrahedron (each inner face is
  // met twice); the table grows past that when needed.
  FaceTable faces(tetrahedra.size() * 2, random_seed());
  for (std::size_t t = 0; t < tetrahedra.size(); ++t) {
    for (const Triangle& face : tetrahedron_faces(tetrahedra[t])) faces.add(face, t);
  }

  CachedProperties& outputs = result.metadata.properties;
  std::vector<std::uint64_t> vertex_map;
  if (dedup_points) vertex_map.assign(points.size(), kUnmapped);
  const auto new_vertex = [&](std::uint64_t source) -> std::uint64_t {
    const std::size_t index = result.push_point(points[source]);
    copy_vertex_property_value(mesh, with_props, source, outputs);
    return index;
  };
  for (const FaceRecord& record : faces.records()) {
    if (record.count != 1) continue;
    Triangle triangle;
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint64_t source = record.face.vertices[c];
      if (!dedup_points) {
        triangle.vertices[c] = new_vertex(source);
        continue;
      }
      std::uint64_t& mapped = vertex_map[source];
      if (mapped == kUnmapped) mapped = new_vertex(source);
      triangle.vertices[c] = mapped;
    }
    result.push_primitive(triangle);
    copy_primitive_property_value(mesh, with_props, std::span<const std::uint64_t>(&record.tetrahedron, 1), outputs);
  }
  return result;
}

BufferedTin into_tin(BufferedTetrahedral mesh) {
  const std::span<const Tetrahedron> tetrahedra = mesh.get_primitives();
  std::vector<Triangle> triangles;
  // Four triangles per tetrahedron already held in memory.
  triangles.reserve(tetrahedra.size() * 4);
  for (const Tetrahedron& tetrahedron : tetrahedra) {
    for (const Triangle& face : tetrahedron_faces(tetrahedron)) triangles.push_back(face);
  }
  // Tetrahedron values follow their four triangles; every other property
  // is vertex-aligned already and keeps its container.
  for (CachedProperty& property : mesh.metadata.properties) {
    if (property.primitive_aligned) property.raw.data = duplicate_primitive(std::move(property.raw.data));
  }
  SharedList<Tetrahedron> released = std::move(mesh.primitives);
  return BufferedTin(std::move(mesh.metadata), std::move(mesh.points), SharedList<Triangle>(std::move(triangles)));
}

}  // namespace qvo::geometry
