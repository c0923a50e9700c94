// What a ped's death counts: the statistic its killing weapon selects.
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/ped_services_state.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "app/core/frame_timer.h"
#include "services/hud_service.h"
#include "services/story_service.h"
#include "services/weapon_service.h"
#include "peds/ped_stats.h"
#include "platform/crand.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"

namespace {
// When the weapon's kill counts: on the first event, or on the second.
enum class KillEvent { kFirst, kSecond };

struct KillStat {
  const int32_t* model;
  int32_t stat;
  KillEvent event;
};

bool PlayerHolds(int32_t model) {
  const CPlayerPed* player = FindPlayerPed();
  return player && model >= 0 && player->heldWeapon == model;
}

// Kill statistics by the victim's ped type.
int32_t KillStatForType(int32_t type) {
  switch (type) {
    case 1:
      return 84;  // NERD
    case 2:
      return 92;  // JOCK
    case 3:
      return 94;  // DROPOUT
    case 4:
      return 90;  // GREASER
    case 5:
      return 88;  // PREPPY
    case 11:
      return 86;  // ZELKO
    default:
      return -1;
  }
}

constexpr int32_t kBlipKinds[] = {2, 13, 6};
constexpr int32_t kDeathStimulus = 7;
// A dead ped waits this long before fading, or this long unseen.
constexpr uint32_t kFadeAfterMs = 60000;
constexpr uint32_t kFadeUnseenMs = 3000;
// In this camera the player's alpha is the camera's to set; the fade does not bring it back.
constexpr int32_t kFadeHeldCameraKind = 13;

bool InCameraKind(int32_t kind) {
  int32_t mode = -1;
  return svc::Camera().CameraMode(&mode) && mode == kind;
}

bool IsDog(int32_t mi) {
  return mi >= 0 && (mi == MI_Dog_Pitbull || mi == MI_Dog_Pitbull2 || mi == MI_Dog_Pitbull3);
}
}  // namespace

void CPed::CountKillByWeapon(int32_t weaponModel, bool secondEvent) {
  if (weaponModel < 0) return;
  const KillStat table[] = {
      {&MI_WBalloon, 71, KillEvent::kFirst},     {&MI_W_Itch, 73, KillEvent::kFirst},
      {&MI_w_fountain, 83, KillEvent::kSecond},  {&MI_cherryb, 111, KillEvent::kSecond},
      {&MI_potato, 114, KillEvent::kFirst},      {&MI_eggproj, 117, KillEvent::kFirst},
      {&MI_brocket, 120, KillEvent::kSecond},    {&MI_marble, 122, KillEvent::kFirst},
      {&MI_supermarble, 124, KillEvent::kFirst}, {&MI_snowball, 126, KillEvent::kFirst},
      {&MI_apple, 128, KillEvent::kFirst},       {&MI_Banana, 128, KillEvent::kFirst},
      {&MI_newsroll, 169, KillEvent::kFirst},
  };
  for (const KillStat& k : table) {
    if (*k.model != weaponModel) continue;
    if ((k.event == KillEvent::kSecond) != secondEvent) return;
    if (k.model == &MI_potato && !PlayerHolds(MI_spudg)) return;
    const int32_t stat = k.model == &MI_newsroll && IsDog(modelIndex) ? 170 : k.stat;
    svc::Gameplay().IncrementStat(stat, 1.0f);
    return;
  }
}

void CPed::SetDead(int32_t cause, int32_t) {
  if (isDead) return;
  if (immortal) {
    CallDeathCallback(false);
    return;
  }
  CEntity* by = actionTree.actionState.Attacker;
  if (by) {
    svc::AI().PopulationPedDied(this);
    CPed* killer = by->IsPed() ? LivePed(by) : nullptr;
    if (killer) killer->killCause = static_cast<uint8_t>(cause);
    // Those near hear of the death from this ped, the killer as its source.
    svc::AI().RemoveStimuliOfPed(this);
    if (killer) svc::AI().AddStimulus(kDeathStimulus, killer, this);
  }
  if (by && by == FindPlayerPed()) {
    if (const int32_t stat = KillStatForType(facts.Faction); stat >= 0)
      svc::Gameplay().IncrementStat(stat, 1.0f);
    if (modelIndex >= 0 && modelIndex == MI_Rat_Ped) svc::Gameplay().IncrementStat(96, 1.0f);
    if (modelIndex < 0 || (modelIndex != MI_Rat_Ped && !IsDog(modelIndex)))
      svc::Gameplay().IncrementStat(198, 1.0f);
  }
  facts.CurrentHealth = -100.0f;
  isDead = 1;
  if (modelIndex >= 0 && modelIndex == MI_Rat_Ped) svc::Audio().RatDied(this);
  CallDeathCallback(true);
  RemoveRadarBlips();
  // What its hits left for later: the flash's source and the held fall's attacker.
  SetEntitySafeReference(&damageSource, nullptr);
  pendingFallAttacker = nullptr;
  if (IsPlayerType()) {
    svc::AI().DismissAllAllies(this);
    svc::Story().PlayerDied(cause);
    svc::Weapons().ResetHeldWeapon(this);
  } else {
    deathTime = CFrameTimer::m_gameTimeMs;
    DropDeathPickup();
    target = nullptr;
  }
  if (PedSpecialAction* action = pendingSpecialAction) {
    pendingSpecialAction = nullptr;
    action->PedDied(this);
  }
}

void CPed::DropDeathPickup() {
  const int32_t model = stats[kPedStatDeathPickup];
  const int32_t chance = stats[kPedStatDeathPickupChance];
  if (model < 0 || chance <= 0) return;
  if (static_cast<int32_t>(plat::CRand() % 100) >= chance) return;
  svc::Gameplay().CreatePickup(model, GetPosition(), 1);
}

void CPed::RemoveRadarBlips() {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = pool ? pool->GetIndex(this) : -1;
  if (slot < 0) return;
  const int32_t handle = slot * 256 + (pool->GetStatus(slot) & kPoolGenerationMask);
  for (int32_t kind : kBlipKinds) svc::Hud().RemoveBlips(kind, handle);
}

void CPed::UpdateDeadFade() {
  if (alphaFadeOff || !rwObject) return;
  if (isDead && !IsPlayerType() && !fadingOut) {
    const uint32_t since = CFrameTimer::m_gameTimeMs - deathTime;
    // Out of sight it goes early, unless the player killed it and the population keeps it.
    const CPed* player = FindPlayerPed();
    const bool early = svc::AI().PopulationFastCulling() || !player || GetLastAttacker() != player;
    if (since >= kFadeAfterMs || (since >= kFadeUnseenMs && !IsVisibleInCamera() && early))
      fadingOut = 1;
  }
  uint8_t next = alpha;
  if (fadingOut) {
    const int32_t step = isDead ? 6 : 8;
    next = static_cast<uint8_t>(alpha > step ? alpha - step : 0);
  } else if (!IsPlayerType() || !InCameraKind(kFadeHeldCameraKind)) {
    next = static_cast<uint8_t>(alpha < 255 - 16 ? alpha + 16 : 255);
  }
  // The body is told only of a change.
  if (next == alpha) return;
  alpha = next;
  SetAlpha(alpha);
}
