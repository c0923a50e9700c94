// Accessories: the pairs file, the rolls a ped makes, knocking off, resting
// and the dropped accessories' deletion.
#include "world/entities/accessories.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/random_generator.h"
#include "render/objects/rw_objects.h"
#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/text_archive_writer.h"
#include "world/streaming/streaming.h"

namespace {

constexpr int32_t kPedModel = 300;
constexpr int32_t kHatModel = 400;

std::map<CEntity*, CPedAccessoryContainer*> g_boxes;
bool g_winter = false;
CVector g_camera;
// g_attached also serves as the attachment handle. It is raised before it is returned, so the
// first handle is 1 and 0 stays free to mean no attachment.
int g_attached = 0, g_removed = 0;

// The peds' containers and sockets, the attachments, the season and the
// camera, as the test sets them.
struct AccessoryPeds : PedService {
  CPedAccessoryContainer* AccessoryContainer(CEntity* ped) override {
    auto it = g_boxes.find(ped);
    return it == g_boxes.end() ? nullptr : it->second;
  }
  // The same socket for whatever name is asked, which the first test reads back as the hat's
  // ownerSocket.
  int32_t FindPedSocket(CEntity*, HashID) override { return 3; }
};
struct AccessoryAnimation : AnimationService {
  uint32_t AttachAccessory(CAccessory*, AM_RenObj*, int32_t, HashID) override {
    return ++g_attached;
  }
  void RemoveAttachment(uint32_t) override { ++g_removed; }
};
// Reads the flag at each call, so a test can change the season between two calls for the same ped.
struct AccessorySeason : GameplayService {
  bool IsWinterOutdoors() override { return g_winter; }
};
struct AccessoryCamera : CameraService {
  bool Position(CVector& out) override {
    out = g_camera;
    return true;
  }
};

// Each service is declared just before its guard. Members are built in order and destroyed in
// reverse, so a guard never holds a pointer to a service that is already gone.
class AccessoriesTest : public WorldTest {
 protected:
  AccessoryPeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  AccessoryAnimation animation_;
  ScopedService<AnimationService> animationGuard_{&animation_};
  AccessorySeason season_;
  ScopedService<GameplayService> seasonGuard_{&season_};
  AccessoryCamera camera_;
  ScopedService<CameraService> cameraGuard_{&camera_};
  void SetUp() override {
    WorldTest::SetUp();
    CAccessoryManager::ResetState();
    g_boxes.clear();
    g_winter = false;
    // Far off by default, so that closeness to the camera doesn't keep a dropped accessory; the
    // test that wants it near moves it.
    g_camera = CVector(1000, 1000, 0);
    g_attached = g_removed = 0;
    // The game clock is static and outlives the fixture, so its value is put back in TearDown.
    savedClockMs_ = CFrameTimer::m_gameTimeMs;
    SetNow(0.0f);
    CModelInfo::AddSimpleModel(kPedModel, "Kid");
    CModelInfo::AddSimpleModel(kHatModel, "Hat");
    // The hat is in memory: streaming holds its record as loaded.
    CStreaming::ResetState();
    CStreaming::AddIdRange(kHatModel, 1);
    CStreaming::GetInfo(kHatModel)->loadState = STREAMSTATE_LOADED;
    // A fixed seed makes the probability rolls come out the same in each run.
    g_randomGenerator.SetSeed(12345);
  }
  void TearDown() override {
    // The manager shuts down while the peds and containers still exist. The containers go next and
    // the peds last, and the map is cleared only after both loops have used it.
    CAccessoryManager::ShutDown();
    for (auto& [ped, box] : g_boxes) delete box;
    for (auto& [ped, box] : g_boxes) delete ped;
    g_boxes.clear();
    CAccessoryManager::ResetState();
    CStreaming::ResetState();
    CFrameTimer::m_gameTimeMs = savedClockMs_;
    WorldTest::TearDown();
  }
  // The game clock at `seconds`, whole milliseconds.
  static void SetNow(float seconds) {
    // Rounds rather than truncates, so a product that falls just under a whole millisecond doesn't
    // lose one.
    CFrameTimer::m_gameTimeMs = static_cast<uint32_t>(std::lround(seconds * 1000.0f));
  }
  uint32_t savedClockMs_ = 0;

  // The caller gets a plain pointer and must not delete it, as the map now owns the ped. A test
  // that frees its peds itself has to clear the map too.
  CEntity* MakePed() {
    auto* p = new TestPed;
    p->SetModelIndexNoCreate(kPedModel);
    g_boxes[p] = new CPedAccessoryContainer;
    return p;
  }
  // Matches the models by the hashes of the names SetUp registers. Adding a socket name again
  // gives back its old index, so pairs made one after another share theirs.
  static AccessoryPedPair Pair(uint8_t probability, uint8_t flags) {
    AccessoryPedPair p;
    p.pedNameKey = ComputeNameHash("Kid");
    p.accessoryNameKey = ComputeNameHash("Hat");
    p.pedSocket = static_cast<uint16_t>(AccessorySocketNames::AddName("Head"));
    p.accessorySocket = static_cast<uint16_t>(AccessorySocketNames::AddName("Root"));
    p.probability = probability;
    p.seasonFlags = flags;
    return p;
  }
  // An accessory knocked off a ped, with a render object when asked.
  CAccessory* Dropped(bool withRenderObject) {
    // A new ped each time, so the limit of two accessories a ped is never met here.
    CEntity* ped = MakePed();
    const int32_t slot = CAccessoryManager::AttachAccessory(ped, kHatModel, 0, 1, nullptr);
    EXPECT_GE(slot, 0);
    CAccessory* a = g_boxes[ped]->GetAccessory(slot);
    // The render object has to be attached while the accessory still has an owner, hence before
    // KnockOff. One is made only if attaching has not already made it.
    if (withRenderObject && !a->rwObject) {
      a->AttachRwObject(RwClumpModel::Create());
      a->AttachToOwner();
    }
    if (!withRenderObject) a->DeleteRwObject();
    // A chance of 1 makes this certain. The returned accessory stays on the manager's list without
    // an owner, so the pointer is good only until an Update or RemoveDropped deletes it.
    g_boxes[ped]->KnockOff(1.0f);
    EXPECT_EQ(a->owner, nullptr);
    EXPECT_EQ(a->attachment, 0u);
    return a;
  }
};

TEST_F(AccessoriesTest, ProbabilityHundredAlwaysAndZeroNeverApplies) {
  CAccessoryManager::AddPair(Pair(100, kAccessoryAllSeasons));
  CEntity* ped = MakePed();
  CAccessoryManager::GiveAccessories(ped);
  EXPECT_EQ(g_boxes[ped]->Count(), 1);
  CAccessory* hat = g_boxes[ped]->GetAccessory(0);
  ASSERT_NE(hat, nullptr);
  EXPECT_EQ(hat->owner, ped);
  EXPECT_EQ(hat->ownerSocket, 3);
  EXPECT_EQ(hat->accessoryModel, kHatModel);
  EXPECT_EQ(hat->GetType(), kEntityTypeAccessory);

  // Clears out the pair with probability 100, so the second half rolls against the zero pair
  // alone.
  CAccessoryManager::ShutDown();
  CAccessoryManager::ResetState();
  CAccessoryManager::AddPair(Pair(0, kAccessoryAllSeasons));
  CEntity* other = MakePed();
  // Many tries, since a single one could also come out empty with a small chance above zero.
  for (int i = 0; i < 20; ++i) CAccessoryManager::GiveAccessories(other);
  EXPECT_EQ(g_boxes[other]->Count(), 0);
}

TEST_F(AccessoriesTest, AnAccessoryNotInMemoryIsAskedOfStreaming) {
  // Undoes the loaded state SetUp gave the hat, so the pair applies but its model can't be used
  // yet.
  CStreaming::GetInfo(kHatModel)->loadState = STREAMSTATE_NOTLOADED;
  CAccessoryManager::AddPair(Pair(100, kAccessoryAllSeasons));
  CEntity* ped = MakePed();
  // Emptied just before the call, so that the line looked for below can only come from this
  // request.
  plat::ClearLog();
  CAccessoryManager::GiveAccessories(ped);
  EXPECT_EQ(g_boxes[ped]->Count(), 0);
  // The test's hat has no texture dictionary, so streaming turns it down.
  EXPECT_TRUE(LogMentions("CStreaming::RequestModel: model 400"));
}

TEST_F(AccessoriesTest, WinterOnlyPairsNeedWinter) {
  CAccessoryManager::AddPair(Pair(100, kAccessoryWinterOnly));
  CEntity* ped = MakePed();
  CAccessoryManager::GiveAccessories(ped);
  EXPECT_EQ(g_boxes[ped]->Count(), 0);
  g_winter = true;
  // The same ped is asked again: the refusal out of season left its container empty, and only the
  // season has changed.
  CAccessoryManager::GiveAccessories(ped);
  EXPECT_EQ(g_boxes[ped]->Count(), 1);
}

TEST_F(AccessoriesTest, AWinterOnlyAccessoryIsNeverKnockedOff) {
  CAccessoryManager::AddPair(Pair(100, kAccessoryWinterOnly));
  // The winter pair is added first and so takes slot 0; this one takes the other slot and is the
  // one that can be lost.
  CAccessoryManager::AddPair(Pair(100, kAccessoryAllSeasons));
  g_winter = true;
  CEntity* ped = MakePed();
  CAccessoryManager::GiveAccessories(ped);
  ASSERT_EQ(g_boxes[ped]->Count(), 2);
  g_boxes[ped]->KnockOff(0.0f);  // no chance: nothing
  g_boxes[ped]->KnockOff(-1.0f);
  EXPECT_EQ(g_boxes[ped]->Count(), 2);
  // Even at full chance only the hat for all seasons goes. The one left in slot 0 still points to
  // the winter pair.
  g_boxes[ped]->KnockOff(5.0f);  // counts as 1
  EXPECT_EQ(g_boxes[ped]->Count(), 1);
  ASSERT_NE(g_boxes[ped]->GetAccessory(0), nullptr);
  EXPECT_TRUE(g_boxes[ped]->GetAccessory(0)->pairRecord->seasonFlags & kAccessoryWinterOnly);
}

// The bike helmet goes on only when allowed. The helmet is the first model of
// its name: a model further up the table of the same name is no helmet.
TEST_F(AccessoriesTest, TheBikeHelmetNeedsLeaveAndIsTheFirstModelOfItsName) {
  // Below kHatModel's 400, so a search by name from the start of the table meets this model first.
  constexpr int32_t kEarlierModel = 350;
  struct Case {
    bool earlierHelmet, allowed;
    int count;
  };
  // With no earlier model the hat is the helmet, so leave decides: 0 without it, 1 with it. In the
  // last case model 350 has the name first, so the hat counts as an ordinary accessory and goes on
  // without leave.
  for (const Case& c : {Case{false, false, 0}, Case{false, true, 1}, Case{true, false, 1}}) {
    // This clears the manager but not the model table, so model 350 would stay for later cases.
    // The case that adds it therefore comes last.
    CAccessoryManager::ShutDown();
    CAccessoryManager::ResetState();
    CModelInfo::RenameModel(kHatModel, "BIKEHELMET");
    if (c.earlierHelmet) CModelInfo::AddSimpleModel(kEarlierModel, "BIKEHELMET");
    AccessoryPedPair pair = Pair(100, kAccessoryAllSeasons);
    // The rename means the pair's name hash for "Hat" no longer finds the model, so the index is
    // given directly.
    pair.accessoryModel = kHatModel;
    CAccessoryManager::AddPair(pair);
    CAccessoryManager::SetAllowBikeHelmet(c.allowed);
    CEntity* ped = MakePed();
    CAccessoryManager::GiveAccessories(ped);
    EXPECT_EQ(g_boxes[ped]->Count(), c.count) << c.earlierHelmet << c.allowed;
  }
}

TEST_F(AccessoriesTest, APedHoldsTwoAndAFullPoolChangesNothing) {
  CEntity* ped = MakePed();
  EXPECT_EQ(CAccessoryManager::AttachAccessory(ped, kHatModel, 0, 1, nullptr), 0);
  EXPECT_EQ(CAccessoryManager::AttachAccessory(ped, kHatModel, 0, 1, nullptr), 1);
  EXPECT_EQ(CAccessoryManager::AttachAccessory(ped, kHatModel, 0, 1, nullptr), -1);
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 2);

  std::vector<CAccessory*> filler;
  // The loop relies on this class's new giving null once its pool is full; the ordinary one would
  // throw instead.
  for (CAccessory* a = new CAccessory; a; a = new CAccessory) filler.push_back(a);
  CEntity* other = MakePed();
  EXPECT_EQ(CAccessoryManager::AttachAccessory(other, kHatModel, 0, 1, nullptr), -1);
  // The fillers hold pool slots but are not on the manager's list, so the count is still the first
  // ped's two, and the failed attach added nothing to it.
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 2);
  EXPECT_EQ(g_boxes[other]->Count(), 0);
  // The slots go back before TearDown, as nothing else owns these.
  for (CAccessory* a : filler) delete a;
}

TEST_F(AccessoriesTest, AtMostOneDeletionAFrame) {
  Dropped(false);
  Dropped(false);
  Dropped(false);
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 3);
  // Without a render object the three can go at once, whatever the clock or camera says, yet each
  // Update takes one. The fourth finds nothing left to delete.
  for (int32_t left : {2, 1, 0, 0}) {
    CAccessoryManager::Update();
    EXPECT_EQ(CAccessoryManager::GetLiveCount(), left);
  }
}

TEST_F(AccessoriesTest, ADroppedAccessoryNearTheCameraIsKept) {
  CAccessory* a = Dropped(true);
  g_camera = a->GetRootPosition();
  // Long past the 10 seconds, so only the camera's nearness can be what keeps it.
  SetNow(1000.0f);
  CAccessoryManager::Update();
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 1);
  g_camera = CVector(500, 500, 0);
  // The clock is set back to 9 seconds after the drop. With the camera now away, this shows that
  // age alone still holds the deletion off.
  SetNow(a->droppedTime + 9.0f);  // not yet 10 seconds
  CAccessoryManager::Update();
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 1);
  SetNow(a->droppedTime + 11.0f);
  CAccessoryManager::Update();
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 0);
}

TEST_F(AccessoriesTest, DropGivesASpeedAndOverEmptySpaceNoRest) {
  CAccessory* a = Dropped(true);
  EXPECT_GT(g_removed, 0);  // the attachment went
  // Only the speed across the ground is measured; the vertical part is left out.
  EXPECT_GE(std::sqrt(a->moveSpeed.x * a->moveSpeed.x + a->moveSpeed.y * a->moveSpeed.y), 0.04f);
  EXPECT_FLOAT_EQ(a->turnSpeed.y, 0.13f);
  a->SetPositionXYZ(0, 0, 50);
  a->RestOnGround();  // no ground found: it keeps falling
  EXPECT_FLOAT_EQ(a->GetPosition().z, 50.0f);
  // Resting sets the speed to zero, so a speed that remains shows the accessory was not taken as
  // landed, beyond its height being unchanged.
  EXPECT_NE(a->moveSpeed.MagnitudeSqr(), 0.0f);
}

TEST_F(AccessoriesTest, RemovingTheDroppedOnesFreesTheirSlots) {
  CEntity* ped = MakePed();
  CAccessoryManager::AttachAccessory(ped, kHatModel, 0, 1, nullptr);
  Dropped(true);
  Dropped(false);
  // One worn and two dropped. The list and the pool are checked separately, since taking an
  // accessory off the list without freeing it would leak its slot.
  EXPECT_EQ(Used(CPools::GetPool(PoolId::Accessory)), 3);
  CAccessoryManager::RemoveDropped();
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 1);
  EXPECT_EQ(CAccessoryManager::GetLive(0)->owner, ped);
  EXPECT_EQ(Used(CPools::GetPool(PoolId::Accessory)), 1);
}

TEST_F(AccessoriesTest, TheWorldsRestartLetsTheDroppedOnesGo) {
  Dropped(true);
  Dropped(false);
  // The peds go first: only ownerless accessories are left.
  for (auto& [ped, box] : g_boxes) delete box;
  for (auto& [ped, box] : g_boxes) delete ped;
  // Cleared by hand so that TearDown doesn't delete the same peds and containers again.
  g_boxes.clear();
  ASSERT_EQ(CAccessoryManager::GetLiveCount(), 2);
  CWorld::ShutDownForRestart();
  // None is left in the list to outlive its pool slot.
  EXPECT_EQ(CAccessoryManager::GetLiveCount(), 0);
  EXPECT_EQ(Used(CPools::GetPool(PoolId::Accessory)), 0);
}

TEST_F(AccessoriesTest, SocketNamesStopAtTheirCapacity) {
  EXPECT_EQ(AccessorySocketNames::AddName("Head"), 0);
  EXPECT_EQ(AccessorySocketNames::AddName("Head"), 0);
  EXPECT_EQ(AccessorySocketNames::AddName("head"), 1);  // case counts
  // Starts at 2 because "Head" and "head" already hold 0 and 1. Each new name gets the next index
  // until the table is full.
  for (int32_t i = 2; i < kAccessorySocketNameCapacity; ++i)
    EXPECT_EQ(AccessorySocketNames::AddName(("s" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(AccessorySocketNames::AddName("one too many"), -1);
  EXPECT_EQ(AccessorySocketNames::GetCount(), kAccessorySocketNameCapacity);
  EXPECT_EQ(AccessorySocketNames::GetName(kAccessorySocketNameCapacity), nullptr);
  AccessorySocketNames::Clear();
  const int32_t i = AccessorySocketNames::AddName("AVeryLongSocketNameIndeed");
  // Only the first 16 characters are kept: "AVeryLongSocket" is 15 and the N of "Name" is the
  // last.
  EXPECT_STREQ(AccessorySocketNames::GetName(i), "AVeryLongSocketN");
}

TEST_F(AccessoriesTest, PairsFileLoadsAndStopsAtCapacity) {
  TextArchiveWriter w;
  // Five blocks more than fit; the load must stop at the capacity rather than write past it.
  for (int i = 0; i < kAccessoryPairCapacity + 5; ++i) {
    w.BeginBlock("AccessoryPedPair");
    w.String("Ped", "Kid").String("Accessory", "Hat");
    w.String("SocketOnPed", "Head").String("SocketOnAccessory", "Root");
    // The key's spelling is the one the loader reads, so correcting it here alone would lose the
    // value. Chances alternate between 40 and 41, and pair 1 is expected to have 41.
    w.Int("Probablility", 40 + (i % 2)).Bool("WinterOnly", true).Bool("AllSeasons", false);
    w.EndBlock();
  }
  Put("Config/Dat/accssory.dat", w.Text());
  CAccessoryManager::LoadPairs("Config/Dat/accssory.dat");
  ASSERT_EQ(CAccessoryManager::GetPairCount(), kAccessoryPairCapacity);
  const AccessoryPedPair* p = CAccessoryManager::GetPair(1);
  EXPECT_EQ(p->pedNameKey, ComputeNameHash("Kid"));
  EXPECT_EQ(p->accessoryNameKey, ComputeNameHash("Hat"));
  EXPECT_STREQ(AccessorySocketNames::GetName(p->pedSocket), "Head");
  EXPECT_STREQ(AccessorySocketNames::GetName(p->accessorySocket), "Root");
  EXPECT_EQ(p->probability, 41);
  EXPECT_EQ(p->seasonFlags, kAccessoryWinterOnly);
  CAccessoryManager::RequestAccessoryModels();
  // The file gives only names; the model index is filled in from them by the request just made.
  EXPECT_EQ(CAccessoryManager::GetPair(0)->accessoryModel, kHatModel);
}

}  // namespace

// --- Resting on real ground ----------------------------------------------------------------------

#include "tests/world/entities/world_col_support.h"

namespace {

class AccessoryGroundTest : public WorldColTest {};

TEST_F(AccessoryGroundTest, ADroppedAccessoryRestsOnTheGroundBelowIt) {
  // The box reaches from z = -1 to z = 1 and stands at the origin, which puts the floor's top at
  // 1.
  Building(BoxModel(30, CVector(-20, -20, -1), CVector(20, 20, 1)), CVector(0, 0, 0));
  auto* a = new CAccessory;
  ASSERT_NE(a, nullptr);
  a->SetModelIndexNoCreate(SphereModel(31, 0.2f));
  a->SetPositionXYZ(0, 0, 0.5f);  // sunk into the floor, whose top is z = 1
  // A speed that isn't zero, so that the zero expected after resting is really the work of
  // RestOnGround.
  a->moveSpeed = CVector(0.01f, 0, -0.05f);
  a->RestOnGround();
  EXPECT_NEAR(a->GetPosition().z, 1.0f + a->GetBoundRadius(), 1e-4f);  // ground + radius
  EXPECT_EQ(a->moveSpeed.MagnitudeSqr(), 0.0f);
  // Looks at three bits only: 0x04 and 0x08 must be set and 0x02 clear, and the other flags are
  // left unchecked.
  EXPECT_EQ(a->physFlagsA & 0x0E, 0x0C);
  a->SetPositionXYZ(0, 0, 5.0f);  // above the ground: left to fall
  a->RestOnGround();
  EXPECT_FLOAT_EQ(a->GetPosition().z, 5.0f);
  // Made directly rather than through the manager, so the test has to free it itself.
  delete a;
}

}  // namespace
