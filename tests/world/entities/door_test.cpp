// Doors, locker highlights and rides on prop-anims.
#include "world/entities/door.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "acttree/nodes/action_node.h"
#include "render/objects/rw_objects.h"
#include "services/audio_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/door_manager.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rides.h"

namespace {

// DoorButes reports this model, and no other, as a door. SetUp gives it a box 1 wide, 0.2 deep and
// 2 high.
constexpr int32_t kDoorModel = 620;

std::map<std::string, ActionNode*> g_banks;
std::string g_playing;  // the node name the controller plays
std::vector<std::pair<CPropAnim*, ActionNode*>> g_played;
// Script events and sounds share this list in the order they arrive, so a test that compares the
// whole list also proves that nothing else was raised.
std::vector<std::string> g_events;
CEntity* g_player = nullptr;

// A door falling shut is heard as its sound's name among the events.
struct EventAudio : AudioService {
  void PlaySoundAt(const char* name, const CVector&) override { g_events.push_back(name); }
};

// The player among the door users.
struct DoorPeds : PedService {
  bool IsPlayerPed(const CEntity* p) override { return p == g_player; }
  CEntity* PlayerAsDoorUser() override { return g_player; }
};

// The door model, its controller's banks and plays, and its script events.
struct DoorButes : ActionTreeService {
  bool PropModelIsDoor(int32_t model, bool& door) override {
    door = model == kDoorModel;
    return true;
  }
  ActionNode* BankAtPath(const char* path) override {
    auto it = g_banks.find(path);
    return it == g_banks.end() ? nullptr : it->second;
  }
  // The prop is ignored, so one g_playing value holds for every door in the test at the same time.
  bool PropIsPlaying(const CPropAnim*, const char* name) override { return g_playing == name; }
  void PlayPropNode(CPropAnim* p, ActionNode* n) override { g_played.push_back({p, n}); }
};
struct DoorScripts : ScriptService {
  void RaiseDoorEvent(CPropAnim*, bool opened) override {
    g_events.push_back(opened ? "opened" : "closed");
  }
};

// Each guard is declared after the service it points at. Members are destroyed in reverse order,
// so a guard is gone before its service is; keep the pairs in this order.
class DoorTest : public WorldTest {
 protected:
  // The prop's model data, controller, script events, sounds and the peds
  // are the test's.
  DoorButes butes_;
  ScopedService<ActionTreeService> butesGuard_{&butes_};
  DoorScripts scripts_;
  ScopedService<ScriptService> scriptsGuard_{&scripts_};
  EventAudio audio_;
  ScopedService<AudioService> audioGuard_{&audio_};
  DoorPeds doorPeds_;
  ScopedService<PedService> pedsGuard_{&doorPeds_};
  // g_banks holds pointers to these members, which live as long as one test, so SetUp has to fill
  // the map afresh each time.
  ActionNodeBank opening, openedNow, closing, closedNow, parametric;

  void SetUp() override {
    WorldTest::SetUp();
    CDoorManager::ResetState();
    PropAnimDoors::ResetState();
    CRides::ResetState();
    g_banks = {{kDoorOpeningPath, &opening},
               {kDoorOpenedImmediatePath, &openedNow},
               {kDoorClosingPath, &closing},
               {kDoorClosedImmediatePath, &closedNow},
               {kDoorOpenParametricPath, &parametric}};
    g_playing.clear();
    g_played.clear();
    g_events.clear();
    g_player = nullptr;
    AddModel(kDoorModel, CVector(0, -0.1f, 0), CVector(1, 0.1f, 2));
  }
  void TearDown() override {
    for (CPropAnim* p : made_) delete p;
    for (CEntity* p : peds_) delete p;
    PropAnimDoors::ResetState();
    CDoorManager::ResetState();
    CRides::ResetState();
    WorldTest::TearDown();
  }
  CPropAnim* Door() {
    auto* p = new CPropAnim(kDoorModel, nullptr);
    made_.push_back(p);
    return p;
  }
  CEntity* Ped() {
    auto* p = new TestPed;
    peds_.push_back(p);
    return p;
  }

  std::vector<CPropAnim*> made_;
  std::vector<CEntity*> peds_;
};

// The result does not say whether the door moved. It is true for a normal opening, but also when
// the opening is already playing or has no bank, and false for a door that is already open. IsOpen
// and g_events tell whether something happened.
TEST_F(DoorTest, OpeningReturnRules) {
  CPropAnim* door = Door();
  EXPECT_TRUE(PropAnimDoors::OpenDoor(door, 3, nullptr, false));
  EXPECT_TRUE(door->IsOpen());
  EXPECT_EQ(door->propFlags[kPropOpenedBy], 3);
  EXPECT_EQ(door->propFlags[kPropOpenedByCopy], 3);
  EXPECT_EQ(g_events, std::vector<std::string>{"opened"});
  EXPECT_FALSE(PropAnimDoors::OpenDoor(door, 3, nullptr, false));  // already open

  // A controller already playing "Opening": true without replaying.
  CPropAnim* other = Door();
  g_playing = "Opening";
  g_events.clear();
  EXPECT_TRUE(PropAnimDoors::OpenDoor(other, 1, nullptr, false));
  EXPECT_FALSE(other->IsOpen());
  EXPECT_TRUE(g_events.empty());

  // No bank: true without effect.
  g_playing.clear();
  // Just the animated opening loses its bank. The immediate one is still in the map, so the last
  // step can open the same door.
  g_banks.erase(kDoorOpeningPath);
  EXPECT_TRUE(PropAnimDoors::OpenDoor(other, 1, nullptr, false));
  EXPECT_FALSE(other->IsOpen());

  // Immediate opening is fully open at once.
  EXPECT_TRUE(PropAnimDoors::OpenDoor(other, 1, nullptr, true));
  EXPECT_FLOAT_EQ(other->openAmount, 1.0f);
}

TEST_F(DoorTest, LocksRefuseThePlayerAndPeds) {
  g_player = Ped();
  CEntity* ped = Ped();
  struct Case {
    bool locked, lockedToPeds, byPlayer, opens;
  };
  const Case cases[] = {
      {true, false, true, false},  // a locked door refuses the player
      {true, false, false, true},  // but a ped may open it
      {true, true, false, false},  // unless it is locked to peds too
      {false, true, true, true},   // locked to peds only: the player may
      {false, false, false, true},
  };
  for (const Case& c : cases) {
    CPropAnim* door = Door();
    door->SetLocked(c.locked);
    door->propFlags[kPropLockedToPeds] = c.lockedToPeds;
    EXPECT_EQ(PropAnimDoors::OpenDoor(door, 1, c.byPlayer ? g_player : ped, false), c.opens);
    // Closing follows the same locks.
    door->SetOpen(true);
    // SetOpen has forced the door open even where OpenDoor refused, so a false here comes from the
    // lock and not from the door being shut.
    EXPECT_EQ(PropAnimDoors::CloseDoor(door, c.byPlayer ? g_player : ped), c.opens);
  }
}

TEST_F(DoorTest, ClosingReturnRules) {
  CPropAnim* door = Door();
  EXPECT_FALSE(PropAnimDoors::CloseDoor(door, nullptr));  // not open
  door->SetOpen(true);
  // Both opener fields start at 2 so that the checks can tell them apart: closing clears the first
  // and leaves the copy.
  door->propFlags[kPropOpenedBy] = 2;
  door->propFlags[kPropOpenedByCopy] = 2;
  EXPECT_TRUE(PropAnimDoors::CloseDoor(door, nullptr));
  EXPECT_FALSE(door->IsOpen());
  EXPECT_EQ(door->propFlags[kPropOpenedBy], 0);
  EXPECT_EQ(door->propFlags[kPropOpenedByCopy], 2);  // who opened it last
  // Without a door collision model of its own the door blocks again.
  EXPECT_TRUE(door->GetFlag(kEfCollidable));
  EXPECT_EQ(g_events, std::vector<std::string>{"closed"});
}

TEST_F(DoorTest, AReleasedDoorClosesFasterEachFrame) {
  CPropAnim* door = Door();
  door->SetOpen(true);
  door->openAmount = 1.0f;
  g_playing = "OpenParametric";
  float speed = 0.0f;
  float amount = 1.0f;
  // Each frame moves the door by the speed it had before and then raises the speed. The speed goes
  // 0.075, 0.15 and so on to 0.375, so the first frame leaves openAmount at 1 and five frames take
  // off 0.02 * 0.75, which gives 0.985.
  for (int frame = 0; frame < 5; ++frame) {
    PropAnimDoors::UpdateDoor(door, 1.0f);
    amount -= 0.02f * speed;
    speed += 0.075f;
    EXPECT_NEAR(door->doorClosingSpeed, speed, 1e-5f);
    EXPECT_NEAR(door->openAmount, amount, 1e-5f);
  }
  EXPECT_EQ(CDoorManager::GetPassCount(), 1);  // still ajar: passable
  // The next step is 0.02 * 0.375 = 0.0075, more than the 0.001 left. The amount must stop at
  // exactly 0 rather than go negative, and the sound is heard when it gets there.
  door->openAmount = 0.001f;
  g_played.clear();
  PropAnimDoors::UpdateDoor(door, 1.0f);
  EXPECT_EQ(door->openAmount, 0.0f);
  EXPECT_EQ(g_events.back(), "SCDOOR_Close");
}

TEST_F(DoorTest, APropAnimDoorStepsItsDoorEachUpdate) {
  CPropAnim* door = Door();
  door->openAmount = 0.5f;
  g_playing = "OpenParametric";
  // A step of 1/30 raises the speed by the same 0.075 as UpdateDoor does with 1.0, so two updates
  // give 0.15, and a second door step within one update would show.
  door->Update(1.0f / 30.0f);
  door->Update(1.0f / 30.0f);
  EXPECT_NEAR(door->doorClosingSpeed, 0.15f, 1e-6f);
}

// The table entry, when there is one, decides the state, and the last argument of ApplyDoorState
// counts just for a key the table has not seen. Key 55 has an entry through the two setters, key
// 56 has none.
TEST_F(DoorTest, DoorStateComesFromTheTableAndGoesBack) {
  CDoorManager::SetDoorOpen(55, true);
  CDoorManager::SetDoorLockedToPeds(55, true);
  CPropAnim* door = Door();
  PropAnimDoors::ApplyDoorState(door, 55, true);
  EXPECT_TRUE(door->IsOpen());
  EXPECT_FLOAT_EQ(door->openAmount, 1.0f);
  EXPECT_EQ(door->propFlags[kPropLockedToPeds], 1);
  EXPECT_FALSE(door->IsLocked());  // the entry wins over the trigger's default

  CPropAnim* fresh = Door();
  PropAnimDoors::ApplyDoorState(fresh, 56, true);  // new key: locked by default
  EXPECT_TRUE(fresh->IsLocked());
  fresh->SetLocked(false);
  PropAnimDoors::StoreDoorState(fresh, 56);
  EXPECT_FALSE(CDoorManager::IsDoorLocked(56));
}

TEST_F(DoorTest, TheManagerPushesAPropDoor) {
  CPropAnim* door = Door();
  CEntity* ped = Ped();
  EXPECT_TRUE(CDoorManager::AddDoorUser(ped, door));
  EXPECT_TRUE(CDoorManager::IsUserPair(ped, door));
  door->SetLocked(true);
  CEntity* other = Ped();
  EXPECT_TRUE(CDoorManager::AddDoorUser(other, door));  // peds may push locked doors
  EXPECT_EQ(CDoorManager::GetSolidCount(), 1);
  CDoorManager::Process();  // no render object: no push, nothing opens
  EXPECT_FLOAT_EQ(door->openAmount, 0.0f);
  // Process empties the user pairs, so users have to be added again for a later frame.
  EXPECT_EQ(CDoorManager::GetUserPairCount(), 0);
}

TEST_F(DoorTest, APedFacesADoorWithinACosineOfThreeQuarters) {
  CPropAnim* door = Door();
  door->SetPositionXYZ(0, 5, 0);
  CEntity* ped = Ped();
  ped->SetPositionXYZ(0.5f, 1.0f, 0.0f);
  struct Case {
    float heading;
    bool faces;
  };
  // The door's bound centre lies straight ahead at heading 0 (+y); cos 0.7 is
  // above 0.75, cos 0.75 below.
  for (const Case c : {Case{0.0f, true}, Case{0.7f, true}, Case{-0.7f, true}, Case{0.75f, false},
                       Case{3.0f, false}}) {
    ped->SetHeading(c.heading);
    // Both results start as the opposite of what is expected, so a GetFacing that left them
    // unwritten would fail.
    bool facesDoor = !c.faces, facesSocket = true;
    PropAnimDoors::GetFacing(door, ped, &facesDoor, &facesSocket);
    EXPECT_EQ(facesDoor, c.faces) << c.heading;
    EXPECT_FALSE(facesSocket);  // no usage socket
  }
}

TEST_F(DoorTest, TheThirtyThirdHighlightIsDropped) {
  CMatrix m;
  // The loop number goes in as the colour, so the entry at 31 shows that the later calls do not
  // overwrite the last one kept.
  for (int i = 0; i < 40; ++i) PropAnimDoors::QueueHighlight(m, i, 1.0f, 1.0f, 1, 0.0f);
  EXPECT_EQ(PropAnimDoors::GetHighlightCount(), kHighlightQuadCapacity);
  EXPECT_EQ(PropAnimDoors::GetHighlight(31)->colour, 31u);
  EXPECT_EQ(PropAnimDoors::GetHighlight(32), nullptr);
}

TEST_F(DoorTest, IndicatorFadesBySixtyFiveAFrame) {
  CPropAnim* door = Door();
  door->doorIndicatorAlpha = 0;
  PropAnimDoors::UpdateDoorIndicator(door);
  EXPECT_EQ(door->doorIndicatorAlpha, 65);
  // From 65 the alpha goes 130, 195 and then 255, since 260 is capped, and the remaining calls
  // leave it there. Opening the door turns the fade around: 255 - 65 = 190.
  for (int i = 0; i < 5; ++i) PropAnimDoors::UpdateDoorIndicator(door);
  EXPECT_EQ(door->doorIndicatorAlpha, 255);
  door->SetOpen(true);
  PropAnimDoors::UpdateDoorIndicator(door);
  EXPECT_EQ(door->doorIndicatorAlpha, 190);
}

TEST_F(DoorTest, ANinthFunCartReplacesTheEighth) {
  std::vector<CEntity*> carts;
  for (int i = 0; i < 9; ++i) carts.push_back(Ped());
  for (CEntity* c : carts) CRides::RegisterCart(c);
  // The count is expected to be 7 though slot 7 is filled as well: it gives the index of the last
  // slot and not the number of carts.
  EXPECT_EQ(CRides::GetCartCount(), 7);
  EXPECT_EQ(CRides::GetCart(6), carts[6]);
  EXPECT_EQ(CRides::GetCart(7), carts[8]);
  CRides::MarkCartDrawn(carts[8]);
  EXPECT_FALSE(CRides::IsCartPending(7));
  EXPECT_TRUE(CRides::IsCartPending(0));
}

TEST_F(DoorTest, RidesAreNearWithinOneHundredTwentyUnits) {
  CModelInfo::AddSimpleModel(630, "Ferris");
  auto* wheel = new CPropAnim(630, nullptr);  // registers itself
  made_.push_back(wheel);
  // With the camera at the origin the distance is the x value, so 119 and 121 lie one unit either
  // side of the limit.
  wheel->SetPositionXYZ(119.0f, 0, 0);
  EXPECT_EQ(CRides::GetRide(kRideFerris), wheel);
  struct OriginCamera : CameraService {
    bool Position(CVector& out) override {
      out = CVector(0.0f, 0.0f, 0.0f);
      return true;
    }
  } camera;
  ScopedService<CameraService> cameraGuard{&camera};
  CRides::UpdateNearCamera();
  EXPECT_TRUE(CRides::IsNearCamera(kRideFerris));
  wheel->SetPositionXYZ(121.0f, 0, 0);
  CRides::UpdateNearCamera();
  EXPECT_FALSE(CRides::IsNearCamera(kRideFerris));
  CRides::Unregister(wheel);
  EXPECT_EQ(CRides::GetRide(kRideFerris), nullptr);
}

class TestVehicle : public CPhysical {
 public:
  bool driver = false;
  TestVehicle() { SetType(kEntityTypeVehicle); }
  // noexcept matters here: it makes a new expression check for null and skip the constructor when
  // the pool is missing or its slots are too small.
  static void* operator new(size_t size) noexcept {
    CPool* pool = CPools::GetVehiclePool();
    return pool && size <= static_cast<size_t>(pool->GetObjectSize()) ? pool->New() : nullptr;
  }
  static void operator delete(void* p) {
    if (p && CPools::GetVehiclePool()) CPools::GetVehiclePool()->Delete(p);
  }
};

TEST_F(DoorTest, ClosingClearsEmptyCarsFromTheDoorway) {
  AddSphereModel(640, 1.0f);
  struct DrivenVehicles : VehicleService {
    bool HasDriver(const CEntity* v) override { return static_cast<const TestVehicle*>(v)->driver; }
  } vehicles;
  ScopedService<VehicleService> vehiclesGuard{&vehicles};
  // The vehicles go into the world and not into made_, so the test has to remove them itself at
  // its end.
  auto place = [](float x, float y, bool driver) {
    auto* v = new TestVehicle;
    v->SetModelIndexNoCreate(640);
    v->SetPositionXYZ(x, y, 1.0f);
    v->driver = driver;
    v->SetIsStatic(true);
    CWorld::Add(v);
    return v;
  };
  // CloseDoor is expected to delete this one, so the pointer must not be used afterwards; the pool
  // count below shows that it went.
  TestVehicle* empty = place(0.5f, 0.5f, false);
  TestVehicle* driven = place(0.5f, -0.5f, true);
  TestVehicle* clear = place(0.0f, 4.0f, false);
  (void)empty;
  CPropAnim* door = Door();
  door->SetOpen(true);
  ASSERT_TRUE(PropAnimDoors::CloseDoor(door, nullptr));
  EXPECT_EQ(Used(CPools::GetVehiclePool()), 2);
  std::vector<CEntity*> left;
  for (int32_t i = 0; i < CPools::GetVehiclePool()->GetCapacity(); ++i)
    if (void* p = CPools::GetVehiclePool()->GetAt(i)) left.push_back(static_cast<CEntity*>(p));
  EXPECT_NE(std::find(left.begin(), left.end(), driven), left.end());
  EXPECT_NE(std::find(left.begin(), left.end(), clear), left.end());
  for (CEntity* v : left) CWorld::RemoveAndDelete(v);
}

TEST_F(DoorTest, APedPushesOnlyWithinReachAndBelowTheTop) {
  CPropAnim* door = Door();
  CEntity* ped = Ped();
  ped->SetPositionXYZ(0.5f, -0.5f, 0.0f);
  EXPECT_EQ(PropAnimDoors::ComputeDoorPush(door, ped), 0.0f);  // no render object
  door->AttachRwObject(RwClumpModel::Create());
  const float push = PropAnimDoors::ComputeDoorPush(door, ped);
  EXPECT_GT(push, 0.0f);
  EXPECT_LE(push, 1.0f);
  ped->SetPositionXYZ(0.5f, -0.5f, 1.5f);  // above the door's top (its width)
  EXPECT_EQ(PropAnimDoors::ComputeDoorPush(door, ped), 0.0f);
  ped->SetPositionXYZ(0.5f, -3.0f, 0.0f);  // beyond reach + width
  EXPECT_EQ(PropAnimDoors::ComputeDoorPush(door, ped), 0.0f);
  // The width also serves as the door's top: at 1.0 it rules out a ped at height 1.5, though the
  // model box is 2 high.
  EXPECT_FLOAT_EQ(PropAnimDoors::GetWidth(door), 1.0f);
}

}  // namespace
