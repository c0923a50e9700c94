// The camera tracks that shake the camera, limit its view and hand values
// to the follow camera, run against the real camera manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "acttree/controller/camera_tracks.h"
#include "platform/crand.h"
#include "tests/camera/camera_fixture.h"

namespace {

using CameraTracksTest = CameraTest;
using Shake = CameraShakeTrackImage;
// Turns the track images' degrees into the radians the camera stores: 45 degrees becomes about
// 0.785.
constexpr float kRad = 3.1415927f / 180.0f;

// The vector's three floats lie 4 bytes apart from the given byte offset, so the field must be a
// packed x, y, z.
void SetVector(Track& t, uint32_t offset, float x, float y, float z) {
  t.Image().Set<float>(offset, x);
  t.Image().Set<float>(offset + 4, y);
  t.Image().Set<float>(offset + 8, z);
}

TEST_F(CameraTracksTest, AnOwnShakeHoldsTheRecordAndItsOffsetsFollowTheWave) {
  CameraShakeTrack t;
  t.Image().Set<float>(offsetof(Shake, spread), 0.0f);  // no random part
  t.Image().Set<float>(offsetof(Shake, frequency), 1.0f);
  // With no fade in the envelope is full from the first update, so the offsets below equal the set
  // amplitudes times the wave.
  t.Image().Set<float>(offsetof(Shake, fadeIn), 0.0f);
  SetVector(t, offsetof(Shake, translation), 1.0f, 2.0f, 3.0f);
  SetVector(t, offsetof(Shake, rotation), 10.0f, 0.0f, 0.0f);
  ASSERT_TRUE(t.Start(nullptr));
  EXPECT_EQ(TheCamera.shake.active, 1);
  CFrameTimer::m_gameTimeMs += 250;  // a quarter cycle: the wave's top
  ASSERT_TRUE(t.Update(0.02f));
  // An open end time holds the envelope at 1.
  EXPECT_NEAR(TheCamera.shake.offset.x, 1.0f, 1e-4f);
  EXPECT_NEAR(TheCamera.shake.offset.z, 3.0f, 1e-4f);
  EXPECT_NEAR(TheCamera.shake.angles[0], 10.0f, 1e-3f);
  CFrameTimer::m_gameTimeMs += 500;  // three quarters: the bottom, replacing the offsets
  ASSERT_TRUE(t.Update(0.02f));
  // 750 ms into a one-second cycle the sine is -1, so y is 2 * -1. Had the second update added to
  // the first, y would be 2 - 2 = 0.
  EXPECT_NEAR(TheCamera.shake.offset.y, -2.0f, 1e-4f);
  EXPECT_TRUE(t.End());
  EXPECT_EQ(TheCamera.shake.active, 0);
}

TEST_F(CameraTracksTest, AShakeOfItsOwnFadesOutAtItsEndLessTheFadeOutTime) {
  CameraShakeTrack t;
  t.SetEndTime(1.0f);
  ASSERT_TRUE(t.Start(nullptr));
  const uint32_t start = CFrameTimer::m_gameTimeMs;
  // The last step is 680 ms, just short of the turn at 700, so the flag must still read 1 there
  // even if the ramp itself has long been full.
  for (uint32_t ms = 20; ms < 700; ms += 20) {
    CFrameTimer::m_gameTimeMs = start + ms;
    t.Update(0.02f);
    EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(Shake, fadingIn)), 1) << ms;
  }
  // 0.7 s in (1.0 less the float 0.3's 300.00001 ms) it fades out.
  CFrameTimer::m_gameTimeMs = start + 700;
  t.Update(0.02f);
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(Shake, fadingIn)), 0);
  // The ramp's start moves to the moment the fade out begins, so the fall is timed from there and
  // not from the track's start.
  EXPECT_EQ(t.Image().Get<uint32_t>(offsetof(Shake, rampStartMs)), start + 700);
  t.End();
}

TEST_F(CameraTracksTest, AClippedWaveIsSquaredOffAndASharedShakeAdds) {
  CameraShakeTrack t;
  t.Image().Set<uint8_t>(offsetof(Shake, own), 0);
  t.Image().Set<float>(offsetof(Shake, spread), 0.0f);
  t.Image().Set<float>(offsetof(Shake, clip), 0.5f);
  t.Image().Set<float>(offsetof(Shake, frequency), 1.0f);
  t.Image().Set<float>(offsetof(Shake, fadeIn), 0.0f);
  SetVector(t, offsetof(Shake, translation), 1.0f, 0.0f, 0.0f);
  SetVector(t, offsetof(Shake, rotation), 0.0f, 0.0f, 0.0f);
  // A shared shake adds to whatever the offset holds, and the last check compares the total with
  // the sum of the steps, so it has to begin at zero.
  TheCamera.shake.offset = CVector();
  ASSERT_TRUE(t.Start(nullptr));
  EXPECT_EQ(TheCamera.shake.active, 0) << "a shared shake starts no record";
  const uint32_t start = CFrameTimer::m_gameTimeMs;
  // Inside the clip level the sine is kept (0.25 at 40 ms); past it, squared to 1 or -1.
  const struct {
    uint32_t ms;
    float wave;
  } steps[] = {{40, std::sin(0.04f * 6.2831855f)}, {250, 1.0f}, {750, -1.0f}, {600, -1.0f}};
  // At 600 ms the sine is about -0.59, past the clip level of 0.5, hence -1. That step also sets
  // the clock back from 750 ms: the wave depends on the time since the start, not on the update
  // before.
  float sum = 0.0f;
  for (const auto& s : steps) {
    CFrameTimer::m_gameTimeMs = start + s.ms;
    // The difference across one update isolates what that update added.
    const float before = TheCamera.shake.offset.x;
    t.Update(0.02f);
    EXPECT_NEAR(TheCamera.shake.offset.x - before, s.wave, 1e-3f) << s.ms;
    sum += s.wave;
  }
  EXPECT_NEAR(TheCamera.shake.offset.x, sum, 1e-3f);
  t.End();
}

TEST_F(CameraTracksTest, TheLimitTakesItsRangesInRadiansAndANegativeMaximumTurnsItOff) {
  ActionContext owner;
  owner.Object = ped_;
  using L = CameraSetLimitTrackImage;
  CameraSetLimitTrack on;
  SetVector(on, offsetof(L, centre), 0.0f, 1.0f, 0.0f);
  ASSERT_TRUE(on.Start(&owner));
  // A reference to the live limit, so the later checks see what each following track does to it.
  const CameraRotationLimit& l = TheCamera.rotationLimit;
  EXPECT_EQ(l.active, 1);
  EXPECT_NEAR(l.minElevation, -20.0f * kRad, 1e-6f);
  EXPECT_NEAR(l.maxElevation, 20.0f * kRad, 1e-6f);
  EXPECT_NEAR(l.minHeading, -45.0f * kRad, 1e-6f);
  EXPECT_NEAR(l.maxHeading, 45.0f * kRad, 1e-6f);
  EXPECT_FLOAT_EQ(l.centre.y, 1.0f);
  EXPECT_TRUE(on.Update(0.02f));
  EXPECT_TRUE(on.End());
  EXPECT_EQ(l.active, 1) << "a limit that follows no vehicle stays after its node";

  CameraSetLimitTrack off;
  // The limit is still active here because the first track's End left it on; this makes the change
  // to 0 below meaningful.
  off.Image().Set<float>(offsetof(L, bMax), -1.0f);
  ASSERT_TRUE(off.Start(&owner));
  EXPECT_EQ(l.active, 0);

  // No direction: the camera's own.
  CameraSetLimitTrack own;
  ASSERT_TRUE(own.Start(&owner));
  const CVector view = TheCamera.GetCameraTransform().forward;
  EXPECT_FLOAT_EQ(l.centre.x, view.x);
  EXPECT_FLOAT_EQ(l.centre.y, view.y);

  // No owner: nothing.
  CameraSetLimitTrack alone;
  EXPECT_FALSE(alone.Start(nullptr));
  EXPECT_FALSE(alone.Update(0.02f));
}

TEST_F(CameraTracksTest, TheFollowCameraKeepsItsSafeZoneAndPullbackWithTheTime) {
  // Heading 0 faces +y, so a quarter turn gives a forward of (-1, 0), which the zone's world
  // direction must match.
  Place(CVector(0.0f, 0.0f, 1.0f), 1.5707964f);  // facing -x
  CameraSetSafeZoneTrack zone;
  ASSERT_TRUE(zone.Start(nullptr));
  const auto& z = Follow().safeZone;
  EXPECT_FLOAT_EQ(z.first, 1.0f);
  EXPECT_FLOAT_EQ(z.second, 3.0f);
  EXPECT_EQ(z.flag, 1);
  // Ahead in the player's axes is the player's forward in the world.
  EXPECT_NEAR(z.direction.x, -1.0f, 1e-5f);
  EXPECT_NEAR(z.direction.y, 0.0f, 1e-5f);
  EXPECT_NEAR(z.range1[0], -30.0f * kRad, 1e-6f);
  EXPECT_NEAR(z.range2[1], 45.0f * kRad, 1e-6f);
  // The clock counts milliseconds, while the safe zone keeps its start in seconds.
  EXPECT_FLOAT_EQ(z.time, static_cast<float>(CFrameTimer::m_gameTimeMs) * 0.001f);

  CameraSetStartPointPullbackTrack pullback;
  // Just the flag is written; the 1.0 and 0.5 expected below are the values the track is
  // constructed with.
  pullback.Image().Set<uint8_t>(offsetof(CameraSetStartPointPullbackTrackImage, flag), 0);
  ASSERT_TRUE(pullback.Start(nullptr));
  const auto& p = Follow().startPointPullback;
  EXPECT_FLOAT_EQ(p.first, 1.0f);
  EXPECT_FLOAT_EQ(p.second, 0.5f);
  EXPECT_EQ(p.flag, 0);
}

TEST_F(CameraTracksTest, TheMirrorTurnsOnlyTheActiveOffsetCamera) {
  ActionContext player;
  player.Ped = reinterpret_cast<CPed*>(ped_);
  OffsetCameraMirror180Track follow;
  // Start succeeds for the player although the follow camera is active; it is Update that reports
  // there was nothing to mirror.
  ASSERT_TRUE(follow.Start(&player));
  EXPECT_FALSE(follow.Update(0.02f)) << "the follow camera has no mirror";
}

}  // namespace
