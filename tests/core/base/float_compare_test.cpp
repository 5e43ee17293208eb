#include "core/base/float_compare.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvo::helper::floats {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FloatCompareTest, Comparisons) {
  struct Case {
    double a;
    double b;
    bool ge;
    bool le;
    bool eq;
  };
  const std::vector<Case> cases = {
      {1.0, 1.0 + 1e-12, true, true, true}, {1.0, 1.0 + 3e-12, false, true, false}, {0.0, 2.3e-12, false, true, false},
      {0.0, 2.2e-12, true, true, true},     {5.0, 1.0, true, false, false},         {-1.0, -1.0, true, true, true},
      {kNaN, 0.0, false, false, false},     {0.0, kNaN, false, false, false},       {kInf, kInf, false, false, false},
      {kInf, 0.0, true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(approx_ge(c.a, c.b), c.ge) << c.a << " " << c.b;
    EXPECT_EQ(approx_le(c.a, c.b), c.le) << c.a << " " << c.b;
    EXPECT_EQ(approx_eq(c.a, c.b), c.eq) << c.a << " " << c.b;
  }
}

TEST(FloatCompareTest, BetweenBoundsInEitherOrder) {
  struct Case {
    double first;
    double second;
    double value;
    bool between;
  };
  const std::vector<Case> cases = {
      {5.0, 1.0, 3.0, true},
      {5.0, 1.0, 5.000000000002, true},
      {5.0, 1.0, 5.000000000003, false},
      {1.0, 5.0, 3.0, true},
      {1.0, 5.0, 0.999999999998, true},
      {1.0, 5.0, 0.9, false},
      {1.0, 5.0, kNaN, false},
      {2.0, 2.0, 2.0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(value_is_approx_between(c.first, c.second, c.value), c.between) << c.value;
}

TEST(FloatCompareTest, PrintWithMaxPrecision) {
  struct Case {
    unsigned precision;
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {3, 0.1, "0.1"},
      {3, 1.0 / 3.0, "0.333"},
      {2, 100.0, "100"},
      {0, 100.0, "100"},
      {0, 2.5, "2"},
      {2, 0.125, "0.12"},
      {3, 1.0, "1"},
      {3, -0.0, "-0"},
      {5, 1e-7, "0.00000"},
      {7, 1e-7, "0.0000001"},
      {1, 1e21, "1000000000000000000000"},
      {3, 2.675, "2.675"},
      {2, 2.675, "2.67"},
      {3, kNaN, "NaN"},
      {3, kInf, "inf"},
      {3, -kInf, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(print_with_max_precision(c.precision, c.value), c.text) << c.text;
  EXPECT_EQ(print_with_max_precision(65'535, 0.5), "0.5");
  EXPECT_THROW(print_with_max_precision(65'536, 0.5), std::invalid_argument);
}

}  // namespace
}  // namespace qvo::helper::floats
