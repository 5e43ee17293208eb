#include "core/geometry/primitives/point.h"

#include <cstdlib>

#include "core/base/float_compare.h"

namespace qvo::geometry {

std::optional<Vec3> normalize(const Vec3& v) {
  if (std::abs(v.u) < kF64Epsilon && std::abs(v.v) < kF64Epsilon && std::abs(v.w) < kF64Epsilon) {
    return std::nullopt;
  }
  const double length = std::sqrt((v.u * v.u + v.v * v.v) + v.w * v.w);
  return Vec3{v.u / length, v.v / length, v.w / length};
}

namespace {

// +1 or -1 by the sign bit, 0 for NaN.
int sign_of(double a) {
  if (std::isnan(a)) return 0;
  return std::signbit(a) ? -1 : 1;
}

std::uint64_t hash_word(double c) {
  if (std::isnan(c)) return 0x7FF8000000000000ULL;
  if (c == 0.0) return 0;
  return std::bit_cast<std::uint64_t>(c);
}

}  // namespace

bool ulp_equal(double a, double b) {
  if (std::abs(a - b) <= kF64Epsilon) return true;
  const int sa = sign_of(a);
  const int sb = sign_of(b);
  if (sa == 0 || sb == 0 || sa != sb) return false;
  const auto ia = std::bit_cast<std::int64_t>(a);
  const auto ib = std::bit_cast<std::int64_t>(b);
  // Same sign: both patterns are on one side of zero, so the difference
  // cannot overflow.
  const std::int64_t diff = ia > ib ? ia - ib : ib - ia;
  return diff <= 4;
}

bool ulp_compare(const Point& a, const Point& b) {
  return ulp_equal(a.x, b.x) && ulp_equal(a.y, b.y) && ulp_equal(a.z, b.z);
}

bool ulp_contained(const Point& p, std::span<const Point> list) {
  for (const Point& q : list) {
    if (ulp_compare(p, q)) return true;
  }
  return false;
}

bool approx_eq(const Point& a, const Point& b) {
  using helper::floats::approx_eq;
  return approx_eq(a.x, b.x) && approx_eq(a.y, b.y) && approx_eq(a.z, b.z);
}

std::array<std::uint64_t, 3> hash_words(const Point& p) { return {hash_word(p.x), hash_word(p.y), hash_word(p.z)}; }

std::uint64_t fnv1a_hash(const Point& p) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::uint64_t word : hash_words(p)) {
    for (int i = 0; i < 8; ++i) {
      h ^= (word >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ULL;
    }
  }
  return h;
}

std::weak_ordering compare_xyz(const Point& a, const Point& b) {
  for (auto [l, r] : {std::pair{a.x, b.x}, std::pair{a.y, b.y}, std::pair{a.z, b.z}}) {
    if (std::isnan(l) || std::isnan(r)) return std::weak_ordering::equivalent;
    if (l < r) return std::weak_ordering::less;
    if (l > r) return std::weak_ordering::greater;
  }
  return std::weak_ordering::equivalent;
}

std::string_view to_string(Dim d) {
  switch (d) {
    case Dim::X:
      return "X";
    case Dim::Y:
      return "Y";
    case Dim::Z:
      return "Z";
  }
  return "?";
}

}  // namespace qvo::geometry
