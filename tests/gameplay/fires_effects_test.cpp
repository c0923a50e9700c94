// The fires and the script effects over a fake effect system that counts
// what runs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "app/core/frame_timer.h"
#include "app/core/matrix.h"
#include "gameplay/fires.h"
#include "gameplay/script_effects.h"
#include "services/effect_service.h"
#include "tests/support/scoped_service.h"
#include "world/trigger_record.h"

namespace {

// Effects are slots of a small table; "Missing" names no definition.
struct FakeEffects : EffectService {
  // Keeps what the effect was last told, so a test can read back its position, direction and
  // levels.
  struct Instance {
    bool running = false;
    int32_t id = -1;
    CVector at;
    CVector direction;
    float levels[3] = {};
  };
  // A slot's address is the handle given to the caller, so the table has a fixed size and its
  // elements do not move.
  Instance instances[512];
  int32_t started = 0;
  uint16_t EffectDefinitionId(const char* name) override {
    const std::string n = name ? name : "";
    if (n == "Missing") return 0xFFFF;
    // The length of the name serves as the id: \"BarrelFire\" gives 10. Names of equal length
    // share an id, and a null name counts as empty.
    return static_cast<uint16_t>(n.size());
  }
  void* CreateEffectAt(int32_t id, const CMatrix& at) override {
    for (Instance& i : instances) {
      // The first slot that is not running is taken, so the first effect of a test is
      // instances[0]. A killed slot is used again, and an old handle to it then points at the new
      // effect.
      if (i.running) continue;
      // Clears the levels left by the slot's previous effect.
      i = Instance{};
      i.running = true;
      i.id = id;
      i.at = at.position;
      i.direction = at.forward;
      ++started;
      return &i;
    }
    return nullptr;
  }
  bool EffectRunning(void* e) override { return e && static_cast<Instance*>(e)->running; }
  void KillEffect(void* e) override {
    if (e) static_cast<Instance*>(e)->running = false;
  }
  // Ends at once instead of fading, so Running() drops in the same call.
  void SlowKillEffect(void* e, float) override { KillEffect(e); }
  // Moving, turning and setting levels need a real handle; only the running check and the two
  // kills accept null.
  void MoveEffect(void* e, const CVector& at) override { static_cast<Instance*>(e)->at = at; }
  void TurnEffect(void* e, const CVector& d) override { static_cast<Instance*>(e)->direction = d; }
  void SetEffectParticleLevels(void* e, float a, float b, float c) override {
    auto* i = static_cast<Instance*>(e);
    i->levels[0] = a;
    i->levels[1] = b;
    i->levels[2] = c;
  }
  int32_t Running() const {
    int32_t n = 0;
    for (const Instance& i : instances) n += i.running ? 1 : 0;
    return n;
  }
};

class FiresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFireManager::ResetState();
    // The timer is static and shared with other tests, so its values are kept here and put back in
    // TearDown.
    savedStep_ = CFrameTimer::m_timeStep;
    savedTime_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_timeStep = 1.0f;  // 20 ms a frame
    CFrameTimer::m_gameTimeMs = 0;
  }
  void TearDown() override {
    CFireManager::ResetState();
    CFrameTimer::m_timeStep = savedStep_;
    CFrameTimer::m_gameTimeMs = savedTime_;
  }
  // Frames of 20 ms.
  static void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      // Moves the time by hand by the same 20 ms that a step of 1.0 stands for, so code reading
      // the step and code reading the clock agree.
      CFrameTimer::m_gameTimeMs += 20;
      CFireManager::Update();
    }
  }
  FakeEffects effects_;
  ScopedService<EffectService> guard_{&effects_};
  float savedStep_ = 1.0f;
  uint32_t savedTime_ = 0;
};

TEST_F(FiresTest, AFireGrowsToFullInAboutFourAndAHalfSecondsFromTen) {
  const int32_t fire = CFireManager::CreateFire(CVector(1, 2, 3), nullptr, nullptr);
  ASSERT_EQ(fire, 0);
  CFire* f = CFireManager::Get(fire);
  f->health = 10.0f;
  // Growth is a fifth of the maximum per second, 20 a second or 0.4 a frame. From 10 to 100 takes
  // 90 / 0.4 = 225 frames, so 224 end just below full, and the two after that leave room for
  // rounding.
  Run(224);  // 4.48 s
  EXPECT_LT(f->health, 100.0f);
  Run(2);
  EXPECT_FLOAT_EQ(f->health, 100.0f);
  // Two more seconds of growth show that the health stays at its maximum.
  Run(100);
  EXPECT_FLOAT_EQ(f->health, 100.0f);
  // "BarrelFire" when no effect is named; its levels follow the health.
  EXPECT_EQ(effects_.instances[0].id, 10);
  // The health over its maximum, 100 / 100.
  EXPECT_FLOAT_EQ(effects_.instances[0].levels[0], 1.0f);
  EXPECT_FLOAT_EQ(effects_.instances[0].levels[1], 1.0f);
}

TEST_F(FiresTest, DestroyingAFireFreesTheLowestIndexForTheNext) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CFireManager::CreateFire(CVector(), nullptr, "Fire"), i);
  // Frees the middle of the indices 0 to 2, so the next fire takes 1 and not 3. The count of fires
  // put out stays at 1 when the index is used again.
  CFireManager::Extinguish(1);
  EXPECT_EQ(effects_.Running(), 2);
  EXPECT_EQ(CFireManager::CreateFire(CVector(), nullptr, "Fire"), 1);
  EXPECT_EQ(CFireManager::OutCount(), 1);
}

TEST_F(FiresTest, AFullTableRefusesTheEleventhFire) {
  for (int i = 0; i < kFireCount; ++i)
    EXPECT_EQ(CFireManager::CreateFire(CVector(), nullptr, nullptr), i);
  // A refused fire gives -1 and leaves those already burning as they are.
  EXPECT_EQ(CFireManager::CreateFire(CVector(), nullptr, nullptr), -1);
  EXPECT_EQ(CFireManager::BurningCount(), kFireCount);
}

TEST_F(FiresTest, AFireOnARayIsFoundWithinReachAndAheadOnly) {
  CFireManager::CreateFire(CVector(10, 0, 0), nullptr, nullptr);
  const CVector x(1, 0, 0);
  EXPECT_EQ(CFireManager::FindFireOnRay(CVector(0, 0, 0.4f), x, 5.0f), -1);  // too short
  // The fire's centre is 10 away, yet a reach of 9 finds it, because the ray has only to touch the
  // space around the fire. Sideways that space takes in 1.2 and ends before 1.4.
  EXPECT_EQ(CFireManager::FindFireOnRay(CVector(0, 0, 0.4f), x, 9.0f), 0);
  EXPECT_EQ(CFireManager::FindFireOnRay(CVector(0, 1.2f, 0.4f), x, 20.0f), 0);
  EXPECT_EQ(CFireManager::FindFireOnRay(CVector(0, 1.4f, 0.4f), x, 20.0f), -1);
  EXPECT_EQ(CFireManager::FindFireOnRay(CVector(20, 0, 0.4f), x, 20.0f), -1);  // behind
}

TEST_F(FiresTest, SprayingHardEnoughPutsAFireOut) {
  const int32_t fire = CFireManager::CreateFire(CVector(5, 0, 0), nullptr, nullptr);
  CFire* f = CFireManager::Get(fire);
  // Growth is max / 5 per second; a spray of strength 100 outweighs it.
  for (int i = 0; i < 200 && f->health > 0.0f; ++i) {
    // The spray comes before the update, so each frame takes health away and then lets the fire
    // grow. The fire is 5 away and the reach 6. The limit of 200 frames ends the loop even if the
    // spray were too weak.
    CFireManager::Spray(CVector(0, 0, 0.4f), CVector(1, 0, 0), 6.0f, 100.0f);
    Run(1);
  }
  // The entry can still be read after the fire has gone out: its health is left at 0 and its
  // effect is killed.
  EXPECT_EQ(f->health, 0.0f);
  EXPECT_EQ(effects_.Running(), 0);
  EXPECT_EQ(CFireManager::OutCount(), 1);
}

TEST_F(FiresTest, AFireLitOnATriggerWithoutAnEntityStaysWhereItWasLit) {
  // The trigger has only a position and no entity to follow. The fire remembers the trigger but is
  // not attached, so ten updates neither move it nor start it burning out.
  TriggerRecord trigger;
  trigger.position = CVector(4, 5, 6);
  const int32_t fire = CFireManager::CreateFire(trigger.position, &trigger, "Fire");
  const CFire* f = CFireManager::Get(fire);
  EXPECT_FALSE(f->attached);
  EXPECT_EQ(f->trigger, &trigger);
  Run(10);
  EXPECT_FLOAT_EQ(f->position.x, 4.0f);
  EXPECT_FALSE(f->burningOut);
}

TEST_F(FiresTest, ABurningOutFireIsHeldWhileSprayedAndGoesOutInFiveSeconds) {
  const int32_t fire = CFireManager::CreateFire(CVector(), nullptr, nullptr);
  CFire* f = CFireManager::Get(fire);
  f->burningOut = true;
  // Each update takes one from the hold, and the health stays at 100 until it is used up. After
  // those 15 frames it falls by 0.4 a frame, 250 frames in all: 249 leave a little, and two more
  // pass the end despite rounding.
  f->sprayHold = 15;
  Run(15);
  EXPECT_FLOAT_EQ(f->health, 100.0f);
  Run(249);
  EXPECT_GT(f->health, 0.0f);
  Run(2);
  EXPECT_EQ(f->health, 0.0f);
}

class ScriptEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override { CScriptEffects::ResetState(); }
  void TearDown() override { CScriptEffects::ResetState(); }
  FakeEffects effects_;
  ScopedService<EffectService> guard_{&effects_};
};

TEST_F(ScriptEffectsTest, AnEffectOfTheCurrentAreaStartsAtOnceAndAnotherAreasWaits) {
  // The current area decides what runs. Registering for area 3 starts the effect at once, while
  // the one for area 4 is only recorded. Moving to area 4 stops the first and starts the second,
  // so one effect is running at the end.
  CScriptEffects::SetArea(3, true);
  const int32_t here = CScriptEffects::RegisterInArea("Smoke", CVector(1, 2, 3), 3);
  const int32_t there = CScriptEffects::RegisterInArea("Smoke", CVector(), 4);
  EXPECT_EQ(here, 0);
  EXPECT_EQ(there, 1);
  EXPECT_TRUE(CScriptEffects::IsRunning(here));
  EXPECT_FALSE(CScriptEffects::IsRunning(there));
  CScriptEffects::SetArea(4, true);
  EXPECT_FALSE(CScriptEffects::IsRunning(here));
  EXPECT_TRUE(CScriptEffects::IsRunning(there));
  EXPECT_EQ(effects_.Running(), 1);
}

TEST_F(ScriptEffectsTest, ANightOnlyEffectStopsByDayAndStartsAtNightfall) {
  const int32_t h = CScriptEffects::RegisterInArea("Lamp", CVector(), 0);
  // No effect runs yet: the flag is kept all the same.
  EXPECT_FALSE(CScriptEffects::SetNightOnly(h, true, false));
  CScriptEffects::SetArea(0, true);
  EXPECT_TRUE(CScriptEffects::IsRunning(h));
  // The night state is true after the area is set: noon kills it at the next update.
  CScriptEffects::Update(false);
  EXPECT_FALSE(CScriptEffects::IsRunning(h));
  // Daylight killed only the running effect. Its registration is still there, so the same handle
  // comes back to life at night.
  CScriptEffects::Update(true);
  EXPECT_TRUE(CScriptEffects::IsRunning(h));
  // At noon a running one is killed as it is made night-only.
  CScriptEffects::Update(false);
  CScriptEffects::Update(true);
  // The effect is running again, so the call returns true where it returned false before, and it
  // stops the effect itself without waiting for an update.
  EXPECT_TRUE(CScriptEffects::SetNightOnly(h, true, true));
  EXPECT_FALSE(CScriptEffects::IsRunning(h));
}

TEST_F(ScriptEffectsTest, FreeStandingHandlesStartAt501AndAreNeverReused) {
  const int32_t a = CScriptEffects::Create("Spark", CVector());
  const int32_t b = CScriptEffects::Create("Spark", CVector());
  EXPECT_EQ(a, kScriptEffectFirstFreeHandle);
  EXPECT_EQ(b, kScriptEffectFirstFreeHandle + 1);
  CScriptEffects::Kill(a);
  EXPECT_FALSE(CScriptEffects::IsRunning(a));
  // Handles 501 and 502 are taken and 501 is killed, yet the next is 503. An old handle therefore
  // cannot reach a later effect, and SetPosition on it returns false.
  EXPECT_EQ(CScriptEffects::Create("Spark", CVector()), kScriptEffectFirstFreeHandle + 2);
  EXPECT_TRUE(CScriptEffects::SetPosition(b, CVector(7, 8, 9)));
  EXPECT_FALSE(CScriptEffects::SetPosition(a, CVector()));
}

TEST_F(ScriptEffectsTest, HandlesOnTheWrongSideOf500AreIgnored) {
  CScriptEffects::SetArea(0, true);
  const int32_t registered = CScriptEffects::RegisterInArea("Smoke", CVector(), 0);
  const int32_t free = CScriptEffects::Create("Smoke", CVector());
  // Kill is for free-standing effects and UnregisterInArea for registered ones. Each ignores a
  // handle of the other sort, so both effects go on running until the matching call is made.
  CScriptEffects::Kill(registered);
  EXPECT_TRUE(CScriptEffects::IsRunning(registered));
  CScriptEffects::UnregisterInArea(free);
  EXPECT_TRUE(CScriptEffects::IsRunning(free));
  CScriptEffects::UnregisterInArea(registered);
  EXPECT_FALSE(CScriptEffects::IsRunning(registered));
}

TEST_F(ScriptEffectsTest, FullTablesRefuseMore) {
  // Area 9 is not the current one yet, so this fills the records without starting an effect.
  for (int i = 0; i < kScriptEffectRecords; ++i)
    ASSERT_EQ(CScriptEffects::RegisterInArea("Smoke", CVector(), 9), i);
  EXPECT_EQ(CScriptEffects::RegisterInArea("Smoke", CVector(), 9), -1);
  // Entering the area starts no more than the active list holds.
  CScriptEffects::SetArea(9, true);
  EXPECT_EQ(CScriptEffects::ActiveCount(), kScriptEffectActive);
  // Free-standing effects have a table of their own and still find room when the active list is
  // full.
  for (int i = 0; i < kScriptEffectFree; ++i)
    ASSERT_GE(CScriptEffects::Create("Spark", CVector()), 0);
  EXPECT_EQ(CScriptEffects::Create("Spark", CVector()), -1);
}

TEST_F(ScriptEffectsTest, AResetKillsEverythingAndKeepsTheNextHandle) {
  CScriptEffects::SetArea(0, true);
  CScriptEffects::RegisterInArea("Smoke", CVector(), 0);
  CScriptEffects::Create("Smoke", CVector());
  CScriptEffects::Reset();
  EXPECT_EQ(effects_.Running(), 0);
  // Handle 501 was given out before the reset, so this one is 502: Reset keeps the counter, unlike
  // ResetState in SetUp. Registered handles are indices and begin at 0 again.
  EXPECT_EQ(CScriptEffects::Create("Smoke", CVector()), kScriptEffectFirstFreeHandle + 1);
  EXPECT_EQ(CScriptEffects::RegisterInArea("Smoke", CVector(), 0), 0);
}

}  // namespace
