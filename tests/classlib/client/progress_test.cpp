#include "classlib/client/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "classlib/client/console.h"

namespace {

using QVO::Utils::Console;
using QVO::Utils::SimplePercentageProgress;

// Collects the debug texts that reach the Console while it lives.
class DebugTexts final : public QVO::Utils::ILogger {
 public:
  DebugTexts() : level(Console::GetLogLevel()) {
    Console::SetLogLevel(static_cast<QVO::Utils::LogLevel>(15));
    Console::AddLogger(this);
  }
  ~DebugTexts() {
    Console::DropLogger(this);
    Console::SetLogLevel(level);
  }
  DebugTexts(const DebugTexts&) = delete;
  DebugTexts& operator=(const DebugTexts&) = delete;

  void printError(const std::string&) override {}
  void printWarning(const std::string&) override {}
  void printStatus(const std::string&) override {}
  void printDebug(const std::string& text) override { texts.push_back(text); }

  std::vector<std::string> texts;

 private:
  QVO::Utils::LogLevel level;
};

boost::shared_ptr<SimplePercentageProgress> Progress(int parts) {
  return boost::make_shared<SimplePercentageProgress>(parts);
}

struct PercentCase {
  int parts;
  int done;
  int percent;
};

TEST(SimplePercentageProgress, PercentOfFinishedParts) {
  const std::vector<PercentCase> cases = {
      {4, 0, 0}, {4, 1, 25}, {3, 1, 33}, {3, 2, 67}, {8, 1, 13}, {2, 2, 100}, {2, 3, 100}, {0, 0, 0}, {0, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.parts) + " parts, " + std::to_string(c.done) + " done");
    const auto progress = Progress(c.parts);
    progress->OnePartFinished(c.done);
    EXPECT_EQ(progress->getPercent(), c.percent);
  }
}

TEST(SimplePercentageProgress, OnePartFinishedReturnsTheRemainingParts) {
  const auto progress = Progress(4);
  EXPECT_EQ(progress->getPercent(), 0);
  EXPECT_EQ(progress->OnePartFinished(1), 3);
  EXPECT_EQ(progress->getPercent(), 25);
  EXPECT_EQ(progress->getPartCount(), 4);
  EXPECT_EQ(progress->getPartsRemaining(), 3);
}

TEST(SimplePercentageProgress, ChildCountsTowardsItsParent) {
  const auto parent = Progress(4);
  parent->OnePartFinished(1);
  const auto child = boost::dynamic_pointer_cast<SimplePercentageProgress>(parent->subdivide(10, 2));
  ASSERT_TRUE(child);
  child->OnePartFinished(5);
  EXPECT_EQ(child->getPercent(), 50);
  EXPECT_EQ(parent->getPercent(), 50);
  EXPECT_TRUE(parent->isRoot());
  EXPECT_FALSE(child->isRoot());
}

TEST(SimplePercentageProgress, FinishingAPartFinishesTheChild) {
  const auto parent = Progress(4);
  const auto child = boost::dynamic_pointer_cast<SimplePercentageProgress>(parent->subdivide(10, 1));
  const auto grandchild = boost::dynamic_pointer_cast<SimplePercentageProgress>(child->subdivide(3, 1));
  parent->OnePartFinished(1);
  EXPECT_EQ(child->getPartsRemaining(), 0);
  EXPECT_EQ(grandchild->getPartsRemaining(), 0);
}

TEST(SimplePercentageProgress, NeverMoreThanHundred) {
  // The finished child still counts after the parts it stood for moved on.
  const auto parent = Progress(4);
  parent->OnePartFinished(2);
  parent->subdivide(10, 2)->Done();
  parent->OnePartFinished(1);
  EXPECT_EQ(parent->getPartsRemaining(), 1);
  EXPECT_EQ(parent->getPercent(), 100);

  const auto heavy = Progress(2);
  heavy->subdivide(1, 50)->Done();
  EXPECT_EQ(heavy->getPercent(), 100);
}

TEST(SimplePercentageProgress, Done) {
  const auto progress = Progress(5);
  progress->OnePartFinished(2);
  EXPECT_EQ(progress->Done(), 3);
  EXPECT_EQ(progress->getPercent(), 100);
  EXPECT_EQ(progress->getPartsRemaining(), 0);
  EXPECT_EQ(Progress(0)->Done(), 0);
}

TEST(SimplePercentageProgress, OverFullProgressSendsItsDebugText) {
  const DebugTexts debug;
  const auto progress = Progress(2);
  progress->OnePartFinished(2);
  EXPECT_TRUE(debug.texts.empty());
  EXPECT_EQ(progress->OnePartFinished(1), -1);
  EXPECT_EQ(progress->getPercent(), 100);
  ASSERT_EQ(debug.texts.size(), 1u);
  EXPECT_EQ(debug.texts[0], "<progess bp>: OnePartFinished(): m_partsDone >= m_allParts!");
}

TEST(SimplePercentageProgress, ResettingAfterWorkBeganSendsDebugTexts) {
  const DebugTexts debug;
  const auto progress = Progress(4);
  progress->SetNumberOfParts(6);
  progress->AppendNumberOfParts(2);
  EXPECT_TRUE(debug.texts.empty());
  EXPECT_EQ(progress->getPartCount(), 8);

  progress->OnePartFinished(1);
  progress->AppendNumberOfParts(2);
  EXPECT_EQ(progress->getPartCount(), 10);
  EXPECT_EQ(progress->getPartsRemaining(), 9);
  progress->SetNumberOfParts(5);
  EXPECT_EQ(progress->getPartsRemaining(), 5);
  EXPECT_EQ(debug.texts, (std::vector<std::string>{
                             "<progess bp>: AppendNumberOfParts(): m_partsDone > 0!",
                             "<progess bp>: SetNumberOfParts(): m_partsDone > 0!",
                         }));
}

TEST(SimplePercentageProgress, CreateMakesARoot) {
  const auto progress = Progress(3);
  const auto made = progress->create(7);
  EXPECT_EQ(made->getPartCount(), 7);
  EXPECT_TRUE(boost::dynamic_pointer_cast<SimplePercentageProgress>(made)->isRoot());
}

}  // namespace
