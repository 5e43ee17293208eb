// The generic geometry: how every reader, writer, stream and algorithm of
// the core hands geometry to another.
//
// `ReadableGeometry<F>` (a finished geometry) and `WriteableGeometry<F>` (a
// geometry being built) hold one of eleven kinds over seven payload types
// of a geometry family F. F is a traits type naming the payloads:
//   F::PropertyTypes, F::PointSet, F::Mesh<T> (T = Triangle, LineSegment,
//   Tetrahedron), F::Voxet, F::SGrid.
// Kinds that share a payload differ only by the tag: an elevation grid and
// a 3-D seismic volume are held like a voxet, a 2-D seismic line like a
// line set, a profile like any subdivided geometry. `set_kind` retags
// between kinds of one payload type and changes nothing else.
//
// Forwarding rules of the subdivided kinds (Profile, SubdividedGeometry):
// - properties come from the first part, descending through first parts
//   that are themselves subdivided; a subdivided geometry without parts (at
//   any level of that descent) has no properties, and its own property
//   list is not consulted;
// - name, origin, temporal flag, attributes and attribute look-up come from
//   its own common data;
// - its box is the union of its parts' boxes in part order, the all-zero
//   box without parts.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/primitives/bounding_box.h"
#include "core/geometry/buffered/common_data.h"
#include "core/geometry/common/base_geometry.h"
#include "core/geometry/common/object_attribute.h"
#include "core/geometry/common/property.h"
#include "core/geometry/primitives/point.h"
#include "core/geometry/primitive_based/primitives.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

// The kinds, numbered as they are everywhere (streams, bridge, files).
enum class GeometryKind : std::uint8_t {
  PointSet = 0,
  Tin = 1,
  MultiLine = 2,
  Tetrahedral = 3,
  Voxet = 4,
  SGrid = 5,
  ElevationGrid = 6,
  Segy2D = 7,
  Segy3D = 8,
  Profile = 9,
  SubdividedGeometry = 10,
};

inline constexpr std::size_t kGeometryKindCount = 11;

// "PointSet", "Tin", ..., "SubdividedGeometry".
std::string_view to_string(GeometryKind kind);
// The kind of an index; nothing for 11 and up.
std::optional<GeometryKind> geometry_kind_from_index(std::size_t index);

// The payload slot of each kind: 0 point set, 1 triangle mesh, 2 line-segment
// mesh, 3 tetrahedral mesh, 4 regular grid, 5 S-grid, 6 subdivided geometry.
inline constexpr std::array<std::size_t, kGeometryKindCount> kGeometryPayloadSlot = {0, 1, 2, 3, 4, 5, 4, 2, 4, 6, 6};
inline constexpr std::size_t kSubdividedSlot = 6;

constexpr std::size_t payload_slot(GeometryKind kind) { return kGeometryPayloadSlot[static_cast<std::size_t>(kind)]; }
constexpr bool is_subdivided_kind(GeometryKind kind) { return payload_slot(kind) == kSubdividedSlot; }

// A geometry family: the payload type of every kind and the property-type
// family of their properties.
template <class F>
concept GeometryFamily = requires {
  typename F::PropertyTypes;
  typename F::PointSet;
  typename F::template Mesh<Triangle>;
  typename F::template Mesh<LineSegment>;
  typename F::template Mesh<Tetrahedron>;
  typename F::Voxet;
  typename F::SGrid;
};

template <class F>
class ReadableGeometry;
template <class F>
class WriteableGeometry;

// A geometry made of parts of the same variant and family. Its common data
// is the in-memory one whatever the family. The collection operations live
// with the collections; here only the shape the generic geometry needs.
template <class F>
struct ReadableSubdividedGeometry {
  CommonData common;
  std::vector<ReadableGeometry<F>> parts;
};

template <class F>
struct WriteableSubdividedGeometry {
  CommonData common;
  std::vector<WriteableGeometry<F>> parts;
};

// The in-memory family (core/geometry/buffered/buffered_family.h).
struct BufferedFamily;

namespace detail {

template <class F, class Subdivided>
using GeometryPayloads =
    std::variant<typename F::PointSet, typename F::template Mesh<Triangle>, typename F::template Mesh<LineSegment>,
                 typename F::template Mesh<Tetrahedron>, typename F::Voxet, typename F::SGrid, Subdivided>;

// The tag, the payload and the operations both variants share. Derived is
// the variant itself (the parts' type).
template <class F, class Derived, class Subdivided>
class GeometryVariant {
 public:
  using Family = F;
  using PropertyTypes = typename F::PropertyTypes;
  using GeometryProperty = Property<PropertyTypes>;
  using Payloads = GeometryPayloads<F, Subdivided>;
  template <GeometryKind K>
  using PayloadOf = std::variant_alternative_t<payload_slot(K), Payloads>;

  // A geometry of `kind` over `payload`; a payload of another slot than
  // the kind's is a fault (std::invalid_argument).
  GeometryVariant(GeometryKind kind, Payloads payload) : kind_(kind), payload_(std::move(payload)) {
    if (static_cast<std::size_t>(kind) >= kGeometryKindCount || payload_.index() != payload_slot(kind)) {
      throw std::invalid_argument("geometry kind does not match its payload");
    }
  }

  template <GeometryKind K>
  static Derived make(PayloadOf<K> payload) {
    return Derived(K, Payloads(std::in_place_index<payload_slot(K)>, std::move(payload)));
  }

  GeometryKind kind() const { return kind_; }
  bool is_subdivided() const { return payload_.index() == kSubdividedSlot; }

  // Retags to a kind of the same payload type (voxet, elevation grid and
  // 3-D seismic volume; line set and 2-D seismic line; the two subdivided
  // kinds). Any other kind is refused: false, nothing changed.
  bool set_kind(GeometryKind kind) {
    if (static_cast<std::size_t>(kind) >= kGeometryKindCount || payload_slot(kind) != payload_.index()) return false;
    kind_ = kind;
    return true;
  }

  // The payload when the geometry is of exactly kind K; null otherwise.
  template <GeometryKind K>
  PayloadOf<K>* get_if() {
    return kind_ == K ? &std::get<payload_slot(K)>(payload_) : nullptr;
  }
  template <GeometryKind K>
  const PayloadOf<K>* get_if() const {
    return kind_ == K ? &std::get<payload_slot(K)>(payload_) : nullptr;
  }
  const Subdivided* subdivided() const { return std::get_if<kSubdividedSlot>(&payload_); }
  Subdivided* subdivided() { return std::get_if<kSubdividedSlot>(&payload_); }

  const Payloads& payload() const { return payload_; }
  Payloads& payload() { return payload_; }
  Payloads into_payload() && { return std::move(payload_); }

  // --- properties (first-part rule for the subdivided kinds)

  std::span<const GeometryProperty> property_iter() const { return get_properties(); }
  std::span<const GeometryProperty> get_properties() const {
    const Derived* holder = property_holder();
    if (holder == nullptr) return {};
    return holder->template visit_single<std::span<const GeometryProperty>>(
        [](const auto& p) { return std::span<const GeometryProperty>(p.get_properties()); });
  }
  std::span<GeometryProperty> get_properties_mut() {
    Derived* holder = property_holder();
    if (holder == nullptr) return {};
    return holder->template visit_single<std::span<GeometryProperty>>(
        [](auto& p) { return std::span<GeometryProperty>(p.get_properties_mut()); });
  }
  std::size_t get_property_count() const {
    const Derived* holder = property_holder();
    if (holder == nullptr) return 0;
    return holder->template visit_single<std::size_t>([](const auto& p) { return p.get_property_count(); });
  }
  const GeometryProperty* get_property_by_name(std::string_view name) const {
    return geometry::get_property_by_name(*this, name);
  }
  // Consumes the geometry: the list the property operations answer from
  // (for a subdivided geometry its first part's, following the rule above;
  // none without parts).
  std::vector<GeometryProperty> take_properties() && {
    Payloads current = std::move(payload_);
    while (current.index() == kSubdividedSlot) {
      auto& parts = std::get<kSubdividedSlot>(current).parts;
      if (parts.empty()) return {};
      Payloads first = std::move(parts.front()).into_payload();
      current = std::move(first);
    }
    return std::visit(
        [](auto& p) -> std::vector<GeometryProperty> {
          if constexpr (std::same_as<std::remove_cvref_t<decltype(p)>, Subdivided>) {
            return {};
          } else {
            return std::move(p).take_properties();
          }
        },
        current);
  }

 protected:
  // f(payload) on a payload that is not subdivided; never called on a
  // subdivided one (callers descend first).
  template <class R, class Fn>
  R visit_single(Fn&& f) const {
    return std::visit(
        [&](const auto& p) -> R {
          if constexpr (std::same_as<std::remove_cvref_t<decltype(p)>, Subdivided>) {
            throw std::logic_error("subdivided geometry reached a payload operation");
          } else {
            return f(p);
          }
        },
        payload_);
  }
  template <class R, class Fn>
  R visit_single(Fn&& f) {
    return std::visit(
        [&](auto& p) -> R {
          if constexpr (std::same_as<std::remove_cvref_t<decltype(p)>, Subdivided>) {
            throw std::logic_error("subdivided geometry reached a payload operation");
          } else {
            return f(p);
          }
        },
        payload_);
  }

  // The geometry whose properties this one answers with: itself, or the
  // first non-subdivided geometry down the chain of first parts; null when
  // a subdivided geometry on the way has no parts.
  const Derived* property_holder() const {
    const Derived* g = static_cast<const Derived*>(this);
    while (const Subdivided* sub = g->subdivided()) {
      if (sub->parts.empty()) return nullptr;
      g = &sub->parts.front();
    }
    return g;
  }
  Derived* property_holder() { return const_cast<Derived*>(std::as_const(*this).property_holder()); }

  GeometryKind kind_;
  Payloads payload_;
};

}  // namespace detail

template <class F>
class ReadableGeometry : public detail::GeometryVariant<F, ReadableGeometry<F>, ReadableSubdividedGeometry<F>> {
  using Base = detail::GeometryVariant<F, ReadableGeometry<F>, ReadableSubdividedGeometry<F>>;

 public:
  using Subdivided = ReadableSubdividedGeometry<F>;
  using Base::Base;

  // A finished in-memory geometry from a writeable one: the same kind, the
  // payload moved (the family uses one payload type for both); a
  // subdivided geometry's common data moved and its parts converted in
  // order.
  explicit ReadableGeometry(WriteableGeometry<F>&& writeable) requires std::same_as<F, BufferedFamily>
      : Base(writeable.kind(), convert(std::move(writeable).into_payload())) {}

  // --- description (a subdivided geometry answers from its common data)

  std::string_view get_name() const {
    if (const Subdivided* sub = this->subdivided()) return sub->common.name;
    return this->template visit_single<std::string_view>([](const auto& p) { return std::string_view(p.get_name()); });
  }
  Point get_origin() const {
    if (const Subdivided* sub = this->subdivided()) return sub->common.origin;
    return this->template visit_single<Point>([](const auto& p) { return p.get_origin(); });
  }
  bool get_temporal_z_axis() const {
    if (const Subdivided* sub = this->subdivided()) return sub->common.temporal_z_axis;
    return this->template visit_single<bool>([](const auto& p) { return p.get_temporal_z_axis(); });
  }
  // The entries the payload lists (in memory: those whose value is set);
  // a subdivided geometry lists all of its own.
  AttributeView object_attributes() const {
    if (const Subdivided* sub = this->subdivided()) return AttributeView::all(sub->common.attributes);
    return this->template visit_single<AttributeView>(
        [](const auto& p) { return AttributeView::of(p.object_attributes()); });
  }

  // The value of the first entry with this key; NotSet
  // (DEFAULT_OBJECT_ATTRIBUTE_VALUE) when there is none.
  const ObjectAttributeValue& index(const ObjectAttributeKey& key) const {
    if (const Subdivided* sub = this->subdivided()) return find_attribute(sub->common.attributes, key);
    return this->template visit_single<const ObjectAttributeValue&>(
        [&](const auto& p) -> const ObjectAttributeValue& { return p.index(key); });
  }
  const ObjectAttributeValue& operator[](const ObjectAttributeKey& key) const { return index(key); }

  // The payload's box; for a subdivided geometry the union of its parts'
  // boxes folded from the first, the all-zero box without parts.
  BoundingBox get_bounding_box() const {
    if (const Subdivided* sub = this->subdivided()) {
      if (sub->parts.empty()) return BoundingBox{};
      BoundingBox box = sub->parts.front().get_bounding_box();
      for (std::size_t n = 1; n < sub->parts.size(); ++n) box = bbox_union(box, sub->parts[n].get_bounding_box());
      return box;
    }
    return this->template visit_single<BoundingBox>([](const auto& p) { return p.get_bounding_box(); });
  }

  // Consumes the geometry: its in-memory counterpart of the same kind, or
  // the first error of the payload or part being buffered (nothing
  // partial). Defined with the in-memory family
  // (core/geometry/buffered/buffered_family.h).
  template <class B = BufferedFamily>
  Outcome<ReadableGeometry<B>> buffer() &&;

 private:
  static typename Base::Payloads convert(typename WriteableGeometry<F>::Payloads payload) {
    return std::visit(
        [](auto& p) -> typename Base::Payloads {
          using T = std::remove_cvref_t<decltype(p)>;
          if constexpr (std::same_as<T, WriteableSubdividedGeometry<F>>) {
            Subdivided out{std::move(p.common), {}};
            out.parts.reserve(p.parts.size());
            for (auto& part : p.parts) out.parts.emplace_back(std::move(part));
            return typename Base::Payloads(std::in_place_index<kSubdividedSlot>, std::move(out));
          } else {
            return typename Base::Payloads(std::in_place_type<T>, std::move(p));
          }
        },
        payload);
  }
};

template <class F>
class WriteableGeometry : public detail::GeometryVariant<F, WriteableGeometry<F>, WriteableSubdividedGeometry<F>> {
  using Base = detail::GeometryVariant<F, WriteableGeometry<F>, WriteableSubdividedGeometry<F>>;

 public:
  using Subdivided = WriteableSubdividedGeometry<F>;
  using Base::Base;
};

// The readable form of a finished in-memory geometry.
template <class F>
requires std::same_as<F, BufferedFamily> ReadableGeometry<F> into_readable(WriteableGeometry<F>&& writeable) {
  return ReadableGeometry<F>(std::move(writeable));
}

}  // namespace qvo::geometry
