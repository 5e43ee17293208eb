#include "core/geometry/transformator/pass_manager.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace qvo::geometry::transformator {
namespace {

Point operator_add(const Point& p, const Vec3& v) { return {p.x + v.u, p.y + v.v, p.z + v.w}; }
Vec3 operator_sub(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The corner and the far ends of the three edges from it.
std::array<Point, 4> box_points(const BoundingBox& box) {
  return {box.o, operator_add(box.o, box.u), operator_add(box.o, box.v), operator_add(box.o, box.w)};
}

BoundingBox box_from_points(const Point* p) {
  return {p[0], operator_sub(p[1], p[0]), operator_sub(p[2], p[0]), operator_sub(p[3], p[0])};
}

}  // namespace

PassManager::PassManager() : PassManager(nullptr, nullptr) {}

PassManager::PassManager(BatchPass batch, SinglePass single)
    : batch_(batch ? std::move(batch) : std::make_shared<EmptyPass>()),
      single_(single ? std::move(single) : std::make_shared<EmptyPass>()) {}

PassManager PassManager::get_reverse_passes() const {
  return PassManager(batch_->get_reverse_transformator(), single_->get_reverse_transformator());
}

Outcome<Ok> PassManager::single_on_points(std::span<Point> points) const {
  // A no-op pass changes nothing: the calls are skipped.
  if (single_->no_op()) return Ok{};
  for (Point& p : points) {
    if (auto done = single_->transform_point(p); !done) return done;
  }
  return Ok{};
}

Outcome<Ok> PassManager::batch_on_points(std::span<Point> points) const {
  if (batch_->no_op()) return Ok{};
  const std::size_t n = points.size();
  // One block for the three arrays, left uninitialised: every slot is
  // written by the gathering loop (the block equals the points' own size).
  const auto block = std::make_unique_for_overwrite<double[]>(3 * n);
  const std::span<double> x(block.get(), n);
  const std::span<double> y(block.get() + n, n);
  const std::span<double> z(block.get() + 2 * n, n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = points[i].x;
    y[i] = points[i].y;
    z[i] = points[i].z;
  }
  if (auto done = batch_->transform_points(x, y, z); !done) return done;
  for (std::size_t i = 0; i < n; ++i) points[i] = {x[i], y[i], z[i]};
  return Ok{};
}

Outcome<Ok> PassManager::transform_single_point(Point& point) const {
  return apply_pass_to_points(std::span<Point>(&point, 1));
}

Outcome<Ok> PassManager::apply_pass_to_points(std::span<Point> points) const {
  if (auto done = single_on_points(points); !done) return done;
  return batch_on_points(points);
}

Outcome<Ok> PassManager::apply_pass_to_2d_points(std::span<Point2> points) const {
  std::vector<Point> lifted;
  lifted.reserve(points.size());
  for (const Point2& p : points) lifted.push_back({p.x, p.y, 0});
  if (auto done = apply_pass_to_points(lifted); !done) return done;
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = {lifted[i].x, lifted[i].y};
  return Ok{};
}

Outcome<Ok> PassManager::apply_pass_to_polygons(ExtensiblePolygons& polygons) const {
  double sum_x = 0;
  double sum_y = 0;
  std::size_t count = 0;
  std::vector<Point> ring;
  for (Polygon& polygon : polygons.polygons) {
    ring.clear();
    ring.reserve(polygon.points.size());
    for (const Point2& p : polygon.points) {
      ring.push_back({p.x, p.y, 0});
      sum_x += p.x;
      sum_y += p.y;
      ++count;
    }
    if (auto done = apply_pass_to_points(ring); !done) return done;
    std::vector<Point2> moved;
    moved.reserve(ring.size());
    for (const Point& p : ring) moved.push_back({p.x, p.y});
    polygon = Polygon::create(std::move(moved));
  }
  if (polygons.z_range) {
    // Without ring points there is no mean position: the range is taken at
    // (0, 0) rather than at 0/0.
    const double cx = count > 0 ? sum_x / static_cast<double>(count) : 0.0;
    const double cy = count > 0 ? sum_y / static_cast<double>(count) : 0.0;
    std::array<Point, 2> ends{Point{cx, cy, polygons.z_range->first}, Point{cx, cy, polygons.z_range->second}};
    if (auto done = apply_pass_to_points(ends); !done) return done;
    polygons.z_range = std::pair{ends[0].z, ends[1].z};
  }
  return Ok{};
}

Outcome<Ok> PassManager::apply_pass_to_ray(Ray3& ray) const {
  Point p0 = ray.origin;
  Point p1 = operator_add(ray.origin, ray.direction);
  if (auto done = transform_single_point(p0); !done) return done;
  if (auto done = transform_single_point(p1); !done) return done;
  ray.origin = p0;
  ray.direction = operator_sub(p1, p0);
  return Ok{};
}

Outcome<Ok> PassManager::transform_bounding_box(BoundingBox& box) const {
  return transform_bounding_boxes(std::span<BoundingBox>(&box, 1));
}

Outcome<Ok> PassManager::transform_bounding_boxes(std::span<BoundingBox> boxes) const {
  if (batch_->no_op() && single_->no_op()) return Ok{};
  std::vector<Point> points;
  points.reserve(boxes.size() * 4);
  for (const BoundingBox& box : boxes) {
    for (const Point& p : box_points(box)) points.push_back(p);
  }
  // Here the batch pass goes first, then the single-point pass.
  if (auto done = batch_on_points(points); !done) return done;
  if (auto done = single_on_points(points); !done) return done;
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = box_from_points(&points[4 * i]);
  return Ok{};
}

Outcome<Ok> PassManager::transform_split_nodes(std::span<FullSplitNode> nodes) const {
  if (nodes.empty()) return Ok{};
  if (!single_->no_op()) {
    for (FullSplitNode& node : nodes) {
      if (auto done = single_->transform_point(node.destination); !done) return done;
    }
  }
  std::vector<Point> positions;
  positions.reserve(nodes.size());
  for (const FullSplitNode& node : nodes) positions.push_back(node.destination);
  if (auto done = batch_on_points(positions); !done) return done;
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i].destination = positions[i];
  return Ok{};
}

}  // namespace qvo::geometry::transformator
