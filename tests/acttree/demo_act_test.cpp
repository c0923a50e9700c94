// The demo world's action-tree archive loads at start-up as the game run
// loads it.
#include <gtest/gtest.h>

#include "acttree/action_tree_services.h"
#include "acttree/nodes/action_context.h"
#include "acttree/registered_kinds.h"
#include "acttree/nodes/compressed_tree.h"
#include "tests/support/temp_data_root.h"
#include "peds/ped_services.h"
#include "tools/lib/demo_act_trees.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/streaming_kinds.h"
#include "peds/ped_provider.h"
#include "tests/support/scoped_service.h"

namespace {
// Builds the demo archive in a temporary data root, starts the action trees from it and looks up
// nodes and data records by path. The archive must exist before StartActionTrees, and the records
// can be loaded only once the trees stand. Trees, ped state and streaming handlers are global, so
// the fixture's teardown resets them between tests.
class DemoActTest : public TempDataRootTest {
 protected:
  void TearDown() override {
    ResetPedState();
    ShutdownActionTrees();
    ResetStreamedKindHandlers();
    TempDataRootTest::TearDown();
  }
  ScopedProvider<PedService, PedProvider> pedService_;
};
}  // namespace

TEST_F(DemoActTest, PreloadBuildsTheDemoTrees) {
  ASSERT_TRUE(BuildDemoActArchive(root_));
  // The counter runs on across loads, so only the difference belongs to this one.
  const uint64_t before = ActionNodesBuilt();
  StartActionTrees();
  // Pins the size of the whole demo tree, so adding or removing a node in the demo builder means
  // changing this number. The paths below are only a sample.
  EXPECT_EQ(ActionNodesBuilt() - before, 120u);
  // The paths include equal names under different parents, such as SimpleLoco below Player and
  // below SimpleLoco.act, so a lookup has to follow every element. Each missing path is reported
  // by name without stopping the loop.
  for (const char* path : {"/Global/GlobalsBank/Globals/Weapons/Info/slingshot",
                           "/Global/GlobalsBank/Globals/Weapons/Info/demo_ball",
                           "/Global/GlobalsBank/Globals/Weapons/Info/demo_sling",
                           "/Global/GlobalsBank/Globals/Weapons/Projectiles/Ball",
                           "/Global/GlobalsBank/Globals/Cinematic/Shots/TwoShot",
                           "/Global/GlobalsBank/Globals/Cinematic/ShotGroups/Conv",
                           "/Global/GlobalsBank/Globals/Fighting/demo_ped",
                           "/Global/GlobalsBank/Globals/Punishment/SwingInClass",
                           "/Global/GlobalsBank/Globals/SpineControl/demo_ped",
                           "/Global/GlobalsBank/Globals/Items/demo_coin",
                           "/Global/GlobalsBank/Globals/Props/Info/demo_bin",
                           "/Global/GlobalsBank/Globals/Props/Info/pxTagSML",
                           "/Global/Player/Default_KEY/Locomotion/Walk",
                           "/Global/AI/Offense/Fight",
                           "/Global/AI/Offense/Fight/FightMoves/Strike",
                           "/Global/AI/Spectate/CheerFight",
                           "/Global/AI/Move",
                           "/Global/AI/Path",
                           "/Global/AI/POI",
                           "/Global/AI/Wander",
                           "/Global/Player/SimpleLoco/Crouch",
                           "/Global/Player/Ambient/Wander",
                           "/Global/SimpleLoco.act/SimpleLoco/Run",
                           "/Global/HitTree/Base/HitTreeBase/Hit",
                           "/Global/Camera/CameraActions/Slot13"})
    EXPECT_NE(FindActionNode(path, nullptr), nullptr) << path;
  ActionNode* walk = FindActionNode("/Global/Player/Default_KEY/Locomotion/Walk", nullptr);
  // The cast is unchecked and relies on Walk's first track being a SequenceTrack. CreateTrack
  // hands over a new object, which is deleted below.
  auto* track = static_cast<SequenceTrack*>(walk->CreateTrack(0));
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->KeepAlive());
  EXPECT_EQ(track->EndTime(), 1.0f);
  // The path is kept as relative text: from Walk, ".." is Locomotion, so this names Walk's sibling
  // Idle.
  EXPECT_STREQ(track->PathText(), "../Idle");
  delete track;
  ActionContext context;
  // Selection goes down through Default_KEY and stops at the Locomotion node, neither going on to
  // Walk nor taking another child of Player such as Ambient.
  EXPECT_EQ(FindActionNode("/Global/Player", nullptr)->SelectPlayable(&context),
            FindActionNode("/Global/Player/Default_KEY/Locomotion", nullptr));
}

// The demo's GlobalsBank tree gives the default sets and the slingshot's
// pellet.
TEST_F(DemoActTest, GlobalButesComeFromTheDemoTree) {
  ASSERT_TRUE(BuildDemoActArchive(root_));
  StartActionTrees();
  // Reads its records from the loaded trees, so it has to follow StartActionTrees.
  LoadGlobalButes();
  ASSERT_NE(GetDefaultObjectButes(), nullptr);
  ASSERT_NE(GetDefaultButes(ButesType::ProjectileButes), nullptr);
  // The keys start below /Global/GlobalsBank/Globals; that prefix is not part of a record's path.
  const HashID path[] = {ComputeNameHash("Weapons"), ComputeNameHash("Info"),
                         ComputeNameHash("slingshot")};
  // The cast is sound only because the second argument asks for the same kind of record; the two
  // must be changed together.
  auto* slingshot =
      static_cast<ObjectButes*>(FindButes(HashIDPath(3, path), ComputeNameHash("ObjectButes")));
  ASSERT_NE(slingshot, nullptr);
  // Resolve comes before the projectile record is asked for.
  slingshot->Resolve();
  ASSERT_NE(slingshot->GetProjectileButes(), nullptr);
  // Without this check a fallback to the default pellet would pass unnoticed; the slingshot must
  // have a record of its own.
  EXPECT_NE(slingshot->GetProjectileButes(), GetDefaultButes(ButesType::ProjectileButes));
  EXPECT_EQ(slingshot->GetProjectileButes()->Image().Get<float>(24), 0.1f);
  // The bin's prop record: its hit points, type, tree, node and class, read field by field.
  const HashID bin[] = {ComputeNameHash("Props"), ComputeNameHash("Info"),
                        ComputeNameHash("demo_bin")};
  // This lookup takes the bare key array and its length, so the 3 must match the number of keys in
  // bin.
  const auto* prop =
      static_cast<const PropButes*>(FindButesForModels(bin, 3, ComputeNameHash("PropButes")));
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->hitPoints, 100);
  EXPECT_EQ(prop->propType, 1);
  EXPECT_STREQ(prop->actionTreeFile, "/Act/Props/DemoBin.act");
  EXPECT_STREQ(prop->actionNode, "/Global/DemoBin/Idle");
  EXPECT_EQ(prop->classKey, ComputeNameHash("BIN"));
  EXPECT_EQ(prop->pickupList, nullptr);
  // The school day: four periods and a three-day week.
  const HashID periods[] = {ComputeNameHash("TimeCycle"), ComputeNameHash("TimePeriods")};
  EXPECT_EQ(CountButesGroups(HashIDPath(2, periods)), 4);
  // Fetches a period by its index in the group; its Type is expected to equal that index, 3.
  const auto* tired = static_cast<const TimePeriodButes*>(
      FindButesInGroup(HashIDPath(2, periods), 3, ComputeNameHash("TimePeriodButes")));
  ASSERT_NE(tired, nullptr);
  EXPECT_STREQ(tired->Name(), "PER_TIRED");
  EXPECT_EQ(tired->Type(), 3);
  const auto* week = static_cast<const TimeCycleButes*>(GetDefaultButes(ButesType::TimeCycleButes));
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(week->DaysInCycle(), 3);
  // Comes last because prop, tired and week point at records of the state being reset.
  ResetButesState();
}
