// Projectile contacts and blasts: when a contact detonates, the blast
// table's delays, ends, stopping hits and replacement, the blast sound's
// levels and the bouncing projectile's sound count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acttree/nodes/butes_tree.h"
#include "acttree/conditions/combat_condition_hooks.h"
#include "peds/ped.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "tests/support/world_fixture.h"
#include "weapons/projectile.h"
#include "weapons/projectile_blasts.h"
#include "weapons/projectile_butes.h"
#include "weapons/projectile_slots.h"
#include "weapons/weapon_provider.h"
#include "world/region/area_transitions.h"
#include "world/models/model_indices.h"

namespace {

// The two models differ only in radius and number. The second one lets a test tell one blast or
// ball from another by its model.
constexpr int32_t kModel = 20;
constexpr int32_t kTargetModel = 21;

// A bike: its rider is the vehicles' answer.
struct Bike : CObject {
  bool IsBike() const override { return true; }
};

// Gives the same answer for whichever vehicle is asked about. A null rider, the default, means an
// empty seat.
struct Riders : VehicleService {
  CEntity* rider = nullptr;
  CEntity* Driver(const CEntity*) override { return rider; }
};

// Fixture for tests that throw projectiles and start blasts. The slots and blasts live in static
// tables, so they are reset on both sides of each test. Everything thrown or blasted here shares
// the one butes_ object, so a test changes behaviour by writing a field with Set, usually before
// the throw.
class BlastTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kModel, 0.1f);
    AddSphereModel(kTargetModel, 0.5f);
    // The blast times in the tests count from this clock: a delay of 500 gives a start at 1500,
    // and the 1000 duration below an end at 2500.
    CFrameTimer::m_gameTimeMs = 1000;
    CProjectileSlots::ResetState();
    CProjectileBlasts::ResetState();
    butes_ = std::make_unique<ProjectileButes>();
    Set<float>(projectile_fields::kTrailWidth, 0.0f);
    Set<int32_t>(projectile_fields::kDefaultFuse, 0);
    Set<float>(projectile_fields::kBlastRadius, 2.0f);
    Set<int32_t>(projectile_fields::kBlastDuration, 1000);
  }
  void TearDown() override {
    // Projectiles and blasts are handed a raw pointer to butes_, so both tables are emptied before
    // butes_ is freed.
    CProjectileSlots::RemoveAll();
    CProjectileSlots::ResetState();
    CProjectileBlasts::ResetState();
    butes_.reset();
    // The bounce test points these globals at the fixture's models. Left set, they would make
    // later throws of those models count as these balls.
    MI_RBandBall = MI_baseball = -1;
    WorldTest::TearDown();
  }
  template <class T>
  void Set(uint32_t offset, T v) {
    // Nothing checks T against the field at this offset. The caller must name the field's own
    // type: uint8_t for the flags, int32_t for times, float for lengths.
    butes_->Image().Set<T>(offset, v);
  }
  // Starts at height 5, well above the water line at 0, so no splash interferes. Callers check the
  // result for null before using it.
  CProjectile* Throw(int32_t model = kModel) {
    return CProjectileSlots::AddProjectile(nullptr, model, CVector(0.0f, 0.0f, 5.0f),
                                           CVector(0.0f, 0.1f, 0.0f), butes_.get(), 1.0f, 0.0f, 0,
                                           0, CVector(), CVector(), nullptr, false);
  }
  // Builds a unit normal from its upward part: 1 is flat ground, 0 an upright wall. For 0.9 the y
  // part is sqrt(1 - 0.81), about 0.436. normalZ must stay within -1 to 1, or the root is not a
  // number.
  static CColContact Contact(float normalZ) {
    CColContact c;
    c.point = CVector(0.0f, 0.0f, 5.0f);
    c.normal = CVector(0.0f, std::sqrt(1.0f - normalZ * normalZ), normalZ);
    return c;
  }
  std::unique_ptr<ProjectileButes> butes_;
  Riders riders_;
  // Declared after riders_, so it is built later and destroyed first, and the service is never
  // registered without its object.
  ScopedService<VehicleService> ridersGuard_{&riders_};
};

enum class Other { Ground, Ped, Car, Bike, RiddenBike };

struct HitCase {
  const char* name;
  uint32_t flag;  // the explode flag set
  Other other;
  float normalZ;
  bool detonates;
};

// Uses WithParamInterface because BlastTest already brings in the gtest Test base. TestWithParam
// would add a second one.
class DetonationTest : public BlastTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(DetonationTest, TheExplodeFlagsDecide) {
  const HitCase& c = GetParam();
  Set<uint8_t>(c.flag, 1);
  CProjectile* p = Throw();
  ASSERT_NE(p, nullptr);
  // Stays null for Other::Ground: a contact with no entity stands for the world itself.
  std::unique_ptr<CObject> other;
  CObject rider;
  if (c.other == Other::Bike || c.other == Other::RiddenBike) {
    other = std::make_unique<Bike>();
    other->SetType(kEntityTypeVehicle);
    // This is the sole difference between the two bike cases. Without it Driver answers null and
    // the bike counts as empty.
    if (c.other == Other::RiddenBike) riders_.rider = &rider;
  } else if (c.other != Other::Ground) {
    other = std::make_unique<CObject>();
    other->SetType(c.other == Other::Ped ? kEntityTypePed : kEntityTypeVehicle);
  }
  const CColContact contact = Contact(c.normalZ);
  CProjectileSlots::ProcessHit(p->slotIndex, other.get(), &contact, false);
  // A detonation must show in two places, the projectile's own slot and the blast counter, so a
  // mark without a blast fails too.
  EXPECT_EQ(CProjectileSlots::GetInfo(p->slotIndex)->impacted, c.detonates);
  EXPECT_EQ(CProjectileBlasts::s_started, c.detonates ? 1u : 0u);
}

using namespace projectile_fields;
// The floor flag needs a normal that points up enough (0.3 fails, 0.9 passes) and refuses a ped
// even at 0.9. The ped flag ignores the slope and asks who was hit. The contact flag takes a bare
// wall. The last argument turns each case name into a test name, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Contacts, DetonationTest,
    ::testing::Values(
        HitCase{"FloorFlagOnAWall", kExplodeOnFloor, Other::Ground, 0.3f, false},
        HitCase{"FloorFlagOnTheGround", kExplodeOnFloor, Other::Ground, 0.9f, true},
        HitCase{"FloorFlagOnAPed", kExplodeOnFloor, Other::Ped, 0.9f, false},
        HitCase{"PedFlagOnTheGround", kExplodeOnPedOrRiddenBike, Other::Ground, 0.9f, false},
        HitCase{"PedFlagOnACar", kExplodeOnPedOrRiddenBike, Other::Car, 0.9f, false},
        HitCase{"PedFlagOnAnEmptyBike", kExplodeOnPedOrRiddenBike, Other::Bike, 0.9f, false},
        HitCase{"PedFlagOnARiddenBike", kExplodeOnPedOrRiddenBike, Other::RiddenBike, 0.9f, true},
        HitCase{"PedFlagOnAPed", kExplodeOnPedOrRiddenBike, Other::Ped, 0.0f, true},
        HitCase{"ContactFlagOnAWall", kExplodeOnContact, Other::Ground, 0.0f, true}),
    [](const ::testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

TEST_F(BlastTest, ASecondContactStartsNoSecondBlast) {
  Set<uint8_t>(kExplodeOnContact, 1);
  CProjectile* p = Throw();
  ASSERT_NE(p, nullptr);
  const CColContact contact = Contact(1.0f);
  CProjectileSlots::ProcessHit(p->slotIndex, nullptr, &contact, true);
  CProjectileSlots::ProcessHit(p->slotIndex, nullptr, &contact, true);
  EXPECT_EQ(CProjectileBlasts::s_started, 1u);
  EXPECT_EQ(CProjectileSlots::s_impacts, 1u);
}

TEST_F(BlastTest, ADelayedBlastWaitsThenActsAndEndsAfterDelayPlusDuration) {
  Set<int32_t>(kBlastDelay, 500);
  // The table is empty after SetUp, so the new blast is expected in slot 0.
  ASSERT_TRUE(CProjectileBlasts::AddBlast(kModel, false, 0, nullptr, nullptr, CVector(), CVector(),
                                          butes_.get()));
  const CProjectileBlast* b = CProjectileBlasts::Get(0);
  EXPECT_EQ(b->startTime, 1500u);
  EXPECT_EQ(b->endTime, 2500u);
  CFrameTimer::m_gameTimeMs = 1500;
  CProjectileBlasts::Update();
  EXPECT_EQ(b->startTime, 1500u);  // not yet: it starts after its time
  CFrameTimer::m_gameTimeMs = 1501;
  CProjectileBlasts::Update();
  // A zero startTime marks a blast that has begun. The start comparison is strict, so 1500 still
  // waits and 1501 acts.
  EXPECT_EQ(b->startTime, 0u);
  CFrameTimer::m_gameTimeMs = 2499;
  CProjectileBlasts::Update();
  EXPECT_TRUE(b->active);
  // Unlike the start, the end includes its own time: the blast lives at 2499 and is gone at
  // exactly 2500.
  CFrameTimer::m_gameTimeMs = 2500;
  CProjectileBlasts::Update();
  EXPECT_FALSE(b->active);
}

TEST_F(BlastTest, TheRadiusGrowsEachStep) {
  Set<float>(kBlastGrowth, 0.5f);
  ASSERT_TRUE(CProjectileBlasts::AddBlast(kModel, false, 0, nullptr, nullptr, CVector(), CVector(),
                                          butes_.get()));
  // The clock stands still between the calls, so growth goes by update and not by elapsed time:
  // 2.0 + 0.5 + 0.5 = 3.0.
  CProjectileBlasts::Update();
  CProjectileBlasts::Update();
  EXPECT_FLOAT_EQ(CProjectileBlasts::Get(0)->radius, 3.0f);
}

TEST_F(BlastTest, AFullTableReplacesOnlyTheOldestReplaceableBlast) {
  for (int32_t i = 0; i < CProjectileBlasts::kCount; ++i) {
    // One millisecond apart, so the blast in slot 0 is clearly the oldest.
    CFrameTimer::m_gameTimeMs = 1000 + static_cast<uint32_t>(i);
    ASSERT_TRUE(CProjectileBlasts::AddBlast(kModel, false, 0, nullptr, nullptr, CVector(),
                                            CVector(), butes_.get()));
  }
  EXPECT_FALSE(CProjectileBlasts::AddBlast(kModel, false, 0, nullptr, nullptr, CVector(), CVector(),
                                           butes_.get()));
  // Written to the butes that the standing blasts and the new one share. The new blast has the
  // other model, so slot 0 shows whether the oldest gave way.
  Set<uint8_t>(kBlastReplaceable, 1);
  EXPECT_TRUE(CProjectileBlasts::AddBlast(kTargetModel, false, 0, nullptr, nullptr, CVector(),
                                          CVector(), butes_.get()));
  EXPECT_EQ(CProjectileBlasts::Get(0)->model, kTargetModel);
}

TEST_F(BlastTest, ClearingNearAPointEndsOnlyTheBlastsInside) {
  CProjectileBlasts::AddBlast(kModel, false, 0, nullptr, nullptr, CVector(), CVector(),
                              butes_.get());
  CProjectileBlasts::AddBlast(kModel, false, 0, nullptr, nullptr, CVector(10.0f, 0.0f, 0.0f),
                              CVector(), butes_.get());
  // The blasts lie 0 and 10 from the point. Even with its radius of 2, the second stays outside
  // the 5 cleared.
  CProjectileBlasts::ClearNear(CVector(), 5.0f);
  EXPECT_FALSE(CProjectileBlasts::Get(0)->active);
  EXPECT_TRUE(CProjectileBlasts::Get(1)->active);
}

TEST_F(BlastTest, ClearingEveryExplosionEndsEveryBlast) {
  for (float x : {0.0f, 40.0f})
    CProjectileBlasts::AddBlast(kModel, false, 0, nullptr, nullptr, CVector(x, 0.0f, 0.0f),
                                CVector(), butes_.get());
  // Proves a second blast was really running, so the sweep over the slots below cannot pass on an
  // empty table.
  ASSERT_TRUE(CProjectileBlasts::Get(1)->active);
  WeaponProvider().RemoveAllExplosions();
  for (int32_t i = 0; i < CProjectileBlasts::kCount; ++i)
    EXPECT_FALSE(CProjectileBlasts::Get(i)->active) << i;
}

TEST_F(BlastTest, AnAreaChangeEndsTheBlastsAndTheLooseProjectiles) {
  ResetWeaponState();
  WeaponProvider weapons;
  // The first step after a reset has to come before the blast and the throw. It records the
  // current area, which later steps compare against.
  weapons.UpdateWeaponsAndProjectiles();  // the weapons step learns the area
  CProjectileBlasts::AddBlast(kModel, false, 0, nullptr, nullptr, CVector(), CVector(),
                              butes_.get());
  ASSERT_NE(Throw(), nullptr);
  weapons.UpdateWeaponsAndProjectiles();  // the same area keeps both
  EXPECT_TRUE(CProjectileBlasts::Get(0)->active);
  EXPECT_NE(CProjectileSlots::GetProjectile(0), nullptr);
  const int32_t area = GetCurrentArea();
  // Picks an area that is sure to differ from the current one: 3 when already in 2, otherwise 2.
  SwitchCurrentArea(area == 2 ? 3 : 2);
  weapons.UpdateWeaponsAndProjectiles();
  EXPECT_FALSE(CProjectileBlasts::Get(0)->active);
  EXPECT_EQ(CProjectileSlots::GetProjectile(0), nullptr);
  // The fixture's own TearDown restores neither the area nor the weapon state, so both are put
  // back here.
  SwitchCurrentArea(area);
  ResetWeaponState();
}

// One object stands in for both services. An effect is recorded when its name is looked up, not
// when it is created, and creation then returns null.
struct SplashRecord : EffectService, AudioService {
  std::vector<std::string> effects, sounds;
  std::vector<CVector> soundsAt;
  int32_t EffectIdByName(const char* name) override {
    effects.emplace_back(name);
    return 7;
  }
  void* CreateEffectAt(int32_t, const CMatrix&) override { return nullptr; }
  void PlaySoundAt(const char* name, const CVector& at) override {
    sounds.emplace_back(name);
    soundsAt.push_back(at);
  }
};

struct SplashCase {
  const char* name;
  int32_t liquid;
  const char* effect;  // null: none
};
class SplashTest : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashTest, TheLiquidNamesTheEffectAndTheSoundAlwaysPlaysOnTheSurface) {
  SplashRecord record;
  ScopedService<EffectService> effects{&record};
  ScopedService<AudioService> audio{&record};
  // The point lies at -3 and the surface at 0.5. The sound must keep the point's x but take the
  // surface's height.
  SpawnSplash(CVector(1.0f, 2.0f, -3.0f), 0.5f, GetParam().liquid);
  if (GetParam().effect) {
    ASSERT_EQ(record.effects.size(), 1u);
    EXPECT_EQ(record.effects[0], GetParam().effect);
  } else {
    EXPECT_TRUE(record.effects.empty());
  }
  ASSERT_EQ(record.sounds.size(), 1u);
  EXPECT_EQ(record.sounds[0], "PebbleSplash");
  EXPECT_EQ(record.soundsAt[0].z, 0.5f);
  EXPECT_EQ(record.soundsAt[0].x, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Liquids, SplashTest,
                         ::testing::Values(SplashCase{"Water", 1, "SplashWater"},
                                           SplashCase{"Mud", 2, "SplashMud"},
                                           SplashCase{"Acid", 3, "SplashAcid"},
                                           SplashCase{"Unknown", 4, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlastTest, AProjectileEnteringWaterSplashesAndBlastsOnlyWhenItExplodesOnContact) {
  SplashRecord record;
  ScopedService<EffectService> effects{&record};
  ScopedService<AudioService> audio{&record};
  // Below sea level outdoors is water.
  CProjectile* quiet = CProjectileSlots::AddProjectile(nullptr, kModel, CVector(0.0f, 0.0f, -1.0f),
                                                       CVector(), butes_.get(), 1.0f, 0.0f, 0, 0,
                                                       CVector(), CVector(), nullptr, false);
  ASSERT_NE(quiet, nullptr);
  // One step finds the projectile at -1, under the water line, and removes it. With no explode
  // flag there is a splash but no impact, and the sound sits at height 0, not at -1.
  CProjectileSlots::Update();
  EXPECT_EQ(CProjectileSlots::GetProjectile(0), nullptr);
  EXPECT_EQ(CProjectileSlots::s_impacts, 0u);
  ASSERT_EQ(record.sounds.size(), 1u);
  EXPECT_EQ(record.soundsAt[0].z, 0.0f);
  Set<uint8_t>(projectile_fields::kExplodeOnContact, 1);
  ASSERT_NE(CProjectileSlots::AddProjectile(nullptr, kModel, CVector(0.0f, 0.0f, -1.0f), CVector(),
                                            butes_.get(), 1.0f, 0.0f, 0, 0, CVector(), CVector(),
                                            nullptr, false),
            nullptr);
  CProjectileSlots::Update();
  EXPECT_EQ(CProjectileSlots::s_impacts, 1u);  // once, at the water line
  EXPECT_EQ(CProjectileSlots::GetProjectile(0), nullptr);
}

TEST_F(BlastTest, AGrenadeIsTheNearestBlastingProjectileWithinTen) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  ped->SetPositionXYZ(0.0f, 0.0f, 5.0f);
  WeaponProvider weapons;
  ConditionProjectileFacts found;
  EXPECT_FALSE(weapons.DetectGrenade(ped, &found));  // none in flight
  CProjectile* far = Throw();
  // Throw places a projectile exactly where the ped stands, so it has to be moved. 10.5 is just
  // past the limit of ten.
  far->SetPositionXYZ(0.0f, 10.5f, 5.0f);
  EXPECT_FALSE(weapons.DetectGrenade(ped, &found));
  CProjectile* near = Throw();
  near->SetPositionXYZ(3.0f, 0.0f, 5.0f);
  ASSERT_TRUE(weapons.DetectGrenade(ped, &found));
  EXPECT_EQ(found.entity, near);
  EXPECT_EQ(found.blastRadius, 2.0f);
  // Projectiles in flight read their butes live, so this one write disarms both of them at once.
  Set<float>(projectile_fields::kBlastRadius, 0.0f);  // the same kind no longer blasts
  EXPECT_FALSE(weapons.DetectGrenade(ped, &found));
  delete ped;
}

struct LevelCase {
  float distance;
  int32_t nearLevel, farLevel;
};

TEST(BlastSound, LevelsFollowTheDistanceFromTheListener) {
  // The far level fits 127 * distance / 56, rounded down and capped at 127: 7 gives 15 and 35
  // gives 79. The near level is still full at 7 and gone at 56, so at 35 both are heard.
  const LevelCase cases[] = {
      {7.0f, 127, 15}, {0.0f, 127, 0}, {35.0f, 64, 79}, {56.0f, 0, 127}, {500.0f, 0, 127}};
  for (const LevelCase& c : cases) {
    // -1 lies outside the 0 to 127 range, so an output left unwritten fails the check.
    int32_t n = -1, f = -1;
    BlastSoundLevels(c.distance, &n, &f);
    EXPECT_EQ(n, c.nearLevel) << c.distance;
    EXPECT_EQ(f, c.farLevel) << c.distance;
  }
}

TEST_F(BlastTest, BouncesCountToFiveExceptTheRubberBandBall) {
  MI_baseball = kModel;
  MI_RBandBall = kTargetModel;
  CProjectile* ball = Throw(kModel);
  CProjectile* band = Throw(kTargetModel);
  ASSERT_NE(ball, nullptr);
  ASSERT_NE(band, nullptr);
  const CColContact contact = Contact(0.0f);
  // Seven contacts go past the limit of five, so the last two must leave the ball's count alone.
  // The band's count never leaves zero, because its model is the one exempted.
  for (int i = 0; i < 7; ++i) {
    CProjectileSlots::ProcessHit(ball->slotIndex, nullptr, &contact, true);
    CProjectileSlots::ProcessHit(band->slotIndex, nullptr, &contact, true);
  }
  EXPECT_EQ(ball->bounceCount, 5);
  EXPECT_EQ(band->bounceCount, 0);
}

}  // namespace
