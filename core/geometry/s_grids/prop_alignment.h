// How the properties of an S-grid are laid out: one value per cell or one
// value per node, the same for every property of the grid. Every S-grid
// constructor checks its properties against it before building anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/base/error_report.h"

namespace qvo::geometry {

// The case names are the system's own; `Point` shadows the point type only
// inside the enumeration's scope.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class PropAlignment : std::uint8_t { Cell = 0, Point = 1 };
#pragma GCC diagnostic pop

// The bare name, "Cell" or "Point" (the debug form).
std::string_view to_string(PropAlignment alignment);
inline std::string debug_string(PropAlignment alignment) { return std::string(to_string(alignment)); }

inline constexpr std::string_view kPropAlignmentMismatch =
    "Expected SGrid property alignment does not match property alignments.";

// Whether every property agrees with the expected alignment: per cell means
// primitive-aligned, per node means not. The first mismatch fails the check;
// no properties pass. Works for the properties of every geometry family (any
// range of records with a `primitive_aligned` flag).
template <class Properties>
Outcome<Ok> check_prop_alignments(PropAlignment expected, const Properties& properties) {
  const bool want_primitive_aligned = expected == PropAlignment::Cell;
  for (const auto& property : properties) {
    if (static_cast<bool>(property.primitive_aligned) != want_primitive_aligned) {
      return qvo::unexpected(ErrorReport(std::string(kPropAlignmentMismatch)));
    }
  }
  return Ok{};
}

}  // namespace qvo::geometry
