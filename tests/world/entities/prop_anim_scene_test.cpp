// Prop-anims with the layers above them: start nodes of doors and screen
// props, tags kept past their props, tree unloading, drawing rules, weapon
// models, use highlights and the ped side of usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "platform/call_record.h"
#include "render/objects/render_states.h"
#include "render/render_services.h"
#include "render/objects/rw_objects.h"
#include "services/effect_service.h"
#include "services/render_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/door.h"
#include "world/entities/door_manager.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rides.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_kinds.h"

namespace {

// Runs prop-anims against scripted services and checks both what the props do and what they ask
// for. The global g carries both directions: a test writes the answers into it, the service
// overrides hand them to the prop, and the calls the prop makes are recorded there for the test to
// compare. The fixture adds a sphere model and renews g before each of its tests. Its TearDown
// deletes the props while the service guards still stand, because a dying prop can still store a
// tag or release weapon models.
struct SceneWorld {
  PropAttributes attributes;
  bool hasAttributes = false;
  bool isDoor = false;
  bool proxy = false;
  std::map<std::string, ActionNode*> banks;
  std::vector<ActionNode*> played;
  std::string playing;
  ActionNode* current = nullptr;
  bool screensActive = false;
  bool hasScreenStart = false;
  PropScreenStart screenStart;
  std::vector<float> trackValues;
  std::vector<PropStoredTag> tags;
  // -1 doubles as "no tagged track": PropTaggedTrackValue returns false for exactly this value,
  // though it still writes it to the out parameter.
  float taggedValue = -1.0f;
  bool lastReference = false;
  // One onlyMine argument per StopPedUsers call. {false} therefore means a single call that was
  // not limited to the prop's own users, and an empty vector means no call.
  std::vector<bool> stopPedUsers;
  bool weaponsLoaded = false;
  std::vector<HashID> requested, registered, released;
  int32_t currentArea = 0;
  int32_t secondArea = -1;
  bool definitionFlag = false;
  int32_t dormScreens = 0;
  std::vector<std::pair<CEntity*, CPropAnim*>> takes;
  // The maps compare their keys as addresses and never follow them, so a cast pointer will do as a
  // key.
  std::map<const CPed*, CEntity*> used, grabbed, target, vehicle;
  CEntity* player = nullptr;
};
SceneWorld g;

// A ped without an entry gives null, which the hooks pass on as "holds nothing".
CEntity* Lookup(const std::map<const CPed*, CEntity*>& m, const CPed* ped) {
  auto it = m.find(ped);
  return it == m.end() ? nullptr : it->second;
}

// The peds the props ask about, read from the scene.
struct ScenePeds : PedService {
  CEntity* PlayerPedEntity() override { return g.player; }
  void StopPedUsers(CPropAnim*, bool onlyMine) override { g.stopPedUsers.push_back(onlyMine); }
  void PedTakesProp(CEntity* ped, CPropAnim* prop) override { g.takes.push_back({ped, prop}); }
  CEntity* PedUsedProp(const CPed* p) override { return Lookup(g.used, p); }
  CEntity* PedGrabbedEntity(const CPed* p) override { return Lookup(g.grabbed, p); }
  CEntity* PedTargetEntity(const CPed* p) override { return Lookup(g.target, p); }
  CEntity* PedVehicle(const CPed* p) override { return Lookup(g.vehicle, p); }
};

// The props' data records, controllers and action-tree store; `trees` off
// leaves the trees to streaming and the reference table.
struct SceneButes : ActionTreeService {
  bool trees = true;
  bool PropAttributesOf(const CPropAnim*, PropAttributes& out, bool& found) override {
    out = g.attributes;
    found = g.hasAttributes;
    // True even when found is false: the hook has answered, and the answer is that the prop has no
    // attributes.
    return true;
  }
  // The comma operator stores the answer first and then returns true, so the return value says
  // that the hook answered and the out parameter carries the answer itself.
  bool PropModelIsDoor(int32_t, bool& door) override { return door = g.isDoor, true; }
  bool PropModelIsProxy(int32_t, bool& proxy) override { return proxy = g.proxy, true; }
  bool PropModelDamageable(int32_t, bool& damageable) override { return damageable = false, true; }
  bool PropDefinitionFlag(int32_t, bool& flag) override { return flag = g.definitionFlag, true; }
  ActionNode* BankAtPath(const char* path) override {
    auto it = g.banks.find(path);
    return it == g.banks.end() ? nullptr : it->second;
  }
  // Hands the bank back as its own child, so a test can compare a played node directly with the
  // bank it set up.
  ActionNode* ChoosePropChild(CPropAnim*, ActionNode* bank) override { return bank; }
  void PlayPropNode(CPropAnim*, ActionNode* n) override { g.played.push_back(n); }
  bool PropIsPlaying(const CPropAnim*, const char* name) override { return g.playing == name; }
  ActionNode* PropCurrentNode(const CPropAnim*) override { return g.current; }
  bool PropTaggedTrackValue(const CPropAnim*, float& out) override {
    out = g.taggedValue;
    return g.taggedValue != -1.0f;
  }
  void SetPropFirstTrackValue(CPropAnim*, float v) override { g.trackValues.push_back(v); }
  bool ReleasePropTreeReference(int32_t, bool& last) override {
    // False means the hook declines to answer. That differs from true with last set to false,
    // which means the reference was released and others remain.
    if (!trees) return false;
    last = g.lastReference;
    return true;
  }
  bool PropTreeLoaded(int32_t, bool& loaded) override {
    if (!trees) return false;
    loaded = true;
    return true;
  }
};

// The screen overlays and the dorm's television.
struct SceneScreens : EffectService {
  bool ScreenEffectsActive() override { return g.screensActive; }
  bool ScreenStart(const CPropAnim*, PropScreenStart& out) override {
    out = g.screenStart;
    return g.hasScreenStart;
  }
  void StoreTag(const CPropAnim*, const PropStoredTag& tag) override { g.tags.push_back(tag); }
};
struct SceneDormScreen : RenderService {
  void UpdateDormTVScreen(CPropAnim*) override { ++g.dormScreens; }
};

// The weapon models a prop names.
struct SceneWeapons : WeaponService {
  bool RequestPropWeaponModels(HashID w) override {
    g.requested.push_back(w);
    return g.weaponsLoaded;
  }
  void RegisterPropWeapon(CPropAnim*, HashID w) override { g.registered.push_back(w); }
  void ReleasePropWeaponModels(HashID w) override { g.released.push_back(w); }
};

// The current and second areas.
struct SceneAreas : TestColWorld {
  bool TransitionArea(int32_t& area) override {
    area = g.currentArea;
    return true;
  }
  int32_t SecondArea() override { return g.secondArea; }
};

// Each guard is declared right after its service, so members destroyed in reverse order take the
// guard down before the service it points to. A test may stack a further guard on top for its own
// scope.
class PropSceneTest : public WorldTest {
 protected:
  static constexpr int32_t kProp = 61;
  ScenePeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  SceneButes butes_;
  ScopedService<ActionTreeService> butesGuard_{&butes_};
  SceneScreens screens_;
  ScopedService<EffectService> screensGuard_{&screens_};
  SceneDormScreen dorm_;
  ScopedService<RenderService> dormGuard_{&dorm_};
  SceneWeapons weapons_;
  ScopedService<WeaponService> weaponsGuard_{&weapons_};
  SceneAreas areas_;
  ScopedService<WorldService> areasGuard_{&areas_};

  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kProp, 0.5f);
    CRides::ResetState();
    PropAnimDoors::ResetState();
    // g is global and outlives a test, so the fresh value drops old answers, old records and
    // pointers to entities that are already deleted.
    g = SceneWorld{};
    // Tests overwrite these global model indices with kProp. TearDown reads the vector by
    // position, so the order here and there must stay the same.
    savedIndices_ = {MI_AnimSave, MI_anipillo, MI_funCart, MI_pxDormTV};
  }
  void TearDown() override {
    // Everything in made_ is deleted here. A test that deletes a prop itself must take it out of
    // the list first, or create it without Make, otherwise it would be deleted twice.
    for (CPropAnim* p : made_) delete p;
    for (CEntity* p : others_) delete p;
    MI_AnimSave = savedIndices_[0];
    MI_anipillo = savedIndices_[1];
    MI_funCart = savedIndices_[2];
    MI_pxDormTV = savedIndices_[3];
    PropAnimDoors::ResetState();
    CRides::ResetState();
    WorldTest::TearDown();
  }
  // The prop starts without a render object; tests that draw attach a clump themselves.
  CPropAnim* Make() {
    auto* p = new CPropAnim(kProp, nullptr);
    p->SetModelIndexNoCreate(kProp);
    made_.push_back(p);
    return p;
  }
  // Each call makes a new ped and points g.player at it. An earlier ped stays alive in others_
  // until TearDown.
  CEntity* PlayerAt(float x) {
    auto* ped = new TestPed;
    ped->SetPositionXYZ(x, 0.0f, 0.0f);
    others_.push_back(ped);
    g.player = ped;
    return ped;
  }
  // A null class key is stored as 0 instead of being hashed. Fields of the attributes other than
  // the class and the weapon keep what they held before the call.
  static void Attributes(const char* classKey, HashID weapon = 0) {
    g.hasAttributes = true;
    g.attributes.classKey = classKey ? ComputeNameHash(classKey) : 0;
    g.attributes.weaponName = weapon;
  }

  std::vector<CPropAnim*> made_;
  std::vector<CEntity*> others_;
  std::vector<int32_t> savedIndices_;
};

// No bank is assigned to these doors: with isDoor set, SetupActionTree finds the banks by path. A
// door then ends on one of the two immediate banks, unless it is already closing.
TEST_F(PropSceneTest, DoorsStartClosedAtOnceOrForcedOpen) {
  ActionNodeBank tree, openedNow, closedNow;
  g.banks = {{kDoorTreePath, &tree},
             {kDoorOpenedImmediatePath, &openedNow},
             {kDoorClosedImmediatePath, &closedNow}};
  g.isDoor = true;

  CPropAnim* closed = Make();
  closed->SetupActionTree();
  EXPECT_EQ(closed->bank, &closedNow);
  EXPECT_FALSE(closed->IsOpen());
  ASSERT_FALSE(g.played.empty());
  // Comparing only the last node leaves room for others played earlier in the setup.
  EXPECT_EQ(g.played.back(), &closedNow);

  CPropAnim* forced = Make();
  // The flag has to be in place before SetupActionTree, because that call picks the starting bank.
  forced->propFlags[kPropForceOpen] = 1;
  forced->SetupActionTree();
  EXPECT_EQ(forced->bank, &openedNow);
  EXPECT_TRUE(forced->IsOpen());

  // Already closing: the door keeps its own tree.
  g.playing = "Closing";
  CPropAnim* closing = Make();
  closing->SetupActionTree();
  EXPECT_EQ(closing->bank, &tree);
}

// A kept start takes precedence over the prop's own bank. Its three parts go to three places: the
// node is played, 7 becomes treeIndex and 0.5 is set as the first track value. Progress jumps to
// 1, so the resumed tag counts as finished.
TEST_F(PropSceneTest, AScreenPropResumesWhatTheScreenEffectsKept) {
  ActionNodeBank resumed, own;
  Attributes("TagLocation");
  g.screensActive = true;
  g.hasScreenStart = true;
  g.screenStart = {&resumed, 7, 0.5f};
  CPropAnim* tag = Make();
  tag->bank = &own;
  tag->SetupActionTree();
  EXPECT_FLOAT_EQ(tag->tagProgress, 1.0f);
  EXPECT_EQ(g.played, std::vector<ActionNode*>{&resumed});
  EXPECT_EQ(tag->treeIndex, 7);
  EXPECT_EQ(g.trackValues, std::vector<float>{0.5f});

  // Screen effects off: the bank's own child plays.
  g.played.clear();
  // hasScreenStart stays true, so this switch alone makes the prop ignore the kept start.
  g.screensActive = false;
  CPropAnim* plain = Make();
  plain->bank = &own;
  plain->SetupActionTree();
  EXPECT_EQ(g.played, std::vector<ActionNode*>{&own});
  EXPECT_FLOAT_EQ(plain->tagProgress, 0.0f);
}

// Each refused row breaks one condition of the first row: the progress, the screen effects, the
// playing node or the class. The forced row shows that force makes up for unfinished progress; no
// row claims that it overrides the other conditions.
TEST_F(PropSceneTest, OnlyAFinishedTagLocationStoresItsTag) {
  ActionNodeBank node;
  struct Case {
    const char* classKey;
    bool active, playing;
    float progress;
    bool force, stored;
  };
  const Case cases[] = {
      {"TagLocation", true, true, 1.0f, false, true},
      {"TagLocation", true, true, 0.5f, false, false},
      {"TagLocation", true, true, 0.5f, true, true},     // forced
      {"TagLocation", false, true, 1.0f, false, false},  // screen effects off
      {"TagLocation", true, false, 1.0f, false, false},  // no node playing
      {"TVScreen", true, true, 1.0f, false, false},
  };
  for (const Case& c : cases) {
    g.tags.clear();
    Attributes(c.classKey);
    g.screensActive = c.active;
    // A null current node is how the scene says that nothing is playing.
    g.current = c.playing ? &node : nullptr;
    CPropAnim* p = Make();
    p->treeIndex = 3;
    p->SetTagProgress(c.progress);
    p->StoreTag(c.force);
    ASSERT_EQ(g.tags.size(), c.stored ? 1u : 0u) << c.classKey << " " << c.progress;
    if (c.stored) {
      EXPECT_EQ(g.tags[0].node, &node);
      EXPECT_EQ(g.tags[0].treeIndex, 3);
      EXPECT_FLOAT_EQ(g.tags[0].taggedValue, -1.0f);  // "Tagged" not playing
    }
  }
  // The tag survives its prop: deleting a finished tag stores it.
  g.tags.clear();
  Attributes("TagLocation");
  g.screensActive = true;
  g.current = &node;
  g.taggedValue = 0.25f;
  // Created without Make because the test deletes it. The attributes, the screen switch and the
  // current node must still be set in g at that moment, since the destructor asks the services for
  // them.
  auto* p = new CPropAnim(kProp, nullptr);
  p->SetTagProgress(1.0f);
  delete p;
  ASSERT_EQ(g.tags.size(), 1u);
  EXPECT_FLOAT_EQ(g.tags[0].taggedValue, 0.25f);
}

// The held mark goes to 0 in both passes, but only the pass in which the service reports the last
// reference goes on to stop peds.
TEST_F(PropSceneTest, ReleasingTheLastReferenceOfAProxyUnloadsItsTree) {
  g.proxy = true;
  for (bool last : {false, true}) {
    g.stopPedUsers.clear();
    g.lastReference = last;
    CPropAnim* p = Make();
    p->treeIndex = 2;
    // Set by hand because this prop does not go through SetupActionTree.
    p->treeReferenceHeld = 1;
    p->ReleaseActionTree();
    EXPECT_EQ(p->treeReferenceHeld, 0);
    EXPECT_EQ(p->bank, nullptr);
    // Unloading stops every ped playing the tree, not only this prop's users.
    EXPECT_EQ(g.stopPedUsers, last ? std::vector<bool>{false} : std::vector<bool>{});
  }
}

// Code 6 in current area 5 is drawn when the second area is 6 and refused when it is -1, which
// means there is no second area. Code 1 is drawn from area 5 without matching anything, while code
// 0 has no such privilege.
TEST_F(PropSceneTest, PropsDrawInTheirAreaAreaOneOrTheSecondaryArea) {
  struct Case {
    uint8_t areaCode;
    int32_t current, second;
    bool drawn;
  };
  const Case cases[] = {
      {5, 5, -1, true}, {1, 5, -1, true}, {6, 5, 6, true}, {6, 5, -1, false}, {0, 5, 7, false},
  };
  for (const Case& c : cases) {
    CPropAnim* p = Make();
    p->AttachRwObject(RwClumpModel::Create());
    p->areaCode = c.areaCode;
    g.currentArea = c.current;
    g.secondArea = c.second;
    // The draw counter is a running total shared by all entities, so only its change across the
    // one Render call says anything.
    const int32_t before = CEntity::s_drawCount;
    p->Render();
    EXPECT_EQ(CEntity::s_drawCount - before, c.drawn ? 1 : 0) << int(c.areaCode);
    // The flag must be off again after a refused draw as well as after a completed one.
    EXPECT_FALSE(p->GetFlag(kEfInRender));
  }
}

// Checks the number of extra calls and also the values left behind. The count alone would still
// pass if the restores wrote fixed defaults, so the states first get distinctive values that are
// read back at the end.
TEST_F(PropSceneTest, TheDefinitionFlagChangesFourRenderStatesForTheDrawOnly) {
  CPropAnim* p = Make();
  p->AttachRwObject(RwClumpModel::Create());
  const int states[4] = {10, 11, 29, 30};
  // Values each state keeps as given, none of them the draw's own.
  const int kept[4] = {9, 10, 4, 43};
  // These four calls are not counted, because stateSets clears the record before each draw.
  for (int i = 0; i < 4; ++i) RwSetRenderState(states[i], kept[i]);
  // The draw itself sets states of its own; the flag adds four saves' sets
  // and four restores.
  auto stateSets = [&] {
    plat::ClearRecordedCalls();
    p->Render();
    const auto calls = plat::RecordedCalls();
    return std::count(calls.begin(), calls.end(), "RwSetRenderState");
  };
  g.definitionFlag = false;
  // Measuring a plain draw first keeps the test independent of how many states the draw sets by
  // itself.
  const auto plain = stateSets();
  g.definitionFlag = true;
  EXPECT_EQ(stateSets() - plain, 8);
  for (int i = 0; i < 4; ++i) {
    // -1 differs from all four kept values, so a read that wrote nothing would fail the
    // comparison.
    int v = -1;
    RwGetRenderState(states[i], &v);
    EXPECT_EQ(v, kept[i]);
  }
  // A fading prop is drawn with its alpha and no state change.
  p->alpha = 100;
  // definitionFlag is still true here, so the lower alpha alone accounts for the missing eight
  // calls.
  EXPECT_EQ(stateSets(), plain);
  EXPECT_EQ(p->alpha, 100);
  // Render states outlive the test, so the values set above are dropped here.
  ResetRenderStatesState();
}

TEST_F(PropSceneTest, AFunCartRegistersInUpdateAndItsDrawClearsThePendingFlag) {
  // Pointing the global index at the test's model is what turns an ordinary prop into a fun cart.
  MI_funCart = kProp;
  g.currentArea = kFairgroundArea;
  CPropAnim* cart = Make();
  cart->AttachRwObject(RwClumpModel::Create());
  // Props with area code 1 are drawn whatever the current area is, so the draw below is not
  // refused because of the fairground.
  cart->areaCode = 1;
  cart->Update(0.02f);
  // SetUp has reset the rides, so the first cart registered takes slot 0.
  ASSERT_EQ(CRides::GetCart(0), cart);
  EXPECT_TRUE(CRides::IsCartPending(0));
  cart->Render();
  EXPECT_FALSE(CRides::IsCartPending(0));
}

// At x = 16 nothing is requested; at x = 10 a request goes out. The prop repeats it on each call
// until the service reports the models loaded, then registers the weapon and stops asking. That
// makes two requests, one unanswered and one successful, and a single registration.
TEST_F(PropSceneTest, WeaponModelsAreRequestedWithinFifteenUnitsAndRegisteredOnce) {
  const HashID weapon = ComputeNameHash("bat");
  Attributes("WeaponRack", weapon);
  CEntity* player = PlayerAt(16.0f);
  CPropAnim* p = Make();
  p->UpdateWeaponModels();
  EXPECT_TRUE(g.requested.empty());  // too far

  player->SetPositionXYZ(10.0f, 0.0f, 0.0f);
  p->UpdateWeaponModels();  // not loaded yet: asked again next time
  EXPECT_EQ(g.requested.size(), 1u);
  EXPECT_TRUE(g.registered.empty());
  g.weaponsLoaded = true;
  p->UpdateWeaponModels();
  // Adds nothing: the successful call before it has set kPropWeaponModelsRequested.
  p->UpdateWeaponModels();
  EXPECT_EQ(g.requested.size(), 2u);
  EXPECT_EQ(g.registered, std::vector<HashID>{weapon});
  EXPECT_EQ(p->propFlags[kPropWeaponModelsRequested], 1);

  // The list holds just this prop, so clearing it leaves the delete to the test. The destructor
  // then has to release the models once, matching the one successful request.
  made_.clear();
  delete p;
  EXPECT_EQ(g.released, std::vector<HashID>{weapon});
}

// The save point queues a highlight with no particular node playing. The pillow needs its
// "Useable" node to be playing and its usage slot to be free.
TEST_F(PropSceneTest, TheSavePointAndPillowQueueAHighlightNearThePlayer) {
  MI_AnimSave = kProp;
  PlayerAt(5.0f);
  struct Case {
    bool save;  // else the pillow
    const char* playing;
    int32_t usage;
    int32_t highlightOff;
    float playerX;
    int32_t queued;
  };
  const Case cases[] = {
      {true, "", PropUsage::kFree, 0, 5.0f, 1},
      {true, "", PropUsage::kFree, 1, 5.0f, 0},   // highlight off
      {true, "", PropUsage::kFree, 0, 25.0f, 0},  // player too far
      {false, "Useable", PropUsage::kFree, 0, 5.0f, 1},
      {false, "", PropUsage::kFree, 0, 5.0f, 0},  // pillow not usable
      {false, "Useable", PropUsage::kInUse, 0, 5.0f, 0},
  };
  for (const Case& c : cases) {
    // One model plays both parts. The index that is not under test becomes -1, so the prop matches
    // only the other one.
    MI_AnimSave = c.save ? kProp : -1;
    MI_anipillo = c.save ? -1 : kProp;
    // Props of earlier rows still exist but are not updated again, so after this the queue can
    // hold only what the current row adds.
    PropAnimDoors::ClearHighlights();
    g.playing = c.playing;
    g.player->SetPositionXYZ(c.playerX, 0.0f, 0.0f);
    CPropAnim* p = Make();
    p->usage.state = c.usage;
    p->propFlags[kPropHighlightOff] = c.highlightOff;
    p->Update(0.02f);
    EXPECT_EQ(PropAnimDoors::GetHighlightCount(), c.queued) << c.save << c.playing << c.usage;
  }
  // Highlights switched off globally.
  MI_AnimSave = kProp;
  // The last row left the player at 5 units, where a new save point would queue a highlight. The
  // zero below is therefore due to the global switch.
  PropAnimDoors::SetHighlightsOn(false);
  PropAnimDoors::ClearHighlights();
  Make()->Update(0.02f);
  EXPECT_EQ(PropAnimDoors::GetHighlightCount(), 0);
}

// Two updates must give two screen updates; a single one would mean the screen is refreshed only
// at the start.
TEST_F(PropSceneTest, TheDormTVUpdatesItsScreenEachUpdate) {
  MI_pxDormTV = kProp;
  CPropAnim* tv = Make();
  tv->Update(0.02f);
  tv->Update(0.02f);
  EXPECT_EQ(g.dormScreens, 2);
}

// For a context, the prop the ped uses ranks above the one it has grabbed, and the context's own
// object comes last. The assertions build this up from the bottom, adding one higher-ranking entry
// at a time.
TEST_F(PropSceneTest, AddUserTellsThePedAndContextsFindTheirProp) {
  CPropAnim* prop = Make();
  CPropAnim* other = Make();
  auto* ped = new TestPed;
  others_.push_back(ped);
  prop->AddUser(ped, false);
  EXPECT_EQ(prop->usage.state, PropUsage::kInUse);
  ASSERT_EQ(g.takes.size(), 1u);
  EXPECT_EQ(g.takes[0].first, ped);
  EXPECT_EQ(g.takes[0].second, prop);

  // A ped stand-in pointer is only a key for the hooks.
  const CPed* key = reinterpret_cast<const CPed*>(ped);
  ActionContext context;
  context.Object = other;
  EXPECT_EQ(GetActionContextPropAnim(&context), other);  // no ped: its own object
  context.Ped = const_cast<CPed*>(key);
  EXPECT_EQ(GetActionContextPropAnim(&context), other);  // the ped holds nothing
  g.target[key] = ped;                                   // not a prop-anim: skipped
  EXPECT_EQ(GetActionContextPropAnim(&context), other);
  g.grabbed[key] = prop;
  EXPECT_EQ(GetActionContextPropAnim(&context), prop);
  g.used[key] = other;
  EXPECT_EQ(GetActionContextPropAnim(&context), other);
  EXPECT_EQ(GetActionContextPropAnim(nullptr), nullptr);

  // A sync track follows the used prop, the grabbed entity, the vehicle, else its own.
  EXPECT_EQ(CPropAnim::GetSyncEntity(key, ped), other);
  // Each clear removes the current winner, so the next assertion shows what ranks below it.
  g.used.clear();
  EXPECT_EQ(CPropAnim::GetSyncEntity(key, ped), prop);
  g.grabbed.clear();
  g.vehicle[key] = other;
  EXPECT_EQ(CPropAnim::GetSyncEntity(key, ped), other);
  g.vehicle.clear();
  EXPECT_EQ(CPropAnim::GetSyncEntity(key, ped), ped);
  // Without a ped there is nothing to look up, so the entity passed in comes back.
  EXPECT_EQ(CPropAnim::GetSyncEntity(nullptr, prop), prop);
}

}  // namespace

// The bottom socket is at (0, -1, 0) and the left one at (-1, 0, 0). A player at (0, -5, 0) is 4
// units from the bottom and about 5.1 from the left, so the indicator's y is -1. From (-5, 0, 0)
// the left socket is nearer and y is 0.
TEST_F(PropSceneTest, ADoorWithoutFeetSyncPutsItsIndicatorAtTheNearerBottomOrLeftSocket) {
  constexpr int32_t kDoor = 62;
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kDoor, "sceneDoor");
  ASSERT_NE(info, nullptr);
  AM_Model description;
  // The socket hooks below do not read the description; the model just needs a non-null one.
  info->amModel = &description;
  struct Sockets : AnimationService {
    int32_t ModelSocketIndex(const AM_Model*, HashID key) override {
      if (key == ComputeNameHash("FeetSyncBottom")) return 1;
      if (key == ComputeNameHash("FeetSyncLeft")) return 2;
      return -1;
    }
    bool SocketTransform(CEntity*, int32_t socket, CMatrix& out) override {
      out = CMatrix();
      out.position = socket == 1 ? CVector(0.0f, -1.0f, 0.0f) : CVector(-1.0f, 0.0f, 0.0f);
      return true;
    }
  } sockets;
  ScopedService<AnimationService> animation{&sockets};
  // Adds the one answer the fixture's ped service does not give and inherits the others, so
  // g.player remains the single source for the player.
  struct DoorScenePeds : ScenePeds {
    CEntity* PlayerAsDoorUser() override { return g.player; }
  } doorPeds;
  ScopedService<PedService> doorPedsGuard{&doorPeds};
  g.isDoor = true;

  auto* door = new CPropAnim(kDoor, nullptr);
  door->SetModelIndexNoCreate(kDoor);
  // TearDown deletes the door after this function's local services and description are gone, so
  // the model must not point at them any longer by then.
  made_.push_back(door);
  struct Case {
    CVector player;
    float socketY;
  };
  for (const Case& c :
       {Case{CVector(0.0f, -5.0f, 0.0f), -1.0f}, Case{CVector(-5.0f, 0.0f, 0.0f), 0.0f}}) {
    PropAnimDoors::ClearHighlights();
    PlayerAt(0.0f)->SetPositionXYZ(c.player.x, c.player.y, c.player.z);
    PropAnimDoors::UpdateDoorIndicator(door);
    ASSERT_EQ(PropAnimDoors::GetHighlightCount(), 1);
    EXPECT_FLOAT_EQ(PropAnimDoors::GetHighlight(0)->matrix.position.y, c.socketY);
    EXPECT_EQ(PropAnimDoors::GetHighlight(0)->colour, kDoorIndicatorColour);
  }
  info->amModel = nullptr;  // the description is this test's own
}

// Two props are set up twice each, yet the table counts 2 uses and not 4, because a prop that
// already holds its reference does not add another. The two releases then take the count to 1 and
// to 0.
TEST_F(PropSceneTest, WithoutTreeHooksTreesComeFromStreamingAndTheReferenceTable) {
  butes_.trees = false;
  // The table must exist before a name can be added. The index it returns serves as the props'
  // treeIndex.
  ActTreeRefPoolCreate();
  const int32_t tree = ActTreeRefPoolAdd("PropSceneTree");
  ASSERT_GE(tree, 0);

  // Not loaded: nothing runs until it arrives (the request goes to streaming).
  CPropAnim* waiting = Make();
  waiting->treeIndex = static_cast<int16_t>(tree);
  waiting->ProcessNearCamera(0.02f);
  // A tree's streaming index is its table index added to kStreamFirstActionTree.
  EXPECT_FALSE(CStreaming::HasModelLoaded(kStreamFirstActionTree + tree));
  EXPECT_EQ(waiting->bank, nullptr);
  EXPECT_TRUE(g.played.empty());

  // The reference is counted once per prop and its release reports the last.
  ActionNodeBank own;
  g.proxy = true;
  CPropAnim* a = Make();
  CPropAnim* b = Make();
  for (CPropAnim* p : {a, b}) {
    p->treeIndex = static_cast<int16_t>(tree);
    // Supplies a bank directly, since no tree has been streamed in that could provide one.
    p->bank = &own;
    p->SetupActionTree();
    p->SetupActionTree();
  }
  EXPECT_EQ(ActTreeRefPoolUses(tree), 2);
  a->ReleaseActionTree();
  EXPECT_EQ(ActTreeRefPoolUses(tree), 1);
  EXPECT_TRUE(g.stopPedUsers.empty());
  b->ReleaseActionTree();
  EXPECT_EQ(ActTreeRefPoolUses(tree), 0);
  EXPECT_TRUE(g.stopPedUsers.empty());  // the tree never loaded: nothing to unload
}

namespace {

// Works without the fixture, so it resets the door state itself. Forty requests reach the queue's
// capacity and the count stays there instead of passing it. The draw consumes the queue, so
// highlights have to be queued again for each frame.
TEST(PropHighlightDrawing, TheSpecialEffectsDrawEmptiesTheHighlightQueue) {
  PropAnimDoors::ResetState();
  for (int i = 0; i < 40; ++i)
    PropAnimDoors::QueueHighlight(CMatrix(), kLockerColour, 0.33f, 1.0f, kTextureUnlocked, 0.0f);
  EXPECT_EQ(PropAnimDoors::GetHighlightCount(), kHighlightQuadCapacity);
  RenderSpecialEffects();
  EXPECT_EQ(PropAnimDoors::GetHighlightCount(), 0);
}

}  // namespace
