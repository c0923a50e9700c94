#include "app/demo_walk.h"

#include "acttree/controller/controller_tracks.h"

#include <algorithm>
#include <cmath>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/input_control.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "story/missions/mission_mgr.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The pace a full stick gives on the demo's walking tree, units per step.
constexpr float kFullStickSpeed = 9.6f;
// The gamepad the walk presses: the input back end's first, connected when
// the walk is switched on, before the game attaches its controllers.
constexpr int kWalkPadUser = 0;
// Out to the shed, home again, then into the dormitory's door just west of
// the start (its trigger takes the player inside).
const CVector kWaypoints[] = {CVector(0.0f, 0.0f, 1.0f), CVector(320.0f, -70.0f, 1.0f),
                              CVector(0.0f, 0.0f, 1.0f), CVector(-10.0f, 0.0f, 1.0f)};
constexpr int32_t kWaypointCount = sizeof kWaypoints / sizeof kWaypoints[0];
constexpr float kArrived = 0.01f;
// The controller masks the pad takes from the triggers.
constexpr uint16_t kLeftTriggerButton = 1024;
constexpr uint16_t kRightTriggerButton = 2048;

struct Walk {
  bool enabled = false;
  int32_t next = 1;
  uint32_t frames = 0;
  bool done = false;
  bool spawned = false;
  // The stick a later phase holds once the walk is done.
  enum class Held { kNone, kDirection, kRaw } held = Held::kNone;
  CVector heldDirection;
  float heldFraction = 0.0f;
  // The right stick beside a raw left stick.
  float heldRight[2] = {};
  // Buttons pressed with the stick for the next pad read only.
  uint16_t buttons = 0;
  // The pad buttons a later phase holds with the stick.
  uint16_t heldButtons = 0;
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

// The controller track bends a stick near straight ahead towards it (within
// pi/16, a x (a (8 |a| / (pi/16) + 8) / pi)^2); this finds the stick angle
// that bends onto `a`.
float UnshapeStickAngle(float a) {
  const float edge = kPi / 16.0f;
  if (!(std::fabs(a) < edge)) return a;
  float lo = 0.0f, hi = edge;
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (lo + hi);
    (ShapeStickAngle(mid) < std::fabs(a) ? lo : hi) = mid;
  }
  return a < 0.0f ? -0.5f * (lo + hi) : 0.5f * (lo + hi);
}

int16_t ThumbValue(float v) {
  return static_cast<int16_t>(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L));
}

// The held buttons; the pad reads its trigger buttons from the trigger values.
void HoldButtons(plat::input::GamepadState& state) {
  state.buttons = g.heldButtons;
  if (g.heldButtons & kLeftTriggerButton) state.leftTrigger = 255;
  if (g.heldButtons & kRightTriggerButton) state.rightTrigger = 255;
}

// Presses the left stick so that the player's controller track walks it
// along `direction` (flat, unit) at `fraction` of the full pace: the
// track's camera base and its bend near straight ahead undone, the pad's
// dead zone added back.
void PressStick(const CVector& direction, float fraction) {
  plat::input::GamepadState state;
  if (fraction > 0.0f) {
    const float h = svc::Hud().LockMovementDirOption() || IsPadXInput(kPrimaryPad)
                        ? svc::Camera().FollowHeading()
                        : svc::Camera().StoredFollowHeading();
    float base = -WrapStickAngle(h - kPi / 2.0f);
    // The track's own base: a ridden vehicle's heading, or the ped's on a board.
    ControllerPedState ped;
    const bool known = Player() && svc::Peds().StickPedState(Player(), ped);
    if (known && ped.steerRelative) base = ped.heading + kPi / 2.0f;
    if (known && ped.hasVehicle)
      base = ped.vehicleHeading + kPi / 2.0f;
    else if (known && (ped.boardPhysics || ped.faceOwnHeading))
      base = WrapStickAngle(ped.heading + kPi / 2.0f);
    float a = WrapStickAngle(std::atan2(direction.y, direction.x) - base);
    // Only on foot does the track bend the stick near straight ahead.
    if (!(known && ped.hasVehicle)) a = UnshapeStickAngle(a);
    // The track reads the stick's angle as atan2(x, y) = -a.
    const float raw = kPadStickDeadZone + (1.0f - kPadStickDeadZone) * std::min(fraction, 1.0f);
    state.thumbLX = ThumbValue(raw * std::sin(-a));
    state.thumbLY = ThumbValue(raw * std::cos(-a));
  }
  if (g.done) HoldButtons(state);
  state.buttons = static_cast<uint16_t>(state.buttons | g.buttons);
  plat::input::SetGamepadState(kWalkPadUser, state);
}

// Full stick towards the next waypoint, eased on the last step so the player
// stops on it; at rest once the route is walked.
void PressWalkPad() {
  CPed* player = Player();
  if (!player) return;
  if (g.done) {
    if (g.held == Walk::Held::kRaw) {
      plat::input::GamepadState state;
      state.thumbLX = ThumbValue(g.heldDirection.x);
      state.thumbLY = ThumbValue(g.heldDirection.y);
      state.thumbRX = ThumbValue(g.heldRight[0]);
      state.thumbRY = ThumbValue(g.heldRight[1]);
      HoldButtons(state);
      state.buttons = static_cast<uint16_t>(state.buttons | g.buttons);
      plat::input::SetGamepadState(kWalkPadUser, state);
      return;
    }
    if (g.held == Walk::Held::kDirection) {
      PressStick(g.heldDirection, g.heldFraction);
      return;
    }
    PressStick(CVector(), 0.0f);
    return;
  }
  const CVector& at = player->GetPosition();
  float dx = kWaypoints[g.next].x - at.x, dy = kWaypoints[g.next].y - at.y;
  float distance = std::sqrt(dx * dx + dy * dy);
  if (distance <= kArrived) {
    if (++g.next == kWaypointCount) {
      g.done = true;
      PressStick(CVector(), 0.0f);
      return;
    }
    dx = kWaypoints[g.next].x - at.x;
    dy = kWaypoints[g.next].y - at.y;
    distance = std::sqrt(dx * dx + dy * dy);
  }
  if (distance <= 0.0f) return;
  const float reach = kFullStickSpeed * CFrameTimer::m_timeStep;
  PressStick(CVector(dx / distance, dy / distance, 0.0f),
             reach > 0.0f && distance < reach ? distance / reach : 1.0f);
}

}  // namespace

void EnableDemoWalk(bool on) {
  if (on && !g.enabled) plat::input::ConnectGamepad(kWalkPadUser, plat::input::GamepadCaps{});
  if (!on && g.enabled) plat::input::DisconnectGamepad(kWalkPadUser);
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
void MoveDemoWalker(const CVector& position, float heading) {
  if (!g.enabled) return;
  CPed* p = Player();
  if (!p) return;
  p->Teleport(position.x, position.y, position.z);
  // The move's heading is the ped's own and the one it steers to, or it would
  // turn back to the way it walked before.
  p->SetHeading(heading);
  p->facts.Heading = heading;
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

void PressDemoWalkPad() {
  if (g.enabled) PressWalkPad();
  g.buttons = 0;
}

void PressDemoWalkButton(int button) {
  if (button >= 0 && button < kPadLeftStickX)
    g.buttons =
        static_cast<uint16_t>(g.buttons | (CControllerSettings::s_padMasks[button] & 0xFFFF));
}

void HoldDemoWalkStick(const CVector& direction, float fraction) {
  g.held = Walk::Held::kDirection;
  g.heldDirection = direction;
  g.heldFraction = fraction;
}

void HoldDemoRawStick(float x, float y) {
  g.held = Walk::Held::kRaw;
  g.heldDirection = CVector(std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f), 0.0f);
  g.heldFraction = 0.0f;
  g.heldRight[0] = g.heldRight[1] = 0.0f;
}

void HoldDemoRawSticks(float lx, float ly, float rx, float ry) {
  HoldDemoRawStick(lx, ly);
  g.heldRight[0] = std::clamp(rx, -1.0f, 1.0f);
  g.heldRight[1] = std::clamp(ry, -1.0f, 1.0f);
}

void HoldDemoWalkButtons(uint16_t buttons) { g.heldButtons = buttons; }

void ReleaseDemoWalkStick() {
  g.held = Walk::Held::kNone;
  g.heldDirection = CVector();
  g.heldFraction = 0.0f;
  g.heldRight[0] = g.heldRight[1] = 0.0f;
}
