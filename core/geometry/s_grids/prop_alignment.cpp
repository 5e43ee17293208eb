#include "core/geometry/s_grids/prop_alignment.h"

#include "core/network/wire/grids.pb.h"

namespace qvo::geometry {

std::string_view to_string(PropAlignment alignment) { return alignment == PropAlignment::Cell ? "Cell" : "Point"; }

wire::SGridPropAlignment to_wire(PropAlignment alignment) {
  return alignment == PropAlignment::Cell ? wire::CellAligned : wire::PointAligned;
}

std::optional<PropAlignment> prop_alignment_from_wire(int wire_value) {
  switch (wire_value) {
    case wire::PointAligned: return PropAlignment::Point;
    case wire::CellAligned: return PropAlignment::Cell;
    default: return std::nullopt;
  }
}

}  // namespace qvo::geometry
