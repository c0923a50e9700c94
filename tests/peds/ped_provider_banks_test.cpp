#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acttree/action_tree_provider.h"
#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/action_tree_service.h"
#include "services/ped_service.h"
#include "tests/peds/hit_services.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/streaming_kinds.h"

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

// Props among the banks: real controllers from the action trees, the animation groups they give
// back counted.
struct GroupReleases : AnimationService {
  std::vector<int32_t> released;
  void ReleaseAnimGroup(int32_t group) override { released.push_back(group); }
};

class PropBanksTest : public WorldTest {
 protected:
  static constexpr int32_t kSolid = 70, kContainer = 71, kOwnTree = 72;
  static constexpr int16_t kGroup = 22700;
  static constexpr int16_t kTree = 7;
  void SetUp() override {
    WorldTest::SetUp();
    ResetActTreeRefPoolState();
    child.SetParent(&bank);
    otherChild.SetParent(&other);
    for (int32_t m : {kSolid, kContainer, kOwnTree}) {
      CPAnimModelInfo* info = CModelInfo::AddPAnimModel(m, "bank_prop");
      ASSERT_NE(info, nullptr);
      info->animGroupId = kGroup;
      info->flagB = m == kContainer;
    }
    ownTree_.actionTreeFile = "Act/Props/Own.act";
    static_cast<CPAnimModelInfo*>(CModelInfo::GetModelInfo(kOwnTree))->propButes = &ownTree_;
  }
  void TearDown() override {
    for (CPropAnim* p : props_) {
      p->controller->CurrentNode = nullptr;
      delete p;
    }
    props_.clear();
    ResetActTreeRefPoolState();
    WorldTest::TearDown();
  }
  // A prop of the model on the unloading tree, holding one of its two references.
  CPropAnim* Add(int32_t model, ActionNode* playing) {
    auto* p = new CPropAnim(model, nullptr);
    EXPECT_NE(p, nullptr);
    EXPECT_NE(p->controller, nullptr);
    p->SetModelIndexNoCreate(model);
    p->controller->CurrentNode = playing;
    p->treeIndex = kTree;
    p->treeReferenceHeld = 1;
    p->lastHit.flagByte = 1;
    props_.push_back(p);
    return p;
  }
  static bool Reset(const CPropAnim* p) { return p->lastHit.flagByte == 0; }

  NeutralHitServices neutral_;
  ScopedProvider<ActionTreeService, ActionTreeProvider> trees_;
  ScopedProvider<PedService, PedProvider> peds_;
  GroupReleases groups_;
  ScopedService<AnimationService> groupsGuard_{&groups_};
  PropButes ownTree_;
  ActionNodeBank bank, child, other, otherChild;
  std::vector<CPropAnim*> props_;
};

// Unloading a branch: each prop playing it stops, forgets its hit and gives back its use of its
// animation group once, a reserved hiding container twice; the streamed tree keeps its count.
TEST_F(PropBanksTest, APropPlayingAnUnloadingBranchStopsAndGivesBackItsAnimationGroup) {
  ActTreeRefPoolSetUses(kTree, 2);
  CPropAnim* solid = Add(kSolid, &child);
  CPropAnim* container = Add(kContainer, &bank);
  container->usage.state = PropUsage::kReserved;
  CPropAnim* elsewhere = Add(kSolid, &otherChild);
  svc::ActionTrees().ResetUsersOfBank(&bank);
  EXPECT_TRUE(Reset(solid));
  EXPECT_TRUE(Reset(container));
  EXPECT_FALSE(Reset(elsewhere));
  EXPECT_EQ(solid->controller->CurrentNode, nullptr);
  EXPECT_EQ(container->controller->CurrentNode, nullptr);
  EXPECT_EQ(elsewhere->controller->CurrentNode, &otherChild);
  EXPECT_EQ(groups_.released, (std::vector<int32_t>{kGroup, kGroup, kGroup}));
  EXPECT_EQ(ActTreeRefPoolUses(kTree), 2);
  EXPECT_EQ(solid->treeIndex, kTree);
  svc::ActionTrees().ResetUsersOfBank(nullptr);
}

// A script's clean-up: a solid prop playing one of its branches drops its tree reference; a prop
// left on one of its streamed trees forgets the tree unless its model names a tree of its own.
TEST_F(PropBanksTest, AScriptsCleanUpLetsItsBranchesAndStreamedTreesGo) {
  struct Case {
    const char* name;
    int32_t model;
    bool playsBranch;
    bool listsTree;
    bool reset;
    int32_t uses;  // of the two, after the clean-up
    int16_t tree;
  } cases[] = {
      {"plays a branch", kSolid, true, false, true, 1, kTree},
      {"a hiding container plays a branch", kContainer, true, false, true, 2, kTree},
      {"on a listed tree", kSolid, false, true, true, 2, -1},
      {"on a listed tree it names itself", kOwnTree, false, true, false, 2, kTree},
      {"plays a branch on a listed tree", kSolid, true, true, true, 1, -1},
      {"nothing of the script's", kSolid, false, false, false, 2, kTree},
  };
  void* banks[] = {&other, &bank};
  const int32_t trees[] = {3, kTree, kTree};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActTreeRefPoolSetUses(kTree, 2);
    CPropAnim* p = Add(c.model, c.playsBranch ? &child : nullptr);
    svc::ActionTrees().ResetUsersOfScriptTrees(banks, 2, trees, c.listsTree ? 3 : 1);
    EXPECT_EQ(Reset(p), c.reset);
    EXPECT_EQ(ActTreeRefPoolUses(kTree), c.uses);
    EXPECT_EQ(p->treeIndex, c.tree);
    EXPECT_TRUE(groups_.released.empty()) << "the clean-up keeps the animation groups";
    props_.pop_back();
    p->controller->CurrentNode = nullptr;
    delete p;
  }
  svc::ActionTrees().ResetUsersOfScriptTrees(nullptr, 3, nullptr, 2);  // nothing listed
}

// The peds playing a script's branch are reset with its props.
TEST_F(PropBanksTest, AScriptsCleanUpResetsThePedsPlayingItsBranches) {
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  std::strcpy(ped->actionTree.treeName, "/Global/Unloading");
  ped->actionTree.controllers[0].CurrentNode = &child;
  void* banks[] = {&bank};
  svc::ActionTrees().ResetUsersOfScriptTrees(banks, 1, nullptr, 0);
  EXPECT_EQ(ped->actionTree.treeName[0], 0);
  for (ActionController& c : ped->actionTree.controllers) c.CurrentNode = nullptr;
  delete ped;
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
