// Histogram bins and the key that finds a value's bin in an ordered map.
#include <gtest/gtest.h>

#include <cmath>
#include <compare>
#include <limits>
#include <map>
#include <vector>

#include "core/geometry/common/histogram.h"

namespace qvo::geometry {
namespace {

TEST(HistogramBin, DecrementStopsAtZero) {
  HistogramBin bin{0.0, 5.0, 1};
  EXPECT_TRUE(bin.decrement());
  EXPECT_EQ(bin.number_of_values, 0);
  const auto refused = bin.decrement();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Cannot lower the number of values below 0");
  EXPECT_EQ(bin.number_of_values, 0);
}

TEST(HistogramMapKey, ValuesFallIntoRangesWithBothBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    MapKey a;
    MapKey b;
    std::weak_ordering expected;
  };
  using R = MapKey::Range;
  using V = MapKey::Value;
  const auto eq = std::weak_ordering::equivalent;
  const auto lt = std::weak_ordering::less;
  const auto gt = std::weak_ordering::greater;
  const std::vector<Case> cases = {
      {V{5.0}, R{5.0, 10.0}, eq},     {V{5.0}, R{0.0, 5.0}, eq},
      {V{10.5}, R{5.0, 10.0}, gt},    {V{-1.0}, R{0.0, 5.0}, lt},
      {R{0.0, 5.0}, V{-1.0}, gt},  // mirrored
      {R{5.0, 10.0}, V{10.5}, lt},    {V{nan}, R{0.0, 5.0}, eq},
      {V{-nan}, R{-inf, inf}, eq},    {R{5.0, 10.0}, R{5.0, 99.0}, eq},  // upper bounds are not looked at
      {R{1.0, 2.0}, R{5.0, 6.0}, lt}, {R{-0.0, 1.0}, R{0.0, 1.0}, lt},   // total order of doubles
      {V{-0.0}, V{0.0}, lt},          {V{nan}, V{inf}, gt},
      {V{-nan}, V{-inf}, lt},         {V{nan}, V{nan}, eq},
      {V{2.0}, V{1.0}, gt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].a <=> cases[i].b, cases[i].expected) << "case " << i;
  }
}

TEST(HistogramMapKey, FindsTheBinOfAValueInAnOrderedMap) {
  std::map<MapKey, HistogramBin> bins;
  for (double lower : {0.0, 10.0, 20.0})
    bins.emplace(MapKey::Range{lower, lower + 9.5}, HistogramBin{lower, lower + 9.5, 0});
  const auto found = bins.find(MapKey::Value{12.25});
  ASSERT_NE(found, bins.end());
  EXPECT_EQ(found->second.lower, 10.0);
  EXPECT_EQ(bins.find(MapKey::Value{9.75}), bins.end());  // between two bins
  EXPECT_EQ(bins.find(MapKey::Value{30.0}), bins.end());
}

}  // namespace
}  // namespace qvo::geometry
