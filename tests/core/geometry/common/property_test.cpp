#include "core/geometry/common/property.h"
#include "core/geometry/errors/error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace qvo::geometry {
namespace {

using Cached = CachedPropertyTypes;

template <class T>
Property<Cached> property(std::string name, bool primitive_aligned = false) {
  return Property<Cached>{primitive_aligned, RawProperty<Cached>{std::move(name), make_property<T>(Cached{})}};
}

template <class T>
const SharedPropertyContainer<T>& handle(const RawProperty<Cached>& raw) {
  return raw.data.get<T>();
}

template <class T>
std::vector<std::optional<T>> drain(PropertyValueStream<T> stream) {
  std::vector<std::optional<T>> out;
  while (auto item = stream.next()) out.push_back(item->value());
  return out;
}

// A value of every alternative, for tables over the ten value types.
SinglePropertyValueContainer some_value(std::size_t index) {
  return with_value_type(index, []<class T>() { return SinglePropertyValueContainer::of<T>(T{}); });
}

TEST(PropertyAddValueTest, AcceptsOnlyTheOwnAlternative) {
  struct Case {
    const char* name;
    std::size_t property_index;
    SinglePropertyValueContainer value;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"missing value of the own alternative", kPropertyValueIndex<double>,
       SinglePropertyValueContainer::missing<double>(), true},
      {"Float32 into Float64", kPropertyValueIndex<double>, SinglePropertyValueContainer::of<float>(1.5F), false},
      {"Timestamp into Timestamp", kPropertyValueIndex<UtcDateTime>,
       SinglePropertyValueContainer::present(UtcDateTime{}), true},
      {"String into VecInt", kPropertyValueIndex<std::vector<std::int64_t>>,
       SinglePropertyValueContainer::from_view(std::optional<std::string_view>("x")), false},
      {"Integer into Integer", kPropertyValueIndex<std::int64_t>, SinglePropertyValueContainer::of<std::int64_t>(7),
       true},
  };
  for (const Case& c : cases) {
    for (const bool synchronous : {false, true}) {
      Property<Cached> p = with_value_type(c.property_index, []<class T>() { return property<T>("p"); });
      ASSERT_TRUE(p.raw.push_value(some_value(c.property_index)).has_value());
      auto index = synchronous ? p.raw.push_value(c.value) : p.raw.add_value(c.value);
      ASSERT_EQ(index.has_value(), c.accepted) << c.name;
      if (c.accepted) {
        EXPECT_EQ(*index, 1u) << c.name;
        EXPECT_EQ(p.raw.get_value(1), c.value) << c.name;
        EXPECT_EQ(p.raw.data.len(), 2u) << c.name;
      } else {
        EXPECT_EQ(index.error().message(), "Property type mismatch") << c.name;
        EXPECT_FALSE((qvo::geometry::error_of(index.error()) != nullptr)) << c.name;
        EXPECT_EQ(p.raw.data.len(), 1u) << c.name;
      }
    }
  }
}

TEST(PropertyInMemoryTest, PushGetLenAndCapacity) {
  Property<Cached> p = property<std::int64_t>("count");
  EXPECT_TRUE(p.raw.data.is_empty());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p.raw.push_value(SinglePropertyValueContainer::of<std::int64_t>(std::int64_t(i) * 10)).value(), i);
  }
  EXPECT_EQ(p.raw.push_value(SinglePropertyValueContainer::missing<std::int64_t>()).value(), 3u);
  EXPECT_EQ(p.raw.data.len(), 4u);
  EXPECT_EQ(p.raw.get_value(2), SinglePropertyValueContainer::of<std::int64_t>(20));
  EXPECT_EQ(p.raw.get_value(3), SinglePropertyValueContainer::missing<std::int64_t>());
  EXPECT_FALSE(p.raw.get_value(4).has_value());

  p.raw.data.reserve(100);
  EXPECT_GE(downcast<BufferedPropertyValues<std::int64_t>>(*handle<std::int64_t>(p.raw))->capacity(), 104u);
  p.raw.data.shrink_to_fit();
  EXPECT_EQ(downcast<BufferedPropertyValues<std::int64_t>>(*handle<std::int64_t>(p.raw))->capacity(), 4u);
}

TEST(PropertyCopyTest, CopiesShareUntilTheFirstWrite) {
  struct Case {
    const char* name;
    void (*write)(Property<Cached>&);
    std::size_t len_after;
  };
  const std::vector<Case> cases = {
      {"push_value", [](Property<Cached>& p) { (void)p.raw.push_value(SinglePropertyValueContainer::present(3.0)); },
       3},
      {"add_value", [](Property<Cached>& p) { (void)p.raw.add_value(SinglePropertyValueContainer::present(3.0)); }, 3},
      {"reserve", [](Property<Cached>& p) { p.raw.data.reserve(10); }, 2},
      {"shrink_to_fit", [](Property<Cached>& p) { p.raw.data.shrink_to_fit(); }, 2},
  };
  for (const Case& c : cases) {
    Property<Cached> source = property<double>("depth", true);
    (void)source.raw.push_value(SinglePropertyValueContainer::present(1.0));
    (void)source.raw.push_value(SinglePropertyValueContainer::missing<double>());
    const CachedPropertyContainer<double>* before = handle<double>(source.raw).get();

    Property<Cached> copy = source;
    EXPECT_EQ(handle<double>(copy.raw).get(), before) << c.name;
    EXPECT_EQ(handle<double>(source.raw).use_count(), 2u) << c.name;
    EXPECT_FALSE(handle<double>(source.raw).owned()) << c.name;
    EXPECT_TRUE(copy.primitive_aligned) << c.name;

    c.write(copy);
    EXPECT_NE(handle<double>(copy.raw).get(), before) << c.name;
    EXPECT_EQ(handle<double>(source.raw).get(), before) << c.name;
    EXPECT_EQ(handle<double>(source.raw).use_count(), 1u) << c.name;
    EXPECT_TRUE(handle<double>(copy.raw).owned()) << c.name;
    EXPECT_EQ(copy.raw.data.len(), c.len_after) << c.name;
    EXPECT_EQ(source.raw.data.len(), 2u) << c.name;
    EXPECT_EQ(source.raw.get_value(0), SinglePropertyValueContainer::present(1.0)) << c.name;
    EXPECT_EQ(copy.raw.get_value(1), SinglePropertyValueContainer::missing<double>()) << c.name;
  }
}

TEST(SharedContainerTest, WritesInPlaceWhenAlone) {
  SharedPropertyContainer<std::string> a = Cached::create<std::string>();
  EXPECT_EQ(a.use_count(), 1u);
  EXPECT_TRUE(a.owned());
  const auto* content = a.get();
  EXPECT_EQ(add(a, std::optional<std::string>("x")).value(), 0u);
  EXPECT_EQ(a.get(), content);

  {
    SharedPropertyContainer<std::string> b = a;
    EXPECT_FALSE(a.owned());
  }
  reserve_values(a, 5);
  EXPECT_EQ(a.get(), content);
  EXPECT_TRUE(a.owned());
  EXPECT_EQ(add(a, std::optional<std::string>()).value(), 1u);
  EXPECT_EQ(drain(values(a)), (std::vector<std::optional<std::string>>{"x", std::nullopt}));
  EXPECT_TRUE(drain(values(Cached::create<float>())).empty());
}

TEST(SharedContainerTest, AddThroughACopyLeavesTheSource) {
  SharedPropertyContainer<std::vector<double>> a = Cached::create<std::vector<double>>();
  (void)add(a, std::optional<std::vector<double>>(std::vector<double>{1.0, 2.0}));
  SharedPropertyContainer<std::vector<double>> b = a;
  EXPECT_EQ(add(b, std::optional<std::vector<double>>(std::vector<double>{3.0})).value(), 1u);
  EXPECT_EQ(a->len(), 1u);
  EXPECT_EQ(b->len(), 2u);
  EXPECT_EQ(drain(values(a)), (std::vector<std::optional<std::vector<double>>>{std::vector<double>{1.0, 2.0}}));
}

TEST(PropertyIteratorHelperTest, BuildsTheInMemoryRepresentation) {
  auto floats = PropertyIteratorHelper<double>::from_range(std::vector<std::optional<double>>{1.5, std::nullopt, 3.0});
  EXPECT_EQ(floats.container.use_count(), 1u);
  EXPECT_TRUE(floats.container.owned());
  const auto* dense = downcast<BufferedPropertyValues<double>>(*floats.container);
  ASSERT_NE(dense, nullptr);
  EXPECT_EQ(dense->values(), (std::vector<double>{1.5, 0.0, 3.0}));
  EXPECT_TRUE(dense->is_missing(1));

  auto times = PropertyIteratorHelper<UtcDateTime>::from_range(std::vector<std::optional<UtcDateTime>>{});
  EXPECT_TRUE(times.container->is_empty());
  EXPECT_NE(downcast<MillisecondTimestampValues>(*times.container), nullptr);
  auto texts = PropertyIteratorHelper<std::string>::from_range(std::vector<std::optional<std::string>>{"a"});
  EXPECT_NE(downcast<OptionalValueArray<std::string>>(*texts.container), nullptr);
}

TEST(CreateRawPropertyTest, KeepsNameAndAlternativeForEveryValueType) {
  for (std::size_t index = 0; index < kPropertyValueTypeCount; ++index) {
    std::string name = "prop" + std::to_string(index);
    Property<Cached> source = with_value_type(index, [&]<class T>() { return property<T>(name, true); });
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(source.raw.push_value(some_value(index)).has_value());

    RawProperty<Cached> made = source.create_raw_property(Cached{});
    name += "changed";
    EXPECT_EQ(made.name, "prop" + std::to_string(index));
    EXPECT_EQ(made.data.index(), index);
    EXPECT_EQ(made.data.len(), 0u);
    made.data.visit([]<class T>(const SharedPropertyContainer<T>& c) {
      EXPECT_EQ(c.use_count(), 1u);
      EXPECT_TRUE(c.owned());
    });
    EXPECT_EQ(source.raw.data.len(), 1000u);
  }
  EXPECT_EQ(IntoPropertyContainer<double>::make_property(Cached{}).alternative_name(), "Float64");
}

TEST(SingleValueTest, FromViews) {
  const std::vector<double> doubles = {1.0, 2.0};
  const std::vector<bool> bools = {true, false};
  struct Case {
    const char* name;
    SinglePropertyValueContainer got;
    SinglePropertyValueContainer expected;
  };
  const std::vector<Case> cases = {
      {"absent text", SinglePropertyValueContainer::from_view(std::optional<std::string_view>()),
       SinglePropertyValueContainer::missing<std::string>()},
      {"empty text", SinglePropertyValueContainer::from_view(std::optional<std::string_view>("")),
       SinglePropertyValueContainer::of<std::string>("")},
      {"doubles", SinglePropertyValueContainer::from_view(std::optional<std::span<const double>>(doubles)),
       SinglePropertyValueContainer::present(doubles)},
      {"empty floats",
       SinglePropertyValueContainer::from_view(std::optional<std::span<const float>>(std::span<const float>())),
       SinglePropertyValueContainer::present(std::vector<float>())},
      {"absent integers", SinglePropertyValueContainer::from_view(std::optional<std::span<const std::int64_t>>()),
       SinglePropertyValueContainer::missing<std::vector<std::int64_t>>()},
      {"booleans", SinglePropertyValueContainer::from_view(std::optional<BoolArrayView>(BoolArrayView(bools))),
       SinglePropertyValueContainer::present(bools)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(PropertyDebugTest, Texts) {
  struct Case {
    std::string got;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {debug_string(property<double>("depth").raw),
       R"(RawProperty { name: "depth", data: Float64(CachedPropertyContainer<f64>) })"},
      {debug_string(property<UtcDateTime>("t").raw.data), "Timestamp(CachedPropertyContainer<DateTime<Utc>>)"},
      {debug_string(property<std::vector<std::int64_t>>("v").raw.data), "VecInt(CachedPropertyContainer<Vec<i64>>)"},
      {debug_string(SinglePropertyValueContainer::of<std::string>("a\"b")), R"(String(Some("a\"b")))"},
      {debug_string(SinglePropertyValueContainer::missing<bool>()), "Bool(None)"},
      {debug_string(SinglePropertyValueContainer::present(std::vector<float>{1.5F, 2.0F})),
       "VecFloat32(Some([1.5, 2.0]))"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// A family whose values come from a scripted list, as a download would
// deliver them; an error item fails the property. It also records the
// upload hook.
template <class T>
struct ScriptedValues {
  std::vector<Outcome<std::optional<T>>> items;
  std::string attached_to;
  std::size_t number = 0;
  int context = 0;
};

template <class T>
PropertyValueStream<T> values(const ScriptedValues<T>& c) {
  return PropertyValueStream<T>([&c, i = std::size_t{0}]() mutable -> std::optional<Outcome<std::optional<T>>> {
    if (i >= c.items.size()) return std::nullopt;
    return c.items[i++];
  });
}
template <class T>
Outcome<SharedPropertyContainer<T>> buffer(ScriptedValues<T>&& c) {
  return collect_values(values(c));
}
struct Sender {
  std::string name;
};
template <class T>
void initialize_buffer(ScriptedValues<T>& c, Sender& sender, std::size_t number, const int& context) {
  c.attached_to = sender.name;
  c.number = number;
  c.context = context;
}

struct ScriptedPropertyTypes {
  template <class T>
  using Container = ScriptedValues<T>;
};
using Scripted = ScriptedPropertyTypes;

Property<Scripted> scripted(std::string name, std::vector<Outcome<std::optional<double>>> items) {
  return Property<Scripted>{
      true,
      RawProperty<Scripted>{std::move(name), PropertyContainer<Scripted>::of<double>({std::move(items), "", 0, 0})}};
}

TEST(PropertyBufferTest, BuffersIntoMemory) {
  auto buffered = scripted("z", {std::optional<double>(1.0), std::optional<double>()}).buffer();
  ASSERT_TRUE(buffered.has_value());
  EXPECT_TRUE(buffered->primitive_aligned);
  EXPECT_EQ(buffered->raw.name, "z");
  EXPECT_EQ(drain(values(handle<double>(buffered->raw))), (std::vector<std::optional<double>>{1.0, std::nullopt}));

  auto in_memory = property<std::string>("s");
  (void)in_memory.raw.push_value(SinglePropertyValueContainer::of<std::string>("x"));
  const auto* content = handle<std::string>(in_memory.raw).get();
  auto same = std::move(in_memory).buffer();
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(handle<std::string>(same->raw).get(), content);
}

TEST(PropertyBufferTest, GeometryPropertiesInOrderFirstErrorWins) {
  EXPECT_TRUE(buffer_properties(std::vector<Property<Scripted>>{})->empty());

  const auto fail = [](const char* text) { return Outcome<std::optional<double>>(qvo::unexpected(ErrorReport(text))); };
  std::vector<Property<Scripted>> three;
  three.push_back(scripted("a", {std::optional<double>(1.0)}));
  three.push_back(scripted("b", {std::optional<double>(2.0), fail("second broke")}));
  three.push_back(scripted("c", {fail("third broke")}));
  auto result = buffer_properties(std::move(three));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "second broke");

  std::vector<Property<Scripted>> two;
  two.push_back(scripted("a", {std::optional<double>(1.0)}));
  two.push_back(scripted("b", {}));
  auto ok = buffer_properties(std::move(two));
  ASSERT_TRUE(ok.has_value());
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0].raw.name, "a");
  EXPECT_EQ((*ok)[1].raw.data.len(), 0u);
}

TEST(PropertyUploadHookTest, InitializeBufferReachesTheContainer) {
  Property<Scripted> p = scripted("a", {});
  Sender sender{"stream-1"};
  p.initialize_buffer(sender, 4, 17);
  const auto& container = p.raw.data.get<double>();
  EXPECT_EQ(container.attached_to, "stream-1");
  EXPECT_EQ(container.number, 4u);
  EXPECT_EQ(container.context, 17);
}

// Copies of one property read on several threads while the original is
// written: the readers keep seeing the values they were copied with.
TEST(SharedPropertyThreadsTest, CopiesReadOnSeveralThreads) {
  Property<Cached> source = property<double>("v");
  constexpr int kValues = 2000;
  for (int i = 0; i < kValues; ++i) (void)source.raw.push_value(SinglePropertyValueContainer::present(double(i)));

  std::vector<Property<Cached>> copies(4, source);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> readers;
  for (auto& copy : copies) {
    readers.emplace_back([&mismatches, copy]() mutable {
      for (int round = 0; round < 5; ++round) {
        int i = 0;
        for (const auto& item : drain(values(handle<double>(copy.raw)))) {
          if (item != double(i++)) ++mismatches;
        }
        Property<Cached> again = copy;  // copying on this thread while others copy theirs
        if (again.raw.data.len() != kValues) ++mismatches;
      }
    });
  }
  for (int i = 0; i < 100; ++i) {
    (void)source.raw.push_value(SinglePropertyValueContainer::present(-1.0));
    source.raw.data.shrink_to_fit();
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(source.raw.data.len(), std::size_t{kValues + 100});
  EXPECT_EQ(copies[0].raw.data.len(), std::size_t{kValues});
}

}  // namespace
}  // namespace qvo::geometry
