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

}  // namespace
}  // namespace qvo
