// The geometry model's error: seventeen alternatives with fixed messages.
// Every fallible operation of the model returns its result or an error
// report (ErrorReport) that may carry one of these at its root;
// callers that react to a particular failure look for the alternative.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/base/error_report.h"
#include "core/base/variant_error.h"
#include "core/geometry/primitives/primitives.h"

namespace qvo::geometry {

struct ErrorAlternatives {
  struct PropertyTypeMismatch {
    bool operator==(const PropertyTypeMismatch&) const = default;
  };
  struct StreamExhausted {
    bool operator==(const StreamExhausted&) const = default;
  };
  struct NotEnoughPointsForConcaveHull {
    bool operator==(const NotEnoughPointsForConcaveHull&) const = default;
  };
  struct PropertyNotFound {
    bool operator==(const PropertyNotFound&) const = default;
  };
  struct NamedPropertyNotFound {
    std::string name;
    bool operator==(const NamedPropertyNotFound&) const = default;
  };
  struct BrokenConcaveHull {
    bool operator==(const BrokenConcaveHull&) const = default;
  };
  struct NoPartsForCollection {
    std::string feature_name;
    std::int64_t feature_id = 0;
    bool operator==(const NoPartsForCollection&) const = default;
  };
  struct EmptyCollection {
    bool operator==(const EmptyCollection&) const = default;
  };
  struct InvalidRegionFlags {
    bool operator==(const InvalidRegionFlags&) const = default;
  };
  // The three axis vectors that were rejected.
  struct InvalidGridOrientation {
    std::array<Vec3, 3> axis{};
    bool operator==(const InvalidGridOrientation&) const = default;
  };
  struct InvalidSGrid {
    std::string msg;
    bool operator==(const InvalidSGrid&) const = default;
  };
  struct InvalidSGridPropertyOutputType {
    bool operator==(const InvalidSGridPropertyOutputType&) const = default;
  };
  struct InvalidElevationGrid {
    std::string msg;
    bool operator==(const InvalidElevationGrid&) const = default;
  };
  struct InvalidHex {
    std::string hex;
    bool operator==(const InvalidHex&) const = default;
  };
  struct InvalidGeologicalProfile {
    std::size_t line_idx = 0;
    std::string msg;
    bool operator==(const InvalidGeologicalProfile&) const = default;
  };
  // A zero-length normal was normalised (alternating normals in a mesh).
  struct NormalizedZeroNormal {
    bool operator==(const NormalizedZeroNormal&) const = default;
  };
  // A triangle whose corners lie on one line; `vertices` are its corner
  // points in the order of `broken`.
  struct DegeneratedTriangle {
    Triangle broken;
    std::array<Point, 3> vertices{};
    bool operator==(const DegeneratedTriangle&) const = default;
  };

  // Declaration order is the alternative's index.
  using Variant =
      std::variant<PropertyTypeMismatch, StreamExhausted, NotEnoughPointsForConcaveHull, PropertyNotFound,
                   NamedPropertyNotFound, BrokenConcaveHull, NoPartsForCollection, EmptyCollection, InvalidRegionFlags,
                   InvalidGridOrientation, InvalidSGrid, InvalidSGridPropertyOutputType, InvalidElevationGrid,
                   InvalidHex, InvalidGeologicalProfile, NormalizedZeroNormal, DegeneratedTriangle>;
};

// From any alternative, e.g. `Error(Error::EmptyCollection{})`.
class Error : public VariantError<Error, ErrorAlternatives> {
 public:
  using VariantError::VariantError;

  // The message a caller sees.
  std::string text() const;
  // The alternative's name alone for unit alternatives, else the name and
  // its fields: `InvalidHex { hex: "zz" }`.
  std::string debug_string() const;
};

// A report whose root is a geometry error; its text is the error's text.
inline ErrorReport error_report(Error error) { return ErrorReport::from_error(std::move(error)); }

// The geometry error at the root of a report, when the failure was one.
const Error* error_of(const ErrorReport& report);

}  // namespace qvo::geometry
