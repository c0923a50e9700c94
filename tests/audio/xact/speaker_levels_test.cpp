/*
 * Checks the arithmetic that turns volume, pitch, movement and direction into decibels, semitones
 * and per-speaker levels. Some functions fill a plain array of six floats, others store the same
 * kind of levels in a cue, and the tests compare both. The output mode and the listener's
 * orientation are shared state that decides which speakers get sound, so the fixture resets them
 * around its tests. Azimuths are in degrees, with 0 ahead, 90 left, 180 behind and 270 right. In
 * the arrays, indices 0 and 1 are left and right, and 2 is the front speaker.
 */
#include "audio/xact/speaker_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/general_maths.h"
#include "audio/xact/qmxact_objects.h"
#include "tests/support/case_names.h"
#include "services/camera_service.h"
#include "tests/support/scoped_service.h"

namespace {

// The mode set by one test would change the levels in the next, hence the reset on both sides.
class SpeakerLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSpeakerLevelState(); }
  void TearDown() override { ResetSpeakerLevelState(); }
  const float* Levels() const { return reinterpret_cast<const float*>(levels_); }
  // The cue variants store into a cue object without an engine cue.
  float CueLevel(int i) const { return cue_.m_dryLevels[i].level; }
  QMXact_Cue cue_;
  float levels_[6] = {};
};

TEST_F(SpeakerLevelsTest, MillibelsAndSemitones) {
  EXPECT_EQ(LinearToMillibels(1.0f), 0);
  // 20 * log10(0.5) is about -6.02 dB, yet exactly -600 is expected, so the result is coarser than
  // one millibel.
  EXPECT_EQ(LinearToMillibels(0.5f), -600);
  EXPECT_EQ(LinearToMillibels(0.0f), -8500);
  // This input is about -141 dB and is held at the floor of -8500. Zero and NaN, which have no
  // usable logarithm, end there too.
  EXPECT_EQ(LinearToMillibels(0.00000009f), -8500);
  EXPECT_EQ(LinearToMillibels(std::nanf("")), -8500);
  EXPECT_NEAR(PitchValueToSemitones(128), 0.997f, 0.001f);
  // Pitch values are limited to 1536, so 2000 gives the same result. One step of 128 is 0.997
  // semitones, and twelve of them make the 11.96 checked below.
  EXPECT_FLOAT_EQ(PitchValueToSemitones(2000), PitchValueToSemitones(1536));
  EXPECT_NEAR(PitchValueToSemitones(-1536), -11.96f, 0.01f);
}

// One Doppler case: the change in distance, the time it took and the expected shift in semitones.
struct DopplerCase {
  const char* name;
  float change, seconds, want;
};
class DopplerTest : public ::testing::TestWithParam<DopplerCase> {};
TEST_P(DopplerTest, Semitones) {
  EXPECT_NEAR(DopplerSemitones(GetParam().change, GetParam().seconds), GetParam().want, 1e-4f);
}
// The shift follows change / seconds with the sign turned round, at 12 semitones per 171 units a
// second: 4.275 / 0.05 = 85.5 gives -6, and -1.71 / 0.05 = -34.2 gives 2.4. A speed of 200 would
// pass 12 and is cut off there. Zero seconds gives 0 instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(Cases, DopplerTest,
                         ::testing::Values(DopplerCase{"NoTime", 10.0f, 0.0f, 0.0f},
                                           DopplerCase{"Still", 0.0f, 0.05f, 0.0f},
                                           DopplerCase{"FastApproach", 10.0f, 0.05f, -12.0f},
                                           DopplerCase{"HalfApproach", 4.275f, 0.05f, -6.0f},
                                           DopplerCase{"FastRetreat", -10.0f, 0.05f, 12.0f},
                                           DopplerCase{"SlowRetreat", -1.71f, 0.05f, 2.4f}),
                         CaseName());

TEST_F(SpeakerLevelsTest, VolumeZeroIsAboutMinus85DecibelsNotSilence) {
  LevelsFromVolume(levels_, 0);
  // Volume 0 gives -85 dB, and the left and right speakers take off another 4, hence -89. The
  // value is only about 0.000035, so the tolerance has to be tiny or a plain zero would pass.
  EXPECT_NEAR(levels_[0], std::pow(10.0f, -89.0f / 20.0f), 1e-9f);
  EXPECT_NEAR(levels_[1], levels_[0], 1e-12f);
  EXPECT_EQ(levels_[2], 0.0f) << "stereo has no front speaker";
  LevelsFromVolume(levels_, 1024);
  EXPECT_NEAR(levels_[0], 0.631f, 0.001f);
  // At full volume in mode 2 the front speaker stands at -7 dB and index 4 at -10.2 dB, against -4
  // dB for left and right.
  SetOutputMode(2);
  LevelsFromVolume(levels_, 1024);
  EXPECT_NEAR(levels_[2], std::pow(10.0f, -7.0f / 20.0f), 1e-5f);
  EXPECT_NEAR(levels_[4], std::pow(10.0f, -10.2f / 20.0f), 1e-5f);
}

// Expected left and right levels at volume 1024 for one output mode and azimuth.
struct PanCase {
  const char* name;
  int32_t mode, azimuth;
  float left, right;
};
class StereoPanTest : public SpeakerLevelsTest, public ::testing::WithParamInterface<PanCase> {};
TEST_P(StereoPanTest, LeftAndRight) {
  SetOutputMode(GetParam().mode);
  CueStereoPan(&cue_, 1024, GetParam().azimuth, 0.0f);
  EXPECT_NEAR(CueLevel(0), GetParam().left, 1e-4f);
  EXPECT_NEAR(CueLevel(1), GetParam().right, 1e-4f);
  // Index 3 takes no part in the panning: it is 0.375 for every azimuth and in both modes.
  EXPECT_NEAR(CueLevel(3), 0.375f, 1e-5f);
}
// Straight ahead splits 0.75 evenly, and behind scales that by 0.75: 0.375 * 0.75 = 0.28125. Mode
// 0 gives both sides half of the louder stereo side: 0.75 / 2 = 0.375 and 0.28125 / 2 = 0.140625.
INSTANTIATE_TEST_SUITE_P(Cases, StereoPanTest,
                         ::testing::Values(PanCase{"Left", 1, 90, 0.75f, 0.0f},
                                           PanCase{"Ahead", 1, 0, 0.375f, 0.375f},
                                           PanCase{"Behind", 1, 180, 0.28125f, 0.28125f},
                                           PanCase{"Right", 1, 270, 0.0f, 0.75f},
                                           PanCase{"MonoLeft", 0, 90, 0.375f, 0.375f},
                                           PanCase{"MonoBehind", 0, 180, 0.140625f, 0.140625f}),
                         CaseName());

// A new positioned item's first levels: the same sides as the cue's pan.
TEST_P(StereoPanTest, NewItemLevelsTakeTheSameSide) {
  if (GetParam().mode == 0) return;  // the first levels have no mono rule
  SetOutputMode(GetParam().mode);
  LevelsAtAzimuth(levels_, 1024, GetParam().azimuth);
  // Among these cases only 180 lies in the range, so its plain 0.375 is scaled to 0.28125 before
  // comparing. The cases at 90 and 270 lie just outside it.
  const bool behind = GetParam().azimuth >= 91 && GetParam().azimuth <= 269;
  const float unscale = behind ? 0.75f : 1.0f;  // the cue's pan softens sounds behind
  EXPECT_NEAR(levels_[0] * unscale, GetParam().left, 1e-4f);
  EXPECT_NEAR(levels_[1] * unscale, GetParam().right, 1e-4f);
  EXPECT_NEAR(levels_[3], 0.375f, 1e-5f);
}

TEST_F(SpeakerLevelsTest, FivePointOneAheadFillsTheFrontOnly) {
  SetOutputMode(2);
  CuePanAtAzimuth(&cue_, 1024, 0, 0.0f);
  EXPECT_NEAR(CueLevel(2), 0.5f, 1e-6f);
  EXPECT_EQ(CueLevel(4), 0.0f);
  EXPECT_EQ(CueLevel(5), 0.0f);
  EXPECT_NEAR(CueLevel(3), 0.25f, 1e-6f);
  // With volume 0, the last argument of 0.5 takes over, and the front speaker gets half of its
  // earlier 0.5. An argument of 0, as in the call above, leaves the volume in charge.
  CuePanAtAzimuth(&cue_, 0, 0, 0.5f);
  EXPECT_NEAR(CueLevel(2), 0.25f, 1e-6f) << "the override volume is used as it is";
}

// The slope falls with the volume: a loud sound's levels differ less from
// speaker to speaker than a quiet one's.
TEST_F(SpeakerLevelsTest, LoudSoundsVaryLessAcrossTheSpeakers) {
  SetOutputMode(2);
  LevelsAtAzimuth(levels_, 1024, 0);
  const float loudRatio = levels_[0] / levels_[2];
  LevelsAtAzimuth(levels_, 64, 0);
  const float quietRatio = levels_[0] / levels_[2];
  EXPECT_GT(loudRatio, quietRatio);
  // Index 3 follows the volume in a straight line and ignores the slope: 64 / 1024 * 0.375 is
  // about 0.023.
  EXPECT_NEAR(levels_[3], 64.0f / 1024.0f * 0.375f, 1e-6f);
}

TEST_F(SpeakerLevelsTest, TheCameraTurnsTheListenerTable) {
  SetOutputMode(2);
  LevelsAtAzimuth(levels_, 1024, 0);
  // These levels are kept from before the fake camera exists, so they can be compared with those
  // after the turn.
  const float aheadLeft = levels_[0], aheadRight = levels_[1];
  EXPECT_NEAR(aheadLeft, aheadRight, 1e-6f);
  // A camera looking along +x: the heading turns the layout a quarter round.
  struct FakeCamera : CameraService {
    bool MainCameraAxes(CVector& r, CVector& u, CVector& a) override {
      r = CVector(0, -1, 0);
      u = CVector(0, 0, 1);
      a = CVector(1, 0, 0);
      return true;
    }
  } camera;
  ScopedService<CameraService> guard{&camera};
  UpdateListenerOrientation();
  SpeakerPosition table[6];
  ASSERT_EQ(GetListenerTable(table), 6);
  SpeakerPosition layout[6];
  ASSERT_EQ(GetSpeakerLayout(layout), 6);
  // The turn must keep the front speaker at distance 1 and change only its direction.
  EXPECT_NEAR(std::hypot(table[2].x, table[2].y), 1.0f, 1e-5f);
  EXPECT_GT(std::fabs(table[2].x - layout[2].x), 0.9f) << "the front speaker has turned";
  // The azimuth is the listener's own: turning both leaves the levels.
  LevelsAtAzimuth(levels_, 1024, 0);
  EXPECT_NEAR(levels_[0], aheadLeft, 1e-5f);
  EXPECT_NEAR(levels_[1], aheadRight, 1e-5f);
}

// The turn of a facing is kept between frames: each new facing, and a return
// to an old one, turns the table exactly as the heading's own cosine and sine.
TEST_F(SpeakerLevelsTest, EachFacingTurnsTheTableByItsOwnHeading) {
  SetOutputMode(2);
  struct FakeCamera : CameraService {
    CVector at;
    bool MainCameraAxes(CVector& r, CVector& u, CVector& a) override {
      r = CVector(0, -1, 0);
      u = CVector(0, 0, 1);
      a = at;
      return true;
    }
  } camera;
  ScopedService<CameraService> guard{&camera};
  SpeakerPosition layout[6];
  ASSERT_EQ(GetSpeakerLayout(layout), 6);
  // The list repeats a facing at once, returns to it after others, and ends with -0.0f, which
  // compares equal to 0.0f although an arctangent can tell them apart. A kept turn must give the
  // right table in each case.
  const CVector facings[] = {CVector(1, 0, 0),       CVector(1, 0, 0), CVector(0, 1, 0),
                             CVector(0.6f, 0.8f, 0), CVector(1, 0, 0), CVector(-0.0f, 1, 0)};
  for (const CVector& at : facings) {
    camera.at = at;
    UpdateListenerOrientation();
    const float heading = GetHeadingToOrigin(CVector(at.x, at.y, 0.0f));
    const float c = std::cos(-heading), s = std::sin(-heading);
    SpeakerPosition table[6];
    ASSERT_EQ(GetListenerTable(table), 6);
    for (int i = 0; i < 6; ++i) {
      // Compared bit for bit, so the expected value has to use the same float operations in the
      // same order; rearranging either side could change the last digit.
      EXPECT_EQ(table[i].x, layout[i].x * c - layout[i].y * s) << at.x << "," << at.y << " " << i;
      EXPECT_EQ(table[i].y, layout[i].x * s + layout[i].y * c) << at.x << "," << at.y << " " << i;
    }
  }
}

TEST_F(SpeakerLevelsTest, AModeWithoutSpeakersGivesNoLevelsAndAnEmptyTable) {
  SetOutputMode(3);
  EXPECT_EQ(GetSpeakerCount(), 0);
  // With no speakers there is nothing to write, so a null table is accepted.
  EXPECT_EQ(GetListenerTable(nullptr), 0);
  LevelsFromVolume(levels_, 1024);
  for (float l : levels_) EXPECT_EQ(l, 0.0f);
  CueClearLevels(nullptr);  // a missing cue is ignored
}

}  // namespace
