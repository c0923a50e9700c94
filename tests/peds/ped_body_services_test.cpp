// The peds answer what the game asks of a ped's body and model, of its
// collision rules, its action timers and of the player: each from the ped's
// own records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acttree/controller/controller_tracks.h"
#include "app/core/general_maths.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "app/core/frame_timer.h"
#include "app/core/pool.h"
#include "gameplay/mission_triggers.h"
#include "platform/crand.h"
#include "world/entities/pools.h"
#include "tests/support/world_fixture.h"
#include "world/models/model_indices.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {
class PedBodyServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    randomState_ = plat::CRandState();
    CPools::Initialise();
    CModelInfo::Initialise();
  }
  void TearDown() override {
    for (CPed* p : made) delete p;
    CModelInfo::ShutDown();
    CPools::ShutDown();
    SetInterimPlayerExists(false);
    SetInterimControllerPed(0, nullptr);
    SetInterimControllerPed(1, nullptr);
    plat::CSRand(randomState_);
  }
  CPed* Make(uint8_t createdBy = kPedCreatedAmbient) {
    CPed* p = new CPed(-1, createdBy);
    if (p) made.push_back(p);
    return p;
  }
  std::vector<CPed*> made;
  uint32_t randomState_ = 0;
  PedProvider h;
};

struct ModelCase {
  const char* name;
  int32_t bodySize;
  const char* stats;  // null: the model names no statistics record
};
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class PedModelFactsTest : public PedBodyServicesTest,
                          public ::testing::WithParamInterface<ModelCase> {};

// The size, the name key and the statistics key come from the ped's model record.
TEST_P(PedModelFactsTest, ModelFactsComeFromThePedsModelRecord) {
  const ModelCase& c = GetParam();
  CPedModelInfo* info = CModelInfo::AddPedModel(140, c.name, true);
  ASSERT_TRUE(info);
  info->SetBodySize(c.bodySize);
  if (c.stats) info->pedStatsKey = ComputeNameHash(c.stats);
  CPed* p = Make();
  ASSERT_TRUE(p);
  p->modelIndex = 140;
  int32_t size = -9;
  EXPECT_EQ(h.CharacterSize(p, &size), c.bodySize >= 0);
  if (c.bodySize >= 0) EXPECT_EQ(size, c.bodySize);
  HashID key = 0;
  ASSERT_TRUE(h.ModelKey(p, &key));
  EXPECT_EQ(key, ComputeNameHash(c.name));
  key = 0;
  EXPECT_EQ(h.StatsKey(p, &key), c.stats != nullptr);
  if (c.stats) EXPECT_EQ(key, ComputeNameHash(c.stats));
}
INSTANTIATE_TEST_SUITE_P(Models, PedModelFactsTest,
                         ::testing::Values(ModelCase{"Small", 0, "STAT_A"},
                                           ModelCase{"Huge", 4, "STAT_B"},
                                           ModelCase{"NoSize", -1, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ped without a model record, or no ped, has none of them.
TEST_F(PedBodyServicesTest, APedWithoutAModelRecordHasNoModelFacts) {
  CPed* p = Make();
  ASSERT_TRUE(p);
  int32_t size = 0;
  HashID key = 0;
  EXPECT_FALSE(h.CharacterSize(p, &size));
  EXPECT_FALSE(h.ModelKey(p, &key));
  EXPECT_FALSE(h.StatsKey(p, &key));
  EXPECT_FALSE(h.CharacterSize(nullptr, &size));
  EXPECT_FALSE(h.ModelKey(nullptr, &key));
}

// The three dog models are dogs; the rat joins them at the doors.
TEST_F(PedBodyServicesTest, TheDogModelsAreDogsAndTheRatIsARatOrDog) {
  const int32_t saved[] = {MI_Dog_Pitbull, MI_Dog_Pitbull2, MI_Dog_Pitbull3, MI_Rat_Ped};
  MI_Dog_Pitbull = 150;
  MI_Dog_Pitbull2 = 151;
  MI_Dog_Pitbull3 = 152;
  MI_Rat_Ped = 153;
  struct Row {
    int32_t model;
    bool dog, ratOrDog;
  };
  const Row rows[] = {{150, true, true},  {151, true, true},   {152, true, true},
                      {153, false, true}, {154, false, false}, {-1, false, false}};
  CPed* p = Make();
  ASSERT_TRUE(p);
  for (const Row& r : rows) {
    p->modelIndex = r.model;
    EXPECT_EQ(h.IsDog(p), r.dog) << r.model;
    EXPECT_EQ(h.IsRatOrDog(p), r.ratOrDog) << r.model;
    EXPECT_EQ(h.ReservedModel(p), r.ratOrDog) << r.model;
  }
  EXPECT_FALSE(h.IsDog(nullptr));
  EXPECT_FALSE(h.IsRatOrDog(nullptr));
  MI_Dog_Pitbull = saved[0];
  MI_Dog_Pitbull2 = saved[1];
  MI_Dog_Pitbull3 = saved[2];
  MI_Rat_Ped = saved[3];
}

// The collision sweep asks the ped's own rule: a dead ped or one without
// updates is passed through, a live one is not.
TEST_F(PedBodyServicesTest, APedIgnoresTheDeadAndThoseWithoutUpdates) {
  CPed* a = Make();
  CPed* b = Make();
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(h.PedIgnores(a, b));
  b->isDead = 1;
  EXPECT_TRUE(h.PedIgnores(a, b));
  b->isDead = 0;
  b->noAIUpdate = 1;
  EXPECT_TRUE(h.PedIgnores(a, b));
  EXPECT_TRUE(h.PedIgnores(a, a));
  EXPECT_FALSE(h.PedIgnores(nullptr, b));
}

// Only the player's kind waits to be drawn until it has faded fully in.
TEST_F(PedBodyServicesTest, OnlyThePlayersKindIsShownOnceFadedIn) {
  CPed* player = Make();
  CPed* civilian = Make();
  ASSERT_TRUE(player && civilian);
  player->facts.Faction = kPedTypePlayer1;
  bool fadedIn = true;
  EXPECT_FALSE(h.ShownOnlyFadedIn(civilian, fadedIn));
  player->alpha = 254;
  ASSERT_TRUE(h.ShownOnlyFadedIn(player, fadedIn));
  EXPECT_FALSE(fadedIn);
  player->alpha = 255;
  ASSERT_TRUE(h.ShownOnlyFadedIn(player, fadedIn));
  EXPECT_TRUE(fadedIn);
}

// Clearing an area takes ambient peds, never mission or script peds, the
// player's kind or a ped that rides.
TEST_F(PedBodyServicesTest, ClearingAnAreaTakesOnlyAmbientPeds) {
  CPed* ambient = Make(kPedCreatedAmbient);
  CPed* patrol = Make(kPedCreatedPathFollower);
  CPed* mission = Make(kPedCreatedMission);
  CPed* script = Make(kPedCreatedScript);
  CPed* playerKind = Make(kPedCreatedAmbient);
  CPed* rider = Make(kPedCreatedAmbient);
  CPed* mount = Make(kPedCreatedAmbient);
  ASSERT_TRUE(ambient && patrol && mission && script && playerKind && rider && mount);
  playerKind->facts.Faction = kPedTypePlayer1;
  rider->vehicle = mount;
  EXPECT_TRUE(h.IsClearablePed(ambient));
  EXPECT_TRUE(h.IsClearablePed(patrol));
  EXPECT_FALSE(h.IsClearablePed(mission));
  EXPECT_FALSE(h.IsClearablePed(script));
  EXPECT_FALSE(h.IsClearablePed(playerKind));
  EXPECT_FALSE(h.IsClearablePed(rider));
  EXPECT_FALSE(h.IsClearablePed(nullptr));
  rider->vehicle = nullptr;
}

// The season's change deletes every ambient ped of the pool and keeps the rest.
TEST_F(PedBodyServicesTest, TheSeasonsChangeDeletesTheAmbientPeds) {
  CPed* ambient = Make(kPedCreatedAmbient);
  CPed* mission = Make(kPedCreatedMission);
  CPed* playerKind = Make(kPedCreatedAmbient);
  ASSERT_TRUE(ambient && mission && playerKind);
  playerKind->facts.Faction = kPedTypePlayer1;
  made.erase(made.begin());  // the pool's slot goes with it
  h.DeleteAmbientPeds();
  int32_t live = 0;
  for (int32_t i = 0; i < h.PedSlotCount(); ++i)
    if (CPed* p = h.PedInSlot(i)) {
      ++live;
      EXPECT_TRUE(p == mission || p == playerKind);
    }
  EXPECT_EQ(live, 2);
}

// The frame's start position is where the ped stood before the world moved it.
TEST_F(PedBodyServicesTest, TheLastPositionIsTakenBeforeTheFramesMoves) {
  CPed* p = Make();
  ASSERT_TRUE(p);
  p->SetPosition(CVector(4.0f, 5.0f, 6.0f));
  h.StorePedLastPosition(p);
  p->SetPosition(CVector(7.0f, 5.0f, 6.0f));
  EXPECT_EQ(p->frameStartPosition.x, 4.0f);
  EXPECT_EQ(p->frameStartPosition.z, 6.0f);
}

// The hit sphere counts once a hit named one; the hit record's -1 is none.
TEST_F(PedBodyServicesTest, TheSphereHitIsTheHitRecordsSphere) {
  CPed* p = Make();
  ASSERT_TRUE(p);
  int8_t sphere = 7;
  p->actionState.hitSphere = -1;
  if (p->context && p->context->ActionState) p->context->ActionState->hitSphere = -1;
  EXPECT_FALSE(h.SphereHit(p, &sphere));
  PedActionState& s =
      p->context && p->context->ActionState ? *p->context->ActionState : p->actionState;
  s.hitSphere = 2;
  ASSERT_TRUE(h.SphereHit(p, &sphere));
  EXPECT_EQ(sphere, 2);
  EXPECT_FALSE(h.SphereHit(nullptr, &sphere));
}

// A cooldown runs until its time; the list then drops it.
TEST_F(PedBodyServicesTest, ANodeCooldownIsDroppedOnceItsTimeHasCome) {
  CPed* p = Make();
  ASSERT_TRUE(p);
  const uint32_t saved = CFrameTimer::m_gameTimeMs;
  CFrameTimer::m_gameTimeMs = 1000;
  PedNodeCooldowns* list = h.NodeCooldowns(p);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 0);
  list->entries[0] = {11, 1500};
  list->entries[1] = {12, 3000};
  list->count = 2;
  CFrameTimer::m_gameTimeMs = 1500;
  list = h.NodeCooldowns(p);
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(list->entries[0].node, 12u);
  CFrameTimer::m_gameTimeMs = 3001;
  EXPECT_EQ(h.NodeCooldowns(p)->count, 0);
  EXPECT_EQ(h.NodeCooldowns(nullptr), nullptr);
  CFrameTimer::m_gameTimeMs = saved;
}

// A trigger keeps its ped invulnerable and deaf to attacks; a ped is a
// trigger ped only while a trigger holds its handle.
TEST_F(PedBodyServicesTest, ATriggerKeepsItsPedInvulnerableAndKnowsIt) {
  CPed* p = Make(kPedCreatedMission);
  ASSERT_TRUE(p);
  h.KeepTriggerPed(p, nullptr, -1, -1);
  EXPECT_EQ(p->GetPedFlag(kPedFlagInvulnerable), 1);
  EXPECT_EQ(p->GetPedFlag(kPedFlagIgnoresAttacks), 1);
  EXPECT_FALSE(h.IsTriggerPed(p));
  EXPECT_FALSE(h.IsTriggerPed(nullptr));
  EXPECT_EQ(h.PlayerPedType(), kPedTypePlayer1);
}

// The attack, block and evade times are kept apart; other kinds are refused.
TEST_F(PedBodyServicesTest, TheThreeActionTimesAreKeptApart) {
  CPed* p = Make();
  ASSERT_TRUE(p);
  h.MarkActionTime(p, 0, 100);
  h.MarkActionTime(p, 1, 200);
  h.MarkActionTime(p, 2, 300);
  h.MarkActionTime(p, 3, 400);
  const uint32_t expected[] = {100, 200, 300};
  for (int32_t which = 0; which < 3; ++which) {
    uint32_t ms = 0;
    ASSERT_TRUE(h.LastActionTime(p, which, &ms));
    EXPECT_EQ(ms, expected[which]) << which;
  }
  uint32_t ms = 0;
  EXPECT_FALSE(h.LastActionTime(p, 3, &ms));
  EXPECT_FALSE(h.LastActionTime(p, -1, &ms));
  EXPECT_EQ(p->lastBlockTime, 200u);
}

// The player's heading is its own, turned half a turn while it rides its
// skateboard goofy-footed.
TEST_F(PedBodyServicesTest, ThePlayersHeadingTurnsHalfATurnGoofyFooted) {
  EXPECT_EQ(h.PlayerHeading(), 0.0f);
  SetInterimPlayerExists(true);
  CPed* player = h.PlayerPed();
  ASSERT_TRUE(player);
  player->facts.Heading = 0.5f;
  EXPECT_FLOAT_EQ(h.PlayerHeading(), 0.5f);
  player->SetPedFlag(kPedFlagGoofyFoot, 1);
  EXPECT_FLOAT_EQ(h.PlayerHeading(), 0.5f);
  player->SetPedFlag(kPedFlagOnSkateboard, 1);
  EXPECT_FLOAT_EQ(h.PlayerHeading(), WrapAngle(0.5f + kPi));
  EXPECT_TRUE(h.IsPlayerPed(player));
  CPed* other = Make();
  EXPECT_FALSE(h.IsPlayerPed(other));
  EXPECT_FALSE(h.IsPlayerPed(nullptr));
}

// A pad's ped is the one the controller reads; only pads 0 and 1 exist.
TEST_F(PedBodyServicesTest, APadsPedIsTheControllersPed) {
  CPed* p = Make();
  ASSERT_TRUE(p);
  h.SetPadPed(1, p);
  EXPECT_EQ(h.ControllerPed(1), p);
  EXPECT_EQ(h.ControllerPed(0), nullptr);
  h.SetPadPed(2, p);
  EXPECT_EQ(h.ControllerPed(2), nullptr);
  h.SetPadPed(1, nullptr);
  EXPECT_EQ(h.ControllerPed(1), nullptr);
}

// Before a transition the player's requests and motion intention are dropped.
TEST_F(PedBodyServicesTest, ResettingThePlayersActionsDropsItsRequests) {
  h.ResetPlayerActions();  // no player: nothing happens
  SetInterimPlayerExists(true);
  CPed* player = h.PlayerPed();
  ASSERT_TRUE(player);
  PedActionRequests* r = player->Requests();
  r->SetActionRequest(3, 1, 0.5f);
  r->IntentionDirection[0] = 0.7f;
  r->IntentionDirection[1] = 0.7f;
  h.ResetPlayerActions();
  ASSERT_NE(r->GetActionRequest(3), nullptr);
  EXPECT_EQ(r->GetActionRequest(3)->flags, 0);
  EXPECT_EQ(r->GetActionRequest(3)->value, 0.0f);
  CVector f;
  player->GetForward(f);
  EXPECT_FLOAT_EQ(r->IntentionDirection[0], f.x);
  EXPECT_FLOAT_EQ(r->IntentionDirection[1], f.y);
}

// The position and the script handle are the ped's own.
TEST_F(PedBodyServicesTest, ThePositionAndScriptHandleAreThePedsOwn) {
  CPed* p = Make();
  ASSERT_TRUE(p);
  p->SetPosition(CVector(1.0f, 2.0f, 3.0f));
  CVector at;
  ASSERT_TRUE(h.PedPosition(p, at));
  EXPECT_EQ(at.x, 1.0f);
  EXPECT_EQ(at.z, 3.0f);
  EXPECT_FALSE(h.PedPosition(nullptr, at));
  EXPECT_EQ(h.PedScriptHandle(p), CPed::GetScriptHandle(p));
  EXPECT_EQ(h.PedScriptHandle(nullptr), -1);
  EXPECT_FALSE(h.HasStatWeapon(p, 5));
}
// The stick reads the ped's heading, its target, what it rides and how, its
// board and whether the population made it.
TEST_F(PedBodyServicesTest, TheStickReadsThePedsHeadingTargetRideAndBoard) {
  CPed* p = Make();
  CPed* other = Make(kPedCreatedMission);
  ASSERT_TRUE(p && other);
  ControllerPedState s;
  EXPECT_FALSE(h.StickPedState(nullptr, s));
  p->SetHeading(0.75f);
  ASSERT_TRUE(h.StickPedState(p, s));
  EXPECT_FLOAT_EQ(s.heading, 0.75f);
  EXPECT_FALSE(s.hasTarget || s.hasVehicle || s.inVehicle || s.boardPhysics);
  EXPECT_FALSE(s.onBoardOrHoldingBoard || s.steerRelative || s.faceOwnHeading);
  EXPECT_TRUE(s.ambient);
  ASSERT_TRUE(h.StickPedState(other, s));
  EXPECT_FALSE(s.ambient) << "a mission ped";

  other->SetHeading(-1.0f);
  p->vehicle = other;
  p->SetTarget(other);
  p->SetPedFlag(kPedFlagBoardPhysics, 1);
  p->SetPedFlag(kPedFlagOnSkateboard, 1);
  ASSERT_TRUE(h.StickPedState(p, s));
  EXPECT_TRUE(s.hasTarget);
  EXPECT_TRUE(s.hasVehicle);
  EXPECT_FALSE(s.inVehicle) << "linked but not seated";
  EXPECT_FLOAT_EQ(s.vehicleHeading, -1.0f);
  EXPECT_TRUE(s.boardPhysics);
  EXPECT_TRUE(s.onBoardOrHoldingBoard);
  p->seated = 1;
  ASSERT_TRUE(h.StickPedState(p, s));
  EXPECT_TRUE(s.inVehicle);
  p->SetPedFlag(kPedFlagBoardPhysics, 2);
  ASSERT_TRUE(h.StickPedState(p, s));
  EXPECT_FALSE(s.boardPhysics) << "only the word 1 is the board's physics";
  p->vehicle = nullptr;
  p->seated = 0;
  p->SetTarget(nullptr);
}

// The hit's facing reads how far the ped's stick pushes.
TEST_F(PedBodyServicesTest, TheMoveInputIsTheStickPush) {
  CPed* p = Make();
  ASSERT_TRUE(p);
  p->Requests()->IntentionSpeed = 0.3f;
  EXPECT_FLOAT_EQ(h.MoveInput(p), 0.3f);
  EXPECT_EQ(h.MoveInput(nullptr), 0.0f);
}

// A restarting player stands on foot at full health with its requests dropped.
TEST_F(PedBodyServicesTest, ARestartingPlayerStandsOnFootAtFullHealth) {
  h.ResetPlayerForRestart(1, false);  // no player: nothing happens
  SetInterimPlayerExists(true);
  CPed* player = h.PlayerPed();
  CPed* bike = Make();
  ASSERT_TRUE(player && bike);
  player->SetHealth(10.0f);
  player->vehicle = bike;
  player->Requests()->SetActionRequest(5, 1, 0.5f);
  h.ResetPlayerForRestart(1, false);
  EXPECT_EQ(player->GetHealth(), player->facts.MaxHealth);
  EXPECT_EQ(player->vehicle, nullptr);
  EXPECT_EQ(player->Requests()->GetActionRequest(5)->flags, 0);
}

// The cutscene paths hide the player through its invisible flag.
TEST_F(PedBodyServicesTest, HidingThePlayerSetsItsInvisibleFlag) {
  h.SetPlayerDoNotRender(true);  // no player: nothing happens
  SetInterimPlayerExists(true);
  CPed* player = h.PlayerPed();
  ASSERT_TRUE(player);
  h.SetPlayerDoNotRender(true);
  EXPECT_TRUE(player->GetFlag(kEfInvisible));
  h.SetPlayerDoNotRender(false);
  EXPECT_FALSE(player->GetFlag(kEfInvisible));
}

// The tutorials' step runs the player's tree: its hit clock moves on.
TEST_F(PedBodyServicesTest, TheTutorialsStepRunsThePlayersTree) {
  h.StepPlayerTree(0.05f);  // no player: nothing happens
  SetInterimPlayerExists(true);
  CPlayerPed* player = static_cast<CPlayerPed*>(h.PlayerPed());
  ASSERT_TRUE(player);
  player->actionTree.actionState.HitTime = 1.0f;
  h.StepPlayerTree(0.05f);
  EXPECT_FLOAT_EQ(player->actionTree.actionState.HitTime, 1.05f);
}

// The world's frame steps the player slot: its money display counts on.
TEST_F(PedBodyServicesTest, TheWorldsFrameStepsThePlayerSlot) {
  CPlayerSlot::Clear();
  CPlayerSlot::Get().money = 51;
  h.ProcessPlayerSlot();
  EXPECT_EQ(CPlayerSlot::Get().displayedMoney, 42);
  h.ProcessPlayerSlot();
  EXPECT_EQ(CPlayerSlot::Get().displayedMoney, 43);
  CPlayerSlot::Clear();
}

class TriggerPedTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CStreaming::ResetState();
    CStreaming::AddIdRange(0, 200);
  }
  void TearDown() override {
    CStreaming::ResetState();
    WorldTest::TearDown();
  }
  PedProvider h;
};

// A trigger ped waits for its model and its weapon's, then stands where the
// trigger is, of no creator, invulnerable and deaf to attacks.
TEST_F(TriggerPedTest, ATriggerPedWaitsForItsModelsThenStandsInvulnerable) {
  ASSERT_TRUE(CModelInfo::AddPedModel(120, "trigger_kid", true));
  const CVector at(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(h.CreateTriggerPed(120, 130, at, 0.5f), -1);
  CStreaming::GetInfo(120)->loadState = STREAMSTATE_LOADED;
  EXPECT_EQ(h.CreateTriggerPed(120, 130, at, 0.5f), -1);  // the weapon still streams
  CStreaming::GetInfo(130)->loadState = STREAMSTATE_LOADED;
  const int32_t handle = h.CreateTriggerPed(120, 130, at, 0.5f);
  ASSERT_GE(handle, 0);
  CPed* ped = CPed::FromScriptHandle(handle);
  ASSERT_TRUE(ped);
  EXPECT_EQ(ped->createdBy, 0);
  EXPECT_EQ(ped->GetPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(ped->facts.Heading, 0.5f);
  EXPECT_EQ(ped->GetPedFlag(kPedFlagInvulnerable), 1);
  EXPECT_EQ(ped->GetPedFlag(kPedFlagIgnoresAttacks), 1);
  EXPECT_EQ(h.CreateTriggerPed(-1, -1, at, 0.0f), -1);
  CWorld::Remove(ped);
  delete ped;
}
}  // namespace
