// The exact decimal: a signed decimal number with an unbounded integer
// significand and a decimal scale (value = significand * 10^-scale), on
// GMP. Addition, subtraction, multiplication, negation, absolute value and
// comparison are exact; division and square root keep 100 significant
// digits:
//
// - division: exact when the quotient terminates within 100 significant
//   digits; otherwise 100 significant digits, counted from the first
//   non-zero digit (a longer integer part is kept whole), and the next
//   digit alone decides the last one: 5 to 9 raise its magnitude by one,
//   0 to 4 leave it (away from zero on a next digit of 5);
// - square root: 100 significant digits, rounded half to even.
//
// A finite double converts exactly (0.1 becomes
// 0.1000000000000000055511151231257827021181583404541015625); a decimal
// converts back to the nearest double. Values are kept with their
// trailing decimal zeros removed, so every value has one representation.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gmpxx.h>

namespace qvo::geometry {

// A broken invariant of exact arithmetic (a division by zero, the root of a
// negative number, an exact value that must have a float form and has
// none). A fault: the exported entries report it as "Panic: '<text>'".
class ExactArithmeticFault : public std::logic_error {
 public:
  explicit ExactArithmeticFault(const std::string& text) : std::logic_error(text) {}
};

class Decimal {
 public:
  // Significant digits kept by division and square root.
  static constexpr std::int64_t kDigits = 100;

  // Zero.
  Decimal() = default;
  template <std::signed_integral I>
  explicit Decimal(I value) : significand_(static_cast<long>(value)) {
    normalize();
  }
  // significand * 10^-scale.
  Decimal(mpz_class significand, std::int64_t scale);

  // The exact value of a finite double; absent for NaN and infinities.
  static std::optional<Decimal> from_f64(double value);
  // Plain or scientific decimal text: "-12.5", "1e-20", "+3.25E+2".
  // Absent for anything else.
  static std::optional<Decimal> parse(std::string_view text);

  // The nearest double (ties to even); beyond the largest finite double
  // the infinity of the value's sign.
  double to_f64() const;
  // Plain positional text without trailing zeros: "0", "-0.5", "1200".
  std::string to_string() const;

  const mpz_class& significand() const { return significand_; }
  std::int64_t scale() const { return scale_; }
  // -1, 0 or +1.
  int sign() const { return sgn(significand_); }
  bool is_zero() const { return sign() == 0; }

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // To 100 significant digits, see above. Throws ExactArithmeticFault for a
  // zero divisor.
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a);

  friend bool operator==(const Decimal& a, const Decimal& b) {
    return a.scale_ == b.scale_ && a.significand_ == b.significand_;
  }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  // Removes trailing decimal zeros; zero gets scale 0.
  void normalize();

  mpz_class significand_;
  std::int64_t scale_ = 0;
};

Decimal abs(const Decimal& value);
// The square root to 100 significant digits, rounded half to even. Throws
// ExactArithmeticFault for a negative radicand.
Decimal sqrt(const Decimal& value);

// The debug form: the plain text of the value.
std::string debug_string(const Decimal& value);

}  // namespace qvo::geometry
