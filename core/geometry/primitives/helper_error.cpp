#include "core/geometry/primitives/helper_error.h"

#include "core/base/debug_text.h"

namespace qvo::geometry::helper {

std::string Error::text() const {
  if (const auto* e = get_if<BoundingBoxComparisonError>()) {
    return "Bounding boxes could not be compared: " + e->msg;
  }
  return "Intersection of non-parallel bounding boxes is currently unsupported.";
}

std::string Error::debug_string() const {
  if (const auto* e = get_if<BoundingBoxComparisonError>()) {
    return "BoundingBoxComparisonError { msg: " + qvo::debug_quote(e->msg) + " }";
  }
  return "NonParallelBoundingBoxError";
}

}  // namespace qvo::geometry::helper
