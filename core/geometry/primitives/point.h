// Points and vectors of every geometric computation, generic over the
// coordinate type: 64-bit floats (the common case), 64-bit integers (grid
// and map keys; they wrap on overflow) and the exact decimal.
//
// Float points have three comparisons, each for its own use: `ulp_compare`
// (four units in the last place), `approx_eq` (absolute tolerance) and the
// total order `XyzOrder` (x, then y, then z). Integer points used as map
// keys are ordered by z, then y, then x (`ZyxOrder`). There is deliberately
// no operator< on points: every ordered container names its comparator.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qvo::geometry {

template <class T>
struct PointT {
  T x{};
  T y{};
  T z{};
  bool operator==(const PointT&) const = default;
};

template <class T>
struct Vec3T {
  T u{};
  T v{};
  T w{};
  bool operator==(const Vec3T&) const = default;
};

using Point = PointT<double>;
using Vec3 = Vec3T<double>;
using PointI64 = PointT<std::int64_t>;
using Vec3I64 = Vec3T<std::int64_t>;

// The machine epsilon of 64-bit floats.
inline constexpr double kF64Epsilon = std::numeric_limits<double>::epsilon();

// --- Arithmetic, component by component in the coordinate type's own arithmetic.

namespace detail {
// Integer coordinates wrap on overflow, as the coordinate type's arithmetic
// does; signed overflow is undefined in C++, so it goes through unsigned.
template <class T>
T add(const T& a, const T& b) {
  if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
  } else {
    return a + b;
  }
}
template <class T>
T sub(const T& a, const T& b) {
  if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) - static_cast<U>(b));
  } else {
    return a - b;
  }
}
template <class T>
T mul(const T& a, const T& b) {
  if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) * static_cast<U>(b));
  } else {
    return a * b;
  }
}
}  // namespace detail

template <class T>
PointT<T> operator+(const PointT<T>& p, const Vec3T<T>& d) {
  return {detail::add(p.x, d.u), detail::add(p.y, d.v), detail::add(p.z, d.w)};
}
template <class T>
PointT<T> operator-(const PointT<T>& p, const Vec3T<T>& d) {
  return {detail::sub(p.x, d.u), detail::sub(p.y, d.v), detail::sub(p.z, d.w)};
}
template <class T>
PointT<T>& operator+=(PointT<T>& p, const Vec3T<T>& d) {
  p = p + d;
  return p;
}
// The difference of two points is the vector from the second to the first.
template <class T>
Vec3T<T> operator-(const PointT<T>& a, const PointT<T>& b) {
  return {detail::sub(a.x, b.x), detail::sub(a.y, b.y), detail::sub(a.z, b.z)};
}
template <class T>
Vec3T<T> operator+(const Vec3T<T>& a, const Vec3T<T>& b) {
  return {detail::add(a.u, b.u), detail::add(a.v, b.v), detail::add(a.w, b.w)};
}
template <class T>
Vec3T<T> operator-(const Vec3T<T>& a, const Vec3T<T>& b) {
  return {detail::sub(a.u, b.u), detail::sub(a.v, b.v), detail::sub(a.w, b.w)};
}
template <class T>
Vec3T<T> operator*(const Vec3T<T>& a, const T& s) {
  return {detail::mul(a.u, s), detail::mul(a.v, s), detail::mul(a.w, s)};
}
template <class T>
Vec3T<T> operator/(const Vec3T<T>& a, const T& s) {
  return {a.u / s, a.v / s, a.w / s};
}

// The dot product ((a.u*b.u + a.v*b.v) + a.w*b.w) and the cross product
// (a.v*b.w - a.w*b.v, a.w*b.u - a.u*b.w, a.u*b.v - a.v*b.u), in the
// coordinate type's own arithmetic and in this evaluation order.
template <class T>
T dot(const Vec3T<T>& a, const Vec3T<T>& b) {
  return detail::add(detail::add(detail::mul(a.u, b.u), detail::mul(a.v, b.v)), detail::mul(a.w, b.w));
}
template <class T>
Vec3T<T> cross(const Vec3T<T>& a, const Vec3T<T>& b) {
  return {detail::sub(detail::mul(a.v, b.w), detail::mul(a.w, b.v)),
          detail::sub(detail::mul(a.w, b.u), detail::mul(a.u, b.w)),
          detail::sub(detail::mul(a.u, b.v), detail::mul(a.v, b.u))};
}

// The sum of a sequence of vectors, added in sequence order from the zero
// vector.
template <class Range>
auto sum_vectors(const Range& vectors) {
  using V = std::remove_cvref_t<decltype(*std::begin(vectors))>;
  V total{};
  for (const auto& v : vectors) total = total + v;
  return total;
}

template <class T>
std::pair<T, T> xy(const PointT<T>& p) {
  return {p.x, p.y};
}

// The smallest and largest coordinates of a sequence, each coordinate on its
// own; absent for an empty sequence. The first point starts both; a later
// coordinate replaces one only when strictly smaller (larger), so a NaN
// after the first point never enters.
template <class Range>
auto min_max_coords(const Range& points) -> std::optional<
    std::pair<std::remove_cvref_t<decltype(*std::begin(points))>, std::remove_cvref_t<decltype(*std::begin(points))>>> {
  auto it = std::begin(points);
  const auto end = std::end(points);
  if (it == end) return std::nullopt;
  auto lo = *it;
  auto hi = *it;
  for (++it; it != end; ++it) {
    const auto& p = *it;
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
  }
  return std::pair{lo, hi};
}

// The unit vector, absent when every component is smaller than the machine
// epsilon in size.
std::optional<Vec3> normalize(const Vec3& v);

// --- Comparisons of float points.

// Within the machine epsilon, or of one sign and at most four units in the
// last place apart. NaN never compares.
bool ulp_equal(double a, double b);
// ulp_equal for each coordinate pair.
bool ulp_compare(const Point& a, const Point& b);
// Whether some point of `list` passes ulp_compare with `p`.
bool ulp_contained(const Point& p, std::span<const Point> list);
// Each coordinate pair within the absolute tolerance 2.220446049250313e-12.
bool approx_eq(const Point& a, const Point& b);

// The three words a hasher is fed for a float point: the bit patterns, with
// both zeros as 0 and every NaN as 0x7FF8000000000000, so points equal by
// value hash alike.
std::array<std::uint64_t, 3> hash_words(const Point& p);
// FNV-1a 64 over the little-endian bytes of the three hash words.
std::uint64_t fnv1a_hash(const Point& p);
// Hasher of unordered containers keyed by float points.
struct PointHash {
  std::size_t operator()(const Point& p) const noexcept { return static_cast<std::size_t>(fnv1a_hash(p)); }
};

// The total order of float points: x, then y, then z; a pair that cannot be
// compared (NaN) ends the comparison as equal.
std::weak_ordering compare_xyz(const Point& a, const Point& b);
struct XyzOrder {
  bool operator()(const Point& a, const Point& b) const { return compare_xyz(a, b) < 0; }
};

// The order of integer points as map keys: z, then y, then x.
struct ZyxOrder {
  bool operator()(const PointI64& a, const PointI64& b) const {
    if (a.z != b.z) return a.z < b.z;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
  }
};

// --- Dimensions and client coordinate systems.

enum class Dim : std::uint8_t { X, Y, Z };
std::string_view to_string(Dim d);

enum class UpAxis : std::uint32_t { Y = 0, Z = 1 };
enum class CoordinateOrientation : std::uint32_t { RightHanded = 0, LeftHanded = 1 };

// From the system's own frame (right-handed, Z up) into a client's frame,
// and back. Negating is 0 - value, so a zero stays +0.
template <class T>
PointT<T> into_system(PointT<T> p, UpAxis up, CoordinateOrientation orientation) {
  if (orientation == CoordinateOrientation::LeftHanded) p.y = detail::sub(T{}, p.y);
  if (up == UpAxis::Y) p = {p.x, p.z, detail::sub(T{}, p.y)};
  return p;
}
template <class T>
PointT<T> from_system(PointT<T> p, UpAxis up, CoordinateOrientation orientation) {
  if (up == UpAxis::Y) p = {p.x, detail::sub(T{}, p.z), p.y};
  if (orientation == CoordinateOrientation::LeftHanded) p.y = detail::sub(T{}, p.y);
  return p;
}
template <class T>
Vec3T<T> into_system(const Vec3T<T>& v, UpAxis up, CoordinateOrientation orientation) {
  const PointT<T> p = into_system(PointT<T>{v.u, v.v, v.w}, up, orientation);
  return {p.x, p.y, p.z};
}

}  // namespace qvo::geometry
