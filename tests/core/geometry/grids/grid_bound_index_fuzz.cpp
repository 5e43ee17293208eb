// Grid bounds come from files and server answers: arbitrary corners must
// never make the index maths overflow, and a grid point and its index must
// map onto each other.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/geometry/grids/grid_bound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int64_t words[9] = {};
  std::memcpy(words, data, size < sizeof(words) ? size : sizeof(words));
  const qvo::geometry::GridBound bound{{words[0], words[1], words[2]}, {words[3], words[4], words[5]}};
  const qvo::geometry::PointI64 point{words[6], words[7], words[8]};
  (void)bound.get_cellcount();
  if (const auto index = bound.gridpoint_to_index(point)) {
    const auto back = bound.index_to_gridpoint(*index);
    if (!back || !(*back == point)) std::abort();
  }
  const auto n = static_cast<std::uint64_t>(words[6]);
  if (const auto p = bound.index_to_gridpoint(n)) {
    // A bound with lower above upper holds no point, but still numbers them.
    if (bound.contains(*p) && bound.gridpoint_to_index(*p) != n) std::abort();
  }
  return 0;
}
