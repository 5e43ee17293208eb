#include "core/geometry/primitives/polygon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <string>

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include "core/base/log.h"
#include "core/geometry/primitives/bounding_box.h"
#include "core/geometry/primitives/clipping.h"

namespace qvo::geometry {
namespace {

constexpr std::string_view kTarget = "qvo_geometryhelper::polygon";

Point2 xy_of(const Point& p) { return {p.x, p.y}; }

// ---------------------------------------------------------------------------
// Edge pairs. Two edges can only cross when their x extents overlap, so the
// pairs are found by a sweep over the edges sorted by their smallest x:
// an edge is tested against the edges met earlier whose x extent still
// reaches it. The answers are those of testing every pair; an edge with a
// NaN coordinate crosses nothing and is left out.

struct Edge {
  Point2 a;
  Point2 b;
  double lo = 0;
  double hi = 0;
};

void add_edge(std::vector<Edge>& edges, const Point2& a, const Point2& b) {
  if (std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y)) return;
  edges.push_back({a, b, std::min(a.x, b.x), std::max(a.x, b.x)});
}

// The edges joining consecutive points of the ring.
void add_ring_edges(std::vector<Edge>& edges, std::span<const Point2> ring) {
  for (std::size_t i = 1; i < ring.size(); ++i) add_edge(edges, ring[i - 1], ring[i]);
}

void sort_edges(std::vector<Edge>& edges) {
  std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.lo < y.lo; });
}

void drop_passed(std::vector<const Edge*>& active, double lo) {
  std::erase_if(active, [lo](const Edge* e) { return e->hi < lo; });
}

bool strict_alternate(const Edge& x, const Edge& y) {
  return checks::edges_intersect_strictly_alternate(x.a, x.b, y.a, y.b);
}

// Whether some edge of `a` and some edge of `b` pass `test(edge of a, edge
// of b)`.
template <class Test>
bool any_pair_between(std::vector<Edge> a, std::vector<Edge> b, Test test) {
  sort_edges(a);
  sort_edges(b);
  std::vector<const Edge*> active_a;
  std::vector<const Edge*> active_b;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    const bool from_a = j == b.size() || (i < a.size() && a[i].lo <= b[j].lo);
    const Edge& e = from_a ? a[i++] : b[j++];
    auto& others = from_a ? active_b : active_a;
    drop_passed(others, e.lo);
    for (const Edge* o : others) {
      if (from_a ? test(e, *o) : test(*o, e)) return true;
    }
    (from_a ? active_a : active_b).push_back(&e);
  }
  return false;
}

// Whether two distinct edges of the list pass `test`.
template <class Test>
bool any_pair_within(std::vector<Edge> edges, Test test) {
  sort_edges(edges);
  std::vector<const Edge*> active;
  for (const Edge& e : edges) {
    drop_passed(active, e.lo);
    for (const Edge* o : active) {
      if (test(*o, e)) return true;
    }
    active.push_back(&e);
  }
  return false;
}

std::vector<Edge> edges_of(const std::vector<Polygon>& rings) {
  std::vector<Edge> edges;
  for (const Polygon& ring : rings) add_ring_edges(edges, ring.points);
  return edges;
}

bool same_points(const std::vector<Point2>& a, const std::vector<Point2>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool any_point_in(std::span<const Point2> points, std::span<const Point2> ring) {
  return std::any_of(points.begin(), points.end(), [&](const Point2& p) { return checks::point_in_polygon(p, ring); });
}

// ---------------------------------------------------------------------------
// Rings against a box.

struct RingCounts {
  std::size_t met = 0;     // rings the box meets
  std::size_t inside = 0;  // of those, rings the box lies in
};

RingCounts count_rings(const ExtensiblePolygons& area, const BoundingBox& box) {
  RingCounts counts;
  for (const Polygon& ring : area.polygons) {
    if (!checks::box_intersects_polygon(box, ring.points, area.z_range)) continue;
    ++counts.met;
    if (checks::box_in_polygon(box, ring.points, area.z_range)) ++counts.inside;
  }
  return counts;
}

bool box_in_area(const ExtensiblePolygons& area, const BoundingBox& box) {
  if (area.polygons.empty()) return false;
  const RingCounts counts = count_rings(area, box);
  return counts.inside % 2 == 1 && counts.inside == counts.met;
}

bool box_meets_area(const ExtensiblePolygons& area, const BoundingBox& box) {
  if (area.polygons.empty()) return false;
  const RingCounts counts = count_rings(area, box);
  return counts.met >= 1 && (counts.inside % 2 == 1 || counts.inside == 0);
}

bool area_contains_point(const ExtensiblePolygons& area, const Point& p, bool strict) {
  if (area.z_range) {
    const auto [min, max] = *area.z_range;
    if (strict ? !(min < p.z && p.z < max) : (p.z < min || p.z > max)) return false;
  }
  const std::size_t n = std::min(area.polygons.size(), area.polygon_types.size());
  const Point2 q = xy_of(p);
  std::size_t hits = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool outer = area.polygon_types[i] == PolygonType::Outer;
    const auto& ring = area.polygons[i].points;
    // The boundary belongs to the area: inside an outer ring, outside a
    // hole; the strict test takes it away from both.
    const bool in = outer != strict ? checks::point_in_polygon(q, ring) : checks::point_strictly_in_polygon(q, ring);
    if (in) ++hits;
  }
  return hits % 2 == 1;
}

void points_of(std::span<const Point2> ring, std::vector<Point>& out) {
  for (const Point2& p : ring) out.push_back({p.x, p.y, 0});
}

// ---------------------------------------------------------------------------
// Buffering through GEOS.

// A GEOS context of one operation; GEOS's own messages are not printed.
class GeosContext {
 public:
  GeosContext() : handle_(GEOS_init_r()) {
    if (handle_ == nullptr) throw std::bad_alloc();
    GEOSContext_setNoticeMessageHandler_r(handle_, &ignore_message, nullptr);
    GEOSContext_setErrorMessageHandler_r(handle_, &ignore_message, nullptr);
  }
  ~GeosContext() { GEOS_finish_r(handle_); }
  GeosContext(const GeosContext&) = delete;
  GeosContext& operator=(const GeosContext&) = delete;

  GEOSContextHandle_t get() const { return handle_; }

 private:
  static void ignore_message(const char*, void*) {}
  GEOSContextHandle_t handle_;
};

struct GeometryDeleter {
  GEOSContextHandle_t handle;
  void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(handle, g); }
};
using GeometryPtr = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

// The arc step of round joins and caps, in radians: 0.2 as a single-precision
// value widened to 64 bits. GEOS approximates a quarter circle by a whole
// number of segments: the fewest whose angle is at most the step (8).
const int kQuadrantSegments = static_cast<int>(std::ceil((std::numbers::pi / 2) / double(0.2f)));

GEOSCoordSequence* coordinates(GEOSContextHandle_t h, std::span<const Point2> points) {
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size()), 2);
  if (seq == nullptr) return nullptr;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), points[i].x, points[i].y) == 0) {
      GEOSCoordSeq_destroy_r(h, seq);
      return nullptr;
    }
  }
  return seq;
}

// The ring as a GEOS geometry: a polygon without holes, or, for a ring of
// fewer than three distinct places, the point or the segment it is (round
// caps then shape its buffer). Null when GEOS refuses the coordinates.
GeometryPtr ring_geometry(GEOSContextHandle_t h, std::vector<Point2> ring) {
  const GeometryDeleter deleter{h};
  if (ring.empty()) return GeometryPtr(nullptr, deleter);
  const bool closed = ring.size() > 1 && ring.front() == ring.back();
  if (!closed) ring.push_back(ring.front());
  GEOSGeometry* geometry = nullptr;
  if (ring.size() >= 4) {
    GEOSCoordSequence* seq = coordinates(h, ring);
    GEOSGeometry* shell = seq == nullptr ? nullptr : GEOSGeom_createLinearRing_r(h, seq);
    if (shell != nullptr) {
      geometry = GEOSGeom_createPolygon_r(h, shell, nullptr, 0);
      if (geometry == nullptr) GEOSGeom_destroy_r(h, shell);
    }
  } else if (ring.size() == 3) {  // a, b, a: the segment a-b
    GEOSCoordSequence* seq = coordinates(h, std::span<const Point2>(ring).first(2));
    if (seq != nullptr) geometry = GEOSGeom_createLineString_r(h, seq);
  } else {  // a, a: one point
    geometry = GEOSGeom_createPointFromXY_r(h, ring.front().x, ring.front().y);
  }
  return GeometryPtr(geometry, deleter);
}

// The exterior ring of the last polygon of the buffer of `ring` by
// `distance`, closed; absent when the buffer holds no polygon.
std::optional<std::vector<Point2>> buffer_ring(const GeosContext& context, const std::vector<Point2>& ring,
                                               double distance) {
  GEOSContextHandle_t h = context.get();
  const GeometryPtr geometry = ring_geometry(h, ring);
  if (!geometry) return std::nullopt;
  const GeometryPtr buffered(
      GEOSBufferWithStyle_r(h, geometry.get(), distance, kQuadrantSegments, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0),
      GeometryDeleter{h});
  if (!buffered || GEOSisEmpty_r(h, buffered.get()) != 0) return std::nullopt;
  const int type = GEOSGeomTypeId_r(h, buffered.get());
  if (type != GEOS_POLYGON && type != GEOS_MULTIPOLYGON) return std::nullopt;
  const int count = GEOSGetNumGeometries_r(h, buffered.get());
  if (count < 1) return std::nullopt;
  const GEOSGeometry* last = GEOSGetGeometryN_r(h, buffered.get(), count - 1);
  const GEOSGeometry* exterior = last == nullptr ? nullptr : GEOSGetExteriorRing_r(h, last);
  const GEOSCoordSequence* seq = exterior == nullptr ? nullptr : GEOSGeom_getCoordSeq_r(h, exterior);
  unsigned size = 0;
  if (seq == nullptr || GEOSCoordSeq_getSize_r(h, seq, &size) == 0) return std::nullopt;
  std::vector<Point2> out;
  out.reserve(size + 1);
  for (unsigned i = 0; i < size; ++i) {
    Point2 p;
    if (GEOSCoordSeq_getXY_r(h, seq, i, &p.x, &p.y) == 0) return std::nullopt;
    out.push_back(p);
  }
  return Polygon::create(std::move(out)).points;
}

}  // namespace

// --- CheckableBox.

bool CheckableBox::contains_bbox(const BoundingBox& other) const { return geometry::contains(box, other); }
bool CheckableBox::contains_point(const Point& p) const { return geometry::contains_point(box, p); }
Result<bool, helper::Error> CheckableBox::intersects_bbox(const BoundingBox& other) const {
  return geometry::is_intersecting(box, other);
}
bool CheckableBox::contains_point_strictly(const Point& p) const { return geometry::strictly_contains_point(box, p); }
std::vector<Point> CheckableBox::vertices() const {
  const auto corners = geometry::vertices(box);
  return {corners.begin(), corners.end()};
}

// --- Polygon.

Polygon Polygon::create(std::vector<Point2> points) {
  if (!points.empty()) {
    const Point2& first = points.front();
    const Point2& last = points.back();
    if (!(first.x == last.x) || !(first.y == last.y)) points.push_back(first);
  }
  return Polygon(std::move(points));
}

bool Polygon::contains_bbox(const BoundingBox& box) const { return checks::box_in_polygon(box, points, std::nullopt); }
bool Polygon::contains_point(const Point& p) const { return checks::point_in_polygon(xy_of(p), points); }
Result<bool, helper::Error> Polygon::intersects_bbox(const BoundingBox& box) const {
  return checks::box_intersects_polygon(box, points, std::nullopt);
}
BoundingBox Polygon::get_bounding_box() const { return from_points(points); }
bool Polygon::contains_point_strictly(const Point& p) const {
  return checks::point_strictly_in_polygon(xy_of(p), points);
}
std::vector<Point> Polygon::vertices() const {
  std::vector<Point> out;
  out.reserve(points.size());
  points_of(points, out);
  return out;
}

bool Polygon::edges_intersect_polygon_strictly(std::span<const Point2> a, std::span<const Point2> b) {
  std::vector<Edge> edges_a;
  std::vector<Edge> edges_b;
  add_ring_edges(edges_a, a);
  add_ring_edges(edges_b, b);
  return any_pair_between(std::move(edges_a), std::move(edges_b), strict_alternate);
}

bool Polygon::intersects(const Polygon& other) const {
  return any_point_in(other.points, points) || any_point_in(points, other.points) ||
         edges_intersect_polygon_strictly(points, other.points);
}

bool Polygon::contains(const Polygon& other) const {
  for (const Point2& p : other.points) {
    if (!checks::point_in_polygon(p, points)) return false;
  }
  return !edges_intersect_polygon_strictly(points, other.points);
}

bool Polygon::is_self_intersecting() const {
  if (points.size() <= 2) return false;
  std::vector<Edge> edges;
  add_ring_edges(edges, points);
  if (!(points.back() == points.front())) add_edge(edges, points.back(), points.front());
  return any_pair_within(std::move(edges), [](const Edge& x, const Edge& y) {
    return checks::edges_intersect_strictly(x.a, x.b, y.a, y.b);
  });
}

std::string_view to_string(PolygonType type) { return type == PolygonType::Hole ? "Hole" : "Outer"; }

// --- ExtensiblePolygons.

ExtensiblePolygons ExtensiblePolygons::create(std::vector<Polygon> rings, ZRange range) {
  std::vector<PolygonType> types;
  types.reserve(rings.size());
  for (std::size_t q = 0; q < rings.size(); ++q) {
    // The other rings holding q; a ring that does not hold itself (too few
    // points, crossing edges) still counts only the others.
    std::size_t holders = 0;
    for (std::size_t r = 0; r < rings.size(); ++r) {
      if (r != q && rings[r].contains(rings[q])) ++holders;
    }
    types.push_back(holders % 2 == 1 ? PolygonType::Hole : PolygonType::Outer);
  }
  return ExtensiblePolygons(std::move(rings), std::move(types), range);
}

std::pair<std::vector<Polygon>, ZRange> ExtensiblePolygons::deconstruct() && { return {std::move(polygons), z_range}; }

bool ExtensiblePolygons::contains_bbox(const BoundingBox& box) const { return box_in_area(*this, box); }
bool ExtensiblePolygons::contains_point(const Point& p) const { return area_contains_point(*this, p, false); }
Result<bool, helper::Error> ExtensiblePolygons::intersects_bbox(const BoundingBox& box) const {
  return box_meets_area(*this, box);
}
bool ExtensiblePolygons::contains_point_strictly(const Point& p) const { return area_contains_point(*this, p, true); }

BoundingBox ExtensiblePolygons::get_bounding_box() const {
  BoundingBox box = from_points(vertices());
  if (z_range) {
    box.o.z = z_range->first;
    box.w = Vec3{0, 0, z_range->second - z_range->first};
  }
  return box;
}

std::vector<Point> ExtensiblePolygons::vertices() const {
  std::vector<Point> out;
  for (const Polygon& ring : polygons) points_of(ring.points, out);
  return out;
}

bool ExtensiblePolygons::contains(const ExtensiblePolygons& other) const {
  double z = 0;
  if (z_range) {
    const auto [min, max] = *z_range;
    if (!other.z_range || !(min <= other.z_range->first) || !(other.z_range->second <= max)) return false;
    z = min;
  }
  if (other.polygons.empty()) return true;
  for (const Polygon& ring : other.polygons) {
    for (const Point2& p : ring.points) {
      if (!contains_point(Point{p.x, p.y, z})) return false;
    }
  }
  return !any_pair_between(edges_of(other.polygons), edges_of(polygons), strict_alternate);
}

bool ExtensiblePolygons::contains_area(const BoxOrPolygon& area) const {
  if (const auto* box = area.box()) return box_in_area(*this, *box);
  return contains(*area.polygons());
}

bool ExtensiblePolygons::intersects(const ExtensiblePolygons& other) const {
  if (z_range && other.z_range && (other.z_range->first > z_range->second || z_range->first > other.z_range->second)) {
    return false;
  }
  auto any_in = [](const ExtensiblePolygons& points, const ExtensiblePolygons& area) {
    const double z = area.z_range ? area.z_range->first : 0;
    for (const Polygon& ring : points.polygons) {
      for (const Point2& p : ring.points) {
        if (area.contains_point(Point{p.x, p.y, z})) return true;
      }
    }
    return false;
  };
  if (any_in(*this, other) || any_in(other, *this)) return true;
  return any_pair_between(edges_of(polygons), edges_of(other.polygons), strict_alternate);
}

bool ExtensiblePolygons::is_self_intersecting() const {
  for (const Polygon& p : polygons) {
    if (p.is_self_intersecting()) return true;
    for (const Polygon& q : polygons) {
      if (same_points(p.points, q.points)) continue;
      const bool touch = any_point_in(q.points, p.points) || any_point_in(p.points, q.points) ||
                         Polygon::edges_intersect_polygon_strictly(p.points, q.points);
      if (!touch || p.contains(q)) continue;
      const bool p_outside_q = std::any_of(p.points.begin(), p.points.end(),
                                           [&](const Point2& x) { return !checks::point_in_polygon(x, q.points); });
      if (p_outside_q || Polygon::edges_intersect_polygon_strictly(q.points, p.points)) return true;
    }
  }
  return false;
}

Outcome<std::optional<ExtensiblePolygons>> ExtensiblePolygons::intersect_with_bbox(const BoundingBox& box) const {
  const auto [box_min, box_max] = min_max_coords(box);
  ZRange range = std::pair{box_min.z, box_max.z};
  if (z_range) {
    const auto [min, max] = *z_range;
    if (box_max.z < min || box_min.z > max) return std::optional<ExtensiblePolygons>();
    // std::fmax and std::fmin pass over a NaN bound in favour of the box's.
    range = std::pair{std::fmax(box_min.z, min), std::fmin(box_max.z, max)};
  }
  const Point2 o{box.o.x, box.o.y};
  const Point2 ou{box.o.x + box.u.u, box.o.y + box.u.v};
  const Point2 ov{box.o.x + box.v.u, box.o.y + box.v.v};
  const Point2 ouv{(box.o.x + box.u.u) + box.v.u, (box.o.y + box.u.v) + box.v.v};
  if (box_in_area(*this, box)) {
    std::vector<Polygon> ring{Polygon::create({ov, ouv, ou, o, ov})};
    return std::optional(create(std::move(ring), range));
  }
  // The clip ring must run counter-clockwise; a footprint whose edges u, v
  // turn clockwise (a mirrored box) is walked the other way round.
  const bool clockwise = box.u.u * box.v.v - box.u.v * box.v.u < 0;
  const std::vector<Point2> clip =
      clockwise ? std::vector<Point2>{o, ov, ouv, ou, o} : std::vector<Point2>{o, ou, ouv, ov, o};
  std::vector<Polygon> kept;
  for (const Polygon& ring : polygons) {
    auto clipped = clipping::sutherland_hodgman_polygon_intersection(ring.points, clip);
    if (!clipped) return unexpected(std::move(clipped).error());
    if (clipped->size() > 2) kept.push_back(Polygon::create(std::move(*clipped)));
  }
  if (kept.empty()) return std::optional<ExtensiblePolygons>();
  return std::optional(create(std::move(kept), range));
}

ExtensiblePolygons ExtensiblePolygons::compute_safe_area_polygons(double width) const {
  const GeosContext context;
  const std::size_t n = std::min(polygons.size(), polygon_types.size());
  std::vector<Polygon> rings;
  rings.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double distance = polygon_types[i] == PolygonType::Outer ? width : 0 - width;
    const std::vector<Point2>& ring = polygons[i].points;
    auto buffered = buffer_ring(context, ring, distance);
    if (!buffered) {
      QVO_DEBUG(kTarget, "Got the order wrong, try the other way around");
      buffered = buffer_ring(context, std::vector<Point2>(ring.rbegin(), ring.rend()), distance);
    }
    // A ring that buffers to nothing either way (a hole narrower than
    // twice the width) leaves no ring behind.
    if (buffered) rings.emplace_back(std::move(*buffered));
  }
  return create(std::move(rings), z_range);
}

// --- BoxOrPolygon.

bool BoxOrPolygon::contains_bbox(const BoundingBox& other) const {
  if (const auto* b = box()) return geometry::contains(*b, other);
  return std::get<ExtensiblePolygons>(value).contains_bbox(other);
}
bool BoxOrPolygon::contains_point(const Point& p) const {
  if (const auto* b = box()) return geometry::contains_point(*b, p);
  return std::get<ExtensiblePolygons>(value).contains_point(p);
}
Result<bool, helper::Error> BoxOrPolygon::intersects_bbox(const BoundingBox& other) const {
  if (const auto* b = box()) return geometry::is_intersecting(*b, other);
  return std::get<ExtensiblePolygons>(value).intersects_bbox(other);
}
BoundingBox BoxOrPolygon::get_bounding_box() const {
  if (const auto* b = box()) return *b;
  return std::get<ExtensiblePolygons>(value).get_bounding_box();
}
bool BoxOrPolygon::contains_point_strictly(const Point& p) const {
  if (const auto* b = box()) return geometry::strictly_contains_point(*b, p);
  return std::get<ExtensiblePolygons>(value).contains_point_strictly(p);
}
std::vector<Point> BoxOrPolygon::vertices() const {
  if (const auto* b = box()) return CheckableBox(*b).vertices();
  return std::get<ExtensiblePolygons>(value).vertices();
}

Result<bool, helper::Error> BoxOrPolygon::intersects(const BoxOrPolygon& other) const {
  const auto* a_box = box();
  const auto* b_box = other.box();
  if (a_box && b_box) return geometry::is_intersecting(*a_box, *b_box);
  if (a_box) return box_meets_area(std::get<ExtensiblePolygons>(other.value), *a_box);
  if (b_box) return box_meets_area(std::get<ExtensiblePolygons>(value), *b_box);
  return std::get<ExtensiblePolygons>(value).intersects(std::get<ExtensiblePolygons>(other.value));
}

bool BoxOrPolygon::contains(const BoxOrPolygon& other) const {
  if (const auto* a_box = box()) return contains_area(*a_box, other);
  return std::get<ExtensiblePolygons>(value).contains_area(other);
}

Outcome<std::optional<BoxOrPolygon>> BoxOrPolygon::bbox_intersection(const BoundingBox& other) const {
  if (const auto* b = box()) {
    auto overlap = geometry::intersection(*b, other);
    if (!overlap) return unexpected(ErrorReport(overlap.error().text()));
    if (!*overlap) return std::optional<BoxOrPolygon>();
    return std::optional(BoxOrPolygon(**overlap));
  }
  auto clipped = std::get<ExtensiblePolygons>(value).intersect_with_bbox(other);
  if (!clipped) return unexpected(std::move(clipped).error());
  if (!*clipped) return std::optional<BoxOrPolygon>();
  return std::optional(BoxOrPolygon(std::move(**clipped)));
}

// --- Boxes holding areas.

bool contains_polygon(const BoundingBox& box, const ExtensiblePolygons& polygons) {
  const auto [min, max] = min_max_coords(box);
  if (polygons.z_range) {
    const auto [lower, upper] = *polygons.z_range;
    if (min.z > lower || upper > max.z) return false;
  }
  for (const Polygon& ring : polygons.polygons) {
    for (const Point2& p : ring.points) {
      if (!geometry::contains_point(box, Point{p.x, p.y, min.z})) return false;
    }
  }
  return true;
}

bool contains_area(const BoundingBox& box, const BoxOrPolygon& area) {
  if (const auto* b = area.box()) return geometry::contains(box, *b);
  return contains_polygon(box, *area.polygons());
}

}  // namespace qvo::geometry
