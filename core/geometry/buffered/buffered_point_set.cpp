#include "core/geometry/buffered/buffered_point_set.h"

#include "core/geometry/primitives/primitives.h"
#include "core/geometry/primitives/primitives_2d.h"

namespace qvo::geometry {

Outcome<ConcaveHull> BufferedPointSet::get_concave_hull(std::size_t k, std::size_t k_step) const {
  std::vector<Point2> flat;
  flat.reserve(points->size());
  for (const Point& p : *points) flat.push_back(Point2{p.x, p.y});
  return ConcaveHull::compute_concave_hull(std::move(flat), k, k_step);
}

std::string debug_string(const BufferedPointSet& set) {
  return "BufferedPointSet { metadata: " + debug_string(set.metadata) +
         ", points: " + debug_list<Point>(set.get_points()) + " }";
}

}  // namespace qvo::geometry
