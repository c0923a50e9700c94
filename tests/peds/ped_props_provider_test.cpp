// The peds' answers about the props they handle: what a ped grabs and targets as the prop of
// its action context, which users a prop stops when it goes or drops its tree, the player's
// used prop and the feet-sync socket keys.
#include <gtest/gtest.h>

#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/points_of_interest.h"
#include "world/entities/prop_anim.h"
#include "world/models/panim_model_info.h"

namespace {

// Sets up two peds and two props that the tests link by hand. The peds' provider is also installed
// as the ped service, so free functions and direct calls on it get their answers from the same
// object.
class PedPropsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(20, 0.5f);
    a = new CPed(20, 0);
    b = new CPed(20, 0);
    a->actionTree.Bind(a);
    b->actionTree.Bind(b);
    prop = new CPropAnim(-1, nullptr);
    other = new CPropAnim(-1, nullptr);
  }
  void TearDown() override {
    // Links are cut before anything is deleted, because a test may end with a ped still using a
    // prop, as the first one does.
    a->propInUse = nullptr;
    b->propInUse = nullptr;
    delete a;
    delete b;
    delete prop;
    delete other;
    WorldTest::TearDown();
  }
  PedProvider peds;
  ScopedService<PedService> pedGuard{&peds};
  CPed* a = nullptr;
  CPed* b = nullptr;
  CPropAnim* prop = nullptr;
  CPropAnim* other = nullptr;
};

}  // namespace

TEST_F(PedPropsTest, AContextsPropIsTheUsedPropThenTheTargetedOneThenItsOwn) {
  // Builds the sources up from the weakest to the strongest: the context's object, then the held
  // target, then the used prop. Each later one must win while the earlier ones are still set.
  ActionContext context;
  context.Ped = a;
  context.Object = other;
  EXPECT_EQ(GetActionContextPropAnim(&context), other) << "the context's own object";
  a->heldTarget.Set(prop);
  EXPECT_EQ(peds.PedTargetEntity(a), prop);
  EXPECT_EQ(GetActionContextPropAnim(&context), prop) << "the target, a prop-anim";
  // A target that is not a prop-anim is skipped, not treated as a failure, so the answer falls
  // back to the context's object.
  a->heldTarget.Set(b);
  EXPECT_EQ(GetActionContextPropAnim(&context), other) << "a targeted ped is no prop";
  a->propInUse = other;
  a->heldTarget.Set(prop);
  EXPECT_EQ(GetActionContextPropAnim(&context), other) << "the used prop comes first";
  a->heldTarget.Set(nullptr);
}

TEST_F(PedPropsTest, AGrappledPartnerIsTheGrabbedEntityAndTheSyncEntity) {
  EXPECT_EQ(peds.PedGrabbedEntity(a), nullptr);
  a->SetGrappleTarget(b);
  ASSERT_EQ(a->GetGrapplePartner(), b);
  EXPECT_EQ(peds.PedGrabbedEntity(a), b);
  // The prop is passed in as well, but the grapple partner takes precedence over it.
  EXPECT_EQ(CPropAnim::GetSyncEntity(a, prop), b) << "a sync track follows the partner";
  // Ends the grapple while both peds still exist; TearDown deletes them one after the other.
  a->DetachAll();
}

// Which of a prop's users stop: by the prop itself, or by its tree.
TEST_F(PedPropsTest, APropStopsItsOwnUsersOrEveryUserOfItsTree) {
  ActionNodeBank top, elsewhere;
  top.SetName(ComputeNameHash("PropTop"));
  elsewhere.SetName(ComputeNameHash("Elsewhere"));
  prop->bank = &top;
  // With onlyMine, a ped stops just when the prop in its hands is this very prop. Without it, a
  // ped also stops when its prop shares the tree index, or when it plays a node of the prop's
  // bank.
  const struct {
    const char* name;
    bool onlyMine;
    bool usesProp;
    bool usesSameTree;
    ActionNode* playing;
    bool stops;
  } rows[] = {
      {"its own user, only mine", true, true, false, &elsewhere, true},
      {"a user of the same tree, only mine", true, false, true, &elsewhere, false},
      {"a user of the same tree, all", false, false, true, &elsewhere, true},
      {"playing the prop's tree top, all", false, false, false, &top, true},
      {"playing the prop's tree top, only mine", true, false, false, &top, false},
      {"playing elsewhere, all", false, false, false, &elsewhere, false},
  };
  for (const auto& r : rows) {
    prop->treeIndex = 3;
    // Equal indices of 3 make the two props share a tree; 4 against 3 keeps them apart.
    other->treeIndex = r.usesSameTree ? 3 : 4;
    a->propInUse = r.usesProp ? prop : (r.usesSameTree ? other : nullptr);
    a->trees->controllers[0].CurrentNode = r.playing;
    // The second ped uses no prop and plays an unrelated node, so it must come through each row
    // untouched.
    b->trees->controllers[0].CurrentNode = &elsewhere;
    peds.StopPedUsers(prop, r.onlyMine);
    EXPECT_EQ(a->trees->controllers[0].CurrentNode == nullptr, r.stops) << r.name;
    EXPECT_EQ(b->trees->controllers[0].CurrentNode, &elsewhere) << r.name << ": a bystander";
    // The nodes are locals of this test, so neither ped may still point at one when TearDown
    // deletes it.
    a->trees->controllers[0].CurrentNode = nullptr;
    b->trees->controllers[0].CurrentNode = nullptr;
  }
  prop->bank = nullptr;
}

TEST_F(PedPropsTest, FeetSyncKeysAreTheFiveSocketNamesAndNothingPast) {
  // Run before the keys are read, so the check does not depend on another test having set the prop
  // data up.
  CPAnimModelInfo::InitPropButes();
  const char* names[] = {"FeetSync", "FeetSyncTop", "FeetSyncBottom", "FeetSyncLeft",
                         "FeetSyncRight"};
  ASSERT_EQ(peds.FeetSyncSocketCount(), 5);
  for (int32_t i = 0; i < 5; ++i)
    EXPECT_EQ(peds.FeetSyncSocketKey(i), ComputeNameHash(names[i])) << names[i];
  // Valid indices are 0 to 4. One step past either end gives 0, not a read outside the table.
  EXPECT_EQ(peds.FeetSyncSocketKey(-1), 0u);
  EXPECT_EQ(peds.FeetSyncSocketKey(5), 0u);
}

TEST_F(PedPropsTest, ClearingAPedsPOIDropsOnlyItsLink) {
  // The point lives on the stack, so clearing may drop the link but must not delete the point.
  CStaticPOI poi;
  ASSERT_TRUE(SetPedPOI(a, &poi));
  peds.ClearPedPOI(a);
  EXPECT_EQ(GetPedPOI(a), nullptr);
  // Clearing a ped that has no point, or a null ped, is allowed and changes nothing.
  peds.ClearPedPOI(a);
  peds.ClearPedPOI(nullptr);
  EXPECT_EQ(GetPedPOI(a), nullptr);
}

TEST_F(PedPropsTest, ThePlayersUsedPropAndTheModelItHoldsOnlyForAPropAnim) {
  SetInterimPlayerExists(false);
  int32_t model = -1;
  EXPECT_EQ(peds.PlayerUsedProp(), nullptr);
  EXPECT_FALSE(peds.PlayerHoldsPropModel(model));
  SetInterimPlayerExists(true);
  CPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(peds.PlayerHoldsPropModel(model)) << "uses nothing";
  prop->modelIndex = 321;
  player->propInUse = prop;
  EXPECT_EQ(peds.PlayerUsedProp(), prop);
  ASSERT_TRUE(peds.PlayerHoldsPropModel(model));
  EXPECT_EQ(model, 321);
  // The used entity may be something other than a prop. PlayerUsedProp returns it as it is, while
  // PlayerHoldsPropModel insists on a prop-anim.
  player->propInUse = b;
  // Put back to -1 so that the last check can show a failed call leaves the caller's value alone.
  model = -1;
  EXPECT_EQ(peds.PlayerUsedProp(), b);
  EXPECT_FALSE(peds.PlayerHoldsPropModel(model)) << "a used entity that is no prop-anim";
  EXPECT_EQ(model, -1);
  player->propInUse = nullptr;
  SetInterimPlayerExists(false);
}
