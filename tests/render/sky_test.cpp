// The sky: its star field from the shared random stream, the moon's phase and
// settings file, the horizon tilt, the night factor and the dome layers a
// level file names.
#include "render/sky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ni_init.h"
#include "platform/crand.h"
#include "services/gameplay_service.h"
#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/demo_sky.h"
#include "tools/lib/text_archive_writer.h"

namespace {

TEST(SkyStars, TheFieldDrawsFourNumbersAStarFromTheSharedStream) {
  plat::CSRand(7);
  CSky::GenerateStars();
  // The same seed replays the stream, so the loop must draw in the order the field does: x, y, z,
  // then size. One draw more or less would shift every star after it.
  plat::CSRand(7);
  for (int i = 0; i < CSky::kStarCount; ++i) {
    const float x = float(plat::CRand()) / 32767.0f * 200.0f - 100.0f;
    const float y = float(plat::CRand()) / 32767.0f * 200.0f - 100.0f;
    // Height runs from 0 to 100 only, so stars stay in the upper half, while x and y run from -100
    // to 100.
    const float z = float(plat::CRand()) / 32767.0f * 100.0f;
    const float size = float(plat::CRand()) / 32767.0f * 0.3f + 0.2f;
    // A star closer than 20 units to the centre is pushed out by 50 on all three axes: (10, 10,
    // 10) has a squared length of 300, below 400, and becomes (60, 60, 60).
    const float shift = x * x + y * y + z * z < 400.0f ? 50.0f : 0.0f;
    const CSkyStar& star = CSky::Stars()[i];
    EXPECT_FLOAT_EQ(star.offset.x, x + shift) << i;
    EXPECT_FLOAT_EQ(star.offset.y, y + shift) << i;
    EXPECT_FLOAT_EQ(star.offset.z, z + shift) << i;
    EXPECT_FLOAT_EQ(star.size, size) << i;
    EXPECT_GE(star.size, 0.2f);
    EXPECT_LE(star.size, 0.5f);
  }
}

struct TiltCase {
  const char* name;
  float rollDegrees;
  float tilt;
};
class SkyTiltTest : public ::testing::TestWithParam<TiltCase> {};

// The axis is built from the roll, with z rising as the right side goes up. The expected tilts
// equal 320 times the tangent of the roll: 30 degrees gives 320 x 0.57735 = 184.752, and 45
// degrees gives 320.
TEST_P(SkyTiltTest, TheRightAxisGivesTheHorizonTilt) {
  const float a = GetParam().rollDegrees * 3.14159265f / 180.0f;
  EXPECT_NEAR(CSky::TiltFor(CVector(std::cos(a), 0.0f, std::sin(a))), GetParam().tilt, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Table, SkyTiltTest,
                         ::testing::Values(TiltCase{"Level", 0.0f, 0.0f},
                                           TiltCase{"RolledLeft45", 45.0f, 320.0f},
                                           TiltCase{"RolledRight45", -45.0f, -320.0f},
                                           TiltCase{"Rolled30", 30.0f, 184.752f}),
                         CaseName());

struct NightCase {
  const char* name;
  int32_t hour, minute;
  float factor;
};
class SkyNightTest : public ::testing::TestWithParam<NightCase> {};

TEST_P(SkyNightTest, TheFactorRampsOverTheHourBeforeSunriseAndSunset) {
  const NightCase& c = GetParam();
  // Sunrise is at 6 and sunset at 20. The factor falls from 1 to 0 between 5:00 and 6:00 and
  // climbs back between 19:00 and 20:00, so 5:30 and 19:30 both give 0.5.
  EXPECT_FLOAT_EQ(CSky::NightFactorFor(c.hour, c.minute, 6, 20), c.factor);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkyNightTest,
    ::testing::Values(NightCase{"Midnight", 0, 0, 1.0f}, NightCase{"HalfwayToDawn", 5, 30, 0.5f},
                      NightCase{"Sunrise", 6, 0, 0.0f}, NightCase{"Noon", 12, 0, 0.0f},
                      NightCase{"HourBeforeDusk", 19, 0, 0.0f},
                      NightCase{"HalfwayToDusk", 19, 30, 0.5f}, NightCase{"Dusk", 20, 0, 1.0f},
                      NightCase{"LateNight", 23, 59, 1.0f}),
    CaseName());

// The clock at 22:00, so the factor follows it to 1 unless forced.
struct LateClock : GameplayService {
  int32_t ClockHour() override { return 22; }
  int32_t ClockMinute() override { return 0; }
};

TEST(SkyNightOverride, AForcedFactorHoldsUntilTheOverrideGoes) {
  LateClock clock;
  ScopedService<GameplayService> guard{&clock};
  CSky::Reset();
  CSky::RecomputeNightFactor();
  EXPECT_FLOAT_EQ(CSky::NightFactor(), 1.0f);
  CSky::SetNightFactorOverride(true, 0.25f);
  EXPECT_TRUE(CSky::NightFactorForced());
  EXPECT_FLOAT_EQ(CSky::NightFactor(), 0.25f);
  CSky::RecomputeNightFactor();  // the clock set again meanwhile
  EXPECT_FLOAT_EQ(CSky::NightFactor(), 0.25f);
  // Dropping the override works the factor out from the clock at once; no further recompute is
  // needed to get back to 1.
  CSky::SetNightFactorOverride(false);
  EXPECT_FALSE(CSky::NightFactorForced());
  EXPECT_FLOAT_EQ(CSky::NightFactor(), 1.0f);
  // Zero is a valid forced value, so whether the factor is forced cannot be told from the value
  // and is asked for separately.
  CSky::SetNightFactorOverride(true, 0.0f);
  CSky::Reset();
  EXPECT_FALSE(CSky::NightFactorForced()) << "a new game starts with the override off";
}

// Each frame places the layer from its loaded transform: squashed once, turned
// by the frame's angle and standing under the camera, however many frames ran.
TEST(SkyDomeLayer, AFramesTransformStartsFromTheLoadedOne) {
  NiTransform base;
  base.MakeIdentity();
  base.m_Translate = NiPoint3(0.0f, 0.0f, -5.0f);
  base.m_fScale = -2.0f;
  const NiTransform first = CSky::LayerTransform(base, 90.0f, NiPoint3(10.0f, 20.0f, 0.0f));
  // The same base goes in twice; a result that built on the previous frame would differ from the
  // first.
  const NiTransform again = CSky::LayerTransform(base, 90.0f, NiPoint3(10.0f, 20.0f, 0.0f));
  EXPECT_FALSE(first.Differs(again));
  EXPECT_FLOAT_EQ(first.m_fScale, 2.0f);
  const NiPoint3 p = first * NiPoint3(1.0f, 0.0f, 0.0f);
  // (1, 0, 0) doubled (the scale made positive), turned a quarter about z, squashed by 0.94.
  EXPECT_NEAR(p.x, 10.0f, 1e-4f);
  // The camera's position and the layer's own offset add up: x is 10 + 0, y is 20 + 2 x 0.94, and
  // z is 0 - 5.
  EXPECT_NEAR(p.y, 20.0f + 1.88f, 1e-4f);
  EXPECT_NEAR(p.z, -5.0f, 1e-4f);
}

// Runs the sky against a temporary data folder with the engine started, since dome layers are read
// as engine scene files.
class SkyFilesTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    NiInit(nullptr);
    CSky::Reset();
  }
  void TearDown() override {
    // Undoes SetUp in reverse order: the sky is reset while the engine still runs, and the data
    // folder goes last.
    CSky::Reset();
    NiShutdown();
    TempDataRootTest::TearDown();
  }
  void PutDome(const std::string& name) {
    const std::vector<uint8_t> bytes = DemoSkyDomeBytes(2, 6);
    // The string is built from the byte range because scene data may hold zero bytes, at which a C
    // string would end.
    Put("models/skydome/" + name + ".nif", std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(SkyFilesTest, MissingMoonSettingsLeaveEveryValueAtZero) {
  CSky::LoadMoonSettings();
  EXPECT_EQ(CSky::MoonSettings().moonSize, 0.0f);
  EXPECT_EQ(CSky::MoonSettings().cycleDays, 0);
  // With no settings the cycle is 0 days long, so the phase must come out as 0 without dividing by
  // it.
  EXPECT_EQ(CSky::GetMoonPhaseOffset(5), 0.0f);
}

TEST_F(SkyFilesTest, TheMoonMaskMovesAcrossTheCycle) {
  TextArchiveWriter moon;
  moon.Float("Moon Size", 3.5f)
      .Float("Shadow Left", -1.0f)
      .Float("Shadow Right", 1.0f)
      .Int("Moon Cycle Days", 8)
      .Float("North Star Pos Y", 12.0f);
  Put("Config/hdt/moon.hdt", moon.Text());
  CSky::LoadMoonSettings();
  EXPECT_FLOAT_EQ(CSky::MoonSettings().moonSize, 3.5f);
  EXPECT_FLOAT_EQ(CSky::MoonSettings().northStarPos.y, 12.0f);
  EXPECT_FLOAT_EQ(CSky::MoonSettings().shadowSize, 0.0f);  // absent keys stay 0
  EXPECT_FLOAT_EQ(CSky::GetMoonPhaseOffset(0), -1.0f);
  // The mask goes from left to right over the 8 days: day 4 is halfway, -1 + 4/8 x 2 = 0.
  EXPECT_FLOAT_EQ(CSky::GetMoonPhaseOffset(4), 0.0f);
  // Days past the cycle wrap round: 14 leaves 6, and -1 + 6/8 x 2 = 0.5.
  EXPECT_FLOAT_EQ(CSky::GetMoonPhaseOffset(14), 0.5f);
}

TEST_F(SkyFilesTest, ALevelsDomeFileBecomesTheNextLayer) {
  PutDome("dome_a");
  // The path is written the way level files have it, with a leading backslash and capital folder
  // names, and must still find the file put under models/skydome.
  EXPECT_TRUE(CSky::AddDomeLayer("\\MODELS\\SKYDOME\\dome_a.nif"));
  EXPECT_EQ(CSky::LayerCount(), 1);
}

TEST_F(SkyFilesTest, BadDomeFilesAddNoLayerAndSayWhy) {
  Put("models/skydome/junk.nif", "not a scene file at all");
  // Unreadable content, an absent file and a null name all have to be refused without using up a
  // layer.
  EXPECT_FALSE(CSky::AddDomeLayer("\\MODELS\\SKYDOME\\junk.nif"));
  EXPECT_FALSE(CSky::AddDomeLayer("\\MODELS\\SKYDOME\\absent.nif"));
  EXPECT_FALSE(CSky::AddDomeLayer(nullptr));
  EXPECT_EQ(CSky::LayerCount(), 0);
  EXPECT_TRUE(LogMentions("does not load"));
}

TEST_F(SkyFilesTest, NoMoreThanFiveLayersAreKept) {
  PutDome("dome_a");
  // Naming the same file again counts as another layer, so one file is enough to fill the table;
  // the two calls past the limit are refused and logged.
  for (int i = 0; i < 7; ++i) CSky::AddDomeLayer("\\MODELS\\SKYDOME\\dome_a.nif");
  EXPECT_EQ(CSky::LayerCount(), CSky::kMaxLayers);
  EXPECT_TRUE(LogMentions("no room"));
}

// A game shut down and started again reads its dome into an empty table:
// released layers are no longer counted.
TEST_F(SkyFilesTest, ReleasedLayersLeaveRoomForTheNextGamesDome) {
  PutDome("dome_a");
  // The table is filled completely first, so a count left over from before the release would make
  // the next add fail.
  for (int i = 0; i < CSky::kMaxLayers; ++i) CSky::AddDomeLayer("\\MODELS\\SKYDOME\\dome_a.nif");
  CSky::ReleaseDomeLayers();
  EXPECT_EQ(CSky::LayerCount(), 0);
  EXPECT_TRUE(CSky::AddDomeLayer("\\MODELS\\SKYDOME\\dome_a.nif"));
  EXPECT_EQ(CSky::LayerCount(), 1);
}

}  // namespace
