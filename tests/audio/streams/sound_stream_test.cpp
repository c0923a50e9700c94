/*
 * Drives single stream slots through the real manager, frame by frame, and compares what a slot
 * reports with the cues the recording engine holds. A request only starts the work: the header
 * read, the preparation and the start happen over later frames, so the tests run frames until a
 * state is reached and fail if it takes too long. The later tests cover fades, held reads, spoiled
 * headers, lost cues and the manager's and the provider's pauses.
 */
#include "audio/streams/sound_stream.h"

#include <gtest/gtest.h>

#include <optional>

#include "audio/audio_provider.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/xact/qmxact_internal.h"
#include "platform/log.h"
#include "platform/sound_engine_control.h"
#include "tests/audio/streams/stream_fixture.h"

namespace {

class SlotTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    // The playlists must be on disk before Init, which reads their indexes.
    PutDemoLikePlaylists();
    Manager().Init();
  }
  // The live engine cue of a name, or null.
  std::optional<plat::sound::CueRecord> LiveCue(const std::string& name) {
    for (const auto& c : plat::sound::LiveCues(QMXact_Engine()))
      if (c.name == name) return c;
    return std::nullopt;
  }
  // Frames until the slot reaches the state; false after 30.
  bool RunUntil(cSNDStream& slot, int32_t state) {
    // 30 frames of 20 ms are 600 ms of fake time.
    for (int i = 0; i < 30 && slot.State() != state; ++i) Frame();
    return slot.State() == state;
  }
};

TEST_F(SlotTest, APlayedStreamPassesThroughItsStatesAndPlaysItsCue) {
  cSNDStream& slot = Slot(0);
  ASSERT_TRUE(slot.Play("TrackA", 0, 0.5f, 1, 0));
  EXPECT_EQ(slot.State(), kStreamStartRequested);
  std::vector<int32_t> seen = {slot.State()};
  // The state is sampled once a frame and noted only when it differs, so the list shows the order
  // of the states without depending on how long each one lasts. A state passed within a single
  // frame would be missing from it.
  for (int i = 0; i < 20 && !slot.IsPlaying(); ++i) {
    Frame();
    if (seen.back() != slot.State()) seen.push_back(slot.State());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{kStreamStartRequested, kStreamPreparing, kStreamPrepared,
                                        kStreamPlaying}));
  Frame();
  const auto cue = LiveCue("TrackA");
  ASSERT_TRUE(cue.has_value());
  EXPECT_TRUE(cue->state & plat::sound::kStatePlaying);
  EXPECT_EQ(slot.Volume(), 0.5f);
}

TEST_F(SlotTest, AHeldPreloadWaitsUntilItIsLetGo) {
  cSNDStream& slot = Slot(0);
  ASSERT_TRUE(slot.Preload(nullptr, HashSoundName("TrackB"), 1.0f, 1, 0, false));
  // The hold is set before the first frame, while the slot is still preparing; without it the slot
  // would go on to play as soon as it was prepared.
  slot.SetHold(true);
  EXPECT_EQ(slot.State(), kStreamPreparing);
  ASSERT_TRUE(RunUntil(slot, kStreamPrepared));
  Frames(10);
  EXPECT_TRUE(slot.IsPrepared());
  // The cue already exists in the engine at this point, it just does not play. That is what the
  // preload is for: the later start has no loading left to do.
  EXPECT_FALSE(LiveCue("TrackB")->state & plat::sound::kStatePlaying);
  Manager().PlayPreloaded(0);
  EXPECT_TRUE(RunUntil(slot, kStreamPlaying));
}

TEST_F(SlotTest, AnUnknownStreamIsNotStarted) {
  cSNDStream& slot = Slot(3);
  EXPECT_FALSE(slot.Play("NoSuchStream", 0, 1.0f, 1, 0));
  EXPECT_FALSE(slot.Preload(nullptr, 12345, 1.0f, 1, 0, false));
  EXPECT_FALSE(slot.Preload(nullptr, 0, 1.0f, 1, 0, true));  // the conversations give no line
  EXPECT_EQ(slot.State(), kStreamIdle);
}

// The conversations name each speech channel's line by playlist and header offset.
struct ChannelLines : StreamTestStory {
  int32_t playlist[2] = {-1, -1};
  uint32_t offset[2] = {0, 0};
  std::vector<int32_t> asked;
  bool SpeechChannelLine(int32_t channel, int32_t* p, uint32_t* o) override {
    // The question is noted before it is answered, so refused channels show up in the list as
    // well.
    asked.push_back(channel);
    if (channel < 0 || channel > 1 || playlist[channel] < 0) return false;
    *p = playlist[channel];
    *o = offset[channel];
    return true;
  }
};

TEST_F(SlotTest, ASpeechSlotPreloadsTheLineTheConversationsNameForItsChannel) {
  ChannelLines lines;
  // This puts the channel lines in place of the fixture's story service for the length of the
  // test.
  ScopedService<StoryService> guard{&lines};
  PlaylistHit bed;
  ASSERT_TRUE(Manager().Playlists().FindByName("Bed", &bed));
  // Only channel 1 gets a line. Slot 3 plays that channel and slot 2 plays channel 0, whose
  // playlist stays at -1.
  lines.playlist[1] = bed.playlist;
  lines.offset[1] = bed.headerOffset;
  EXPECT_FALSE(Slot(2).Preload(nullptr, 0, 1.0f, 2, 0, true)) << "channel 0 has no line";
  EXPECT_EQ(Slot(2).State(), kStreamIdle);
  ASSERT_TRUE(Slot(3).Preload(nullptr, 0, 1.0f, 2, 0, true));
  EXPECT_EQ(Slot(3).PlaylistNumber(), bed.playlist);
  EXPECT_EQ(Slot(3).HeaderOffset(), bed.headerOffset);
  Slot(3).SetHold(true);
  EXPECT_TRUE(RunUntil(Slot(3), kStreamPrepared));
  // Other slots play no speech channel and are not asked.
  EXPECT_FALSE(Slot(0).Preload(nullptr, 0, 1.0f, 2, 0, true));
  EXPECT_FALSE(Slot(4).Preload(nullptr, 0, 1.0f, 2, 0, true));
  // Four preloads were tried but only two questions came: slot 2 asked for channel 0 and slot 3
  // for channel 1.
  EXPECT_EQ(lines.asked, (std::vector<int32_t>{0, 1}));
}

TEST_F(SlotTest, ASpeechLineInAPlaylistThatIsNotLoadedIsRefused) {
  ChannelLines lines;
  ScopedService<StoryService> guard{&lines};
  // Playlists are numbered from 0, so the count itself is the first number out of range; 1000 is
  // far beyond it.
  for (int32_t bad : {Manager().Playlists().Count(), 1000}) {
    lines.playlist[0] = bad;
    EXPECT_FALSE(Slot(2).Preload(nullptr, 0, 1.0f, 2, 0, true)) << bad;
    EXPECT_EQ(Slot(2).State(), kStreamIdle);
  }
}

TEST_F(SlotTest, AStreamThatEndsReturnsItsSlotToIdle) {
  cSNDStream& slot = Slot(2);
  ASSERT_TRUE(slot.Play("Short", 0, 1.0f, 1, 0));
  ASSERT_TRUE(RunUntil(slot, kStreamPlaying));
  // 15 frames are 300 ms, which leaves time for the engine to report the end and for the slot to
  // notice it.
  Frames(15);  // the tone lasts 100 ms
  EXPECT_EQ(slot.State(), kStreamIdle);
  EXPECT_EQ(slot.LoadStep(), 7);
  EXPECT_FALSE(LiveCue("Short").has_value());
}

TEST_F(SlotTest, AFadeToSilenceStopsTheSlotAndIsNotRestarted) {
  cSNDStream& slot = Slot(0);
  ASSERT_TRUE(slot.Play("TrackA", 0, 1.0f, 1, 0));
  ASSERT_TRUE(RunUntil(slot, kStreamPlaying));
  slot.StopWithFade(200);
  EXPECT_TRUE(slot.StopWhenSilent());
  Frames(5);  // 100 ms: half way
  const float half = slot.Volume();
  // The fade takes 200 ms, so one frame is a tenth of the volume. The tolerance of 0.11 allows the
  // fade to be one frame early or late.
  EXPECT_NEAR(half, 0.5f, 0.11f);
  slot.StopWithFade(10000);  // already fading to silence: kept
  Frame();
  EXPECT_LT(slot.Volume(), half);
  // Twelve frames, 240 ms, have now passed since the first request. Had the 10 second fade
  // replaced the running one, the slot would still be playing.
  Frames(6);
  EXPECT_EQ(slot.State(), kStreamIdle);
  EXPECT_EQ(slot.Category(), kStreamCategoryNone);
}

TEST_F(SlotTest, ARunningFadeIsRetargetedToSilenceAtTheFullRate) {
  cSNDStream& slot = Slot(0);
  ASSERT_TRUE(slot.Play("TrackA", 0, 0.5f, 1, 0));
  ASSERT_TRUE(RunUntil(slot, kStreamPlaying));
  // This starts a very slow rise, so the stop finds a fade already running toward a volume other
  // than silence.
  slot.FadeTo(1.0f, static_cast<int32_t>(CFrameTimer::GetRealTimeMs()), 100000);
  // The time given is for the whole way from 1 to 0, so half the volume takes half the time. After
  // 9 frames (180 ms) the slot still plays, and after 12 (240 ms) it is idle.
  slot.StopWithFade(400);  // from 0.5: 200 ms
  Frames(9);
  EXPECT_TRUE(slot.IsPlaying());
  Frames(3);
  EXPECT_EQ(slot.State(), kStreamIdle);
}

TEST_F(SlotTest, APausedOrPreparingSlotStopsAtOnce) {
  cSNDStream& a = Slot(0);
  ASSERT_TRUE(a.Play("TrackA", 0, 1.0f, 1, 0));
  ASSERT_TRUE(RunUntil(a, kStreamPlaying));
  a.Pause();
  EXPECT_TRUE(a.IsPaused());
  // A paused slot is not heard, so there is nothing to fade and the stop takes effect without a
  // frame in between. The same goes for slot 1 below, which is one frame into its loading.
  a.StopWithFade(1000);
  EXPECT_EQ(a.State(), kStreamIdle);
  cSNDStream& b = Slot(1);
  ASSERT_TRUE(b.Play("Bed", 0, 1.0f, 3, 0));
  Frame();
  b.StopWithFade(1000);
  EXPECT_EQ(b.State(), kStreamIdle);
}

TEST_F(SlotTest, AHeldHeaderReadKeepsTheSlotWaitingAndSurvivesAStop) {
  // With reads held the header read stays pending, so the slot can be caught waiting at step 3.
  plat::overlapped::HoldReads(true);
  cSNDStream& slot = Slot(0);
  ASSERT_TRUE(slot.Play("TrackA", 0, 1.0f, 1, 0));
  Frames(5);
  EXPECT_EQ(slot.LoadStep(), 3);
  EXPECT_EQ(slot.State(), kStreamPreparing);
  slot.StopNow();  // the read still writes into its header later
  plat::overlapped::HoldReads(false);
  Frame();
  EXPECT_EQ(plat::overlapped::PendingReads(), 0u);
  // The same slot must be usable again once the late read has finished, and with another stream
  // than the one that was stopped.
  ASSERT_TRUE(slot.Play("TrackB", 0, 1.0f, 1, 0));
  EXPECT_TRUE(RunUntil(slot, kStreamPlaying));
}

TEST_F(SlotTest, AHeaderWithAnImpossibleSizeIsNotPlayed) {
  Bytes file = WritePlaylist({{"Broken", Tone(0.5), 8000, true}});
  // The first entry's header offset follows the magic, the count and the key, 4 bytes each, so it
  // starts at byte 12. Its two low bytes are enough for a small file.
  const uint32_t header = file[12] | file[13] << 8;
  file[header + 2044] = 0xFF;  // the bank's size past the header
  file[header + 2045] = 0xFF;
  Put("audio/PLAYLIST/CUTS.BIN", std::string(file.begin(), file.end()));
  // SetUp has already loaded the playlists with an empty CUTS, so the manager must start over to
  // read the new file.
  Manager().Reset();
  Manager().Init();
  cSNDStream& slot = Slot(2);
  // Play still succeeds, because the index is sound and the size is not known until the header has
  // been read. The slot then stays at step 3, and ten frames leave one log line, not one each.
  ASSERT_TRUE(slot.Play("Broken", 0, 1.0f, 1, 0));
  Frames(10);
  EXPECT_EQ(slot.LoadStep(), 3);
  EXPECT_FALSE(slot.IsPlaying());
  EXPECT_EQ(plat::LogLineCount(), 1u);
}

TEST_F(SlotTest, ASlotWhoseCueTheEngineDropsStops) {
  cSNDStream& slot = Slot(0);
  ASSERT_TRUE(slot.Play("TrackA", 0, 1.0f, 1, 0));
  ASSERT_TRUE(RunUntil(slot, kStreamPlaying));
  QMXact_Cue* cue = QMXact_FindCue(slot.Cue());
  ASSERT_NE(cue, nullptr);
  // The cue is taken away behind the slot's back. The next update has to notice that it is gone,
  // or the slot would count as playing for good.
  plat::sound::DestroyCueFromEngine(QMXact_Engine(), cue->m_engineCue);
  Frame();
  EXPECT_EQ(slot.State(), kStreamIdle);
}

TEST_F(SlotTest, PauseAndResumeAllFollowTheSlots) {
  cSNDStream& slot = Slot(0);
  ASSERT_TRUE(slot.Play("TrackA", 0, 1.0f, 1, 0));
  ASSERT_TRUE(RunUntil(slot, kStreamPlaying));
  Manager().PauseAll();
  EXPECT_TRUE(slot.IsPaused());
  Manager().ResumeAll();
  EXPECT_TRUE(slot.IsPlaying());
  Manager().StopSlot(0);
  EXPECT_EQ(slot.State(), kStreamIdle);
}

// The classroom games hold the music player's slot under their exit question: a playing slot
// pauses and plays on; one prepared but not yet started waits, held, and starts once let go;
// an idle slot has nothing to hold.
TEST_F(SlotTest, TheFirstStreamIsHeldAndLetGoThroughTheProvider) {
  AudioProvider provider;
  cSNDStream& slot = Slot(0);
  EXPECT_FALSE(provider.FirstStreamCanPause());
  EXPECT_FALSE(provider.FirstStreamPaused());
  provider.PauseFirstStream();
  EXPECT_EQ(slot.State(), kStreamIdle);

  ASSERT_TRUE(slot.Play("TrackA", 0, 1.0f, 1, 0));
  EXPECT_TRUE(provider.FirstStreamCanPause());  // on its way
  ASSERT_TRUE(RunUntil(slot, kStreamPlaying));
  ASSERT_TRUE(provider.FirstStreamCanPause());
  provider.PauseFirstStream();
  EXPECT_TRUE(slot.IsPaused());
  EXPECT_TRUE(provider.FirstStreamPaused());
  EXPECT_FALSE(provider.FirstStreamCanPause());
  Frames(5);
  EXPECT_TRUE(slot.IsPaused());
  provider.ResumeFirstStream();
  EXPECT_TRUE(slot.IsPlaying());
  EXPECT_FALSE(provider.FirstStreamPaused());
  Manager().StopSlot(0);

  ASSERT_TRUE(slot.Preload(nullptr, HashSoundName("TrackB"), 1.0f, 1, 0, false));
  // Two holds meet here, the slot's own and the provider's pause. PlayPreloaded lifts the first,
  // and the slot must still wait for the provider to lift the second.
  slot.SetHold(true);
  ASSERT_TRUE(RunUntil(slot, kStreamPrepared));
  ASSERT_TRUE(provider.FirstStreamCanPause());
  provider.PauseFirstStream();
  EXPECT_TRUE(provider.FirstStreamPaused());
  Manager().PlayPreloaded(0);
  Frames(10);
  EXPECT_FALSE(slot.IsPlaying());  // held under the question
  provider.ResumeFirstStream();
  EXPECT_FALSE(provider.FirstStreamPaused());
  EXPECT_TRUE(RunUntil(slot, kStreamPlaying));
}

TEST_F(SlotTest, AnAreaChangeAwayFromTheMainMapPausesTheMusicAndStopsTheRest) {
  ASSERT_TRUE(Slot(0).Play("TrackA", 0, 1.0f, 1, 0));
  ASSERT_TRUE(Slot(1).Play("Bed", 0, 1.0f, 3, 0));
  ASSERT_TRUE(RunUntil(Slot(1), kStreamPlaying));
  ASSERT_TRUE(Slot(0).IsPlaying());
  // On the main map a change that is not forced does nothing at all.
  Manager().SuspendForTransition(false);
  EXPECT_FALSE(Manager().IsSuspended());
  // The area is 0 here, the main map, so not even the music decision is put off.
  EXPECT_EQ(audio_.decisionDelays, 0);
  EXPECT_TRUE(Slot(1).IsPlaying());
  // Any area but 0 is away from the main map for this test. Slot 0 with the music is paused, so it
  // can go on later, while slot 1 with the ambience is stopped for good.
  audio_.area = 5;
  Manager().SuspendForTransition(false);
  EXPECT_TRUE(Manager().IsSuspended());
  EXPECT_TRUE(Slot(0).IsPaused());
  EXPECT_EQ(Slot(1).State(), kStreamIdle);
  // The resume waits for the bank manager's area change.
  Manager().ResumeAfterTransition(false);
  EXPECT_TRUE(Slot(0).IsPaused());
  Manager().NoteAreaChange();
  Manager().ResumeAfterTransition(false);
  EXPECT_TRUE(Slot(0).IsPlaying());
  EXPECT_FALSE(Manager().IsSuspended());
  // The suspend and the resume together put the music decision off twice; the resume that came too
  // early is not allowed to add a third.
  EXPECT_EQ(audio_.decisionDelays, 2);
}

}  // namespace
