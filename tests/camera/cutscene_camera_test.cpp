// The cutscene camera: its block written by the tools' writer byte for byte
// as laid out by hand, the cut below 0.4 s and the eased curve above, the
// ease fractions scaled to fit, the fades (only the last of a frame's fires,
// a new load replaces them), the roll and the field-of-view override, and
// bad blocks refused with the camera left where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/cutscene_camera.h"
#include "platform/log.h"
#include "services/audio_service.h"
#include "tests/camera/camera_fixture.h"
#include "tools/lib/cutscene_camera_writer.h"

namespace {

// Fake playback time in milliseconds, shared by the clock service, SetUp, which zeroes it, and At,
// which moves it.
float g_clockMs = 0.0f;

struct Clock : AudioService {
  float ElapsedMs() override { return g_clockMs; }
};

// The key's other fields keep their defaults, which the writer test below expects as eight zeros
// after the time and the three coordinates.
CutsceneVectorKey VKey(float t, const CVector& v) {
  CutsceneVectorKey k;
  k.time = t;
  k.value = v;
  return k;
}

CutsceneFloatKey FKey(float t, float v) {
  CutsceneFloatKey k;
  k.time = t;
  k.value = v;
  return k;
}

class CutsceneCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    g_clockMs = 0.0f;
    // Cut() reads the global pointer while the camera runs the slot, so both must be the same
    // object or the tests would inspect an idle controller.
    ASSERT_EQ(theCutsceneCamera, TheCamera.GetController(kCameraSlotCutscene));
  }
  CutsceneCameraController& Cut() { return *theCutsceneCamera; }
  // Goes through the tools' writer and back through the reader, so a test that uses it relies on
  // the two agreeing on the format.
  bool Load(const CutsceneCameraBlock& b) {
    const std::string text = WriteCutsceneCameraBlock(b);
    return Cut().LoadFromBuffer(text.data(), text.size());
  }
  void Activate() {
    TheCamera.SetDesiredController(kCameraSlotCutscene, 0, true, nullptr, 0);
    Frame();
  }
  // Takes an absolute time, not a step, and may go backwards. The clock is set before the frame so
  // that the frame sees the new time.
  void At(float seconds) {
    g_clockMs = seconds * 1000.0f;
    Frame();
  }
  Clock clock_;
  // Declared after clock_, so it is built once the clock exists and destroyed before it.
  ScopedService<AudioService> clockGuard_{&clock_};
};

TEST(CutsceneCameraBlock, TheWriterLaysTheBlockOutAsTheReaderWantsIt) {
  CutsceneCameraBlock b;
  b.fieldOfView = {FKey(0.0f, 70.0f)};
  b.position = {VKey(0.5f, CVector(1.0f, -2.0f, 3.0f))};
  b.fades = {CutsceneFadeEvent{1.0f, 0.0f, 0.5f}};
  // A track is a count line, that many key lines and a line with a semicolon. A float key has six
  // numbers, a vector key twelve, each followed by a comma; a fade has three and no trailing
  // comma.
  const std::string want =
      "1,\n0.000000,70.000000,0.000000,0.000000,0.000000,0.000000,\n;\n"
      "0,\n;\n"
      "1,\n0.500000,1.000000,-2.000000,3.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
      "0.000000,0.000000,0.000000,\n;\n"
      "0,\n;\n"
      "1,\n1.000000,0.000000,0.500000\n;\n";
  EXPECT_EQ(WriteCutsceneCameraBlock(b), want);
  CutsceneCameraBlock empty;
  // The four tracks keep their terminator when empty, but an empty fade list ends right after its
  // count.
  EXPECT_EQ(WriteCutsceneCameraBlock(empty), "0,\n;\n0,\n;\n0,\n;\n0,\n;\n0,\n");
}

TEST_F(CutsceneCameraTest, AnEmptyBlockLoadsWithoutAFadeTerminator) {
  // Mixes the three line-ending styles and leaves the last line unended; the reader has to take
  // them all.
  const std::string text = "0,\r\n;\r\n0,\n;\n0,\r;\r0,\n;\n0,";
  EXPECT_TRUE(Cut().LoadFromBuffer(text.data(), text.size()));
  EXPECT_TRUE(Cut().positionTrack.empty());
  EXPECT_TRUE(Cut().fades.empty());
}

TEST_F(CutsceneCameraTest, CloseKeysCutAndFartherKeysEase) {
  struct Case {
    float gap;
    float halfway;  // x half way between the keys
  };
  // With a 0.3 s gap x is still 0 at 0.15 s and jumps to 10 at 0.3 s. With 0.5 s the ease is
  // symmetric, so x is 5 at 0.25 s.
  for (const Case c : {Case{0.3f, 0.0f}, Case{0.5f, 5.0f}}) {
    CutsceneCameraBlock b;
    b.position = {VKey(0.0f, CVector(0.0f, 0.0f, 2.0f)), VKey(c.gap, CVector(10.0f, 0.0f, 2.0f))};
    b.target = {VKey(0.0f, CVector(0.0f, 50.0f, 2.0f))};
    ASSERT_TRUE(Load(b));
    Activate();
    At(c.gap * 0.5f);
    EXPECT_NEAR(CameraAt().x, c.halfway, 1e-3f) << c.gap;
    At(c.gap);
    EXPECT_NEAR(CameraAt().x, 10.0f, 1e-4f) << c.gap;
    // Reaching the last key's time exactly already counts as finished.
    EXPECT_EQ(Cut().IsFinished(), 1);
    // Leaves the slot, so the next case's Activate enters it afresh.
    TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
    Frame();
  }
}

TEST(CutsceneCameraEase, FractionsOverOneAreScaledToFit) {
  // The fractions 0.7 and 0.6 add up to 1.3, so each is divided by that sum, giving about 0.538
  // and 0.462. They then fill the whole interval, no straight middle part is left and two branches
  // are enough. At s = 0.5 the first gives 0.25 / 0.538, about 0.464.
  const float a = 0.7f / 1.3f, b = 0.6f / 1.3f;
  for (const float s : {0.1f, 0.5f, 0.9f}) {
    const float g = 1.0f / (2.0f - a - b);
    const float want = s < a ? g * s * s / a : 1.0f - g * (1.0f - s) * (1.0f - s) / b;
    EXPECT_NEAR(CutsceneEase(s, 0.7f, 0.6f), want, 1e-6f) << s;
  }
  // Without any easing the input comes back unchanged.
  EXPECT_EQ(CutsceneEase(0.3f, 0.0f, 0.0f), 0.3f);
}

TEST_F(CutsceneCameraTest, OnlyTheLastFadeOfAFrameStartsAndALoadReplacesTheList) {
  CutsceneCameraBlock b;
  b.position = {VKey(0.0f, CVector()), VKey(5.0f, CVector(0.0f, 1.0f, 0.0f))};
  // At 0.35 s the first three events are due in a single frame and the last two are not, so index
  // 2 must win.
  b.fades = {CutsceneFadeEvent{0.1f, 0.0f, 1.0f}, CutsceneFadeEvent{0.2f, 1.0f, 2.0f},
             CutsceneFadeEvent{0.3f, 0.0f, 3.0f}, CutsceneFadeEvent{4.0f, 1.0f, 1.0f},
             CutsceneFadeEvent{4.5f, 1.0f, 1.0f}};
  ASSERT_TRUE(Load(b));
  Activate();
  At(0.35f);
  EXPECT_EQ(Cut().firedFade, 2);
  // The third event's three seconds, the manager's own start-up aside.
  EXPECT_NEAR(TheCamera.fadeDuration, 3.0f, 0.05f);
  EXPECT_EQ(TheCamera.fadeTarget, 1) << "to black";
  // Two events after five: a load that appended would leave seven.
  b.fades.resize(2);
  ASSERT_TRUE(Load(b));
  EXPECT_EQ(Cut().fades.size(), 2u);
}

TEST_F(CutsceneCameraTest, RollTiltsTheUpReferenceAndTheOverrideKeepsTheFieldOfView) {
  CutsceneCameraBlock b;
  b.position = {VKey(0.0f, CVector())};
  b.target = {VKey(0.0f, CVector(0.0f, 10.0f, 0.0f))};
  b.roll = {FKey(0.0f, 10.0f)};
  b.fieldOfView = {FKey(0.0f, 40.0f)};
  ASSERT_TRUE(Load(b));
  Activate();
  At(0.1f);
  // The view runs along +y, so a roll of 10 degrees turns up from (0, 0, 1) to about (-0.174, 0,
  // 0.985).
  const float r = 10.0f * 3.14159265f / 180.0f;
  EXPECT_NEAR(TheCamera.GetCameraTransform().up.x, -std::sin(r), 1e-5f);
  EXPECT_NEAR(TheCamera.GetCameraTransform().up.z, std::cos(r), 1e-5f);
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, 40.0f);
  // Differs from the track's 40, so a frame that ignored the override would show.
  TheCamera.fieldOfView = 60.0f;
  TheCamera.fovOverride = 1;
  At(0.2f);
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, 60.0f);
  // TheCamera is global and outlives this test, so the flag must not stay set.
  TheCamera.fovOverride = 0;
}

struct BadBlock {
  // Also becomes the test's name suffix, so it must be unique and made of characters GoogleTest
  // accepts.
  const char* name;
  std::string text;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the whole
// block.
void PrintTo(const BadBlock& b, std::ostream* os) { *os << b.name; }

class CutsceneCameraBadBlockTest : public CutsceneCameraTest,
                                   public ::testing::WithParamInterface<BadBlock> {};

TEST_P(CutsceneCameraBadBlockTest, IsRefusedWithOneLineAndTheCameraStays) {
  Activate();
  // Placed after the activation frame, which could otherwise move the camera. The log is cleared
  // last, so that only the load's own line is counted.
  TheCamera.PlaceCamera(CVector(1.0f, 2.0f, 3.0f), CVector(1.0f, 5.0f, 3.0f));
  plat::ClearLog();
  const std::string& text = GetParam().text;
  EXPECT_FALSE(Cut().LoadFromBuffer(text.data(), text.size()));
  EXPECT_EQ(plat::LogLineCount(), 1u);
  At(1.0f);
  EXPECT_EQ(CameraAt().x, 1.0f);
  EXPECT_EQ(CameraAt().y, 2.0f);
  EXPECT_EQ(CameraAt().z, 3.0f);
}

// Time first, then the position (0, 0, 2). That differs from the placed (1, 2, 3), so a key kept
// from a refused block would move the camera.
const std::string kVectorKey0 = "0,0,0,2,0,0,0,0,0,0,0,0,\n";
const std::string kVectorKey1 = "1,0,0,2,0,0,0,0,0,0,0,0,\n";

// The faults sit in the third section, the first with vector keys, except in the last case, where
// a count stands in place of the first terminator. The nan case matters because standard float
// parsing accepts that word.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CutsceneCameraBadBlockTest,
    ::testing::Values(
        BadBlock{"CountPastItsLines", "0,\n;\n0,\n;\n5,\n" + kVectorKey0 + ";\n"},
        BadBlock{"OverLongLine", "0,\n;\n0,\n;\n1,\n" + std::string(200, '1') + "\n;\n0,\n;\n0,\n"},
        BadBlock{"KeyBeforeThePreviousOne",
                 "0,\n;\n0,\n;\n2,\n" + kVectorKey1 + kVectorKey0 + ";\n0,\n;\n0,\n"},
        BadBlock{"ElevenNumbers", "0,\n;\n0,\n;\n1,\n0,0,0,2,0,0,0,0,0,0,0,\n;\n0,\n;\n0,\n"},
        BadBlock{"NotANumber", "0,\n;\n0,\n;\n1,\n0,nan,0,2,0,0,0,0,0,0,0,0,\n;\n0,\n;\n0,\n"},
        BadBlock{"NoTerminator", "0,\n0,\n;\n"}),
    [](const ::testing::TestParamInfo<BadBlock>& info) { return std::string(info.param.name); });

}  // namespace
