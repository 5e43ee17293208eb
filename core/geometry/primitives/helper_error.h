// The error of the geometry primitives (boxes and their comparisons). It is
// not the geometry model's error (core/geometry/errors/error.h): operations that
// combine boxes return it, and callers that react to one case (the overlap
// test falls back to separating axes on a non-parallel intersection) match
// its alternative.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace qvo::geometry::helper {

class Error {
 public:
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

  using Alternative = std::variant<BoundingBoxComparisonError, NonParallelBoundingBoxError>;

  // From any alternative, e.g. `Error(Error::NonParallelBoundingBoxError{})`.
  template <class T>
    requires std::is_constructible_v<Alternative, T&&>
  Error(T&& alternative) : alternative_(std::forward<T>(alternative)) {}  // NOLINT: implicit by design

  const Alternative& alternative() const { return alternative_; }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&alternative_);
  }

  // The message a caller sees, e.g. "Bounding boxes could not be compared:
  // <msg>".
  std::string text() const;
  // `BoundingBoxComparisonError { msg: "..." }` or
  // `NonParallelBoundingBoxError`.
  std::string debug_string() const;

  bool operator==(const Error&) const = default;

 private:
  Alternative alternative_;
};

inline std::string to_string(const Error& error) { return error.text(); }

}  // namespace qvo::geometry::helper
