#include "core/geometry/common/property_container_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geometry/common/property_elevation.h"

namespace qvo::geometry {
namespace {

UtcDateTime at(int year, int month, int day, int hour, int minute, int second, std::uint32_t nanos = 0) {
  return UtcDateTime{year,
                     static_cast<std::uint8_t>(month),
                     static_cast<std::uint8_t>(day),
                     static_cast<std::uint8_t>(hour),
                     static_cast<std::uint8_t>(minute),
                     static_cast<std::uint8_t>(second),
                     nanos};
}

// A distinct present value per number, for every value type.
template <class T>
T sample(int i) {
  if constexpr (std::is_same_v<T, bool>) {
    return i % 4 == 1;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "v" + std::to_string(i);
  } else if constexpr (std::is_same_v<T, UtcDateTime>) {
    return at(2000 + i, 1, 2, 3, 4, 5, 6'000'000);  // whole milliseconds: both date-time forms keep it
  } else if constexpr (std::is_arithmetic_v<T>) {
    return static_cast<T>(i);
  } else {
    return T{static_cast<typename T::value_type>(i), static_cast<typename T::value_type>(i + 1)};
  }
}

// The slots of a container, owned, through the interface's iterator.
template <class T>
std::vector<std::optional<T>> slots(const CachedPropertyContainer<T>& container) {
  std::vector<std::optional<T>> out;
  auto it = container.iterate_values();
  while (auto slot = it->next()) out.push_back(owned_from_slot<T>(*slot));
  return out;
}

template <class C>
class RepresentationTest : public testing::Test {
 protected:
  using Value = typename C::Value;
  static std::optional<Value> v(int i) { return sample<Value>(i); }
  static constexpr std::nullopt_t none = std::nullopt;

  // value 1, missing, value 3
  static C make() {
    C c;
    c.push(v(1));
    c.push(none);
    c.push(v(3));
    return c;
  }
};

using Representations =
    testing::Types<BufferedPropertyValues<std::int64_t>, BufferedPropertyValues<double>, BufferedPropertyValues<float>,
                   BufferedPropertyValues<UtcDateTime>, MillisecondTimestampValues, OptionalValueArray<bool>,
                   OptionalValueArray<std::string>, OptionalValueArray<std::vector<std::int64_t>>,
                   OptionalValueArray<std::vector<double>>, OptionalValueArray<std::vector<float>>,
                   OptionalValueArray<std::vector<bool>>>;
TYPED_TEST_SUITE(RepresentationTest, Representations);

TYPED_TEST(RepresentationTest, PushReadSetAndIterate) {
  using T = typename TestFixture::Value;
  TypeParam c = TestFixture::make();
  const CachedPropertyContainer<T>& base = c;
  EXPECT_EQ(base.len(), 3u);
  EXPECT_FALSE(base.is_empty());
  EXPECT_EQ(owned_from_slot<T>(base.value_at(0)), TestFixture::v(1));
  EXPECT_FALSE(base.value_at(1).has_value());
  EXPECT_EQ(slots(base), (std::vector<std::optional<T>>{TestFixture::v(1), std::nullopt, TestFixture::v(3)}));

  c.set(std::nullopt, 0);
  c.set(TestFixture::v(7), 1);
  EXPECT_EQ(slots(base), (std::vector<std::optional<T>>{std::nullopt, TestFixture::v(7), TestFixture::v(3)}));

  EXPECT_THROW((void)base.value_at(3), std::out_of_range);
  EXPECT_THROW(c.set(TestFixture::v(1), 3), std::out_of_range);
  EXPECT_THROW(c.swap(0, 3), std::out_of_range);
}

TYPED_TEST(RepresentationTest, TruncateClearAndEmptyIteration) {
  using T = typename TestFixture::Value;
  TypeParam c = TestFixture::make();
  c.truncate_to(3);
  c.truncate_to(10);
  EXPECT_EQ(c.len(), 3u);
  c.truncate_to(2);
  EXPECT_EQ(c.len(), 2u);
  EXPECT_EQ(slots<T>(c).size(), 2u);

  c.clear();
  EXPECT_TRUE(c.is_empty());
  EXPECT_TRUE(slots<T>(c).empty());
  c.push(TestFixture::v(9));
  EXPECT_EQ(owned_from_slot<T>(c.value_at(0)), TestFixture::v(9));
}

TYPED_TEST(RepresentationTest, SwapMovesTheMissingFlagAlong) {
  using T = typename TestFixture::Value;
  TypeParam c = TestFixture::make();
  c.swap(1, 1);
  EXPECT_EQ(slots<T>(c), (std::vector<std::optional<T>>{TestFixture::v(1), std::nullopt, TestFixture::v(3)}));
  c.swap(0, 1);
  EXPECT_EQ(slots<T>(c), (std::vector<std::optional<T>>{std::nullopt, TestFixture::v(1), TestFixture::v(3)}));
}

TYPED_TEST(RepresentationTest, AppendMovesEverySlotAndEmptiesTheSource) {
  using T = typename TestFixture::Value;
  TypeParam c = TestFixture::make();
  TypeParam empty;
  c.append(empty);
  EXPECT_EQ(c.len(), 3u);

  TypeParam other;
  other.push(std::nullopt);
  other.push(TestFixture::v(5));
  c.append(other);
  EXPECT_EQ(slots<T>(c), (std::vector<std::optional<T>>{TestFixture::v(1), std::nullopt, TestFixture::v(3),
                                                        std::nullopt, TestFixture::v(5)}));
  EXPECT_EQ(other.len(), 0u);
  other.push(TestFixture::v(6));
  EXPECT_EQ(owned_from_slot<T>(other.value_at(0)), TestFixture::v(6));

  EXPECT_THROW(c.append(c), std::invalid_argument);
}

TYPED_TEST(RepresentationTest, CloneIsIndependentAndRecoverable) {
  using T = typename TestFixture::Value;
  TypeParam c = TestFixture::make();
  std::unique_ptr<CachedPropertyContainer<T>> copy = c.clone_helper();
  ASSERT_NE(downcast<TypeParam>(*copy), nullptr);
  copy->set(TestFixture::v(8), 0);
  copy->push(TestFixture::v(9));
  EXPECT_EQ(slots<T>(c), (std::vector<std::optional<T>>{TestFixture::v(1), std::nullopt, TestFixture::v(3)}));
  EXPECT_EQ(copy->len(), 4u);

  std::any owned = std::move(*copy).into_any();
  auto* recovered = std::any_cast<std::shared_ptr<TypeParam>>(&owned);
  ASSERT_NE(recovered, nullptr);
  EXPECT_EQ((*recovered)->len(), 4u);
}

TEST(BufferedPropertyValuesTest, MissingSlotEqualsOverwrittenSlot) {
  BufferedPropertyValues<double> pushed_missing;
  pushed_missing.push(std::nullopt);
  EXPECT_EQ(pushed_missing.len(), 1u);
  EXPECT_FALSE(pushed_missing.value_at(0).has_value());
  EXPECT_EQ(pushed_missing.values()[0], 0.0);

  BufferedPropertyValues<double> set_missing;
  set_missing.push(0.0);
  set_missing.set(std::nullopt, 0);
  EXPECT_EQ(pushed_missing, set_missing);

  BufferedPropertyValues<double> was_five;
  was_five.push(5.0);
  was_five.set(std::nullopt, 0);
  EXPECT_EQ(pushed_missing, was_five);
}

TEST(BufferedPropertyValuesTest, FloatEquality) {
  struct Case {
    const char* name;
    double a;
    double b;
    bool equal;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : std::vector<Case>{{"same", 1.5, 1.5, true},
                                         {"signed zeros", 0.0, -0.0, true},
                                         {"NaN", nan, nan, false},
                                         {"differ", 1, 2, false}}) {
    BufferedPropertyValues<double> a;
    a.push(c.a);
    BufferedPropertyValues<double> b;
    b.push(c.b);
    EXPECT_EQ(a == b, c.equal) << c.name;
  }
  BufferedPropertyValues<double> with_nan;
  with_nan.push(nan);
  ASSERT_TRUE(with_nan.value_at(0).has_value());
  EXPECT_TRUE(std::isnan(*with_nan.value_at(0)));
  EXPECT_FALSE(with_nan == BufferedPropertyValues<double>(with_nan));
}

TEST(BufferedPropertyValuesTest, BorrowedIterationAndReserve) {
  BufferedPropertyValues<std::int64_t> c;
  c.reserve_exact(3);
  EXPECT_GE(c.capacity(), 3u);
  c.push(4);
  c.push(std::nullopt);
  std::vector<const std::int64_t*> seen(c.begin(), c.end());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(*seen[0], 4);
  EXPECT_EQ(seen[1], nullptr);
  EXPECT_EQ(c.owned_value_at(0), 4);
  c.shrink_to_fit();
  EXPECT_EQ(c.capacity(), 2u);
}

TEST(MillisecondTimestampTest, StoresMillisecondsAndReadsBack) {
  struct Case {
    const char* name;
    UtcDateTime in;
    std::int64_t millis;
    UtcDateTime out;
  };
  const std::vector<Case> cases = {
      {"epoch", at(1970, 1, 1, 0, 0, 0), 0, at(1970, 1, 1, 0, 0, 0)},
      {"half a second before the epoch", at(1969, 12, 31, 23, 59, 59, 500'000'000), -500,
       at(1969, 12, 31, 23, 59, 59, 500'000'000)},
      {"sub-millisecond digits dropped", at(2024, 5, 1, 8, 15, 42, 123'456'789), 1714551342123,
       at(2024, 5, 1, 8, 15, 42, 123'000'000)},
      {"before the epoch floors", at(1969, 12, 31, 23, 59, 59, 999'999'999), -1,
       at(1969, 12, 31, 23, 59, 59, 999'000'000)},
      {"leap second spills into the next second", at(2016, 12, 31, 23, 59, 59, 1'250'000'000), 1483228800250,
       at(2017, 1, 1, 0, 0, 0, 250'000'000)},
  };
  for (const Case& c : cases) {
    MillisecondTimestampValues values;
    values.push(c.in);
    EXPECT_EQ(values.millis().values().at(0), c.millis) << c.name;
    EXPECT_EQ(values.value_at(0), c.out) << c.name;
    EXPECT_EQ(slots<UtcDateTime>(values).at(0), c.out) << c.name;
  }

  MillisecondTimestampValues missing;
  missing.push(std::nullopt);
  EXPECT_EQ(missing.millis().values().at(0), 0);
  EXPECT_FALSE(missing.value_at(0).has_value());

  BufferedPropertyValues<UtcDateTime> full;
  full.push(at(2024, 5, 1, 8, 15, 42, 123'456'789));
  EXPECT_EQ(full.value_at(0), at(2024, 5, 1, 8, 15, 42, 123'456'789));
  EXPECT_THROW(missing.push(at(2023, 2, 29, 0, 0, 0)), std::invalid_argument);
}

TEST(MillisecondTimestampTest, CountsOutOfReachAreDecodingErrors) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const std::int64_t last = timestamp_to_millis(at(kMaxTimestampYear, 12, 31, 23, 59, 59, 999'000'000));
  const std::int64_t first = timestamp_to_millis(at(kMinTimestampYear, 1, 1, 0, 0, 0));
  struct Case {
    std::int64_t millis;
    bool in_reach;
  };
  for (const Case& c : std::vector<Case>{{0, true},
                                         {-500, true},
                                         {last, true},
                                         {first, true},
                                         {last + 1, false},
                                         {first - 1, false},
                                         {max, false},
                                         {min, false}}) {
    auto decoded = decode_timestamp_millis(c.millis);
    EXPECT_EQ(decoded.has_value(), c.in_reach) << c.millis;
    if (c.in_reach) {
      EXPECT_EQ(timestamp_to_millis(*decoded), c.millis);
    } else {
      EXPECT_EQ(decoded.error().message(), "Timestamp out of range: " + std::to_string(c.millis) + " ms");
    }
  }

  BufferedPropertyValues<std::int64_t> raw;
  raw.push(-500);
  raw.push(std::nullopt);
  auto accepted = MillisecondTimestampValues::from_millis(raw);
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->value_at(0), at(1969, 12, 31, 23, 59, 59, 500'000'000));
  raw.push(max);
  auto refused = MillisecondTimestampValues::from_millis(raw);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Timestamp out of range: " + std::to_string(max) + " ms");
}

TEST(MillisecondTimestampTest, AppendJoinsBothDateTimeFormsValueByValue) {
  MillisecondTimestampValues millis;
  millis.push(at(2000, 1, 1, 0, 0, 0));
  BufferedPropertyValues<UtcDateTime> full;
  full.push(at(2024, 5, 1, 8, 15, 42, 123'456'789));
  full.push(std::nullopt);

  millis.append(full);
  EXPECT_EQ(full.len(), 0u);
  EXPECT_EQ(slots<UtcDateTime>(millis),
            (std::vector<std::optional<UtcDateTime>>{at(2000, 1, 1, 0, 0, 0), at(2024, 5, 1, 8, 15, 42, 123'000'000),
                                                     std::nullopt}));

  full.push(at(1999, 1, 1, 0, 0, 0, 1));
  full.append(millis);
  EXPECT_EQ(millis.len(), 0u);
  EXPECT_EQ(full.len(), 4u);
  EXPECT_EQ(full.value_at(0), at(1999, 1, 1, 0, 0, 0, 1));
  EXPECT_EQ(full.value_at(2), at(2024, 5, 1, 8, 15, 42, 123'000'000));
  EXPECT_FALSE(full.value_at(3).has_value());
}

TEST(OptionalValueArrayTest, ViewsPointIntoTheStoredValues) {
  OptionalValueArray<std::string> texts;
  texts.push(std::string("abc"));
  texts.push(std::string());
  texts.push(std::nullopt);
  EXPECT_EQ(texts.value_at(0)->data(), texts.slots()[0]->data());
  EXPECT_TRUE(texts.value_at(1).has_value());
  EXPECT_FALSE(texts.value_at(2).has_value());

  auto copy = texts.clone_helper();
  copy->set(std::string("changed"), 0);
  EXPECT_EQ(*texts.value_at(0), "abc");
  EXPECT_EQ(*copy->value_at(0), "changed");
}

TEST(ContainerDebugTest, NamesTheInterfaceAndTheValueType) {
  EXPECT_EQ(debug_string(BufferedPropertyValues<double>()), "CachedPropertyContainer<f64>");
  EXPECT_EQ(debug_string(MillisecondTimestampValues()), "CachedPropertyContainer<DateTime<Utc>>");
  EXPECT_EQ(debug_string(OptionalValueArray<std::vector<bool>>()), "CachedPropertyContainer<Vec<bool>>");
}

TEST(ElevationTest, PresentAndAbsentContainers) {
  ElevationValues absent;
  reserve_values(absent, 10);
  EXPECT_EQ(add(absent, 1.0).value(), 0u);
  EXPECT_EQ(add(absent, 2.0).value(), 0u);
  EXPECT_FALSE(values(absent).has_value());

  ElevationValues present = BufferedPropertyValues<double>();
  reserve_values(present, 2);
  EXPECT_EQ(add(present, 1.5).value(), 0u);
  EXPECT_EQ(add(present, std::nullopt).value(), 1u);
  EXPECT_EQ(present->values()[1], 0.0);
  auto stream = values(present);
  ASSERT_TRUE(stream.has_value());
  std::vector<std::optional<double>> seen;
  while (auto item = stream->next()) seen.push_back(item->value());
  EXPECT_EQ(seen, (std::vector<std::optional<double>>{1.5, std::nullopt}));
}

}  // namespace
}  // namespace qvo::geometry
