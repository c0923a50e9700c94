// The door table, door users and pushes, the collision switches around the
// collision steps, and the door and locker save sections.
#include "world/entities/door_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "acttree/nodes/action_node.h"
#include "render/objects/rw_objects.h"
#include "tests/support/log_lines.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/door_save_writer.h"
#include "world/entities/door.h"
#include "world/entities/prop_anim.h"

namespace {

// What the door code last told each ped: the contact amount here, and in g_links the door with its
// contact flag. A null door means that the link was cleared.
std::map<const CEntity*, float> g_contact;
std::map<const CEntity*, std::pair<CEntity*, bool>> g_links;
// Serves both as the ped that counts as the player and as the player's door user. Null means there
// is no player.
CEntity* g_player = nullptr;
bool g_completion = false;
std::vector<std::pair<CPropAnim*, ActionNode*>> g_played;
// Steps counted per door. Indexing a door that was not stepped gives 0, so tests may read it
// directly.
std::map<const CPropAnim*, int> g_steps;
// Recognised by its address only; the tests look at which node was played, not at what is in it.
ActionNodeBank g_parametric;
int g_controllerToken = 0;  // stands for a controller the test never reads

// The peds around the doors and the minigames' completion message.
struct DoorPeds : PedService {
  bool IsPlayerPed(const CEntity* p) override { return p == g_player; }
  CEntity* PlayerAsDoorUser() override { return g_player; }
  void SetDoorLink(CEntity* p, CEntity* d, bool c) override { g_links[p] = {d, c}; }
  void SetDoorContactAmount(CEntity* p, float a) override { g_contact[p] = a; }
};
struct DoorMinigames : MinigameService {
  bool ShowingCompletionMessage() override { return g_completion; }
};

// The doors' controllers, and their usage quads once a test gives them.
struct DoorControllers : ActionTreeService {
  // Off by default, so a prop has no usage quad until a test turns this on.
  bool usageQuads = false;
  ActionController* CreatePropController(CPropAnim*) override {
    // The token is only passed around as a pointer and must not be dereferenced. It is static,
    // which is why destroying a controller does nothing.
    return reinterpret_cast<ActionController*>(&g_controllerToken);
  }
  void DestroyPropController(CPropAnim*, ActionController*) override {}
  ActionNode* BankAtPath(const char* path) override {
    // Any other path finds no node, so only the parametric opening can be played.
    return std::string(path) == kDoorOpenParametricPath ? &g_parametric : nullptr;
  }
  void PlayPropNode(CPropAnim* p, ActionNode* n) override { g_played.push_back({p, n}); }
  void StepPropController(CPropAnim* p, float) override { ++g_steps[p]; }
  // Quads exist for index 0 and 1 only. The corners form a 2 by 1 rectangle in the prop's own
  // space, and c must have room for four vectors.
  bool PropUsageQuad(const CPropAnim*, int32_t index, CVector* c) override {
    if (!usageQuads || index > 1) return false;
    c[0] = CVector(0, 0, 0);
    c[1] = CVector(2, 0, 0);
    c[2] = CVector(2, 1, 0);
    c[3] = CVector(0, 1, 0);
    return true;
  }
};

class DoorManagerTest : public WorldTest {
 protected:
  // The doors are real prop-anims; their controller and the peds around them
  // are the test's.
  DoorControllers controllers_;
  // Each guard is declared after its service and so is destroyed before it. The guards outlast
  // TearDown, so doors deleted there still reach these services.
  ScopedService<ActionTreeService> controllersGuard_{&controllers_};
  DoorPeds doorPeds_;
  ScopedService<PedService> pedsGuard_{&doorPeds_};
  DoorMinigames minigames_;
  ScopedService<MinigameService> minigamesGuard_{&minigames_};

  void SetUp() override {
    WorldTest::SetUp();
    CDoorManager::ResetState();
    PropAnimDoors::ResetState();
    g_contact.clear();
    g_links.clear();
    g_played.clear();
    g_steps.clear();
    g_player = nullptr;
    g_completion = false;
    // A door one unit wide, hinged at its origin, facing +y.
    AddModel(600, CVector(0, -0.1f, 0), CVector(1, 0.1f, 2));
  }
  // The manager drops its lists first, so no door is still listed when it is deleted. Doors and
  // peds then go before the world is taken down.
  void TearDown() override {
    CDoorManager::ResetState();
    for (CPropAnim* p : made_) delete p;
    for (CEntity* p : peds_) delete p;
    PropAnimDoors::ResetState();
    WorldTest::TearDown();
  }
  // The fixture owns the door through made_ and deletes it in TearDown; tests must not delete it
  // themselves.
  CPropAnim* Door(const CVector& at = CVector(0, 0, 0)) {
    auto* p = new CPropAnim(600, nullptr);
    p->SetPositionXYZ(at.x, at.y, at.z);
    made_.push_back(p);
    return p;
  }
  // A door with a render object, so peds can push it.
  CPropAnim* PushableDoor() {
    CPropAnim* door = Door();
    door->AttachRwObject(RwClumpModel::Create());
    return door;
  }
  // The fixture owns this ped through peds_. A test that deletes its own peds has to create them
  // directly instead.
  CEntity* Ped(const CVector& at = CVector(1, 1, 0)) {
    auto* p = new TestPed;
    p->SetPositionXYZ(at.x, at.y, at.z);
    peds_.push_back(p);
    return p;
  }
  int Played(const CPropAnim* door) const {
    return static_cast<int>(std::count_if(g_played.begin(), g_played.end(),
                                          [door](const auto& e) { return e.first == door; }));
  }

  std::vector<CPropAnim*> made_;
  std::vector<CEntity*> peds_;
};

// An entry's state is a set of bits: open, then locked added, then open removed leaves exactly the
// locked bit. Asking about an unknown key does not create an entry.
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

// Once the table is full, a new key is dropped without an error. GetDoorState then reports all
// three as false, even though the default lock passed in is true; the outputs start as true to
// show that they are written.
TEST_F(DoorManagerTest, AFullTableIgnoresNewKeys) {
  for (uint32_t k = 1; k <= kDoorTableCapacity; ++k) CDoorManager::SetDoorLocked(k, true);
  CDoorManager::SetDoorOpen(9999, true);
  bool locked = true, toPeds = true, open = true;
  CDoorManager::GetDoorState(9998, true, &locked, &toPeds, &open);
  EXPECT_EQ(CDoorManager::GetDoorCount(), kDoorTableCapacity);
  EXPECT_FALSE(CDoorManager::IsDoorOpen(9999));
  EXPECT_FALSE(locked || toPeds || open);
}

// Here a query does change the table: an unknown key is added with the default lock. The second
// call passes false, but the stored entry decides.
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
  CPropAnim* door = Door();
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
    // Pairs and both door lists are emptied between cases, so each count below comes from one
    // AddDoorUser call.
    CDoorManager::Reset();
    door->SetLocked(c.locked);
    door->propFlags[kPropLockedToPeds] = c.lockedToPeds ? 1 : 0;
    CEntity* who = c.player ? player : ped;
    // The answer and the recorded pair must agree: a refused ped leaves no pair behind. For
    // example, a ped at a door that is only locked is accepted, and the door then enters both the
    // solid and the pass list.
    EXPECT_EQ(CDoorManager::AddDoorUser(who, door), c.expected);
    EXPECT_EQ(CDoorManager::IsUserPair(who, door), c.expected);
    // A locked door goes to the solid list; only doors not locked to peds pass.
    EXPECT_EQ(CDoorManager::GetSolidCount(), c.expected && c.locked ? 1 : 0);
    EXPECT_EQ(CDoorManager::GetPassCount(), c.expected && !c.lockedToPeds ? 1 : 0);
  }
}

TEST_F(DoorManagerTest, ACompletionMessageStopsEveryNewUser) {
  CPropAnim* door = Door();
  CEntity* ped = Ped();
  g_completion = true;
  EXPECT_FALSE(CDoorManager::AddDoorUser(ped, door));
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
  g_completion = false;
  // A forced-open door lets the ped through, yet no pair is stored. A true result therefore does
  // not imply that Process will handle this ped.
  door->propFlags[kPropForceOpen] = 1;  // true without recording
  EXPECT_TRUE(CDoorManager::AddDoorUser(ped, door));
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
}

// A plain object carries no door state, so it is accepted as an unlocked door and goes to the pass
// list. Process still uses up the pair and clears the ped's link.
TEST_F(DoorManagerTest, AnEntityThatIsNoPropIsADoorNeitherLockedNorOpen) {
  CObject* object = MakeObject(600, CVector(0, 0, 0));
  CEntity* ped = Ped();
  EXPECT_TRUE(CDoorManager::AddDoorUser(ped, object));
  EXPECT_EQ(CDoorManager::GetSolidCount(), 0);
  EXPECT_EQ(CDoorManager::GetPassCount(), 1);
  CDoorManager::Process();  // nothing to push
  EXPECT_EQ(g_links[ped].first, nullptr);
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
  CDoorManager::TidyUserLists();  // never open: tidied away
  EXPECT_EQ(CDoorManager::GetPassCount(), 0);
}

TEST_F(DoorManagerTest, TheStrongerOfTwoPushersWins) {
  CPropAnim* door = PushableDoor();
  // In front of the door beside its middle: a full push; behind it: a weak one.
  CEntity* weak = Ped(CVector(0.5f, -0.5f, 0.0f));
  CEntity* strong = Ped(CVector(0.5f, 0.5f, 0.0f));
  // Measured before Process runs, because Process changes the door's open amount. The assertions
  // below make sure that the positions really give a weak and a strong push.
  const float weakPush = PropAnimDoors::ComputeDoorPush(door, weak);
  const float strongPush = PropAnimDoors::ComputeDoorPush(door, strong);
  ASSERT_GT(weakPush, 0.0f);
  ASSERT_GE(strongPush, 0.85f);
  ASSERT_GT(strongPush, weakPush);
  ASSERT_TRUE(CDoorManager::AddDoorUser(weak, door));
  ASSERT_TRUE(CDoorManager::AddDoorUser(strong, door));
  CDoorManager::Process();
  // The loser's contact amount is set to zero, so only one ped at a time appears to push the door.
  EXPECT_FLOAT_EQ(g_contact[weak], 0.0f);
  EXPECT_FLOAT_EQ(g_contact[strong], strongPush);
  EXPECT_EQ(g_links[strong].first, door);
  EXPECT_FALSE(g_links[strong].second);  // a push of 0.85 or more: no contact flag
  // The door takes the winner's push as its open amount, and its closing speed is stopped so that
  // it does not work against the push.
  EXPECT_FLOAT_EQ(door->openAmount, strongPush);
  EXPECT_FLOAT_EQ(door->doorClosingSpeed, 0.0f);
  // The door plays its parametric opening once and is marked pushed open.
  ASSERT_EQ(Played(door), 1);
  EXPECT_EQ(g_played[0].second, &g_parametric);
  EXPECT_EQ(door->propFlags[kPropDoorPushedOpen], 1);
  EXPECT_EQ(g_steps[door], 2);  // the node's start, then the manager's one step
  // Pairs last for one Process call. Peds have to be added again before the next one.
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
}

TEST_F(DoorManagerTest, NoPushClearsTheLink) {
  CPropAnim* door = PushableDoor();
  CEntity* ped = Ped(CVector(0.5f, -3.0f, 0.0f));  // beyond reach and width
  // Values other than zero, so that any write by Process would show.
  door->openAmount = 0.5f;
  door->doorClosingSpeed = 2.0f;
  CDoorManager::AddDoorUser(ped, door);
  CDoorManager::Process();
  EXPECT_EQ(g_links[ped].first, nullptr);
  EXPECT_FLOAT_EQ(door->openAmount, 0.5f);  // a weaker push leaves it
  EXPECT_FLOAT_EQ(door->doorClosingSpeed, 2.0f);
  EXPECT_EQ(Played(door), 0);
  // The door is stepped even though nobody moves it, because a living user is paired with it.
  EXPECT_EQ(g_steps[door], 1);
}

// Twenty peds added twice make 40 attempts for 30 places. A repeated pair takes a place of its
// own; otherwise the count would stay at 20.
TEST_F(DoorManagerTest, PairsStopAtThirtyAndDeadPedsAreSkipped) {
  CPropAnim* door = Door();
  std::vector<CEntity*> peds;
  for (int i = 0; i < 20; ++i) peds.push_back(new TestPed);  // the ped pool holds 24
  for (int round = 0; round < 2; ++round)
    for (CEntity* p : peds) CDoorManager::AddDoorUser(p, door);
  EXPECT_EQ(CDoorManager::GetUserPairCount(), kDoorUserPairCapacity);
  for (CEntity* p : peds) delete p;  // safe references null the pairs
  EXPECT_EQ(CDoorManager::GetUserPair(0)->ped, nullptr);
  // With no living ped left in any pair the door is not even stepped, but the pairs are still
  // cleared.
  CDoorManager::Process();
  EXPECT_EQ(g_steps[door], 0);
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
}

// Switching on saves the state of each listed door and switching off puts it back. The solid door
// starts open and not collidable, becomes closed and collidable for the collision steps, and then
// returns to both old values.
TEST_F(DoorManagerTest, CollisionSwitchesStoreAndRestore) {
  CPropAnim* solid = Door();
  CPropAnim* pass = Door();
  solid->SetOpen(true);
  solid->SetFlag(kEfCollidable, false);
  pass->SetFlag(kEfCollidable, true);
  pass->SetFlag(kEfUsesCollision, true);
  CDoorManager::AddSolidDoor(solid);
  // Adding the same door twice leaves one entry. A second entry would save the already switched
  // state as if it were the original.
  CDoorManager::AddSolidDoor(solid);
  CDoorManager::AddPassDoor(pass);
  EXPECT_EQ(CDoorManager::GetSolidCount(), 1);
  CDoorManager::SetSolidDoorsCollidable(true);
  CDoorManager::SetPassDoorsPassable(true);
  EXPECT_TRUE(solid->GetFlag(kEfCollidable));
  EXPECT_FALSE(solid->IsOpen());
  EXPECT_FALSE(pass->GetFlag(kEfCollidable));
  CDoorManager::SetSolidDoorsCollidable(false);
  CDoorManager::SetPassDoorsPassable(false);
  EXPECT_FALSE(solid->GetFlag(kEfCollidable));
  EXPECT_TRUE(solid->IsOpen());
  // The pass door is not given a remembered value here: the test accepts whatever IsCollidable
  // answers for it at this point.
  EXPECT_EQ(pass->GetFlag(kEfCollidable), pass->IsCollidable());

  pass->SetOpen(false);  // tidying keeps open doors only
  CDoorManager::TidyUserLists();
  EXPECT_EQ(CDoorManager::GetSolidCount(), 1);
  EXPECT_EQ(CDoorManager::GetPassCount(), 0);
}

TEST_F(DoorManagerTest, UsagePointsAreCachedAndTheOldestIsReplaced) {
  CPropAnim* prop = Door(CVector(10, 20, 0));
  // The failed lookup must not be remembered, since the same prop and index succeed once the quads
  // are on.
  EXPECT_EQ(CDoorManager::GetUsagePoint(prop, 0, 5), nullptr);  // no prop data: none
  controllers_.usageQuads = true;
  const DoorUsagePoint* u = CDoorManager::GetUsagePoint(prop, 0, 5);
  ASSERT_NE(u, nullptr);
  // The quad's centre (1, 0.5) is moved by the prop's position (10, 20), giving (11, 20.5). Half
  // of the longer side, 2, is 1.
  EXPECT_FLOAT_EQ(u->centreX, 11.0f);
  EXPECT_FLOAT_EQ(u->centreY, 20.5f);
  EXPECT_FLOAT_EQ(u->halfLength, 1.0f);
  // The same prop and index return the same record, and only its last-use frame moves on from 5 to
  // 9.
  EXPECT_EQ(CDoorManager::GetUsagePoint(prop, 0, 9), u);
  EXPECT_EQ(u->lastUseFrame, 9);
  EXPECT_EQ(CDoorManager::GetUsagePoint(prop, 2, 9), nullptr);
}

// --- Save sections -----------------------------------------------------------------------------

TEST_F(DoorManagerTest, DoorSectionMatchesHandWrittenBytes) {
  // Every byte of the two keys differs, so a wrong byte order would show in the expected bytes.
  CDoorManager::SetDoorLocked(0x11223344u, true);
  CDoorManager::SetDoorOpen(0xAABBCCDDu, true);
  // Filled with 0xEE so that any byte the writer leaves out differs from the expected zeros.
  std::vector<uint8_t> bytes(kDoorSaveSize, 0xEE);
  ASSERT_TRUE(CDoorManager::WriteSaveData(bytes.data(), bytes.size()));
  // Little-endian words: version 2, size 0x0D10 = 3,344 and capacity 0x0190 = 400, then eight
  // bytes per entry, key before state. Unused entries are stored too, so the count comes at 12 +
  // 400 x 8 = 3,212, and with 32 more words the section ends at 3,344.
  const uint8_t head[] = {2,    0,    0,    0,    0x10, 0x0D, 0, 0, 0x90, 0x01, 0,
                          0,    0x44, 0x33, 0x22, 0x11, 1,    0, 0, 0,    0xDD, 0xCC,
                          0xBB, 0xAA, 4,    0,    0,    0,    0, 0, 0,    0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + sizeof head),
            std::vector<uint8_t>(head, head + sizeof head));
  const uint8_t count[] = {2, 0, 0, 0};  // at byte 3,212, then 32 zero words
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3212, bytes.begin() + 3216),
            std::vector<uint8_t>(count, count + 4));
  // The separate writer builds the same section from the plain layout, so this compares every
  // byte, including the unused entries and the reserved words.
  DoorSaveImage image;
  image.entries = {{0x11223344u, 1}, {0xAABBCCDDu, 4}};
  EXPECT_EQ(bytes, WriteDoorSaveSection(image));
}

// Only odd k are locked to peds, but even ones take an entry with no bits set. Key 7 is k = 1 and
// locked; key 14 is k = 2 and not. All of these entries must survive, even those with a zero
// state.
TEST_F(DoorManagerTest, DoorSectionRoundTrips) {
  for (uint32_t k = 1; k <= kDoorTableCapacity; ++k)
    CDoorManager::SetDoorLockedToPeds(k * 7, k & 1);
  std::vector<uint8_t> bytes(kDoorSaveSize);
  ASSERT_TRUE(CDoorManager::WriteSaveData(bytes.data(), bytes.size()));
  // Emptied first, so that whatever is found afterwards comes from the saved bytes.
  CDoorManager::Reset();
  ASSERT_TRUE(CDoorManager::ReadSaveData(bytes.data(), bytes.size()));
  ASSERT_EQ(CDoorManager::GetDoorCount(), kDoorTableCapacity);
  EXPECT_TRUE(CDoorManager::IsDoorLockedToPeds(7));
  EXPECT_FALSE(CDoorManager::IsDoorLockedToPeds(14));
  // Writing again must give the same bytes, which also checks the order of the entries and every
  // key not looked at above.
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
  // A valid section with one entry. Each case changes one thing in it, so a refusal can only come
  // from that change.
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
  // The last reserved word, so a check that stops early would miss it.
  cases.back().image.reserved[31] = 1;
  cases.push_back({"count", base(), kDoorSaveSize});
  // This is -1 when read as a signed number, so comparing only with the capacity would let it
  // pass.
  cases.back().image.count = 0xFFFFFFFF;
  cases.push_back({"short", base(), kDoorSaveSize - 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An entry present before each read must be gone afterwards: a failed read empties the door
    // table rather than keeping the old contents.
    CDoorManager::SetDoorLocked(99, true);
    // Cleared for each case, so the message found below belongs to this read.
    plat::ClearLog();
    const std::vector<uint8_t> bytes = WriteDoorSaveSection(c.image);
    // Passes the case's size and not the vector's. In the last case the bytes are intact and only
    // the stated length is one too small.
    EXPECT_FALSE(CDoorManager::ReadSaveData(bytes.data(), c.size));
    EXPECT_EQ(CDoorManager::GetDoorCount(), 0);
    EXPECT_TRUE(LogMentions("DoorSaveData"));
  }
}

// Besides the round trip, this shows that the result pointer of MarkOpened may be null and that
// the section carries the chapter it was saved in.
TEST_F(DoorManagerTest, LockerSectionRoundTripsWithinItsChapter) {
  bool opened = false;
  CLockerStates::MarkOpened(0x01020304u, &opened);
  EXPECT_TRUE(opened);
  CLockerStates::MarkOpened(0x0A0B0C0Du, nullptr);
  std::vector<uint8_t> bytes(kLockerSaveSize, 0xEE);
  ASSERT_TRUE(CLockerStates::WriteSaveData(bytes.data(), bytes.size(), 2));
  // Version 1, size 0x0330 = 816, capacity 75 and chapter 2 come first. The entries follow as key
  // and state, with the key's lowest byte in front: 4, 3, 2, 1 is 0x01020304.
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

// Unlike the door table, the locker table keeps its contents when a section is refused, so key 42
// must still be open after each failed read.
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
  // The section itself is valid; only the length passed is one word short.
  EXPECT_FALSE(CLockerStates::ReadSaveData(good.data(), good.size() - 4, 0));
  EXPECT_TRUE(CLockerStates::IsOpened(42));
}

// Of the 80 keys the last five are dropped. A further new key is refused as well, and the result
// flag stays false, which is how a caller can tell.
TEST_F(DoorManagerTest, LockerTableStopsAtSeventyFive) {
  for (uint32_t k = 1; k <= 80; ++k) CLockerStates::MarkOpened(k, nullptr);
  EXPECT_EQ(CLockerStates::GetCount(), kLockerTableCapacity);
  bool opened = false;
  CLockerStates::MarkOpened(200, &opened);
  EXPECT_FALSE(opened);
}

}  // namespace
