#include "app/demo_darts_lock.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "app/core/pad_buttons.h"
#include "app/core/user_input.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "camera/camera_manager.h"
#include "minigames/fairground/darts.h"
#include "minigames/fairground/keep_ups.h"
#include "minigames/fairground/lock_picking.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "services/minigame_service.h"
#include "world/collision/col_model.h"
#include "world/region/area_transitions.h"

namespace {
// The dart: the reticle pushed up off the board's bottom edge for a few frames and let drift,
// thrown once it is well inside the board (as a player would; by frame 60 at the latest), and
// stuck in the board 1.5 units ahead at frame 75, its score still rising as the row ends.
constexpr uint32_t kSteerFrom = 2, kSteerUntil = 5, kAimFrom = 15, kThrowBy = 60, kLandAt = 75;
constexpr float kThrowInside = 60.0f;
constexpr float kBoardAhead = 1.5f;

// Keep-ups: four prompts, each 0.3 s after the one before and open for 0.5 s; the third is let
// pass. The stick is pushed a little into each window.
struct Prompt {
  int32_t code;
  float lx, ly, rx, ry;  // the thumbs that make it
  bool made;
};
constexpr Prompt kPrompts[] = {{0, 0.0f, 1.0f, 0.0f, 0.0f, true},
                               {4, 0.0f, 0.0f, 0.0f, 1.0f, true},
                               {3, 1.0f, 0.0f, 0.0f, 0.0f, false},
                               {6, 0.0f, 0.0f, -1.0f, 0.0f, true}};
constexpr float kPromptStart = 0.3f, kPromptOpen = 0.5f, kPushIn = 0.1f;

// The lock: the right stick turned round at a steady pace, down to the first and third
// numbers and up to the second.
constexpr float kTurnPerFrame = 0.42f;
constexpr int64_t kLastNumberFrom = 140;

struct Rows {
  bool dartsMade = false, keepUpsMade = false, lockMade = false;
  // Where the player stood as the first row began: the sticks walk it while they steer a
  // game, so it is put back as each row ends.
  bool placed = false;
  int64_t thrownAt = -1;
  CVector spot;
  float heading = 0.0f;
  float stickAngle = 0.0f;
  DemoDartsLockSummary summary;
} g;

int64_t RowFrame(void (*step)()) { return DemoRowFrame(step); }
bool LastFrameOf(void (*step)()) { return IsDemoRowLastFrame(step); }

// PlayerSetControl(0): the sticks steer the game, not the player.
void TakeSticks() {
  CPlayerSlot::SetPlayerControl(true);
  UserInputManager::SetPlayerControl(false);
}
void GiveSticksBack() {
  CPlayerSlot::SetPlayerControl(false);
  UserInputManager::SetPlayerControl(true);
}

// MinigameCreate(kind, true) and MinigameEnableHUD(true).
Minigame* MakeGame(int32_t kind) {
  TakeSticks();
  CPlayerPed* player = g.placed ? nullptr : FindPlayerPed();
  if (player) {
    g.placed = true;
    g.spot = player->GetPosition();
    g.heading = player->GetHeading();
  }
  if (!CreateMinigameOfKind(kind) || !GetCurrentMinigame()) return nullptr;
  StartCurrentMinigame();
  Minigame* m = GetCurrentMinigame();
  if (m) m->hudEnabled = 1;
  return m;
}

void CountHit(void*, int32_t) { ++g.summary.keepUpsHits; }
void CountMiss(void*, int32_t) { ++g.summary.keepUpsMisses; }
}  // namespace

void StepDemoDarts() {
  const int64_t f = RowFrame(StepDemoDarts);
  if (f < 0) return;
  if (f == 0 && !g.dartsMade) {
    g.dartsMade = true;
    ReleaseDemoWalkStick();
    MakeGame(kMinigameDarts);
  }
  MGDarts* darts = CurrentDarts();
  if (!darts) return;
  if (f >= kSteerFrom && f < kSteerUntil)
    HoldDemoRawStick(0.0f, 1.0f);
  else
    ReleaseDemoWalkStick();
  const float r = std::hypot(darts->aimPos[0], darts->aimPos[1]);
  if (g.thrownAt < 0 && f >= kAimFrom && darts->active && (r < kThrowInside || f >= kThrowBy)) {
    PressDemoWalkButton(kPadA);
    g.thrownAt = f;
  }
  // The script's dart sticks in the board: world collision hands its landing to the game.
  if (g.thrownAt >= 0 && f == kLandAt && darts->success) {
    const CameraTransform& view = TheCamera.GetCameraTransform();
    CColContact contact;
    contact.point = view.position + view.forward * kBoardAhead;
    contact.normal = CVector(0.0f, 0.0f, 0.0f) - view.forward;
    svc::Minigames().DartLanded(nullptr, contact);
    g.summary.dartPoints = darts->popups[0].time > 0.0f ? darts->popups[0].points : -1;
    g.summary.dartMarks = darts->markCount;
  }
}

void StepDemoKeepUps() {
  const int64_t f = RowFrame(StepDemoKeepUps);
  if (f < 0) return;
  if (f == 0 && !g.keepUpsMade) {
    g.keepUpsMade = true;
    ReleaseDemoWalkStick();
    if (!MakeGame(kMinigameKeepUps)) return;
    MGKeepUps* k = CurrentKeepUps();
    if (!k) return;
    k->SetFuncs({CountHit, nullptr, nullptr}, {CountMiss, nullptr, nullptr});
    for (const Prompt& p : kPrompts) k->AddAction(0, p.code, kPromptStart, kPromptOpen);
    k->StartSequence(0);
  }
  const MGKeepUps* k = CurrentKeepUps();
  if (!k || k->currentSequence < 0 || k->currentEntry < 0 ||
      k->currentEntry >= int32_t(std::size(kPrompts))) {
    ReleaseDemoWalkStick();
    return;
  }
  const Prompt& p = kPrompts[k->currentEntry];
  if (p.made && k->entryTime > kPromptStart + kPushIn && !k->inputHeld)
    HoldDemoRawSticks(p.lx, p.ly, p.rx, p.ry);
  else
    ReleaseDemoWalkStick();
}

void StepDemoLock() {
  const int64_t f = RowFrame(StepDemoLock);
  if (f < 0) return;
  if (f == 0 && !g.lockMade) {
    g.lockMade = true;
    ReleaseDemoWalkStick();
    MakeGame(kMinigameLock);
  }
  const MGLock* lock = CurrentLock();
  if (!lock || !lock->active || lock->spinSpeed != 0.0f || lock->openTime != 0.0f) {
    ReleaseDemoWalkStick();
    return;
  }
  // The last number is kept a few away until late in the row, so the row ends as the
  // shackle springs.
  const int32_t toLast = (MGLock::DialNumber(lock->dialAngle) - lock->combination[2] + 40) % 40;
  if (lock->stage == 2 && toLast >= 1 && toLast <= 4 && f < kLastNumberFrom) {
    ReleaseDemoWalkStick();
    return;
  }
  // The first and third numbers are turned down to, the second up to.
  g.stickAngle += lock->stage == 1 ? kTurnPerFrame : -kTurnPerFrame;
  // The pad reads the right stick's x mirrored.
  HoldDemoRawSticks(0.0f, 0.0f, -std::sin(g.stickAngle), std::cos(g.stickAngle));
  g.summary.lockStage = lock->stage;
}

void EndDemoDartsLockRows() {
  struct RowEnd {
    void (*step)();
    int32_t kind;
  };
  const RowEnd ends[] = {{StepDemoDarts, kMinigameDarts},
                         {StepDemoKeepUps, kMinigameKeepUps},
                         {StepDemoLock, kMinigameLock}};
  for (const RowEnd& e : ends) {
    if (RowFrame(e.step) < 0 || !LastFrameOf(e.step)) continue;
    ReleaseDemoWalkStick();
    Minigame* m = GetCurrentMinigame();
    if (!m || m->kind != e.kind) continue;
    if (e.kind == kMinigameLock) {
      const MGLock* lock = CurrentLock();
      g.summary.lockStage = lock->stage;
      g.summary.lockOpened = lock->success != 0;
    }
    if (m->active) m->End();
    DestroyCurrentMinigame(false);
    GiveSticksBack();
    if (g.placed) AreaTransitionManager::RequestTeleport(g.spot, g.heading, 0, false);
  }
}

void ResetDemoDartsLockState() { g = Rows{}; }

DemoDartsLockSummary DemoDartsLockCounts() { return g.summary; }
