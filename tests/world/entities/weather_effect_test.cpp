// The weather effect's intensity, fade-out and roof test.
#include "world/entities/weather_effect.h"

#include <gtest/gtest.h>

#include "app/core/random_generator.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"

namespace {

// The counters are file-wide because the fakes and the test bodies both use them. They outlive a
// test, so SetUp has to zero them.
int g_created = 0, g_slowKills = 0, g_kills = 0;
bool g_roof = false, g_exterior = true;
// Only its address is used, as the non-null handle of a created effect.
int g_token = 0;

// The effects, counted; a player at the origin on foot; the roof and the
// exterior area as the test sets them. The camera gives no position.
struct CountingEffects : EffectService {
  void* CreateWeatherEffect(int32_t, float, float) override {
    ++g_created;
    return &g_token;
  }
  void SlowKillEffect(void*, float) override { ++g_slowKills; }
  void KillEffect(void*) override { ++g_kills; }
};
struct PlayerAtOrigin : PedService {
  bool PlayerPositionAndVehicle(CVector& out, bool& inVehicle) override {
    out = CVector(0, 0, 0);
    inVehicle = false;
    return true;
  }
};
struct RoofAndArea : WorldService {
  bool CurrentAreaIsExteriorForPeds() override { return g_exterior; }
  bool LineHitIgnoringPlayer(const CVector&, const CVector&) override { return g_roof; }
};

class WeatherEffectTest : public ::testing::Test {
 protected:
  CountingEffects effects_;
  PlayerAtOrigin player_;
  RoofAndArea world_;
  // Members are destroyed in reverse order, so each guard goes before the fake it points at.
  ScopedService<EffectService> effectsGuard_{&effects_};
  ScopedService<PedService> playerGuard_{&player_};
  ScopedService<CameraService> cameraNone_;
  ScopedService<WorldService> worldGuard_{&world_};
  void SetUp() override {
    g_created = g_slowKills = g_kills = 0;
    g_roof = false;
    g_exterior = true;
    // A fixed seed makes draws from this generator the same on each run.
    g_randomGenerator.SetSeed(7);
  }
};

TEST_F(WeatherEffectTest, GrowsToOneAndFadesOutOnceBelowZero) {
  WeatherEffect w;
  w.SetType(1, 0);
  // 150 updates run on past the point where the intensity reaches 1, so the check also catches an
  // overshoot. The single creation shows that later updates reuse the effect.
  for (int i = 0; i < 150; ++i) w.Update(1.0f);
  EXPECT_FLOAT_EQ(w.intensity, 1.0f);
  EXPECT_EQ(g_created, 1);
  w.SetType(0, 0);  // another type: the running effect fades out
  EXPECT_EQ(g_slowKills, 1);
  EXPECT_EQ(w.effect, nullptr);
}

TEST_F(WeatherEffectTest, AfterTheTypeIsClearedTheEffectLosesAHundredthAnUpdate) {
  WeatherEffect w;
  w.type = 2;
  for (int i = 0; i < 10; ++i) w.Update(1.0f);
  ASSERT_NE(w.effect, nullptr);
  w.type = 0;  // the weather stops without a fade request
  const float before = w.intensity;
  w.Update(1.0f);
  EXPECT_NEAR(w.intensity, before - 0.01f, 1e-6f);
  // Twenty more updates at a hundredth each take off 0.2, so the effect must go within that. The
  // loop stops as soon as the handle is null.
  for (int i = 0; i < 20 && w.effect; ++i) w.Update(1.0f);
  EXPECT_EQ(w.effect, nullptr);
  EXPECT_EQ(w.intensity, 0.0f);
  EXPECT_EQ(g_slowKills, 1);
}

TEST_F(WeatherEffectTest, UnderARoofTheEffectIsKilledAtOnce) {
  WeatherEffect w;
  w.SetType(3, 1);
  w.Update(1.0f);
  ASSERT_NE(w.effect, nullptr);
  g_roof = true;
  // Up to 50 updates are allowed, so the test does not depend on which update looks for the roof.
  // Only KillEffect raises g_kills; a slow fade would leave it at 0.
  for (int i = 0; i < 50 && w.effect; ++i) w.Update(1.0f);
  EXPECT_EQ(w.effect, nullptr);
  EXPECT_EQ(g_kills, 1);
  EXPECT_EQ(w.covered, 1);
}

}  // namespace
