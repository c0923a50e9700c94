// The bike's ground sprays and brake effect, made through the effect manager from effects
// the project's own writer wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/text_archive.h"
#include "fx/effect_definition.h"
#include "fx/effect_element_store.h"
#include "fx/effect_manager.h"
#include "fx/effect_system.h"
#include "fx/interpolator.h"
#include "fx/motion_blur_trails.h"
#include "fx/particle_system.h"
#include "services/gameplay_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"
#include "tools/lib/fx_files_writer.h"
#include "vehicles/bike.h"

namespace {

// Used twice: SetUp writes one effect for each name, and NameOf searches the same list. A new
// effect has to be added here to be both loadable and recognised.
const char* const kNames[] = {"BikeOnGrass",  "BikeOnSand", "BikeOnDirt",
                              "BikeOnBigWet", "BikeBrake",  "BikeBrakeSnow"};

class BikeEffectsTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    SetUpTestBikeHandling();
    CFrameTimer::m_gameTimeMs = 100000;
    std::vector<tools::FxEffect> effects;
    for (const char* name : kNames) {
      tools::FxEffect e;
      e.name = name;
      tools::FxParticleSystem ps;
      ps.duration = 10.0f;
      ps.rate = tools::FxValue::Const(1.0f);
      e.systems.push_back(ps);
      effects.push_back(e);
    }
    const tools::FxFiles f = tools::WriteEffectFiles(effects);
    // Running effects are killed before the definitions they point to are cleared, so each test
    // starts from empty managers.
    g_effectManager.KillAll();
    g_effectManager.Reset();
    g_effectDefinitionManager.Clear();
    g_effectElementStore.Reset();
    g_particlePool.Reset();
    // The archives are handed pointers into f, which therefore has to stay alive until the last
    // one is read. They are loaded in the order counts, interpolators, effects.
    TextFileArchive counts(f.counts.data(), static_cast<uint32_t>(f.counts.size()));
    DefinitionCountLoader loader;
    ASSERT_TRUE(counts.LoadObject(&loader, "DEFINITIONS_COUNTS"));
    ASSERT_TRUE(g_effectDefinitionStore.SetCounts(loader.counts));
    TextFileArchive store(f.store.data(), static_cast<uint32_t>(f.store.size()));
    ASSERT_TRUE(g_interpolatorStore.LoadArchive(store));
    TextFileArchive fx(f.effects.data(), static_cast<uint32_t>(f.effects.size()));
    ASSERT_TRUE(g_effectDefinitionManager.LoadArchive(fx));
    g_effectSystem.Initialise();
    CBike::ResetStatics();
  }
  void TearDown() override {
    // The bikes hold proxies to effects, so they go while the effects and definitions still exist.
    // Emptying the list afterwards leaves the base class no freed pointers.
    for (CVehicle* v : vehicles_) delete v;
    vehicles_.clear();
    g_effectManager.KillAll();
    g_effectDefinitionManager.Clear();
    CBike::ResetStatics();
    VehicleTest::TearDown();
  }
  // Wheel 0 is the front one, 0.6 ahead of the centre, and wheel 1 the rear. Their positions are
  // set before Initialise runs. The fixture owns the bike and deletes it in TearDown.
  CBike* MakeBike() {
    auto* b = new CBike(-1, kCreatedByAmbient);
    b->wheelModelPosition[0] = CVector(0.0f, 0.6f, 0.3f);
    b->wheelModelPosition[1] = CVector(0.0f, -0.6f, 0.3f);
    b->Initialise(kFirstBikeHandlingId);
    vehicles_.push_back(b);
    return b;
  }
  // Finds the name by comparing the running effect's definition with the definition registered
  // under each name. A missing handle, instance or definition ends in the empty string, so a
  // string comparison can be made without null checks.
  static const char* NameOf(const EffectProxy& p) {
    const EffectHandle* h = p.GetHandle();
    const EffectDefinition* d = h && h->instance ? h->instance->definition : nullptr;
    for (const char* name : kNames)
      if (d && d == g_effectDefinitionManager.GetDefinition(
                        g_effectDefinitionManager.FindDefinition(name)))
        return name;
    return "";
  }
};

TEST_F(BikeEffectsTest, TheRearWheelsGroundDecidesTheSpray) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  // ChooseWheelEffect is called directly here, so the ids are looked up by hand first, after SetUp
  // has loaded the definitions.
  CBike::InitEffectIds();
  struct Case {
    const char* what;
    uint8_t front, rear;
    float frontZ;
    // The rear wheel's ground is asked first and the front's counts only if the rear has no spray:
    // sand (27) behind beats dirt (2) in front, but road (0) behind lets grass (3) in front
    // decide. The puddle row differs from the last one only in the front contact's height, -0.2
    // against 1.0.
    const char* spray;
  } cases[] = {
      {"grass under both: the rear's", 3, 3, 1.0f, "BikeOnGrass"},
      {"dirt in front, sand behind", 2, 27, 1.0f, "BikeOnSand"},
      {"grass in front, road behind", 3, 0, 1.0f, "BikeOnGrass"},
      {"a puddle in front, road behind", 0, 0, -0.2f, "BikeOnBigWet"},
      {"road under both", 0, 0, 1.0f, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    b->wheelContact[0].surfaceB = k.front;
    b->wheelContact[1].surfaceB = k.rear;
    b->wheelContact[0].point = CVector(0.0f, 0.6f, k.frontZ);
    b->wheelContact[1].point = CVector(0.0f, -0.6f, 1.0f);
    int16_t id = kNoEffect;
    b->ChooseWheelEffect(id);
    const EffectId want = *k.spray ? g_effectDefinitionManager.FindDefinition(k.spray) : kNoEffect;
    EXPECT_EQ(id, want);
  }
}

TEST_F(BikeEffectsTest, SpraysStartAboveWalkingPaceAndTheBrakeOnAHardStop) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  for (CColContact& c : b->wheelContact) {
    c.surfaceB = 3;
    // Held at the height of 1 used for dry ground in the spray test, so that grass alone decides
    // the effect.
    c.point = CVector(0.0f, 0.0f, 1.0f);
  }
  b->moveSpeed = CVector(0.09f, 0.0f, 0.0f);  // s below 1: no spray
  b->UpdateWheelEffects();
  EXPECT_EQ(b->wheelEffect[0].GetHandle(), nullptr);
  b->moveSpeed = CVector(0.2f, 0.0f, 0.0f);
  b->UpdateWheelEffects();
  EXPECT_STREQ(NameOf(b->wheelEffect[0]), "BikeOnGrass");
  EXPECT_STREQ(NameOf(b->wheelEffect[1]), "BikeOnGrass");

  EXPECT_EQ(b->brakeEffect.GetHandle(), nullptr);
  b->brakePedal = 1.0f;
  // The brake effect is tried with the full pedal and one wheel's compression set: the front's
  // here, the rear's in the winter test.
  b->compression[0] = 0.5f;
  b->UpdateBrakeEffect();
  EXPECT_STREQ(NameOf(b->brakeEffect), "BikeBrake");
  // Braking lightly lets it fade out.
  b->brakePedal = 0.2f;
  b->UpdateBrakeEffect();
  // The proxy keeps its handle and instance while the effect fades. A running countdown shows that
  // it was told to end slowly and not removed at once.
  ASSERT_NE(b->brakeEffect.GetHandle(), nullptr);
  ASSERT_NE(b->brakeEffect.GetHandle()->instance, nullptr);
  EXPECT_GT(b->brakeEffect.GetHandle()->instance->SlowKillCountdown(), 0);
}

TEST_F(BikeEffectsTest, InWinterOutsideThereIsNoSprayAndTheBrakeIsTheSnowOne) {
  // Season 2 is winter to the bike. Ground and speed are the ones that start BikeOnGrass in the
  // test above, so the season is what makes the difference.
  struct Winter : GameplayService {
    int32_t Season() override { return 2; }
  } winter;
  ScopedService<GameplayService> season(&winter);
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  for (CColContact& c : b->wheelContact) {
    c.surfaceB = 3;
    c.point = CVector(0.0f, 0.0f, 1.0f);
  }
  b->moveSpeed = CVector(0.2f, 0.0f, 0.0f);
  b->UpdateWheelEffects();
  EXPECT_EQ(b->wheelEffect[0].GetHandle(), nullptr);
  b->brakePedal = 1.0f;
  b->compression[1] = 0.5f;
  b->UpdateBrakeEffect();
  EXPECT_STREQ(NameOf(b->brakeEffect), "BikeBrakeSnow");
}

// Switched on twice the bike makes one pair of grey trails; switched off it lets both go, and
// either change ends the rider's pitch control.
TEST_F(BikeEffectsTest, TheTrailsAreMadeOnceAndLetGoWhenSwitchedOff) {
  // Starts from an empty pool, so that the count of 2 below covers this bike's trails alone.
  g_motionBlurTrails.Reset();
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->trailKeys[0], -1);
  b->pitchControl = 1;
  b->SetMotionBlurTrails(true);
  // Copied because the bike sets its own keys to -1 on switching off, while the trails must still
  // be looked up afterwards.
  const int32_t first[2] = {b->trailKeys[0], b->trailKeys[1]};
  b->SetMotionBlurTrails(true);
  EXPECT_EQ(b->trailKeys[0], first[0]);
  EXPECT_EQ(b->trailKeys[1], first[1]);
  EXPECT_NE(first[0], first[1]);
  EXPECT_EQ(b->trailsOn, 1);
  EXPECT_EQ(b->pitchControl, 0);
  EXPECT_EQ(g_motionBlurTrails.InUse(), 2);
  const MotionBlurTrail* t = g_motionBlurTrails.Find(first[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->capacity, 5);
  EXPECT_EQ(t->colour[3], 0xA0);
  EXPECT_EQ(t->importance, 2);
  // Set again because switching on cleared it; otherwise the check after switching off would prove
  // nothing.
  b->pitchControl = 1;
  b->SetMotionBlurTrails(false);
  EXPECT_EQ(b->trailKeys[0], -1);
  EXPECT_EQ(b->trailKeys[1], -1);
  EXPECT_EQ(b->trailsOn, 0);
  EXPECT_EQ(b->pitchControl, 0);
  // A released trail stays in the pool for a while and can still be found by its key. A countdown
  // other than -1 marks it as let go.
  EXPECT_NE(g_motionBlurTrails.Find(first[0])->releaseCountdown, -1) << "let go";
  // A bike that goes with its trails on lets them go too.
  b->SetMotionBlurTrails(true);
  const int32_t second = b->trailKeys[1];
  // Taken off the fixture's list before the delete, or TearDown would delete the same bike a
  // second time. It is the last entry because it was the last one made.
  vehicles_.pop_back();
  delete b;
  EXPECT_NE(g_motionBlurTrails.Find(second)->releaseCountdown, -1);
  g_motionBlurTrails.Reset();
}

}  // namespace
