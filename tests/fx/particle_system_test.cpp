/*
 * Runs particle systems from loaded effects and inspects the live instances. The usual path is
 * Load, then Create to attach the effect to a proxy and place it, then Steps to advance time, then
 * System to reach the particle list. A step is a thirtieth of a second, so a rate of 30 means one
 * particle a step. Where chance decides, the tests check ranges or quantities that chance cannot
 * alter. The movement and render infos are also called directly, without stepping the effect.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/fx/fx_fixture.h"

namespace {

using tools::FxInfo;
using tools::FxValue;

class ParticleSystemTest : public FxTest {
 protected:
  // Only attaches and places the effect; no time passes here, so callers must Steps before
  // expecting particles. Load has to come first, because the id refers to the loaded definitions.
  static void Create(TestProxy& proxy, EffectId id) {
    g_effectManager.CreateEffect(&id, &proxy, 0);
    proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
  }
};

TEST_F(ParticleSystemTest, RateSpreadsOverSteps) {
  ASSERT_TRUE(Load({Simple("Rate", 15.0f, 100.0f)}));
  TestProxy proxy;
  Create(proxy, 0);
  Steps(30);
  // 0.5 a step: about 15, the fractions decided by the draw.
  EXPECT_GE(System(proxy)->particleCount, 8);
  // The range is wide on both sides of 15 because the half particle of each step is settled by
  // chance.
  EXPECT_LE(System(proxy)->particleCount, 22);
}

TEST_F(ParticleSystemTest, ASystemStopsAt255Particles) {
  // 1200 a second is 40 a step, so the cap is met in the seventh step (240 after six) and the last
  // three must add nothing.
  ASSERT_TRUE(Load({Simple("Fast", 1200.0f, 100.0f)}));
  TestProxy proxy;
  Create(proxy, 0);
  Steps(10);
  EXPECT_EQ(System(proxy)->particleCount, 255);
  EXPECT_EQ(LiveParticleCount(), 255);
}

TEST_F(ParticleSystemTest, TheFirstUpdateCarriesTheBurstOnEveryPreStep) {
  tools::FxEffect e = Simple("Burst", 0.0f, 100.0f);
  e.systems[0].initialParticles = 10;
  // Two extra updates run before the regular first one, and each of the three brings the burst of
  // 10, which makes 30. With a rate of 0 the later steps add none.
  e.systems[0].updatesAtStart = 2;
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  Create(proxy, 0);
  Steps(1);
  EXPECT_EQ(System(proxy)->particleCount, 30);
  Steps(3);
  EXPECT_EQ(System(proxy)->particleCount, 30);
}

TEST_F(ParticleSystemTest, BatchesExpireAfterTheirTime) {
  tools::FxEffect e = Simple("Batches", 30.0f, 100.0f);
  e.systems[0].expiration = 0.0f;
  // Having a batch render list is what makes the particles expire in batches; the Keep effect
  // below has none.
  e.systems[0].batchRender = {
      FxInfo{"ColorSize", {FxValue::Const(1, 1, 1), FxValue::Const(1), FxValue::Const(1)}}};
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  Create(proxy, 0);
  for (int i = 0; i < 20; ++i) {
    Steps(1);
    // Each batch goes at the first info update after it was made: never
    // more than two steps of particles live.
    EXPECT_LE(System(proxy)->particleCount, 4) << i;
  }
  // Without batch lists particles stay until the system ends.
  ASSERT_TRUE(Load({Simple("Keep", 30.0f, 100.0f)}));
  TestProxy keep;
  Create(keep, 0);
  Steps(20);
  // One particle a step for 20 steps, with one short allowed.
  EXPECT_GE(System(keep)->particleCount, 19);
}

TEST_F(ParticleSystemTest, TheEmitterConeFollowsItsAngles) {
  // In each case the angle that results is a single value, so the angle from the axis is exact and
  // only the direction around it is left to chance. That is why the check compares cosines and not
  // components.
  const struct {
    const char* name;
    CVector target;
    float minAngle, maxAngle;
    CVector axis;
    float angle;
  } cases[] = {
      {"zero target is the x axis", CVector(), 0.0f, 0.0f, CVector(1, 0, 0), 0.0f},
      {"min above max is max", CVector(0, 0, 1), 60.0f, 30.0f, CVector(0, 0, 1), 30.0f},
      {"straight up", CVector(0, 0, 5), 0.0f, 0.0f, CVector(0, 0, 1), 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tools::FxEffect e = Simple("Cone", 90.0f, 100.0f);
    e.systems[0].target = FxValue::Const(c.target.x, c.target.y, c.target.z);
    e.systems[0].minAngle = FxValue::Const(c.minAngle);
    e.systems[0].maxAngle = FxValue::Const(c.maxAngle);
    ASSERT_TRUE(Load({e}));
    TestProxy proxy;
    Create(proxy, 0);
    // A rate of 90 gives three particles in this one step, so there is something to measure.
    Steps(1);
    ParticleSystemInstance* ps = System(proxy);
    ASSERT_GT(ps->particleCount, 0);
    for (Particle* p = ps->head; p; p = p->next) {
      const CVector& v = p->velocity;
      const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      EXPECT_NEAR(speed, 0.1f, 1e-5f);  // 3 units a second, per update
      const float cosine = (v.x * c.axis.x + v.y * c.axis.y + v.z * c.axis.z) / speed;
      EXPECT_NEAR(cosine, std::cos(c.angle * 3.1415927f / 180.0f), 1e-4f);
    }
  }
}

TEST_F(ParticleSystemTest, MovementInfosChangeVelocities) {
  tools::FxEffect e = Simple("Move", 0.0f, 100.0f);
  e.systems[0].initialParticles = 4;
  ASSERT_TRUE(Load({e}));
  // Three particles linked by hand and applied with a count of 2, so the third shows whether Apply
  // runs past its count.
  Particle particles[3];
  particles[0].next = &particles[1];
  particles[1].next = &particles[2];
  // Builds a movement info the way an effect does: it loads an effect with that one info and
  // creates the chain from the definition. Each call replaces the loaded effects, including the
  // one loaded at the top of the test.
  const auto info = [](const char* type, float value) {
    tools::FxEffect fx = Simple("Info", 0.0f, 100.0f);
    fx.systems[0].systemMovement = {FxInfo{type, {FxValue::Const(value)}}};
    EXPECT_TRUE(Load({fx}));
    const auto* ps = static_cast<const ParticleSystemDefinition*>(
        g_effectDefinitionManager.GetDefinition(0)->primitives);
    return MovementInfo::Create(ps->systemMovementInfos);
  };
  // Friction's value is the share of velocity kept: 1 changes nothing and 0 stops the particle.
  // Gravity acts on z alone, even from rest.
  const struct {
    const char* type;
    float value;
    CVector before, after;
  } cases[] = {
      {"Gravity", 1.0f, CVector(0, 0, 0), CVector(0, 0, -0.002224f)},
      {"Friction", 1.0f, CVector(1, 2, 3), CVector(1, 2, 3)},
      {"Friction", 0.0f, CVector(1, 2, 3), CVector(0, 0, 0)},
      {"Jitter", 0.5f, CVector(0, 0, 0), CVector(0, 0, 0)},  // at rest stays at rest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    MovementInfo* m = info(c.type, c.value);
    ASSERT_NE(m, nullptr);
    for (Particle& p : particles) p.velocity = c.before;
    // Apply returns the first particle it did not touch, which is where a following batch would
    // start.
    EXPECT_EQ(m->Apply(particles, 2, 0.0f), &particles[2]);
    EXPECT_NEAR(particles[1].velocity.z, c.after.z, 1e-7f);
    EXPECT_NEAR(particles[1].velocity.x, c.after.x, 1e-7f);
    EXPECT_FLOAT_EQ(particles[2].velocity.x, c.before.x);  // past the count
  }
  // Jitter turns a moving particle and keeps its speed.
  MovementInfo* jitter = info("Jitter", 0.8f);
  // A velocity of (3, 4, 0) has speed 5, an easy length to check after the turn.
  particles[0].velocity = CVector(3, 4, 0);
  jitter->Apply(particles, 1, 0.0f);
  const CVector& v = particles[0].velocity;
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5.0f, 1e-4f);
  EXPECT_NE(v.x, 3.0f);
}

TEST_F(ParticleSystemTest, RenderInfosComputeTheirOutputs) {
  tools::FxEffect e = Simple("Looks", 0.0f, 100.0f);
  e.systems[0].systemRender = {
      FxInfo{"ColorSize", {FxValue::Const(1, 1, 1), FxValue::Const(0.5f), FxValue::Const(2)}, 0.5f},
      FxInfo{"UV", {}, 1.0f, false, 1, 4}, FxInfo{"UV", {}, 1.0f, false, 1, 6},
      FxInfo{"Rotation", {FxValue::Const(15.0f)}}};
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  Create(proxy, 0);
  ParticleSystemInstance* ps = System(proxy);
  // The casts here and below rely on the infos being chained in the order of the effect's list:
  // colour, two UVs, rotation. Changing that list means changing the casts. No step has run, so
  // these are the values set at creation.
  auto* colour = static_cast<ColorAndSizeRenderInfo*>(ps->renderInfos);
  EXPECT_GE(colour->colour[0], 127);
  EXPECT_LE(colour->colour[0], 254);
  // The brightness is drawn at random between half and full, but one draw serves all channels, so
  // white may only turn grey.
  EXPECT_EQ(colour->colour[0], colour->colour[2]);
  EXPECT_EQ(colour->colour[3], 127);
  EXPECT_FLOAT_EQ(colour->size, 2.0f);
  auto* uv4 = static_cast<UVRenderInfo*>(colour->next);
  // Init showed frame 0 and advanced; these show 1, 2, 3, 0 on a 2 × 2 grid.
  const float wantU[] = {0.5f, 0.0f, 0.5f, 0.0f};
  for (float u : wantU) {
    uv4->Update(0.0f);
    EXPECT_FLOAT_EQ(uv4->uv[0][0], u);
  }
  // Four frames make a grid of two a side, while six need three a side and leave cells unused.
  // This info has had no Update yet, so its first one shows frame 1.
  auto* uv6 = static_cast<UVRenderInfo*>(uv4->next);
  uv6->Update(0.0f);  // frame 1 of a 3 × 3 grid
  EXPECT_NEAR(uv6->uv[0][0], 1.0f / 3.0f, 1e-6f);
  auto* rotation = static_cast<RotationRenderInfo*>(uv6->next);
  // Only the change is compared, so the starting angle does not matter: a value of 15 turns the
  // sprite by one degree an update.
  const float before = rotation->angle;
  rotation->Update(0.0f);
  EXPECT_NEAR((rotation->angle - before) * 180.0f / 3.1415927f, 1.0f, 0.01f);
}

TEST_F(ParticleSystemTest, ASourceEmitterStartsAtASiblingsParticles) {
  tools::FxEffect e = Simple("Source", 0.0f, 100.0f);
  e.systems[0].initialParticles = 5;
  e.systems[0].velocity = FxValue::Const(0.0f);
  tools::FxParticleSystem child;
  child.duration = 100.0f;
  child.rate = FxValue::Const(30.0f);
  child.useSource = true;
  child.sourceIndex = 0;
  e.systems.push_back(child);
  ASSERT_TRUE(Load({e}));
  TestProxy proxy;
  Create(proxy, 0);
  // Moved before the first step, so the burst is made at height 7 and, at rest, stays there.
  // Children at y 7 therefore started at the source's particles.
  proxy.SetPosition(CVector(0.0f, 7.0f, 2.0f));
  Steps(3);
  ParticleSystemInstance* source = System(proxy, 0);
  ParticleSystemInstance* children = System(proxy, 1);
  ASSERT_GT(children->particleCount, 0);
  for (Particle* p = children->head; p; p = p->next) EXPECT_FLOAT_EQ(p->position.y, 7.0f);
  // Serving as a source uses up none of the source's own particles.
  EXPECT_EQ(source->particleCount, 5);
}

}  // namespace
