#include "peds/player_ped.h"

#include "peds/player_slot.h"
#include "platform/call_record.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"

namespace {
PlayerPedHooks g_hooks;
}  // namespace

void SetPlayerPedHooks(const PlayerPedHooks& hooks) { g_hooks = hooks; }
const PlayerPedHooks& GetPlayerPedHooks() { return g_hooks; }

int32_t KnockOutStatForType(int32_t pedType) {
  switch (pedType) {
    case 1:  // NERD
      return 85;
    case 2:  // JOCK
      return 93;
    case 3:  // DROPOUT
      return 95;
    case 4:  // GREASER
      return 91;
    case 5:  // PREPPY
      return 89;
    case 11:  // ZELKO
      return 87;
    default:
      return -1;
  }
}

CPlayerPed::CPlayerPed() : CPed(-1, kPedCreatedAmbient) {
  controlEnabled = 1;
  inStealthProp = 0;
  socialGroup = -1;
  minPunishmentPoints = 0;
  autoTargetFire = 0;
  for (int32_t i = 0; i < kRomanceCandidates; ++i) romanceMasks[i] = 1 << i;
  targetingBonus = 0.0f;
  itemRefillTime = 0;
  itemRefillPending = 0;
}

CPlayerPed::~CPlayerPed() {
  if (CPlayerSlot::Get().ped == this) CPlayerSlot::Get().ped = nullptr;
}

CPlayerPed* CPlayerPed::Create() {
  auto* p = new CPlayerPed;
  if (!p) return nullptr;
  CPlayerSlot::Get().ped = p;
  p->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  return p;
}

void CPlayerPed::FirstPersonUpdate(CPlayerPed*) {
  plat::RecordCall("CPlayerPed::FirstPersonUpdate");
}

void CPlayerPed::SetDeadByKnockOut(bool busted) {
  if (busted) ++timesBusted;
  const int32_t h = g_hooks.hours ? g_hooks.hours() : 12;
  const int32_t m = g_hooks.minutes ? g_hooks.minutes() : 0;
  // From 01:25 to before 08:00 the night is over: the clock goes to 02:00
  // and the curfew starts again.
  if ((h == 1 && m >= 25) || (h >= 2 && h < 8)) {
    if (g_hooks.advanceClockTo2am) g_hooks.advanceClockTo2am();
    CPlayerSlot::SetPhysicalState(0);
  }
  if (CEntity* by = actionTree.actionState.Attacker; by && by->IsPed() && g_hooks.incrementStat) {
    const int32_t type = static_cast<const CPed*>(by)->facts.Faction;
    if (const int32_t stat = KnockOutStatForType(type); stat >= 0) g_hooks.incrementStat(stat);
    const int32_t mi = by->modelIndex;
    if (mi < 0 || (mi != MI_Rat_Ped && mi != MI_Dog_Pitbull && mi != MI_Dog_Pitbull2 &&
                   mi != MI_Dog_Pitbull3))
      g_hooks.incrementStat(53);
  }
  SetDead();
}

void CPlayerPed::UpdatePunishment() {
  if (punishmentPoints < minPunishmentPoints) punishmentPoints = minPunishmentPoints;
}

void CPlayerPed::ClearPunishment() {
  punishmentPoints = 0;
  minPunishmentPoints = 0;
}

void CPlayerPed::EnableControl() { controlEnabled = 1; }
