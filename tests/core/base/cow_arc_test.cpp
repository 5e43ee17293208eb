#include "core/base/cow_arc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qvo {
namespace {

using Values = std::vector<std::int64_t>;

TEST(CowArc, DefaultHandleWritesInPlace) {
  CowArc<Values> a;
  EXPECT_TRUE(a.owned());
  const Values* before = a.get();
  a.make_mut().push_back(1);
  EXPECT_EQ(a.get(), before);
  EXPECT_EQ(*a, Values{1});
}

TEST(CowArc, WriteThroughACopyLeavesTheOriginal) {
  CowArc<Values> a(Values{1, 2});
  CowArc<Values> b = a;
  EXPECT_FALSE(a.owned());
  EXPECT_FALSE(b.owned());
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a.use_count(), 2u);

  b.make_mut().push_back(3);
  EXPECT_EQ(*a, (Values{1, 2}));
  EXPECT_EQ(*b, (Values{1, 2, 3}));
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(b.owned());
  EXPECT_EQ(a.use_count(), 1u);
}

TEST(CowArc, DroppedCopyMeansNoCopyOnWrite) {
  CowArc<Values> a(Values{1});
  { CowArc<Values> b = a; }
  EXPECT_FALSE(a.owned());
  const Values* before = a.get();
  a.make_mut().push_back(2);
  EXPECT_EQ(a.get(), before);
  EXPECT_TRUE(a.owned());
  EXPECT_EQ(*a, (Values{1, 2}));
}

TEST(CowArc, TwoCopiesGiveThreeValues) {
  CowArc<Values> a(Values{0});
  CowArc<Values> b = a;
  CowArc<Values> c = a;
  b.make_mut()[0] = 1;
  c.make_mut()[0] = 2;
  EXPECT_EQ(*a, Values{0});
  EXPECT_EQ(*b, Values{1});
  EXPECT_EQ(*c, Values{2});
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_NE(b.get(), c.get());
}

TEST(CowArc, AssignmentShares) {
  CowArc<Values> a(Values{1});
  CowArc<Values> b(Values{2});
  b = a;
  EXPECT_EQ(a.get(), b.get());
  EXPECT_FALSE(a.owned());
  b.make_mut()[0] = 5;
  EXPECT_EQ(*a, Values{1});
  CowArc<Values> c = std::move(b);
  EXPECT_TRUE(c.owned());
  EXPECT_EQ(*c, Values{5});
}

// A value behind an interface copies itself.
class Container {
 public:
  virtual ~Container() = default;
  virtual std::unique_ptr<Container> box_clone() const = 0;
  virtual std::size_t size() const = 0;
  virtual void append(double value) = 0;
};

class Doubles : public Container {
 public:
  std::unique_ptr<Container> box_clone() const override { return std::make_unique<Doubles>(*this); }
  std::size_t size() const override { return values_.size(); }
  void append(double value) override { values_.push_back(value); }

 private:
  std::vector<double> values_;
};

TEST(CowArc, InterfaceValuesCopyThroughBoxClone) {
  static_assert(CowClone<Container>);
  CowArc<Container> a(std::unique_ptr<Container>(std::make_unique<Doubles>()));
  a.make_mut().append(1.0);
  CowArc<Container> b = a;
  b.make_mut().append(2.0);
  EXPECT_EQ(a->size(), 1u);
  EXPECT_EQ(b->size(), 2u);
  EXPECT_THROW(CowArc<Container>(std::unique_ptr<Container>()), std::invalid_argument);
}

// Copies on other threads read while this one writes to its own value.
TEST(CowArc, HandlesOnSeveralThreads) {
  CowArc<Values> a(Values(1000, 7));
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([copy = a]() mutable {
      std::int64_t sum = 0;
      for (const auto v : *copy) sum += v;
      EXPECT_EQ(sum, 7000);
      copy.make_mut().push_back(1);
      EXPECT_EQ(copy->size(), 1001u);
    });
  }
  a.make_mut().assign(10, 1);
  for (auto& t : threads) t.join();
  EXPECT_EQ(*a, Values(10, 1));
}

}  // namespace
}  // namespace qvo
