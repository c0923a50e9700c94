#include <gtest/gtest.h>

#include <vector>

#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"

namespace {

struct StatLog : GameplayService {
  std::vector<int32_t> stats;
  void IncrementStat(int32_t stat, float) override { stats.push_back(stat); }
};

struct KillCase {
  const char* name;
  int32_t weapon;  // model index the weapon's variable is given
  bool second;
  bool victimIsDog;
  int32_t stat;  // -1: nothing counted
};

class KillByWeaponTest : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override {
    CPools::Initialise();
    InitModelIndices();
    MI_WBalloon = 10;
    MI_w_fountain = 11;
    MI_potato = 12;
    MI_newsroll = 13;
    MI_Banana = 14;
    MI_Dog_Pitbull2 = 20;
  }
  void TearDown() override {
    InitModelIndices();
    CPools::ShutDown();
  }
  StatLog log;
  ScopedService<GameplayService> guard{&log};
  ScopedService<AIService> noAi;
  ScopedService<PedService> noPeds;
};

TEST_P(KillByWeaponTest, TheWeaponPicksTheStatistic) {
  const KillCase& c = GetParam();
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  if (c.victimIsDog) ped->modelIndex = MI_Dog_Pitbull2;
  ped->CountKillByWeapon(c.weapon, c.second);
  if (c.stat < 0) {
    EXPECT_TRUE(log.stats.empty());
  } else {
    ASSERT_EQ(log.stats.size(), 1u);
    EXPECT_EQ(log.stats[0], c.stat);
  }
  ped->modelIndex = -1;
  delete ped;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KillByWeaponTest,
    ::testing::Values(KillCase{"BalloonFirstEvent", 10, false, false, 71},
                      KillCase{"BalloonSecondEventNothing", 10, true, false, -1},
                      KillCase{"FountainSecondEvent", 11, true, false, 83},
                      KillCase{"FountainFirstEventNothing", 11, false, false, -1},
                      KillCase{"PotatoWithoutTheCannon", 12, false, false, -1},
                      KillCase{"NewspaperOnAPed", 13, false, false, 169},
                      KillCase{"NewspaperOnADog", 13, false, true, 170},
                      KillCase{"BananaLikeApple", 14, false, false, 128},
                      KillCase{"UnlistedModel", 99, false, false, -1},
                      KillCase{"NoWeapon", -1, false, false, -1}),
    CaseName());

}  // namespace
