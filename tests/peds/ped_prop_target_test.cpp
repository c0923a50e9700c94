// The prop target on a real player among real prop-anims in the sectors: the
// use angle, the nearer prop, a prop behind, a prop that is not usable, an
// empty search, the selection among what was seen, the board's stance and the
// bus stop, the prompt and the look camera, and a prop that goes.
#include "peds/ped_prop_target.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "gameplay/player_items.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/action_tree_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/story_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/object.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {

// One direction to test against a forward of +y, with the answer expected for it; mirrored asks
// for the angle to be taken from the back.
struct AngleCase {
  const char* name;
  CVector direction;
  bool mirrored;
  bool within;
};

class UseAngle : public ::testing::TestWithParam<AngleCase> {};

// The two near cases bracket the limit: (0.857, 0.515) lies 59 degrees off forward and (0.875,
// 0.485) lies 61. Directions need not be unit length, and one with no length at all counts as
// within.
TEST_P(UseAngle, IsAtMostSixtyDegreesFromForward) {
  const AngleCase& c = GetParam();
  EXPECT_EQ(IsWithinUseAngle(c.direction, CVector(0.0f, 1.0f, 0.0f), 60.0f, c.mirrored), c.within);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, UseAngle,
    ::testing::Values(AngleCase{"Ahead", {0.0f, 2.0f, 0.0f}, false, true},
                      AngleCase{"FiftyNine", {0.857f, 0.515f, 0.0f}, false, true},
                      AngleCase{"SixtyOne", {0.875f, 0.485f, 0.0f}, false, false},
                      AngleCase{"Behind", {0.0f, -1.0f, 0.0f}, false, false},
                      AngleCase{"BehindMirrored", {0.0f, -1.0f, 0.0f}, true, true},
                      AngleCase{"AheadMirrored", {0.0f, 1.0f, 0.0f}, true, false},
                      AngleCase{"NoLength", {0.0f, 0.0f, 0.0f}, false, true}),
    [](const ::testing::TestParamInfo<AngleCase>& info) { return std::string(info.param.name); });

// Props that play "NotUseable" are the ones the test names.
struct PropTrees : ActionTreeService {
  std::vector<const CPropAnim*> notUseable;
  bool PropIsPlaying(const CPropAnim* prop, const char* name) override {
    // Other animation names are answered with false, so this double affects a prop solely through
    // its usability.
    if (std::strcmp(name, "NotUseable") != 0) return false;
    for (const CPropAnim* p : notUseable)
      if (p == prop) return true;
    return false;
  }
};

struct Prompts : HudService {
  std::vector<std::string> shown;
  // A null key is stored as an empty string, because building a std::string from a null pointer is
  // undefined.
  void ShowPromptText(const char* key) override { shown.emplace_back(key ? key : ""); }
};

// Reports no running mission unless a test sets the flag.
struct Missions : StoryService {
  bool running = false;
  bool AnyMissionActive() override { return running; }
};

// Model slots for the tests. Tests that add models or ask for a different one must keep clear of
// these two; the flowers use 80 to 83 and the model mismatch uses 71.
constexpr int32_t kPropModel = 70;
constexpr int32_t kPedModel = 20;

// Puts a player at the origin of a small world, facing +y, and lets each test stand props around
// it. The doubles for action trees, prompts and missions are members, so a test can change their
// answers between two searches.
class PropTargetTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kPedModel, 0.5f);
    CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kPropModel, "usable_prop");
    ASSERT_NE(info, nullptr);
    auto* col = new CColModel;
    col->SetBoundingBox(CVector(-0.5f, -0.5f, 0.0f), CVector(0.5f, 0.5f, 2.0f));
    col->boundingSphere.Set(1.0f, CVector(0.0f, 0.0f, 1.0f));
    // The same box and sphere are entered a second time in the test table, keyed by the collision
    // model's address. Both copies must agree, so change them together.
    TestColModel& t = TestColModels()[col];
    t.bounds.boxMin = CVector(-0.5f, -0.5f, 0.0f);
    t.bounds.boxMax = CVector(0.5f, 0.5f, 2.0f);
    t.bounds.sphereCentre = CVector(0.0f, 0.0f, 1.0f);
    t.bounds.sphereRadius = 1.0f;
    info->SetColModel(col, true);
    player = new CPlayerPed;
    ASSERT_NE(player, nullptr);
    // Registers the ped as the spawned player. TearDown clears this before it deletes the player,
    // so the pointer does not outlive the ped.
    PedServices().spawnedPlayer = player;
    player->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  }
  void TearDown() override {
    for (CPropAnim* p : props) {
      // The controller is really the address of an int, so it is taken off before the prop is
      // deleted and nothing can treat it as a live controller.
      p->controller = nullptr;
      CWorld::Remove(p);
      delete p;
    }
    props.clear();
    PedServices().spawnedPlayer = nullptr;
    delete player;
    WorldTest::TearDown();
  }
  // A usable prop standing at (x, y).
  CPropAnim* AddProp(float x, float y) {
    auto* p = new CPropAnim(kPropModel, nullptr);
    p->SetModelIndexNoCreate(kPropModel);
    p->SetPositionXYZ(x, y, 0.0f);
    // Any controller will do: the search only asks that the prop has one.
    p->controller = reinterpret_cast<ActionController*>(&controllerTag_);
    // The prop joins the world after its model, position and controller are set, so a search meets
    // it complete.
    CWorld::Add(p);
    props.push_back(p);
    return p;
  }
  // A range of 0 does not mean an empty search: a prop 1.0 ahead is found with it, and one 4.0
  // ahead is not.
  bool Search(float range = 0.0f) { return player->UpdatePropTarget(range, 0.0f, false, false); }

  // Lends its address as a non-null controller; its value is not used.
  int controllerTag_ = 0;
  CPlayerPed* player = nullptr;
  std::vector<CPropAnim*> props;
  PropTrees trees_;
  // Each guard is declared after the double it points to. Members are destroyed in reverse order,
  // so the guard goes first.
  ScopedService<ActionTreeService> treesGuard_{&trees_};
  Prompts prompts_;
  ScopedService<HudService> hudGuard_{&prompts_};
  Missions missions_;
  ScopedService<StoryService> storyGuard_{&missions_};
};

TEST_F(PropTargetTest, TheNearerPropInFrontWins) {
  AddProp(0.0f, 1.4f);
  CPropAnim* nearer = AddProp(0.3f, 0.8f);
  ASSERT_TRUE(Search());
  EXPECT_EQ(player->propTarget.Get(), nearer);
  EXPECT_EQ(player->propTargetSocket, -1) << "no use node";
  // The square root of 0.3 squared plus 0.8 squared is 0.854, against 1.4 for the other prop. The
  // nearer one wins although it stands about 21 degrees off to the side.
  EXPECT_NEAR(player->propTargeting.distance, 0.854f, 1e-3f);
}

// Both props are about 1.0 away, where a prop straight ahead is taken, so it is their angle that
// rules them out.
TEST_F(PropTargetTest, APropBehindIsNotTargetedEvenInRange) {
  AddProp(0.0f, -1.0f);
  AddProp(1.0f, 0.2f);  // 79 degrees off
  EXPECT_FALSE(Search());
  EXPECT_EQ(player->propTarget.Get(), nullptr);
}

TEST_F(PropTargetTest, AFarPropIsRememberedAndSelectedWithinTheDistance) {
  CPropAnim* far = AddProp(0.0f, 4.0f);
  // The search fails for want of range, yet it still records the prop as a candidate. The
  // selections below work on that record without searching again.
  EXPECT_FALSE(Search());
  ASSERT_EQ(player->propTargeting.candidateCount, 1);
  EXPECT_EQ(player->propTargeting.candidates[0].entity.Get(), far);
  EXPECT_FALSE(player->SelectTargetProp(0, 0.0f, -1, true)) << "no distance: the target only";
  // The prop is 4.0 away, so 3.0 falls short and 5.0 reaches it. A name of 0 and a model of -1
  // leave those two filters open.
  EXPECT_FALSE(player->SelectTargetProp(0, 3.0f, -1, true));
  EXPECT_FALSE(player->SelectTargetProp(0, 5.0f, 71, true)) << "another model";
  EXPECT_FALSE(player->SelectTargetProp(ComputeNameHash("LOCKER"), 5.0f, -1, true));
  ASSERT_TRUE(player->SelectTargetProp(0, 5.0f, kPropModel, true));
  EXPECT_EQ(player->propTargeting.selected.Get(), far);
}

TEST_F(PropTargetTest, APropThatTurnsUnusableIsDroppedAtTheNextSearch) {
  CPropAnim* prop = AddProp(0.0f, 1.0f);
  ASSERT_TRUE(Search());
  EXPECT_EQ(player->propTarget.Get(), prop);
  trees_.notUseable.push_back(prop);
  // The prop has not moved, so the changed animation answer alone must clear the target left by
  // the first search.
  EXPECT_FALSE(Search());
  EXPECT_EQ(player->propTarget.Get(), nullptr);
}

// A prop given to a ped is left to it: other AI peds pass it over unless a mission made them;
// the player takes it whoever owns it.
TEST_F(PropTargetTest, AnOwnedPropIsLeftToItsOwnerButForMissionPedsAndThePlayer) {
  CPed* owner = new CPed(kPedModel, kPedCreatedAmbient);
  ASSERT_NE(owner, nullptr);
  CPropAnim* prop = AddProp(0.0f, 1.0f);
  const struct {
    const char* name;
    bool owned;
    uint8_t searcherMadeBy;  // 0: the player
    bool searcherOwns;
    bool targeted;
  } cases[] = {{"no owner, a civilian", false, kPedCreatedAmbient, false, true},
               {"another's, a civilian", true, kPedCreatedAmbient, false, false},
               {"its own", true, kPedCreatedAmbient, true, true},
               {"another's, a mission's ped", true, kPedCreatedMission, false, true},
               {"another's, the player", true, 0, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPed* searcher = player;
    // Stays null in the player's row, where the delete at the end of the loop then does nothing.
    CPed* civilian = nullptr;
    if (c.searcherMadeBy != 0) {
      civilian = new CPed(kPedModel, c.searcherMadeBy);
      ASSERT_NE(civilian, nullptr);
      civilian->SetPositionXYZ(0.0f, 0.0f, 0.0f);
      searcher = civilian;
    }
    // Picks one of three owners: nobody, the searcher itself, or the unrelated ped made at the
    // top.
    SetPropOwner(prop, c.owned ? (c.searcherOwns ? searcher : owner) : nullptr);
    EXPECT_EQ(searcher->UpdatePropTarget(0.0f, 0.0f, false, false), c.targeted);
    EXPECT_EQ(searcher->propTarget.Get(), c.targeted ? prop : nullptr);
    // Takes the prop back before the civilian goes, since in the row where it owns the prop the
    // two are linked.
    SetPropOwner(prop, nullptr);
    delete civilian;
  }
  SetPropOwner(prop, owner);
  // Here the owner is deleted while it still holds the prop, and its deletion must clear the link,
  // or the prop would keep a dangling owner.
  delete owner;
  EXPECT_EQ(prop->owner, nullptr) << "an owner gone leaves the prop to anyone";
}

TEST_F(PropTargetTest, WithNothingInRangeThePlayersTargetIsCleared) {
  CPropAnim* prop = AddProp(0.0f, 1.0f);
  ASSERT_TRUE(Search());
  // Taken out of the world but not deleted, so the reference stays valid and the search itself has
  // to clear it.
  CWorld::Remove(prop);
  EXPECT_FALSE(Search());
  EXPECT_EQ(player->propTarget.Get(), nullptr);
  // Put back because TearDown removes each listed prop from the world again.
  CWorld::Add(prop);
}

TEST_F(PropTargetTest, APropInUseStopsTheSearchAndTheForcedTargetIsTaken) {
  CPropAnim* used = AddProp(0.0f, 1.0f);
  CPropAnim* forced = AddProp(0.0f, 30.0f);
  PedProvider provider;
  provider.PedTakesProp(player->AsEntity(), used);
  EXPECT_EQ(provider.PedUsedProp(player), used);
  // The used prop stands 1.0 ahead and would be found, but a player who is using a prop does not
  // search at all.
  EXPECT_FALSE(Search());
  EXPECT_EQ(player->propTarget.Get(), nullptr) << "nothing searched";
  provider.ForgetProp(used);
  EXPECT_EQ(provider.PedUsedProp(player), nullptr);
  // Forcing takes both the reference and the switch. The forced prop is 30.0 away with another at
  // 1.0 in front of it, so neither range nor nearness is consulted, and the distance is reported
  // as 0 instead of being measured.
  player->propTargeting.forced.Set(forced);
  player->propTargeting.forcedOn = 1;
  ASSERT_TRUE(Search());
  EXPECT_EQ(player->propTarget.Get(), forced);
  EXPECT_EQ(player->propTargeting.distance, 0.0f);
}

TEST_F(PropTargetTest, ThePlayerIsPromptedForATargetedProp) {
  // The count of shown prompts is kept outside the fixture, so it is reset on entry for the check
  // of exactly one, and again on exit for later tests.
  ResetPropUsePrompts();
  player->UpdatePropPrompt();
  EXPECT_TRUE(prompts_.shown.empty()) << "no target";
  AddProp(0.0f, 1.0f);
  ASSERT_TRUE(Search());
  player->UpdatePropPrompt();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0], "USE_PROP");
  EXPECT_EQ(PropUsePromptsShown(), 1u);
  // Without control, no second prompt is added and the one already offered is withdrawn, which
  // leaves the prompt pointer null.
  player->controlEnabled = 0;
  player->UpdatePropPrompt();
  EXPECT_EQ(prompts_.shown.size(), 1u) << "the player's controls are off";
  EXPECT_EQ(player->propTargeting.prompt, nullptr);
  ResetPropUsePrompts();
}

// Flowers at the player's feet offer themselves while the player has room for another bunch of
// the gift (the first flowers' attribute set sets the most) and the bunch's model is in.
TEST_F(PropTargetTest, FlowersAtThePlayersFeetOfferThemselvesWhileTheGiftHasRoom) {
  struct Bunch : WeaponService {
    bool loaded = true;
    std::vector<int32_t> asked;
    // Logs each model asked for and answers with the loaded flag, so a case can play a model that
    // has not arrived yet.
    bool RequestWeaponModels(int32_t model, int32_t) override {
      asked.push_back(model);
      return loaded;
    }
  } bunch;
  ScopedService<WeaponService> weaponsGuard{&bunch};
  constexpr int32_t kFlowersA = 80, kFlowersB = 81, kPlant = 82, kBunch = 83, kGift = 100;
  // The model indices are globals shared with other tests, so the old values are kept and written
  // back at the end.
  const int32_t saved[] = {MI_DPE_FlowersA, MI_DPE_FlowersB, MI_flowerbund, MI_FlowerGift};
  MI_DPE_FlowersA = kFlowersA;
  MI_DPE_FlowersB = kFlowersB;
  MI_flowerbund = kBunch;
  MI_FlowerGift = kGift;
  CPlayerItems::SetItemRange(kGift, kGift + 9);
  ObjectButes butes[3];
  for (int32_t i = 0; i < 3; ++i) {
    AddSphereModel(kFlowersA + i, 0.3f);
    // The model infos point into a local array. The pointers must be cleared before the test
    // returns, or they would dangle.
    CModelInfo::GetModelInfo(kFlowersA + i)->objectButes = &butes[i];
    butes[i].Image().Set<int32_t>(52, 10);
  }
  // The limit is 3 in the first set and 10 in the others. The second flowers are refused with 3
  // held, which can happen only if the first set's limit is read for both.
  butes[0].Image().Set<int32_t>(52, 3);  // what the first flowers allow, for both
  struct Case {
    const char* name;
    int32_t model;
    bool canPickUp;
    int32_t held;
    bool loaded;
    CVector at;
    bool prompt;
  } cases[] = {
      {"the first flowers", kFlowersA, true, 0, true, {0.5f, 0.5f, 0.0f}, true},
      {"the second flowers", kFlowersB, true, 2, true, {0.0f, 1.0f, 0.0f}, true},
      {"above the feet", kFlowersA, true, 0, true, {0.0f, 0.5f, 3.0f}, true},
      {"another plant", kPlant, true, 0, true, {0.0f, 0.5f, 0.0f}, false},
      {"not to be picked up", kFlowersA, false, 0, true, {0.0f, 0.5f, 0.0f}, false},
      {"the gift full", kFlowersA, true, 3, true, {0.0f, 0.5f, 0.0f}, false},
      {"the second's gift full at the first's most",
       kFlowersB,
       true,
       3,
       true,
       {0.0f, 0.5f, 0.0f},
       false},
      {"the bunch not in yet", kFlowersA, true, 0, false, {0.0f, 0.5f, 0.0f}, false},
      {"a step away", kFlowersA, true, 0, true, {0.8f, 0.8f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts_.shown.clear();
    bunch.loaded = c.loaded;
    bunch.asked.clear();
    for (ObjectButes& b : butes) b.Image().Set<uint8_t>(36, c.canPickUp ? 1 : 0);
    CPlayerItems::SetCount(kGift, static_cast<uint32_t>(c.held));
    auto* flowers = new CObject;
    ASSERT_NE(flowers, nullptr);
    flowers->SetModelIndexNoCreate(c.model);
    // Reach is judged on the flat distance. Offsets of (0.5, 0.5), or 0.71, and (0, 1.0) are
    // offered, (0.8, 0.8), or 1.13, is not, and a height of 3.0 makes no difference.
    flowers->SetPositionXYZ(c.at.x, c.at.y, c.at.z);
    // Set directly, without a search, so UpdatePropPrompt alone decides whether the flowers are
    // offered.
    player->propTarget.Set(flowers);
    player->UpdatePropPrompt();
    if (c.prompt) {
      ASSERT_EQ(prompts_.shown.size(), 1u);
      EXPECT_EQ(prompts_.shown[0], "USE_PICKFLOWERS");
    } else {
      EXPECT_TRUE(prompts_.shown.empty());
      EXPECT_EQ(player->propTargeting.prompt, nullptr);
    }
    // The wanted list is cleared for each case, so this also checks that one update asks for the
    // bunch just once.
    if (!c.loaded) EXPECT_EQ(bunch.asked, std::vector<int32_t>{kBunch}) << "asked for it";
    // The target is let go before the flowers are deleted, so the next case starts without one.
    player->propTarget.Set(nullptr);
    delete flowers;
  }
  for (int32_t i = 0; i < 3; ++i) CModelInfo::GetModelInfo(kFlowersA + i)->objectButes = nullptr;
  ResetPlayerItemsState();
  MI_DPE_FlowersA = saved[0];
  MI_DPE_FlowersB = saved[1];
  MI_flowerbund = saved[2];
  MI_FlowerGift = saved[3];
  ResetPropUsePrompts();
}

// A goofy-foot skateboarder faces backwards, so its use angle turns round; the bus stop is
// used from any side within its range, through its first node.
TEST_F(PropTargetTest, TheBoardsStanceAndTheBusStopChangeWhatIsInFront) {
  struct Case {
    const char* name;
    float y;
    bool board, goofy, busStop;
    bool found;
  };
  const Case cases[] = {
      {"behind", -1.0f, false, false, false, false},
      {"behind a goofy boarder", -1.0f, true, true, false, true},
      {"ahead of a goofy boarder", 1.0f, true, true, false, false},
      {"goofy off the board", -1.0f, false, true, false, false},
      {"a bus stop behind", -1.0f, false, false, true, true},
      {"a bus stop behind, out of range", -3.0f, false, false, true, false},
  };
  const int32_t busStop = MI_pxBusStp;
  for (const Case& c : cases) {
    CPropAnim* prop = AddProp(0.0f, c.y);
    player->SetPedFlag(kPedFlagOnSkateboard, c.board);
    player->SetPedFlag(kPedFlagGoofyFoot, c.goofy);
    // Giving the bus stop index the test prop's own model turns that prop into a bus stop; -1
    // matches no prop here.
    MI_pxBusStp = c.busStop ? kPropModel : -1;
    EXPECT_EQ(Search(), c.found) << c.name;
    EXPECT_EQ(player->propTarget.Get(), c.found ? prop : nullptr) << c.name;
    // A bus stop is taken through a socket, so its key must be the first feet-sync key, not the -1
    // of a prop without a use node.
    if (c.found && c.busStop)
      EXPECT_EQ(player->propTargetSocket,
                static_cast<int32_t>(CPAnimModelInfo::GetFeetSyncSocketKey(0)))
          << c.name;
    CWorld::Remove(prop);
    // The row's prop is the last in the list. It is dropped there before its deletion so that
    // TearDown does not free it twice, and it leaves the world so that the next row sees just its
    // own prop.
    props.pop_back();
    prop->controller = nullptr;
    delete prop;
  }
  MI_pxBusStp = busStop;
  player->SetPedFlag(kPedFlagOnSkateboard, 0);
  player->SetPedFlag(kPedFlagGoofyFoot, 0);
}

TEST_F(PropTargetTest, NoPromptWhileThePlayerLooksAboutWithTheCamera) {
  struct Cameras : CameraService {
    // Kind 2 holds the prompt back and kind 13 lets it through. The target stays the same
    // throughout, so the camera alone makes the difference.
    int32_t kind = 2;
    bool ActiveCameraKind(int32_t* out) override {
      *out = kind;
      return true;
    }
  } cameras;
  ScopedService<CameraService> cameraGuard{&cameras};
  AddProp(0.0f, 1.0f);
  ASSERT_TRUE(Search());
  player->UpdatePropPrompt();
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_EQ(player->propTargeting.prompt, nullptr);
  cameras.kind = 13;
  player->UpdatePropPrompt();
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0], "USE_PROP");
  ResetPropUsePrompts();
}

TEST_F(PropTargetTest, AProvidersScanAndSelectionAreThePedsOwn) {
  CPropAnim* prop = AddProp(0.0f, 1.0f);
  PedProvider provider;
  // The provider keeps no target of its own here: the scan through it fills the same propTarget
  // that the ped's own search does.
  provider.ScanForProps(player, 2.0f, false, 0.0f, false);
  ASSERT_EQ(player->propTarget.Get(), prop);
  ASSERT_TRUE(provider.SelectProp(player, 0, 2.0f, -1, false, false, false));
  CEntity* selected = nullptr;
  ASSERT_TRUE(provider.SelectedProp(player, &selected));
  EXPECT_EQ(selected, prop);
  CWorld::Remove(prop);
  props.clear();
  prop->controller = nullptr;
  delete prop;
  EXPECT_EQ(player->propTarget.Get(), nullptr) << "a registered reference";
  // A true return does not promise a prop. Once the selected prop is deleted the call still
  // succeeds and hands back null, so callers must check the pointer.
  ASSERT_TRUE(provider.SelectedProp(player, &selected));
  EXPECT_EQ(selected, nullptr);
}

}  // namespace
