// The geometry model's error. Only the alternatives that other layers react
// to are here so far; the rest of the model adds its own as it grows.
#pragma once

#include <array>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/geometry/primitives.h"

namespace qvo::geometry {

class Error {
 public:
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

  using Alternative = std::variant<NormalizedZeroNormal, DegeneratedTriangle>;

  // From any alternative.
  template <class T>
    requires std::is_constructible_v<Alternative, T&&>
  Error(T&& alternative) : alternative_(std::forward<T>(alternative)) {}  // NOLINT: implicit by design

  const Alternative& alternative() const { return alternative_; }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&alternative_);
  }

  // The message a caller sees.
  std::string text() const;
  // `NormalizedZeroNormal` / `DegeneratedTriangle { broken: ..., vertices: [...] }`.
  std::string debug_string() const;

  bool operator==(const Error&) const = default;

 private:
  Alternative alternative_;
};

}  // namespace qvo::geometry
