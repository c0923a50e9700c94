// The slope slide's timer and push, and the water check.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "acttree/nodes/action_node.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "app/core/frame_timer.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/region/liquids.h"

namespace {

class PedGroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ResetLiquidState();
    ped = new CPed(-1, kPedCreatedAmbient);
    ground = new CPed(-1, kPedCreatedAmbient);
  }
  void TearDown() override {
    ped->motion.groundEntity = nullptr;
    delete ground;
    delete ped;
    CPools::ShutDown();
  }
  ScopedService<AIService> noAi_;
  PedProvider peds_;
  ScopedService<PedService> pedGuard_{&peds_};
  CPed* ped = nullptr;
  CPed* ground = nullptr;  // stands in for what the ped stands on
};

struct SlideCase {
  const char* what;
  float normalZ;
  bool onGround, slopeContact, sliding, board, still;
  float before, expected;
};

TEST_F(PedGroundTest, TheSlideTimerRunsOnSteepGroundAndFallsOffElsewhere) {
  const float dt = 0.02f;
  // A moving ped's timer is the ped's own; a still one's slide track adds dt
  // as well, up to the same 3 s.
  const SlideCase cases[] = {
      // Nothing ahead to stand on keeps the slide going, up to 3 s.
      {"steep and sliding", 0.6f, true, false, true, false, false, 1.0f, 1.0f + dt},
      {"steep, stops at 3", 0.6f, true, true, false, false, false, 2.99f, 3.0f},
      {"steep and still", 0.6f, true, false, true, false, true, 1.0f, 1.0f + 2.0f * dt},
      {"steep and still at 3", 0.6f, true, false, true, false, true, 3.0f, 3.0f},
      {"steep but not yet on the slope", 0.6f, true, false, false, false, false, 1.0f, 0.0f},
      {"steep in the air", 0.6f, false, false, true, false, false, 3.0f, 3.0f - 2.0f * dt},
      {"flat: 3 s drops by twice dt", 1.0f, true, false, true, false, false, 3.0f,
       3.0f - 2.0f * dt},
      {"flat, never below 0", 1.0f, true, false, false, false, false, 0.01f, 0.0f},
      {"on a board", 0.6f, true, false, true, true, false, 2.0f, 0.0f},
  };
  for (const SlideCase& c : cases) {
    ped->lastGroundNormal = CVector(0.0f, std::sqrt(1.0f - c.normalZ * c.normalZ), c.normalZ);
    ped->motion.groundEntity = c.onGround ? ground : nullptr;
    ped->slopeContact = c.slopeContact;
    ped->sliding = c.sliding;
    ped->SetPedFlag(kPedFlagBoardPhysics, c.board ? 1 : 0);
    ped->slideTime = c.before;
    ped->ownVelocity = c.still ? CVector() : CVector(0.0f, 0.01f, 0.0f);
    ped->UpdateSlopeSlide(dt);
    EXPECT_NEAR(ped->slideTime, c.expected, 1e-6f) << c.what;
  }
}

// While the timer runs the slide pushes the ped's own velocity downhill.
TEST_F(PedGroundTest, ARunningSlidePushesThePedDownhill) {
  ped->lastGroundNormal = CVector(0.0f, 0.6f, 0.8f);  // down towards +y
  ped->motion.groundEntity = ground;
  ped->sliding = 1;
  ped->slideTime = 1.0f;
  ped->ownVelocity = CVector(0.0f, 0.01f, 0.0f);
  ped->UpdateSlopeSlide(0.02f);
  EXPECT_GT(ped->ownVelocity.y, 0.01f);
  EXPECT_LT(ped->ownVelocity.z, 0.0f);
  EXPECT_NEAR(ped->ownVelocity.x, 0.0f, 1e-6f);
}

struct Area : WorldService {
  int32_t area = 0;
  int32_t CurrentArea() override { return area; }
};

TEST_F(PedGroundTest, BelowSeaLevelInTheMainWorldThePedIsInWater) {
  Area world;
  ScopedService<WorldService> worldGuard{&world};
  ped->facts.Faction = PedConditionFacts::kPlayerFaction;  // checked every frame
  ped->SetPositionXYZ(0.0f, 0.0f, -1.0f);
  ped->facts.CurrentHealth = 0.0f;
  ped->slideTime = 2.0f;
  ped->UpdateWater();
  EXPECT_EQ(ped->inWater, 1);
  EXPECT_FLOAT_EQ(ped->waterLevel, 0.0f);
  EXPECT_EQ(ped->waterType, 1);
  EXPECT_FLOAT_EQ(ped->facts.CurrentHealth, 1.0f);
  EXPECT_FLOAT_EQ(ped->slideTime, 0.0f);
  ped->SetPositionXYZ(0.0f, 0.0f, 1.0f);
  ped->UpdateWater();
  EXPECT_EQ(ped->inWater, 0);
  ped->SetPositionXYZ(0.0f, 0.0f, -1.0f);
  world.area = 3;  // inside: no water at all
  ped->UpdateWater();
  EXPECT_EQ(ped->inWater, 0);
}

struct Splashes : AudioService {
  int count = 0;
  void PlaySoundAt(const char* name, const CVector&) override {
    if (std::string(name) == "Jump_Splash") ++count;
  }
};

// One splash a jump into the water: the latch, shared by every ped, opens
// again only on a frame in the water without a jump.
TEST_F(PedGroundTest, AJumpIntoTheWaterSplashesOnce) {
  Area world;
  ScopedService<WorldService> worldGuard{&world};
  Splashes audio;
  ScopedService<AudioService> audioGuard{&audio};
  CPed::splashLatch = 0;
  ActionNodeBank jump;
  ActionNodeBank idle;
  jump.SetName(ComputeNameHash("Jump"));
  idle.SetName(ComputeNameHash("Idle"));
  ActionController& main = ped->actionTree.controllers[0];
  ped->facts.Faction = PedConditionFacts::kPlayerFaction;
  ped->SetPositionXYZ(0.0f, 0.0f, -1.0f);
  struct Frame {
    ActionNode* playing;
    int splashes;
  } frames[] = {{&jump, 1}, {&jump, 1}, {&idle, 1}, {&jump, 2}};
  for (const Frame& f : frames) {
    main.CurrentNode = f.playing;
    ped->UpdateWater();
    EXPECT_EQ(audio.count, f.splashes);
  }
  // Out of the water the latch stays as it was.
  ped->SetPositionXYZ(0.0f, 0.0f, 1.0f);
  main.CurrentNode = &idle;
  ped->UpdateWater();
  EXPECT_EQ(CPed::splashLatch, 1);
  main.CurrentNode = nullptr;
  CPed::splashLatch = 0;
}

// A ped checked every 16th frame keeps swimming on the frames between.
TEST_F(PedGroundTest, AnAmbientPedInWaterIsKeptAliveEveryFrame) {
  Area world;
  ScopedService<WorldService> worldGuard{&world};
  ped->inWater = 1;
  ped->SetPositionXYZ(0.0f, 0.0f, -1.0f);
  for (int frame = 0; frame < 16; ++frame) {
    ped->facts.CurrentHealth = 0.0f;
    ped->slideTime = 1.0f;
    ped->UpdateWater();
    EXPECT_FLOAT_EQ(ped->facts.CurrentHealth, 1.0f) << frame;
    EXPECT_FLOAT_EQ(ped->slideTime, 0.0f) << frame;
    ++CFrameTimer::m_frameCounter;
  }
}

}  // namespace
