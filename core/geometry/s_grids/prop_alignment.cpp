#include "core/geometry/s_grids/prop_alignment.h"

namespace qvo::geometry {

std::string_view to_string(PropAlignment alignment) { return alignment == PropAlignment::Cell ? "Cell" : "Point"; }

}  // namespace qvo::geometry
