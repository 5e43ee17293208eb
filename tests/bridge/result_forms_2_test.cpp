// Slice 2 of the result records: Ok and Err forms on both sides, index 2
// refused (result_records.h).
#include <gtest/gtest.h>

#include "tests/bridge/result_records.h"

namespace {

using namespace bridge_test::results;

TEST(BridgeResultRecords, EveryResultDecodesOkAndErrAndRefusesIndexTwo2) {
  check_results<kSliceEnds[0], kSliceEnds[1]>();
}

}  // namespace
