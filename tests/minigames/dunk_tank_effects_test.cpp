// While a dunk tank lives, a thrown baseball's hit shows sweat instead of
// its own effects; they come back when the stall goes.
#include <gtest/gtest.h>

#include <string>

#include "acttree/nodes/butes_tree.h"
#include "minigames/fairground/dunk_tank.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/minigame_provider.h"
#include "services/effect_service.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/scoped_service.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {

// Stands in for the effect lookup and knows a single name, so an id of 77 on the projectile can
// only have come from asking for HitSweat.
struct SweatEffects : EffectService {
  uint16_t EffectDefinitionId(const char* name) override {
    return std::string(name) == "HitSweat" ? 77 : 0xFFFF;
  }
};

class DunkTankEffectsTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    CModelInfo::Initialise();
    InstallMinigameMakers();
  }
  // The minigame goes first because destroying the tank writes the saved effects back into butes
  // that ResetButesTree then drops.
  void TearDown() override {
    DestroyCurrentMinigame(false);
    ResetButesTree();
    CModelInfo::ShutDown();
    ActTreeTest::TearDown();
  }
};

TEST_F(DunkTankEffectsTest, TheBaseballHitShowsSweatWhileTheStallLives) {
  ActTreeWriter w;
  const int ball = w.AddTemplate("ProjectileButes", {});
  // The text "Ball" matches the leaf under Weapons and Projectiles; that name ties the item to its
  // projectile butes once Resolve has run.
  const int item = w.AddTemplate("ObjectButes", {ActPatch::Text(80, "Ball")});
  w.SetRoot(
      ActNodeSpec::Bank("GlobalsBank")
          .Add(
              ActNodeSpec::Playable("Globals")
                  .Add(ActNodeSpec::Bank("Weapons").Add(
                      ActNodeSpec::Bank("Projectiles").Add(ActNodeSpec::Leaf("Ball").Plays(ball))))
                  .Add(ActNodeSpec::Bank("Items").Add(ActNodeSpec::Leaf("baseball").Plays(item)))));
  ASSERT_NE(Load(w.Build()), nullptr);
  BuildGlobalButes();
  HashIDPath path;
  path.count = 2;
  path.inlineKeys[0] = ComputeNameHash("Items");
  path.inlineKeys[1] = ComputeNameHash("baseball");
  auto* set = static_cast<ObjectButes*>(FindButes(path, ComputeNameHash("ObjectButes")));
  ASSERT_NE(set, nullptr);
  // Model, weapon range and butes are wired by hand before the tank exists, giving it a way from
  // the baseball model to the projectile.
  CModelInfo::AddWeaponModel(300, "baseball");
  CModelInfo::ms_weaponRange.Include(300);
  CModelInfo::GetModelInfo(300)->objectButes = set;
  set->Resolve();
  ProjectileButes* projectile = set->GetProjectileButes();
  ASSERT_NE(projectile, nullptr);
  projectile->Resolve();
  // 5 and 6 differ from each other and from 77 and 0xFFFF, so swapped slots or a missed restore
  // would show.
  projectile->SetEffectId(0, 5);
  projectile->SetEffectId(1, 6);

  SweatEffects effects;
  // The service must be in place before creation: the effects are already swapped when
  // CreateMinigameOfKind returns, without a start.
  ScopedService<EffectService> guard(&effects);
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameDunkTank));
  const CarnivalDunkTank* tank = CurrentDunkTank();
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(tank->savedHitEffect1, 5);
  EXPECT_EQ(tank->savedHitEffect2, 6);
  // Slot 0 is blanked and only slot 1 carries the sweat, so one hit shows it once.
  EXPECT_EQ(projectile->EffectId(0), 0xFFFF);
  EXPECT_EQ(projectile->EffectId(1), 77);
  DestroyCurrentMinigame(false);
  EXPECT_EQ(projectile->EffectId(0), 5);
  EXPECT_EQ(projectile->EffectId(1), 6);
}

}  // namespace
