#include "core/client/runtime_handle.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace qvo::client {
namespace {

TEST(RuntimeHandle, OwnedOnAPlainThreadBorrowedInsideACall) {
  auto owned = Handle::try_new();
  ASSERT_TRUE(owned);
  EXPECT_EQ((*owned)->kind(), Handle::Kind::Owned);
  const auto inner_kind = (*owned)->block_on([] { return (*Handle::try_new())->kind(); });
  EXPECT_EQ(inner_kind, Handle::Kind::Borrowed);
  EXPECT_FALSE(Handle::inside_blocking_call());
}

TEST(RuntimeHandle, BlockingInsideABlockingCallIsRefused) {
  auto handle = *Handle::try_new();
  std::string refusal;
  handle->block_on([&] {
    try {
      handle->block_on([] { return 1; });
    } catch (const NestedBlockingCall& e) {
      refusal = e.what();
    }
    return 0;
  });
  EXPECT_EQ(refusal.rfind("Cannot start a runtime from within a runtime.", 0), 0u) << refusal;
  // The refusal leaves the thread usable.
  EXPECT_EQ(handle->block_on([] { return 7; }), 7);
}

TEST(RuntimeHandle, SeveralThreadsBlockOnOneHandle) {
  auto handle = *Handle::try_new();
  int a = 0;
  int b = 0;
  std::thread first([&] { a = handle->block_on([] { return 1; }); });
  std::thread second([&] { b = handle->block_on([] { return 2; }); });
  first.join();
  second.join();
  EXPECT_EQ(a + b, 3);
}

}  // namespace
}  // namespace qvo::client
