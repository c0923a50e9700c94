/*
 * Steps the CWeather state one update at a time and checks the blend between types, rain and snow,
 * thunder, zones and ground splashes. Weather and zone state is static, so the fixture initialises
 * it before and after a test, and tests outside that fixture clean up themselves. Most tests force
 * a type with SetWeather, call Run and then read the public state. Sound, camera and particles go
 * through fake services held by scoped guards.
 */
#include "gameplay/weather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/render_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/entities/world_col_support.h"
#include "tools/lib/weather_zones_writer.h"
#include "world/entities/weather_effect.h"

namespace {

class WeatherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CWeather::Initialise();
    CWeatherZones::Initialise();
  }
  void TearDown() override {
    CWeather::Initialise();
    CWeatherZones::Initialise();
  }
  // The defaults mean outdoors and not winter. The tests count in updates, with the same 1.0f
  // passed for each.
  static void Run(int n, bool exterior = true, bool winter = false) {
    for (int i = 0; i < n; ++i) CWeather::Update(exterior, winter, 1.0f);
  }
};

TEST_F(WeatherTest, TheFirstChangeIsTriedOnThe1800thUpdate) {
  EXPECT_EQ(CWeather::GetDisplayedType(), 0);
  // The counter starts at 1,800 and falls by one per update, so 1,799 updates leave 1.
  Run(1799);
  EXPECT_EQ(CWeather::s_blendCounter, 1);
  Run(1);
  // Either no change (counter 0) or a fresh blend (1,800).
  EXPECT_TRUE(CWeather::s_blendCounter == 0 || CWeather::s_blendCounter == kWeatherBlendUpdates);
}

TEST_F(WeatherTest, RainAlwaysClearsThroughTypeOne) {
  CWeather::SetWeather(2, false);
  // SetWeather holds the type, and releasing it lets the automatic change take place again.
  CWeather::Release();
  // Brings the next change to the following update instead of 1,800 updates away.
  CWeather::s_blendCounter = 1;
  Run(1);
  EXPECT_EQ(CWeather::s_previousType, 2);
  EXPECT_EQ(CWeather::s_currentType, 1);
  EXPECT_EQ(CWeather::s_blendCounter, kWeatherBlendUpdates);
  EXPECT_EQ(CWeather::s_blendFraction, 0.0f);
  EXPECT_EQ(CWeather::GetDisplayedType(), 2);
  // The blend that ends rain: the display turns at half way as the rain stops.
  float lastPresence = 1.0f;
  bool turned = false;
  // Stops one short of 1,800, because the last update would try another change and replace the
  // blend being checked.
  for (int i = 1; i <= 1799; ++i) {
    Run(1);
    const float f = CWeather::s_blendFraction;
    EXPECT_EQ(CWeather::GetDisplayedType(), f < 0.5f ? 2 : 1) << i;
    EXPECT_FLOAT_EQ(CWeather::s_cloudAmount, 1.0f) << i;
    EXPECT_LE(CWeather::s_rainPresence, lastPresence) << i;
    lastPresence = CWeather::s_rainPresence;
    // The flag limits the intensity check to the first update at or past half way. The expectation
    // after the loop proves that this point was reached.
    if (f >= 0.5f && !turned) {
      turned = true;
      EXPECT_EQ(CWeather::s_rainIntensity, 0.0f) << i;
    }
  }
  EXPECT_TRUE(turned);
  // One update of the blend is still to come, so the presence has to be close to 0 but not exactly
  // there.
  EXPECT_NEAR(CWeather::s_rainPresence, 0.0f, 0.002f);
}

TEST_F(WeatherTest, AScriptsHeavyRainKeepsTheIntensityAndSunZeroesIt) {
  // A value that neither call would produce by itself: it shows that SetWeather(5) leaves the
  // intensity alone and that the update raises it to 1. SetWeather(0) clears it at once, with no
  // update needed.
  CWeather::s_rainIntensity = 0.4f;
  CWeather::SetWeather(5, false);
  EXPECT_FLOAT_EQ(CWeather::s_rainIntensity, 0.4f);
  Run(1);
  EXPECT_EQ(CWeather::s_previousType, 5);
  EXPECT_EQ(CWeather::s_currentType, 5);
  EXPECT_EQ(CWeather::s_rainPresence, 1.0f);
  EXPECT_EQ(CWeather::s_rainIntensity, 1.0f);
  EXPECT_EQ(CWeather::EffectMode(), 3);
  EXPECT_FLOAT_EQ(CWeather::s_level, 2.0f);
  CWeather::SetWeather(0, false);
  EXPECT_EQ(CWeather::s_rainIntensity, 0.0f);
  // Type 0 is a real forced type here, so 0 cannot be read as "nothing forced".
  EXPECT_EQ(CWeather::s_forcedType, 0);
}

// Winter and forced snow are each enough alone. Type 2 gives mode 2 as rain and 1 as snow, while
// type 5 gives 4 as snow, against mode 3 for its rain in the test above.
TEST_F(WeatherTest, WinterOrForcedSnowTurnsRainToSnowAndHidesTheRain) {
  struct Case {
    bool winter, forceSnow;
    int32_t type, mode;
  };
  for (const Case c : {Case{true, false, 2, 1}, Case{false, true, 2, 1}, Case{true, false, 5, 4},
                       Case{false, false, 2, 2}}) {
    // The fixture initialises once per test, so without this the rain values of one case would
    // carry into the next.
    CWeather::Initialise();
    CWeather::SetWeather(c.type, false);
    CWeather::SetForceSnow(c.forceSnow);
    Run(1, true, c.winter);
    EXPECT_EQ(CWeather::EffectMode(), c.mode) << c.type << c.winter << c.forceSnow;
    const bool snow = c.winter || c.forceSnow;
    EXPECT_EQ(CWeather::s_rainPresence, snow ? 0.0f : 1.0f);
    EXPECT_EQ(CWeather::s_rainIntensity, snow ? 0.0f : 1.0f);
  }
}

TEST_F(WeatherTest, NothingAdvancesIndoors) {
  CWeather::SetWeather(2, true);
  // Full rain is set by hand, so the missing lightning and thunder come from being indoors and not
  // from a dry start.
  CWeather::s_rainIntensity = 1.0f;
  Run(500, false);
  EXPECT_EQ(CWeather::s_blendCounter, kWeatherBlendUpdates);
  EXPECT_FALSE(CWeather::s_lightningActive);
  EXPECT_EQ(CWeather::s_thunderAt, 0u);
}

// Flags of overlapping zones are combined, as at (5, 5, 5). At x = 10 the point lies on the first
// zone's face, which counts as outside, so the second zone alone answers.
TEST_F(WeatherTest, ZonesFlagPointsStrictlyInsideAndRefreshByFrame) {
  EXPECT_EQ(CWeatherZones::GetFlagsAt(CVector(0, 0, 0)), 0);
  ASSERT_TRUE(CWeatherZones::Add({{-10, -10, -10}, {10, 10, 10}, kWeatherZoneNoWeather}));
  ASSERT_TRUE(CWeatherZones::Add({{0, 0, 0}, {20, 20, 20}, kWeatherZoneObjects}));
  EXPECT_EQ(CWeatherZones::GetFlagsAt(CVector(5, 5, 5)),
            kWeatherZoneNoWeather | kWeatherZoneObjects);
  EXPECT_EQ(CWeatherZones::GetFlagsAt(CVector(10, 5, 5)), kWeatherZoneObjects);
  EXPECT_EQ(CWeatherZones::GetFlagsAt(CVector(-5, 5, 5)), kWeatherZoneNoWeather);
  const CVector inside(1, 1, 1), outside(50, 50, 50);
  // Camera and player are looked up on different frames of an eight-frame cycle. Frame 3 refreshes
  // neither, so both flags can be some frames old.
  CWeatherZones::Update(3, inside, inside);
  EXPECT_FALSE(CWeatherZones::IsCameraInNoWeatherZone());
  CWeatherZones::Update(10, inside, outside);  // low bits 2: the camera
  EXPECT_TRUE(CWeatherZones::IsCameraInNoWeatherZone());
  EXPECT_FALSE(CWeatherZones::IsPlayerInNoWeatherZone());
  // The camera is now outside, yet its flag stays true because this frame refreshes the player
  // alone.
  CWeatherZones::Update(14, outside, inside);  // low bits 6: the player
  EXPECT_TRUE(CWeatherZones::IsCameraInNoWeatherZone());
  EXPECT_TRUE(CWeatherZones::IsPlayerInNoWeatherZone());
  // Starts at 2 for the two zones already added and fills the table exactly, so the next Add has
  // to fail.
  for (int i = 2; i < kWeatherZoneCapacity; ++i) CWeatherZones::Add({{0, 0, 0}, {1, 1, 1}, 0});
  EXPECT_FALSE(CWeatherZones::Add({{0, 0, 0}, {1, 1, 1}, 0}));
}

}  // namespace

namespace {

// Runs without the fixture, so it clears its zone at the end to keep it out of later tests.
TEST(WeatherZoneFile, TheWriterMatchesHandWrittenBytesAndReadsBack) {
  const std::string text = WriteWeatherZones({{{-5, -6, -7}, {5, 6, 7}, 8}});
  EXPECT_EQ(text, "# minX minY minZ maxX maxY maxZ flags\r\n-5 -6 -7 5 6 7 8\r\n");
  ASSERT_TRUE(CWeatherZones::ParseText(text));
  EXPECT_EQ(CWeatherZones::Count(), 1);
  EXPECT_EQ(CWeatherZones::GetFlagsAt(CVector(0, 0, 0)), 8);
  CWeatherZones::Initialise();
}

TEST(WeatherZoneFile, ABadLineOrTooManyZonesKeepsNone) {
  std::string tooMany;
  // The <= gives one line more than the table holds.
  for (int i = 0; i <= kWeatherZoneCapacity; ++i) tooMany += "0 0 0 1 1 1 8\n";
  for (const std::string& text :
       {std::string("0 0 0 1 1 1 8\n0 0 0 1 1\n"), std::string("0 0 0 1 1 1 40000\n"),
        std::string("0 0 0 1 1 1 8 9\n"), std::string("zone 0 0 1 1 1 8\n"), tooMany}) {
    // A good zone is loaded first, so a count of 0 shows that a failed parse also drops the
    // earlier zones, not just the lines of the bad text.
    ASSERT_TRUE(CWeatherZones::ParseText("0 0 0 1 1 1 8\n"));
    EXPECT_FALSE(CWeatherZones::ParseText(text)) << text;
    EXPECT_EQ(CWeatherZones::Count(), 0) << text;
  }
  // One line is 14 characters with its line break, so this removes the surplus one and leaves
  // exactly the capacity. The comment and the empty line in front take no place.
  tooMany.resize(tooMany.size() - 14);
  EXPECT_TRUE(CWeatherZones::ParseText("# only a comment\r\n\r\n" + tooMany));
  EXPECT_EQ(CWeatherZones::Count(), kWeatherZoneCapacity);
  CWeatherZones::Initialise();
}

struct ThunderEars : AudioService {
  int32_t thunders = 0;
  // The comparison adds 1 or 0, so other sounds do not disturb the count.
  void PlaySound2D(const char* name) override { thunders += std::string(name) == "Thunder"; }
};

TEST_F(WeatherTest, ThunderPlaysOnceItsTimeHasCome) {
  ThunderEars ears;
  ScopedService<AudioService> guard{&ears};
  const uint32_t saved = CFrameTimer::m_gameTimeMs;
  CFrameTimer::m_gameTimeMs = 5000;  // 0 would mean no thunder waits
  CWeather::s_thunderAt = CFrameTimer::m_gameTimeMs + 1000;
  Run(1);
  EXPECT_EQ(ears.thunders, 0);
  CWeather::s_thunderAt = CFrameTimer::m_gameTimeMs;
  // Two updates at the due time give one sound, because playing it sets the time back to 0.
  Run(2);
  EXPECT_EQ(ears.thunders, 1);
  EXPECT_EQ(CWeather::s_thunderAt, 0u);
  // Game time is global and the fixture does not restore it.
  CFrameTimer::m_gameTimeMs = saved;
}

// The steps build on each other: the indoor update has to find rain falling to show that it is
// kept. Winter then changes type 2 to 1, and clear weather ends it with 0.
TEST_F(WeatherTest, TheFallingEffectFollowsTheMode) {
  CWeather::SetWeather(2, false);
  Run(1);
  EXPECT_EQ(CWeather::FallingEffect().type, 2);
  Run(1, false);  // indoors nothing moves
  EXPECT_EQ(CWeather::FallingEffect().type, 2);
  Run(1, true, true);  // winter: snow
  EXPECT_EQ(CWeather::FallingEffect().type, 1);
  CWeather::SetWeather(0, false);
  Run(1);
  EXPECT_EQ(CWeather::FallingEffect().type, 0);
}

// Heavy rain over a floor: twenty splashes a quarter unit above it, round
// the camera, of the older particle system's smoke kind.
struct SplashCamera : CameraService {
  // Places the camera over the origin, 3 units up and facing along y, so the distance of a splash
  // from it in plan is simply hypot(x, y).
  bool MainCameraFrame(CVector& position, CVector& left, CVector& ahead) override {
    position = CVector(0, 0, 3);
    left = CVector(-1, 0, 0);
    ahead = CVector(0, 1, 0);
    return true;
  }
};
struct SplashRecorder : RenderService {
  std::vector<CVector> points;
  // Checks what all splashes share as they arrive and keeps the points, which the test judges
  // afterwards.
  void AddParticle(int32_t kind, const CVector& point, const CVector& velocity, float,
                   uint32_t colour, int16_t, uint8_t) override {
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(colour, 0xFFFFFF20u);
    EXPECT_FLOAT_EQ(velocity.z, 0.015f);
    points.push_back(point);
  }
};

// The base supplies the collision world with BoxModel and Building. It is not the weather fixture,
// so the test initialises CWeather itself at both ends.
class WeatherSplashTest : public WorldColTest {};

TEST_F(WeatherSplashTest, HeavyRainSplashesOnTheGroundRoundTheCamera) {
  CWeather::Initialise();
  SplashCamera camera;
  SplashRecorder recorder;
  ScopedService<CameraService> cameraGuard{&camera};
  ScopedService<RenderService> renderGuard{&recorder};
  CWeather::ScatterHeavyRainSplashes();
  EXPECT_TRUE(recorder.points.empty()) << "no ground, no splash";
  // The box reaches from z = -1 to 1, so its top is at 1 and the splashes belong at 1 + 0.25 =
  // 1.25. It extends 60 units each way, beyond the 31 allowed below, so a splash cannot miss the
  // floor.
  BoxModel(40, CVector(-60, -60, -1), CVector(60, 60, 1));
  Building(40, CVector(0, 0, 0));
  CWeather::ScatterHeavyRainSplashes();
  ASSERT_EQ(recorder.points.size(), 20u);
  for (const CVector& p : recorder.points) {
    EXPECT_FLOAT_EQ(p.z, 1.25f);
    EXPECT_LE(std::hypot(p.x, p.y), 31.0f) << "within the radius's reach";
  }
  CWeather::Initialise();
}

}  // namespace
