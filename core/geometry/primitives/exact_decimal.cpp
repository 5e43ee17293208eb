#include "core/geometry/primitives/exact_decimal.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace qvo::geometry {
namespace {

// The longest power of ten an operation may build when it aligns two
// scales. Values from doubles and the short chains of the geometry code
// stay below a few thousand digits; this keeps a corrupt scale from
// exhausting memory.
constexpr std::int64_t kMaxShift = 10'000'000;

[[noreturn]] void fault(const std::string& text) { throw ExactArithmeticFault(text); }

std::int64_t checked_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) fault("Exact decimal scale out of range");
  return sum;
}

std::int64_t checked_sub(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) fault("Exact decimal scale out of range");
  return difference;
}

mpz_class pow10(std::int64_t exponent) {
  if (exponent < 0 || exponent > kMaxShift) fault("Exact decimal too large for the operation");
  mpz_class result;
  mpz_ui_pow_ui(result.get_mpz_t(), 10, static_cast<unsigned long>(exponent));
  return result;
}

// The number of decimal digits of a non-zero integer's magnitude.
std::int64_t digit_count(const mpz_class& value) {
  const auto estimate = static_cast<std::int64_t>(mpz_sizeinbase(value.get_mpz_t(), 10));
  // mpz_sizeinbase may be one too large for bases other than powers of two.
  if (estimate > 1 && mpz_cmpabs(value.get_mpz_t(), pow10(estimate - 1).get_mpz_t()) < 0) return estimate - 1;
  return estimate;
}

// floor(log10(|value|)) of a non-zero decimal.
std::int64_t adjusted_exponent(const Decimal& value) {
  return checked_sub(digit_count(value.significand()) - 1, value.scale());
}

// a and b brought to the larger of their scales: (a', b', scale).
struct Aligned {
  mpz_class a;
  mpz_class b;
  std::int64_t scale;
};

Aligned align(const Decimal& a, const Decimal& b) {
  if (a.scale() == b.scale()) return {a.significand(), b.significand(), a.scale()};
  if (a.scale() < b.scale()) {
    return {a.significand() * pow10(checked_sub(b.scale(), a.scale())), b.significand(), b.scale()};
  }
  return {a.significand(), b.significand() * pow10(checked_sub(a.scale(), b.scale())), a.scale()};
}

std::int64_t floor_half(std::int64_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

}  // namespace

Decimal::Decimal(mpz_class significand, std::int64_t scale) : significand_(std::move(significand)), scale_(scale) {
  normalize();
}

void Decimal::normalize() {
  if (sgn(significand_) == 0) {
    scale_ = 0;
    return;
  }
  if (!mpz_divisible_ui_p(significand_.get_mpz_t(), 10)) return;
  const mpz_class ten = 10;
  const auto removed =
      static_cast<std::int64_t>(mpz_remove(significand_.get_mpz_t(), significand_.get_mpz_t(), ten.get_mpz_t()));
  scale_ = checked_sub(scale_, removed);
}

std::optional<Decimal> Decimal::from_f64(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return Decimal();
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  // |value| = mantissa * 2^exponent with an integer mantissa below 2^53.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  const int trailing = __builtin_ctzll(mantissa);
  mantissa >>= trailing;
  exponent += trailing;
  mpz_class significand;
  mpz_import(significand.get_mpz_t(), 1, 1, sizeof(mantissa), 0, 0, &mantissa);
  if (value < 0) significand = -significand;
  if (exponent >= 0) {
    significand <<= static_cast<mp_bitcnt_t>(exponent);
    return Decimal(std::move(significand), 0);
  }
  // m / 2^k = m * 5^k / 10^k.
  mpz_class five;
  mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(-exponent));
  return Decimal(significand * five, -exponent);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  std::int64_t scale = 0;
  bool any_digit = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits += text[i];
    any_digit = true;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      digits += text[i];
      ++scale;
      any_digit = true;
    }
  }
  if (!any_digit) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    std::int64_t exponent = 0;
    bool exponent_digit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (exponent > kMaxShift) return std::nullopt;
      exponent = exponent * 10 + (text[i] - '0');
      exponent_digit = true;
    }
    if (!exponent_digit) return std::nullopt;
    scale += negative_exponent ? exponent : -exponent;
  }
  if (i != text.size()) return std::nullopt;
  mpz_class significand(digits, 10);
  if (negative) significand = -significand;
  return Decimal(std::move(significand), scale);
}

double Decimal::to_f64() const {
  if (is_zero()) return 0.0;
  // The C library's reading of decimal text is correctly rounded for any
  // number of digits; overflow gives the infinity of the sign.
  const std::string text = significand_.get_str(10) + "e" + std::to_string(-scale_);
  return std::strtod(text.c_str(), nullptr);
}

std::string Decimal::to_string() const {
  if (is_zero()) return "0";
  std::string digits = mpz_class(abs(significand_)).get_str(10);
  std::string text = sign() < 0 ? "-" : "";
  if (scale_ <= 0) {
    if (-scale_ > kMaxShift) fault("Exact decimal too large for its text form");
    return text + digits + std::string(static_cast<std::size_t>(-scale_), '0');
  }
  const auto length = static_cast<std::int64_t>(digits.size());
  if (length > scale_) {
    const auto point = static_cast<std::size_t>(length - scale_);
    return text + digits.substr(0, point) + "." + digits.substr(point);
  }
  if (scale_ - length > kMaxShift) fault("Exact decimal too small for its text form");
  return text + "0." + std::string(static_cast<std::size_t>(scale_ - length), '0') + digits;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  if (a.is_zero()) return b;
  if (b.is_zero()) return a;
  Aligned aligned = align(a, b);
  return Decimal(aligned.a + aligned.b, aligned.scale);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return a;
  if (a.is_zero()) return -b;
  Aligned aligned = align(a, b);
  return Decimal(aligned.a - aligned.b, aligned.scale);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  if (a.is_zero() || b.is_zero()) return Decimal();
  return Decimal(a.significand_ * b.significand_, checked_add(a.scale_, b.scale_));
}

Decimal operator-(const Decimal& a) {
  Decimal result = a;
  result.significand_ = -result.significand_;
  return result;
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) fault("Division of an exact decimal by zero");
  if (a.is_zero()) return Decimal();
  const mpz_class n = abs(a.significand_);
  const mpz_class d = abs(b.significand_);
  // |a / b| = n / d * 10^shift.
  const std::int64_t shift = checked_sub(b.scale_, a.scale_);
  // floor(log10(n / d)): digits(n) - digits(d), or one less.
  std::int64_t exponent = digit_count(n) - digit_count(d);
  const bool below = exponent >= 0 ? n < d * pow10(exponent) : n * pow10(-exponent) < d;
  if (below) --exponent;
  exponent = checked_add(exponent, shift);
  // Digits after the point: 100 significant digits, or none when the
  // integer part alone has 100 or more.
  const std::int64_t fraction_digits = exponent >= Decimal::kDigits - 1 ? 0 : Decimal::kDigits - 1 - exponent;
  // floor(|a / b| * 10^(fraction_digits + 1)): the kept digits and the next.
  const std::int64_t total_shift = checked_add(checked_add(shift, fraction_digits), 1);
  mpz_class truncated;
  if (total_shift >= 0) {
    truncated = n * pow10(total_shift) / d;
  } else {
    truncated = n / (d * pow10(-total_shift));
  }
  const unsigned long next_digit = mpz_fdiv_q_ui(truncated.get_mpz_t(), truncated.get_mpz_t(), 10);
  if (next_digit >= 5) truncated += 1;
  if (a.sign() * b.sign() < 0) truncated = -truncated;
  return Decimal(std::move(truncated), fraction_digits);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  const int sa = a.sign();
  const int sb = b.sign();
  if (sa != sb) return sa <=> sb;
  if (sa == 0) return std::strong_ordering::equal;
  // Same sign, both non-zero: the magnitudes' orders of size decide first.
  const std::int64_t ea = adjusted_exponent(a);
  const std::int64_t eb = adjusted_exponent(b);
  if (ea != eb) return sa > 0 ? ea <=> eb : eb <=> ea;
  const Aligned aligned = align(a, b);
  const int c = cmp(aligned.a, aligned.b);
  return c <=> 0;
}

Decimal abs(const Decimal& value) { return value.sign() < 0 ? -value : value; }

Decimal sqrt(const Decimal& value) {
  if (value.sign() < 0) fault("Square root of a negative exact decimal");
  if (value.is_zero()) return Decimal();
  // The root lies in [10^e, 10^(e+1)) with e = floor(floor(log10 x) / 2);
  // as R * 10^-k with k = 99 - e its integer R has 100 digits.
  const std::int64_t e = floor_half(adjusted_exponent(value));
  const std::int64_t k = checked_sub(Decimal::kDigits - 1, e);
  // R = round(sqrt(X)) with X = significand * 10^m.
  const std::int64_t m = checked_sub(checked_add(k, k), value.scale());
  const mpz_class& s = value.significand();
  mpz_class root;
  mpz_class four_x;      // 4X, scaled by 10^-m when m < 0
  mpz_class half_above;  // (2r + 1)^2, scaled alike
  if (m >= 0) {
    const mpz_class x = s * pow10(m);
    mpz_sqrt(root.get_mpz_t(), x.get_mpz_t());
    four_x = 4 * x;
    half_above = (2 * root + 1) * (2 * root + 1);
  } else {
    const mpz_class scale_down = pow10(-m);
    const mpz_class x_floor = s / scale_down;  // floor(sqrt(floor(X))) == floor(sqrt(X))
    mpz_sqrt(root.get_mpz_t(), x_floor.get_mpz_t());
    four_x = 4 * s;
    half_above = (2 * root + 1) * (2 * root + 1) * scale_down;
  }
  // sqrt(X) against root + 1/2: X against root^2 + root + 1/4.
  const int c = cmp(four_x, half_above);
  if (c > 0 || (c == 0 && mpz_odd_p(root.get_mpz_t()))) root += 1;
  return Decimal(std::move(root), k);
}

std::string debug_string(const Decimal& value) { return value.to_string(); }

}  // namespace qvo::geometry
