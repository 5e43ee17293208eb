// Coordinate passes: how coordinates are changed in place.
//
// Two interfaces: a batch pass over three parallel coordinate arrays
// (`BatchPointTransformator`; the GDAL reprojection is one, see srs.h) and a
// pass over one point at a time (`SinglePointTransformator`). Passes are held
// through shared pointers, are immutable once made and may be used from
// several threads at once. Every pass knows its reverse.
//
// `EmptyPass` changes nothing. `CustomTransform` scales about an origin,
// translates and exchanges axes through one affine matrix.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>

#include "core/base/result.h"
#include "core/base/error_report.h"
#include "core/geometry/primitives/point.h"

namespace qvo::geometry::transformator {

// A pass over the points (x[i], y[i], z[i]) of three parallel arrays.
template <class T>
class BatchPointTransformator {
 public:
  virtual ~BatchPointTransformator() = default;

  // True when the pass never changes coordinates; callers skip work then.
  virtual bool no_op() const = 0;
  // Transforms the points in place.
  virtual Outcome<Ok> transform_points(std::span<T> x, std::span<T> y, std::span<T> z) const = 0;
  // A new pass that undoes this one.
  virtual std::shared_ptr<BatchPointTransformator<T>> get_reverse_transformator() const = 0;
  virtual std::string debug_string() const = 0;

 protected:
  BatchPointTransformator() = default;
  BatchPointTransformator(const BatchPointTransformator&) = default;
  BatchPointTransformator& operator=(const BatchPointTransformator&) = default;
};

// A pass over one point at a time.
template <class T>
class SinglePointTransformator {
 public:
  virtual ~SinglePointTransformator() = default;

  virtual bool no_op() const = 0;
  virtual Outcome<Ok> transform_point(PointT<T>& point) const = 0;
  virtual std::shared_ptr<SinglePointTransformator<T>> get_reverse_transformator() const = 0;
  virtual std::string debug_string() const = 0;

 protected:
  SinglePointTransformator() = default;
  SinglePointTransformator(const SinglePointTransformator&) = default;
  SinglePointTransformator& operator=(const SinglePointTransformator&) = default;
};

template <class T>
class EmptyPassT;

namespace detail {
// The two halves of the empty pass: each interface has its own reverse
// operation, and C++ cannot give one function two return types.
template <class T>
class EmptyBatchPart : public BatchPointTransformator<T> {
 public:
  Outcome<Ok> transform_points(std::span<T>, std::span<T>, std::span<T>) const override { return Ok{}; }
  std::shared_ptr<BatchPointTransformator<T>> get_reverse_transformator() const override {
    return std::make_shared<EmptyPassT<T>>();
  }
};
template <class T>
class EmptySinglePart : public SinglePointTransformator<T> {
 public:
  Outcome<Ok> transform_point(PointT<T>&) const override { return Ok{}; }
  std::shared_ptr<SinglePointTransformator<T>> get_reverse_transformator() const override {
    return std::make_shared<EmptyPassT<T>>();
  }
};
}  // namespace detail

// The pass that changes nothing, as batch and as single-point pass. Its
// reverse is a new empty pass. Ask for the reverse through one of the two
// interfaces.
template <class T>
class EmptyPassT final : public detail::EmptyBatchPart<T>, public detail::EmptySinglePart<T> {
 public:
  bool no_op() const override { return true; }
  std::string debug_string() const override { return "EmptyPass"; }
};

using EmptyPass = EmptyPassT<double>;

// Scaling about `origin`, then translation, then exchange of axes, as one
// affine matrix: the new coordinate k is
//   scale_s * p_s + origin_s * (1 - scale_s) + translate_s,
// with s the k-th swap field (the source axis whose value becomes the new
// axis k). Row 0 of `matrix` gives x, row 1 y, row 2 z; row 3 is
// (0, 0, 0, 1).
//
// Never a no-op, not even the default value: callers that hold one asked
// for a transformation, and boxes are recomputed under it.
class CustomTransform final : public BatchPointTransformator<double> {
 public:
  using Matrix = std::array<std::array<double, 4>, 4>;

  // Origin and translation 0, scale 1, swaps X, Y, Z, the identity matrix.
  CustomTransform() = default;

  // The pass of these values with its matrix: for each source axis a,
  // offset_a = (origin_a - scale_a * origin_a) + translate_a; row k holds
  // scale_s in column s, 0 in the other two of the first three columns and
  // offset_s in column 3.
  static CustomTransform create(const Point& origin, const Vec3& translate, const Vec3& scale, Dim x_axis_swap,
                                Dim y_axis_swap, Dim z_axis_swap);

  bool no_op() const override { return false; }
  // Transforms the first min(|x|, |y|, |z|) points, each row as
  // ((m0 * x + m1 * y) + m2 * z) + m3 of the old values; entries beyond the
  // shortest array stay as they are. Never fails.
  Outcome<Ok> transform_points(std::span<double> x, std::span<double> y, std::span<double> z) const override;
  // The pass that maps back: for each axis j with s = the j-th swap,
  // origin'_j = origin_s + translate_s, translate'_j = -translate_s,
  // scale'_j = 1 / scale_s (a scale of 0 gives an infinite factor); the
  // reverse swap of axis a is the last axis j (in X, Y, Z order) whose swap
  // is a, or a itself when none is. Exact inverse when the swaps are a
  // permutation.
  std::shared_ptr<BatchPointTransformator<double>> get_reverse_transformator() const override;
  // "CustomTransform { origin: ..., translate: ..., scale: ..., x_axis_swap: X, ..., matrix: [[...], ...] }"
  std::string debug_string() const override;

  // One point through the matrix, as transform_points does it.
  Point apply(const Point& p) const;

  bool operator==(const CustomTransform& other) const;

  Point origin{0, 0, 0};
  Vec3 translate{0, 0, 0};
  Vec3 scale{1, 1, 1};
  Dim x_axis_swap = Dim::X;
  Dim y_axis_swap = Dim::Y;
  Dim z_axis_swap = Dim::Z;
  Matrix matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

}  // namespace qvo::geometry::transformator
