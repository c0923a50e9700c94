/*
 * Plays four carnival stalls one after another inside a single demo row. StepDemoStalls turns the
 * run's frame into a frame within the row and picks the stall from it: a stall is opened on its
 * first frame and fed button presses or script-style calls on the later ones. Open destroys the
 * stall before it, so one game is current at a time, and EndDemoStallsRow removes the last.
 * Results gather in the shared summary, which outlives the games.
 */
#include "app/demo_fairground.h"

#include <algorithm>

#include "app/core/pad_buttons.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "minigames/fairground/ball_toss.h"
#include "minigames/fairground/dunk_tank.h"
#include "minigames/fairground/shooting_gallery.h"
#include "minigames/fairground/striker.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"

namespace {
// The stalls in turn within the row.
constexpr uint32_t kTossFrom = 1, kDunkFrom = 80, kGalleryFrom = 170, kStrikerFrom = 250;
constexpr uint32_t kThrowEvery = 20;
constexpr uint32_t kDunkAt = 60;  // frames of aiming before the throw
constexpr uint32_t kTapEvery = 12;

struct Stalls {
  DemoStallsSummary summary;
} g;

// Gives the frame counted from the row's start, or -1 outside it. The frames are unsigned, so the
// lower bound is tested before subtracting to avoid wrapping. For 300 frames from 1000, frame 1299
// gives 299 and 1300 gives -1.
int64_t RowFrame(void (*step)() = StepDemoStalls) {
  const DemoPhaseRow* row = DemoPhaseOf(step);
  if (!row) return -1;
  const uint32_t f = HeadlessFramesRun();
  if (f < row->firstFrame || f - row->firstFrame >= row->frames) return -1;
  return f - row->firstFrame;
}

// MinigameCreate(kind, true) and MinigameEnableHUD(true), after the last stall's destroy.
Minigame* Open(int32_t kind) {
  DestroyCurrentMinigame(false);
  if (!CreateMinigameOfKind(kind) || !GetCurrentMinigame()) return nullptr;
  StartCurrentMinigame();
  GetCurrentMinigame()->hudEnabled = 1;
  return GetCurrentMinigame();
}

CVector AheadOfPlayer(float across) {
  CPlayerPed* p = FindPlayerPed();
  if (!p) return CVector();
  const CMatrix& m = p->GetMatrix();
  return m.position + m.forward * 4.0f + m.right * across + CVector(0.0f, 0.0f, 1.0f);
}
}  // namespace

void StepDemoStalls() {
  const int64_t at = RowFrame();
  if (at < 0) return;
  const auto f = static_cast<uint32_t>(at);
  ReleaseDemoWalkStick();
  if (f == kTossFrom) {
    if (auto* t = static_cast<CarnivalBaseballToss*>(Open(kMinigameBallToss))) t->ballCount = 3;
  } else if (f > kTossFrom && f < kDunkFrom) {
    // CarnivalBallTossDecCount as each ball the script throws lands.
    CarnivalBaseballToss* t = CurrentBallToss();
    // Falls on row frames 21, 41 and 61, one call for each of the three balls; the count left is
    // read on frame 79, before the next stall replaces this game.
    if (t && (f - kTossFrom) % kThrowEvery == 0) DecCarnivalBallCount(t->ballCount);
    if (t && f + 1 == kDunkFrom) g.summary.tossLeft = t->ballCount;
  } else if (f == kDunkFrom) {
    if (auto* d = static_cast<CarnivalDunkTank*>(Open(kMinigameDunkTank))) d->ballCount = 3;
  } else if (f > kDunkFrom && f < kGalleryFrom) {
    CarnivalDunkTank* d = CurrentDunkTank();
    if (d && f == kDunkFrom + kDunkAt) PressDemoWalkButton(kPadA);
    // The throw is taken once the game has stopped with success; dunkThrown then keeps later
    // frames from using another ball.
    if (d && !d->active && d->success && !g.summary.dunkThrown) {
      // CarnivalDunkTankGetTargetPos, then the throw uses a ball.
      const CVector target = d->TargetPos();
      g.summary.dunkThrown = 1;
      g.summary.dunkTarget[0] = target.x;
      g.summary.dunkTarget[1] = target.y;
      DecCarnivalBallCount(d->ballCount);
    }
  } else if (f == kGalleryFrom) {
    Open(kMinigameShoot);
  } else if (f > kGalleryFrom && f < kStrikerFrom) {
    // CarnivalShootAddNumber for each hit the script counts.
    constexpr int32_t kScores[] = {10, -5, 0};
    // With the test below, k is 1, 2 and 3 on row frames 185, 200 and 215, giving the scores 10,
    // -5 and 0 at one unit left, centre and one unit right.
    const uint32_t k = (f - kGalleryFrom) / 15;
    if (CarnivalShooting* s = CurrentShooting();
        s && (f - kGalleryFrom) % 15 == 0 && k >= 1 && k <= 3) {
      const CVector p = AheadOfPlayer(float(k) - 2.0f);
      s->AddNumber(kScores[k - 1], p.x, p.y, p.z);
      ++g.summary.galleryNumbers;
    }
  } else if (f == kStrikerFrom) {
    if (Open(kMinigameStriker)) CurrentStriker()->MeterStart();
  } else if (CarnivalStriker* s = CurrentStriker(); s && f > kStrikerFrom) {
    if ((f - kStrikerFrom) % kTapEvery == 0 && s->MeterIsRunning()) {
      PressDemoWalkButton(kPadA);
      ++g.summary.strikerTaps;
    }
    // Keeps the highest level seen, so a meter that falls back does not lower the result.
    g.summary.strikerLevel = std::max(g.summary.strikerLevel, s->level);
  }
}

void EndDemoStallsRow() {
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoStalls);
  // Goes on only during the row's last frame; a call after that finds RowFrame at -1 and leaves
  // the game standing.
  if (!row || RowFrame() < 0 || HeadlessFramesRun() + 1 < row->firstFrame + row->frames) return;
  ReleaseDemoWalkStick();
  Minigame* m = GetCurrentMinigame();
  // A current game of another category is left alone.
  if (!m || m->category != kMinigameCarnival) return;
  if (m->active) m->End();
  DestroyCurrentMinigame(false);
}

void ResetDemoStallsState() { g = Stalls{}; }

DemoStallsSummary DemoStallsCounts() { return g.summary; }
