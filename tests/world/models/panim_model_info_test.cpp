/*
 * Tests the records of animated props: how a name picks its attribute set, and what the record
 * then takes from it, such as effects, pickup lists, distances, hit points, door collision and
 * action trees. The fixture swaps in fakes for pickups, animation descriptions and action trees.
 * These note what they are asked in g_rec and answer from values a test has set there. Most of a
 * record's fields are resolved when it is added to the table, so a test registers its attribute
 * sets and services first and adds the model afterwards.
 */
#include "world/models/panim_model_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/core/random_generator.h"
#include "anim/anim_provider.h"
#include "gameplay/gameplay_provider.h"
#include "services/effect_service.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_service.h"
#include "tests/world/models/model_test_support.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/building.h"
#include "world/entities/placeable.h"
#include "world/region/world_provider.h"
#include "world/streaming/streaming_kinds.h"

namespace {

// Attribute sets, sockets and animations are looked up by the hash of their name; this keeps the
// tests readable by name.
HashID Key(const char* name) { return ComputeNameHash(name); }

// Holds traffic in both directions: the vectors collect what the fakes were called with, while
// socket and haveSocket are answers a test sets beforehand. SetUp replaces the whole record.
struct Recorded {
  std::vector<std::pair<int32_t, CVector>> pickups;
  std::vector<HashID> animKeys;
  std::vector<std::string> nodesAsked;
  std::vector<void*> unlinked;
  PropSocket socket;
  bool haveSocket = false;
};
Recorded g_rec;

// Action nodes are tokens: the address of the path string the test keeps.
std::vector<std::string>& NodeNames() {
  // The strings' addresses serve as nodes, so the list must not move or be replaced between the
  // call that hands out a node and the check that compares it.
  static std::vector<std::string> names;
  return names;
}
// Gives the token for a path, or null when the test has not listed it. Fakes and checks both use
// it, so equal pointers mean the same path.
void* NodeFor(const char* path) {
  for (std::string& n : NodeNames())
    if (n == path) return &n;
  return nullptr;
}

// Each fake derives from the real provider and overrides only the calls these tests watch. They
// are declared ahead of the guards that register them, so they are destroyed after those guards.
class PAnimModelTest : public ModelTableTest {
 protected:
  // The prop records' pickups, descriptions and trees answer from the test's records; the rest
  // of each provider stays. No effects are made unless a test says so.
  struct Pickups : GameplayProvider {
    void CreatePickup(int32_t model, const CVector& at, int32_t) override {
      g_rec.pickups.push_back({model, at});
    }
  } pickups_;
  struct Descriptions : AnimationProvider {
    void FindModelAnimations(const AM_Model*, const HashID* keys, int32_t count,
                             uint8_t* out) override {
      // Each slot gets 40 plus its position, so a value read back shows which key it came from:
      // the first key gives 40, the twelfth 51.
      for (int32_t i = 0; i < count; ++i) {
        g_rec.animKeys.push_back(keys[i]);
        out[i] = static_cast<uint8_t>(i + 40);
      }
    }
    bool DescriptionSocket(const AM_Model*, HashID, PropSocket* out) override {
      *out = g_rec.socket;
      // The result is separate from the socket's contents, which are written either way; a caller
      // must look at it before using them.
      return g_rec.haveSocket;
    }
  } descriptions_;
  // Derives from the shared attribute fake, not straight from the provider. AddFakeButes leaves a
  // registered fake of that family in place, so these overrides survive while attribute sets are
  // still found.
  struct Trees : FakeAttributeSets {
    // Always reports that the question was answered; an unknown path shows up as a null node, not
    // as a false result.
    bool ActionNodeAt(const char* path, void*& node) override {
      g_rec.nodesAsked.push_back(path);
      node = NodeFor(path);
      return true;
    }
    void UnlinkActionTreeBank(void* bank) override { g_rec.unlinked.push_back(bank); }
  } trees_;
  ScopedService<EffectService> effectsNone_;
  // Spawns stand where the world says their entity does.
  ScopedProvider<WorldService, WorldProvider> world_;
  // Optional, so that they can be filled in SetUp after the base class has reset the services.
  // That reset registers the action tree provider again and would undo a fake put in when the
  // fixture was constructed.
  std::optional<ScopedService<GameplayService>> pickupsGuard_;
  std::optional<ScopedService<AnimationService>> descriptionsGuard_;
  std::optional<ScopedService<ActionTreeService>> treesGuard_;
  void SetUp() override {
    ModelTableTest::SetUp();
    g_rec = Recorded{};
    NodeNames().clear();
    // Room made ahead of time, so names added up to this count do not move the strings whose
    // addresses are in use as nodes.
    NodeNames().reserve(32);
    pickupsGuard_.emplace(&pickups_);
    descriptionsGuard_.emplace(&descriptions_);
    treesGuard_.emplace(&trees_);
    CPAnimModelInfo::InitPropButes();
  }

  // Files a set under Props, Info and the model's name. The table keeps only the pointer, so butes
  // must live as long as the models using it, and this has to run before AddPAnimModel looks the
  // set up.
  static void AddPropButes(const char* name, PropButes* butes) {
    AddFakeButes(HashIDPath{Key("Props"), Key("Info"), Key(name)}, Key("PropButes"), butes);
  }
};

// A set under the model's own name comes first. Otherwise the prefix chooses between two defaults:
// "px" in lower case at the very start means defaultProxy, anything else default. "pxowned" shows
// that its own set changes the attributes but not the proxy status.
TEST_F(PAnimModelTest, ProxyNamesBeginWithPxAndTakeTheDefaultProxyButes) {
  PropButes own, fallback, proxy;
  own.hitPoints = 1, fallback.hitPoints = 2, proxy.hitPoints = 3;
  AddPropButes("pxowned", &own);
  AddPropButes("default", &fallback);
  AddPropButes("defaultProxy", &proxy);
  struct Case {
    const char* name;
    bool isProxy;
    const PropButes* butes;
  };
  const Case cases[] = {{"pxgate", true, &proxy},     {"px", true, &proxy},
                        {"pxowned", true, &own},      {"p", false, &fallback},
                        {"Pxgate", false, &fallback}, {"xpgate", false, &fallback},
                        {"crate", false, &fallback}};
  // Each name gets a number of its own, so no record inherits from the case before.
  int32_t index = 10;
  for (const Case& c : cases) {
    CPAnimModelInfo* m = CModelInfo::AddPAnimModel(index++, c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->IsProxy(), c.isProxy) << c.name;
    EXPECT_EQ(m->GetPropButes(), c.butes) << c.name;
    EXPECT_EQ(m->actionTreeIndex, -1);
    EXPECT_EQ(m->actionNode, nullptr);
  }
}

// The record copies the three effect slots in order and resolves names into ids. Slot 1 is left
// empty here, and its id must come out as -1 without shifting slot 2 into its place.
TEST_F(PAnimModelTest, ButesGiveEffectsPickupListAndClass) {
  PickupListButes list, other;
  AddFakeButes(HashIDPath{Key("Props"), Key("PickupLists"), Key("Crates")}, Key("PickupListButes"),
               &list);
  AddFakeButes(HashIDPath{Key("Props"), Key("PickupLists"), Key("Rare")}, Key("PickupListButes"),
               &other);
  PropButes butes;
  butes.pickupList = "Crates";
  butes.effects[0] = {"Sparks", nullptr, 1};
  butes.effects[2] = {"Smoke", "Top", 2};
  butes.classKey = Key("DOOR");
  AddPropButes("door", &butes);
  struct Effects : EffectService {
    int32_t EffectIdByName(const char* name) override {
      return std::string(name) == "Sparks" ? 7 : 9;
    }
  } effects;
  // Registered before the model is added, because the effect names are turned into ids at that
  // moment.
  ScopedService<EffectService> effectsGuard{&effects};
  CPAnimModelInfo* m = CModelInfo::AddPAnimModel(1, "door");
  EXPECT_EQ(m->pickupList, &list);
  EXPECT_EQ(m->defaultPickupList, &list);
  EXPECT_EQ(m->effectId1, 7);
  EXPECT_EQ(m->effectTrigger1, 1);
  EXPECT_EQ(m->effectId2, -1);
  EXPECT_EQ(m->effectId3, 9);
  EXPECT_EQ(m->effectTrigger3, 2);
  EXPECT_TRUE(m->IsDoor());
  EXPECT_FALSE(m->IsGate());
  EXPECT_FALSE(m->IsDamageable());

  // An override replaces only the current list. A name that is not found clears it to null and
  // does not keep the previous one; the reset then copies back the default remembered from the
  // attribute set.
  m->SetPickupListOverride("Rare");
  EXPECT_EQ(m->pickupList, &other);
  m->SetPickupListOverride("Nothing");
  EXPECT_EQ(m->pickupList, nullptr);
  m->ResetPickupList();
  EXPECT_EQ(m->pickupList, &list);
}

// The attribute tables name effects and sockets by key; a name, where a record has one, wins.
TEST_F(PAnimModelTest, EffectsAndPickupSocketByKeyWhenUnnamed) {
  PickupListButes list;
  list.entries[0] = {"apple", 1.0f};
  AddFakeButes(HashIDPath{Key("Props"), Key("PickupLists"), Key("Crates")}, Key("PickupListButes"),
               &list);
  PropButes butes;
  butes.pickupList = "Crates";
  butes.pickupSocketKey = Key("Spout");
  butes.effects[0].effectKey = Key("Sparks");
  butes.effects[0].trigger = 1;
  // The service answers an unknown key with 0xFFFF, which must reach the record as -1, the same
  // value as an empty slot.
  butes.effects[1].effectKey = Key("Unknown");
  butes.effects[2] = {"Smoke", nullptr, 2};
  // Slot 2 has both a name and a key: the name gives 9 and the key would give 7, so the 9 checked
  // below proves that the name was used.
  butes.effects[2].effectKey = Key("Sparks");
  AddPropButes("crate", &butes);
  struct Effects : EffectService {
    int32_t EffectIdByName(const char*) override { return 9; }
    uint16_t EffectIdByKey(HashID key) override {
      return key == ComputeNameHash("Sparks") ? 7 : 0xFFFF;
    }
  } effects;
  ScopedService<EffectService> effectsGuard{&effects};
  CPAnimModelInfo* m = CModelInfo::AddPAnimModel(1, "crate");
  EXPECT_EQ(m->effectId1, 7);
  EXPECT_EQ(m->effectTrigger1, 1);
  EXPECT_EQ(m->effectId2, -1);
  EXPECT_EQ(m->effectId3, 9);
}

TEST_F(PAnimModelTest, DistancesFollowThePropType) {
  // Draw and fade are looked at together because a type may change one or both: type 3 draws to 80
  // with a fade of 20, while type 4 keeps 60 but has no fade. Without attributes the answer is
  // that of type 0.
  struct Case {
    bool butes;
    int32_t type;
    float draw, fade;
  };
  const Case cases[] = {{false, 0, 60.0f, 30.0f},
                        {true, 0, 60.0f, 30.0f},
                        {true, 3, 80.0f, 20.0f},
                        {true, 4, 60.0f, 0.0f},
                        {true, 7, 60.0f, 30.0f}};
  for (const Case& c : cases) {
    CPAnimModelInfo m;
    PropButes b;
    b.propType = c.type;
    if (c.butes) m.propButes = &b;
    EXPECT_EQ(m.GetDrawDistance(), c.draw) << c.type;
    EXPECT_EQ(m.GetFadeRange(), c.fade) << c.type;
  }
}

TEST_F(PAnimModelTest, StageHitPointsComeFromTheExtraRecordForStagesOneToTen) {
  CPAnimModelInfo m;
  // With no attribute set there is nothing to fall back on, so the answer is 0.
  EXPECT_EQ(m.GetStageHitPoints(3), 0);
  PropButes b;
  b.hitPoints = 100;
  m.propButes = &b;
  EXPECT_EQ(m.GetStageHitPoints(3), 100);
  PropExtraButes extra;
  // Stage n reads entry n - 1, so stage 5 reads entry 4 and gives 50. Stages 0, 11 and -1 lie
  // outside the ten entries and must fall back to the prop's own 100 without touching the array.
  for (int32_t i = 0; i < 10; ++i) extra.hitPoints[i] = (i + 1) * 10;
  m.propExtraButes = &extra;
  for (auto [stage, hp] : std::vector<std::pair<int32_t, int32_t>>{
           {0, 100}, {1, 10}, {5, 50}, {10, 100}, {11, 100}, {-1, 100}})
    EXPECT_EQ(m.GetStageHitPoints(stage), hp) << stage;
}

TEST_F(PAnimModelTest, AnimationGroupNoneOnlyForTheExactLowerCaseWord) {
  // A group really called "NULL" is registered, so the check can tell the lower-case word, which
  // means no group, from a name that is looked up. With a single package the ids start at 22700.
  MakeAnimGroups({"NULL", "Doors"});
  CPAnimModelInfo m;
  m.SetPropAnimGroup("null");
  EXPECT_EQ(m.GetAnimGroupId(), -1);
  m.SetPropAnimGroup(nullptr);
  EXPECT_EQ(m.GetAnimGroupId(), -1);
  m.SetPropAnimGroup("NULL");
  EXPECT_EQ(m.GetAnimGroupId(), 22700);
  m.SetPropAnimGroup("Doors");
  EXPECT_EQ(m.GetAnimGroupId(), 22701);
  // An unknown name sets the id back to -1; the id of "Doors" from the call before must not
  // linger.
  m.SetPropAnimGroup("Nothing");
  EXPECT_EQ(m.GetAnimGroupId(), -1);
}

TEST_F(PAnimModelTest, DamageAnimationsAreLookedUpTogether) {
  // The description is loaded first, since the record finds its amModel while being added.
  LoadTestModel("models\\wprops\\locker", {});
  CPAnimModelInfo* m = CModelInfo::AddPAnimModel(3, "locker");
  ASSERT_NE(m->amModel, nullptr);
  // The stored base name is cut to eight characters, yet the keys are hashed from the full name.
  // One call asks for twelve: idle, ten damage stages and the maximum, the last joined without a
  // backslash.
  m->SetDamageAnims("LockerLong");
  EXPECT_STREQ(m->animBaseName, "LockerLo");
  ASSERT_EQ(g_rec.animKeys.size(), 12u);
  EXPECT_EQ(g_rec.animKeys[0], Key("LockerLong\\IDLE"));
  EXPECT_EQ(g_rec.animKeys[1], Key("LockerLong\\DAMAGE01"));
  EXPECT_EQ(g_rec.animKeys[10], Key("LockerLong\\DAMAGE10"));
  EXPECT_EQ(g_rec.animKeys[11], Key("LockerLongDAMAGE_MAX"));
  EXPECT_EQ(m->GetDamageAnim(0), 40);
  EXPECT_EQ(m->GetDamageAnim(11), 51);
  EXPECT_EQ(m->GetDamageAnim(12), 0xFF) << "past the stages: none";
}

TEST_F(PAnimModelTest, DoorCollisionKindsOneToSix) {
  // Declared first so that the pools outlive everything made from them; the built-in models are
  // shut down by hand at the end, before the pools go.
  ScopedPoolsForTest pools;
  CColModel::InitialiseBuiltInModels();
  CPAnimModelInfo m;
  // Both ends of the range and their neighbours. Kind 7 comes right after 6, so it also shows that
  // a bad kind clears the pointer set before it.
  for (int32_t kind : {0, 1, 6, 7, -1}) {
    m.SetDoorColModelKind(kind);
    EXPECT_EQ(m.doorColModel, kind >= 1 && kind <= 6 ? GetDoorColModel(kind) : nullptr) << kind;
  }
  ShutdownBuiltInColModels();
}

TEST_F(PAnimModelTest, SocketTransformOnlyForKindsZeroAndOne) {
  LoadTestModel("models\\wprops\\gate", {});
  CPAnimModelInfo* m = CModelInfo::AddPAnimModel(4, "gate");
  CMatrix t;
  t.SetIdentity();
  t.position = CVector(10.0f, 20.0f, 30.0f);
  EXPECT_FALSE(m->GetSocketTransform(Key("Hinge"), t));  // no such socket
  g_rec.haveSocket = true;
  g_rec.socket.position = CVector(1.0f, 2.0f, 3.0f);
  // A socket that is found but has an unsuitable kind is refused, and the caller's matrix must
  // keep its old position.
  g_rec.socket.kind = 2;
  EXPECT_FALSE(m->GetSocketTransform(Key("Hinge"), t));
  EXPECT_EQ(t.position.x, 10.0f);
  g_rec.socket.kind = 1;
  ASSERT_TRUE(m->GetSocketTransform(Key("Hinge"), t));
  // The socket's offset is added to the position passed in: 10 + 1 and 20 + 2. Height gets a
  // further 0.200861 on top of 30 + 3.
  EXPECT_FLOAT_EQ(t.position.x, 11.0f);
  EXPECT_FLOAT_EQ(t.position.y, 22.0f);
  EXPECT_FLOAT_EQ(t.position.z, 33.200861f);
}

TEST_F(PAnimModelTest, AListAddingUpToAHalfDropsAboutHalfTheTime) {
  // The list names its pickups, so models with those names must be in the table for a draw to find
  // their numbers.
  CModelInfo::AddSimpleModel(20, "coin");
  CModelInfo::AddSimpleModel(21, "apple");
  PickupListButes list;
  // The weights are chances out of one and are not scaled up: 0.3 for a coin, 0.2 for an apple,
  // and the remaining 0.5 for no drop.
  list.entries[0] = {"coin", 0.3f};
  list.entries[1] = {"apple", 0.2f};
  CPAnimModelInfo* m = CModelInfo::AddPAnimModel(5, "barrel");
  m->pickupList = &list;
  // Without an entity there is no place to drop anything, so the call must return having made
  // nothing.
  CBuilding* none = nullptr;
  m->SpawnDamagePickup(none);
  EXPECT_TRUE(g_rec.pickups.empty());

  ScopedPoolsForTest pools;
  CMatrixLinkList::Init();
  auto* e = new CBuilding;
  e->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  // A fixed seed makes the 2000 draws the same on each run.
  g_randomGenerator.SetSeed(1);
  constexpr int32_t kDraws = 2000;
  for (int32_t i = 0; i < kDraws; ++i) m->SpawnDamagePickup(e);
  const auto drops = static_cast<int32_t>(g_rec.pickups.size());
  // About 1000 drops are expected and 901 to 1099 accepted, more than four standard deviations
  // (about 22 each) to either side.
  EXPECT_GT(drops, kDraws * 45 / 100);
  EXPECT_LT(drops, kDraws * 55 / 100);
  int32_t coins = 0;
  for (const auto& [model, at] : g_rec.pickups) {
    coins += model == 20;
    // Pickups appear 0.2 above the entity, which stands at height 3.
    EXPECT_FLOAT_EQ(at.z, 3.2f);
  }
  EXPECT_GT(coins, drops / 2);  // 0.3 of 0.5
  m->pickupList = nullptr;
  m->SpawnDamagePickup(e);
  EXPECT_EQ(static_cast<int32_t>(g_rec.pickups.size()), drops);
  delete e;
}

TEST_F(PAnimModelTest, EffectsOfTheTriggerAreMadeAndToldToDieSlowly) {
  // Static because the member functions of a local struct cannot use the enclosing function's
  // automatic variables; both lists are therefore cleared by hand before use.
  static std::vector<std::pair<int16_t, CVector>> made;
  static std::vector<float> dying;
  made.clear();
  dying.clear();
  static int token[3];
  struct Effects : EffectService {
    void* CreateEffectAt(int32_t id, const CMatrix& at) override {
      made.push_back({static_cast<int16_t>(id), at.position});
      // Distinct non-null addresses stand for the effects made; the array has room for three.
      return &token[made.size() - 1];
    }
    void SlowKillEffect(void*, float seconds) override { dying.push_back(seconds); }
  } effects;
  ScopedService<EffectService> effectsGuard{&effects};
  CPAnimModelInfo m;
  m.effectId1 = 4, m.effectTrigger1 = 2;
  m.effectId2 = 5, m.effectTrigger2 = 1;
  m.effectId3 = -1, m.effectTrigger3 = 2;  // no effect: nothing made
  ScopedPoolsForTest pools;
  CMatrixLinkList::Init();
  auto* e = new CBuilding;
  e->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  // Trigger 2 matches the first and third slots, but the third has no effect, so a single one is
  // made.
  m.SpawnPropEffects(e, 2, CVector(7.0f, 8.0f, 9.0f));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].first, 4);
  EXPECT_EQ(made[0].second.x, 7.0f);  // at the point for trigger 2
  m.SpawnPropEffects(e, 1, CVector(7.0f, 8.0f, 9.0f));
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[1].first, 5);
  EXPECT_EQ(made[1].second.x, 1.0f);  // at the entity otherwise
  // Each effect made is given five seconds to die away, so the caller has none to clean up.
  EXPECT_EQ(dying, (std::vector<float>{5.0f, 5.0f}));
  delete e;
}

TEST_F(PAnimModelTest, TreeIndexFromPath) {
  // The expected index is whatever slot the pool hands out, so no number is fixed here.
  const int32_t door = ActTreeRefPoolAdd("Door");
  ASSERT_GE(door, 0);
  EXPECT_EQ(CPAnimModelInfo::ActionTreeIndexFromPath("/Act/Props/Door.act", nullptr), door);
  // Either kind of slash separates folders. A bare file name gives -1 even though its tree is
  // known, and so do an unregistered tree and a null path.
  EXPECT_EQ(CPAnimModelInfo::ActionTreeIndexFromPath("\\Act\\Props\\Door.act", nullptr), door);
  EXPECT_EQ(CPAnimModelInfo::ActionTreeIndexFromPath("Door.act", nullptr), -1);
  EXPECT_EQ(CPAnimModelInfo::ActionTreeIndexFromPath("/Act/Props/Gate.act", nullptr), -1);
  EXPECT_EQ(CPAnimModelInfo::ActionTreeIndexFromPath(nullptr, nullptr), -1);
  CPAnimModelInfo* m = CModelInfo::AddPAnimModel(77, "shed");
  // With a model given, its number goes into the upper 16 bits and the tree's index stays in the
  // lower ones: 77 << 16 is 5046272, plus door.
  EXPECT_EQ(CPAnimModelInfo::ActionTreeIndexFromPath("/Act/Props/Door.act", m), (77 << 16) | door);
}

TEST_F(PAnimModelTest, MissingDefaultTreesAskForNothing) {
  // Three ids, from one below the first action tree to one above it, so the loop further down can
  // show that neither the tree nor its neighbours were touched.
  CStreaming::AddIdRange(static_cast<uint16_t>(kStreamFirstActionTree - 1), 3);
  PropButes doorButes, crateButes;
  doorButes.classKey = Key("DOOR");
  crateButes.classKey = Key("DAMAGEABLE");
  AddPropButes("door", &doorButes);
  AddPropButes("crate", &crateButes);
  CPAnimModelInfo* door = CModelInfo::AddPAnimModel(1, "door");
  CPAnimModelInfo* crate = CModelInfo::AddPAnimModel(2, "crate");
  // Set before loading, because the shared nodes are looked up during that call. Only these two of
  // the paths asked for have a node; the others come back null.
  NodeNames() = {"/Global/StandardDamage/", "/Global/Door/"};
  // Clears what the set-up left behind, so the log check below sees only the load itself.
  plat::ClearRecordedCalls();
  plat::ClearLog();

  CModelInfo::LoadDefaultPropActFiles();
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
  for (int32_t id = kStreamFirstActionTree - 1; id <= kStreamFirstActionTree + 1; ++id) {
    ASSERT_NE(CStreaming::GetInfo(id), nullptr);
    EXPECT_EQ(CStreaming::GetInfo(id)->loadState, STREAMSTATE_NOTLOADED) << id;
    EXPECT_EQ(CStreaming::GetInfo(id)->flags, 0) << id;
  }
  EXPECT_TRUE(LogMentions("missing"));
  // The shared nodes still bind doors and damageable props.
  EXPECT_EQ(door->actionNode, NodeFor("/Global/Door/"));
  EXPECT_EQ(crate->actionNode, NodeFor("/Global/StandardDamage/"));
  EXPECT_EQ(CPAnimModelInfo::GetSharedActionNode(1), NodeFor("/Global/Door/"));
  EXPECT_EQ(g_rec.nodesAsked.size(), 6u);
}

TEST_F(PAnimModelTest, BindingATreeGivesItsPropsTheirNodesAndUnbindingTakesThemAway) {
  const int32_t tree = ActTreeRefPoolAdd("Locker");
  // Three cases: a prop with both nodes, one with just the second, and one whose tree file is not
  // in the pool.
  PropButes first, secondOnly, other;
  first.actionTreeFile = secondOnly.actionTreeFile = "/Act/Props/Locker.act";
  first.actionNode = "/Global/Locker/Use/";
  first.secondActionNode = "/Global/Locker/";
  secondOnly.secondActionNode = "/Global/Locker/";
  other.actionTreeFile = "/Act/Props/Unknown.act";
  AddPropButes("lockerA", &first);
  AddPropButes("lockerB", &secondOnly);
  AddPropButes("bin", &other);
  CPAnimModelInfo* a = CModelInfo::AddPAnimModel(1, "lockerA");
  CPAnimModelInfo* b = CModelInfo::AddPAnimModel(2, "lockerB");
  CPAnimModelInfo* c = CModelInfo::AddPAnimModel(3, "bin");
  NodeNames() = {"/Global/Locker/Use/", "/Global/Locker/"};

  // Turns file names into tree indices and no more; nodes are given out later, when the tree
  // itself is bound.
  CModelInfo::SetupPropActionTrees();
  EXPECT_EQ(a->actionTreeIndex, tree);
  EXPECT_EQ(b->actionTreeIndex, tree);
  EXPECT_EQ(c->actionTreeIndex, -1);

  // The first node wins when there is one, otherwise the second is used. The bin, with tree index
  // -1, gets nothing. The streaming bank ends up holding the "/Global/Locker/" node, which
  // unbinding needs later.
  CModelInfo::BindPropActionTree(tree);
  EXPECT_EQ(a->actionNode, NodeFor("/Global/Locker/Use/"));
  EXPECT_EQ(b->actionNode, NodeFor("/Global/Locker/"));
  EXPECT_EQ(c->actionNode, nullptr);
  EXPECT_EQ(CStreaming::GetActionTreeBank(tree), NodeFor("/Global/Locker/"));

  CModelInfo::UnbindPropActionTree(tree);
  EXPECT_EQ(a->actionNode, nullptr);
  EXPECT_EQ(b->actionNode, nullptr);
  EXPECT_EQ(CStreaming::GetActionTreeBank(tree), nullptr);
  // Two props shared the tree, but its bank must be unlinked once, not once per prop.
  ASSERT_EQ(g_rec.unlinked.size(), 1u);
  EXPECT_EQ(g_rec.unlinked[0], NodeFor("/Global/Locker/"));
  // An index below zero and one with no tree behind it have to be accepted quietly.
  CModelInfo::BindPropActionTree(-1);
  CModelInfo::UnbindPropActionTree(500);
}

TEST_F(PAnimModelTest, FeetSyncKeys) {
  // Index 0 is the plain socket name and 4 the last one with a name; past it the key is 0, meaning
  // no socket.
  EXPECT_EQ(CPAnimModelInfo::GetFeetSyncSocketKey(0), Key("FeetSync"));
  EXPECT_EQ(CPAnimModelInfo::GetFeetSyncSocketKey(4), Key("FeetSyncRight"));
  EXPECT_EQ(CPAnimModelInfo::GetFeetSyncSocketKey(5), 0u);
}

}  // namespace
