// The door table, door users and pushes, the collision switches around the
// collision steps, and the door and locker save sections.
#include "world/entities/door_manager.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/door_save_writer.h"

namespace {

struct FakeDoor {
  bool locked = false, lockedToPeds = false, forceOpen = false, open = false;
  bool playerPush = false, partlyOpen = false;
  float openAmount = 0.0f;
  int beginPushes = 0, steps = 0;
};
std::map<const CEntity*, FakeDoor> g_doors;
std::map<const CEntity*, float> g_pushOf;  // the push each ped makes
std::map<const CEntity*, float> g_contact;
std::map<const CEntity*, std::pair<CEntity*, bool>> g_links;
CEntity* g_player = nullptr;
bool g_completion = false;

void InstallFakes() {
  DoorPropOps ops;
  ops.isLocked = [](const CEntity* d) { return g_doors[d].locked; };
  ops.isLockedToPeds = [](const CEntity* d) { return g_doors[d].lockedToPeds; };
  ops.isForceOpen = [](const CEntity* d) { return g_doors[d].forceOpen; };
  ops.isOpen = [](const CEntity* d) { return g_doors[d].open; };
  ops.setOpen = [](CEntity* d, bool on) { g_doors[d].open = on; };
  ops.letsPlayerPush = [](const CEntity* d) { return g_doors[d].playerPush; };
  ops.isPartlyOpen = [](const CEntity* d) { return g_doors[d].partlyOpen; };
  ops.computePush = [](CEntity*, CEntity* ped) { return g_pushOf[ped]; };
  ops.beginPush = [](CEntity* d) { ++g_doors[d].beginPushes; };
  ops.getOpenAmount = [](const CEntity* d) { return g_doors[d].openAmount; };
  ops.setOpenAmount = [](CEntity* d, float a) { g_doors[d].openAmount = a; };
  ops.stepAndAnimate = [](CEntity* d) { ++g_doors[d].steps; };
  SetDoorPropOps(ops);
  DoorManagerHooks hooks;
  hooks.completionMessageShown = [] { return g_completion; };
  hooks.isPlayer = [](const CEntity* p) { return p == g_player; };
  hooks.findPlayer = [] { return g_player; };
  hooks.setDoorLink = [](CEntity* p, CEntity* d, bool c) { g_links[p] = {d, c}; };
  hooks.setDoorContactAmount = [](CEntity* p, float a) { g_contact[p] = a; };
  SetDoorManagerHooks(hooks);
}

class DoorManagerTest : public WorldTest {
 protected:
  ScopedHooks<DoorPropOps> doorOps_;
  ScopedHooks<DoorManagerHooks> doorManagerHooks_;
  void SetUp() override {
    WorldTest::SetUp();
    CDoorManager::ResetState();
    g_doors.clear();
    g_pushOf.clear();
    g_contact.clear();
    g_links.clear();
    g_player = nullptr;
    g_completion = false;
    InstallFakes();
    AddModel(600, CVector(0, 0, 0), CVector(1, 0.1f, 2));
  }
  void TearDown() override {
    CDoorManager::ResetState();
    WorldTest::TearDown();
  }
  CObject* Door() { return MakeObject(600, CVector(0, 0, 0)); }
  CEntity* Ped() {
    auto* p = new TestPed;
    p->SetPositionXYZ(1, 1, 0);
    return p;
  }
};

TEST_F(DoorManagerTest, SettingABitOfANewKeyAppendsOnlyThatBit) {
  CDoorManager::SetDoorOpen(77, true);
  ASSERT_EQ(CDoorManager::GetDoorCount(), 1);
  EXPECT_EQ(CDoorManager::GetDoorEntry(0)->state, kDoorStateOpen);
  EXPECT_TRUE(CDoorManager::IsDoorOpen(77));
  EXPECT_FALSE(CDoorManager::IsDoorLocked(77));
  CDoorManager::SetDoorLocked(77, true);
  CDoorManager::SetDoorOpen(77, false);
  EXPECT_EQ(CDoorManager::GetDoorEntry(0)->state, kDoorStateLocked);
  EXPECT_FALSE(CDoorManager::IsDoorLockedToPeds(5));  // absent: false, nothing added
  EXPECT_EQ(CDoorManager::GetDoorCount(), 1);
}

TEST_F(DoorManagerTest, AFullTableIgnoresNewKeys) {
  for (uint32_t k = 1; k <= kDoorTableCapacity; ++k) CDoorManager::SetDoorLocked(k, true);
  CDoorManager::SetDoorOpen(9999, true);
  bool locked = true, toPeds = true, open = true;
  CDoorManager::GetDoorState(9998, true, &locked, &toPeds, &open);
  EXPECT_EQ(CDoorManager::GetDoorCount(), kDoorTableCapacity);
  EXPECT_FALSE(CDoorManager::IsDoorOpen(9999));
  EXPECT_FALSE(locked || toPeds || open);
}

TEST_F(DoorManagerTest, GetDoorStateAppendsTheDefaultLock) {
  bool locked = false, toPeds = true, open = true;
  CDoorManager::GetDoorState(12, true, &locked, &toPeds, &open);
  EXPECT_TRUE(locked);
  EXPECT_FALSE(toPeds || open);
  CDoorManager::GetDoorState(12, false, &locked, &toPeds, &open);  // entry wins over default
  EXPECT_TRUE(locked);
  EXPECT_EQ(CDoorManager::GetDoorCount(), 1);
}

TEST_F(DoorManagerTest, UserRulesForPlayerAndPeds) {
  CObject* door = Door();
  CEntity* player = Ped();
  CEntity* ped = Ped();
  g_player = player;
  struct Case {
    bool locked, lockedToPeds, player, expected;
  };
  const Case cases[] = {
      {true, false, true, false},   // a locked door refuses the player
      {true, false, false, true},   // ... but not a ped
      {false, true, false, false},  // locked to peds refuses peds
      {false, true, true, true},    // ... but not the player
      {false, false, false, true},
  };
  for (const Case& c : cases) {
    CDoorManager::Reset();
    g_doors[door].locked = c.locked;
    g_doors[door].lockedToPeds = c.lockedToPeds;
    CEntity* who = c.player ? player : ped;
    EXPECT_EQ(CDoorManager::AddDoorUser(who, door), c.expected);
    EXPECT_EQ(CDoorManager::IsUserPair(who, door), c.expected);
    // A locked door goes to the solid list; only doors not locked to peds pass.
    EXPECT_EQ(CDoorManager::GetSolidCount(), c.expected && c.locked ? 1 : 0);
    EXPECT_EQ(CDoorManager::GetPassCount(), c.expected && !c.lockedToPeds ? 1 : 0);
  }
  delete ped;
  delete player;
}

TEST_F(DoorManagerTest, ACompletionMessageStopsEveryNewUser) {
  CObject* door = Door();
  CEntity* ped = Ped();
  g_completion = true;
  EXPECT_FALSE(CDoorManager::AddDoorUser(ped, door));
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
  g_completion = false;
  g_doors[door].forceOpen = true;  // true without recording
  EXPECT_TRUE(CDoorManager::AddDoorUser(ped, door));
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
  delete ped;
}

TEST_F(DoorManagerTest, TheStrongerOfTwoPushersWins) {
  CObject* door = Door();
  CEntity* weak = Ped();
  CEntity* strong = Ped();
  g_pushOf[weak] = 0.3f;
  g_pushOf[strong] = 0.9f;
  ASSERT_TRUE(CDoorManager::AddDoorUser(weak, door));
  ASSERT_TRUE(CDoorManager::AddDoorUser(strong, door));
  CDoorManager::Process();
  EXPECT_FLOAT_EQ(g_contact[weak], 0.0f);
  EXPECT_FLOAT_EQ(g_contact[strong], 0.9f);
  EXPECT_EQ(g_links[strong].first, door);
  EXPECT_FALSE(g_links[strong].second);  // a push of 0.85 or more: no contact flag
  EXPECT_FLOAT_EQ(g_doors[door].openAmount, 0.9f);
  EXPECT_EQ(g_doors[door].beginPushes, 1);
  EXPECT_EQ(g_doors[door].steps, 1);  // one door, stepped once
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
  delete weak;
  delete strong;
}

TEST_F(DoorManagerTest, NoPushClearsTheLink) {
  CObject* door = Door();
  CEntity* ped = Ped();
  g_doors[door].openAmount = 0.5f;
  g_pushOf[ped] = 0.0f;
  CDoorManager::AddDoorUser(ped, door);
  CDoorManager::Process();
  EXPECT_EQ(g_links[ped].first, nullptr);
  EXPECT_FLOAT_EQ(g_doors[door].openAmount, 0.5f);  // a weaker push leaves it
  EXPECT_EQ(g_doors[door].beginPushes, 0);
  delete ped;
}

TEST_F(DoorManagerTest, PairsStopAtThirtyAndDeadPedsAreSkipped) {
  CObject* door = Door();
  std::vector<CEntity*> peds;
  for (int i = 0; i < 20; ++i) peds.push_back(Ped());  // the ped pool holds 24
  for (int round = 0; round < 2; ++round)
    for (CEntity* p : peds) CDoorManager::AddDoorUser(p, door);
  EXPECT_EQ(CDoorManager::GetUserPairCount(), kDoorUserPairCapacity);
  for (CEntity* p : peds) delete p;  // safe references null the pairs
  EXPECT_EQ(CDoorManager::GetUserPair(0)->ped, nullptr);
  CDoorManager::Process();
  EXPECT_EQ(g_doors[door].steps, 0);
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
}

TEST_F(DoorManagerTest, CollisionSwitchesStoreAndRestore) {
  CObject* solid = Door();
  CObject* pass = Door();
  g_doors[solid].open = true;
  solid->SetFlag(kEfCollidable, false);
  pass->SetFlag(kEfCollidable, true);
  pass->SetFlag(kEfUsesCollision, true);
  CDoorManager::AddSolidDoor(solid);
  CDoorManager::AddSolidDoor(solid);
  CDoorManager::AddPassDoor(pass);
  EXPECT_EQ(CDoorManager::GetSolidCount(), 1);
  CDoorManager::SetSolidDoorsCollidable(true);
  CDoorManager::SetPassDoorsPassable(true);
  EXPECT_TRUE(solid->GetFlag(kEfCollidable));
  EXPECT_FALSE(g_doors[solid].open);
  EXPECT_FALSE(pass->GetFlag(kEfCollidable));
  CDoorManager::SetSolidDoorsCollidable(false);
  CDoorManager::SetPassDoorsPassable(false);
  EXPECT_FALSE(solid->GetFlag(kEfCollidable));
  EXPECT_TRUE(g_doors[solid].open);
  EXPECT_EQ(pass->GetFlag(kEfCollidable), pass->IsCollidable());

  g_doors[pass].open = false;  // tidying keeps open doors only
  CDoorManager::TidyUserLists();
  EXPECT_EQ(CDoorManager::GetSolidCount(), 1);
  EXPECT_EQ(CDoorManager::GetPassCount(), 0);
}

TEST_F(DoorManagerTest, UsagePointsAreCachedAndTheOldestIsReplaced) {
  DoorPropOps ops = GetDoorPropOps();
  ops.getUsageQuad = [](const CEntity*, int32_t index, CVector c[4]) {
    if (index > 1) return false;
    c[0] = CVector(0, 0, 0);
    c[1] = CVector(2, 0, 0);
    c[2] = CVector(2, 1, 0);
    c[3] = CVector(0, 1, 0);
    return true;
  };
  SetDoorPropOps(ops);
  CObject* prop = MakeObject(600, CVector(10, 20, 0));
  const DoorUsagePoint* u = CDoorManager::GetUsagePoint(prop, 0, 5);
  ASSERT_NE(u, nullptr);
  EXPECT_FLOAT_EQ(u->centreX, 11.0f);
  EXPECT_FLOAT_EQ(u->centreY, 20.5f);
  EXPECT_FLOAT_EQ(u->halfLength, 1.0f);
  EXPECT_EQ(CDoorManager::GetUsagePoint(prop, 0, 9), u);
  EXPECT_EQ(u->lastUseFrame, 9);
  EXPECT_EQ(CDoorManager::GetUsagePoint(prop, 2, 9), nullptr);
}

// --- Save sections -----------------------------------------------------------------------------

TEST_F(DoorManagerTest, DoorSectionMatchesHandWrittenBytes) {
  CDoorManager::SetDoorLocked(0x11223344u, true);
  CDoorManager::SetDoorOpen(0xAABBCCDDu, true);
  std::vector<uint8_t> bytes(kDoorSaveSize, 0xEE);
  ASSERT_TRUE(CDoorManager::WriteSaveData(bytes.data(), bytes.size()));
  const uint8_t head[] = {2,    0,    0,    0,    0x10, 0x0D, 0, 0, 0x90, 0x01, 0,
                          0,    0x44, 0x33, 0x22, 0x11, 1,    0, 0, 0,    0xDD, 0xCC,
                          0xBB, 0xAA, 4,    0,    0,    0,    0, 0, 0,    0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + sizeof head),
            std::vector<uint8_t>(head, head + sizeof head));
  const uint8_t count[] = {2, 0, 0, 0};  // at byte 3,212, then 32 zero words
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3212, bytes.begin() + 3216),
            std::vector<uint8_t>(count, count + 4));
  DoorSaveImage image;
  image.entries = {{0x11223344u, 1}, {0xAABBCCDDu, 4}};
  EXPECT_EQ(bytes, WriteDoorSaveSection(image));
}

TEST_F(DoorManagerTest, DoorSectionRoundTrips) {
  for (uint32_t k = 1; k <= kDoorTableCapacity; ++k)
    CDoorManager::SetDoorLockedToPeds(k * 7, k & 1);
  std::vector<uint8_t> bytes(kDoorSaveSize);
  ASSERT_TRUE(CDoorManager::WriteSaveData(bytes.data(), bytes.size()));
  CDoorManager::Reset();
  ASSERT_TRUE(CDoorManager::ReadSaveData(bytes.data(), bytes.size()));
  ASSERT_EQ(CDoorManager::GetDoorCount(), kDoorTableCapacity);
  EXPECT_TRUE(CDoorManager::IsDoorLockedToPeds(7));
  EXPECT_FALSE(CDoorManager::IsDoorLockedToPeds(14));
  std::vector<uint8_t> again(kDoorSaveSize);
  CDoorManager::WriteSaveData(again.data(), again.size());
  EXPECT_EQ(again, bytes);
}

TEST_F(DoorManagerTest, DamagedDoorSectionsLeaveTheTableEmpty) {
  struct Case {
    const char* what;
    DoorSaveImage image;
    size_t size;
  };
  std::vector<Case> cases;
  auto base = [] {
    DoorSaveImage i;
    i.entries = {{5, 1}};
    return i;
  };
  cases.push_back({"version", base(), kDoorSaveSize});
  cases.back().image.version = 3;
  cases.push_back({"size", base(), kDoorSaveSize});
  cases.back().image.size = 3340;
  cases.push_back({"capacity", base(), kDoorSaveSize});
  cases.back().image.capacity = 401;
  cases.push_back({"reserved", base(), kDoorSaveSize});
  cases.back().image.reserved[31] = 1;
  cases.push_back({"count", base(), kDoorSaveSize});
  cases.back().image.count = 0xFFFFFFFF;
  cases.push_back({"short", base(), kDoorSaveSize - 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDoorManager::SetDoorLocked(99, true);
    plat::ClearLog();
    const std::vector<uint8_t> bytes = WriteDoorSaveSection(c.image);
    EXPECT_FALSE(CDoorManager::ReadSaveData(bytes.data(), c.size));
    EXPECT_EQ(CDoorManager::GetDoorCount(), 0);
    EXPECT_TRUE(LogMentions("DoorSaveData"));
  }
}

TEST_F(DoorManagerTest, LockerSectionRoundTripsWithinItsChapter) {
  bool opened = false;
  CLockerStates::MarkOpened(0x01020304u, &opened);
  EXPECT_TRUE(opened);
  CLockerStates::MarkOpened(0x0A0B0C0Du, nullptr);
  std::vector<uint8_t> bytes(kLockerSaveSize, 0xEE);
  ASSERT_TRUE(CLockerStates::WriteSaveData(bytes.data(), bytes.size(), 2));
  const uint8_t head[] = {1, 0, 0, 0, 0x30, 0x03, 0, 0, 75, 0,  0,  0,  2, 0, 0, 0,
                          4, 3, 2, 1, 1,    0,    0, 0, 13, 12, 11, 10, 1, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + sizeof head),
            std::vector<uint8_t>(head, head + sizeof head));
  LockerSaveImage image;
  image.chapter = 2;
  image.entries = {{0x01020304u, 1}, {0x0A0B0C0Du, 1}};
  EXPECT_EQ(bytes, WriteLockerSaveSection(image));

  CLockerStates::Clear();
  ASSERT_TRUE(CLockerStates::ReadSaveData(bytes.data(), bytes.size(), 2));
  EXPECT_EQ(CLockerStates::GetCount(), 2);
  bool applied = false;
  CLockerStates::Apply(0x0A0B0C0Du, &applied);
  EXPECT_TRUE(applied);

  // Saved in chapter 2, loaded in chapter 3: no locker comes back.
  ASSERT_TRUE(CLockerStates::ReadSaveData(bytes.data(), bytes.size(), 3));
  EXPECT_EQ(CLockerStates::GetCount(), 0);
}

TEST_F(DoorManagerTest, DamagedLockerSectionsLeaveTheTableAsItWas) {
  CLockerStates::MarkOpened(42, nullptr);
  LockerSaveImage bad[4];
  bad[0].version = 2;
  bad[1].size = 800;
  bad[2].capacity = 76;
  bad[3].reserved[0] = 7;
  for (const LockerSaveImage& image : bad) {
    const std::vector<uint8_t> bytes = WriteLockerSaveSection(image);
    EXPECT_FALSE(CLockerStates::ReadSaveData(bytes.data(), bytes.size(), 0));
    EXPECT_TRUE(CLockerStates::IsOpened(42));
  }
  const std::vector<uint8_t> good = WriteLockerSaveSection(LockerSaveImage{});
  EXPECT_FALSE(CLockerStates::ReadSaveData(good.data(), good.size() - 4, 0));
  EXPECT_TRUE(CLockerStates::IsOpened(42));
}

TEST_F(DoorManagerTest, LockerTableStopsAtSeventyFive) {
  for (uint32_t k = 1; k <= 80; ++k) CLockerStates::MarkOpened(k, nullptr);
  EXPECT_EQ(CLockerStates::GetCount(), kLockerTableCapacity);
  bool opened = false;
  CLockerStates::MarkOpened(200, &opened);
  EXPECT_FALSE(opened);
}

}  // namespace
