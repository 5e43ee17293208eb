#include "core/geometry/transformator/apply_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/base/gdal_setup.h"
#include "core/geometry/buffered/buffered_collection.h"
#include "core/geometry/buffered/buffered_factory.h"
#include "core/geometry/transformator/srs.h"
#include "core/geometry/transformator/transformator.h"

namespace qvo::geometry::transformator {
namespace {

// The payload of a geometry known to be of kind K.
template <GeometryKind K, class G>
const auto& payload(const G& geometry) {
  const auto* found = geometry.template get_if<K>();
  if (found == nullptr) throw std::logic_error("the geometry is of another kind");
  return *found;
}

using Geometry = BufferedReadableGeometry;

GeometryHeader header(std::string name) { return GeometryHeader{std::move(name), {}, {}, false}; }

template <class T>
T made(Outcome<T> outcome) {
  if (!outcome) throw std::runtime_error(outcome.error().message());
  return std::move(*outcome);
}

BufferedPointSet point_set(const std::vector<Point>& points) {
  auto set = made(BufferedFactory{}.create_pointset(header("points"), {}));
  for (const Point& p : points) set.add_point(p);
  return set;
}

BufferedTin tin(const std::vector<Point>& points) {
  auto mesh = made(BufferedFactory{}.create_tin(header("tin"), {}));
  for (const Point& p : points) mesh.add_point(p);
  for (std::uint64_t i = 0; i + 2 < points.size(); ++i) mesh.add_primitive(Triangle{{i, i + 1, i + 2}});
  return mesh;
}

const GridOrientation kUnitAxes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

BufferedVoxet voxet(const GridBound& bound, const GridOrientation& orientation, const Point& origin) {
  GeometryHeader h = header("voxet");
  h.origin = origin;
  return made(BufferedFactory{}.create_voxet(std::move(h), bound, orientation, {}, std::nullopt, std::nullopt));
}

// A 2 x 2 x 2 node S-grid with its nodes at `corner` + (i, j, k) * step and
// one split node of vertex 1 at `split`.
BufferedSGrid sgrid(const Point& corner, double step, const Point& split) {
  auto grid = made(BufferedFactory{}.create_sgrid(header("sgrid"), GridBound{{0, 0, 0}, {2, 2, 2}}, {}, std::nullopt,
                                                  false, {}, PropAlignment::Point));
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) grid.add_point(Point{corner.x + i * step, corner.y + j * step, corner.z + k * step});
    }
  }
  if (!grid.add_split_node(FullSplitNode{1, split, {false, true}})) throw std::runtime_error("split node refused");
  return grid;
}

CustomTransform scaling(double sx, double sy, double sz) {
  return CustomTransform::create({0, 0, 0}, {0, 0, 0}, {sx, sy, sz}, Dim::X, Dim::Y, Dim::Z);
}
CustomTransform translation(double dx, double dy, double dz) {
  return CustomTransform::create({0, 0, 0}, {dx, dy, dz}, {1, 1, 1}, Dim::X, Dim::Y, Dim::Z);
}

// Adds 1 to every x, but fails (writing nothing) on a batch holding a point
// with a negative x or, with `max_batch`, on a batch longer than that.
class PickyPass final : public BatchPointTransformator<double> {
 public:
  explicit PickyPass(std::size_t max_batch = SIZE_MAX) : max_batch_(max_batch) {}
  bool no_op() const override { return false; }
  Outcome<Ok> transform_points(std::span<double> x, std::span<double>, std::span<double>) const override {
    if (x.size() > max_batch_) return unexpected(ErrorReport("batch too long"));
    for (const double v : x) {
      if (v < 0) return unexpected(ErrorReport("negative x"));
    }
    for (double& v : x) v += 1;
    return Ok{};
  }
  std::shared_ptr<BatchPointTransformator<double>> get_reverse_transformator() const override {
    return std::make_shared<PickyPass>(max_batch_);
  }
  std::string debug_string() const override { return "PickyPass"; }

 private:
  std::size_t max_batch_;
};

void expect_near(const Point& actual, const Point& expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(ApplyToBufferedVoxetTest, AxesAreTheTransformedEdgesOverTheExtents) {
  struct Case {
    std::string name;
    CustomTransform pass;
    Point origin;
    GridOrientation axes;
  };
  // Bound i 1..5 (extent 4), j 0..2, k 0..3; origin (10, 20, 30).
  const std::vector<Case> cases = {
      // Edge along i: (4, 0, 0) -> (8, 0, 0), so u = (2, 0, 0).
      {"x doubled", scaling(2, 1, 1), {20, 20, 30}, {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"translated", translation(5, -5, 1), {15, 15, 31}, kUnitAxes},
      {"y and z exchanged",
       CustomTransform::create({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, Dim::X, Dim::Z, Dim::Y),
       {10, 30, 20},
       {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
  };
  for (const Case& c : cases) {
    BufferedVoxet grid = voxet(GridBound{{1, 0, 0}, {5, 2, 3}}, kUnitAxes, {10, 20, 30});
    ASSERT_TRUE(apply_to_buffered_voxet(PassManager::new_batch(c.pass), grid)) << c.name;
    EXPECT_EQ(grid.metadata.origin, c.origin) << c.name;
    EXPECT_EQ(grid.orientation, c.axes) << c.name;
    EXPECT_EQ(grid.bounds, (GridBound{{1, 0, 0}, {5, 2, 3}})) << c.name;
  }
}

// Without extent along an axis, the axis is measured over one step: it maps
// as the pass maps that vector, never as 0/0.
TEST(ApplyToBufferedVoxetTest, AnAxisWithoutExtentFollowsThePassOverOneStep) {
  struct Case {
    std::string name;
    GridBound bound;
    CustomTransform pass;
    GridOrientation axes;
  };
  const GridOrientation slanted{{0.5, 0.5, 0}, {0, 2, 0}, {0, 0, 3}};
  const std::vector<Case> cases = {
      {"no extent along j, scaled", {{0, 0, 0}, {4, 0, 1}}, scaling(2, 3, 4), {{1, 1.5, 0}, {0, 6, 0}, {0, 0, 12}}},
      {"no extent at all, scaled", {{7, 7, 7}, {7, 7, 7}}, scaling(2, 3, 4), {{1, 1.5, 0}, {0, 6, 0}, {0, 0, 12}}},
      {"no extent along k, translated", {{0, 0, 3}, {2, 2, 3}}, translation(100, 200, 300), slanted},
  };
  for (const Case& c : cases) {
    BufferedVoxet grid = voxet(c.bound, slanted, {1, 1, 1});
    ASSERT_TRUE(apply_to_buffered_voxet(PassManager::new_batch(c.pass), grid)) << c.name;
    EXPECT_EQ(grid.orientation, c.axes) << c.name << ": " << debug_string(grid.orientation);
  }
}

// The box of an elevation grid takes its height from the values: the third
// axis becomes the transformed height range; the values themselves stay. A
// flat grid has no range to measure and follows the pass over one step.
TEST(ApplyToBufferedVoxetTest, AnElevationGridMeasuresItsThirdAxisOverTheValues) {
  struct Case {
    std::string name;
    std::vector<double> values;
    Vec3 w;
  };
  const std::vector<Case> cases = {
      {"values 1 to 4", {1, 4, 2, 3}, {0, 0, 6}},
      {"flat", {2, 2, 2, 2}, {0, 0, 2}},
  };
  for (const Case& c : cases) {
    BufferedFactory::Elevation values;
    for (const double z : c.values) values.push(z);
    GeometryHeader h = header("surface");
    h.origin = {0, 0, 10};
    BufferedVoxet grid = made(BufferedFactory{}.create_voxet(std::move(h), GridBound{{0, 0, 0}, {2, 2, 1}}, kUnitAxes,
                                                             {}, std::nullopt, std::move(values)));
    ASSERT_TRUE(apply_to_buffered_voxet(PassManager::new_batch(scaling(1, 1, 2)), grid)) << c.name;
    EXPECT_EQ(grid.metadata.origin, (Point{0, 0, 20})) << c.name;
    EXPECT_EQ(grid.orientation, (GridOrientation{{1, 0, 0}, {0, 1, 0}, c.w})) << c.name;
    ASSERT_TRUE(grid.elevation.has_value());
    EXPECT_EQ(grid.elevation->owned_value_at(1), std::optional<double>(c.values[1])) << c.name;
  }
}

TEST(ApplyToBufferedVoxetTest, AFailingBoxKeepsTheNewOriginAndTheOldAxes) {
  // The origin goes through alone (one point), the box's four corners in one
  // batch, which this pass refuses.
  BufferedVoxet grid = voxet(GridBound{{0, 0, 0}, {2, 2, 2}}, kUnitAxes, {1, 2, 3});
  const auto done = apply_to_buffered_voxet(PassManager::new_batch(PickyPass(1)), grid);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "batch too long");
  EXPECT_EQ(grid.metadata.origin, (Point{2, 2, 3}));
  EXPECT_EQ(grid.orientation, kUnitAxes);
}

TEST(ApplyPassToBufferedGeometryTest, EmptyPassesTouchNothing) {
  // 0.1 * 3 / 3 is not 0.1: recomputing the axes would change them.
  const GridOrientation tenth{{0.1, 0, 0}, {0, 0.1, 0}, {0, 0, 0.1}};
  Geometry grid = Geometry::make<GeometryKind::Voxet>(voxet(GridBound{{0, 0, 0}, {3, 3, 3}}, tenth, {0.3, 0, 0}));
  Geometry mesh = Geometry::make<GeometryKind::Tin>(tin({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  const Geometry mesh_copy = mesh;
  const PassManager empty;
  ASSERT_TRUE(apply_pass_to_buffered_geometry(empty, grid));
  ASSERT_TRUE(apply_pass_to_buffered_geometry(empty, mesh));
  EXPECT_EQ(payload<GeometryKind::Voxet>(grid).orientation, tenth);
  EXPECT_EQ(payload<GeometryKind::Voxet>(grid).metadata.origin, (Point{0.3, 0, 0}));
  // Still shared: nothing was copied for a pass that changes nothing.
  EXPECT_EQ(payload<GeometryKind::Tin>(mesh).points.get(), payload<GeometryKind::Tin>(mesh_copy).points.get());
}

// Every kind moves: the box of each geometry is shifted by the translation.
TEST(ApplyPassToBufferedGeometryTest, EveryKindMoves) {
  const std::vector<Point> points = {{1, 2, 3}, {4, 6, 8}, {0, 1, -1}};
  auto line_set = [&] {
    auto lines = made(BufferedFactory{}.create_multi_line(header("lines"), {}));
    for (const Point& p : points) lines.add_point(p);
    lines.add_primitive(LineSegment{{0, 1}});
    return lines;
  };
  auto tetrahedra = [&] {
    auto mesh = made(BufferedFactory{}.create_tetrahedral(header("tets"), {}));
    for (const Point& p : points) mesh.add_point(p);
    mesh.add_point({9, 9, 9});
    mesh.add_primitive(Tetrahedron{{0, 1, 2, 3}});
    return mesh;
  };
  auto grid = [] { return voxet(GridBound{{0, 0, 0}, {2, 3, 4}}, kUnitAxes, {5, 5, 5}); };
  auto elevation_grid = [] {
    BufferedFactory::Elevation values;
    for (const double z : {1.0, 4.0, 2.0, 3.0}) values.push(z);
    GeometryHeader h = header("surface");
    return made(BufferedFactory{}.create_voxet(std::move(h), GridBound{{0, 0, 0}, {2, 2, 1}}, kUnitAxes, {},
                                               std::nullopt, std::move(values)));
  };
  auto subdivided = [&](GeometryKind kind) {
    ReadableSubdividedGeometry<BufferedFamily> collection;
    collection.parts.push_back(Geometry::make<GeometryKind::PointSet>(point_set(points)));
    collection.parts.push_back(Geometry::make<GeometryKind::Voxet>(grid()));
    return Geometry(kind, Geometry::Payloads(std::in_place_index<kSubdividedSlot>, std::move(collection)));
  };
  std::vector<Geometry> geometries;
  geometries.push_back(Geometry::make<GeometryKind::PointSet>(point_set(points)));
  geometries.push_back(Geometry::make<GeometryKind::Tin>(tin(points)));
  geometries.push_back(Geometry::make<GeometryKind::MultiLine>(line_set()));
  geometries.push_back(Geometry::make<GeometryKind::Tetrahedral>(tetrahedra()));
  geometries.push_back(Geometry::make<GeometryKind::Voxet>(grid()));
  geometries.push_back(Geometry::make<GeometryKind::SGrid>(sgrid({1, 1, 1}, 2, {7, 7, 7})));
  geometries.push_back(Geometry::make<GeometryKind::ElevationGrid>(elevation_grid()));
  geometries.push_back(Geometry::make<GeometryKind::Segy2D>(line_set()));
  geometries.push_back(Geometry::make<GeometryKind::Segy3D>(grid()));
  geometries.push_back(subdivided(GeometryKind::Profile));
  geometries.push_back(subdivided(GeometryKind::SubdividedGeometry));
  ASSERT_EQ(geometries.size(), kGeometryKindCount);

  const PassManager shift = PassManager::new_batch(translation(10, -20, 0));
  for (Geometry& geometry : geometries) {
    const std::string kind(to_string(geometry.kind()));
    const BoundingBox before = geometry.get_bounding_box();
    ASSERT_TRUE(apply_pass_to_buffered_geometry(shift, geometry)) << kind;
    const BoundingBox after = geometry.get_bounding_box();
    EXPECT_EQ(after.o, (Point{before.o.x + 10, before.o.y - 20, before.o.z})) << kind;
    EXPECT_EQ(after.u, before.u) << kind;
    EXPECT_EQ(after.v, before.v) << kind;
    EXPECT_EQ(after.w, before.w) << kind;
  }
  // The split node moved with the nodes.
  EXPECT_EQ(payload<GeometryKind::SGrid>(geometries[5]).split_nodes.nodes().at(0).destination, (Point{17, -13, 7}));
}

// Copy on write: a copy made before the pass keeps the old coordinates in
// the old buffers; a geometry alone with its buffers is changed in place.
TEST(ApplyPassToBufferedGeometryTest, CopiesMadeBeforeThePassKeepTheirPoints) {
  const std::vector<Point> start = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const PassManager shift = PassManager::new_batch(translation(1, 0, 0));

  Geometry mesh = Geometry::make<GeometryKind::Tin>(tin(start));
  const Point* alone = payload<GeometryKind::Tin>(mesh).points->data();
  ASSERT_TRUE(apply_pass_to_buffered_geometry(shift, mesh));
  EXPECT_EQ(payload<GeometryKind::Tin>(mesh).points->data(), alone) << "an unshared buffer is written in place";

  const Geometry mesh_copy = mesh;
  const auto* primitives = payload<GeometryKind::Tin>(mesh).primitives.get();
  ASSERT_TRUE(apply_pass_to_buffered_geometry(shift, mesh));
  const BufferedTin& moved = payload<GeometryKind::Tin>(mesh);
  const BufferedTin& kept = payload<GeometryKind::Tin>(mesh_copy);
  EXPECT_EQ(kept.points->data(), alone);
  EXPECT_NE(moved.points->data(), alone);
  EXPECT_EQ(kept.get_points()[0], (Point{2, 2, 3}));
  EXPECT_EQ(moved.get_points()[0], (Point{3, 2, 3}));
  EXPECT_EQ(moved.primitives.get(), primitives) << "the primitives stay shared";

  Geometry grid = Geometry::make<GeometryKind::SGrid>(sgrid({0, 0, 0}, 1, {5, 5, 5}));
  const Geometry grid_copy = grid;
  ASSERT_TRUE(apply_pass_to_buffered_geometry(shift, grid));
  const BufferedSGrid& moved_grid = payload<GeometryKind::SGrid>(grid);
  const BufferedSGrid& kept_grid = payload<GeometryKind::SGrid>(grid_copy);
  EXPECT_NE(moved_grid.points->data(), kept_grid.points->data());
  EXPECT_EQ(kept_grid.points->at(7), (Point{1, 1, 1}));
  EXPECT_EQ(moved_grid.points->at(7), (Point{2, 1, 1}));
  EXPECT_NE(moved_grid.split_nodes.nodes().data(), kept_grid.split_nodes.nodes().data());
  EXPECT_EQ(kept_grid.split_nodes.nodes()[0].destination, (Point{5, 5, 5}));
  EXPECT_EQ(moved_grid.split_nodes.nodes()[0].destination, (Point{6, 5, 5}));

  Geometry set = Geometry::make<GeometryKind::PointSet>(point_set(start));
  const auto stream = payload<GeometryKind::PointSet>(set).point_stream();
  ASSERT_TRUE(apply_pass_to_buffered_geometry(shift, set));
  EXPECT_EQ(stream.snapshot()[0], (Point{1, 2, 3}));
  EXPECT_EQ(payload<GeometryKind::PointSet>(set).get_points()[0], (Point{2, 2, 3}));
}

// A collection (still being written) whose second part fails: the first
// part keeps its new points, the failing part and the rest are unchanged.
TEST(ApplyPassToBufferedGeometryTest, TheFirstFailingPartEndsTheWalk) {
  BufferedCollection collection = made(BufferedFactory{}.create_empty_collection(header("parts"), {}));
  const std::vector<std::vector<Point>> parts = {{{1, 0, 0}, {2, 0, 0}}, {{3, 0, 0}, {-1, 0, 0}}, {{5, 0, 0}}};
  for (const auto& points : parts) {
    BufferedPointSet* part = made(create_pointset(collection, {}, BufferedCollectionProperty::inherit()));
    for (const Point& p : points) part->add_point(p);
  }
  auto geometry = BufferedWriteableGeometry::make<GeometryKind::SubdividedGeometry>(std::move(collection));

  const auto done = apply_pass_to_buffered_geometry(PassManager::new_batch(PickyPass()), geometry);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "negative x");
  const auto& written = geometry.subdivided()->parts;
  EXPECT_EQ(payload<GeometryKind::PointSet>(written[0]).get_points()[1], (Point{3, 0, 0}));
  EXPECT_EQ(payload<GeometryKind::PointSet>(written[1]).get_points()[0], (Point{3, 0, 0}));
  EXPECT_EQ(payload<GeometryKind::PointSet>(written[2]).get_points()[0], (Point{5, 0, 0}));
}

class GdalRoundTripTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto result = ::qvo::helper::gdal_helper::setup_gdal(std::nullopt, std::nullopt,
                                                         ::qvo::helper::gdal_helper::test_gdal_path().string());
    ASSERT_TRUE(result) << result.error().message();
  }

  static PassManager wgs84_to_web_mercator() {
    Srs source;
    source.code_type = "EPSG";
    source.code_name = "4326";
    Srs target = source;
    target.code_name = "3857";
    return PassManager::new_batch(made(GdalTransformation::create(source, target, false)));
  }
};

// A point set, a triangle mesh and an S-grid with a split node reprojected
// from longitude / latitude into web Mercator metres and back.
TEST_F(GdalRoundTripTest, PointSetMeshAndSGridComeBack) {
  const std::vector<Point> start = {{5, 45, 100}, {5.5, 45.25, 0}, {6, 46, -50}, {-70.25, -33.5, 12}};
  std::vector<Geometry> geometries;
  geometries.push_back(Geometry::make<GeometryKind::PointSet>(point_set(start)));
  geometries.push_back(Geometry::make<GeometryKind::Tin>(tin(start)));
  geometries.push_back(Geometry::make<GeometryKind::SGrid>(sgrid({5, 45, 0}, 0.5, {5.25, 45.125, 1})));
  const std::vector<Geometry> originals = geometries;

  const PassManager forward = wgs84_to_web_mercator();
  const PassManager back = forward.get_reverse_passes();
  // Longitude 5 is 5/180 of half the equator of the sphere of radius
  // 6378137 m; heights do not change.
  const double x_of_5 = 6378137.0 * M_PI * 5.0 / 180.0;
  for (Geometry& geometry : geometries) {
    const std::string kind(to_string(geometry.kind()));
    ASSERT_TRUE(apply_pass_to_buffered_geometry(forward, geometry)) << kind;
    const BoundingBox box = geometry.get_bounding_box();
    EXPECT_GT(std::abs(box.o.y), 1e6) << kind << ": in metres now";
    if (geometry.kind() == GeometryKind::SGrid) {
      const BufferedSGrid& grid = payload<GeometryKind::SGrid>(geometry);
      EXPECT_NEAR(grid.points->at(0).x, x_of_5, 1e-6);
      EXPECT_NEAR(grid.split_nodes.nodes()[0].destination.x, 6378137.0 * M_PI * 5.25 / 180.0, 1e-6);
    }
    ASSERT_TRUE(apply_pass_to_buffered_geometry(back, geometry)) << kind;
  }

  auto points_of = [](const Geometry& g) -> std::span<const Point> {
    if (const auto* set = g.get_if<GeometryKind::PointSet>()) return set->get_points();
    if (const auto* mesh = g.get_if<GeometryKind::Tin>()) return mesh->get_points();
    return *payload<GeometryKind::SGrid>(g).points;
  };
  for (std::size_t n = 0; n < geometries.size(); ++n) {
    const std::string kind(to_string(geometries[n].kind()));
    const auto now = points_of(geometries[n]);
    const auto was = points_of(originals[n]);
    ASSERT_EQ(now.size(), was.size()) << kind;
    for (std::size_t i = 0; i < now.size(); ++i) {
      expect_near(now[i], was[i], 1e-9, kind + " point " + std::to_string(i));
    }
  }
  const auto& split = payload<GeometryKind::SGrid>(geometries[2]).split_nodes.nodes()[0];
  expect_near(split.destination, {5.25, 45.125, 1}, 1e-9, "split node");
  EXPECT_EQ(split.vertex_index, 1u);
  EXPECT_EQ(*payload<GeometryKind::Tin>(geometries[1]).primitives,
            *payload<GeometryKind::Tin>(originals[1]).primitives);
}

}  // namespace
}  // namespace qvo::geometry::transformator
