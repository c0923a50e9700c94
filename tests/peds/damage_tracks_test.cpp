/*
 * Runs damage, fall, death, health bar and hit reaction tracks on a ped and checks its health and
 * action state. Parameters are written into a track's Image at offsetof positions before Start.
 * Damage either goes from a track straight to a ped's health, or waits in a field on the ped, such
 * as pendingFallDamage or damagePending, until a handling track pays it in its Start. Where End
 * must know how far the track got, the test sets the controller's Elapsed by hand.
 */
#include "acttree/controller/damage_tracks.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "acttree/controller/action_controller.h"
#include "peds/ped.h"
#include "peds/ped_collision.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

class DamageTrackTest : public ::testing::Test {
 protected:
  // Declared before the peds so that it is constructed before them and destroyed after them.
  ScopedProvider<PedService, PedProvider> peds_;
  CPed ped;
  CPed partner;

  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  ActionController& Controller() { return ped.actionTree.controllers[0]; }
  // The byte offset carries no type, so the caller must pick SetF or SetI to match the field.
  static void SetF(Track& t, uint32_t offset, float v) { t.Image().Set<float>(offset, v); }
  static void SetI(Track& t, uint32_t offset, int32_t v) { t.Image().Set<int32_t>(offset, v); }
};

TEST_F(DamageTrackTest, SpreadsDamageOverTheTrackAndPaysTheRestAtEnd) {
  DamageTrack t;
  EXPECT_EQ(t.Image().Size(), 48u);
  SetF(t, offsetof(DamageTrackImage, total), 10.0f);
  t.SetEndTime(1.0f);
  ASSERT_TRUE(t.Start(Context()));
  // A total of 10 over 1 second pays 2.5 per 0.25 step: 97.5, 95, 92.5. The fourth step reaches
  // the end time and pays nothing, leaving the last 2.5 to End.
  const float paid[] = {2.5f, 2.5f, 2.5f, 0.0f};
  float health = 100.0f;
  for (float p : paid) {
    EXPECT_TRUE(t.Update(0.25f));
    health -= p;
    EXPECT_NEAR(ped.GetHealth(), health, 1e-4f);
  }
  // Tells End that the full duration has run, which is when it pays the remainder.
  Controller().Elapsed = 1.0f;
  t.End();
  EXPECT_NEAR(ped.GetHealth(), 90.0f, 1e-4f);
}

TEST_F(DamageTrackTest, OpenEndPaysAtOnceAndCutOffPaysNoMore) {
  // With no end time set, the first Update pays the whole 30 and returns false, and End adds
  // nothing.
  DamageTrack open;
  SetF(open, offsetof(DamageTrackImage, total), 30.0f);
  open.Start(Context());
  EXPECT_FALSE(open.Update(0.1f));
  EXPECT_FLOAT_EQ(ped.GetHealth(), 70.0f);
  open.End();
  EXPECT_FLOAT_EQ(ped.GetHealth(), 70.0f);

  // Health starts at 70 here. Half the duration pays 5 of the 10, and End at 0.5 of 1.0 seconds
  // drops the rest, leaving 65.
  DamageTrack cut;
  SetF(cut, offsetof(DamageTrackImage, total), 10.0f);
  cut.SetEndTime(1.0f);
  cut.Start(Context());
  cut.Update(0.5f);
  Controller().Elapsed = 0.5f;
  cut.End();
  EXPECT_NEAR(ped.GetHealth(), 65.0f, 1e-4f);
}

TEST_F(DamageTrackTest, HitSphereAndPlayTimeMarkReachTheVictim) {
  DamageTrack t;
  SetF(t, offsetof(DamageTrackImage, total), 1.0f);
  SetF(t, offsetof(DamageTrackImage, playTimeMark), 0.4f);
  // The image value is one higher than what the ped receives: 3 arrives as 2.
  SetI(t, offsetof(DamageTrackImage, hitSphere), 3);
  t.Start(Context());
  EXPECT_FLOAT_EQ(ped.actionTree.actionState.playTimeMark, 0.4f);
  t.Update(0.1f);
  EXPECT_EQ(ped.actionTree.actionState.hitSphere, 2);
}

TEST_F(DamageTrackTest, TargetDamageHurtsTheGrapplePartnerOrEnds) {
  TargetDamageTrack t;
  // Four bytes more than DamageTrack's 48, with total still at the DamageTrackImage offset, so the
  // shared fields must keep their places.
  EXPECT_EQ(t.Image().Size(), 52u);
  SetF(t, offsetof(DamageTrackImage, total), 20.0f);
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.1f));  // no partner
  ped.SetGrappleTarget(&partner);
  // Has no end time either, so one Update takes all 20 from the partner and nothing from the
  // owner.
  TargetDamageTrack again;
  SetF(again, offsetof(DamageTrackImage, total), 20.0f);
  again.Start(Context());
  again.Update(0.1f);
  EXPECT_FLOAT_EQ(partner.GetHealth(), 80.0f);
  EXPECT_FLOAT_EQ(ped.GetHealth(), 100.0f);
  // Unlinks the peds before the fixture destroys them.
  ped.SetGrappleTarget(nullptr);
}

TEST_F(DamageTrackTest, FallIsMeasuredStoredAndPaidOnce) {
  struct Case {
    float maximum, stored;
  };
  // The ped drops from 10 to 2, so 8 units at 10 each make 80. A maximum of 50 caps that, while -1
  // means no cap.
  for (const Case c : {Case{50.0f, 50.0f}, Case{-1.0f, 80.0f}}) {
    ped.SetHealth(100.0f);
    ped.groundHeight = 10.0f;
    ped.SetPositionXYZ(0.0f, 0.0f, 10.0f);
    FallingDamageTrack fall;
    SetF(fall, offsetof(FallingDamageTrackImage, perHeight), 10.0f);
    SetF(fall, offsetof(FallingDamageTrackImage, maxDamage), c.maximum);
    fall.Start(Context());
    ped.SetPositionXYZ(0.0f, 0.0f, 2.0f);
    // End only stores the amount; health changes when the handling track starts, which also clears
    // the amount and the attacker.
    fall.End();
    EXPECT_FLOAT_EQ(ped.pendingFallDamage, c.stored);
    FallingDamageHandleTrack pay;
    pay.Start(Context());
    EXPECT_FLOAT_EQ(ped.GetHealth(), 100.0f - c.stored);
    EXPECT_FLOAT_EQ(ped.pendingFallDamage, 0.0f);
    EXPECT_EQ(ped.pendingFallAttacker, nullptr);
  }
  // A fall marked harmless pays nothing and still clears.
  ped.SetHealth(100.0f);
  ped.pendingFallDamage = 30.0f;
  // The flag covers a single payment: the 30 is dropped and the flag returns to 0, so a later fall
  // hurts again.
  ped.SetPedFlag(kPedFlagNoDamageNextFall, 1);
  FallingDamageHandleTrack pay;
  pay.Start(Context());
  EXPECT_FLOAT_EQ(ped.GetHealth(), 100.0f);
  EXPECT_FLOAT_EQ(ped.pendingFallDamage, 0.0f);
  EXPECT_EQ(ped.GetPedFlag(kPedFlagNoDamageNextFall), 0);
}

TEST_F(DamageTrackTest, HandleDamagePaysTheHitRecordAndDeathKills) {
  ped.actionTree.actionState.damagePending = 12.0f;
  ped.actionTree.actionState.Attacker = partner.AsEntity();
  HandleDamageTrack handle;
  // Scales the pending 12 to 6, which leaves 94.
  SetF(handle, offsetof(HandleDamageTrackImage, multiplier), 0.5f);
  handle.Start(Context());
  EXPECT_FLOAT_EQ(ped.GetHealth(), 94.0f);
  EXPECT_EQ(ped.lastAttacker.Get(), nullptr);  // the payment does not record the attacker
  DeathTrack death;
  EXPECT_TRUE(death.KeepAlive());
  // Start alone marks the ped dead, even with 94 health left.
  death.Start(Context());
  EXPECT_EQ(ped.isDead, 1);
}

TEST_F(DamageTrackTest, HealthBarBlendFollowsTheModes) {
  struct Case {
    int32_t mode;
    float startBlend, endBlend;
    float startValue, startRate, endRate;
    bool runs;
  };
  // Rates are the inverse of the blend times: 0.5 gives 2 and 0.25 gives 4. A blend of -1 jumps to
  // full value with rate 0. In mode 1 Update returns false and End leaves the start rate alone.
  const Case cases[] = {{0, -1.0f, -1.0f, 1.0f, 0.0f, 0.0f, true},
                        {0, 0.5f, 0.25f, 0.0f, 2.0f, 4.0f, true},
                        {1, 0.5f, 0.25f, 0.0f, 2.0f, 2.0f, false}};
  for (const Case& c : cases) {
    // Neither preset matches an expected result, so the checks prove that the track wrote both
    // fields.
    ped.fadeValue = 0.5f;
    ped.fadeRate = 9.0f;
    usePelvisForHealthMeterTrack t;
    SetF(t, offsetof(UsePelvisForHealthMeterTrackImage, startBlend), c.startBlend);
    SetF(t, offsetof(UsePelvisForHealthMeterTrackImage, endBlend), c.endBlend);
    SetI(t, offsetof(UsePelvisForHealthMeterTrackImage, mode), c.mode);
    t.Start(Context());
    EXPECT_FLOAT_EQ(ped.fadeValue, c.startValue) << c.mode;
    EXPECT_FLOAT_EQ(ped.fadeRate, c.startRate) << c.mode;
    EXPECT_EQ(t.Update(0.1f), c.runs);
    t.End();
    EXPECT_FLOAT_EQ(ped.fadeRate, c.endRate) << c.mode;
  }
}

TEST_F(DamageTrackTest, HitReactHitsTheOwnerAndSetsThePush) {
  HitReactTrack t;
  EXPECT_EQ(t.Image().Size(), 64u);
  EXPECT_TRUE(t.KeepAlive());
  SetF(t, offsetof(HitReactTrackImage, damage), 15.0f);
  SetF(t, offsetof(HitReactTrackImage, pushDistance), 1.5f);
  SetF(t, offsetof(HitReactTrackImage, pushTime), 0.3f);
  SetI(t, offsetof(HitReactTrackImage, direction), 1);
  ASSERT_TRUE(t.Start(Context()));
  // A reference, so the checks after Update see the new values.
  const PedActionState& s = ped.actionTree.actionState;
  EXPECT_EQ(s.flagByte, 1);
  EXPECT_FLOAT_EQ(s.damagePending, 15.0f);
  EXPECT_FLOAT_EQ(s.HitTime, -0.95f);
  EXPECT_FLOAT_EQ(s.hitValueA, 1.5f);
  EXPECT_FLOAT_EQ(s.hitValueB, 0.3f);
  // Pushed along the ped's backward vector (facing +y).
  EXPECT_FLOAT_EQ(s.HitSourcePosition()[1], -1.0f);
  EXPECT_TRUE(t.Update(0.1f));
  // Update sets the time to zero; adding the 0.1 step to -0.95 would give -0.85.
  EXPECT_FLOAT_EQ(s.HitTime, 0.0f);
  // The 15 is still only pending; this track does not take it from health.
  EXPECT_FLOAT_EQ(ped.GetHealth(), 100.0f);
}

}  // namespace
