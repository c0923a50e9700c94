/*
 * Tests the life of breakable world objects: taking damage, breaking, ambient sound, removal by
 * creator kind and pool lookup. Replacement services record what objects ask of them in one shared
 * structure, which the fixture clears before each test, and the tests compare its counters with
 * the object's own fields. The fixture registers three models and reads object data for them from
 * memory, so a new object finds its threshold and sounds in its model's record. Time moves only
 * when a test advances the frame timer, which makes the spacing of hits exact.
 */
#include "world/entities/object.h"

#include <gtest/gtest.h>

#include <string>
#include <set>
#include <vector>

#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/object_data_writer.h"
#include "world/entities/object_data.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_indices.h"

namespace {

// What the replacement services have seen since SetUp. banksLoaded and loops go up and down, so
// they give the number held now rather than the number of calls.
struct Seen {
  std::vector<int32_t> stats;
  int32_t stimuli = 0;
  CEntity* stimulusSource = nullptr;
  int32_t brokenEvents = 0;
  std::vector<uint32_t> sounds;
  int32_t banksLoaded = 0;
  int32_t loops = 0;
};
Seen g_seen;
// The entity reported as the player's ped; null, as SetUp leaves it, means there is no player.
CEntity* g_player = nullptr;

struct FakeGameplay : GameplayService {
  void IncrementStat(int32_t stat, float) override { g_seen.stats.push_back(stat); }
};
struct FakeAI : AIService {
  void BroadcastStimulus(CEntity* source, int32_t, CEntity*) override {
    ++g_seen.stimuli;
    g_seen.stimulusSource = source;
  }
};
struct FakePeds : PedService {
  CEntity* PlayerPedEntity() override { return g_player; }
};
struct FakeScript : ScriptService {
  void RaiseObjectBrokenEvent(CEntity*) override { ++g_seen.brokenEvents; }
};
struct FakeAudio : AudioService {
  // Off: every handle reads as still playing, as when nobody answers.
  bool tracksLoops = false;
  // The comma operator counts the load first and then returns true, so loading always succeeds.
  bool LoadObjectBank(uint16_t) override { return ++g_seen.banksLoaded, true; }
  void UnloadObjectBank(uint16_t) override { --g_seen.banksLoaded; }
  bool IsObjectBankLoaded(uint16_t) override { return g_seen.banksLoaded > 0; }
  // Distances reach UpdateAmbientSound squared, so a loop of any size class is audible below 8 * 8
  // = 64.
  float SizeClassMaxDistance(uint8_t) override { return 8.0f; }
  // The object data's sound bank and sound ids.
  uint16_t ObjectSoundBank(const char*) override { return 3; }
  int32_t SoundId(const char*) override { return 5; }
  int32_t PlayObjectLoop(uint32_t, const CVector&, uint8_t, int32_t) override {
    // The new count doubles as the handle, so the first loop gets 1 and no handle given here is 0
    // as long as starts and stops balance.
    return ++g_seen.loops;
  }
  void StopObjectSound(int32_t) override { --g_seen.loops; }
  bool IsObjectSoundPlaying(int32_t handle) override {
    // With tracking on, just the handle equal to the current count reads as playing. Raising the
    // count by hand therefore makes an older handle look finished.
    return !tracksLoops || handle == g_seen.loops;
  }
};

class ObjectTest : public WorldTest {
 protected:
  FakeGameplay gameplay_;
  FakeAI ai_;
  FakeScript script_;
  FakeAudio audio_;
  FakePeds peds_;
  // Everything else objects ask gets the neutral answers.
  ScopedService<WeaponService> weapons_;
  ScopedService<EffectService> effects_;
  ScopedService<AudioService> audioGuard_{&audio_};
  ScopedService<GameplayService> gameplayGuard_{&gameplay_};
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<CameraService> camera_;
  ScopedService<ScriptService> scriptGuard_{&script_};
  ScopedService<HudService> hud_;
  ScopedService<ActionTreeService> actionTrees_;
  ScopedService<WorldService> world_;
  ScopedService<MinigameService> minigames_;
  static constexpr int32_t kCrate = 40;
  static constexpr int32_t kSafe = 41;
  static constexpr int32_t kBox = 42;

  void SetUp() override {
    WorldTest::SetUp();
    InitModelIndices();
    AddSphereModel(kCrate, 0.5f);
    AddSphereModel(kSafe, 0.5f);
    AddSphereModel(kBox, 0.5f);
    CModelInfo::AddSimpleModel(43, "DPE_CrateBrk");
    // Ties the named crate index to kCrate, the model the tests place, rather than to model 43.
    // TearDown sets the indices back.
    SetModelIndexFromName("DPE_CrateBrk", kCrate);
    ObjectDataEntry crate;
    crate.model = "m40";
    crate.threshold = 100;
    ObjectDataEntry safe;
    safe.model = "m41";
    // Exactly the unbreakable mark; the box below lies above it, and the two answer a hit
    // differently.
    safe.threshold = 30000;
    ObjectDataEntry box;
    box.model = "m42";
    box.threshold = 32000;
    box.soundBank = "hum.bnk";
    box.soundRadius = 10;  // squared: 100
    box.loopSound = "hum";
    const std::string text = WriteObjectData({crate, safe, box}, {});
    // Reading takes the text from memory and leaves the records known by name. ResolveModelIndices
    // must follow, once the models exist, before GetRecord can find them by index.
    CObjectData::Read(reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<uint32_t>(text.size()));
    CObjectData::ResolveModelIndices();
    ASSERT_NE(CObjectData::GetRecord(kCrate), nullptr);
    ASSERT_NE(CObjectData::GetRecord(kBox), nullptr);

    g_seen = Seen{};
    g_player = nullptr;
    // A fixed start from which the damage tests step the clock by hand.
    CFrameTimer::m_gameTimeMs = 10000;
  }
  void TearDown() override {
    CObjectData::ResetState();
    InitModelIndices();
    WorldTest::TearDown();
  }
  static CObject* Place(int32_t model) {
    auto* o = new CObject(model, false);
    o->SetPositionXYZ(5.0f, 5.0f, 0.0f);
    CWorld::Add(o);
    return o;
  }
};

TEST_F(ObjectTest, InitTakesTheRecordThreshold) {
  CObject* o = Place(kCrate);
  EXPECT_EQ(o->creatorKind, kObjectCreatorWorld);
  EXPECT_EQ(o->threshold, 100);
  EXPECT_FALSE(o->IsUnbreakable());
  EXPECT_TRUE(o->IsDestructible());
  EXPECT_FLOAT_EQ(o->GetDestructionThreshold(), 100.0f);
  EXPECT_TRUE(Place(kSafe)->IsUnbreakable());
  CObject* box = Place(kBox);  // above the unbreakable mark: hits never reduce it
  // Above the mark the hit is reported as taken although the threshold stays the same. At exactly
  // 30000 the next test expects false instead.
  EXPECT_TRUE(box->ApplyDamage(500.0f, nullptr));
  EXPECT_EQ(box->threshold, 32000);
}

TEST_F(ObjectTest, ThresholdThirtyThousandNeverBreaks) {
  CObject* o = Place(kSafe);
  for (int i = 0; i < 5; ++i) {
    // Half a second lies well outside the interval in which a second hit is ignored, so the
    // refusals come from the threshold and not from the timing.
    CFrameTimer::m_gameTimeMs += 500;
    EXPECT_FALSE(o->ApplyDamage(1.0e9f, nullptr));
  }
  EXPECT_EQ(o->threshold, 30000);
  EXPECT_FALSE(o->IsDestroyed());
}

TEST_F(ObjectTest, AHugeHitClampsTheThresholdToZeroAndBreaks) {
  CObject* o = Place(kCrate);
  // 3.0e10 does not fit in a 32-bit integer, so the result has to be limited while it is still a
  // float; converting it first would be undefined.
  EXPECT_TRUE(o->ApplyDamage(3.0e10f, nullptr));
  EXPECT_EQ(o->threshold, 0);
  EXPECT_TRUE(o->IsDestroyed());
}

TEST_F(ObjectTest, ANegativeResultNeverWrapsToAPositiveThreshold) {
  CObject* o = Place(kCrate);
  EXPECT_TRUE(o->ApplyDamage(100000.0f, nullptr));  // 100 - 100000 is 31,172 in 16 bits
  EXPECT_EQ(o->threshold, 0);
  EXPECT_TRUE(o->IsDestroyed());
}

TEST_F(ObjectTest, TwoHitsFiftyMsApartCountOnce) {
  CObject* o = Place(kCrate);
  EXPECT_TRUE(o->ApplyDamage(30.0f, nullptr));
  CFrameTimer::m_gameTimeMs += 50;
  EXPECT_FALSE(o->ApplyDamage(30.0f, nullptr));
  EXPECT_EQ(o->threshold, 70);
  // Now 101 ms after the first hit but 51 ms after the refused one. That this hit counts shows
  // that a refused hit does not restart the wait: 100 - 30 - 30 = 40.
  CFrameTimer::m_gameTimeMs += 51;
  EXPECT_TRUE(o->ApplyDamage(30.0f, nullptr));
  EXPECT_EQ(o->threshold, 40);
}

TEST_F(ObjectTest, NoDamageForZeroOrNegativeAmounts) {
  CObject* o = Place(kCrate);
  EXPECT_FALSE(o->ApplyDamage(0.0f, nullptr));
  EXPECT_FALSE(o->ApplyDamage(-5.0f, nullptr));
  EXPECT_EQ(o->threshold, 100);
}

struct BreakCase {
  const char* name;
  bool byPlayer;
  int32_t expectedStats;
};

// ObjectTest is already a test class, so the parameter is mixed in through the interface; the
// plain tests can go on using the fixture without one.
class ObjectBreakTest : public ObjectTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(ObjectBreakTest, ACrateBreakGivesTheStimulusAndOnlyThePlayerCounts) {
  auto* ped = new TestPed;
  // The same ped attacks in both cases; what differs is whether the ped service names it as the
  // player.
  if (GetParam().byPlayer) g_player = ped;
  CObject* o = Place(kCrate);
  // 150 against a threshold of 100 breaks the crate in one hit.
  EXPECT_TRUE(o->ApplyDamage(150.0f, ped));
  EXPECT_TRUE(o->IsDestroyed());
  EXPECT_EQ(g_seen.stimuli, 1);
  EXPECT_EQ(g_seen.stimulusSource, ped);
  EXPECT_EQ(static_cast<int32_t>(g_seen.stats.size()), GetParam().expectedStats);
  if (GetParam().expectedStats) {
    EXPECT_EQ(g_seen.stats[0], kStatCratesBroken);
  }
  EXPECT_EQ(o->responsible, ped);
  EXPECT_EQ(g_seen.brokenEvents, 1);
  EXPECT_TRUE(o->GetFlag(kEfBlastProof));
  EXPECT_TRUE(o->GetFlag(kEfStatic));
  // Deleted before the object on purpose: the object's reference to it must be cleared, not left
  // dangling.
  delete ped;
  // The breaker may go before the object does.
  EXPECT_EQ(o->responsible, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Attackers, ObjectBreakTest,
                         ::testing::Values(BreakCase{"player", true, 1},
                                           BreakCase{"other_ped", false, 0}),
                         CaseName());

TEST_F(ObjectTest, SilentBreakRaisesNoEvent) {
  CObject* o = Place(kCrate);
  // Breaks the object directly, without a hit. The threshold still has to end at 0, as it does
  // after fatal damage.
  o->Break(true);
  EXPECT_TRUE(o->IsDestroyed());
  EXPECT_EQ(g_seen.brokenEvents, 0);
  EXPECT_EQ(o->threshold, 0);
}

TEST_F(ObjectTest, DeleteMissionObjectsKeepsWorldAndCutsceneObjects) {
  const uint8_t kinds[] = {kObjectCreatorWorld, kObjectCreatorMission, kObjectCreatorTemporary,
                           kObjectCreatorCutscene, kObjectCreatorMission};
  for (uint8_t k : kinds) Place(kCrate)->creatorKind = k;
  CObject::DeleteMissionObjects();
  std::vector<int32_t> left;
  CPool* pool = CPools::GetObjectPool();
  // Free slots give null, so the walk covers the whole capacity and skips them. The kinds are
  // sorted afterwards so that the check does not depend on which slots were used.
  for (int32_t i = 0; i < pool->GetCapacity(); ++i)
    if (auto* o = static_cast<CObject*>(pool->GetAt(i))) left.push_back(o->creatorKind);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<int32_t>{1, 3, 4}));
  CObject::DeleteTemporaryObjects();
  // Three objects outlived the first call; the temporary one goes now, and the world and cutscene
  // ones stay.
  EXPECT_EQ(Used(pool), 2);
}

TEST_F(ObjectTest, RemovableByCreatorKind) {
  CObject o;
  // Indexed by the numeric creator kind: 2, 4 and 5 are the ones that may not be removed.
  const bool expected[] = {true, true, false, true, false, false, true};
  for (uint8_t k = 0; k < 7; ++k) {
    o.creatorKind = k;
    EXPECT_EQ(CObject::IsRemovable(&o), expected[k]) << int(k);
  }
}

TEST_F(ObjectTest, ABallSetStaticUsesItsOwnFlagAndSkipsItsSteps) {
  CObject* ball = Place(kCrate);
  ball->objectKind = kObjectKindBall;
  // Cleared first, so that finding it still clear below proves SetIsStatic did not touch it for a
  // ball.
  ball->SetFlag(kEfStatic, false);
  ball->SetIsStatic(true);
  EXPECT_FALSE(ball->GetFlag(kEfStatic));
  EXPECT_TRUE(ball->GetFlag(kEfSkipCollisionOnce));
  EXPECT_EQ(ball->restCounter, 10);
  // A speed is set after the ball is made static, so a control or collision step that was not
  // skipped would show as a changed speed, position or distance.
  ball->moveSpeed = CVector(1.0f, 0.0f, 0.0f);
  const CVector before = ball->GetPosition();
  ball->ProcessControl();
  ball->ProcessCollision(0);
  EXPECT_FLOAT_EQ(ball->moveSpeed.x, 1.0f);
  EXPECT_FLOAT_EQ(ball->GetPosition().x, before.x);
  EXPECT_FLOAT_EQ(ball->distanceMoved, 0.0f);
}

// Two limits keep the bank from being loaded and dropped over and over at the edge: it loads
// inside 100 but goes only beyond 225. The loop has its own, shorter limit of 64. All of these are
// squared distances.
TEST_F(ObjectTest, TheAmbientBankLoadsInsideItsRadiusAndGoesPastTheReleaseDistance) {
  CObject* o = Place(kBox);
  o->UpdateAmbientSound(120.0f);  // outside r = 100
  EXPECT_EQ(g_seen.banksLoaded, 0);
  o->UpdateAmbientSound(50.0f);
  EXPECT_EQ(g_seen.banksLoaded, 1);
  EXPECT_TRUE(o->objectFlags & kObjectSoundBankLoaded);
  EXPECT_EQ(g_seen.loops, 1);    // 50 < 8 * 8
  o->UpdateAmbientSound(70.0f);  // past the audible limit: the loop stops, the bank stays
  EXPECT_EQ(g_seen.loops, 0);
  EXPECT_EQ(g_seen.banksLoaded, 1);
  o->UpdateAmbientSound(225.0f);  // release distance: 100 + (100 + 25)
  EXPECT_EQ(g_seen.banksLoaded, 1);
  o->UpdateAmbientSound(226.0f);
  EXPECT_EQ(g_seen.banksLoaded, 0);
  EXPECT_FALSE(o->objectFlags & kObjectSoundBankLoaded);
}

// A loop the sound code has released reads as none, so the object starts it
// again on its next update instead of holding a dead handle.
TEST_F(ObjectTest, AReleasedLoopIsStartedAgain) {
  audio_.tracksLoops = true;
  CObject* o = Place(kBox);
  o->UpdateAmbientSound(50.0f);
  ASSERT_EQ(g_seen.loops, 1);
  const int32_t first = o->soundHandle;
  o->UpdateAmbientSound(50.0f);
  EXPECT_EQ(o->soundHandle, first) << "still playing: kept";
  // The object still holds handle 1 while the count is now 2, so the service reports handle 1 as
  // no longer playing.
  ++g_seen.loops;  // the first loop's sound is released
  o->UpdateAmbientSound(50.0f);
  EXPECT_NE(o->soundHandle, first);
  EXPECT_EQ(o->soundHandle, g_seen.loops);
}

TEST_F(ObjectTest, APropWithARecordKeepsItsOwnBankAndReleaseAllSoundsDropsIt) {
  auto* ped = new TestPed;
  g_player = ped;
  ped->SetPositionXYZ(5.0f, 10.0f, 0.0f);  // 25 from the prop
  auto* prop = new CPropAnim(kBox, nullptr);
  prop->SetModelIndexNoCreate(kBox);
  prop->SetPositionXYZ(5.0f, 5.0f, 0.0f);
  // Without an argument the distance is taken from the player's ped, so g_player must be set
  // first. Here it is 5 squared = 25, inside both the loop limit of 64 and the bank radius of 100.
  prop->UpdateAmbientSound();
  EXPECT_EQ(prop->GetPropFlag(kPropSoundBankLoaded), 1);
  EXPECT_EQ(g_seen.banksLoaded, 1);
  EXPECT_NE(prop->soundHandle, 0);
  // The prop is not a CObject from Place, yet this call has to reach it too and clear its own
  // loaded flag.
  CObject::ReleaseAllSounds();
  EXPECT_EQ(prop->GetPropFlag(kPropSoundBankLoaded), 0);
  EXPECT_EQ(g_seen.banksLoaded, 0);
  delete prop;
  EXPECT_EQ(g_seen.loops, 0);  // its loop stopped with it
  delete ped;
}

TEST_F(ObjectTest, ThePoolWalkMeetsObjectsInEverySlotAroundTheRunsOfFreeOnes) {
  CPool* pool = CPools::GetObjectPool();
  ASSERT_NE(pool, nullptr);
  const int32_t capacity = pool->GetCapacity();
  ASSERT_GT(capacity, 24);
  std::vector<CObject*> bySlot(static_cast<size_t>(capacity), nullptr);
  // Fills the pool completely and files each object under its real slot, so nothing depends on the
  // order in which the pool hands slots out.
  for (int32_t i = 0; i < capacity; ++i) {
    auto* o = new CObject(kBox, false);
    ASSERT_NE(o, nullptr);
    const int32_t slot = pool->GetIndex(o);
    ASSERT_GE(slot, 0);
    bySlot[static_cast<size_t>(slot)] = o;
  }
  // The survivors include the first and last slots and pairs on both sides of multiples of eight,
  // such as 7 and 8 or 15 and 16, with runs of free slots between them. A walk that skips free
  // slots in groups would miss one if it misjudged a boundary.
  const std::set<int32_t> kept = {0, 1, 7, 8, 15, 16, 23, capacity - 9, capacity - 8, capacity - 1};
  for (int32_t slot = 0; slot < capacity; ++slot)
    if (!kept.count(slot)) delete bySlot[static_cast<size_t>(slot)];
  for (int32_t slot : kept) bySlot[static_cast<size_t>(slot)]->UpdateAmbientSound(50.0f);
  // One load for each survivor is confirmed first, so the 0 after the release means that every one
  // was visited.
  ASSERT_EQ(g_seen.banksLoaded, static_cast<int32_t>(kept.size()));
  CObject::ReleaseAllSounds();
  EXPECT_EQ(g_seen.banksLoaded, 0);
  for (int32_t slot : kept)
    EXPECT_FALSE(bySlot[static_cast<size_t>(slot)]->objectFlags & kObjectSoundBankLoaded) << slot;
  for (int32_t slot : kept) delete bySlot[static_cast<size_t>(slot)];
}

TEST_F(ObjectTest, AnObjectMadeFromADummyTakesItsPlaceAreaAndCollectible) {
  auto* dummy = new CDummyObject;
  dummy->SetModelIndexNoCreate(kCrate);
  dummy->SetPositionXYZ(7.0f, 8.0f, 1.0f);
  dummy->areaCode = 13;
  // This value must arrive as the object's collectibleId.
  dummy->word = 99;
  auto* o = new CObject(dummy);
  EXPECT_EQ(o->modelIndex, kCrate);
  EXPECT_FLOAT_EQ(o->GetPosition().x, 7.0f);
  EXPECT_FLOAT_EQ(o->spawnMatrix.position.y, 8.0f);
  EXPECT_EQ(o->areaCode, 13);
  EXPECT_EQ(o->collectibleId, 99);
  EXPECT_EQ(o->threshold, 100);
  o->collectibleId = 0;
  // Neither object was added to the world, so the test deletes both itself.
  delete o;
  delete dummy;
}

TEST_F(ObjectTest, PoolIndexCountsOnIntoTheOverflowPools) {
  CObject* o = Place(kCrate);
  EXPECT_EQ(CObject::GetPoolIndex(o), CPools::GetObjectPool()->GetIndex(o));
  EXPECT_TRUE(IsValidObjectPointer(o));
  // Lives on the stack, outside the pools, so the index is -1 and the pointer does not count as
  // valid even though the object exists.
  CObject local;
  EXPECT_EQ(CObject::GetPoolIndex(&local), -1);
  EXPECT_FALSE(IsValidObjectPointer(&local));
}

}  // namespace
