// The lip-sync table: lip files read from their bytes, the speech slots'
// views, lip playbacks with their handles and the smoothed mouth opening.
#include "story/speech/lip_sync_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "tests/support/case_names.h"
#include "tools/lib/lip_file_writer.h"

namespace {

// Table, game clock and log are static state shared by all tests here. A test therefore begins
// with an empty table, the clock at 10000 ms and an empty muted log, and TearDown puts the clock
// and the muting back.
class LipSyncTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLipSyncTable::Reset();
    savedTime_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 10000;
    plat::SetLogMuted(true);
    // The refusal tests expect exactly one log line, so lines left by an earlier test have to go
    // first.
    plat::ClearLog();
  }
  void TearDown() override {
    CLipSyncTable::Reset();
    CFrameTimer::m_gameTimeMs = savedTime_;
    plat::SetLogMuted(false);
  }
  static LipLineSpec Line(uint16_t number, float duration, std::vector<uint8_t> samples) {
    LipLineSpec l;
    l.line = number;
    l.duration = duration;
    l.samples = std::move(samples);
    return l;
  }
  // The byte vector is gone when this returns, while the tests go on reading the lines through
  // views. The ASSERT leaves this helper only; the calling test runs on.
  void Register(int32_t event, const std::vector<LipLineSpec>& lines) {
    const std::vector<uint8_t> bytes = BuildLipFile(lines);
    ASSERT_TRUE(CLipSyncTable::RegisterLipFile(event, bytes.data(), bytes.size()));
  }
  uint32_t savedTime_ = 0;
};

// Samples are two bits wide, the first in the top bits: 3,2,1,0 is 11 10 01 00, or 0xE4. Five
// samples take two bytes, so the second line's run starts at offset 2 and the block is three bytes
// long.
TEST_F(LipSyncTableTest, WriterMatchesTheFileLayoutByteForByte) {
  // Two lines: line 7 of 1.0 s with samples 3,2,1,0,3 and line 9 of 0.5 s
  // with one sample 1; each line's run starts on a byte of its own.
  const std::vector<uint8_t> expected = {
      0x02, 0x00, 0x03, 0x00,                          // 2 lines, 3 sample bytes
      0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // line 7, 1.0f
      0x05, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00,  // 5 samples at 0; audio 0x11
      0x22, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // audio 0x22
      0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F,  // line 9, 0.5f
      0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,  // 1 sample at 2
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
      0xE4, 0xC0, 0x40,                                // 3,2,1,0 | 3 | 1
  };
  LipLineSpec a = Line(7, 1.0f, {3, 2, 1, 0, 3});
  a.audioFirst = 0x11;
  a.audioSecond = 0x22;
  const std::vector<uint8_t> bytes = BuildLipFile({a, Line(9, 0.5f, {1})});
  EXPECT_EQ(bytes, expected);

  LipLineRecord lines[2];
  uint16_t n = 0;
  uint16_t l = 0;
  // Parses the bytes written out above and not the writer's output, so reader and writer are
  // checked separately against the same layout.
  ASSERT_TRUE(ParseLipFile(expected.data(), expected.size(), &n, &l, lines, 2, "golden"));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(l, 3);
  EXPECT_EQ(lines[0].line, 7);
  EXPECT_FLOAT_EQ(lines[0].duration, 1.0f);
  EXPECT_EQ(lines[0].sampleCount, 5);
  EXPECT_EQ(lines[0].audioFirst, 0x11u);
  EXPECT_EQ(lines[0].audioSecond, 0x22u);
  EXPECT_EQ(lines[1].sampleOffset, 2);
  // The sample block follows the 4-byte header and two records of 24 bytes. Samples 3 and 4 lie on
  // either side of a byte boundary.
  const uint8_t* block = expected.data() + 4 + 48;
  EXPECT_EQ(LipSample(block, 0), 3);
  EXPECT_EQ(LipSample(block, 3), 0);
  EXPECT_EQ(LipSample(block, 4), 3);
}

// `logged` is a piece of text that the refusal's log line must contain, so that a file refused for
// another reason fails the case.
struct BadLipCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* logged;
};

class BadLipFileTest : public LipSyncTableTest, public ::testing::WithParamInterface<BadLipCase> {};

TEST_P(BadLipFileTest, IsRefusedWithALogLine) {
  const BadLipCase& c = GetParam();
  EXPECT_FALSE(CLipSyncTable::RegisterLipFile(3, c.bytes.data(), c.bytes.size()));
  EXPECT_FALSE(CLipSyncTable::IsRegistered(3));
  ASSERT_EQ(plat::LogLineCount(), 1u);
  EXPECT_NE(plat::RecentLogLines().back().find(c.logged), std::string::npos)
      << plat::RecentLogLines().back();
}

// One line with five samples gives a block of two bytes. Byte 14 is the low byte of the sample
// offset: 4 bytes of header and 10 into the record. With offset 1 the run would end at byte 3 of a
// block of 2.
std::vector<uint8_t> SamplesPastTheBlock() {
  std::vector<uint8_t> b = BuildLipFile({LipLineSpec{0, 1.0f, {1, 2, 3, 1, 2}, 0, 0}});
  b[4 + 10] = 1;  // the run of two bytes now starts at the block's second byte
  return b;
}

// Two records need 4 + 2 * 24 = 52 bytes and nine sample bytes need 4 + 9 = 13, but both files
// have five. The empty case passes size 0, with a data pointer that may be null.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLipFileTest,
    ::testing::Values(BadLipCase{"Empty", {}, "too short"},
                      BadLipCase{"RecordsPastTheEnd", {0x02, 0x00, 0x00, 0x00, 0x01}, "need"},
                      BadLipCase{"BlockPastTheEnd", {0x00, 0x00, 0x09, 0x00, 0x01}, "need"},
                      BadLipCase{"SamplesPastTheBlock", SamplesPastTheBlock(), "past the"}),
    CaseName());

// The second file has two lines and the first has one, so the line count tells which copy the
// table holds.
TEST_F(LipSyncTableTest, RegistersEachEventOnceAndRefusesEventsPastTheTable) {
  Register(5, {Line(1, 1.0f, {3})});
  const std::vector<uint8_t> second = BuildLipFile({Line(1, 1.0f, {1}), Line(2, 1.0f, {1})});
  EXPECT_FALSE(CLipSyncTable::RegisterLipFile(5, second.data(), second.size()));
  EXPECT_FALSE(CLipSyncTable::RegisterLipFile(493, second.data(), second.size()));
  EXPECT_FALSE(CLipSyncTable::RegisterLipFile(-1, second.data(), second.size()));
  ASSERT_TRUE(CLipSyncTable::ShowEvent(0, 5, false));
  EXPECT_EQ(CLipSyncTable::GetView(0)->lineCount, 1) << "the first copy stays";
  EXPECT_FALSE(CLipSyncTable::ShowEvent(0, 493, false));
}

struct SampleCase {
  const char* name;
  std::vector<uint8_t> samples;
  float duration;
  int32_t elapsedMs;
  float expected;
};
class LipSampleValueTest : public ::testing::TestWithParam<SampleCase> {};

// The value is the sample level times a third, read 150 ms ahead of the sound. The samples are
// spread over the duration with the last one at its end. The block starts at byte 28, after the
// header and one record.
TEST_P(LipSampleValueTest, InterpolatesBetweenSamplesAheadOfTheSound) {
  const SampleCase& c = GetParam();
  const std::vector<uint8_t> bytes = BuildLipFile({LipLineSpec{0, c.duration, c.samples, 0, 0}});
  LipLineRecord line;
  ASSERT_TRUE(ParseLipFile(bytes.data(), bytes.size(), nullptr, nullptr, &line, 1, "case"));
  EXPECT_FLOAT_EQ(LipSampleValue(line, bytes.data() + 28, c.elapsedMs), c.expected);
}

// HalfWay: 350 + 150 = 500 ms of 1000 lies midway between 0 and 3, so the level is 1.5 and the
// value 0.5. At -150 ms the lead brings the time to 0, the first sample.
INSTANTIATE_TEST_SUITE_P(
    Cases, LipSampleValueTest,
    ::testing::Values(SampleCase{"OneSampleHoldsAllLine", {2}, 1.0f, 400, 2 * 0.33333334f},
                      SampleCase{"LeadsBy150Ms", {0, 3}, 1.0f, -150, 0.0f},
                      SampleCase{"HalfWay", {0, 3}, 1.0f, 350, 1.5f * 0.33333334f},
                      SampleCase{"PastTheEndHoldsTheLast", {0, 1, 3}, 0.5f, 5000, 1.0f},
                      SampleCase{"NoSamplesIsShut", {}, 1.0f, 100, 0.0f}),
    CaseName());

TEST_F(LipSyncTableTest, TwoPlaybacksAtOnceAndHandlesGoStaleWhenReused) {
  Register(0, {Line(4, 1.0f, {3, 3}), Line(6, 1.0f, {1})});
  ASSERT_TRUE(CLipSyncTable::ShowEvent(1, 0, false));
  EXPECT_EQ(CLipSyncTable::StartLip(1, 5, nullptr), 0u) << "no such line";
  const uint32_t a = CLipSyncTable::StartLip(1, 4, nullptr);
  const uint32_t b = CLipSyncTable::StartLip(1, 6, nullptr);
  // A handle is the stamp in the upper 16 bits and the playback's index in the lower. The refused
  // start before it used up no stamp, since this one still gets stamp 1.
  EXPECT_EQ(a, 1u << 16 | 0u);
  EXPECT_EQ(b, 2u << 16 | 1u);
  EXPECT_EQ(CLipSyncTable::StartLip(1, 6, nullptr), 0u) << "both playbacks busy";
  CLipSyncTable::Update();
  EXPECT_GT(CLipSyncTable::GetLipValue(a), 0.0f);
  CLipSyncTable::StopLip(a, nullptr);
  EXPECT_EQ(CLipSyncTable::GetLipValue(a), 0.0f);
  // Playback 0 is used again under a new stamp, which is what keeps the old handle from reading
  // the new line's value.
  const uint32_t c = CLipSyncTable::StartLip(1, 4, nullptr);
  EXPECT_EQ(c & 0xFFFF, 0u) << "the freed playback is reused";
  CLipSyncTable::Update();
  EXPECT_EQ(CLipSyncTable::GetLipValue(a), 0.0f) << "the old handle names a stale stamp";
  EXPECT_GT(CLipSyncTable::GetLipValue(c), 0.0f);
  EXPECT_EQ(CLipSyncTable::GetLipValue(0), 0.0f);
  CLipSyncTable::StopLip(0, nullptr);
}

// A stamp of 0 with playback 0 would make the handle 0, the value StartLip returns for a refusal.
// Freeing the handle in each round keeps a playback available for the next start.
TEST_F(LipSyncTableTest, StampsWrapFrom65535BackToOneNeverZero) {
  Register(0, {Line(0, 1.0f, {1})});
  CLipSyncTable::ShowEvent(0, 0, false);
  uint32_t last = 0;
  for (int i = 0; i < 65535; ++i) {
    last = CLipSyncTable::StartLip(0, 0, nullptr);
    CLipSyncTable::FreeHandle(last);
  }
  EXPECT_EQ(last >> 16, 65535u);
  // Asking for the next stamp does not use it up: the start that follows still gets 1.
  EXPECT_EQ(CLipSyncTable::NextStamp(), 1u);
  EXPECT_EQ(CLipSyncTable::StartLip(0, 0, nullptr) >> 16, 1u);
}

TEST_F(LipSyncTableTest, TheMouthMovesAtMostAFifthAFrameOnBigJumps) {
  // Shut, then fully open from 150 ms on: the smoothed value climbs by 0.2,
  // then by 0.4 of the gap left, never less than 0.01.
  Register(0, {Line(0, 0.3f, {0, 3, 3, 3})});
  CLipSyncTable::ShowEvent(0, 0, false);
  const uint32_t h = CLipSyncTable::StartLip(0, 0, nullptr);
  // 400 ms is past the end of the 300 ms line, so the target stays at the last sample, fully open.
  // The clock then stands still, and each further change comes from one Update's smoothing step
  // alone.
  CFrameTimer::m_gameTimeMs += 400;
  CLipSyncTable::Update();
  EXPECT_NEAR(CLipSyncTable::GetLipValue(h), 0.2f, 1e-6);
  CLipSyncTable::Update();
  EXPECT_NEAR(CLipSyncTable::GetLipValue(h), 0.4f, 1e-6);
  CLipSyncTable::Update();
  // Gap 0.6: still a fifth. Then gap 0.4: step 0.16.
  EXPECT_NEAR(CLipSyncTable::GetLipValue(h), 0.6f, 1e-6);
  CLipSyncTable::Update();
  EXPECT_NEAR(CLipSyncTable::GetLipValue(h), 0.76f, 1e-6);
  // The least step of 0.01 makes the value arrive at 1.0; steps of 0.4 of the gap alone would just
  // come closer to it.
  for (int i = 0; i < 100; ++i) CLipSyncTable::Update();
  EXPECT_FLOAT_EQ(CLipSyncTable::GetLipValue(h), 1.0f);
  EXPECT_FLOAT_EQ(CLipSyncTable::PeakValue(), 1.0f);
}

TEST_F(LipSyncTableTest, ViewsShowSwapCopyAndReleaseTogetherWhenShared) {
  Register(1, {Line(10, 1.0f, {1}), Line(11, 1.0f, {2}), Line(10, 1.0f, {3})});
  Register(2, {Line(20, 1.0f, {1})});
  // The last argument true shows the event in both views, which is why view 1 has its three lines
  // too.
  ASSERT_TRUE(CLipSyncTable::ShowEvent(0, 1, true));
  EXPECT_EQ(CLipSyncTable::GetView(1)->lineCount, 3);
  // A negative bound searches all; a range finds the later copy of line 10.
  EXPECT_EQ(CLipSyncTable::FindLine(0, 10, -1, 5), &CLipSyncTable::GetView(0)->lines[0]);
  EXPECT_EQ(CLipSyncTable::FindLine(0, 10, 1, 2), &CLipSyncTable::GetView(0)->lines[2]);
  EXPECT_EQ(CLipSyncTable::FindLine(0, 10, 1, 1), nullptr);
  // Starts at 9 so that the 0 read below must have been written by the call.
  uint32_t zero = 9, first = 0, second = 0;
  EXPECT_TRUE(CLipSyncTable::GetLineAudio(0, 11, &zero, &first, &second));
  EXPECT_EQ(zero, 0u);
  EXPECT_FALSE(CLipSyncTable::GetLineAudio(0, 99, &zero, &first, &second));
  CLipSyncTable::ReleaseView(1);
  EXPECT_EQ(CLipSyncTable::GetView(0)->lines, nullptr) << "shared blocks empty both views";
  CLipSyncTable::ShowEvent(0, 1, false);
  CLipSyncTable::ShowEvent(1, 2, false);
  CLipSyncTable::SwapViews();
  EXPECT_EQ(CLipSyncTable::GetView(0)->lineCount, 1);
  CLipSyncTable::ReleaseView(0);
  EXPECT_EQ(CLipSyncTable::GetView(1)->lineCount, 3) << "an unshared view stays";
  // Fills view 0 from view 1. ClearView then empties view 0 alone, and view 1 keeps its three
  // lines.
  CLipSyncTable::CopyView(0);
  EXPECT_EQ(CLipSyncTable::GetView(0)->lineCount, 3);
  CLipSyncTable::ClearView(0);
  EXPECT_EQ(CLipSyncTable::GetView(0)->lineCount, 0);
  EXPECT_EQ(CLipSyncTable::GetView(1)->lineCount, 3);
}

}  // namespace
