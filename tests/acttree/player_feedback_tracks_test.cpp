// The rumble track on a test pad, the two HUD tracks whose display
// operations are empty, and the camera's fade against a stand-in camera.
#include <gtest/gtest.h>

#include <cstddef>

#include "acttree/controller/camera_tracks.h"
#include "acttree/controller/player_feedback_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "services/camera_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/test_gamepad.h"

namespace {

// Rumble needs an attached gamepad and the vibration preference switched on, both of them global
// state. The fixture provides them and puts the preference back, and it resets the pad on both
// sides so that a rumble left running in one test cannot reach the next.
class PlayerFeedbackTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPadState();
    AttachTestGamepad();
    // Must be read before the next line overwrites it, since TearDown writes this value back.
    vibration_ = CPreferences::s_record.vibration;
    CPreferences::s_record.vibration = 1;
  }
  void TearDown() override {
    CPreferences::s_record.vibration = vibration_;
    ResetPadState();
  }
  decltype(CPreferences::s_record.vibration) vibration_{};
};

// Fields are read from the image by byte offset, so a moved or resized field shows up here as a
// wrong size or default.
TEST_F(PlayerFeedbackTracks, TheRecordCarriesItsDefaults) {
  VibrationTrack v;
  EXPECT_EQ(v.Image().Size(), 44u);
  EXPECT_EQ(v.Image().Get<int32_t>(offsetof(VibrationTrackImage, mode)), 0);
  EXPECT_EQ(v.Image().Get<uint8_t>(offsetof(VibrationTrackImage, playerOnly)), 1);
  EXPECT_EQ(v.Image().Get<int32_t>(offsetof(VibrationTrackImage, strength)), 128);
  HudScreenFadeTrack f;
  EXPECT_EQ(f.Image().Size(), 36u);
  EXPECT_EQ(f.Image().Get<uint8_t>(offsetof(HudScreenFadeTrackImage, fadeBack)), 1);
  EXPECT_EQ(f.Image().Get<int32_t>(offsetof(HudScreenFadeTrackImage, alpha)), 255);
  EXPECT_EQ(HudFlashMoneyTrack().Image().Size(), 28u);
}

TEST_F(PlayerFeedbackTracks, AnOpenEndedRumbleRunsThreeHundredSecondsAndItsEndStopsThePad) {
  VibrationTrack v;
  // The flag is 1 by default and no ped is set in this context, so it is cleared to keep the ped
  // from mattering here.
  v.Image().Set<uint8_t>(offsetof(VibrationTrackImage, playerOnly), 0);
  ActionContext context;
  ASSERT_TRUE(v.Start(&context));
  EXPECT_FLOAT_EQ(v.Image().Get<float>(offsetof(VibrationTrackImage, timeLeft)), 300.0f);
  EXPECT_TRUE(v.Update(1.0f));
  EXPECT_TRUE(IsPadZeroVibrating());
  // 1.0 + 298.5 leaves 0.5 s of the 300, which the next update uses up exactly and so returns
  // false.
  EXPECT_TRUE(v.Update(298.5f));
  EXPECT_FALSE(v.Update(0.5f));
  EXPECT_TRUE(v.End());
  EXPECT_FALSE(IsPadZeroVibrating());
}

TEST_F(PlayerFeedbackTracks, ATimedRumbleLastsFromItsStartToItsEnd) {
  VibrationTrack v;
  v.SetStartTime(0.5f);
  v.SetEndTime(1.5f);
  ASSERT_TRUE(v.Start(nullptr));
  // 1.5 - 0.5 = 1.0 s. The first update leaves about 0.6 s and the second one spends it.
  EXPECT_FLOAT_EQ(v.Image().Get<float>(offsetof(VibrationTrackImage, timeLeft)), 1.0f);
  EXPECT_TRUE(v.Update(0.4f));
  EXPECT_FALSE(v.Update(0.6f));
}

TEST_F(PlayerFeedbackTracks, ModeThreeStopsTheRumbleAndNeverStartsIt) {
  // A rumble is started by hand so that mode 3 has something to stop.
  StartPadVibration(0, 1000, 200, true);
  ASSERT_TRUE(IsPadZeroVibrating());
  VibrationTrack v;
  v.Image().Set<int32_t>(offsetof(VibrationTrackImage, mode), 3);
  ASSERT_TRUE(v.Start(nullptr));
  EXPECT_TRUE(v.Update(0.1f));
  EXPECT_FALSE(IsPadZeroVibrating());
  EXPECT_TRUE(v.Update(0.1f));
  EXPECT_FALSE(IsPadZeroVibrating());
}

TEST_F(PlayerFeedbackTracks, AnUnknownModeAndTheHudTracksChangeNothing) {
  VibrationTrack v;
  // The track still runs its time and Update returns true, but the pad stays still.
  v.Image().Set<int32_t>(offsetof(VibrationTrackImage, mode), 7);
  ASSERT_TRUE(v.Start(nullptr));
  EXPECT_TRUE(v.Update(0.1f));
  EXPECT_FALSE(IsPadZeroVibrating());
  HudScreenFadeTrack fade;
  EXPECT_TRUE(fade.Start(nullptr));
  // Both HUD tracks are over at their first update, whatever its length.
  EXPECT_FALSE(fade.Update(0.1f));
  EXPECT_TRUE(fade.End());
  HudFlashMoneyTrack money;
  EXPECT_TRUE(money.Start(nullptr));
  EXPECT_FALSE(money.Update(0.1f));
  EXPECT_TRUE(money.End());
}

// Records the last fade asked for. The initial -1 values cannot come from a real request, which is
// why toBlack is an int and not a bool.
struct FadingCamera : CameraService {
  float seconds = -1.0f;
  int toBlack = -1;
  int32_t state = 0;
  void Fade(float s, bool black) override {
    seconds = s;
    toBlack = black;
    state = 2;
  }
  int32_t FadeState() override { return state; }
};

TEST(CameraFadeTrackTest, TheFadeKeepsItsNodeAliveUntilTheCameraHasFaded) {
  FadingCamera camera;
  ScopedService<CameraService> guard(&camera);
  CameraFadeTrack t;
  EXPECT_EQ(t.Image().Size(), 36u);
  EXPECT_TRUE(t.KeepAlive());
  ASSERT_TRUE(t.Start(nullptr));
  EXPECT_FLOAT_EQ(camera.seconds, 0.5f);
  EXPECT_EQ(camera.toBlack, 1);
  EXPECT_TRUE(t.Update(0.1f));
  // The camera reports black, and the track's next update ends it: the track follows the camera's
  // state and not its own count of 0.5 s.
  camera.state = 1;
  EXPECT_FALSE(t.Update(0.1f));
  EXPECT_TRUE(t.End());

  // A second track shows that the record's own values reach the camera in place of the defaults of
  // 0.5 s and black.
  CameraFadeTrack back;
  back.Image().Set<uint8_t>(offsetof(CameraFadeTrackImage, toBlack), 0);
  back.Image().Set<float>(offsetof(CameraFadeTrackImage, seconds), 2.0f);
  ASSERT_TRUE(back.Start(nullptr));
  EXPECT_FLOAT_EQ(camera.seconds, 2.0f);
  EXPECT_EQ(camera.toBlack, 0);
}

}  // namespace
