/*
 * Drives effects through their proxies and reads the outcome from the shared manager. SetUp loads
 * two effects, so id 0 is the endless one with a fade distance and id 1 the finite one. A test
 * binds a proxy with Create, then looks at the handle: it holds an instance while the effect runs
 * and a dormant record while it sleeps. Kills, transfers and proxy destruction are checked by the
 * handles left in the manager and by the proxies' callback counts.
 */
#include <gtest/gtest.h>

#include "tests/fx/fx_fixture.h"

namespace {

class EffectProxyTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    tools::FxEffect endless = Simple("Endless", 10.0f, 500000.0f);
    // The camera stands at the origin, so effects 5 or 6 units away run, while those moved to 80
    // or 90 lie past this distance and fall asleep.
    endless.fadeDistance = 50.0f;
    ASSERT_TRUE(Load({endless, Simple("Finite", 10.0f, 100.0f)}));
  }
  static void Create(EffectProxySetLocation& proxy, EffectId id) {
    g_effectManager.CreateEffect(&id, &proxy, 0);
    // The position comes after the binding, because an idle proxy has no effect to move.
    proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
  }
  static CVector Column(const EffectPlacement& p, int c) {
    // The second index picks the column; column 1 is the axis that SetDirection turns along the
    // given direction.
    return CVector(p.rotation[0][c], p.rotation[1][c], p.rotation[2][c]);
  }
};

TEST_F(EffectProxyTest, PositionResetsARunningOrientationButNotASleepingOne) {
  TestProxy proxy;
  Create(proxy, 0);
  proxy.SetDirection(CVector(1.0f, 0.0f, 0.0f));
  EXPECT_NEAR(Column(Running(proxy)->placement, 1).x, 1.0f, 1e-5f);
  // On a running effect a new position replaces the whole placement, so a caller that wants both
  // must set the direction last.
  proxy.SetPosition(CVector(0.0f, 6.0f, 0.0f));
  EXPECT_NEAR(Column(Running(proxy)->placement, 1).y, 1.0f, 1e-5f);  // identity again

  proxy.SetDirection(CVector(1.0f, 0.0f, 0.0f));
  proxy.SetPosition(CVector(0.0f, 90.0f, 0.0f));  // asleep
  ASSERT_NE(proxy.GetHandle()->dormant, nullptr);
  // With no instance left, the direction goes into the dormant record, and the next move changes
  // only the translation there.
  proxy.SetDirection(CVector(0.0f, 0.0f, 1.0f));
  proxy.SetPosition(CVector(0.0f, 91.0f, 0.0f));
  EffectPlacement stored;
  proxy.GetHandle()->dormant->LoadPlacement(&stored);
  EXPECT_NEAR(Column(stored, 1).z, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(stored.translation.y, 91.0f);
}

TEST_F(EffectProxyTest, DirectionAlongZTakesTheYAxisAsReference) {
  EffectPlacement t;
  // The length of 2 must drop out: column 1 ends with z = 1, not 2.
  OrientTransformAlong(t, CVector(0.0f, 0.0f, 2.0f));
  EXPECT_NEAR(Column(t, 1).z, 1.0f, 1e-6f);
  // direction z × reference y = -x; then -x × z = y: still a rotation.
  EXPECT_NEAR(Column(t, 0).x, -1.0f, 1e-6f);
  EXPECT_NEAR(Column(t, 2).y, 1.0f, 1e-6f);
  // Along the y axis the identity stays the identity.
  EffectPlacement identity;
  OrientTransformAlong(identity, CVector(0.0f, 3.0f, 0.0f));
  EXPECT_NEAR(Column(identity, 0).x, 1.0f, 1e-6f);
  EXPECT_NEAR(Column(identity, 2).z, 1.0f, 1e-6f);
}

TEST_F(EffectProxyTest, ParticleLevelsAreStoredInTheirBits) {
  TestProxy proxy;
  Create(proxy, 1);
  ParticleSystemInstance* ps = System(proxy);
  proxy.SetParticleParam2(1.0f);
  // A level from 0 to 1 is scaled to 15 and loses its fraction, so 0.5 gives 7.5 and is kept as 7,
  // and 0.2 gives 3. The size level has a wider range, up to 63.
  EXPECT_EQ(ps->RateLevel(), 15);
  proxy.SetParticleParam2(0.5f);
  EXPECT_EQ(ps->RateLevel(), 7);
  proxy.SetParticleParam1(0.2f);
  EXPECT_EQ(ps->SpeedLevelBits(), 3);
  proxy.SetParticleParam3(1.0f);
  EXPECT_EQ(ps->sizeLevel, 63);
  const uint8_t red[4] = {255, 0, 0, 128};
  proxy.SetParticleColour(red);
  EXPECT_EQ(ps->colour[3], 128);
  EXPECT_TRUE(Running(proxy)->Has(kInstanceKeepAwake));
  proxy.SetHidden(1);
  EXPECT_EQ(ps->HideMode(), 1);
}

TEST_F(EffectProxyTest, SlowKillOfASleepingEffectRemovesItAtOnce) {
  TestProxy proxy;
  Create(proxy, 0);
  proxy.SetPosition(CVector(0.0f, 80.0f, 0.0f));
  ASSERT_NE(proxy.GetHandle(), nullptr);
  ASSERT_NE(proxy.GetHandle()->dormant, nullptr);
  // A sleeping effect has nothing to fade, so the three seconds are not waited for: the handle is
  // gone before any step.
  proxy.SlowKill(3.0f);
  EXPECT_EQ(proxy.GetHandle(), nullptr);
  EXPECT_EQ(proxy.unbound, 1);
  EXPECT_EQ(g_effectManager.HandleCount(), 0);
}

// A proxy whose effect's end kills another proxy's effect and gives it a
// new one, all inside the update pass.
class KillingProxy : public TestProxy {
 public:
  TestProxy* victim = nullptr;
  void OnUnbound() override {
    TestProxy::OnUnbound();
    // The kill must come first, so that the victim's proxy is free to take the new effect.
    victim->KillEffect();
    const EffectId finite = 1;
    g_effectManager.CreateEffect(&finite, victim, 0);
  }
};

TEST_F(EffectProxyTest, KillDuringTheUpdateWaitsAndLeavesALaterEffectBound) {
  // This load replaces the effects from SetUp, so id 0 now lasts 0.05 seconds. Three steps of 34
  // ms make 102 ms, enough to end it.
  ASSERT_TRUE(Load({Simple("Short", 0.0f, 0.05f), Simple("Finite", 10.0f, 100.0f)}));
  TestProxy victim;
  KillingProxy killer;
  killer.victim = &victim;
  Create(victim, 1);
  EffectHandle* first = victim.GetHandle();
  Create(killer, 0);
  Steps(3);  // the short effect ends inside the pass
  ASSERT_EQ(killer.unbound, 1);
  EffectHandle* second = victim.GetHandle();
  ASSERT_NE(second, nullptr);
  // A different address shows that the killed handle was not reused while the pass was still
  // walking the list.
  EXPECT_NE(second, first);
  Steps(2);  // the first is removed; the second keeps its proxy
  EXPECT_EQ(victim.GetHandle(), second);
  EXPECT_EQ(g_effectManager.HandleCount(), 1);
  // The effect made inside the pass is in the manager's list and steps.
  ASSERT_EQ(g_effectManager.Handles(), second);
  EXPECT_EQ(second->next, nullptr);
}

TEST_F(EffectProxyTest, TransferAndDetachMoveOwnership) {
  TestProxy from, to;
  Create(from, 1);
  EffectHandle* handle = from.GetHandle();
  g_effectManager.TransferProxy(&from, &to);
  EXPECT_EQ(from.GetHandle(), nullptr);
  EXPECT_EQ(to.GetHandle(), handle);
  EXPECT_EQ(to.bound, 1);
  {
    TestProxy gone;
    g_effectManager.TransferProxy(&to, &gone);
  }  // destroyed bound: the effect runs on unowned
  // The destroyed proxy must clear the owner, or the running effect would later call back into
  // dead memory.
  EXPECT_EQ(handle->owner, nullptr);
  EXPECT_EQ(g_effectManager.HandleCount(), 1);
}

TEST_F(EffectProxyTest, AnIdleProxyDoesNothing) {
  TestProxy idle;
  idle.SetPosition(CVector(1.0f, 2.0f, 3.0f));
  idle.SetParticleParam2(0.5f);
  idle.SlowKill(1.0f);
  idle.KillEffect();
  EXPECT_EQ(idle.GetHandle(), nullptr);
  EXPECT_EQ(idle.unbound, 0);
}

}  // namespace
