/*
 * Drives whole peds through ProcessControl, and some through AddSpecialPoints or UpdateNearbyPeds
 * directly, then reads back the fields that changed. The shared fixture fixes the game clock and
 * puts neutral services in place, so a test replaces just the service whose answers or calls it
 * wants to observe. Peds come from the entity pools, which must be initialised before the first
 * ped is made and shut down after the last is deleted. Expected values rest on the fixture's time
 * step of 1.0, which the checks treat as 0.02 seconds.
 */
#include "peds/ped_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "anim/am_motion_controller.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

class PedControlTest : public ::testing::Test {
 protected:
  // The old timer values are saved before being overwritten, because the timer is global and
  // outlives the test. Starting at 100000 leaves room to place a due time in the past without
  // wrapping the unsigned clock.
  void SetUp() override {
    CPools::Initialise();
    ResetPedControlState();
    saved = {CFrameTimer::m_gameTimeMs, CFrameTimer::m_frameCounter, CFrameTimer::m_timeStep};
    CFrameTimer::m_gameTimeMs = 100000;
    CFrameTimer::m_frameCounter = 1;
    CFrameTimer::m_timeStep = 1.0f;
  }
  // Peds are deleted while the pools still exist, so the pools have to shut down last. The respawn
  // kind is global too, and the test that kills the player leaves it at 1.
  void TearDown() override {
    for (CPed* p : made) delete p;
    ResetPedControlState();
    CPlayerSlot::SetRespawnKind(0);
    CFrameTimer::m_gameTimeMs = saved.time;
    CFrameTimer::m_frameCounter = saved.frame;
    CFrameTimer::m_timeStep = saved.step;
    CPools::ShutDown();
  }
  // The fixture owns the returned ped and deletes it in TearDown, so a test that deletes one
  // itself must also take it out of made. Statistic 20 is set to 100 so that the action tree
  // advances at its unscaled rate.
  CPed* Make(float x = 0.0f, float y = 0.0f) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (p) {
      made.push_back(p);
      // Above the sea: at z 0 a ped whose water check falls due that frame is in water.
      p->SetPositionXYZ(x, y, 1.0f);
      p->stats[20] = 100;
    }
    return p;
  }
  struct {
    uint32_t time;
    uint32_t frame;
    float step;
  } saved{};
  std::vector<CPed*> made;
  // The control step's questions get the neutral answers unless a test says otherwise.
  ScopedService<AIService> noAi_;
  // As members, these services are constructed before SetUp runs and destroyed after TearDown, so
  // they cover the creation and deletion of every ped in made.
  ScopedService<PedService> noPeds_;
  ScopedService<CameraService> noCamera_;
  ScopedService<WorldService> noWorld_;
};

struct SpecialCase {
  const char* name;
  float meter;
  int32_t level;
  // Stored 5000 too high so that a due time in the past fits an unsigned field: 6000 becomes now +
  // 1000, not yet due, and 2000 becomes now - 3000, already due.
  uint32_t pendingTime;  // 0: none
  float points;
  bool delayed;
  float wantMeter;
  int32_t wantLevel;
  // The value 1 is a marker and not a time, so a case cannot ask for a due time of now + 1.
  uint32_t wantPending;  // relative to now; 0 none, 1 unchanged
};

class PedSpecialPointsTest : public PedControlTest,
                             public ::testing::WithParamInterface<SpecialCase> {};

// A level is worth 200 points. With 210 on the meter and the wait over, adding 5 gives 215, which
// turns into one more level and 15 points. At level 5 the meter is held at 199 instead: 190 + 20
// at level 4 gives level 5 with 199, not 10.
TEST_P(PedSpecialPointsTest, MeterAndLevel) {
  const SpecialCase& c = GetParam();
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  p->facts.SpecialMeter = c.meter;
  p->facts.SpecialLevel = c.level;
  p->specialPendingTime = c.pendingTime ? now + c.pendingTime - 5000 : 0;
  const uint32_t pendingBefore = p->specialPendingTime;
  p->AddSpecialPoints(c.points, c.delayed);
  EXPECT_FLOAT_EQ(p->facts.SpecialMeter, c.wantMeter);
  EXPECT_EQ(p->facts.SpecialLevel, c.wantLevel);
  if (c.wantPending == 1) {
    EXPECT_EQ(p->specialPendingTime, pendingBefore);
  } else {
    EXPECT_EQ(p->specialPendingTime, c.wantPending ? now + c.wantPending : 0u);
  }
  // Only points added without delay are expected to set the resume time, one second ahead.
  if (!c.delayed) {
    EXPECT_EQ(p->specialResumeTime, now + 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PedSpecialPointsTest,
    ::testing::Values(
        SpecialCase{"below_a_level", 50.0f, 1, 0, 20.0f, true, 70.0f, 1, 0},
        SpecialCase{"delayed_crossing_waits_three_seconds", 190.0f, 1, 0, 20.0f, true, 210.0f, 1,
                    3000},
        SpecialCase{"delayed_change_not_due", 210.0f, 1, 6000, 5.0f, true, 215.0f, 1, 1},
        SpecialCase{"delayed_change_due", 210.0f, 1, 2000, 5.0f, true, 15.0f, 2, 0},
        SpecialCase{"not_delayed_applies_at_once", 190.0f, 1, 0, 20.0f, false, 10.0f, 2, 0},
        SpecialCase{"top_level_shows_at_most_199", 150.0f, 5, 0, 20.0f, true, 199.0f, 5, 0},
        SpecialCase{"reaching_the_top_caps", 190.0f, 4, 0, 20.0f, false, 199.0f, 5, 0},
        SpecialCase{"negative_level_empties", 50.0f, -1, 0, 10.0f, true, 0.0f, -1, 0}),
    CaseName());

// The count needs unbroken frames below the world. Five frames are counted, one faded frame puts
// the count back to 0, and then ten more leave the player alive while the eleventh kills. The
// death itself also clears the count, so the next life starts from 0.
TEST_F(PedControlTest, PlayerBelowTheWorldDiesOnTheEleventhFrameAndAFadeResetsTheCount) {
  SetInterimPlayerExists(true);
  CPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  // This player does not come from Make, so the animation speed statistic has to be set here.
  player->stats[20] = 100;
  player->SetPositionXYZ(0.0f, 0.0f, -9.5f);
  struct FadingCamera : CameraService {
    bool fading = false;
    bool IsFading() override { return fading; }
  } camera;
  // Declared after the camera, so the guard is destroyed first and never outlives the object it
  // points to.
  ScopedService<CameraService> guard{&camera};
  bool& fading = camera.fading;
  for (int i = 0; i < 5; ++i) player->ProcessControl();
  EXPECT_EQ(PlayerOutOfWorldFrames(), 5);
  fading = true;
  player->ProcessControl();
  EXPECT_EQ(PlayerOutOfWorldFrames(), 0);
  fading = false;
  for (int i = 0; i < 10; ++i) player->ProcessControl();
  EXPECT_EQ(player->isDead, 0);
  player->ProcessControl();
  EXPECT_EQ(player->isDead, 1);
  EXPECT_EQ(CPlayerSlot::GetRespawnKind(), 1);
  EXPECT_EQ(PlayerOutOfWorldFrames(), 0);
  // The player is not in made, so TearDown would not delete it; it has to go before the pools shut
  // down.
  SetInterimPlayerExists(false);
}

// Both peds carry the standing flag and differ in velocity alone, so the velocity must be what
// decides whether physics runs.
TEST_F(PedControlTest, StillStandingPedSkipsPhysicsAndAMovingOneRunsIt) {
  CPed* still = Make();
  CPed* moving = Make(5.0f, 0.0f);
  ASSERT_NE(moving, nullptr);
  still->SetPedFlag(kPedFlagStanding, 1);
  moving->SetPedFlag(kPedFlagStanding, 1);
  moving->ownVelocity.x = 0.5f;
  still->restCounter = moving->restCounter = 0;
  still->ProcessControl();
  moving->ProcessControl();
  // The physics step counts a resting frame; the skipped ped never does.
  EXPECT_EQ(still->restCounter, 0);
  EXPECT_EQ(moving->restCounter, 1);
}

// The footstep timer serves as a probe for the time handed to the action tree: at 100 it gains
// 0.02 seconds in a step, at 50 only 0.01. The difference is compared, so the timer's starting
// value does not matter.
TEST_F(PedControlTest, AnimationSpeedStatisticScalesTheTreeStep) {
  for (int32_t speed : {100, 50}) {
    CPed* p = Make();
    p->stats[20] = speed;
    const float before = p->actionTree.footsteps.leftTimer;
    p->ProcessControl();
    EXPECT_NEAR(p->actionTree.footsteps.leftTimer - before, 0.02f * speed / 100.0f, 1e-6f) << speed;
  }
}

// The ped at made[i] stands i units away for i from 1 to 20, with self at made[0]. Leaving out the
// dead made[3], the nearest sixteen are 1, 2 and 4 to 17, which is why the last entry is made[17].
// The ped at 31 units is out of range, and the one at 29.5 is in range but too far down the order.
TEST_F(PedControlTest, NearbyPedsAreTheNearestSixteenWithinThirtyUnits) {
  CPed* self = Make();
  for (int i = 0; i < 20; ++i) Make(1.0f + static_cast<float>(i), 0.0f);  // 1 .. 20 units
  Make(31.0f, 0.0f);
  Make(0.0f, 29.5f);
  made[3]->isDead = 1;  // 3 units away, dead
  self->UpdateNearbyPeds(true);
  ASSERT_EQ(self->nearbyCount, kNearbyPedMax);
  EXPECT_EQ(self->nearbyPeds[0].Get(), made[1]);
  EXPECT_EQ(self->nearbyPeds[1].Get(), made[2]);
  EXPECT_EQ(self->nearbyPeds[2].Get(), made[4]);
  EXPECT_EQ(self->nearbyPeds[kNearbyPedMax - 1].Get(), made[17]);
  // Unforced: one that walked away is dropped, the order mends by one pass.
  made[2]->SetPositionXYZ(40.0f, 0.0f, 0.0f);
  // This puts made[1] between made[4] at 4 units and made[5] at 5, so a single swap of neighbours
  // restores the order.
  made[1]->SetPositionXYZ(4.5f, 0.0f, 0.0f);
  // Salt and frame are chosen to avoid the periodic full search. That search could fill the freed
  // place with made[18] and hide the drop in the count.
  self->salt = 0;                   // salts carry over from earlier peds of the process
  CFrameTimer::m_frameCounter = 2;  // not the 16-frame slice of a salt-0 ped
  self->UpdateNearbyPeds(false);
  EXPECT_EQ(self->nearbyCount, kNearbyPedMax - 1);
  EXPECT_EQ(self->nearbyPeds[0].Get(), made[4]);
  EXPECT_EQ(self->nearbyPeds[1].Get(), made[1]);
  // A deleted ped's registered entry reads null and goes.
  delete made[5];
  // Without the erase, TearDown would delete the same ped twice. Indices from 5 upwards shift down
  // by one from here on.
  made.erase(made.begin() + 5);
  self->UpdateNearbyPeds(false);
  EXPECT_EQ(self->nearbyCount, kNearbyPedMax - 2);
}

// The reset time is 10 ms ahead, so the first step keeps both marks and the step 11 ms later
// clears the first one. Each reset also sets the next one 30 seconds ahead.
TEST_F(PedControlTest, HitMarksResetAfterThirtySecondsButTheSecondHitStays) {
  CPed* p = Make();
  p->hitResetTime = CFrameTimer::m_gameTimeMs + 10;
  p->SetPedFlag(kPedFlagHitByPlayerOnce, 1);
  p->SetPedFlag(kPedFlagHitByPlayerTwice, 1);
  p->ProcessControl();
  EXPECT_EQ(p->GetPedFlag(kPedFlagHitByPlayerOnce), 1);
  CFrameTimer::m_gameTimeMs += 11;
  p->ProcessControl();
  EXPECT_EQ(p->GetPedFlag(kPedFlagHitByPlayerOnce), 0);
  EXPECT_EQ(p->GetPedFlag(kPedFlagHitByPlayerTwice), 1);
  EXPECT_EQ(p->hitResetTime, CFrameTimer::m_gameTimeMs + 30000);
}

// The rate is per second. From 0.99 a rate of 1 adds 0.02 and would reach 1.01, so the value stops
// at 1; a rate of -60 takes off 1.2 and stops at 0. The rate returns to zero at either end, which
// ends the fade.
TEST_F(PedControlTest, FadeStopsAtItsEndsAndSkipNextControlSkipsOnce) {
  CPed* p = Make();
  p->fadeValue = 0.99f;
  p->fadeRate = 1.0f;
  p->ProcessControl();
  EXPECT_FLOAT_EQ(p->fadeValue, 1.0f);
  EXPECT_FLOAT_EQ(p->fadeRate, 0.0f);
  p->fadeRate = -60.0f;
  p->ProcessControl();
  EXPECT_FLOAT_EQ(p->fadeValue, 0.0f);
  EXPECT_FLOAT_EQ(p->fadeRate, 0.0f);

  p->skipNextControl = 1;
  // A marker value: finding it unchanged afterwards shows that the skipped step did not write a
  // new one.
  p->frameRandom = -1.0f;
  p->ProcessControl();
  EXPECT_EQ(p->skippedControl, 1);
  EXPECT_FLOAT_EQ(p->frameRandom, -1.0f);
  EXPECT_EQ(p->GetPedFlag(kPedFlagNavigateEveryFrame), 0);
}

// A ped on its board is heard every control step, even one that skips the rest of the step;
// a ped off it is not.
TEST_F(PedControlTest, APedOnItsBoardIsHeardEveryControlStep) {
  struct SkateEars : AudioService {
    std::vector<CEntity*> heard;
    void OnSkateFrame(CEntity* ped) override { heard.push_back(ped); }
  } ears;
  ScopedService<AudioService> guard{&ears};
  CPed* rider = Make();
  CPed* walker = Make(5.0f, 0.0f);
  ASSERT_TRUE(rider && walker);
  rider->SetPedFlag(kPedFlagOnSkateboard, 1);
  rider->ProcessControl();
  walker->ProcessControl();
  rider->skipNextControl = 1;
  rider->ProcessControl();
  EXPECT_EQ(ears.heard, (std::vector<CEntity*>{rider->AsEntity(), rider->AsEntity()}));
}

// A driver that is always ready, held by the test as well.
class HeldDriver : public BlendDriverBasic {
 public:
  // The extra reference keeps the driver alive after RemoveDriver; the test gives it back with
  // Release at its end.
  HeldDriver() { AddRef(); }
  // The argument is ignored, so nothing that calls this can make the driver unready.
  void SetReady(bool) override { BlendDriverBasic::SetReady(true); }
};

// The flag follows the drivers present when a step runs. It turns true on the first step with the
// ready driver, stays true through a skipped step although the driver is gone, and falls on the
// next full step.
TEST_F(PedControlTest, TheControlStepResetsTheMotionControllerFirst) {
  CPed* p = Make();
  ASSERT_NE(p->blendGroup, nullptr);
  auto* joint = new HeldDriver;
  p->blendGroup->AddDriver(joint, 1);
  EXPECT_FALSE(p->motion.motionDriven);
  p->ProcessControl();
  EXPECT_TRUE(p->motion.motionDriven);
  p->blendGroup->RemoveDriver(joint);
  // A skipped step leaves the controller as it was.
  p->skipNextControl = 1;
  p->ProcessControl();
  EXPECT_TRUE(p->motion.motionDriven);
  p->ProcessControl();
  EXPECT_FALSE(p->motion.motionDriven);
  joint->Release();
}

// Statistic 4 is the maximum and statistic 5 the rate, where 100 means one point a second. A rate
// of 50 therefore adds 0.5 * 0.02 = 0.01 in a step, while 149.999 + 0.02 passes the maximum and is
// cut to 150.
TEST_F(PedControlTest, HealthRegeneratesUpToTheMaximumHealth) {
  struct Case {
    const char* name;
    float maxHealth, health, rate;
    float want;
  } cases[] = {
      {"grows by rate percent a second", 150.0f, 50.0f, 50.0f, 50.0f + 0.5f * 0.02f},
      {"stops at the maximum", 150.0f, 149.999f, 100.0f, 150.0f},
      {"the dead stay dead", 150.0f, 0.0f, 100.0f, 0.0f},
      {"above the maximum is left", 100.0f, 120.0f, 100.0f, 120.0f},
  };
  for (const Case& c : cases) {
    CPed* p = Make();
    p->SetStat(4, static_cast<int32_t>(c.maxHealth));
    p->SetStat(5, static_cast<int32_t>(c.rate));
    p->facts.CurrentHealth = c.health;
    p->ProcessControl();
    EXPECT_FLOAT_EQ(p->facts.CurrentHealth, c.want) << c.name;
  }
}

// Each fake call records a number, so the vector shows both which steps ran and in what order.
// StepAIState writes 0.7 over the cleared speed, and lastMoveSpeed must pick that up, so it is
// taken after the AI has run.
TEST_F(PedControlTest, AIStepsRunInOrderAndNoAIUpdateHoldsThemBack) {
  struct OrderedAI : AIService {
    std::vector<int> order;
    void NavigatorRoute(CPed*) override { order.push_back(1); }
    void NavigatorSteer(CPed*) override { order.push_back(2); }
    void StepAIState(CPed* p) override {
      order.push_back(3);
      p->actionTree.MoveSpeed() = 0.7f;
    }
    void StepTargeting(CPed*) override { order.push_back(4); }
    float EnergyRate(CPed*) override { return -500.0f; }
  } ai;
  ScopedService<AIService> guard{&ai};
  std::vector<int>& order = ai.order;
  CPed* p = Make();
  p->actionTree.MoveSpeed() = 3.0f;  // cleared before the AI writes it
  p->ProcessControl();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(p->lastMoveSpeed, 0.7f);
  // A rate of -500 a second costs 10 in a 0.02 second step, so the energy started at 200.
  EXPECT_FLOAT_EQ(p->facts.SprintEnergy, 190.0f);
  order.clear();
  // With AI updates off, the navigator still runs because the flag asks for it every frame, but
  // the state step, targeting and the energy change are all held back.
  p->noAIUpdate = 1;
  p->SetPedFlag(kPedFlagNavigateEveryFrame, 1);
  p->ProcessControl();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FLOAT_EQ(p->facts.SprintEnergy, 190.0f);
}

}  // namespace
