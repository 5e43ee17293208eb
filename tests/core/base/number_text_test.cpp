#include "core/base/number_text.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace qvo {
namespace {

TEST(NumberText, DebugStyleOfDoubles) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {100.0, "100.0"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e17, "1.5e17"},
      {1e23, "1e23"},
      {0.0001, "0.0001"},
      {0.00001, "1e-5"},
      {1.25e-7, "1.25e-7"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_double(value, NumberStyle::Debug), text) << text;
}

TEST(NumberText, DebugStyleOfFloatsUsesFloatDigits) {
  EXPECT_EQ(format_float(0.1f, NumberStyle::Debug), "0.1");
  EXPECT_EQ(format_float(1.0f, NumberStyle::Debug), "1.0");
  EXPECT_EQ(format_float(2147483648.0f, NumberStyle::Debug), "2147483600.0");
  EXPECT_EQ(format_float(3.4028235e38f, NumberStyle::Debug), "3.4028235e38");
}

TEST(NumberText, PositionalStyleOfDoubles) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {100.0, "100"},
      {1e21, "1000000000000000000000"},
      {1e23, "100000000000000000000000"},
      {1e-7, "0.0000001"},
      {2.220446049250313e-12, "0.000000000002220446049250313"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_double(value, NumberStyle::Positional), text) << text;
  EXPECT_EQ(format_float(2147483648.0f, NumberStyle::Positional), "2147483600");
  EXPECT_EQ(format_float(0.1f, NumberStyle::Positional), "0.1");
}

TEST(NumberText, FixedDecimalsRoundFromTheExactValue) {
  struct Case {
    double value;
    unsigned decimals;
    const char* text;
  };
  const std::vector<Case> cases = {
      {1.0 / 3.0, 3, "0.333"},
      {100.0, 2, "100.00"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.125, 2, "0.12"},  // an exact tie goes to the even digit
      {0.375, 2, "0.38"},
      {0.1, 20, "0.10000000000000000555"},
      {1.005, 2, "1.00"},  // 1.005 is a little below its decimal text
      {-0.0, 3, "-0.000"},
      {-1.5, 1, "-1.5"},
      {1e22, 1, "10000000000000000000000.0"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
      {-std::numeric_limits<double>::infinity(), 2, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.text;
  EXPECT_EQ(format_fixed(std::numeric_limits<double>::max(), 65535).size(), 309u + 1 + 65535);
}

}  // namespace
}  // namespace qvo
