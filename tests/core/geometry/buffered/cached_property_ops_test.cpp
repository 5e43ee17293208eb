#include "core/geometry/buffered/cached_property_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/geometry/errors/error.h"
#include "tests/core/base/log_capture.h"
#include "tests/core/geometry/buffered/cached_property_fixtures.h"

namespace qvo::geometry {
namespace {

using Cached = CachedPropertyTypes;
using Ints = std::vector<std::optional<std::int64_t>>;
using Texts = std::vector<std::optional<std::string>>;

using fixtures::cached_property;
using fixtures::cached_values;

struct WarnCapture {
  std::shared_ptr<log::testing::CaptureSink> sink = std::make_shared<log::testing::CaptureSink>();
  log::ScopedLogger logger{std::make_shared<log::Logger>(log::Filter::parse("warn"), sink, false)};

  bool saw(std::string_view text) const {
    for (const auto& line : sink->lines()) {
      if (line.find("WARN") != std::string::npos && line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

UtcDateTime at_unix(std::int64_t seconds, std::uint32_t nanoseconds) { return *utc_from_unix(seconds, nanoseconds); }

TEST(CachedPropertyReadTest, LengthAndNullTests) {
  const CachedProperty empty = cached_property<std::string>("e", {});
  EXPECT_EQ(len(empty), 0U);
  EXPECT_TRUE(is_empty(empty));
  EXPECT_TRUE(all_are_none(empty));

  // An empty text is a present value.
  const CachedProperty blank = cached_property<std::string>("t", {std::string(), std::nullopt});
  EXPECT_FALSE(nth_is_none(blank, 0));
  EXPECT_TRUE(nth_is_none(blank, 1));
  EXPECT_FALSE(all_are_none(blank));
  EXPECT_EQ(nth(blank, 0), SinglePropertyValueContainer::of<std::string>(""));

  const CachedProperty nulls = cached_property<double>("n", {std::nullopt, std::nullopt});
  EXPECT_FALSE(is_empty(nulls));
  EXPECT_TRUE(all_are_none(nulls));
  EXPECT_EQ(nth(nulls, 1), SinglePropertyValueContainer::missing<double>());

  // A position past the end is a fault, never a read out of bounds.
  EXPECT_THROW((void)nth(blank, 2), std::out_of_range);
}

TEST(CachedPropertyReadTest, TimestampsKeepWholeMilliseconds) {
  CachedProperty stamps =
      cached_property<UtcDateTime>("t", {at_unix(1'700'000'000, 123'999'999), at_unix(-1, 999'999)});
  push_value_to_self(stamps, 0);
  EXPECT_EQ(cached_values<UtcDateTime>(stamps),
            (std::vector<std::optional<UtcDateTime>>{at_unix(1'700'000'000, 123'000'000), at_unix(-1, 0),
                                                     at_unix(1'700'000'000, 123'000'000)}));
}

TEST(CachedPropertyWriteTest, PushNullAndPushValueToSelf) {
  CachedProperty numbers = cached_property<std::int64_t>("n", {5, std::nullopt});
  push_value_to_self(numbers, 1);
  EXPECT_EQ(cached_values<std::int64_t>(numbers), (Ints{5, std::nullopt, std::nullopt}));
  push_value_to_self(numbers, 0);
  push_null(numbers);
  EXPECT_EQ(cached_values<std::int64_t>(numbers), (Ints{5, std::nullopt, std::nullopt, 5, std::nullopt}));
}

TEST(CachedPropertyWriteTest, WritesToASharedContainerStayWithTheWriter) {
  CachedProperty texts = cached_property<std::string>("t", {"a"});
  CachedProperty other = texts;  // shares the container
  ASSERT_EQ(texts.raw.data.get<std::string>().get(), other.raw.data.get<std::string>().get());

  push_value_to_self(texts, 0);
  push_null(other);
  EXPECT_EQ(cached_values<std::string>(texts), (Texts{"a", "a"}));
  EXPECT_EQ(cached_values<std::string>(other), (Texts{"a", std::nullopt}));

  CachedProperty source = cached_property<std::string>("s", {"x"});
  CachedProperty holder = texts;
  ASSERT_TRUE(append(texts, source).has_value());
  EXPECT_EQ(cached_values<std::string>(texts), (Texts{"a", "a", "x"}));
  EXPECT_EQ(cached_values<std::string>(holder), (Texts{"a", "a"}));

  CachedProperty filtered_holder = texts;
  ASSERT_TRUE(filter(texts, {false, true, true}).has_value());
  EXPECT_EQ(cached_values<std::string>(texts), (Texts{"a", "x"}));
  EXPECT_EQ(cached_values<std::string>(filtered_holder), (Texts{"a", "a", "x"}));
}

TEST(CachedPropertyWriteTest, CopyValueToOther) {
  const CachedProperty source = cached_property<std::int64_t>("s", {7, std::nullopt});
  CachedProperty target = cached_property<std::int64_t>("t", {1});
  ASSERT_TRUE(copy_value_to_other(source, 0, target).has_value());
  ASSERT_TRUE(copy_value_to_other(source, 1, target).has_value());
  EXPECT_EQ(cached_values<std::int64_t>(target), (Ints{1, 7, std::nullopt}));
  EXPECT_EQ(cached_values<std::int64_t>(source), (Ints{7, std::nullopt}));
}

TEST(CachedPropertyWriteTest, AppendMovesTheValues) {
  CachedProperty merged = cached_property<std::int64_t>("a", {1, 2});
  CachedProperty part = cached_property<std::int64_t>("b", {4, std::nullopt, 5}, true);
  ASSERT_TRUE(append(merged, part).has_value());
  EXPECT_EQ(cached_values<std::int64_t>(merged), (Ints{1, 2, 4, std::nullopt, 5}));
  EXPECT_TRUE(is_empty(part));
  EXPECT_EQ(part.raw.name, "b");
  EXPECT_TRUE(part.primitive_aligned);
}

// Between two value types both operations fail, warn, and change nothing.
TEST(CachedPropertyWriteTest, DifferentValueTypesAreRefused) {
  struct Case {
    const char* name;
    bool use_append;
  };
  for (const Case& c : {Case{"copy_value_to_other", false}, Case{"append", true}}) {
    SCOPED_TRACE(c.name);
    WarnCapture warnings;
    CachedProperty narrow = cached_property<float>("f32", {1.5F});
    CachedProperty wide = cached_property<double>("f64", {2.5});
    auto result = c.use_append ? append(wide, narrow) : copy_value_to_other(narrow, 0, wide);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "Mismatch between property type and values");
    ASSERT_TRUE((qvo::geometry::error_of(result.error()) != nullptr));
    EXPECT_NE(qvo::geometry::error_of(result.error())->get_if<Error::PropertyTypeMismatch>(), nullptr);
    EXPECT_EQ(cached_values<float>(narrow), (std::vector<std::optional<float>>{1.5F}));
    EXPECT_EQ(cached_values<double>(wide), (std::vector<std::optional<double>>{2.5}));
    EXPECT_TRUE(warnings.saw("Mismatched property types"));
  }
}

TEST(CachedPropertyFilterTest, FilterByFlags) {
  struct Case {
    const char* name;
    std::vector<bool> flags;
    Ints expected;
    const char* error;  // null: success
  };
  const std::vector<Case> cases = {
      {"keeps flagged values and nulls", {true, true, false}, {1, std::nullopt}, nullptr},
      {"keeps nothing", {false, false, false}, {}, nullptr},
      {"too few flags", {true, true}, {1, std::nullopt, 3}, "Property length and filter list mismatch"},
      {"too many flags", {true, true, true, true}, {1, std::nullopt, 3}, "Property length and filter list mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CachedProperty p = cached_property<std::int64_t>("p", {1, std::nullopt, 3});
    auto result = filter(p, c.flags);
    EXPECT_EQ(result.has_value(), c.error == nullptr);
    if (c.error != nullptr) {
      EXPECT_EQ(result.error().message(), c.error);
    }
    EXPECT_EQ(cached_values<std::int64_t>(p), c.expected);
  }

  CachedProperty empty = cached_property<std::int64_t>("e", {});
  EXPECT_TRUE(filter(empty, {}).has_value());
  EXPECT_TRUE(is_empty(empty));
}

TEST(CachedPropertyFilterTest, FilterByIndicesSelectsReordersAndRepeats) {
  CachedProperty p = cached_property<std::string>("p", {"a", "b", "c"});
  const std::vector<std::size_t> positions = {2, 0, 2};
  filter_by_indices(p, positions);
  EXPECT_EQ(cached_values<std::string>(p), (Texts{"c", "a", "c"}));
  filter_by_indices(p, {});
  EXPECT_TRUE(is_empty(p));
}

// Rebuilt containers use the value type's in-memory representation, so
// they can be appended to the factory's containers afterwards.
TEST(CachedPropertyFilterTest, RebuiltContainersKeepTheRepresentation) {
  CachedProperty stamps = cached_property<UtcDateTime>("t", {at_unix(1, 0), std::nullopt});
  CachedProperty floats = cached_property<float>("f", {1.0F, 2.0F});
  CachedProperty flags = cached_property<std::vector<bool>>("b", {std::vector<bool>{true}, std::nullopt});
  ASSERT_TRUE(filter(stamps, {false, true}).has_value());
  filter_by_indices(floats, std::vector<std::size_t>{1});
  ASSERT_TRUE(filter(flags, {true, true}).has_value());

  EXPECT_NE(downcast<MillisecondTimestampValues>(*stamps.raw.data.get<UtcDateTime>()), nullptr);
  EXPECT_NE(downcast<BufferedPropertyValues<float>>(*floats.raw.data.get<float>()), nullptr);
  EXPECT_NE(downcast<OptionalValueArray<std::vector<bool>>>(*flags.raw.data.get<std::vector<bool>>()), nullptr);
  EXPECT_EQ(cached_values<UtcDateTime>(stamps), (std::vector<std::optional<UtcDateTime>>{std::nullopt}));
  EXPECT_EQ(cached_values<float>(floats), (std::vector<std::optional<float>>{2.0F}));
}

TEST(CachedPropertyDuplicateTest, EveryValueFourTimes) {
  auto repeated = duplicate_primitive(cached_property<std::int64_t>("p", {1, std::nullopt, 3}).raw.data);
  const CachedProperty out{true, RawProperty<Cached>{"p", std::move(repeated)}};
  EXPECT_EQ(cached_values<std::int64_t>(out),
            (Ints{1, 1, 1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3, 3, 3, 3}));

  for (std::size_t kind = 0; kind < kPropertyValueTypeCount; ++kind) {
    auto empty = with_value_type(kind, []<class T>() { return cached_property<T>("e", {}).raw.data; });
    const auto result = duplicate_primitive(std::move(empty));
    EXPECT_EQ(result.index(), kind);
    EXPECT_EQ(result.len(), 0U);
  }
}

// Copies of one property written on several threads at once: each write
// copies the shared values first, so no thread sees another's values.
TEST(CachedPropertyThreadsTest, WritesToSharedCopiesOnSeveralThreads) {
  const CachedProperty original = cached_property<std::string>("t", {"a", std::nullopt, "c"});
  constexpr std::size_t kThreads = 4;
  std::vector<CachedProperty> copies(kThreads, original);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&copy = copies[t], t] {
      push_value_to_self(copy, 0);
      CachedProperty extra = cached_property<std::string>("x", {std::to_string(t)});
      (void)append(copy, extra);
      (void)filter(copy, {true, false, true, true, true});
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(cached_values<std::string>(original), (Texts{"a", std::nullopt, "c"}));
  for (std::size_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(cached_values<std::string>(copies[t]), (Texts{"a", "c", "a", std::to_string(t)}));
  }
}

std::vector<CachedProperty> part(std::int64_t first, std::int64_t second) {
  std::vector<CachedProperty> out;
  out.push_back(cached_property<std::int64_t>("b", {first * 10, second * 10}));
  out.push_back(cached_property<std::int64_t>("a", {first, second}));
  return out;
}

TEST(MergePropertiesTest, SortsByNameAndAppendsEachPart) {
  MergeProperties merge;
  ASSERT_TRUE(merge.add(part(1, 2)).has_value());
  EXPECT_FALSE(merge.first);
  auto second = part(3, 4);
  std::swap(second[0], second[1]);  // (a, b) this time
  ASSERT_TRUE(merge.add(std::move(second)).has_value());

  ASSERT_EQ(merge.merged_properties.size(), 2U);
  EXPECT_EQ(merge.merged_properties[0].raw.name, "a");
  EXPECT_EQ(merge.merged_properties[1].raw.name, "b");
  EXPECT_EQ(cached_values<std::int64_t>(merge.merged_properties[0]), (Ints{1, 2, 3, 4}));
  EXPECT_EQ(cached_values<std::int64_t>(merge.merged_properties[1]), (Ints{10, 20, 30, 40}));
}

TEST(MergePropertiesTest, NamesSortByteForByte) {
  MergeProperties merge;
  std::vector<CachedProperty> props;
  for (const char* name : {"b", "\xc3\xa9", "B", "ab", "a"}) props.push_back(cached_property<bool>(name, {}));
  ASSERT_TRUE(merge.add(std::move(props)).has_value());
  std::vector<std::string> names;
  for (const auto& p : merge.merged_properties) names.push_back(p.raw.name);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "b", "\xc3\xa9"}));
}

TEST(MergePropertiesTest, ThirdPartFailures) {
  struct Case {
    const char* name;
    std::vector<CachedProperty> (*third)();
    const char* error;
    Ints merged_a;  // the merged a afterwards
  };
  const std::vector<Case> cases = {
      {"other names",
       [] {
         std::vector<CachedProperty> out;
         out.push_back(cached_property<std::int64_t>("c", {0}));
         out.push_back(cached_property<std::int64_t>("a", {5}));
         return out;
       },
       "Geometry parts should have the same properties", Ints{1, 2, 3, 4, 5}},
      {"fewer properties",
       [] {
         std::vector<CachedProperty> out;
         out.push_back(cached_property<std::int64_t>("a", {5}));
         return out;
       },
       "Geometry parts should have the same number of properties", Ints{1, 2, 3, 4}},
      {"other value type",
       [] {
         std::vector<CachedProperty> out;
         out.push_back(cached_property<std::int64_t>("b", {50}));
         out.push_back(cached_property<double>("a", {5.0}));
         return out;
       },
       "Mismatch between property type and values", Ints{1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MergeProperties merge;
    ASSERT_TRUE(merge.add(part(1, 2)).has_value());
    ASSERT_TRUE(merge.add(part(3, 4)).has_value());
    auto result = merge.add(c.third());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.error);
    EXPECT_EQ(cached_values<std::int64_t>(merge.merged_properties[0]), c.merged_a);
  }
}

TEST(MergePropertiesTest, FirstPartWithoutPropertiesRequiresNoneLater) {
  MergeProperties merge;
  ASSERT_TRUE(merge.add({}).has_value());
  EXPECT_FALSE(merge.first);
  EXPECT_TRUE(merge.merged_properties.empty());
  EXPECT_TRUE(merge.add({}).has_value());
  auto result = merge.add(part(1, 2));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Geometry parts should have the same number of properties");
}

TEST(MergePropertiesTest, DifferentAlignmentIsJoinedWithAWarning) {
  WarnCapture warnings;
  MergeProperties merge;
  std::vector<CachedProperty> first;
  first.push_back(cached_property<std::int64_t>("depth", {1}, false));
  std::vector<CachedProperty> second;
  second.push_back(cached_property<std::int64_t>("depth", {2}, true));
  ASSERT_TRUE(merge.add(std::move(first)).has_value());
  ASSERT_TRUE(merge.add(std::move(second)).has_value());
  EXPECT_FALSE(merge.merged_properties[0].primitive_aligned);
  EXPECT_EQ(cached_values<std::int64_t>(merge.merged_properties[0]), (Ints{1, 2}));
  EXPECT_TRUE(warnings.saw("Merging properties of different alignment"));
  EXPECT_TRUE(warnings.saw("depth"));
}

}  // namespace
}  // namespace qvo::geometry
