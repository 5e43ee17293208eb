#include "classlib/client/progress.h"

#include <cmath>
#include <limits>

#include <boost/make_shared.hpp>

#include "classlib/client/console.h"

namespace QVO::Utils {

namespace {

// Counts come from callers unchecked; sums saturate instead of overflowing.
std::int32_t saturatingSum(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

SimplePercentageProgress::SimplePercentageProgress(std::int32_t partCount)
    : m_allParts(partCount), m_partsDone(0), childParts(1), parent(nullptr) {}

SimplePercentageProgress::~SimplePercentageProgress() = default;

void SimplePercentageProgress::SetNumberOfParts(std::int32_t count) {
  if (m_partsDone > 0) Console::SendDebug("<progess bp>: SetNumberOfParts(): m_partsDone > 0!");
  m_allParts = count;
  m_partsDone = 0;
}

void SimplePercentageProgress::AppendNumberOfParts(std::int32_t count) {
  if (m_partsDone > 0) Console::SendDebug("<progess bp>: AppendNumberOfParts(): m_partsDone > 0!");
  m_allParts = saturatingSum(std::int64_t{m_allParts} + count);
}

std::int32_t SimplePercentageProgress::OnePartFinished(std::int32_t parts) {
  if (parts != 0 && m_allParts > 0 && m_partsDone >= m_allParts) {
    Console::SendDebug("<progess bp>: OnePartFinished(): m_partsDone >= m_allParts!");
  }
  m_partsDone = saturatingSum(std::int64_t{m_partsDone} + parts);
  if (child) child->Done();
  return getPartsRemaining();
}

std::int32_t SimplePercentageProgress::Done() {
  if (m_allParts == 0) return 0;
  const std::int32_t remaining = getPartsRemaining();
  OnePartFinished(remaining);
  return remaining;
}

boost::shared_ptr<IPartCountProgress> SimplePercentageProgress::subdivide(std::int32_t childPartCount,
                                                                          std::int32_t parentParts) {
  boost::shared_ptr<IPartCountProgress> created = create(childPartCount);
  // A kind of progress that overrides create without being one of ours
  // cannot report a percentage, so it does not count as the child.
  child = boost::dynamic_pointer_cast<SimplePercentageProgress>(created);
  if (child) child->parent = this;
  childParts = parentParts;
  return created;
}

std::int32_t SimplePercentageProgress::getPartsRemaining() const {
  return saturatingSum(std::int64_t{m_allParts} - m_partsDone);
}

std::int32_t SimplePercentageProgress::getPartCount() const { return m_allParts; }

boost::shared_ptr<IPartCountProgress> SimplePercentageProgress::create(std::int32_t partCount) const {
  return boost::make_shared<SimplePercentageProgress>(partCount);
}

bool SimplePercentageProgress::isRoot() const { return parent == nullptr; }

std::int32_t SimplePercentageProgress::getPercent() const {
  if (m_allParts == 0) return 0;
  if (m_partsDone >= m_allParts) return 100;
  const std::int32_t childPercent = child ? child->getPercent() : 0;
  const float all = static_cast<float>(m_allParts);
  const float percent = static_cast<float>(childParts) / all * static_cast<float>(childPercent) +
                        static_cast<float>(m_partsDone) / all * 100.0f;
  // A child that stays attached after the parts it stood for were marked
  // finished counts twice; the percentage still never goes above 100.
  if (!(percent < 100.0f)) return 100;
  if (percent <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(std::lround(percent));
}

}  // namespace QVO::Utils
