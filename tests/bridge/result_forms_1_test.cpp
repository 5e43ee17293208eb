// Slice 1 of the result records: Ok and Err forms on both sides, index 2
// refused (result_records.h).
#include <gtest/gtest.h>

#include "tests/bridge/result_records.h"

namespace {

using namespace bridge_test::results;

TEST(BridgeResultRecords, EveryResultDecodesOkAndErrAndRefusesIndexTwo1) { check_results<0, kSliceEnds[0]>(); }

}  // namespace
