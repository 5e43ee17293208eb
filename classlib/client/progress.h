// Progress of long operations, counted in parts. Nothing is pushed to the
// caller: the percentage is read on demand.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "classlib/client/api.h"

namespace QVO::Utils {

// What working code sees. Objects are released through the shared pointers
// that hold them, never through this interface.
class QVO_API IPartCountProgress {
 public:
  virtual void SetNumberOfParts(std::int32_t count) = 0;
  virtual void AppendNumberOfParts(std::int32_t count) = 0;
  // Returns the parts remaining afterwards.
  virtual std::int32_t OnePartFinished(std::int32_t parts) = 0;
  // Returns the parts that were still open.
  virtual std::int32_t Done() = 0;
  // A child of childPartCount parts standing for parentParts of this one.
  virtual boost::shared_ptr<IPartCountProgress> subdivide(std::int32_t childPartCount, std::int32_t parentParts) = 0;
  virtual std::int32_t getPartsRemaining() const = 0;
  virtual std::int32_t getPartCount() const = 0;
  virtual boost::shared_ptr<IPartCountProgress> create(std::int32_t partCount) const = 0;

 protected:
  ~IPartCountProgress() = default;
};

// Misuse (over-full counts, resetting after work began) only sends debug
// texts through the Console; nothing fails on counts.
class QVO_API SimplePercentageProgress : public IPartCountProgress {
 public:
  explicit SimplePercentageProgress(std::int32_t partCount);
  virtual ~SimplePercentageProgress();

  void SetNumberOfParts(std::int32_t count) override;
  void AppendNumberOfParts(std::int32_t count) override;
  std::int32_t OnePartFinished(std::int32_t parts) override;
  std::int32_t Done() override;
  boost::shared_ptr<IPartCountProgress> subdivide(std::int32_t childPartCount, std::int32_t parentParts) override;
  std::int32_t getPartsRemaining() const override;
  std::int32_t getPartCount() const override;
  boost::shared_ptr<IPartCountProgress> create(std::int32_t partCount) const override;

  bool isRoot() const;
  // Whole percent, never above 100.
  std::int32_t getPercent() const;

 private:
  std::int32_t m_allParts;
  std::int32_t m_partsDone;
  std::int32_t childParts;
  boost::shared_ptr<SimplePercentageProgress> child;
  SimplePercentageProgress* parent;  // not owned
};

}  // namespace QVO::Utils
