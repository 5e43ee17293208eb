// Selection areas: rings, polygon sets with holes and height ranges, boxes
// or polygons, their tests against points and boxes, clipping to a box and
// widening by a safe distance. Ring point tests are compared with
// Boost.Geometry on random data.
#include "core/geometry/primitives/polygon.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "core/geometry/primitives/bounding_box.h"
#include "core/geometry/primitives/polygon_json.h"

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Ring = std::vector<Point2>;

Polygon square(double x0, double y0, double x1, double y1) {
  return Polygon::create({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

BoundingBox aabb(double x0, double y0, double z0, double x1, double y1, double z1) {
  return {{x0, y0, z0}, {x1 - x0, 0, 0}, {0, y1 - y0, 0}, {0, 0, z1 - z0}};
}

// A 10 x 10 square with a 4 x 4 hole in its middle.
ExtensiblePolygons square_with_hole(ZRange range = std::nullopt) {
  return ExtensiblePolygons::create({square(0, 0, 10, 10), square(3, 3, 7, 7)}, range);
}

TEST(Polygon, CreateClosesTheRing) {
  struct Case {
    Ring points;
    Ring expected;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
      {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
      {{}, {}},
      {{{2, 3}}, {{2, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Polygon::create(c.points).points, c.expected);
  // A NaN coordinate differs from itself: the ring is closed again.
  EXPECT_EQ(Polygon::create({{kNaN, 0}, {1, 0}, {kNaN, 0}}).points.size(), 4u);
}

TEST(Polygon, EmptyRing) {
  const Polygon empty;
  EXPECT_EQ(empty.get_bounding_box(), BoundingBox{});
  EXPECT_FALSE(empty.contains_point({0, 0, 0}));
  EXPECT_FALSE(empty.is_self_intersecting());
  EXPECT_TRUE(empty.vertices().empty());
}

TEST(Polygon, BoundingBoxAndVertices) {
  const Polygon ring = Polygon::create({{1, 2}, {4, -1}, {kNaN, 0}, {3, 5}});
  EXPECT_EQ(ring.get_bounding_box(), (BoundingBox{{1, -1, 0}, {3, 0, 0}, {0, 6, 0}, {0, 0, 0}}));
  const auto v = ring.vertices();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[1], (Point{4, -1, 0}));
}

TEST(Polygon, SelfIntersectionTable) {
  struct Case {
    const char* name;
    Ring ring;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"square", square(0, 0, 1, 1).points, false},
      {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}, true},
      // Only the closing edge (6,2) -> (0,0) crosses another edge.
      {"closing edge", {{0, 0}, {4, 0}, {4, 4}, {6, 2}, {0, 0}}, true},
      // The same ring not repeating its first point: the implied edge back.
      {"implied closing edge", {{0, 0}, {4, 0}, {4, 4}, {6, 2}}, true},
      {"touching at a vertex", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}, {0, 0}}, false},
      {"two points", {{0, 0}, {1, 1}}, false},
      {"one point", {{0, 0}}, false},
      {"NaN", {{0, 0}, {kNaN, 1}, {1, 0}, {0, 1}, {0, 0}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Polygon(c.ring).is_self_intersecting(), c.expected) << c.name;
}

TEST(Polygon, RingRelations) {
  const Polygon big = square(0, 0, 10, 10);
  const Polygon small = square(2, 2, 4, 4);
  const Polygon across = square(8, 8, 12, 12);
  const Polygon apart = square(20, 20, 21, 21);
  EXPECT_TRUE(big.contains(small));
  EXPECT_FALSE(small.contains(big));
  EXPECT_TRUE(big.contains(big));
  EXPECT_FALSE(big.contains(across));
  EXPECT_TRUE(big.intersects(across));
  EXPECT_TRUE(small.intersects(big));
  EXPECT_FALSE(big.intersects(apart));
  // A cross: no point of either lies in the other, only edges cross.
  const Polygon wide = square(-1, 1, 3, 2);
  const Polygon tall = square(1, -1, 2, 3);
  EXPECT_TRUE(wide.intersects(tall));
  EXPECT_TRUE(Polygon::edges_intersect_polygon_strictly(wide.points, tall.points));
  EXPECT_FALSE(Polygon::edges_intersect_polygon_strictly(big.points, small.points));
  EXPECT_FALSE(Polygon::edges_intersect_polygon_strictly(std::vector<Point2>{{5, 5}}, big.points));
}

// --- Polygon sets.

TEST(ExtensiblePolygons, NestingTypes) {
  using enum PolygonType;
  struct Case {
    const char* name;
    std::vector<Polygon> rings;
    std::vector<PolygonType> expected;
  };
  const std::vector<Case> cases = {
      {"ring with hole", square_with_hole().polygons, {Outer, Hole}},
      {"three nested", {square(0, 0, 10, 10), square(2, 2, 8, 8), square(4, 4, 6, 6)}, {Outer, Hole, Outer}},
      {"identical", {square(0, 0, 1, 1), square(0, 0, 1, 1)}, {Hole, Hole}},
      {"apart", {square(0, 0, 1, 1), square(2, 2, 3, 3)}, {Outer, Outer}},
      // A ring crossing itself holds no ring, itself included.
      {"bow tie", {Polygon::create({{0, 0}, {1, 1}, {1, 0}, {0, 1}})}, {Outer}},
      {"one point", {Polygon::create({{0.5, 0.5}}), square(0, 0, 1, 1)}, {Hole, Outer}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtensiblePolygons::create(c.rings, std::nullopt).polygon_types, c.expected) << c.name;
  }
}

TEST(ExtensiblePolygons, PointRules) {
  const ExtensiblePolygons holed = square_with_hole();
  const ExtensiblePolygons nested =
      ExtensiblePolygons::create({square(0, 0, 10, 10), square(2, 2, 8, 8), square(4, 4, 6, 6)}, std::nullopt);
  const ExtensiblePolygons twins = ExtensiblePolygons::create({square(0, 0, 1, 1), square(0, 0, 1, 1)}, std::nullopt);
  const ExtensiblePolygons ranged = square_with_hole(std::pair{0.0, 10.0});
  struct Case {
    const char* name;
    const ExtensiblePolygons* area;
    Point p;
    bool inclusive;
    bool strict;
  };
  const std::vector<Case> cases = {
      {"in the ring", &holed, {1, 1, 0}, true, true},
      {"on the hole's boundary", &holed, {3, 5, 0}, true, false},
      {"on the outer boundary", &holed, {0, 5, 0}, true, false},
      {"in the hole", &holed, {5, 5, 0}, false, false},
      {"outside", &holed, {11, 5, 0}, false, false},
      {"innermost of three", &nested, {5, 5, 0}, true, true},
      {"middle hole of three", &nested, {3, 3, 0}, false, false},
      {"in two identical rings", &twins, {0.5, 0.5, 0}, false, false},
      {"at the range's top", &ranged, {1, 1, 10}, true, false},
      {"at the range's bottom", &ranged, {1, 1, 0}, true, false},
      {"within the range", &ranged, {1, 1, 5}, true, true},
      {"above the range", &ranged, {1, 1, 10.5}, false, false},
      {"NaN x", &holed, {kNaN, 1, 0}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.area->contains_point(c.p), c.inclusive) << c.name;
    EXPECT_EQ(c.area->contains_point_strictly(c.p), c.strict) << c.name;
  }
  // Rings without types take no part.
  const ExtensiblePolygons untyped({square(0, 0, 1, 1)}, {}, std::nullopt);
  EXPECT_FALSE(untyped.contains_point({0.5, 0.5, 0}));
}

TEST(ExtensiblePolygons, BoxRules) {
  const ExtensiblePolygons holed = square_with_hole();
  struct Case {
    const char* name;
    BoundingBox box;
    bool contains;
    bool intersects;
  };
  const std::vector<Case> cases = {
      {"in the ring, away from the hole", aabb(1, 1, 0, 2, 2, 1), true, true},
      {"in the hole", aabb(4, 4, 0, 6, 6, 1), false, false},
      {"across the hole's boundary", aabb(2, 4, 0, 4, 6, 1), false, true},
      {"across the outer boundary", aabb(-1, 1, 0, 1, 2, 1), false, true},
      {"outside", aabb(20, 20, 0, 21, 21, 1), false, false},
      {"around everything", aabb(-1, -1, 0, 11, 11, 1), false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holed.contains_bbox(c.box), c.contains) << c.name;
    const auto meets = holed.intersects_bbox(c.box);
    ASSERT_TRUE(meets.has_value());
    EXPECT_EQ(*meets, c.intersects) << c.name;
  }
  const ExtensiblePolygons none;
  EXPECT_FALSE(none.contains_bbox(aabb(0, 0, 0, 1, 1, 1)));
  EXPECT_FALSE(*none.intersects_bbox(aabb(0, 0, 0, 1, 1, 1)));
}

TEST(ExtensiblePolygons, SelfIntersectionTable) {
  struct Case {
    const char* name;
    std::vector<Polygon> rings;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"square with hole", square_with_hole().polygons, false},
      {"overlapping squares", {square(0, 0, 2, 2), square(1, 1, 3, 3)}, true},
      {"squares apart", {square(0, 0, 1, 1), square(2, 2, 3, 3)}, false},
      {"bow tie", {Polygon::create({{0, 0}, {1, 1}, {1, 0}, {0, 1}})}, true},
      {"hole listed first", {square(3, 3, 7, 7), square(0, 0, 10, 10)}, false},
      {"no rings", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtensiblePolygons::create(c.rings, std::nullopt).is_self_intersecting(), c.expected) << c.name;
  }
}

TEST(ExtensiblePolygons, AreaRelations) {
  const ExtensiblePolygons holed = square_with_hole();
  const auto one = [](Polygon p, ZRange range = std::nullopt) { return ExtensiblePolygons::create({p}, range); };
  EXPECT_TRUE(holed.contains(one(square(1, 1, 2, 2))));
  EXPECT_FALSE(holed.contains(one(square(4, 4, 6, 6))));  // in the hole
  EXPECT_FALSE(holed.contains(one(square(-1, -1, 2, 2))));
  EXPECT_TRUE(holed.contains(ExtensiblePolygons{}));
  // A range on self needs one on other, within it.
  const ExtensiblePolygons ranged = square_with_hole(std::pair{0.0, 10.0});
  EXPECT_FALSE(ranged.contains(one(square(1, 1, 2, 2))));
  EXPECT_TRUE(ranged.contains(one(square(1, 1, 2, 2), std::pair{1.0, 2.0})));
  EXPECT_FALSE(ranged.contains(one(square(1, 1, 2, 2), std::pair{1.0, 12.0})));

  EXPECT_TRUE(holed.intersects(one(square(-1, -1, 2, 2))));
  EXPECT_FALSE(holed.intersects(one(square(4, 4, 6, 6))));
  EXPECT_TRUE(one(square(-1, 1, 3, 2)).intersects(one(square(1, -1, 2, 3))));      // edges only
  EXPECT_TRUE(ranged.intersects(one(square(1, 1, 2, 2), std::pair{10.0, 20.0})));  // touching ranges
  EXPECT_FALSE(ranged.intersects(one(square(1, 1, 2, 2), std::pair{11.0, 20.0})));
}

TEST(ExtensiblePolygons, BoundingBox) {
  const ExtensiblePolygons ranged = square_with_hole(std::pair{2.0, 5.0});
  EXPECT_EQ(ranged.get_bounding_box(), (BoundingBox{{0, 0, 2}, {10, 0, 0}, {0, 10, 0}, {0, 0, 3}}));
  EXPECT_EQ(ExtensiblePolygons{}.get_bounding_box(), BoundingBox{});
  EXPECT_EQ(ranged.vertices().size(), 10u);
}

TEST(ExtensiblePolygons, IntersectWithBox) {
  const ExtensiblePolygons ranged = square_with_hole(std::pair{0.0, 10.0});
  // Wholly inside: the box's footprint with the range cut to the box.
  const auto inside = ranged.intersect_with_bbox(aabb(1, 1, 2, 2, 2, 4));
  ASSERT_TRUE(inside.has_value() && inside->has_value());
  EXPECT_EQ((*inside)->polygons, (std::vector{Polygon::create({{1, 2}, {2, 2}, {2, 1}, {1, 1}})}));
  EXPECT_EQ((*inside)->z_range, (std::pair{2.0, 4.0}));

  const auto away = ranged.intersect_with_bbox(aabb(20, 20, 0, 21, 21, 1));
  ASSERT_TRUE(away.has_value());
  EXPECT_FALSE(away->has_value());
  const auto above = ranged.intersect_with_bbox(aabb(1, 1, 11, 2, 2, 12));
  ASSERT_TRUE(above.has_value());
  EXPECT_FALSE(above->has_value());

  // Across the outer boundary: the ring is clipped, the hole clipped away.
  const auto across = ranged.intersect_with_bbox(aabb(-5, 1, -3, 2, 2, 20));
  ASSERT_TRUE(across.has_value() && across->has_value());
  const ExtensiblePolygons& cut = **across;
  EXPECT_EQ(cut.z_range, (std::pair{0.0, 10.0}));
  ASSERT_EQ(cut.polygons.size(), 1u);
  EXPECT_EQ(cut.polygons[0].get_bounding_box(), (BoundingBox{{0, 1, 0}, {2, 0, 0}, {0, 1, 0}, {}}));
  EXPECT_EQ(cut.polygon_types, std::vector{PolygonType::Outer});

  // A box whose edges turn clockwise in the plane clips the same way.
  const BoundingBox mirrored{{-5, 1, -3}, {0, 1, 0}, {7, 0, 0}, {0, 0, 23}};
  const auto mirror_cut = ranged.intersect_with_bbox(mirrored);
  ASSERT_TRUE(mirror_cut.has_value() && mirror_cut->has_value());
  EXPECT_EQ((*mirror_cut)->polygons[0].get_bounding_box(), cut.polygons[0].get_bounding_box());

  // A ring too short to clip.
  const ExtensiblePolygons sliver({Polygon({{0, 0}, {30, 30}})}, {PolygonType::Outer}, std::nullopt);
  const auto failed = sliver.intersect_with_bbox(aabb(1, 1, 0, 2, 2, 1));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Can't clip polygons with less than 3 points.");
}

// Distance of p from the boundary of the axis-aligned square [lo, hi]^2,
// for a point outside it.
double outside_distance(const Point2& p, double lo, double hi) {
  const double dx = std::max({lo - p.x, 0.0, p.x - hi});
  const double dy = std::max({lo - p.y, 0.0, p.y - hi});
  return std::hypot(dx, dy);
}

TEST(ExtensiblePolygons, SafeAreaOfSquare) {
  const ExtensiblePolygons area = ExtensiblePolygons::create({square(0, 0, 10, 10)}, std::pair{1.0, 2.0});
  const ExtensiblePolygons safe = area.compute_safe_area_polygons(1.0);
  ASSERT_EQ(safe.polygons.size(), 1u);
  EXPECT_EQ(safe.polygon_types, std::vector{PolygonType::Outer});
  EXPECT_EQ(safe.z_range, area.z_range);
  const Ring& ring = safe.polygons[0].points;
  ASSERT_GT(ring.size(), 8u);
  EXPECT_EQ(ring.front(), ring.back());
  for (const Point2& p : ring) EXPECT_NEAR(outside_distance(p, 0, 10), 1.0, 1e-9);
  EXPECT_EQ(safe.get_bounding_box(), (BoundingBox{{-1, -1, 1}, {12, 0, 0}, {0, 12, 0}, {0, 0, 1}}));
  // Rounded corners: the arc around a corner advances by steps of at most
  // 0.2 radians (and not much finer).
  int arc_steps = 0;
  for (std::size_t i = 1; i < ring.size(); ++i) {
    const Point2& a = ring[i - 1];
    const Point2& b = ring[i];
    if (!(a.x > 10 && a.y > 10 && b.x > 10 && b.y > 10)) continue;  // the corner (10, 10)
    const double step = std::fabs(std::atan2(b.y - 10, b.x - 10) - std::atan2(a.y - 10, a.x - 10));
    EXPECT_LE(step, 0.2);
    EXPECT_GT(step, 0.15);
    ++arc_steps;
  }
  EXPECT_GE(arc_steps, 6);
}

TEST(ExtensiblePolygons, SafeAreaShrinksHoles) {
  const ExtensiblePolygons safe = square_with_hole().compute_safe_area_polygons(1.0);
  ASSERT_EQ(safe.polygons.size(), 2u);
  EXPECT_EQ(safe.polygon_types, (std::vector{PolygonType::Outer, PolygonType::Hole}));
  EXPECT_EQ(safe.polygons[1].get_bounding_box(), (BoundingBox{{4, 4, 0}, {2, 0, 0}, {0, 2, 0}, {}}));
  EXPECT_TRUE(safe.contains_point({3.5, 5, 0}));
  EXPECT_FALSE(safe.contains_point({5, 5, 0}));

  // A hole narrower than twice the width vanishes and is left out.
  const ExtensiblePolygons narrow =
      ExtensiblePolygons::create({square(0, 0, 10, 10), square(4, 4, 5.5, 5.5)}, std::nullopt);
  const ExtensiblePolygons widened = narrow.compute_safe_area_polygons(1.0);
  ASSERT_EQ(widened.polygons.size(), 1u);
  EXPECT_TRUE(widened.contains_point({4.75, 4.75, 0}));

  // Degenerate rings buffer as a point or a segment with round caps.
  const ExtensiblePolygons dot({Polygon({{3, 3}})}, {PolygonType::Outer}, std::nullopt);
  const ExtensiblePolygons disc = dot.compute_safe_area_polygons(2.0);
  ASSERT_EQ(disc.polygons.size(), 1u);
  for (const Point2& p : disc.polygons[0].points) EXPECT_NEAR(std::hypot(p.x - 3, p.y - 3), 2.0, 1e-9);
  const ExtensiblePolygons broken({Polygon({{kNaN, 0}, {1, 0}, {1, 1}, {kNaN, 0}})}, {PolygonType::Outer},
                                  std::nullopt);
  EXPECT_NO_THROW((void)broken.compute_safe_area_polygons(1.0));
}

// --- Boxes or polygons.

TEST(BoxOrPolygon, VariantsTable) {
  const BoxOrPolygon box(aabb(0, 0, 0, 10, 10, 10));
  const BoxOrPolygon small_box(aabb(1, 1, 1, 2, 2, 2));
  const BoxOrPolygon holed(square_with_hole(std::pair{1.0, 2.0}));
  const BoxOrPolygon in_ring(ExtensiblePolygons::create({square(1, 1, 2, 2)}, std::pair{1.0, 2.0}));
  const BoxOrPolygon far(ExtensiblePolygons::create({square(20, 20, 21, 21)}, std::nullopt));
  struct Case {
    const char* name;
    const BoxOrPolygon* a;
    const BoxOrPolygon* b;
    bool contains;
    bool intersects;
  };
  const std::vector<Case> cases = {
      {"box, box", &box, &small_box, true, true},           {"box, polygons", &box, &holed, true, true},
      {"box, far polygons", &box, &far, false, false},      {"polygons, box", &holed, &small_box, true, true},
      {"polygons, polygons", &holed, &in_ring, true, true}, {"polygons, far polygons", &holed, &far, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a->contains(*c.b), c.contains) << c.name;
    const auto meets = c.a->intersects(*c.b);
    ASSERT_TRUE(meets.has_value()) << c.name;
    EXPECT_EQ(*meets, c.intersects) << c.name;
  }
  EXPECT_EQ(box.get_bounding_box(), aabb(0, 0, 0, 10, 10, 10));
  EXPECT_EQ(box.vertices().size(), 8u);
  EXPECT_EQ(box.vertices()[3], (Point{0, 0, 10}));
  EXPECT_TRUE(box.contains_point({10, 10, 10}));
  EXPECT_FALSE(box.contains_point_strictly({10, 10, 10}));
  EXPECT_TRUE(holed.contains_point({1, 1, 2}));
  EXPECT_FALSE(holed.contains_point_strictly({1, 1, 2}));
}

TEST(BoxOrPolygon, BoxIntersection) {
  const BoxOrPolygon box(aabb(0, 0, 0, 10, 10, 10));
  const auto both = box.bbox_intersection(aabb(5, 5, 5, 15, 15, 15));
  ASSERT_TRUE(both.has_value() && both->has_value());
  EXPECT_EQ((*both)->value, BoxOrPolygon::Variant(aabb(5, 5, 5, 10, 10, 10)));
  const auto none = box.bbox_intersection(aabb(20, 20, 20, 21, 21, 21));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  const BoxOrPolygon holed(square_with_hole());
  const auto cut = holed.bbox_intersection(aabb(1, 1, 0, 2, 2, 1));
  ASSERT_TRUE(cut.has_value() && cut->has_value());
  ASSERT_NE((*cut)->polygons(), nullptr);
  EXPECT_EQ((*cut)->polygons()->polygons.size(), 1u);
}

TEST(BoundingBoxArea, ContainsPolygons) {
  const BoundingBox box = aabb(-1, -1, 0, 11, 11, 5);
  EXPECT_TRUE(contains_polygon(box, square_with_hole(std::pair{1.0, 2.0})));
  EXPECT_FALSE(contains_polygon(box, square_with_hole(std::pair{1.0, 6.0})));
  EXPECT_FALSE(contains_polygon(aabb(0, 0, 0, 5, 5, 5), square_with_hole()));
  EXPECT_TRUE(contains_polygon(box, ExtensiblePolygons{}));
  EXPECT_TRUE(contains_area(box, BoxOrPolygon(aabb(0, 0, 0, 1, 1, 1))));
  const CheckableBox checkable(box);
  const GeometryCheckable& area = checkable;
  EXPECT_TRUE(area.contains_bbox(aabb(0, 0, 0, 1, 1, 1)));
  EXPECT_TRUE(*area.intersects_bbox(aabb(10, 10, 4, 12, 12, 6)));
}

// --- JSON forms.

TEST(AreaJson, RoundTrip) {
  const ExtensiblePolygons area = ExtensiblePolygons::create({square(0, 0, 1, 1)}, std::pair{1.0, 2.5});
  EXPECT_EQ(write_json(area),
            R"({"polygon_types":["Outer"],"polygons":[{"points":[[0.0,0.0],[1.0,0.0],[1.0,1.0],[0.0,1.0],[0.0,0.0]]}],)"
            R"("z_range":[1.0,2.5]})");
  const auto read = read_json<ExtensiblePolygons>(write_json(square_with_hole(std::pair{1.0, 2.5})));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, square_with_hole(std::pair{1.0, 2.5}));
  const auto unbounded = read_json<ExtensiblePolygons>(R"({"polygon_types":[],"polygons":[]})");
  ASSERT_TRUE(unbounded.has_value()) << unbounded.error();
  EXPECT_EQ(*unbounded, ExtensiblePolygons{});
  EXPECT_EQ(write_json(Polygon({{kNaN, 1}})), R"({"points":[[null,1.0]]})");
}

TEST(AreaJson, RefusalsNameWhatWasExpected) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const std::vector<Case> polygon_cases = {
      {"5", "invalid type: integer `5`, expected struct Polygon"},
      {"[1]", "invalid type: sequence, expected struct Polygon"},
  };
  for (const auto& c : polygon_cases) {
    const auto read = read_json<Polygon>(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
  }
  const std::vector<Case> area_cases = {
      {R"("x")", R"(invalid type: string "x", expected struct ExtensiblePolygons)"},
      {R"({"polygons":[],"polygon_types":[1]})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"polygons":[],"polygon_types":["Inner"]})", "unknown variant `Inner`, expected `Hole` or `Outer`"},
      {R"({"polygons":[true],"polygon_types":[]})", "invalid type: boolean `true`, expected struct Polygon"},
  };
  for (const auto& c : area_cases) {
    const auto read = read_json<ExtensiblePolygons>(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
  }
}

// --- Against Boost.Geometry and a brute-force peer on random data.

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<double>;
using BoostPolygon = bg::model::polygon<BoostPoint, true, true>;

BoostPolygon to_boost(const Ring& ring) {
  BoostPolygon out;
  for (const Point2& p : ring) bg::append(out.outer(), BoostPoint(p.x, p.y));
  bg::correct(out);
  return out;
}

// A staircase of random column heights on the integer grid: a simple ring
// with many axis-parallel edges and vertices for query points to hit.
Ring random_histogram(std::mt19937_64& rng, int columns) {
  std::uniform_int_distribution<int> height(1, 8);
  std::vector<int> h(static_cast<std::size_t>(columns));
  for (int& v : h) v = height(rng);
  Ring ring{{0, 0}, {double(columns), 0}};
  for (int i = columns - 1; i >= 0; --i) {
    ring.push_back({double(i + 1), double(h[std::size_t(i)])});
    ring.push_back({double(i), double(h[std::size_t(i)])});
  }
  ring.push_back({0, 0});
  return ring;
}

// A simple star-shaped ring with real coordinates.
Ring random_star(std::mt19937_64& rng, int n) {
  std::uniform_real_distribution<double> jitter(0, 0.8);
  std::uniform_real_distribution<double> radius(1, 5);
  Ring ring;
  for (int i = 0; i < n; ++i) {
    const double a = (i + jitter(rng)) * (2 * std::numbers::pi / n);
    const double r = radius(rng);
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

void expect_like_boost(const Ring& ring, const std::vector<Point2>& queries) {
  const Polygon polygon(ring);
  const BoostPolygon peer = to_boost(ring);
  for (const Point2& q : queries) {
    const BoostPoint bq(q.x, q.y);
    EXPECT_EQ(polygon.contains_point({q.x, q.y, 0}), bg::covered_by(bq, peer)) << q.x << " " << q.y;
    EXPECT_EQ(polygon.contains_point_strictly({q.x, q.y, 0}), bg::within(bq, peer)) << q.x << " " << q.y;
  }
}

TEST(PointInRingAgainstBoost, GridRingsWithBoundaryHits) {
  std::mt19937_64 rng(14108);
  for (int round = 0; round < 40; ++round) {
    const int columns = 2 + round % 9;
    const Ring ring = random_histogram(rng, columns);
    std::vector<Point2> queries;
    for (int i = -1; i <= 2 * columns + 1; ++i) {
      for (int j = -1; j <= 17; ++j) queries.push_back({i * 0.5, j * 0.5});
    }
    expect_like_boost(ring, queries);
  }
}

TEST(PointInRingAgainstBoost, RandomStarRings) {
  std::mt19937_64 rng(14109);
  std::uniform_real_distribution<double> coordinate(-6, 6);
  for (int round = 0; round < 100; ++round) {
    const Ring ring = random_star(rng, 3 + round % 20);
    std::vector<Point2> queries(ring.begin(), ring.end());  // vertices lie on the ring
    for (int i = 0; i < 200; ++i) queries.push_back({coordinate(rng), coordinate(rng)});
    expect_like_boost(ring, queries);
  }
}

// The crossing tests sweep over edges sorted by x; they must answer as
// testing every pair does.
bool brute_force_self_intersecting(const Ring& ring) {
  std::vector<std::pair<Point2, Point2>> edges;
  for (std::size_t i = 1; i < ring.size(); ++i) edges.emplace_back(ring[i - 1], ring[i]);
  if (ring.size() > 2 && !(ring.back() == ring.front())) edges.emplace_back(ring.back(), ring.front());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::size_t j = 0; j < edges.size(); ++j) {
      if (i != j &&
          checks::edges_intersect_strictly(edges[i].first, edges[i].second, edges[j].first, edges[j].second)) {
        return true;
      }
    }
  }
  return false;
}

bool brute_force_crossing(const Ring& a, const Ring& b) {
  for (std::size_t i = 1; i < a.size(); ++i) {
    for (std::size_t j = 1; j < b.size(); ++j) {
      if (checks::edges_intersect_strictly_alternate(a[i - 1], a[i], b[j - 1], b[j])) return true;
    }
  }
  return false;
}

TEST(EdgeSweep, MatchesTestingEveryPair) {
  std::mt19937_64 rng(141080);
  std::uniform_int_distribution<int> grid(0, 6);
  std::uniform_real_distribution<double> real(0, 6);
  int crossing = 0;
  for (int round = 0; round < 400; ++round) {
    const bool on_grid = round % 2 == 0;
    auto random_ring = [&](int n) {
      Ring ring;
      for (int i = 0; i < n; ++i) {
        ring.push_back(on_grid ? Point2{double(grid(rng)), double(grid(rng))} : Point2{real(rng), real(rng)});
      }
      if (round % 3 != 0) ring.push_back(ring.front());
      return ring;
    };
    const Ring a = random_ring(3 + round % 7);
    const Ring b = random_ring(3 + round % 5);
    const bool self = Polygon(a).is_self_intersecting();
    EXPECT_EQ(self, brute_force_self_intersecting(a)) << round;
    const bool cross = Polygon::edges_intersect_polygon_strictly(a, b);
    EXPECT_EQ(cross, brute_force_crossing(a, b)) << round;
    crossing += int(self) + int(cross);
  }
  EXPECT_GT(crossing, 100);
}

}  // namespace
}  // namespace qvo::geometry
