#include "core/client/runtime_handle.h"

namespace qvo::client {
namespace {

thread_local int g_depth = 0;

}  // namespace

NestedBlockingCall::NestedBlockingCall()
    : std::logic_error(
          "Cannot start a runtime from within a runtime. This happens because a function (like `block_on`) "
          "attempted to block the current thread while the thread is being used to drive asynchronous tasks.") {}

Outcome<std::shared_ptr<Handle>> Handle::try_new() {
  return std::shared_ptr<Handle>(new Handle(g_depth > 0 ? Kind::Borrowed : Kind::Owned));
}

bool Handle::inside_blocking_call() { return g_depth > 0; }

Handle::Driving::Driving() {
  if (g_depth > 0) throw NestedBlockingCall();
  ++g_depth;
}

Handle::Driving::~Driving() { --g_depth; }

}  // namespace qvo::client
