#include "app/demo_sounds.h"

#include <cmath>

#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "gameplay/game_clock.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "world/region/area_transitions.h"

namespace {
constexpr int32_t kDormArea = 14;
// West of the machine, facing east; the walk takes the player past it.
const CVector kMachineWalkFrom(-15.0f, 23.0f, 1.0f);
const CVector kDormSpot(-20.0f, 15.0f, 1.0f);
// Inside the town clock's square.
const CVector kClockSquare(-3.0f, 31.0f, 1.0f);
constexpr float kFacingEast = -1.5707964f;
constexpr int64_t kWalkFrom = 5;
constexpr int64_t kWalkTo = 40;
constexpr int64_t kIntoDorm = 45;
constexpr int64_t kOutOfDorm = 95;
// Late enough for the square's check (every 16th frame) and the bank's load after it.
constexpr int64_t kChimeFrame = 130;
// The teleport back lands before the row ends.
constexpr int64_t kBackFrame = 135;

struct State {
  CVector playerFrom;
  float headingFrom = 0.0f;
} g;
}  // namespace

void StepDemoSounds() {
  const int64_t f = DemoRowFrame(StepDemoSounds);
  CPlayerPed* player = FindPlayerPed();
  if (f < 0 || !player) return;
  if (f == 0) {
    g.playerFrom = player->GetPosition();
    g.headingFrom = player->facts.Heading;
    // Two minutes to the hour: the clock's bank is asked for ahead of the strike. An earlier
    // time of day is the next day's, so the yard after the row is at noon again.
    CGameClock::SetTime(11, 58);
    AreaTransitionManager::RequestTeleport(kMachineWalkFrom, kFacingEast, 0, false);
  }
  if (f >= kWalkFrom && f < kWalkTo)
    HoldDemoWalkStick(CVector(1.0f, 0.0f, 0.0f), 0.5f);
  else
    ReleaseDemoWalkStick();
  if (f == kIntoDorm) AreaTransitionManager::RequestTeleport(kDormSpot, 0.0f, kDormArea, false);
  if (f == kOutOfDorm) AreaTransitionManager::RequestTeleport(kClockSquare, 0.0f, 0, false);
  if (f == kChimeFrame) CGameClock::SetTime(12, 0);
  // Back where the row found it, facing its way, so the rows after start as they would
  // without it.
  if (f == kBackFrame)
    AreaTransitionManager::RequestTeleport(g.playerFrom, g.headingFrom, 0, false);
}

void ResetDemoSoundsState() { g = State{}; }
