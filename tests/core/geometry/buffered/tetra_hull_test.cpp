#include "core/geometry/buffered/tetra_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

using Ints = std::vector<std::optional<std::int64_t>>;
using fixtures::cached_property;
using fixtures::cached_values;
using fixtures::numbered_points;
using Triangles = std::vector<Triangle>;
using Tetrahedra = std::vector<Tetrahedron>;

const ObjectAttributeKey kName{ObjectAttributeKey::Oname{}};
const ObjectAttributeValue kText{ObjectAttributeValue::String{"n"}};

Tetrahedron tet(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) { return {{a, b, c, d}}; }
Triangle tri(std::uint64_t a, std::uint64_t b, std::uint64_t c) { return {{a, b, c}}; }

BufferedTetrahedral tetrahedral(const Tetrahedra& tetrahedra, std::vector<Point> points,
                                CachedProperties properties = {}) {
  return BufferedTetrahedral::construct(
      CommonData("solid", Point{1, 2, 3}, std::move(properties), {{kName, kText}}, true), std::move(points),
      tetrahedra);
}

// The result's triangles over the source's point numbers (read from x).
Triangles source_triangles(const BufferedTin& tin) {
  Triangles out;
  for (const Triangle& t : tin.get_primitives()) {
    Triangle mapped;
    for (std::size_t c = 0; c < 3; ++c) {
      mapped.vertices[c] = static_cast<std::uint64_t>(tin.get_points()[t.vertices[c]].x);
    }
    out.push_back(mapped);
  }
  return out;
}

std::vector<double> xs(std::span<const Point> points) {
  std::vector<double> out;
  for (const Point& p : points) out.push_back(p.x);
  return out;
}

BufferedTin hull(const BufferedTetrahedral& mesh, bool dedup_points, bool with_props) {
  auto result = extract_hull_surface(mesh, dedup_points, with_props);
  EXPECT_TRUE(result.has_value());
  return std::move(*result);
}

// Cell (i, j, k) of an n x m x l block of unit cells, each split into six
// tetrahedra around its diagonal; nodes numbered i fastest.
BufferedTetrahedral cuboid_block(std::size_t n, std::size_t m, std::size_t l) {
  const auto node = [&](std::size_t i, std::size_t j, std::size_t k) { return i + (n + 1) * (j + (m + 1) * k); };
  std::vector<Point> points;
  for (std::size_t k = 0; k <= l; ++k) {
    for (std::size_t j = 0; j <= m; ++j) {
      for (std::size_t i = 0; i <= n; ++i) {
        points.push_back(Point{static_cast<double>(i), static_cast<double>(j), static_cast<double>(k)});
      }
    }
  }
  Tetrahedra tetrahedra;
  for (std::size_t k = 0; k < l; ++k) {
    for (std::size_t j = 0; j < m; ++j) {
      for (std::size_t i = 0; i < n; ++i) {
        std::array<std::uint64_t, 8> corners{};
        for (std::size_t c = 0; c < 8; ++c) corners[c] = node(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
        for (const Tetrahedron& t : Tetrahedron::split_cuboid_into_tetras(corners, true)) tetrahedra.push_back(t);
      }
    }
  }
  return tetrahedral(tetrahedra, std::move(points));
}

TEST(TetraHullTest, FacesAreOrderedAndOrientedOutwards) {
  EXPECT_EQ(tetrahedron_faces(tet(0, 1, 2, 3)),
            (std::array<Triangle, 4>{tri(2, 1, 0), tri(1, 2, 3), tri(0, 1, 3), tri(2, 0, 3)}));

  // d above the right-handed triangle (a, b, c): every face normal points
  // away from the centre, and every edge is used once in each direction.
  const std::vector<Point> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Point centre = center(tet(0, 1, 2, 3), corners);
  std::map<std::pair<std::uint64_t, std::uint64_t>, int> directed;
  for (const Triangle& face : tetrahedron_faces(tet(0, 1, 2, 3))) {
    const Vec3 n = normal(face, corners).value();
    const Point c = center(face, corners);
    EXPECT_GT(n.u * (c.x - centre.x) + n.v * (c.y - centre.y) + n.w * (c.z - centre.z), 0.0);
    for (std::size_t e = 0; e < 3; ++e) ++directed[{face.vertices[e], face.vertices[(e + 1) % 3]}];
  }
  EXPECT_EQ(directed.size(), 12U);
  for (const auto& [edge, count] : directed) EXPECT_EQ(count, 1);
}

TEST(TetraHullTest, SingleTetrahedronWithAndWithoutDedup) {
  const BufferedTetrahedral mesh = tetrahedral({tet(0, 1, 2, 3)}, numbered_points(4));

  const BufferedTin shared = hull(mesh, true, false);
  EXPECT_EQ(xs(shared.get_points()), (std::vector<double>{2, 1, 0, 3}));
  EXPECT_EQ(std::vector<Triangle>(shared.get_primitives().begin(), shared.get_primitives().end()),
            (Triangles{tri(0, 1, 2), tri(1, 0, 3), tri(2, 1, 3), tri(0, 2, 3)}));

  const BufferedTin separate = hull(mesh, false, false);
  EXPECT_EQ(xs(separate.get_points()), (std::vector<double>{2, 1, 0, 1, 2, 3, 0, 1, 3, 2, 0, 3}));
  EXPECT_EQ(std::vector<Triangle>(separate.get_primitives().begin(), separate.get_primitives().end()),
            (Triangles{tri(0, 1, 2), tri(3, 4, 5), tri(6, 7, 8), tri(9, 10, 11)}));
}

TEST(TetraHullTest, SharedFacesAreInterior) {
  struct Case {
    std::string name;
    Tetrahedra tetrahedra;
    Triangles expected;  // over source point numbers
  };
  // A face met 257 times: an 8-bit count that wrapped would read 1 and put
  // the face back on the hull.
  const Tetrahedra many(257, tet(0, 1, 2, 3));
  const std::vector<Case> cases = {
      {"two sharing {1,2,3}",
       {tet(0, 1, 2, 3), tet(1, 2, 3, 4)},
       {tri(2, 1, 0), tri(0, 1, 3), tri(2, 0, 3), tri(2, 3, 4), tri(1, 2, 4), tri(3, 1, 4)}},
      {"stored twice", {tet(0, 1, 2, 3), tet(0, 1, 2, 3)}, {}},
      {"stored 257 times", many, {}},
      {"no common key",
       {tet(0, 1, 2, 3), tet(5, 2, 1, 4)},
       {tri(2, 1, 0), tri(1, 2, 3), tri(0, 1, 3), tri(2, 0, 3), tri(1, 2, 5), tri(2, 1, 4), tri(5, 2, 4),
        tri(1, 5, 4)}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    for (const bool dedup : {true, false}) {
      const BufferedTin result = hull(tetrahedral(c.tetrahedra, numbered_points(6)), dedup, true);
      EXPECT_EQ(source_triangles(result), c.expected) << c.name << " dedup " << dedup;
      EXPECT_EQ(result.get_name(), "solid_hull_surface") << c.name;
    }
  }
}

TEST(TetraHullTest, FacesAreMatchedByIndicesNotPlaces) {
  // Points 5, 6, 7 repeat points 1, 2, 3: the second tetrahedron touches
  // the first along a face at the same place, over other indices.
  std::vector<Point> points = numbered_points(5);
  for (const std::size_t k : {1, 2, 3}) points.push_back(points[k]);
  const BufferedTin result = hull(tetrahedral({tet(0, 1, 2, 3), tet(5, 6, 7, 4)}, points), true, false);
  EXPECT_EQ(result.get_primitives().size(), 8U);
  EXPECT_EQ(result.get_points().size(), 8U);
}

// The hull found the plain way: an ordered map of sorted keys, faces kept
// in the order they were first met.
Triangles literal_hull(const Tetrahedra& tetrahedra) {
  std::map<std::array<std::uint64_t, 3>, std::size_t> seen;
  std::vector<std::pair<Triangle, int>> faces;
  for (const Tetrahedron& t : tetrahedra) {
    for (const Triangle& face : tetrahedron_faces(t)) {
      std::array<std::uint64_t, 3> key = face.vertices;
      std::sort(key.begin(), key.end());
      const auto [it, inserted] = seen.emplace(key, faces.size());
      if (inserted) faces.emplace_back(face, 0);
      ++faces[it->second].second;
    }
  }
  Triangles out;
  for (const auto& [face, count] : faces) {
    if (count == 1) out.push_back(face);
  }
  return out;
}

TEST(TetraHullTest, AgreesWithPlainCountingOnRandomMeshes) {
  struct Case {
    std::size_t tetrahedra;
    std::uint64_t points;  // few points: many shared faces; many: the table grows
  };
  std::mt19937_64 random(7);
  for (const Case c : {Case{200, 8}, Case{300, 40}, Case{500, 2000}}) {
    std::uniform_int_distribution<std::uint64_t> vertex(0, c.points - 1);
    Tetrahedra tetrahedra;
    for (std::size_t t = 0; t < c.tetrahedra; ++t) {
      tetrahedra.push_back(tet(vertex(random), vertex(random), vertex(random), vertex(random)));
    }
    const BufferedTetrahedral mesh = tetrahedral(tetrahedra, numbered_points(c.points));
    for (const bool dedup : {true, false}) {
      EXPECT_EQ(source_triangles(hull(mesh, dedup, false)), literal_hull(tetrahedra)) << c.points << " " << dedup;
    }
  }
}

TEST(TetraHullTest, FaceCountSaturates) {
  EXPECT_EQ(increment_face_count(0), 1);
  EXPECT_EQ(increment_face_count(1), 2);
  EXPECT_EQ(increment_face_count(254), 255);
  EXPECT_EQ(increment_face_count(255), 255);
}

TEST(TetraHullTest, HullOfCuboidBlockIsClosedWithFourTrianglesPerCellFace) {
  struct Case {
    std::size_t n, m, l;
  };
  for (const Case c : {Case{1, 1, 1}, Case{2, 1, 1}, Case{1, 3, 2}, Case{2, 3, 4}, Case{3, 3, 3}}) {
    const BufferedTetrahedral block = cuboid_block(c.n, c.m, c.l);
    const BufferedTin result = hull(block, true, false);
    const std::size_t expected = 4 * (c.n * c.m + c.m * c.l + c.n * c.l);
    EXPECT_EQ(result.get_primitives().size(), expected) << c.n << "x" << c.m << "x" << c.l;
    // Every boundary node once; inner nodes never.
    const std::size_t inner = (c.n - 1) * (c.m - 1) * (c.l - 1);
    EXPECT_EQ(result.get_points().size(), (c.n + 1) * (c.m + 1) * (c.l + 1) - inner);
    // A closed, consistently oriented surface: each directed edge once,
    // and its reverse present.
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> directed;
    for (const Triangle& t : result.get_primitives()) {
      for (std::size_t e = 0; e < 3; ++e) ++directed[{t.vertices[e], t.vertices[(e + 1) % 3]}];
    }
    for (const auto& [edge, count] : directed) {
      EXPECT_EQ(count, 1);
      EXPECT_TRUE(directed.contains({edge.second, edge.first}));
    }
    // Without de-duplication: three points per triangle.
    EXPECT_EQ(hull(block, false, false).get_points().size(), 3 * expected);
    // The TIN keeps every face: four per tetrahedron.
    const std::size_t tetrahedra = block.get_primitives().size();
    EXPECT_EQ(tetrahedra, 6 * c.n * c.m * c.l);
    EXPECT_EQ(into_tin(block).get_primitives().size(), 4 * tetrahedra);
  }
}

TEST(TetraHullTest, HullPropertiesFollowPointsAndTetrahedra) {
  const auto make = [] {
    return tetrahedral({tet(0, 1, 2, 3), tet(1, 2, 3, 4)}, numbered_points(5),
                       {cached_property<std::int64_t>("depth", {0, 10, 20, 30, 40}),
                        cached_property<std::int64_t>("zone", {7, 9}, true)});
  };
  const BufferedTetrahedral mesh = make();

  const BufferedTin bare = hull(mesh, true, false);
  EXPECT_TRUE(bare.get_properties().empty());

  struct Case {
    bool dedup;
    std::size_t points;
  };
  for (const Case c : {Case{true, 5}, Case{false, 18}}) {
    const BufferedTin result = hull(mesh, c.dedup, true);
    ASSERT_EQ(result.get_property_count(), 2U);
    EXPECT_EQ(result.get_properties()[0].raw.name, "depth");
    EXPECT_FALSE(result.get_properties()[0].primitive_aligned);
    EXPECT_TRUE(result.get_properties()[1].primitive_aligned);
    ASSERT_EQ(result.get_points().size(), c.points);
    // Vertex values follow their points, once per vertex.
    Ints expected_depth;
    for (const Point& p : result.get_points()) expected_depth.push_back(static_cast<std::int64_t>(p.x) * 10);
    EXPECT_EQ(cached_values<std::int64_t>(result.get_properties()[0]), expected_depth) << c.dedup;
    EXPECT_EQ(cached_values<std::int64_t>(result.get_properties()[1]), (Ints{7, 7, 7, 9, 9, 9})) << c.dedup;
  }

  // Header: name, origin and attributes from the source, never temporal.
  const BufferedTin result = hull(mesh, true, true);
  EXPECT_EQ(result.get_name(), "solid_hull_surface");
  EXPECT_EQ(result.get_origin(), (Point{1, 2, 3}));
  EXPECT_EQ(result.metadata.attributes, mesh.metadata.attributes);
  EXPECT_TRUE(mesh.get_temporal_z_axis());
  EXPECT_FALSE(result.get_temporal_z_axis());
  // The source is only read.
  EXPECT_EQ(cached_values<std::int64_t>(mesh.get_properties()[0]), (Ints{0, 10, 20, 30, 40}));
}

TEST(TetraHullTest, BrokenInputFailsOrFaults) {
  const auto failed = extract_hull_surface(tetrahedral({tet(0, 1, 2, 9)}, numbered_points(4)), true, false);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Primitive 0 refers to point 9 of 4 points");

  // A vertex property shorter than the points: a fault, never a read past
  // the end; without properties the hull is built.
  const BufferedTetrahedral short_values =
      tetrahedral({tet(0, 1, 2, 3)}, numbered_points(4), {cached_property<std::int64_t>("depth", {0, 10})});
  EXPECT_THROW((void)extract_hull_surface(short_values, true, true), MeshConversionFault);
  EXPECT_TRUE(extract_hull_surface(short_values, true, false).has_value());
  const BufferedTetrahedral short_cells = tetrahedral({tet(0, 1, 2, 3), tet(1, 2, 3, 4)}, numbered_points(5),
                                                      {cached_property<std::int64_t>("zone", {7}, true)});
  EXPECT_THROW((void)extract_hull_surface(short_cells, false, true), MeshConversionFault);
}

TEST(TetraHullTest, IntoTinKeepsPointsAndRepeatsCellValues) {
  BufferedTetrahedral mesh = tetrahedral(
      {tet(0, 1, 2, 3), tet(1, 2, 3, 4)}, numbered_points(5),
      {cached_property<std::int64_t>("zone", {7, 9}, true), cached_property<std::int64_t>("depth", {1, 2})});
  const BufferedTetrahedral copy = mesh;  // shares points and property values
  const Point* point_data = mesh.get_points().data();
  const auto* depth_values = mesh.get_properties()[1].raw.data.get<std::int64_t>().get();

  const BufferedTin tin = into_tin(std::move(mesh));
  EXPECT_EQ(std::vector<Triangle>(tin.get_primitives().begin(), tin.get_primitives().end()),
            (Triangles{tri(2, 1, 0), tri(1, 2, 3), tri(0, 1, 3), tri(2, 0, 3), tri(3, 2, 1), tri(2, 3, 4), tri(1, 2, 4),
                       tri(3, 1, 4)}));
  EXPECT_TRUE(tin.primitives.owned());
  // The point list is the source's own buffer, still shared with the copy.
  EXPECT_EQ(tin.get_points().data(), point_data);
  EXPECT_EQ(copy.get_points().data(), point_data);

  ASSERT_EQ(tin.get_property_count(), 2U);
  EXPECT_TRUE(tin.get_properties()[0].primitive_aligned);
  EXPECT_EQ(cached_values<std::int64_t>(tin.get_properties()[0]), (Ints{7, 7, 7, 7, 9, 9, 9, 9}));
  EXPECT_FALSE(tin.get_properties()[1].primitive_aligned);
  EXPECT_EQ(tin.get_properties()[1].raw.data.get<std::int64_t>().get(), depth_values);
  EXPECT_EQ(cached_values<std::int64_t>(copy.get_properties()[0]), (Ints{7, 9}));

  EXPECT_EQ(tin.get_name(), "solid");
  EXPECT_EQ(tin.get_origin(), (Point{1, 2, 3}));
  EXPECT_TRUE(tin.get_temporal_z_axis());
  EXPECT_EQ(tin.metadata.attributes, copy.metadata.attributes);

  const BufferedTin empty = into_tin(tetrahedral({}, {}));
  EXPECT_TRUE(empty.get_primitives().empty());
}

}  // namespace
}  // namespace qvo::geometry
