/*
 * Checks the recorder that keeps a count, a running hash and a list of the names passed to
 * RecordCall. That state is shared by the whole process, so a test clears it before recording and
 * again when it is done. The count and hash cover everything since the clear, while the list can
 * be switched off or lose its oldest entries.
 */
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

  // Names are switched off before the clear, so the second run starts with an empty list and must
  // leave it empty. The setting outlives the test and is switched back on at the end.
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
  // Three calls more than the limit push out the three oldest names, so the last three slots hold
  // "new" and the slot before them still holds "old". The count goes on to include the dropped
  // calls.
  for (size_t i = 0; i < kKept + 3; ++i) plat::RecordCall(i < kKept ? "old" : "new");
  const std::vector<std::string> calls = plat::RecordedCalls();
  ASSERT_EQ(calls.size(), kKept);
  EXPECT_EQ(calls[kKept - 4], "old");
  EXPECT_EQ(calls[kKept - 3], "new");
  EXPECT_EQ(calls.back(), "new");
  EXPECT_EQ(plat::RecordedCallCount(), kKept + 3);
  plat::ClearRecordedCalls();
}

// The running hash folds each name in as little-endian words, then its
// length; every length around a word's edge gives that same value.
TEST(CallRecord, HashFoldsEachNameAsLittleEndianWords) {
  constexpr uint64_t kOffset = 1469598103934665603ull, kPrime = 1099511628211ull;
  const std::string text = "RwSetRenderStateAndTwentyMore";
  // The text has 29 characters, so the lengths run through the word edges at 8, 16 and 24.
  for (size_t length = 0; length <= text.size(); ++length) {
    const std::string name = text.substr(0, length);
    uint64_t h = kOffset;
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
      uint64_t w = 0;
      for (int k = 7; k >= 0; --k) w = w << 8 | uint8_t(name[i + size_t(k)]);
      h = (h ^ w) * kPrime;
    }
    // The tail word is folded in even when no bytes are left: a name of 8 gives one full word, a
    // zero tail and then the length 8. The length tells apart names that differ only in trailing
    // zero bytes.
    uint64_t tail = 0;
    for (size_t k = 0; i + k < name.size(); ++k) tail |= uint64_t(uint8_t(name[i + k])) << (8 * k);
    h = (h ^ tail) * kPrime;
    h = (h ^ name.size()) * kPrime;
    plat::ClearRecordedCalls();
    plat::RecordCall(name);
    EXPECT_EQ(plat::RecordedCallsHash(), h) << "length " << length;
  }
  plat::ClearRecordedCalls();
}
