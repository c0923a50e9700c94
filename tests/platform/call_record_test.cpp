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

TEST(CallRecord, WithoutNamesTheCountAndHashAreTheSame) {
  plat::ClearRecordedCalls();
  for (const char* n : {"Init", "Frame", "Frame", "Shutdown"}) plat::RecordCall(n);
  const uint64_t count = plat::RecordedCallCount();
  const uint64_t hash = plat::RecordedCallsHash();
  EXPECT_EQ(plat::RecordedCalls().size(), 4u);

  plat::SetCallNamesKept(false);
  plat::ClearRecordedCalls();
  for (const char* n : {"Init", "Frame", "Frame", "Shutdown"}) plat::RecordCall(n);
  EXPECT_TRUE(plat::RecordedCalls().empty());
  EXPECT_EQ(plat::RecordedCallCount(), count);
  EXPECT_EQ(plat::RecordedCallsHash(), hash);
  plat::SetCallNamesKept(true);
  plat::ClearRecordedCalls();
}

TEST(CallRecord, PastTheLimitTheOldestNamesGiveWayInOrder) {
  plat::ClearRecordedCalls();
  constexpr size_t kKept = size_t{1} << 20;
  for (size_t i = 0; i < kKept + 3; ++i) plat::RecordCall(i < kKept ? "old" : "new");
  const std::vector<std::string> calls = plat::RecordedCalls();
  ASSERT_EQ(calls.size(), kKept);
  EXPECT_EQ(calls[kKept - 4], "old");
  EXPECT_EQ(calls[kKept - 3], "new");
  EXPECT_EQ(calls.back(), "new");
  EXPECT_EQ(plat::RecordedCallCount(), kKept + 3);
  plat::ClearRecordedCalls();
}
