// The exact decimal and the exact points and vectors: the rounding rules of
// division and square root, the float conversions, and random inputs
// checked against Python's `decimal` module (run by the test).
#include "core/geometry/primitives/exact_decimal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/geometry/primitives/exact_point.h"

namespace qvo::geometry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Decimal dec(std::string_view text) {
  auto value = Decimal::parse(text);
  if (!value) throw std::invalid_argument(std::string(text));
  return *value;
}

Decimal exact(double value) { return *Decimal::from_f64(value); }

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(ExactDecimal, TextAndParsing) {
  struct Case {
    std::string_view input;
    std::string text;
    std::int64_t scale;
  };
  const std::vector<Case> cases = {
      {"0", "0", 0},
      {"-0.000", "0", 0},
      {"1200", "1200", -2},
      {"+12.50", "12.5", 1},
      {"-0.0031", "-0.0031", 4},
      {"1e-20", "0.00000000000000000001", 20},
      {"-2.5E+3", "-2500", -2},
      {"7.", "7", 0},
      {".5", "0.5", 1},
  };
  for (const Case& c : cases) {
    const auto value = Decimal::parse(c.input);
    ASSERT_TRUE(value) << c.input;
    EXPECT_EQ(value->to_string(), c.text) << c.input;
    EXPECT_EQ(value->scale(), c.scale) << c.input;
  }
  for (std::string_view bad : {"", "-", ".", "1e", "1.2.3", "0x10", "1e+", " 1", "NaN", "inf"}) {
    EXPECT_FALSE(Decimal::parse(bad)) << bad;
  }
}

TEST(ExactDecimal, FromAndToDouble) {
  EXPECT_EQ(exact(0.1).to_string(), "0.1000000000000000055511151231257827021181583404541015625");
  EXPECT_EQ(exact(0.1).to_f64(), 0.1);
  EXPECT_EQ(exact(-0.0), Decimal());
  EXPECT_EQ(exact(1e23).to_string(), "99999999999999991611392");
  EXPECT_EQ(exact(std::ldexp(1.0, -52)).to_string(), "0.0000000000000002220446049250313080847263336181640625");
  EXPECT_EQ(exact(std::numeric_limits<double>::denorm_min()).to_f64(), std::numeric_limits<double>::denorm_min());
  for (double bad : {kNaN, kInf, -kInf}) EXPECT_FALSE(Decimal::from_f64(bad));
  // Halfway between 1 and the next float: ties go to the even neighbour.
  const double next = std::nextafter(1.0, 2.0);
  EXPECT_EQ(((exact(1.0) + exact(next)) * dec("0.5")).to_f64(), 1.0);
  const double after = std::nextafter(next, 2.0);
  EXPECT_EQ(((exact(next) + exact(after)) * dec("0.5")).to_f64(), after);
  // Beyond the float range: the infinity of the sign.
  EXPECT_EQ(dec("1e400").to_f64(), kInf);
  EXPECT_EQ(dec("-1e400").to_f64(), -kInf);
  EXPECT_EQ(dec("1e-400").to_f64(), 0.0);
}

TEST(ExactDecimal, ExactArithmeticAndOrder) {
  EXPECT_EQ(dec("0.1") + dec("0.2"), dec("0.3"));
  EXPECT_EQ(dec("1e30") - dec("1e-30"), dec("999999999999999999999999999999.999999999999999999999999999999"));
  EXPECT_EQ(dec("2.5") * dec("-0.4"), Decimal(-1));
  EXPECT_EQ(-dec("3.5"), dec("-3.5"));
  EXPECT_EQ(abs(dec("-3.5")), dec("3.5"));
  EXPECT_LT(dec("-2"), dec("-1.5"));
  EXPECT_LT(dec("0.001"), dec("0.01"));
  EXPECT_LT(dec("-1e10"), Decimal());
  EXPECT_GT(dec("100"), dec("99.999999999999999999999999"));
  EXPECT_EQ(dec("1.50"), dec("1.5"));
}

TEST(ExactDecimal, DivisionKeepsHundredDigitsDecidedByTheNext) {
  struct Case {
    std::string a, b;
    std::string quotient;
  };
  const std::vector<Case> cases = {
      {"1", "4", "0.25"},                          // terminates: exact
      {"1", "3", "0." + repeat('3', 100)},         // next digit 3: kept
      {"2", "3", "0." + repeat('6', 99) + "7"},    // next digit 6: raised
      {"-2", "3", "-0." + repeat('6', 99) + "7"},  // raised in magnitude
      {"1", "-7e-5",
       "-14285.71428571428571428571428571428571428571428571428571428571428571428571428571428571428571428571429"},
      {"1e120", "3", repeat('3', 120)},        // integer part kept whole
      {"2e120", "3", repeat('6', 119) + "7"},  // next digit (first decimal) 6
      // 100 nines, then a 5: raised, and the carry runs through; then a next digit 4.
      {"0." + repeat('9', 100) + "5", "1", "1"},
      {"0." + repeat('9', 99) + "84999", "1", "0." + repeat('9', 99) + "8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((dec(c.a) / dec(c.b)).to_string(), c.quotient) << c.a << " / " << c.b;
  }
  EXPECT_THROW(dec("1") / Decimal(), ExactArithmeticFault);
}

TEST(ExactDecimal, SquareRootHalfToEven) {
  const std::string r_even = "1" + repeat('0', 98) + "2";  // 100 digits, even
  const std::string r_odd = "1" + repeat('0', 98) + "3";
  auto tie = [](const std::string& r) {
    const Decimal half = dec(r) + dec("0.5");
    return sqrt(half * half);  // exactly r + 0.5: 101 significant digits
  };
  EXPECT_EQ(tie(r_even).to_string(), r_even);
  EXPECT_EQ(tie(r_odd).to_string(), "1" + repeat('0', 98) + "4");
  EXPECT_EQ(sqrt(dec("2")).to_string(),
            "1.414213562373095048801688724209698078569671875376948073176679737990732478462107038850387534327641573");
  EXPECT_EQ(sqrt(dec("0.0004")), dec("0.02"));
  EXPECT_EQ(sqrt(dec("1e-300")), dec("1e-150"));
  EXPECT_EQ(sqrt(Decimal()), Decimal());
  EXPECT_THROW(sqrt(dec("-1e-30")), ExactArithmeticFault);
}

TEST(ExactPoint, Conversions) {
  const auto p = to_exact_point(Point{0.1, -2, 1e300});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, exact(0.1));
  EXPECT_EQ(to_f64_point(*p), (Point{0.1, -2, 1e300}));
  const auto v = to_exact_vec(Point{1, 2, 3});
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (ExactVec3{Decimal(1), Decimal(2), Decimal(3)}));
  EXPECT_EQ(to_f64_vec(*to_exact_vec(Vec3{0.5, 0.25, -8})), (Vec3{0.5, 0.25, -8}));

  const auto nan_point = to_exact_point(Point{0, kNaN, 0});
  ASSERT_FALSE(nan_point);
  EXPECT_EQ(nan_point.error().message(), "Coordinate y of the point is NaN and has no exact decimal value");
  const auto inf_vec = to_exact_vec(Vec3{0, 0, -kInf});
  ASSERT_FALSE(inf_vec);
  EXPECT_EQ(inf_vec.error().message(), "Coordinate w of the vector is -inf and has no exact decimal value");

  try {
    (void)to_f64_point(ExactPoint{Decimal(), dec("1e400"), Decimal()});
    FAIL() << "no fault";
  } catch (const ExactArithmeticFault& fault) {
    EXPECT_STREQ(fault.what(), "Exact value of y could not be converted into a 64-bit float");
  }
}

TEST(ExactPoint, Operations) {
  const ExactVec3 zero{};
  const ExactVec3 ux{Decimal(1), Decimal(), Decimal()};
  const ExactVec3 uy{Decimal(), Decimal(1), Decimal()};
  EXPECT_FALSE(normalize(zero));
  // No tolerance: a tiny vector still has a direction.
  EXPECT_EQ(normalize(ExactVec3{dec("1e-20"), Decimal(), Decimal()}), ux);
  EXPECT_EQ(vec_len(ExactVec3{Decimal(3), Decimal(4), Decimal()}), Decimal(5));
  EXPECT_EQ(vec_len(ExactVec3{Decimal(1), Decimal(1), Decimal()}), sqrt(Decimal(2)));
  EXPECT_EQ(cross(ux, uy), (ExactVec3{Decimal(), Decimal(), Decimal(1)}));
  const ExactVec3 odd{dec("0.3"), dec("-7.25"), exact(0.1)};
  EXPECT_EQ(cross(odd, odd), zero);

  const ExactVec3 tenth = *to_exact_vec(Vec3{0.1, 0, 0});
  const Decimal square = dot(tenth, tenth);
  EXPECT_NE(square, dec("0.01"));
  EXPECT_EQ(square.scale(), 110);
  EXPECT_EQ(square.significand().get_str().size(), 109U);
  EXPECT_EQ(dot(ExactPoint{tenth.u, tenth.v, tenth.w}, ExactPoint{tenth.u, tenth.v, tenth.w}), square);
  // The root of the float's square terminates within 100 digits.
  EXPECT_EQ(vec_len(tenth), exact(0.1));

  // Normalized to about 100 digits.
  const ExactVec3 n = *normalize(ExactVec3{Decimal(1), Decimal(2), Decimal(2)});
  EXPECT_LT(abs(dot(n, n) - Decimal(1)), dec("1e-98"));
  EXPECT_EQ(debug_string(ExactPoint{dec("0.5"), Decimal(), dec("-2")}), "Point { x: 0.5, y: 0, z: -2 }");
}

// --- Random inputs against Python's decimal module.

constexpr const char* kReference = R"PY(
import struct
import sys
from decimal import Decimal, Context, ROUND_HALF_UP, ROUND_HALF_EVEN, MAX_EMAX, MIN_EMIN

exact = Context(prec=1000000, Emax=MAX_EMAX, Emin=MIN_EMIN)

def canon(d):
    if d.is_zero():
        return "0"
    sign, digits, exp = d.as_tuple()
    s = "".join(map(str, digits)).lstrip("0")
    kept = s.rstrip("0")
    exp += len(s) - len(kept)
    s = kept
    if exp >= 0:
        out = s + "0" * exp
    elif len(s) > -exp:
        out = s[:exp] + "." + s[exp:]
    else:
        out = "0." + "0" * (-exp - len(s)) + s
    return ("-" if sign else "") + out

def divide(a, b):
    whole = int(exact.divide_int(abs(a), abs(b)))
    digits = len(str(whole)) if whole else 0
    ctx = Context(prec=max(100, digits), rounding=ROUND_HALF_UP, Emax=MAX_EMAX, Emin=MIN_EMIN)
    return ctx.divide(a, b)

root = Context(prec=100, rounding=ROUND_HALF_EVEN, Emax=MAX_EMAX, Emin=MIN_EMIN)

out = []
for line in open(sys.argv[1]):
    op, *args = line.split()
    if op == "f64":
        out.append(canon(Decimal(float.fromhex(args[0]))))
        continue
    a = Decimal(args[0])
    if op == "add":
        out.append(canon(exact.add(a, Decimal(args[1]))))
    elif op == "sub":
        out.append(canon(exact.subtract(a, Decimal(args[1]))))
    elif op == "mul":
        out.append(canon(exact.multiply(a, Decimal(args[1]))))
    elif op == "div":
        out.append(canon(divide(a, Decimal(args[1]))))
    elif op == "sqrt":
        out.append(canon(root.sqrt(a)))
    elif op == "cmp":
        b = Decimal(args[1])
        out.append(str((a > b) - (a < b)))
    elif op == "tof":
        out.append(str(struct.unpack("<q", struct.pack("<d", float(a)))[0]))
    else:
        out.append("unknown " + op)
sys.stdout.write("\n".join(out) + "\n")
)PY";

class ReferenceRun {
 public:
  ReferenceRun() {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("qvo_decimal_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  ~ReferenceRun() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void add(std::string line, std::string ours) {
    lines_.push_back(std::move(line));
    ours_.push_back(std::move(ours));
  }

  // Runs the reference over every line and compares its answers with ours.
  void check() {
    {
      std::ofstream script(dir_ / "reference.py");
      script << kReference;
      std::ofstream input(dir_ / "input.txt");
      for (const auto& line : lines_) input << line << '\n';
    }
    const std::string command =
        "python3 '" + (dir_ / "reference.py").string() + "' '" + (dir_ / "input.txt").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << output;
    std::istringstream answers(output);
    std::string theirs;
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      ASSERT_TRUE(std::getline(answers, theirs)) << "reference answered " << i << " of " << lines_.size() << " lines";
      if (theirs != ours_[i] && ++mismatches <= 5) {
        ADD_FAILURE() << lines_[i] << "\n  ours:   " << ours_[i] << "\n  python: " << theirs;
      }
    }
    EXPECT_EQ(mismatches, 0U);
  }

 private:
  std::filesystem::path dir_;
  std::vector<std::string> lines_;
  std::vector<std::string> ours_;
};

class RandomDecimals {
 public:
  explicit RandomDecimals(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t bits() { return rng_(); }
  int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

  // A finite double: moderate exponents mostly, the whole range sometimes.
  double f64() {
    std::uint64_t pattern = bits();
    if (below(4) != 0) {
      const std::uint64_t exponent = 1023 - 60 + static_cast<std::uint64_t>(below(120));
      pattern = (pattern & 0x800FFFFFFFFFFFFFULL) | (exponent << 52);
    }
    double value = std::bit_cast<double>(pattern);
    return std::isfinite(value) ? value : 1.5;
  }

  Decimal digits(int max_length, int min_scale, int max_scale) {
    std::string text = below(2) ? "-" : "";
    const int length = 1 + below(max_length);
    for (int i = 0; i < length; ++i) text += static_cast<char>('0' + below(10));
    const int scale = min_scale + below(max_scale - min_scale + 1);
    return Decimal(mpz_class(text, 10), scale);
  }

  Decimal any() {
    switch (below(5)) {
      case 0:
      case 1:
        return digits(40, -20, 40);
      case 2:
        return exact(f64());
      case 3:
        return Decimal(below(2001) - 1000);
      default:
        return digits(140, -5, 5);  // long integer parts
    }
  }

  Decimal non_zero() {
    Decimal value = any();
    return value.is_zero() ? Decimal(7) : value;
  }

 private:
  std::mt19937_64 rng_;
};

std::string hex(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", value);
  return buffer;
}

// A float compared by its bit pattern, as a signed 64-bit integer.
std::string bits_of(double value) { return std::to_string(std::bit_cast<std::int64_t>(value)); }

TEST(ExactDecimal, AgreesWithPythonDecimalOnRandomInputs) {
  RandomDecimals random(0x51ab1e);
  ReferenceRun run;
  for (int i = 0; i < 300; ++i) {
    const Decimal a = random.any();
    const Decimal b = random.any();
    run.add("add " + a.to_string() + " " + b.to_string(), (a + b).to_string());
    run.add("sub " + a.to_string() + " " + b.to_string(), (a - b).to_string());
    run.add("mul " + a.to_string() + " " + b.to_string(), (a * b).to_string());
    const Decimal d = random.non_zero();
    run.add("div " + a.to_string() + " " + d.to_string(), (a / d).to_string());
    const auto order = a <=> b;
    run.add("cmp " + a.to_string() + " " + b.to_string(), order < 0 ? "-1" : (order > 0 ? "1" : "0"));
    const Decimal radicand = abs(a * b);
    run.add("sqrt " + radicand.to_string(), sqrt(radicand).to_string());
    const double f = random.f64();
    run.add("f64 " + hex(f), exact(f).to_string());
  }
  // Rounding ties of the root: (r + 1/2)^2 for 100-digit r of either parity.
  for (int i = 0; i < 40; ++i) {
    const Decimal r = abs(random.digits(1, 0, 0)) + dec("1e99") * Decimal(1 + random.below(9)) +
                      random.digits(60, 0, 0) * Decimal(100);
    const Decimal half = r + dec("0.5");
    const Decimal radicand = half * half;
    run.add("sqrt " + radicand.to_string(), sqrt(radicand).to_string());
  }
  // Nearest floats: random decimals, midpoints of neighbouring floats, the
  // ends of the range.
  std::vector<Decimal> to_float;
  for (int i = 0; i < 200; ++i) {
    to_float.push_back(random.any());
    const double f = random.f64();
    const double g = std::nextafter(f, kInf);
    if (std::isfinite(g)) to_float.push_back((exact(f) + exact(g)) * dec("0.5"));
  }
  for (std::string_view text : {"1.7976931348623158e308", "1.7976931348623159e308", "2e308", "4.9e-324",
                                "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-330"}) {
    to_float.push_back(dec(text));
  }
  for (const Decimal& value : to_float) {
    run.add("tof " + value.to_string(), bits_of(value.to_f64()));
  }
  run.check();
}

}  // namespace
}  // namespace qvo::geometry
