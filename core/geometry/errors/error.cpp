#include "core/geometry/errors/error.h"

#include <string>

#include <fmt/format.h>

#include "core/base/debug_text.h"

namespace qvo::geometry {
namespace {

template <class T, std::size_t N, class F>
std::string debug_list(const std::array<T, N>& items, F&& one) {
  std::string out = "[";
  for (std::size_t i = 0; i < N; ++i) {
    if (i != 0) out += ", ";
    out += one(items[i]);
  }
  out += ']';
  return out;
}

std::string debug_points(const std::array<Point, 3>& points) {
  return debug_list(points, [](const Point& p) { return geometry::debug_string(p); });
}

// One row per alternative: its name, its message and its fields' debug
// form (empty for unit alternatives).
struct Describe {
  std::string name;
  std::string text;
  std::string fields;
};

struct Describer {
  Describe operator()(const Error::PropertyTypeMismatch&) const {
    return {"PropertyTypeMismatch", "Mismatch between property type and values", {}};
  }
  Describe operator()(const Error::StreamExhausted&) const {
    return {"StreamExhausted", "Try to pull an already exhausted stream again", {}};
  }
  Describe operator()(const Error::NotEnoughPointsForConcaveHull&) const {
    return {"NotEnoughPointsForConcaveHull", "Cannot calculate the concave hull for less than 3 vertices", {}};
  }
  Describe operator()(const Error::PropertyNotFound&) const {
    return {"PropertyNotFound", "Desired property was not found", {}};
  }
  Describe operator()(const Error::NamedPropertyNotFound& e) const {
    return {"NamedPropertyNotFound", "Property by the name of \"" + e.name + "\" not found.",
            "name: " + debug_quote(e.name)};
  }
  Describe operator()(const Error::BrokenConcaveHull&) const {
    return {"BrokenConcaveHull", "Was not able to calculate the geometry hull of this object.", {}};
  }
  Describe operator()(const Error::NoPartsForCollection& e) const {
    return {"NoPartsForCollection",
            fmt::format("At least one tile is required to create the collection from parts for geometry \"{} ({})\".",
                        e.feature_name, e.feature_id),
            fmt::format("feature_name: {}, feature_id: {}", debug_quote(e.feature_name), e.feature_id)};
  }
  Describe operator()(const Error::EmptyCollection&) const {
    return {"EmptyCollection", "The collection is empty.", {}};
  }
  Describe operator()(const Error::InvalidRegionFlags&) const {
    return {"InvalidRegionFlags", "Voxet Region Flags data is corrupt.", {}};
  }
  Describe operator()(const Error::InvalidGridOrientation& e) const {
    return {"InvalidGridOrientation", "Parallel vectors are not valid to describe a Grid.",
            "axis: " + debug_list(e.axis, [](const Vec3& v) { return geometry::debug_string(v); })};
  }
  Describe operator()(const Error::InvalidSGrid& e) const {
    return {"InvalidSGrid", "Invalid SGrid: " + e.msg, "msg: " + debug_quote(e.msg)};
  }
  Describe operator()(const Error::InvalidSGridPropertyOutputType&) const {
    return {"InvalidSGridPropertyOutputType",
            "It is currently not possible to create this output for point-based properties.",
            {}};
  }
  Describe operator()(const Error::InvalidElevationGrid& e) const {
    return {"InvalidElevationGrid", "Voxet is not a valid elevation grid (" + e.msg + ")",
            "msg: " + debug_quote(e.msg)};
  }
  Describe operator()(const Error::InvalidHex& e) const {
    return {"InvalidHex", "Invalid hex code: " + e.hex, "hex: " + debug_quote(e.hex)};
  }
  Describe operator()(const Error::InvalidGeologicalProfile& e) const {
    return {"InvalidGeologicalProfile", fmt::format("Invalid geological profile line {}: {}", e.line_idx, e.msg),
            fmt::format("line_idx: {}, msg: {}", e.line_idx, debug_quote(e.msg))};
  }
  Describe operator()(const Error::NormalizedZeroNormal&) const {
    return {"NormalizedZeroNormal",
            "Tried to normalize a zero normal. This might indicate that a geometry contains alternating normals",
            {}};
  }
  Describe operator()(const Error::DegeneratedTriangle& e) const {
    return {
        "DegeneratedTriangle",
        "Encountered a degenerated triangle: " + geometry::debug_string(e.broken) + "\n\t " + debug_points(e.vertices),
        "broken: " + geometry::debug_string(e.broken) + ", vertices: " + debug_points(e.vertices)};
  }
};

}  // namespace

std::string Error::text() const { return std::visit(Describer{}, alternative()).text; }

std::string Error::debug_string() const {
  const Describe d = std::visit(Describer{}, alternative());
  return debug_record(d.name, d.fields);
}

const Error* error_of(const ErrorReport& report) { return report.root_error<Error>(); }

}  // namespace qvo::geometry
