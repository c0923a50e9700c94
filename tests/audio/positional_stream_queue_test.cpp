// The positional stream queue: three requests, a full queue drops the next, a remove clears the
// first request of its key. And the sound tracks' answers that fill and empty it.
#include "audio/positional_stream_queue.h"

#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "audio/audio_provider.h"
#include "audio/banks/sound_bank_slot.h"

namespace {

class PositionalStreamQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { q_.Reset(); }
  void TearDown() override { q_.Reset(); }
  CPositionalStreamQueue& q_ = CPositionalStreamQueue::Get();
};

TEST_F(PositionalStreamQueueTest, AFullQueueDropsAndARemoveClearsTheFirstOfItsKey) {
  const struct {
    bool add;
    uint32_t key;
    bool result;
    int32_t count;
  } steps[] = {{true, 1, true, 1},  {true, 2, true, 2},  {true, 1, true, 3},
               {true, 3, false, 3}, {false, 1, true, 2}, {false, 9, false, 2},
               {true, 4, true, 3},  {false, 1, true, 2}, {false, 1, false, 2}};
  int i = 0;
  for (const auto& s : steps) {
    const bool r = s.add ? q_.Add(CVector(1, 2, 3), 0.5f, 1, s.key, 1) : q_.Remove(s.key);
    EXPECT_EQ(r, s.result) << "step " << i;
    EXPECT_EQ(q_.Count(), s.count) << "step " << i;
    ++i;
  }
  // The first slot, freed by the first remove, took key 4; key 2 kept its slot.
  EXPECT_EQ(q_.Slot(0).key, 4u);
  EXPECT_EQ(q_.Slot(1).key, 2u);
  EXPECT_FALSE(q_.Slot(2).used);
}

TEST_F(PositionalStreamQueueTest, TheTracksAddAPropsStreamByItsSoundKeyAndRemoveIt) {
  AudioProvider audio;
  audio.AddPositionalStream(CVector(4, 5, 6), 0.75f, true, "Fountain");
  audio.AddPositionalStream(CVector(), 1.0f, false, "");
  audio.AddPositionalStream(CVector(), 1.0f, false, nullptr);
  ASSERT_EQ(q_.Count(), 1);
  const PositionalStreamRequest& r = q_.Slot(0);
  EXPECT_EQ(r.key, HashSoundName("Fountain"));
  EXPECT_FLOAT_EQ(r.position.y, 5.0f);
  EXPECT_FLOAT_EQ(r.volume, 0.75f);
  EXPECT_EQ(r.flag, 1u);
  EXPECT_EQ(r.kind, 1);
  audio.RemovePositionalStream("Other");
  audio.RemovePositionalStream(nullptr);
  EXPECT_EQ(q_.Count(), 1);
  audio.RemovePositionalStream("Fountain");
  EXPECT_EQ(q_.Count(), 0);
}

TEST(SoundIdByNameTest, ANameIsItsSoundIdAndNoNameIsNone) {
  AudioProvider audio;
  EXPECT_EQ(audio.SoundIdByName("BRLHIT01"), cSNDAudioManager::GetSoundId("BRLHIT01"));
  EXPECT_NE(audio.SoundIdByName("BRLHIT01"), 0);
  EXPECT_EQ(audio.SoundIdByName(""), 0);
  EXPECT_EQ(audio.SoundIdByName(nullptr), 0);
}

}  // namespace
