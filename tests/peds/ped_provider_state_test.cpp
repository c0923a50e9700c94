// The peds' answers about a ped's last move, its contact with its target, its
// model's sockets, the stance the cameras read, the button map, the player's
// save point and the face-heading order.
#include <gtest/gtest.h>

#include <vector>

#include "acttree/controller/action_controller.h"
#include "acttree/registered_kinds.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/butes_tree.h"
#include "ai/ai_provider.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "camera/camera_world.h"
#include "peds/clothing_inventory.h"
#include "peds/ped.h"
#include "peds/ped_control.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/school_rule_facts.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "story/save/save_block.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/trigger_record.h"

namespace {

class PedStateAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ResetPedControlState();
    saved_ = {CFrameTimer::m_gameTimeMs, CFrameTimer::m_frameCounter, CFrameTimer::m_timeStep};
    CFrameTimer::m_gameTimeMs = 100000;
    CFrameTimer::m_frameCounter = 1;
    CFrameTimer::m_timeStep = 1.0f;
  }
  void TearDown() override {
    SetInterimPlayerExists(false);
    for (CPed* p : made_) delete p;
    ResetPedControlState();
    CFrameTimer::m_gameTimeMs = saved_.time;
    CFrameTimer::m_frameCounter = saved_.frame;
    CFrameTimer::m_timeStep = saved_.step;
    CPools::ShutDown();
  }
  CPed* Make(float x = 0.0f, float y = 0.0f) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (p) {
      made_.push_back(p);
      p->SetPositionXYZ(x, y, 1.0f);
      p->stats[20] = 100;
    }
    return p;
  }
  void Step(CPed* p) {
    p->ProcessControl();
    ++CFrameTimer::m_frameCounter;
  }
  struct {
    uint32_t time;
    uint32_t frame;
    float step;
  } saved_{};
  std::vector<CPed*> made_;
  PedProvider peds;
  // The control step's other questions get the neutral answers.
  ScopedService<AIService> noAi_;
  ScopedService<CameraService> noCamera_;
  ScopedService<WorldService> noWorld_;
};

// The mark the collision leaves is read by the next control step's tree and
// goes at that step's end; a new contact sets it again.
TEST_F(PedStateAnswersTest, TheTargetContactLastsUntilTheNextControlStepHasRun) {
  ScopedService<PedService> guard{&peds};
  CPed* a = Make();
  EXPECT_FALSE(peds.TargetContact(a));
  peds.SetTouchedTarget(a);
  EXPECT_TRUE(peds.TargetContact(a));
  Step(a);
  EXPECT_FALSE(peds.TargetContact(a));
  peds.SetTouchedTarget(a);
  EXPECT_TRUE(peds.TargetContact(a));
  EXPECT_FALSE(peds.TargetContact(nullptr));
}

// The school rules pass over a ped whose points alone call for no response:
// the points the provider gives alone are those it gives with the other facts.
TEST_F(PedStateAnswersTest, APedsPointsAloneAreThoseOfItsSchoolRuleFacts) {
  CPed* a = Make();
  for (int32_t points : {0, 1, 99, 250}) {
    a->punishmentPoints = points;
    int32_t alone = -1;
    SchoolRulePedFacts facts;
    ASSERT_TRUE(peds.PunishmentPoints(a, &alone));
    ASSERT_TRUE(peds.SchoolRuleFacts(a, &facts));
    EXPECT_EQ(alone, facts.points);
    EXPECT_EQ(alone, points);
  }
  int32_t none = -1;
  SchoolRulePedFacts facts;
  EXPECT_FALSE(peds.PunishmentPoints(nullptr, &none));
  EXPECT_FALSE(peds.SchoolRuleFacts(nullptr, &facts));
}

// The target condition sees the mark only while the ped has a target.
TEST_F(PedStateAnswersTest, TheTargetCollidingConditionReadsTheMark) {
  ScopedService<PedService> guard{&peds};
  CPed* a = Make();
  CPed* b = Make(1.0f, 0.0f);
  ConditionTargetColliding colliding;
  ActionContext context;
  context.Ped = a;
  EXPECT_FALSE(colliding.Evaluate(&context));
  peds.SetTouchedTarget(a);
  EXPECT_FALSE(colliding.Evaluate(&context)) << "no target";
  a->heldTarget.Set(b);
  EXPECT_TRUE(colliding.Evaluate(&context));
  a->heldTarget.Set(nullptr);
}

// The move is what the ped went between the starts of its last two control
// steps; none before its first, and a claimed spot does not change it.
TEST_F(PedStateAnswersTest, TheFrameMoveIsTheDisplacementBetweenControlSteps) {
  ScopedService<PedService> guard{&peds};
  CPed* a = Make(2.0f, 3.0f);
  CVector move(9.0f, 9.0f, 9.0f);
  Step(a);
  ASSERT_TRUE(peds.FrameMove(a, &move));
  EXPECT_FLOAT_EQ(move.x, 0.0f);
  EXPECT_FLOAT_EQ(move.y, 0.0f);
  EXPECT_FLOAT_EQ(move.z, 0.0f);
  const CVector at = a->GetPosition();
  a->SetPositionXYZ(at.x + 0.25f, at.y - 0.5f, at.z);
  a->ClaimSpot(CVector(40.0f, 40.0f, 0.0f));
  Step(a);
  ASSERT_TRUE(peds.FrameMove(a, &move));
  EXPECT_NEAR(move.x, 0.25f, 1e-5f);
  EXPECT_NEAR(move.y, -0.5f, 1e-5f);
  EXPECT_FALSE(peds.FrameMove(nullptr, &move));
  EXPECT_FALSE(peds.FrameMove(a, nullptr));
}

struct SocketCase {
  const char* name;
  const char* socket;  // asked for
  bool found;
};

class PedSocketTest : public PedStateAnswersTest,
                      public ::testing::WithParamInterface<SocketCase> {};

// A socket of the ped's model is found by name, in the world.
TEST_P(PedSocketTest, ASocketOfThePedsModelIsFoundByName) {
  const SocketCase& c = GetParam();
  CPed* a = Make();
  AM_Model description;
  AM_SocketOffSet sockets[2];
  sockets[0].nameKey = ComputeNameHash("R_Hand");
  sockets[0].offsetPosition = CVector(0.5f, 0.0f, 1.0f);
  sockets[1].nameKey = ComputeNameHash("Head");
  sockets[1].offsetPosition = CVector(0.0f, 0.0f, 1.7f);
  description.socketOffsets = sockets;
  description.socketOffsetCount = 2;
  AM_Model* kept = a->animInstance.model;
  a->animInstance.model = &description;
  CVector out(-7.0f, -7.0f, -7.0f);
  EXPECT_EQ(peds.PedSocketPosition(a, c.socket, &out), c.found);
  if (c.found) {
    EXPECT_FLOAT_EQ(out.z, 1.7f);
  } else {
    EXPECT_FLOAT_EQ(out.x, -7.0f) << "left untouched";
  }
  a->animInstance.model = kept;
  description.socketOffsets = nullptr;
  description.socketOffsetCount = 0;
}

INSTANTIATE_TEST_SUITE_P(Table, PedSocketTest,
                         ::testing::Values(SocketCase{"Named", "Head", true},
                                           SocketCase{"Missing", "L_Foot", false},
                                           SocketCase{"Empty", "", false},
                                           SocketCase{"NoName", nullptr, false}),
                         CaseName());

struct RangedWeapon : WeaponService {
  bool armed = false;
  float range = 0.0f;
  bool IsArmed(CPed*) override { return armed; }
  float WeaponRange(CPed*) override { return range; }
};

// The cameras read the crouch, the strike and a ranged weapon in hand from
// the ped; an entity that is no live ped changes nothing.
TEST_F(PedStateAnswersTest, TheCamerasReadTheStanceAndTheWeaponFromThePed) {
  RangedWeapon weapons;
  ScopedService<WeaponService> weaponGuard{&weapons};
  CPed* a = Make();
  CameraPedState s;
  peds.ReadCameraPedBody(a, s);
  EXPECT_FALSE(s.crouching);
  EXPECT_FALSE(s.attacking);
  EXPECT_FALSE(s.holdsRangedWeapon);
  a->SetPedFlag(kPedFlagCollisionPosture1, 1);
  a->attacking = 1;
  weapons.armed = true;
  peds.ReadCameraPedBody(a, s);
  EXPECT_TRUE(s.crouching);
  EXPECT_TRUE(s.attacking);
  EXPECT_FALSE(s.holdsRangedWeapon) << "a weapon without range";
  weapons.range = 30.0f;
  peds.ReadCameraPedBody(a, s);
  EXPECT_TRUE(s.holdsRangedWeapon);
  CameraPedState untouched;
  peds.ReadCameraPedBody(nullptr, untouched);
  EXPECT_FALSE(untouched.crouching);
}

// A wall climb on the main controller is the cameras' climb; without a
// skeleton the head height is left as read.
TEST_F(PedStateAnswersTest, TheCamerasReadAWallClimbAsClimbing) {
  CPed* a = Make();
  ActionNodeBank climb, walk;
  climb.SetName(ComputeNameHash("WallClimb"));
  walk.SetName(ComputeNameHash("Walk"));
  ActionController& main = a->actionTree.controllers[0];
  CameraPedState s;
  s.headHeight = 3.0f;
  main.CurrentNode = &walk;
  peds.ReadCameraPedBody(a, s);
  EXPECT_FALSE(s.climbing);
  main.CurrentNode = &climb;
  peds.ReadCameraPedBody(a, s);
  EXPECT_TRUE(s.climbing);
  EXPECT_FLOAT_EQ(s.headHeight, 3.0f);
  main.CurrentNode = nullptr;
}

// The player's hat raises its head for the cameras; other peds wear none.
TEST_F(PedStateAnswersTest, ThePlayersHatGivesTheCamerasHeadFactor) {
  CClothingItem& head = CClothingInventory::Get().worn[kClothingHead];
  const CClothingItem was = head;
  head.nameKey = ComputeNameHash("SP_Fries_H");
  CPed* a = Make();
  CameraPedState s;
  peds.ReadCameraPedBody(a, s);
  EXPECT_FLOAT_EQ(s.headFactor, 1.0f) << "not the player";
  a->facts.Faction = kPedTypePlayer1;
  peds.ReadCameraPedBody(a, s);
  EXPECT_FLOAT_EQ(s.headFactor, 1.7f);
  head = was;
}

// The save block asks for the save prop the player uses: it is known by its
// trigger's name, which the scripts register a save point under.
TEST_F(PedStateAnswersTest, ThePlayersSavePointIsTheTriggerOfThePropItUses) {
  ResetSaveBlockState();
  EXPECT_EQ(peds.PlayerSavePoint(), 0u) << "no player";
  SetInterimPlayerExists(true);
  CPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(peds.PlayerSavePoint(), 0u) << "uses nothing";
  TriggerRecord trigger;
  trigger.nameKey = ComputeNameHash("SaveBed01");
  CPropAnim* bed = new CPropAnim(-1, &trigger);
  CPropAnim* plain = new CPropAnim(-1, nullptr);
  ASSERT_NE(bed, nullptr);
  ASSERT_NE(plain, nullptr);
  player->propInUse = plain;
  EXPECT_EQ(peds.PlayerSavePoint(), 0u) << "a prop from no trigger";
  player->propInUse = bed;
  const uintptr_t point = peds.PlayerSavePoint();
  EXPECT_EQ(point, static_cast<uintptr_t>(trigger.nameKey));
  AreaSetSavePointLocation(static_cast<uintptr_t>(trigger.nameKey), 10.0f, 20.0f, 3.0f, 90.0f, 1,
                           11.0f, 21.0f, 4.0f);
  ASSERT_TRUE(CSavePointTable::Has(point));
  EXPECT_FLOAT_EQ(CSavePointTable::GetPosition(point).x, 10.0f);
  player->propInUse = nullptr;
  delete bed;
  delete plain;
  ResetSaveBlockState();
}

// The sync track's face-heading order goes in front of what the ped was doing;
// a heading that is no number queues nothing.
TEST_F(PedStateAnswersTest, TheFaceHeadingOrderGoesToTheFrontOfTheQueue) {
  AIProvider ai;
  ScopedService<AIService> aiGuard{&ai};
  CPed* a = Make();
  PedAI* record = GetPedAI(a);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(ai.QueueWanderObjective(a, 1.0f, false));
  peds.FaceHeadingObjective(a, 1.5f);
  auto* face = dynamic_cast<FaceHeadingObjective*>(record->queue.GetCurrentObjective());
  ASSERT_NE(face, nullptr);
  EXPECT_FLOAT_EQ(face->heading, 1.5f);
  record->queue.RemoveCurrent();
  peds.FaceHeadingObjective(a, std::nanf(""));
  EXPECT_EQ(dynamic_cast<FaceHeadingObjective*>(record->queue.GetCurrentObjective()), nullptr);
  peds.FaceHeadingObjective(nullptr, 1.0f);
}

// The action map's set gives each of the 20 buttons its request slot; without
// the set, or for a button off the map, there is none.
class ButtonSlotTest : public ActTreeTest {
 protected:
  void TearDown() override {
    ResetButesTree();
    ActTreeTest::TearDown();
  }
};

TEST_F(ButtonSlotTest, TheActionMapGivesEachButtonItsSlot) {
  PedProvider peds;
  int32_t slot = -1;
  EXPECT_FALSE(peds.ButtonSlot(3, &slot)) << "no action map";
  ActTreeWriter w;
  ActNodeSpec globals = ActNodeSpec::Playable("Globals");
  globals.Plays(w.AddTemplate("ActionMapButes",
                              {ActPatch::U32(24 + 4 * 3, 9), ActPatch::U32(24 + 4 * 19, 46)}));
  w.SetRoot(ActNodeSpec::Bank("GlobalsBank").Add(std::move(globals)));
  ASSERT_NE(Load(w.Build()), nullptr);
  BuildGlobalButes();
  struct Case {
    int32_t button;
    bool mapped;
    int32_t slot;
  };
  const Case cases[] = {
      {3, true, 9}, {19, true, 46}, {0, true, 0}, {-1, false, -1}, {20, false, -1}};
  for (const Case& c : cases) {
    slot = -1;
    EXPECT_EQ(peds.ButtonSlot(c.button, &slot), c.mapped) << c.button;
    EXPECT_EQ(slot, c.slot) << c.button;
  }
  EXPECT_FALSE(peds.ButtonSlot(3, nullptr));
}

}  // namespace
