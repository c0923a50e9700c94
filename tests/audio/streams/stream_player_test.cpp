/*
 * Tests the player that sits above a stream slot and decides which request the slot plays. A
 * request goes to the player, which compares it with its current stream and either adjusts the
 * level, ignores it, or fades the old stream out before starting the new one. The player and the
 * slot have separate states, so the tests look at both. The player advances only when it is passed
 * to the frame, which the Run helper does for the fixture's own player.
 */
#include "audio/streams/stream_player.h"

#include <gtest/gtest.h>

#include "audio/banks/sound_bank_slot.h"
#include "tests/audio/streams/stream_fixture.h"

namespace {

class PlayerTest : public StreamTest {
 protected:
  cSNDStreamPlayer player_;
  void SetUp() override {
    StreamTest::SetUp();
    PutDemoLikePlaylists();
    // The playlists are loaded before the player is tied to slot 0, so its first request can
    // already be looked up.
    Manager().Init();
    player_.Init(0);
  }
  void Run(int frames) { Frames(frames, {&player_}); }
  bool RunUntilPlaying() {
    for (int i = 0; i < 30 && !Slot(0).IsPlaying(); ++i) Run(1);
    return Slot(0).IsPlaying();
  }
  uint32_t Key(const char* name) { return HashSoundName(name); }
};

TEST_F(PlayerTest, APlayRequestStartsTheStreamOnItsSlot) {
  player_.PlayStream("TrackA", 0.7f, 1, kStreamPriorityScript);
  EXPECT_EQ(player_.GetPriority(), kStreamPriorityScript);
  ASSERT_TRUE(RunUntilPlaying());
  EXPECT_EQ(player_.Current().state, kPlayerPlaying);
  EXPECT_EQ(player_.Current().key, Key("TrackA"));
  EXPECT_EQ(Slot(0).Locator(), Manager().Playlists().GetLocator(Key("TrackA")));
  EXPECT_EQ(Slot(0).Category(), 1);
}

TEST_F(PlayerTest, TheSameStreamAgainOnlyChangesItsLevel) {
  player_.PlayStream("TrackA", 1.0f, 1, kStreamPriorityMusic);
  ASSERT_TRUE(RunUntilPlaying());
  const int32_t cue = Slot(0).Cue();
  // Asking for the same key changes the running stream in place. No request is left pending, the
  // new fade-out time is kept, and the level moves to 0.2.
  player_.RequestPlay(Key("TrackA"), 0, 0.2f, 1, kStreamPriorityMusic, 100, 900);
  EXPECT_EQ(player_.Pending().state, 0);
  EXPECT_EQ(player_.Current().fadeOut, 900);
  Run(30);  // 600 ms: the 500 ms fade is over
  // The cue number is unchanged, so the stream was not started again.
  EXPECT_EQ(Slot(0).Cue(), cue);
  EXPECT_NEAR(Slot(0).Volume(), 0.2f, 1e-6);
}

struct Arbitration {
  const char* name;
  int32_t firstPriority;
  int32_t secondPriority;
  bool replaced;
};
void PrintTo(const Arbitration& c, std::ostream* os) { *os << c.name; }

// PlayerTest is already a test fixture, so the parameter comes in through the interface class; a
// second fixture base would clash with it.
class PlayerArbitration : public PlayerTest, public ::testing::WithParamInterface<Arbitration> {};

TEST_P(PlayerArbitration, ARequestOfAtLeastTheCurrentPriorityReplacesTheStream) {
  const Arbitration& c = GetParam();
  player_.PlayStream("TrackA", 1.0f, 1, c.firstPriority);
  ASSERT_TRUE(RunUntilPlaying());
  player_.PlayStream("TrackB", 1.0f, 1, c.secondPriority);
  // 150 frames are 3 seconds, which covers the longest fade-out and leaves a second for loading
  // and starting TrackB.
  Run(150);  // the fade-out of up to 2 s, then the new start
  EXPECT_EQ(player_.Current().key, Key(c.replaced ? "TrackB" : "TrackA"));
  EXPECT_TRUE(Slot(0).IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerArbitration,
                         ::testing::Values(Arbitration{"Equal", 5, 5, true},
                                           Arbitration{"Higher", 3, 6, true},
                                           Arbitration{"Lower", 6, 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, AHigherPendingRequestHalvesTheFadeOut) {
  player_.RequestPlay(Key("TrackA"), 0, 1.0f, 1, kStreamPriorityAmbience, 0, 1000);
  ASSERT_TRUE(RunUntilPlaying());
  player_.RequestPlay(Key("TrackB"), 0, 1.0f, 1, kStreamPriorityScript, 0, 1000);
  Run(1);
  EXPECT_EQ(player_.Current().state, kPlayerStopping);
  // With the halved fade, 480 of 500 ms leave a volume of about 0.04. At the full 1000 ms it would
  // still be near 0.5 and miss the limit.
  Run(24);  // 480 ms: nearly silent after a 500 ms fade
  EXPECT_LT(Slot(0).Volume(), 0.1f);
  Run(10);
  EXPECT_EQ(player_.Current().key, Key("TrackB"));
}

TEST_F(PlayerTest, AMissionStartStopsTheMusicButNotAScriptStream) {
  // The second player on slot 1 shows that the mission stops a stream by its priority: both use
  // category 1, and only the priority differs.
  cSNDStreamPlayer second;
  second.Init(1);
  player_.PlayStream("TrackA", 1.0f, 1, kStreamPriorityMusic);
  second.PlayStream("Bed", 1.0f, 1, kStreamPriorityScript);
  Frames(10, {&player_, &second});
  ASSERT_TRUE(Slot(0).IsPlaying());
  ASSERT_TRUE(Slot(1).IsPlaying());
  story_.mission = true;
  Frames(1, {&player_, &second});
  EXPECT_EQ(player_.Current().state, kPlayerStopping);
  EXPECT_EQ(second.Current().state, kPlayerPlaying);
  // 120 frames are 2.4 seconds, enough for the music to fade out and the player to become idle.
  Frames(120, {&player_, &second});
  EXPECT_EQ(player_.Current().state, kPlayerIdle);
  EXPECT_TRUE(Slot(1).IsPlaying());
}

TEST_F(PlayerTest, APreloadWaitsForItsPlayAndAFilterThatDiffersDoesNothing) {
  player_.PreloadStream("TrackB", 1.0f, 1, kStreamPriorityScript, 500, 2000);
  for (int i = 0; i < 30 && !player_.IsPreloadReady(); ++i) Run(1);
  ASSERT_TRUE(player_.IsPreloadReady());
  // The stream was preloaded with the script priority, so a filter for music does not match and
  // the slot stays prepared. The filter 0 further down matches whatever is there.
  player_.PlayPreloadedStream(kStreamPriorityMusic);
  Run(5);
  EXPECT_TRUE(Slot(0).IsPrepared());
  player_.PlayPreloadedStream(0);
  EXPECT_EQ(player_.Current().state, kPlayerPlaying);
  EXPECT_TRUE(RunUntilPlaying());
}

TEST_F(PlayerTest, AStreamThatIsNotThereLeavesThePlayerIdleAfterAWhile) {
  player_.PlayStream("NoSuchStream", 1.0f, 1, kStreamPriorityScript);
  Run(2);
  // The player counts the request as playing although its slot found no such stream. It gives up
  // after a while, here within another 25 frames (500 ms), and its priority drops to 0 so that it
  // does not block later requests.
  EXPECT_EQ(player_.Current().state, kPlayerPlaying);
  Run(25);
  EXPECT_EQ(player_.Current().state, kPlayerIdle);
  EXPECT_EQ(player_.GetPriority(), 0);
}

TEST_F(PlayerTest, StopAndFadeOutHonourTheirFilter) {
  player_.PlayStream("TrackA", 1.0f, 1, kStreamPriorityScript);
  ASSERT_TRUE(RunUntilPlaying());
  // The filter names another priority than the stream's, so the stop is ignored.
  player_.Stop(kStreamPriorityMusic);
  EXPECT_EQ(player_.Current().state, kPlayerPlaying);
  player_.FadeOutStream(kStreamPriorityScript, 100);
  EXPECT_EQ(player_.Current().state, kPlayerStopping);
  EXPECT_EQ(player_.Current().fadeOut, 100);
  // 10 frames are 200 ms, twice the fade time.
  Run(10);
  EXPECT_EQ(player_.Current().state, kPlayerIdle);
  EXPECT_TRUE(Slot(0).IsIdle());
}

}  // namespace
