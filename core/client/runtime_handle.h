// The runtime handle of a client. Calls run synchronously on the caller's
// thread, so a handle only records who drives the calls: an owned handle is
// driven by the thread blocked in one of its calls; a borrowed one stands
// for a runtime that was already driving the creating thread. A blocking
// call made on a thread that is already inside one is refused, as it would
// deadlock in an asynchronous runtime.
#pragma once

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/base/error_report.h"

namespace qvo::client {

// Thrown by block_on when the calling thread is already inside a blocking
// call; the exported entry points report it like any other fault.
class NestedBlockingCall : public std::logic_error {
 public:
  NestedBlockingCall();
};

class Handle {
 public:
  enum class Kind { Owned, Borrowed };

  // The owned kind on a plain thread; the borrowed kind on a thread that is
  // inside a blocking call of a handle.
  static Outcome<std::shared_ptr<Handle>> try_new();

  Kind kind() const { return kind_; }

  // Runs `operation` to completion on the calling thread and returns its
  // result. Several threads may block on one handle at once.
  template <class F>
  auto block_on(F&& operation) const -> std::invoke_result_t<F> {
    Driving driving;
    return std::forward<F>(operation)();
  }

  // Whether the calling thread is inside a blocking call.
  static bool inside_blocking_call();

 private:
  explicit Handle(Kind kind) : kind_(kind) {}

  // Marks the calling thread as driving a call for its lifetime.
  class Driving {
   public:
    Driving();
    ~Driving();
    Driving(const Driving&) = delete;
    Driving& operator=(const Driving&) = delete;
  };

  Kind kind_;
};

}  // namespace qvo::client
