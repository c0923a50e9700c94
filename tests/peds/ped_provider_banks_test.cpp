#include <gtest/gtest.h>

#include <cstring>

#include "acttree/action_tree_provider.h"
#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/action_tree_service.h"
#include "services/ped_service.h"
#include "tests/peds/hit_services.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

// A bank with one child, and a second bank that is not unloading.
class PedProviderBanksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    child.SetParent(&bank);
    otherChild.SetParent(&other);
    ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    NameTrees();
  }
  void TearDown() override {
    for (ActionController& c : ped->actionTree.controllers) c.CurrentNode = nullptr;
    delete ped;
    CPools::ShutDown();
  }
  void NameTrees() {
    PedActionTree& t = ped->actionTree;
    std::strcpy(t.treeName, "/Global/Unloading");
    std::strcpy(t.treeFile, "Act/Unloading.act");
    std::strcpy(t.overrideName, "/Global/Unloading/Over");
    std::strcpy(t.overrideFile, "Act/Unloading.act");
  }
  bool NamesKept() const {
    const PedActionTree& t = ped->actionTree;
    return t.treeName[0] && t.treeFile[0] && t.overrideName[0] && t.overrideFile[0];
  }
  bool NamesCleared() const {
    const PedActionTree& t = ped->actionTree;
    return !t.treeName[0] && !t.treeFile[0] && !t.overrideName[0] && !t.overrideFile[0];
  }

  ScopedProvider<PedService, PedProvider> peds_;
  NeutralHitServices neutral_;
  ActionNodeBank bank, child, other, otherChild;
  CPed* ped = nullptr;
};

struct UseCase {
  const char* name;
  int controller;  // plays a node on it; -1 none
  bool playsBank;  // the node is below the unloading bank (else below the other)
  int rooted;      // the context rooted in the unloading bank; -1 none
  bool dead;
  bool reset;
};

TEST_F(PedProviderBanksTest, PedsPlayingOrRootedInTheBankAreReset) {
  const UseCase cases[] = {
      {"MainPlaysAChild", 0, true, -1, false, true},
      {"SecondPlaysAChild", 1, true, -1, false, true},
      {"FacialPlaysAChild", 2, true, -1, false, true},
      {"DeadPlayingIsResetToo", 0, true, -1, true, true},
      {"OtherBankIsLeftAlone", 0, false, -1, false, false},
      {"RootedAlive", -1, false, 1, false, true},
      {"RootedDeadKeepsItsNames", -1, false, 0, true, false},
      {"NothingToDoWithIt", -1, false, -1, false, false},
  };
  for (const UseCase& c : cases) {
    PedActionTree& t = ped->actionTree;
    for (ActionContext& x : t.contexts) x.RootNode = nullptr;
    for (ActionController& x : t.controllers) x.CurrentNode = nullptr;
    NameTrees();
    ped->isDead = c.dead;
    if (c.controller >= 0)
      t.controllers[c.controller].CurrentNode = c.playsBank ? &child : &otherChild;
    if (c.rooted >= 0) t.contexts[c.rooted].RootNode = &bank;
    svc::Peds().ResetPedsUsingBank(&bank);
    EXPECT_EQ(NamesCleared(), c.reset) << c.name;
    EXPECT_EQ(NamesKept(), !c.reset) << c.name;
    for (const ActionContext& x : t.contexts) EXPECT_NE(x.RootNode, &bank) << c.name;
    if (c.reset && c.controller >= 0)
      EXPECT_EQ(t.controllers[c.controller].CurrentNode, nullptr) << c.name;
  }
  ped->isDead = 0;
}

// A dead ped's main bank that is unloading is not kept as its root or bank.
TEST_F(PedProviderBanksTest, ADeadPedLetsGoOfItsUnloadingRootAndKeepsTheRest) {
  PedActionTree& t = ped->actionTree;
  ped->isDead = 1;
  t.treeBank = &bank;
  t.overrideBank = &other;
  t.contexts[0].RootNode = &bank;
  t.contexts[1].RootNode = &other;
  svc::Peds().ResetPedsUsingBank(&bank);
  EXPECT_EQ(t.treeBank, nullptr);
  EXPECT_EQ(t.contexts[0].RootNode, nullptr);
  EXPECT_EQ(t.overrideBank, &other);
  EXPECT_EQ(t.contexts[1].RootNode, &other);
  svc::Peds().ResetPedsUsingBank(nullptr);  // no bank: nothing
  EXPECT_TRUE(NamesKept());
  ped->isDead = 0;
}

// The action trees' unloading reaches the peds: a script's branch unload lets its players go.
TEST_F(PedProviderBanksTest, TheActionTreesUnloadingResetsThePeds) {
  ScopedProvider<ActionTreeService, ActionTreeProvider> trees;
  ped->actionTree.controllers[1].CurrentNode = &child;
  svc::ActionTrees().ResetUsersOfBank(&other);
  EXPECT_TRUE(NamesKept());
  svc::ActionTrees().ResetUsersOfBank(&bank);
  EXPECT_TRUE(NamesCleared());
}

// A cleared social override's reference is named again for its default tree, by number.
TEST(SocialOverrideReloadTest, TheReferenceGetsItsDefaultFile) {
  ActionTreeProvider trees;
  struct Case {
    bool player;
    int32_t number;
    const char* file;  // null: the name is kept
  } cases[] = {{false, 0, "SocialAngryShove.act"},
               {false, 14, "SocialWave.act"},
               {false, 24, "SocialWantGift.act"},
               {true, 0, "PlayerApologize.act"},
               {true, 12, "PlayerGreet.act"},
               {false, 25, nullptr},
               {true, 13, nullptr},
               {false, -1, nullptr}};
  for (const Case& c : cases) {
    ActionNodeFileReference reference;
    reference.SetFileName("Script.act");
    trees.ReloadSocialOverride(c.player, c.number, &reference);
    EXPECT_STREQ(reference.FileName(), c.file ? c.file : "Script.act") << c.player << c.number;
  }
  ActionNodeBank notAReference;
  trees.ReloadSocialOverride(false, 0, &notAReference);  // another kind: nothing
  trees.ReloadSocialOverride(false, 0, nullptr);
}

}  // namespace
