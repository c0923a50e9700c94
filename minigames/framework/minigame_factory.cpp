/*
 * Maps script names to kinds and kinds to installed maker functions, and manages the life of the
 * current minigame. Creation stores the new object as current and suspends the school rules;
 * starting runs its Start; destruction ends it, deletes it and restores the world. Neither
 * creation nor destruction goes ahead while the minigame is inside its own callbacks, as that
 * would pull the object from under running code.
 */
#include "minigames/framework/minigame_factory.h"

#include <cstring>

#include "ai/population/population_manager.h"
#include "app/core/frame_timer.h"
#include "camera/camera_manager.h"
#include "gameplay/game_clock.h"
#include "gameplay/poi_manager.h"
#include "minigames/framework/minigame.h"
#include "platform/log.h"
#include "story/missions/mission_objectives.h"
#include "vehicles/ambient_vehicles.h"

namespace {
// Indexed by kind, so the order must match MinigameKind; entry 0 is a placeholder that the search
// skips.
constexpr const char* kKindNames[kMinigameKindCount + 1] = {
    "",        "ENGLISH",  "MATH",  "GEOGRAPHY", "BIOLOGY",    "CHEM",    "ART",
    "STRIKER", "BALLTOSS", "DARTS", "LOCK",      "LAWNMOWING", "SOCCERP", "DUNKTANK",
    "RACE",    "ARCADE",   "SHOOT", "KEEPUPS",   "MUSIC"};

MinigameMaker g_makers[kMinigameKindCount + 1] = {};
bool g_schoolRulesSuspended[2] = {false, false};
int32_t g_created = 0;
uint32_t g_kindsCreated = 0;
}  // namespace

int32_t FindMinigameKind(const char* name) {
  if (!name) return kMinigameNone;
  for (int32_t k = 1; k <= kMinigameKindCount; ++k)
    if (std::strcmp(kKindNames[k], name) == 0) return k;
  return kMinigameNone;
}

const char* MinigameKindName(int32_t kind) {
  return kind >= 1 && kind <= kMinigameKindCount ? kKindNames[kind] : "";
}

void InstallMinigameMaker(int32_t kind, MinigameMaker maker) {
  if (kind >= 1 && kind <= kMinigameKindCount) g_makers[kind] = maker;
}

bool CreateMinigameOfKind(int32_t kind) {
  if (kind < 1 || kind > kMinigameKindCount) return false;
  if (const Minigame* m = GetCurrentMinigame(); m && m->inCallbacks) {
    plat::Log("minigame: a new one is not made from inside the current one's callbacks");
    return false;
  }
  Minigame* made = g_makers[kind] ? g_makers[kind]() : nullptr;
  // Only the pointer is overwritten, so the caller must destroy an earlier minigame first. Without
  // a maker, or when allocation fails, the current pointer becomes null and the call still returns
  // true.
  SetCurrentMinigame(made);
  if (made) {
    ++g_created;
    // One bit per kind: kind 7 sets bit 7, value 128.
    g_kindsCreated |= 1u << kind;
  }
  g_schoolRulesSuspended[0] = g_schoolRulesSuspended[1] = true;
  return true;
}

void DestroyCurrentMinigame(bool resetWorld) {
  if (const Minigame* m = GetCurrentMinigame(); m && m->inCallbacks) {
    plat::Log("minigame: not destroyed from inside its own callbacks");
    return;
  }
  if (Minigame* m = GetCurrentMinigame()) {
    if (m->active) m->End();
    // Cleared before the delete, so nothing reached from the destructor finds a half-destroyed
    // current minigame.
    SetCurrentMinigame(nullptr);
    delete m;
  }
  if (resetWorld) {
    CPopulationManager::ClearOverride();
    CPopulationManager::ClearDisabledFactions();
    CPopulationManager::SetPOIGroupsEnabled(true);
    if (CAmbientVehicles* traffic = CAmbientVehicles::Get()) traffic->RevertToDefaultVehicles();
    CPOIManager::SetEnabled(true);
  }
  // From here on the clean-up runs even when there was no minigame.
  g_schoolRulesSuspended[0] = g_schoolRulesSuspended[1] = false;
  TheCamera.fovOverride = 0;
  if (CMissionObjective* objective = CMissionObjectiveMgr::Current())
    objective->SetTimeLimit(-1.0f);
}

void StartCurrentMinigame() {
  Minigame* m = GetCurrentMinigame();
  if (!m) return;
  const bool fading = TheCamera.GetFadeState() == 2;
  if (fading) TheCamera.Fade(0.0f, true);
  m->Start();
  if (fading) {
    TheCamera.Fade(0.0f, false);
    CFrameTimer::Update(true);
    TheCamera.StepFade();
  }
}

void AdvanceGameClock(int32_t hours, int32_t minutes) {
  const int32_t h = static_cast<uint8_t>(CGameClock::GetHours() + hours);
  const int32_t m = static_cast<uint8_t>(CGameClock::GetMinutes() + minutes);
  const int32_t now = CGameClock::GetHours() * 60 + CGameClock::GetMinutes();
  const int32_t target = (h * 60 + m) % (24 * 60);
  // Moves forward only, wrapping past midnight: 23:30 plus 1 hour 45 gives target 75 and now 1410,
  // so -1335 becomes 105 minutes. A whole day gives 0 and leaves the clock alone.
  const int32_t forward = ((target - now) % (24 * 60) + 24 * 60) % (24 * 60);
  if (forward > 0) CGameClock::AdvanceMinutes(static_cast<uint32_t>(forward));
}

bool SchoolRulesSuspendedByMinigame() {
  return g_schoolRulesSuspended[0] || g_schoolRulesSuspended[1];
}

int32_t MinigamesCreated() { return g_created; }
uint32_t MinigameKindsCreated() { return g_kindsCreated; }

void ResetMinigameFactoryState() {
  g_schoolRulesSuspended[0] = g_schoolRulesSuspended[1] = false;
  g_created = 0;
  g_kindsCreated = 0;
}
