// The dialogue lines' speech timed by their lip records: an event named by
// its lip file, a line that waits on its gate, sounds for its record's
// duration with the speaker's mouth on the lip playback, then ends; lines
// that cannot be found are refused, and a stopped ped's lines go.
#include "story/speech/dialog_speech.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_facial.h"
#include "story/speech/lip_sync_table.h"
#include "story/story_provider.h"
#include "tools/lib/lip_file_writer.h"

namespace {

bool g_open = false;
bool Gate(void* user) {
  ++*static_cast<int*>(user);
  return g_open;
}

class DialogSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDialogSpeech::Reset();
    CLipSyncTable::Reset();
    saved_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 5000;
    g_open = false;
    LipLineSpec line;
    line.line = 3;
    line.duration = 0.5f;
    line.samples = {0, 3, 3, 0};
    const std::vector<uint8_t> bytes = BuildLipFile({line});
    ASSERT_TRUE(CLipSyncTable::RegisterLipFile(4, bytes.data(), bytes.size()));
  }
  void TearDown() override {
    CDialogSpeech::Reset();
    CLipSyncTable::Reset();
    CFrameTimer::m_gameTimeMs = saved_;
  }
  void Frame(uint32_t ms = 100) {
    CFrameTimer::m_gameTimeMs += ms;
    CDialogSpeech::Update();
    CLipSyncTable::Update();
  }
  uint32_t saved_ = 0;
};

TEST_F(DialogSpeechTest, EventsAreNamedByTheirLipFiles) {
  EXPECT_EQ(CDialogSpeech::EventNumber("lipfile_004"), 4);
  EXPECT_EQ(CDialogSpeech::EventNumber("LIPFILE_4"), 4);
  EXPECT_EQ(CDialogSpeech::EventNumber("lipfile_005"), -1);  // no file in
  EXPECT_EQ(CDialogSpeech::EventNumber("greeting"), -1);
  EXPECT_EQ(CDialogSpeech::EventNumber(nullptr), -1);
}

TEST_F(DialogSpeechTest, ALineWaitsOnItsGateThenSoundsForItsRecordsDuration) {
  CPed ped;
  int asked = 0;
  EXPECT_FALSE(CDialogSpeech::RequestLine(&ped, 4, 9, &Gate, &asked));  // no such line
  EXPECT_FALSE(CDialogSpeech::RequestLine(&ped, 5, 3, &Gate, &asked));  // no such file
  ASSERT_TRUE(CDialogSpeech::RequestLine(&ped, 4, 3, &Gate, &asked));
  Frame();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(CDialogSpeech::IsSaying(&ped, 4, 3));
  EXPECT_EQ(CDialogSpeech::LinesSpoken(), 0);
  EXPECT_EQ(ped.GetFacialAnimation(), nullptr);
  EXPECT_FALSE(CDialogSpeech::IsSpeaking(nullptr));
  g_open = true;
  Frame();
  EXPECT_EQ(CDialogSpeech::LinesSpoken(), 1);
  EXPECT_TRUE(CDialogSpeech::IsSpeaking(&ped));
  EXPECT_TRUE(CDialogSpeech::IsSpeaking(nullptr));
  ASSERT_NE(ped.GetFacialAnimation(), nullptr);
  const CFacialMouth& mouth = ped.GetFacialAnimation()->mouth;
  EXPECT_EQ(mouth.mode, 1);
  EXPECT_NE(mouth.lipHandle, 0u);
  Frame(200);
  EXPECT_GT(CLipSyncTable::GetLipValue(mouth.lipHandle), 0.0f);
  Frame(200);
  EXPECT_TRUE(CDialogSpeech::IsSaying(&ped, 4, 3));
  Frame(200);  // 600 ms in: the 500 ms line is over
  EXPECT_FALSE(CDialogSpeech::IsSaying(&ped, 4, 3));
  EXPECT_FALSE(CDialogSpeech::IsSpeaking(&ped));
  EXPECT_EQ(mouth.mode, 0);
  EXPECT_EQ(mouth.lipHandle, 0u);
}

TEST_F(DialogSpeechTest, AtMostTwoWaitAndAStoppedPedsLinesGo) {
  CPed a, b;
  g_open = true;
  ASSERT_TRUE(CDialogSpeech::RequestLine(&a, 4, 3, nullptr, nullptr));
  ASSERT_TRUE(CDialogSpeech::RequestLine(&b, 4, 3, nullptr, nullptr));
  EXPECT_FALSE(CDialogSpeech::RequestLine(&b, 4, 3, nullptr, nullptr));
  Frame();  // a sounds, b waits
  EXPECT_TRUE(CDialogSpeech::IsSaying(&a, 4, 3));
  CDialogSpeech::StopPed(&a);
  EXPECT_FALSE(CDialogSpeech::IsSaying(&a, 4, 3));
  EXPECT_EQ(a.GetFacialAnimation()->mouth.mode, 0);
  CDialogSpeech::StopLine(&b, 4, 3);
  EXPECT_FALSE(CDialogSpeech::IsSaying(&b, 4, 3));
  Frame();
  EXPECT_EQ(CDialogSpeech::LinesSpoken(), 1);
}

}  // namespace

// The speech channels' rows, as the story answers the speech manager: the
// row's line names where its sound lies and how long it lasts, and a lip
// playback moves the speaker's face until it is stopped.
TEST_F(DialogSpeechTest, ASpeechChannelsRowNamesItsLinesSoundAndLengthAndMovesTheMouth) {
  LipLineSpec line;
  line.line = 2;
  line.duration = 1.25f;
  line.samples = {0, 3, 0};
  line.audioFirst = 1;
  line.audioSecond = 0x1800;
  const std::vector<uint8_t> bytes = BuildLipFile({line});
  ASSERT_TRUE(CLipSyncTable::RegisterLipFile(135, bytes.data(), bytes.size()));
  StoryProvider story;
  int32_t playlist = -1;
  uint32_t offset = 0;
  EXPECT_FALSE(story.SelectLipSyncRow(1, 136, 2));  // no lip file in
  EXPECT_FALSE(story.SelectLipSyncRow(2, 135, 2));  // no such channel
  ASSERT_TRUE(story.SelectLipSyncRow(1, 135, 2));
  ASSERT_TRUE(story.SpeechChannelLine(1, &playlist, &offset));
  EXPECT_EQ(playlist, 1);
  EXPECT_EQ(offset, 0x1800u);
  EXPECT_FLOAT_EQ(story.LipSyncLineSeconds(1), 1.25f);
  EXPECT_FALSE(story.SpeechChannelLine(0, &playlist, &offset));
  EXPECT_EQ(story.LipSyncLineSeconds(0), 0.0f);

  CPed ped;
  const uint32_t handle = story.StartSpeechLip(1, &ped);
  ASSERT_NE(handle, 0u);
  ASSERT_NE(ped.GetFacialAnimation(), nullptr);
  EXPECT_EQ(ped.GetFacialAnimation()->mouth.lipHandle, handle);
  story.StopSpeechLip(handle, &ped);
  EXPECT_EQ(CLipSyncTable::GetLipValue(handle), 0.0f);
  EXPECT_EQ(ped.GetFacialAnimation(), nullptr);

  // A row handed over goes with its line; the channel left has none.
  story.ReleaseLipSyncRow(1, true);
  EXPECT_FALSE(story.SpeechChannelLine(1, &playlist, &offset));
  ASSERT_TRUE(story.SpeechChannelLine(0, &playlist, &offset));
  EXPECT_EQ(offset, 0x1800u);
  story.ReleaseLipSyncRow(0, false);
  EXPECT_FALSE(story.SpeechChannelLine(0, &playlist, &offset));
}
