#include "app/demo_walk.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "story/missions/mission_mgr.h"

namespace {

// The pace a full stick gives on the demo's walking tree, units per step.
constexpr float kFullStickSpeed = 9.6f;
// Out to the shed, home again, then into the dormitory's door just west of
// the start (its trigger takes the player inside).
const CVector kWaypoints[] = {CVector(0.0f, 0.0f, 1.0f), CVector(320.0f, -70.0f, 1.0f),
                              CVector(0.0f, 0.0f, 1.0f), CVector(-10.0f, 0.0f, 1.0f)};
constexpr int32_t kWaypointCount = sizeof kWaypoints / sizeof kWaypoints[0];
constexpr float kArrived = 0.01f;

struct Walk {
  bool enabled = false;
  int32_t next = 1;
  uint32_t frames = 0;
  bool done = false;
  bool spawned = false;
};
Walk g;

CPed* Player() { return FindPlayerPed(); }

bool PlayerPosition(CVector* out) {
  float xyz[3];
  FindPlayerCoors(xyz);
  *out = CVector(xyz[0], xyz[1], xyz[2]);
  // Before the player is made it stands at the start; once the game shut
  // down, where it was last.
  if (!Player() && g.enabled) *out = g.spawned ? PlayerSummaryPosition() : kWaypoints[0];
  return true;
}

// The scripted stick: full towards the next waypoint, eased on the last
// step so the player stops on it.
void SteerPlayer(CPed* player) {
  if (!g.enabled || g.done) return;
  PedActionRequests& r = *player->Requests();
  const CVector& at = player->GetPosition();
  float dx = kWaypoints[g.next].x - at.x, dy = kWaypoints[g.next].y - at.y;
  float distance = std::sqrt(dx * dx + dy * dy);
  if (distance <= kArrived) {
    if (++g.next == kWaypointCount) {
      g.done = true;
      r.IntentionSpeed = 0.0f;
      return;
    }
    dx = kWaypoints[g.next].x - at.x;
    dy = kWaypoints[g.next].y - at.y;
    distance = std::sqrt(dx * dx + dy * dy);
  }
  if (distance <= 0.0f) return;
  r.IntentionDirection[0] = dx / distance;
  r.IntentionDirection[1] = dy / distance;
  r.IntentionDirection[2] = 0.0f;
  const float reach = kFullStickSpeed * CFrameTimer::m_timeStep;
  r.IntentionSpeed = reach > 0.0f && distance < reach ? distance / reach : 1.0f;
}

}  // namespace

void SteerDemoPlayer(CPed* player) { SteerPlayer(player); }

void EnableDemoWalk(bool on) {
  g = Walk{};
  g.enabled = on;
}
void ResetDemoWalkState() { g = Walk{}; }
bool IsDemoWalkEnabled() { return g.enabled; }
CVector GetDemoWalkPosition() {
  CVector at;
  PlayerPosition(&at);
  return at;
}
CVector GetDemoWalkSpeed() {
  const CPed* p = Player();
  return p ? p->moveSpeed : CVector();
}
uint32_t GetDemoWalkFrames() { return g.frames; }
bool IsDemoWalkDone() { return g.done; }
void MoveDemoWalker(const CVector& position) {
  if (!g.enabled) return;
  if (CPed* p = Player()) p->Teleport(position.x, position.y, position.z);
}
void SpawnDemoWalker() {
  if (!g.enabled) return;
  g.spawned = SpawnDemoPeds(kWaypoints[0]);
  // The missions' conditions and controllers act on the player once it exists.
  if (g.spawned) CMissionMgr::SetPlayer(FindPlayerPed());
}

void StepDemoWalk() {
  if (!g.enabled || g.done) return;
  ++g.frames;
}
