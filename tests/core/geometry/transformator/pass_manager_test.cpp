#include "core/geometry/transformator/pass_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/geometry/transformator/transformator.h"

namespace qvo::geometry::transformator {
namespace {

// A batch pass that writes garbage into the first coordinate it is given
// and then fails, as a pass that fails half-way does.
class FailingPass final : public BatchPointTransformator<double> {
 public:
  bool no_op() const override { return false; }
  Outcome<Ok> transform_points(std::span<double> x, std::span<double>, std::span<double>) const override {
    if (!x.empty()) x[0] = -999;
    return unexpected(ErrorReport("pass failed"));
  }
  std::shared_ptr<BatchPointTransformator<double>> get_reverse_transformator() const override {
    return std::make_shared<FailingPass>();
  }
  std::string debug_string() const override { return "FailingPass"; }
};

// A single-point pass that moves every point by (100, 0, 0), logging the
// order in which it saw the points.
class ShiftPass final : public SinglePointTransformator<double> {
 public:
  explicit ShiftPass(std::vector<Point>* seen = nullptr) : seen_(seen) {}
  bool no_op() const override { return false; }
  Outcome<Ok> transform_point(Point& p) const override {
    if (seen_ != nullptr) seen_->push_back(p);
    p.x += 100;
    return Ok{};
  }
  std::shared_ptr<SinglePointTransformator<double>> get_reverse_transformator() const override {
    return std::make_shared<ShiftPass>();
  }
  std::string debug_string() const override { return "ShiftPass"; }

 private:
  std::vector<Point>* seen_;
};

Point apply(const BatchPointTransformator<double>& pass, Point p) {
  std::vector<double> x{p.x}, y{p.y}, z{p.z};
  EXPECT_TRUE(pass.transform_points(x, y, z));
  return {x[0], y[0], z[0]};
}

CustomTransform translation(double dx, double dy, double dz) {
  return CustomTransform::create({0, 0, 0}, {dx, dy, dz}, {1, 1, 1}, Dim::X, Dim::Y, Dim::Z);
}

TEST(CustomTransformTest, MapsPointsAndReversesThem) {
  struct Case {
    const char* name;
    CustomTransform pass;
    Point in;
    Point out;
  };
  const std::vector<Case> cases = {
      {"scale about origin, then translate",
       CustomTransform::create({1, 1, 1}, {10, 0, 0}, {2, 2, 1}, Dim::X, Dim::Y, Dim::Z),
       {2, 2, 2},
       {13, 3, 2}},
      {"y and z exchanged",
       CustomTransform::create({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, Dim::X, Dim::Z, Dim::Y),
       {1, 2, 3},
       {1, 3, 2}},
      {"rotation of axes with scale and shift",
       CustomTransform::create({1, 2, 3}, {4, 5, 6}, {2, 4, 8}, Dim::Z, Dim::X, Dim::Y),
       {3, 4, 5},
       {25, 9, 15}},
      {"default", CustomTransform(), {1.5, -2, 7}, {1.5, -2, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply(c.pass, c.in), c.out);
    EXPECT_EQ(apply(*c.pass.get_reverse_transformator(), c.out), c.in);
  }
}

TEST(CustomTransformTest, ReverseOfSwapsThatAreNoPermutation) {
  const auto pass = CustomTransform::create({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, Dim::X, Dim::X, Dim::Z);
  const auto reverse = std::dynamic_pointer_cast<CustomTransform>(pass.get_reverse_transformator());
  ASSERT_TRUE(reverse);
  EXPECT_EQ(reverse->x_axis_swap, Dim::Y);
  EXPECT_EQ(reverse->y_axis_swap, Dim::Y);
  EXPECT_EQ(reverse->z_axis_swap, Dim::Z);
}

TEST(CustomTransformTest, ZeroScaleReversesToInfiniteFactor) {
  const auto pass = CustomTransform::create({0, 0, 0}, {0, 0, 0}, {0, 1, 1}, Dim::X, Dim::Y, Dim::Z);
  const auto reverse = std::dynamic_pointer_cast<CustomTransform>(pass.get_reverse_transformator());
  ASSERT_TRUE(reverse);
  EXPECT_EQ(reverse->scale.u, std::numeric_limits<double>::infinity());
}

TEST(CustomTransformTest, TransformsOnlyUpToTheShortestArray) {
  std::vector<double> x{1, 2, 3};
  std::vector<double> y{1, 2};
  std::vector<double> z{1, 2, 3, 4, 5};
  ASSERT_TRUE(translation(10, 20, 30).transform_points(x, y, z));
  EXPECT_EQ(x, (std::vector<double>{11, 12, 3}));
  EXPECT_EQ(y, (std::vector<double>{21, 22}));
  EXPECT_EQ(z, (std::vector<double>{31, 32, 3, 4, 5}));
}

TEST(CustomTransformTest, DebugText) {
  EXPECT_EQ(CustomTransform().debug_string(),
            "CustomTransform { origin: Point { x: 0.0, y: 0.0, z: 0.0 }, translate: Vec3 { u: 0.0, v: 0.0, w: 0.0 }, "
            "scale: Vec3 { u: 1.0, v: 1.0, w: 1.0 }, x_axis_swap: X, y_axis_swap: Y, z_axis_swap: Z, "
            "matrix: [[1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]] }");
  EXPECT_EQ(EmptyPass().debug_string(), "EmptyPass");
  EXPECT_FALSE(CustomTransform().no_op());
}

TEST(PassManagerTest, EmptyPassesLeaveBoxesBitForBitAndCustomOnesRecompute) {
  // (0.1 + 0.2) - 0.1 is not 0.2: a recomputed edge shows it.
  const BoundingBox box{{0.1, 0.1, 0.1}, {0.2, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}};
  BoundingBox untouched = box;
  ASSERT_TRUE(PassManager().transform_bounding_box(untouched));
  EXPECT_EQ(untouched, box);

  BoundingBox recomputed = box;
  ASSERT_TRUE(PassManager::new_batch(CustomTransform()).transform_bounding_box(recomputed));
  EXPECT_EQ(recomputed.o, box.o);
  EXPECT_EQ(recomputed.u, (Vec3{(0.1 + 0.2) - 0.1, 0, 0}));
  EXPECT_NE(recomputed.u, box.u);
}

TEST(PassManagerTest, BoxesGoBatchFirstThenSinglePoint) {
  std::vector<Point> seen;
  const PassManager manager(std::make_shared<CustomTransform>(translation(1, 0, 0)),
                            std::make_shared<ShiftPass>(&seen));
  std::vector<BoundingBox> boxes{{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}},
                                 {{5, 5, 5}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
  ASSERT_TRUE(manager.transform_bounding_boxes(boxes));
  // The single-point pass sees the batch results, box after box.
  ASSERT_EQ(seen.size(), 8U);
  EXPECT_EQ(seen[0], (Point{1, 0, 0}));
  EXPECT_EQ(seen[4], (Point{6, 5, 5}));
  EXPECT_EQ(boxes[0], (BoundingBox{{101, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}}));
  EXPECT_EQ(boxes[1], (BoundingBox{{106, 5, 5}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}));
}

TEST(PassManagerTest, PointsGoSinglePointFirstThenBatch) {
  std::vector<Point> seen;
  const PassManager manager(std::make_shared<CustomTransform>(
                                CustomTransform::create({0, 0, 0}, {0, 0, 0}, {2, 1, 1}, Dim::X, Dim::Y, Dim::Z)),
                            std::make_shared<ShiftPass>(&seen));
  std::vector<Point> points{{1, 2, 3}, {4, 5, 6}};
  ASSERT_TRUE(manager.apply_pass_to_points(points));
  EXPECT_EQ(seen, (std::vector<Point>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(points, (std::vector<Point>{{202, 2, 3}, {208, 5, 6}}));

  Point one{0, 0, 0};
  ASSERT_TRUE(manager.transform_single_point(one));
  EXPECT_EQ(one, (Point{200, 0, 0}));
}

TEST(PassManagerTest, FailingBatchKeepsSinglePointResultsOnly) {
  const PassManager manager(std::make_shared<FailingPass>(), std::make_shared<ShiftPass>());
  std::vector<Point> points{{1, 2, 3}};
  auto done = manager.apply_pass_to_points(points);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "pass failed");
  EXPECT_EQ(points[0], (Point{101, 2, 3}));

  // 2-D points are all or nothing.
  std::vector<Point2> flat{{1, 2}, {3, 4}};
  ASSERT_FALSE(manager.apply_pass_to_2d_points(flat));
  EXPECT_EQ(flat, (std::vector<Point2>{{1, 2}, {3, 4}}));
}

TEST(PassManagerTest, TwoDimensionalPointsDropZ) {
  // z takes x: a 2-D point only keeps its new x and y.
  const auto manager =
      PassManager::new_batch(CustomTransform::create({0, 0, 0}, {1, 2, 3}, {1, 1, 1}, Dim::Y, Dim::X, Dim::X));
  std::vector<Point2> flat{{1, 2}, {3, 4}};
  ASSERT_TRUE(manager.apply_pass_to_2d_points(flat));
  EXPECT_EQ(flat, (std::vector<Point2>{{4, 2}, {6, 4}}));
}

TEST(PassManagerTest, RayUnderTranslationKeepsDirection) {
  Ray3 ray{{1, 2, 3}, {0, 0, 1}};
  ASSERT_TRUE(PassManager::new_batch(translation(10, 20, 30)).apply_pass_to_ray(ray));
  EXPECT_EQ(ray, (Ray3{{11, 22, 33}, {0, 0, 1}}));

  Ray3 scaled{{1, 1, 1}, {1, 0, 0}};
  ASSERT_TRUE(PassManager::new_batch(CustomTransform::create({0, 0, 0}, {0, 0, 0}, {3, 1, 1}, Dim::X, Dim::Y, Dim::Z))
                  .apply_pass_to_ray(scaled));
  EXPECT_EQ(scaled, (Ray3{{3, 1, 1}, {3, 0, 0}}));
}

TEST(PassManagerTest, PolygonsAndTheirHeightRange) {
  struct Case {
    const char* name;
    std::vector<Polygon> rings;
    std::vector<Polygon> expected_rings;
    std::pair<double, double> expected_range;
  };
  // New x and new z = old x + 1: the range is taken at the centroid's x.
  const auto manager =
      PassManager::new_batch(CustomTransform::create({0, 0, 0}, {1, 0, 0}, {1, 1, 1}, Dim::X, Dim::Y, Dim::X));
  const std::vector<Case> cases = {
      {"closed ring, centroid of all points (x mean 1.5)",
       {Polygon({{0, 0}, {4, 0}, {2, 2}, {0, 0}})},
       {Polygon({{1, 0}, {5, 0}, {3, 2}, {1, 0}})},
       {2.5, 2.5}},
      {"open ring gets closed",
       {Polygon({{0, 0}, {4, 0}, {2, 2}})},
       {Polygon({{1, 0}, {5, 0}, {3, 2}, {1, 0}})},
       {3, 3}},
      {"no ring points: range at (0, 0)", {Polygon(), Polygon()}, {Polygon(), Polygon()}, {1, 1}},
      {"no rings at all", {}, {}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExtensiblePolygons area(c.rings, std::vector<PolygonType>(c.rings.size(), PolygonType::Outer),
                            std::pair{-5.0, 5.0});
    ASSERT_TRUE(manager.apply_pass_to_polygons(area));
    EXPECT_EQ(area.polygons, c.expected_rings);
    ASSERT_TRUE(area.z_range);
    EXPECT_EQ(*area.z_range, c.expected_range);
    EXPECT_EQ(area.polygon_types.size(), c.rings.size());
  }

  // Without a range, only the rings change; a plain scale of z moves a range.
  ExtensiblePolygons no_range({Polygon({{0, 0}, {1, 0}, {0, 1}, {0, 0}})}, {PolygonType::Outer}, std::nullopt);
  ASSERT_TRUE(manager.apply_pass_to_polygons(no_range));
  EXPECT_FALSE(no_range.z_range);
  ExtensiblePolygons scaled({}, {}, std::pair{-1.0, 2.0});
  ASSERT_TRUE(PassManager::new_batch(CustomTransform::create({0, 0, 0}, {0, 0, 0}, {1, 1, 10}, Dim::X, Dim::Y, Dim::Z))
                  .apply_pass_to_polygons(scaled));
  EXPECT_EQ(*scaled.z_range, (std::pair{-10.0, 20.0}));
}

TEST(PassManagerTest, SplitNodesMoveTheirDestinations) {
  std::vector<FullSplitNode> nodes(2);
  nodes[0].vertex_index = 7;
  nodes[0].destination = {1, 2, 3};
  nodes[0].shifted_cells[3] = true;
  nodes[1].destination = {4, 5, 6};
  std::vector<FullSplitNode> expected = nodes;
  expected[0].destination = {11, 2, 3};
  expected[1].destination = {14, 5, 6};
  ASSERT_TRUE(PassManager::new_batch(translation(10, 0, 0)).transform_split_nodes(nodes));
  EXPECT_EQ(nodes, expected);

  std::vector<FullSplitNode> none;
  EXPECT_TRUE(PassManager(std::make_shared<FailingPass>(), nullptr).transform_split_nodes(none));
}

TEST(PassManagerTest, ReversePassesUndoEachOther) {
  const PassManager manager(std::make_shared<CustomTransform>(
                                CustomTransform::create({1, 2, 3}, {-7, 0.5, 2}, {4, 0.5, 2}, Dim::Y, Dim::Z, Dim::X)),
                            std::make_shared<ShiftPass>());
  const PassManager reverse = manager.get_reverse_passes();
  EXPECT_EQ(reverse.batch_pass()->debug_string().rfind("CustomTransform", 0), 0U);
  EXPECT_EQ(reverse.single_pass()->debug_string(), "ShiftPass");

  const auto empty = PassManager().get_reverse_passes();
  EXPECT_TRUE(empty.batch_pass()->no_op());
  EXPECT_TRUE(empty.single_pass()->no_op());

  std::vector<Point> points{{1, 2, 3}, {-4, 8, 0.25}};
  const auto original = points;
  const auto batch_only = PassManager::new_batch(manager.batch_pass());
  ASSERT_TRUE(batch_only.apply_pass_to_points(points));
  ASSERT_TRUE(batch_only.get_reverse_passes().apply_pass_to_points(points));
  EXPECT_EQ(points, original);
}

}  // namespace
}  // namespace qvo::geometry::transformator
