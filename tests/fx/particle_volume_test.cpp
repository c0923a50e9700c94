/*
 * Checks the box in front of the camera that keeps weather-like particles close by. WrapIntoVolume
 * is tried alone on a table of local points. The fixture tests switch a volume on through the
 * proxy, once with partner systems and once without, then step the effect and look at where the
 * particles are. SetParticleVolume has to follow CreateEffect, as the volumes belong to the
 * systems of the running effect.
 */
#include "fx/particle_volume.h"

#include <gtest/gtest.h>

#include "tests/fx/fx_fixture.h"
#include "tests/support/case_names.h"

namespace {

struct WrapCase {
  const char* name;
  float x, z;
  float wantX, wantZ;
  bool side, far;
};

class VolumeWrapTest : public ::testing::TestWithParam<WrapCase> {};

// The box spans x from -10 to 10 and z from 0 to 20, so both periods are 20. More than one period
// may be taken off: 31 becomes -9 after two. Coming out behind the camera counts as a side
// crossing, and only passing the far end sets far.
TEST_P(VolumeWrapTest, APointLeavingTheBoxComesBackOnTheOtherSide) {
  const WrapCase& c = GetParam();
  CVector local(c.x, 3.0f, c.z);
  const VolumeWrap crossed = WrapIntoVolume(&local, 10.0f, 20.0f);
  EXPECT_FLOAT_EQ(local.x, c.wantX);
  EXPECT_FLOAT_EQ(local.z, c.wantZ);
  EXPECT_FLOAT_EQ(local.y, 3.0f);  // height never wraps
  EXPECT_EQ(crossed.side, c.side);
  EXPECT_EQ(crossed.far, c.far);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VolumeWrapTest,
    ::testing::Values(WrapCase{"Inside", 5.0f, 5.0f, 5.0f, 5.0f, false, false},
                      WrapCase{"PastTheRight", 10.5f, 5.0f, -9.5f, 5.0f, true, false},
                      WrapCase{"APeriodAndAHalfPast", 31.0f, 5.0f, -9.0f, 5.0f, true, false},
                      WrapCase{"PastTheLeft", -10.5f, 5.0f, 9.5f, 5.0f, true, false},
                      WrapCase{"BehindTheCamera", 0.0f, -1.0f, 0.0f, 19.0f, true, false},
                      WrapCase{"PastTheFarSide", 0.0f, 21.0f, 0.0f, 1.0f, false, true}),
    CaseName());

class ParticleVolumeTest : public FxTest {};

TEST_F(ParticleVolumeTest, PartnersMakeAPrimaryAndTwoSecondariesThatStartParked) {
  tools::FxEffect e = Simple("Rain", 30.0f, 100.0f);
  // Three identical systems, because a volume with two partners needs one primary and two
  // secondaries. The roles follow the order in the effect.
  e.systems.push_back(e.systems[0]);
  e.systems.push_back(e.systems[0]);
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  const EffectId id = 0;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
  proxy.SetParticleVolume(5.0f, 8.0f, 2);
  ParticleSystemInstance* first = System(proxy, 0);
  ParticleSystemInstance* second = System(proxy, 1);
  ParticleSystemInstance* third = System(proxy, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->volume, nullptr);
  EXPECT_EQ(first->volume->mode, 1);
  EXPECT_EQ(first->volume->partnerB, second);
  EXPECT_EQ(second->volume->mode, 2);
  EXPECT_EQ(second->volume->primary, first);
  EXPECT_EQ(third->volume->mode, 3);
  EXPECT_EQ(third->volume->primary, first);
  EXPECT_FLOAT_EQ(second->volume->halfWidth, 5.0f);
  EXPECT_FLOAT_EQ(second->volume->depth, 8.0f);
  Steps(10);
  ASSERT_NE(second->head, nullptr);
  // A secondary's particles wait at the parked height until used. Nothing uses them in these ten
  // steps, so all must be there, and FindParked returns the head.
  for (Particle* p = second->head; p; p = p->next) {
    EXPECT_EQ(p->position.z, kParkedHeight);
  }
  EXPECT_EQ(ParticleVolume::FindParked(second), second->head);
  // The volumes go back to their pool with the effect.
  const int32_t used = g_effectElementStore.UsedCount(17);
  EXPECT_EQ(used, 3);
  proxy.KillEffect();
  EXPECT_EQ(g_effectElementStore.UsedCount(17), 0);
}

TEST_F(ParticleVolumeTest, APlainVolumeKeepsParticlesNearTheCamera) {
  tools::FxEffect e = Simple("Snow", 30.0f, 100.0f);
  // Away from the camera along its view: past the far side at once.
  e.systems[0].target = tools::FxValue::Const(0.0f, 1.0f, 0.0f);
  e.systems[0].velocity = tools::FxValue::Const(30.0f);
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  const EffectId id = 0;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
  proxy.SetParticleVolume(5.0f, 8.0f, 0);
  // At 30 units a second a particle moves 1 unit a step, so the oldest would travel well beyond
  // the depth of 8 without wrapping.
  Steps(20);
  ParticleSystemInstance* system = System(proxy);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->volume->mode, 0);
  const ParticleVolumeFrame frame = ParticleVolumeFrame::FromCamera();
  for (Particle* p = system->head; p; p = p->next) {
    const CVector local = frame.ToLocal(p->position);
    // The small tolerance is for rounding in the change to camera space and back.
    EXPECT_LE(std::fabs(local.x), 5.0f + 1e-3f);
    EXPECT_GE(local.z, -1e-3f);
    EXPECT_LE(local.z, 8.0f + 1e-3f);
  }
}

}  // namespace
