#include "app/demo_dodgeball.h"

#include <cmath>
#include <cstring>

#include "acttree/core/hash_id.h"
#include "acttree/nodes/butes_tree.h"
#include "app/demo_mission.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "app/headless_run.h"
#include "camera/camera_manager.h"
#include "hud/hud_dodgeball.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "minigames/dodgeball/dodgeball_camera.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "peds/ped.h"
#include "peds/ped_tree.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "script/ped_create_commands.h"
#include "services/ped_service.h"
#include "weapons/projectile.h"
#include "weapons/projectile_slots.h"
#include "world/models/model_indices.h"
#include "world/region/area_transitions.h"

namespace {
// The frame the game is made on (after the teleport), the first throw and the frames each
// throw takes: the player put before its target, then the ball let go.
constexpr int64_t kMakeFrame = 4;
constexpr int64_t kFirstThrow = 12;
constexpr int64_t kThrowFrames = 50;
constexpr int64_t kLetGo = 3;
// Team 1's players in the order they are thrown at, the lead last.
constexpr int32_t kTargets[4] = {5, 6, 7, 4};
constexpr float kThrowFrom = 2.5f;
constexpr float kThrowSpeed = 0.35f;
// Above the target's feet: the ball is let go at the thrower's waist and aimed between the
// target's hips and spine, where its body spheres sit on the posed joints.
constexpr float kLetGoHeight = 1.2f;
constexpr float kAimHeight = 1.1f;

struct Dodgeball {
  int32_t handles[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t target = -1;
  DemoDodgeballSummary summary;
} g;

// The ball's model is built in memory, with no item in the streaming image: the streaming
// scene must ask no model for any ball, the ones the game serves too.
constexpr int32_t kEfNoModelRequests = 38;
void KeepBallsFromStreaming() {
  for (int32_t i = 0; i < CProjectileSlots::kSlotCount; ++i)
    if (CEntity* e = CProjectileSlots::GetProjectile(i); e && e->modelIndex == MI_dodgeball)
      e->SetFlag(kEfNoModelRequests, true);
}

int64_t RowFrame() { return DemoRowFrame(StepDemoDodgeball); }
bool LastFrame() { return IsDemoRowLastFrame(StepDemoDodgeball); }

ProjectileButes* BallButes() {
  const HashID path[] = {ComputeNameHash("Weapons"), ComputeNameHash("Projectiles"),
                         ComputeNameHash("Dball_reg")};
  return dynamic_cast<ProjectileButes*>(
      FindButes(HashIDPath(3, path), ComputeNameHash("ProjectileButes")));
}

// DodgeballInit, the nine DodgeballSetPed, DodgeballStartGame, the camera and HUD on and
// DodgeballPause(false).
void MakeMatch() {
  CPed* player = FindPlayerPed();
  if (!player) return;
  if (MI_dodgeball < 0) MI_dodgeball = MakeDemoBallModel("dodgeball", 0.15f);
  const CPed* civilian = DemoCivilian(0);
  const int32_t model = civilian ? civilian->modelIndex : player->modelIndex;
  if (!CreateDodgeballGame()) return;
  CDodgeballGame* game = CurrentDodgeballGame();
  const DodgeballCourt& court = game->Court();
  DodgeballPlayerNames names;
  names.personality = "DemoPlayer";
  names.difficulty = "DemoEasy";
  names.treeFile = "DB_Player.act";
  names.treeBank = "DBPlayer";
  game->SetPlayer(0, 0, player, names);
  for (int32_t i = 1; i < kDbPlayers; ++i) {
    const CVector& at = i < 4   ? court.p[kDbTeam0Start + i]
                        : i < 8 ? court.p[kDbTeam1Start + i - 4]
                                : court.p[kDbNeutralSpot];
    const int32_t handle = CreatePed(model, at.x, at.y, at.z, 0.0f, false);
    CPed* ped = CPed::FromScriptHandle(handle);
    g.handles[i - 1] = handle;
    if (ped) SetUpDemoCivilian(ped);
    game->SetPlayer(i < 8 ? i / 4 : 2, i < 8 ? i % 4 : 0, ped, names);
  }
  game->Start(true);
  KeepBallsFromStreaming();
  EnableDodgeballCamera(true);
  EnableDodgeballHud(true);
  game->SetPaused(false);
  g.summary.played = game->IsRunning();
  for (int32_t i = 0; i < kDbPlayers; ++i) {
    const CPed* ped = game->GetPlayerPed(i);
    if (ped && ped->actionTree.treeBank &&
        std::strcmp(ped->actionTree.treeName, "/Global/DBPlayer") == 0)
      ++g.summary.ownTrees;
  }
}

void Throw(CDodgeballGame& game, int32_t target, int64_t step) {
  CPed* player = FindPlayerPed();
  CPed* at = game.GetPlayerPed(target);
  if (!player || !at || step > kLetGo) return;
  // Between the target and the court's centre, facing the target.
  const CVector aim = at->GetPosition();
  CVector toward = game.Court().Centre() - aim;
  toward.z = 0.0f;
  if (toward.Normalise() == 0.0f) toward = -game.Court().N();
  const CVector stand = aim + kThrowFrom * toward;
  player->Teleport(stand.x, stand.y, aim.z);
  player->facts.Forward = -toward;
  player->facts.Heading = std::atan2(toward.x, -toward.y);
  if (step == 0) game.SetPlayerFlags(target, game.GetPlayerFlags(target) | kDbBit12);
  if (step != kLetGo) return;
  CProjectileSlots::RemoveAllOfModel(MI_dodgeball);
  game.DropAllBalls();
  const CVector from =
      CVector(stand.x, stand.y, aim.z) - 0.6f * toward + CVector(0.0f, 0.0f, kLetGoHeight);
  CVector v = aim + CVector(0.0f, 0.0f, kAimHeight) - from;
  const float d = v.Normalise();
  v = kThrowSpeed * v;
  // Gravity over the flight, made up at the start.
  v.z += 0.5f * 0.008f * (d / kThrowSpeed);
  CProjectile* ball =
      CProjectileSlots::AddProjectile(player, MI_dodgeball, from, v, BallButes(), 0.0f, 0.0f, 0, 0,
                                      CVector(), CVector(), nullptr, false);
  if (!ball) return;
  ball->SetFlag(kEfNoModelRequests, true);
  game.SetBall(ball);
  g.target = target;
  ++g.summary.throws;
}

// A struck participant loses its attack flags; the hit a tree's reaction would deal puts it
// out (half its health gone is the set's out share).
void NoteStrike(CDodgeballGame& game) {
  if (g.target < 0 || (game.GetPlayerFlags(g.target) & kDbBit12)) return;
  if (CPed* ped = game.GetPlayerPed(g.target)) ped->SetHealth(0.4f * ped->facts.MaxHealth);
  ++g.summary.hits;
  g.target = -1;
}

void EndMatch() {
  if (CDodgeballGame* game = CurrentDodgeballGame()) g.summary.winner = game->GetWinner();
  DestroyDodgeballGame();
  for (int32_t& handle : g.handles) {
    if (handle >= 0 && CPed::FromScriptHandle(handle)) svc::Peds().DeleteScriptPed(handle, 2);
    handle = -1;
  }
}
}  // namespace

void StepDemoDodgeball() {
  const int64_t f = RowFrame();
  if (f < 0) return;
  ReleaseDemoWalkStick();
  if (f == 0) {
    // Team 0's lead spot, facing team 1.
    AreaTransitionManager::RequestTeleport(CVector(0.0f, -12.25f, 1.0f), 0.0f, 0, false);
    return;
  }
  if (f == kMakeFrame && !CurrentDodgeballGame()) MakeMatch();
  CDodgeballGame* game = CurrentDodgeballGame();
  if (!game) return;
  KeepBallsFromStreaming();
  NoteStrike(*game);
  if (f >= kFirstThrow) {
    const int64_t k = (f - kFirstThrow) / kThrowFrames;
    if (k < 4 && !(game->GetGameFlags() & kDbgGameOver))
      Throw(*game, kTargets[k], (f - kFirstThrow) % kThrowFrames);
  }
  if (TheCamera.GetActiveSlot() == kDodgeballCameraSlot) g.summary.cameraShown = true;
  if (const HUDDodgeBall* hud = HUDManager::Get<HUDDodgeBall>(kHudDodgeball);
      hud && hud->IsVisible() && hud->Text() && hud->Text()[0])
    g.summary.timerShown = true;
  if (std::strcmp(HUDManager::GetPromptKey(), "DBH_Text1") == 0) g.summary.hintShown = true;
  if (LastFrame()) EndMatch();
}

void ResetDemoDodgeballState() { g = Dodgeball{}; }

DemoDodgeballSummary DemoDodgeballCounts() { return g.summary; }
