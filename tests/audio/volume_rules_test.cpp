/*
 * Checks the audio volume rules from the outside: distance curves, script-name lookup,
 * per-category fading and pan angles. The rules keep global switches, so the shared fixture resets
 * them and then builds the table before each test, and resets again afterwards. Tests that need a
 * camera or world derive a small fake and install it through a scoped guard for the length of the
 * test body.
 */
#include "audio/volume_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "services/camera_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"

namespace {

class VolumeRulesTest : public ::testing::Test {
 protected:
  // Fixture members are built before SetUp and destroyed after TearDown, so both scopes span the
  // whole test.
  ScopedService<CameraService> camera_;
  ScopedService<WorldService> world_;
  void SetUp() override {
    ResetVolumeRules();
    VolumeTable::Init();
  }
  void TearDown() override { ResetVolumeRules(); }
};

struct CurvePoint {
  int32_t curve;
  float distance;
  int32_t volume;
};
// Test names must be unique and free of dots. Scaling by 100 keeps 89 and 89.5 apart as 8900 and
// 8950, where a plain cast would make both 89.
std::string Name(const ::testing::TestParamInfo<CurvePoint>& info) {
  return "Curve" + std::to_string(info.param.curve) + "At" +
         std::to_string(static_cast<int>(info.param.distance * 100));
}

class CurveValues : public VolumeRulesTest, public ::testing::WithParamInterface<CurvePoint> {};

TEST_P(CurveValues, GivesTheTableValue) {
  const CurvePoint& p = GetParam();
  EXPECT_EQ(VolumeTable::GetVolume(p.distance, p.curve), p.volume);
}

// Fractional distances fall between their neighbours: curve 4 gives 6 at 89 and 4 at 89.5. Curve
// 10 at 30 matches curve 0 at 10, both 965, because it stretches the same falloff over three times
// the distance.
INSTANTIATE_TEST_SUITE_P(
    Telling, CurveValues,
    ::testing::Values(CurvePoint{0, 0, 1024}, CurvePoint{0, 5, 1000}, CurvePoint{0, 10, 965},
                      CurvePoint{0, 20, 809}, CurvePoint{0, 40, 485}, CurvePoint{0, 60, 199},
                      CurvePoint{0, 89, 0}, CurvePoint{1, 5, 512}, CurvePoint{1, 9, 0},
                      CurvePoint{2, 0, 1020}, CurvePoint{2, 20, 84}, CurvePoint{3, 40, 95},
                      CurvePoint{4, 89, 6}, CurvePoint{4, 89.5f, 4}, CurvePoint{5, 60, 178},
                      CurvePoint{6, 20, 360}, CurvePoint{7, 20, 509}, CurvePoint{8, 89, 666},
                      CurvePoint{9, 50, 1024}, CurvePoint{10, 30, 965}, CurvePoint{11, 60, 950},
                      CurvePoint{11, 120, 690}, CurvePoint{0, 90, 0}, CurvePoint{0, 2.5f, 1012}),
    Name);

TEST_F(VolumeRulesTest, CutOffsAreTheFirstSilentDistance) {
  // The last two are three times the cut-offs of curves 0 and 4: 3 * 89 and 3 * 90. Raising
  // kVolumeCurves without adding a value here leaves a zero, which is then expected as the
  // cut-off.
  const uint16_t expected[kVolumeCurves] = {89, 8, 23, 46, 90, 67, 28, 30, 90, 90, 267, 270};
  for (int c = 0; c < kVolumeCurves; ++c) EXPECT_EQ(VolumeTable::GetCutOff(c), expected[c]) << c;
}

TEST_F(VolumeRulesTest, CurvesFallFromTheSource) {
  for (int c = 0; c < kVolumeCurves; ++c)
    for (int i = 0; i < 89; ++i)
      EXPECT_GE(VolumeTable::Entry(c, i), VolumeTable::Entry(c, i + 1)) << c << " at " << i;
}

TEST_F(VolumeRulesTest, CloserSoundsReadEveryCurveAtAThird) {
  SetCloserSounds(true);
  EXPECT_EQ(VolumeTable::GetVolume(30.0f, 0), 965) << "the volume of 10 units";
  SetCloserSounds(false);
  // Curve 0 is already down to 809 at 20 units and does not rise again, so the unscaled 30 must
  // read below 965.
  EXPECT_LT(VolumeTable::GetVolume(30.0f, 0), 965);
}

TEST_F(VolumeRulesTest, ScriptNamesPickTheirCurves) {
  // Case is ignored and the vt_ prefix is mostly optional, but "jumbo" needs it: without it the
  // name counts as unknown. Unknown names and null give 0, which is also the generic curve.
  const struct {
    const char* name;
    int32_t curve;
  } cases[] = {{"generic", 0},    {"VT_EMITTERSMALL", 1},
               {"medium", 2},     {"vt_emitterlarge", 3},
               {"Speech", 4},     {"xtralarge", 5},
               {"belltower", 6},  {"vt_emittermedlarge", 7},
               {"vt_jumbo", 8},   {"supersize", 9},
               {"genericx3", 10}, {"vt_speechx3", 11},
               {"jumbo", 0},      {"", 0},
               {"nothing", 0}};
  for (const auto& c : cases) EXPECT_EQ(GetVolumeTypeFromName(c.name), c.curve) << c.name;
  EXPECT_EQ(GetVolumeTypeFromName(nullptr), 0);
}

// A local class cannot use its function's automatic variables, so the fake camera reads its state
// from here. The fixture does not reset these; the test sets them itself.
int32_t g_fadeState = 0;
float g_fadeAlpha = 0.0f;

TEST_F(VolumeRulesTest, CategoriesFadeWithTheCameraUnlessSwitchedOff) {
  struct FakeCamera : CameraService {
    int32_t FadeState() override { return g_fadeState; }
    float FadeAlpha() override { return g_fadeAlpha; }
  } camera;
  // Declared after the fake, so it is destroyed first and never outlives the object it points to.
  ScopedService<CameraService> guard{&camera};
  g_fadeState = 1;
  EXPECT_FLOAT_EQ(ApplyCategoryVolume(1024.0f, 2), 0.0f) << "faded out speech is silent";
  EXPECT_FLOAT_EQ(ApplyCategoryVolume(1024.0f, 5), 0.8f * 1024.0f) << "category 5 never fades";
  EXPECT_FLOAT_EQ(ApplyCategoryVolume(1024.0f, 0), 0.8f * 1024.0f) << "cutscene audio starts off";
  g_fadeState = 2;
  // State 2 is a partial fade with alpha on a 0 to 255 scale: 63.75 / 255 = 0.25 faded, leaving
  // 0.75, so 100 becomes 100 * 0.8 * 0.75 = 60.
  g_fadeAlpha = 255.0f * 0.25f;
  EXPECT_FLOAT_EQ(ApplyCategoryVolume(100.0f, 4), 0.8f * 100.0f * 0.75f);
  SetAudioFadeWithCamera(4, false);
  EXPECT_FLOAT_EQ(ApplyCategoryVolume(100.0f, 4), 80.0f);
  // Alpha still holds 63.75 here, which shows that state 0 ignores it.
  g_fadeState = 0;
  EXPECT_FLOAT_EQ(ApplyCategoryVolume(100.0f, 3), 80.0f);
  EXPECT_FLOAT_EQ(ApplyCategoryVolume(100.0f, 6), 0.0f) << "no category above 5";
  // Mute also silences category 5, which the camera fade leaves alone.
  SetAudioMute(true);
  EXPECT_FLOAT_EQ(ApplyCategoryVolume(100.0f, 5), 0.0f);
}

TEST_F(VolumeRulesTest, AnAreaFadeWinsOverTheCamera) {
  struct FakeWorld : WorldService {
    // The comma expression stores 1.5 and then returns true. Clamping to 1 gives 80 rather than
    // 120, while the camera's state 1 would mean silence.
    bool AreaTransitionFade(float& value) override { return value = 1.5f, true; }
  } world;
  struct FakeCamera : CameraService {
    int32_t FadeState() override { return 1; }
  } camera;
  ScopedService<WorldService> worldGuard{&world};
  ScopedService<CameraService> cameraGuard{&camera};
  EXPECT_FLOAT_EQ(ApplyCategoryVolume(100.0f, 3), 80.0f) << "clamped to 1";
}

TEST_F(VolumeRulesTest, PanAnglesGoRoundFromAheadToTheLeft) {
  struct FakeCamera : CameraService {
    bool MainCameraFrame(CVector& position, CVector& first, CVector& third) override {
      position = CVector(10.0f, 10.0f, 5.0f);
      first = CVector(-1.0f, 0.0f, 0.0f);  // the frame's first column points left
      third = CVector(0.0f, 1.0f, 0.3f);   // looking along +y, a little up
      return true;
    }
  } camera;
  ScopedService<CameraService> guard{&camera};
  EXPECT_EQ(GetPanAngle(CVector(10.0f, 20.0f, 0.0f)), 0);
  // Height is left out: the source is 4 units above the camera, and counting that along the tilted
  // view direction would give about 83 instead of 90.
  EXPECT_EQ(GetPanAngle(CVector(0.0f, 10.0f, 9.0f)), 90);
  EXPECT_EQ(GetPanAngle(CVector(10.0f, 0.0f, 0.0f)), 180);
  EXPECT_EQ(GetPanAngle(CVector(20.0f, 10.0f, 0.0f)), 270);
  // The offset (-10, 10) lies at exactly 45 degrees, but rounding before the conversion to an
  // integer may land just below, so 44 passes too.
  const int32_t between = GetPanAngle(CVector(0.0f, 20.0f, 0.0f));
  EXPECT_TRUE(between == 44 || between == 45) << between;
}

}  // namespace
