#include "app/demo_walk.h"

#include <cmath>

#include "camera/camera_manager.h"
#include "peds/ped_services.h"
#include "world/region/streaming_world_hooks.h"

namespace {

constexpr float kStep = 16.0f;  // units per frame
// Out to the shed, home again, then into the dormitory's door just west of
// the start (its trigger takes the player inside).
const CVector kWaypoints[] = {CVector(0.0f, 0.0f, 1.0f), CVector(320.0f, -70.0f, 1.0f),
                              CVector(0.0f, 0.0f, 1.0f), CVector(-10.0f, 0.0f, 1.0f)};
constexpr int32_t kWaypointCount = sizeof kWaypoints / sizeof kWaypoints[0];

struct Walk {
  bool enabled = false;
  int32_t next = 1;
  CVector position = kWaypoints[0];
  CVector velocity;
  CVector heading = CVector(1.0f, 0.0f, 0.0f);
  uint32_t frames = 0;
  bool done = false;
};
Walk g;

bool PlayerPosition(CVector* out) {
  if (g.enabled) {
    *out = g.position;
    return true;
  }
  float xyz[3];
  FindPlayerCoors(xyz);
  *out = CVector(xyz[0], xyz[1], xyz[2]);
  return true;
}

bool PlayerSpeed(CVector* out) {
  *out = g.enabled ? g.velocity : CVector();
  return true;
}

}  // namespace

void InstallDemoWalkHooks() {
  StreamingPlayerHooks player;
  player.playerPosition = PlayerPosition;
  player.playerSpeed = PlayerSpeed;
  SetStreamingPlayerHooks(player);
  StreamingCameraHooks camera;
  camera.cameraPosition = PlayerPosition;
  SetStreamingCameraHooks(camera);
}

void EnableDemoWalk(bool on) {
  g = Walk{};
  g.enabled = on;
}
void ResetDemoWalkState() { g = Walk{}; }
bool IsDemoWalkEnabled() { return g.enabled; }
CVector GetDemoWalkPosition() { return g.position; }
uint32_t GetDemoWalkFrames() { return g.frames; }
bool IsDemoWalkDone() { return g.done; }
void MoveDemoWalker(const CVector& position) {
  if (g.enabled) g.position = position;
}

namespace {

// The camera trails the walker, so the visibility scan and occlusion see
// what a player behind the character would.
void PlaceDemoCamera() {
  const CVector eye(g.position.x - g.heading.x * 8.0f, g.position.y - g.heading.y * 8.0f,
                    g.position.z + 3.0f);
  TheCamera.PlaceCamera(eye, g.position);
}

void StepWalker() {
  const CVector& target = kWaypoints[g.next];
  const float dx = target.x - g.position.x, dy = target.y - g.position.y;
  const float distance = std::sqrt(dx * dx + dy * dy);
  if (distance > 0.0f) g.heading = CVector(dx / distance, dy / distance, 0.0f);
  if (distance <= kStep) {
    g.velocity = CVector();
    g.position = target;
    if (++g.next == kWaypointCount) g.done = true;
    return;
  }
  // Speed in units per 1/50 s step, as the world's speeds are kept.
  g.velocity = CVector(dx / distance * kStep / 1.6667f, dy / distance * kStep / 1.6667f, 0.0f);
  g.position = CVector(g.position.x + dx / distance * kStep, g.position.y + dy / distance * kStep,
                       g.position.z);
}

}  // namespace

void StepDemoWalk() {
  if (!g.enabled || g.done) return;
  ++g.frames;
  StepWalker();
  PlaceDemoCamera();
}
