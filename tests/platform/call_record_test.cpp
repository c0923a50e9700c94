#include "platform/call_record.h"

#include <gtest/gtest.h>

TEST(CallRecord, CountAndHashCoverEveryCallSinceTheClear) {
  plat::ClearRecordedCalls();
  const uint64_t empty = plat::RecordedCallsHash();
  plat::RecordCall("A");
  plat::RecordCall("BC");
  const uint64_t ab = plat::RecordedCallsHash();
  EXPECT_EQ(plat::RecordedCallCount(), 2u);
  EXPECT_NE(ab, empty);
  // The separator keeps "A","BC" apart from "AB","C".
  plat::ClearRecordedCalls();
  plat::RecordCall("AB");
  plat::RecordCall("C");
  EXPECT_NE(plat::RecordedCallsHash(), ab);
  plat::ClearRecordedCalls();
  EXPECT_EQ(plat::RecordedCallCount(), 0u);
  EXPECT_EQ(plat::RecordedCallsHash(), empty);
}
