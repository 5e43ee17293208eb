// The error of the geometry primitives (boxes and their comparisons). It is
// not the geometry model's error (core/geometry/errors/error.h): operations that
// combine boxes return it, and callers that react to one case (the overlap
// test falls back to separating axes on a non-parallel intersection) match
// its alternative.
#pragma once

#include <string>
#include <variant>

#include "core/base/variant_error.h"

namespace qvo::geometry::helper {

struct ErrorAlternatives {
  // Two boxes could not be compared; `msg` says why.
  struct BoundingBoxComparisonError {
    std::string msg;
    bool operator==(const BoundingBoxComparisonError&) const = default;
  };
  // The intersection of two boxes that are neither axis-aligned nor parallel
  // has no box form.
  struct NonParallelBoundingBoxError {
    bool operator==(const NonParallelBoundingBoxError&) const = default;
  };

  using Variant = std::variant<BoundingBoxComparisonError, NonParallelBoundingBoxError>;
};

// From any alternative, e.g. `Error(Error::NonParallelBoundingBoxError{})`.
class Error : public VariantError<Error, ErrorAlternatives> {
 public:
  using VariantError::VariantError;

  // The message a caller sees, e.g. "Bounding boxes could not be compared:
  // <msg>".
  std::string text() const;
  // `BoundingBoxComparisonError { msg: "..." }` or
  // `NonParallelBoundingBoxError`.
  std::string debug_string() const;
};

}  // namespace qvo::geometry::helper
