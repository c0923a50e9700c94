#include "app/demo_ped_fight.h"

#include <cmath>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/melee_combat_tracks.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/objective.h"
#include "ai/perception/ped_ai.h"
#include "ai/perception/ped_combat.h"
#include "app/core/name_hash.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "camera/camera_manager.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/camera_service.h"
#include "world/region/area_transitions.h"

namespace {
constexpr const char* kTreeFile = "Act/PedLoco.act";
constexpr const char* kWalkTree = "/Global/PedLoco";
constexpr const char* kFightStance = "/Global/PedLoco/Fight";
constexpr const char* kLightAttack = "/Global/PedLoco/Brawl/Attacks/LightAttacks";
constexpr const char* kHeavyAttack = "/Global/PedLoco/Brawl/Attacks/HeavyAttacks";
constexpr const char* kAITree = "/Global/AI";
constexpr const char* kAITreeFile = "Act/AI.act";
constexpr const char* kCheer = "/Global/AI/Spectate/CheerFight";
// The civilian stands this far in front of the player as the row starts, within the
// strike's reach; the other watches from the player's side.
constexpr float kStrikeDistance = 1.2f;
constexpr float kWatchDistance = 3.5f;
// The player's blows: the opening strike, light blows the civilian blocks, then heavy
// ones it dodges.
constexpr uint32_t kLightBlows[] = {0, 70, 80, 90};
constexpr uint32_t kHeavyBlows[] = {120, 140, 160};
// A level that lets the order run until the demo takes it back.
constexpr int32_t kAttackLevel = 3;

DemoFightSummary g;
// The fight is fought on the walkable yard, south of where the second civilian's walk
// ends.
const CVector kFightSpot(-3.0f, 7.0f, 1.0f);
// The follow camera sits too close behind the player to show it: for the row a script
// camera stands off south-west of the ring, the player and the fighter side by side in
// front of it and the cheering civilian beyond.
const CVector kCameraAt(-7.5f, 1.5f, 3.2f);
const CVector kCameraLooksAt(-1.8f, 7.6f, 1.0f);
constexpr int32_t kScriptCameraSlot = 4;
bool Plays(CPed* ped, const char* name) {
  return ped && ped->actionTree.controllers[0].IsPlaying(ComputeNameHash(name), true, true);
}

float HeadingTo(const CVector& from, const CVector& to) {
  const CVector d = to - from;
  return std::atan2(-d.x, d.y);
}

void Begin(CPlayerPed* player, CPed* fighter, CPed* fan) {
  // The camera goes with the player, as for every row that moves it.
  AreaTransitionManager::RequestTeleport(kFightSpot, 0.0f, 0, false);
  const CVector ahead(0.0f, 1.0f, 0.0f);
  const CVector at = kFightSpot;
  fighter->SetPositionXYZ(at.x + ahead.x * kStrikeDistance, at.y + ahead.y * kStrikeDistance, at.z);
  fighter->SetHeadingNow(HeadingTo(fighter->GetPosition(), at));
  const CVector side(ahead.y, -ahead.x, 0.0f);
  fan->SetPositionXYZ(at.x + side.x * kWatchDistance, at.y + side.y * kWatchDistance, at.z);
  // The fighter's stance answers the buttons its fight tree presses; the struck ped takes
  // the player on, as a script's attack order does.
  if (PedAI* ai = GetPedAI(fighter)) {
    ai->queue.RemoveAllOfKind(kObjectiveAttackPed);
    ai->queue.AddObjectiveAtFront(
        new AttackPedObjective(fighter, player->AsEntity(), kAttackLevel));
  }
  fighter->actionTree.SetMainTree(kFightStance, kTreeFile);
  fighter->actionTree.SetOverrideTree(kAITree, kAITreeFile);
  fighter->actionTree.RestartControllers();
  fan->SetTarget(fighter->AsEntity());
  fan->actionTree.PlayOverrideNode(kCheer, kAITreeFile);
}

// CameraSetXYZ each frame, as a fight script's loop frames it: a blow that lands on the player
// hands the camera back to the follow camera.
void FrameTheFight() {
  if (TheCamera.GetActiveSlot() != kScriptCameraSlot)
    TheCamera.SetDesiredController(kScriptCameraSlot, 0, true, nullptr, 0);
  svc::Camera().SetScriptCameraXYZ(kCameraAt, kCameraLooksAt, true, false);
}

void End(CPed* fighter, CPed* fan) {
  if (PedAI* ai = FindPedAI(fighter)) ai->queue.RemoveAllOfKind(kObjectiveAttackPed);
  fighter->SetTarget(nullptr);
  fighter->actionTree.SetMainTree(kWalkTree, kTreeFile);
  fighter->actionTree.SetOverrideTree(nullptr, nullptr);
  fighter->actionTree.RestartControllers();
  fan->SetTarget(nullptr);
  // CameraReturnToPlayer.
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
}

void Watch(CPlayerPed* player, CPed* fighter, CPed* fan) {
  const CVector d = fighter->GetPosition() - player->GetPosition();
  const int32_t gap = static_cast<int32_t>(std::lround(std::sqrt(d.x * d.x + d.y * d.y) * 100.0f));
  if (g.closest < 0 || gap < g.closest) g.closest = gap;
  if (fan->GetPedFlag(kPedFlagCheering)) ++g.cheeringFrames;
  if (Plays(fighter, "BlockHitsLight")) ++g.blocksPlayed;
  if (Plays(fighter, "Dodge")) ++g.dodgesPlayed;
  if (Plays(fighter, "Attacks")) ++g.attacksPlayed;
}
}  // namespace

void StepDemoPedFight(uint32_t first, uint32_t frames) {
  ReleaseDemoWalkStick();
  const uint32_t frame = HeadlessFramesRun();
  if (frame < first || frame >= first + frames) return;
  CPlayerPed* player = FindPlayerPed();
  CPed* fighter = DemoCivilian(0);
  CPed* fan = DemoCivilian(1);
  if (!player || !fighter || !fan || fighter->isDead || fan->isDead) return;
  const uint32_t f = frame - first;
  if (f == 0) Begin(player, fighter, fan);
  // The player keeps facing the civilian it fights.
  player->SetHeadingNow(HeadingTo(player->GetPosition(), fighter->GetPosition()));
  for (uint32_t blow : kLightBlows)
    if (f == blow) player->actionTree.PlayMainNode(kLightAttack, kTreeFile);
  for (uint32_t blow : kHeavyBlows)
    if (f == blow) player->actionTree.PlayMainNode(kHeavyAttack, kTreeFile);
  Watch(player, fighter, fan);
  if (f + 1 < frames) FrameTheFight();
  if (f + 1 == frames) {
    End(fighter, fan);
    g.backOnWalk = true;
  }
}

DemoFightSummary DemoFightSeen() { return g; }
void ResetDemoFightState() {
  g = DemoFightSummary{};
  FightRequestsMade() = FightRequestCounts{};
  CPedCombat::ResetTokensGranted();
}
