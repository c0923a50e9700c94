/*
 * Handles what sets the player apart from other peds: knock-outs, punishment, payment checks, the
 * refill timer, romance bits and stick steering. Create puts the new ped into the shared player
 * slot and the destructor takes it out; the sweetheart and chase checks find the player through
 * that slot and answer 0 or false while it is empty. Clock, weapon, camera and pad state come from
 * the svc services.
 */
#include "peds/player_ped.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_slot.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"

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

const char* const kRomanceCandidateModels[CPlayerPed::kRomanceCandidates] = {
    "N_Girl01", "N_Girl02", "N_Girl03", "N_Girl04", "N_Girl05", "N_Girl06", "N_Girl07",
    "N_Girl08", "N_Boy01",  "N_Boy02",  "N_Boy03",  "N_Boy04",  "N_Boy05",  "N_Boy06"};

namespace {
// The names are hashed once, on the first call, in table order, so a key's index is also its index
// into romanceMasks.
const HashID* RomanceCandidateKeys() {
  static const auto keys = [] {
    struct Keys {
      HashID k[CPlayerPed::kRomanceCandidates];
    } out{};
    for (int32_t i = 0; i < CPlayerPed::kRomanceCandidates; ++i)
      out.k[i] = ComputeNameHash(kRomanceCandidateModels[i]);
    return out;
  }();
  return keys.k;
}
}  // namespace

// Matches the model's name key, not its number. N_Boy01 is at index 8, so with the constructor's
// masks it gives 1 << 8 = 256.
int32_t CPlayerPed::GetRomanceMask(int32_t model) const {
  const CBaseModelInfo* info = model >= 0 ? CModelInfo::GetModelInfo(model) : nullptr;
  if (!info) return 0;
  const HashID* keys = RomanceCandidateKeys();
  for (int32_t i = 0; i < kRomanceCandidates; ++i)
    if (keys[i] == info->nameKey) return romanceMasks[i];
  return 0;
}

int32_t PlayerRomanceMask(const CPed* ped) {
  const CPlayerPed* player = CPlayerSlot::Get().ped;
  return ped && player ? player->GetRomanceMask(ped->modelIndex) : 0;
}

bool IsRegisteredSweetheart(const CPed* ped) {
  const int32_t mask = PlayerRomanceMask(ped);
  return mask != 0 && (CPlayerSlot::GetUnlockSet(kSweetheartUnlockSet) & mask) != 0;
}

CPlayerPed::CPlayerPed() : CPed(-1, kPedCreatedAmbient) {
  balanceMeter.Clear();
  controlEnabled = 1;
  inStealthProp = 0;
  socialGroup = -1;
  minPunishmentPoints = 0;
  autoTargetFire = 0;
  for (int32_t i = 0; i < kRomanceCandidates; ++i) romanceMasks[i] = 1 << i;
  targetingBonus = 0.0f;
  itemRefillTime = 0;
  itemRefillPending = 0;
  EnableFacialAnimation(true);
}

CPlayerPed::~CPlayerPed() {
  // Only the ped still in the slot empties it, so destroying an older player ped leaves its
  // successor in place.
  if (CPlayerSlot::Get().ped == this) CPlayerSlot::Get().ped = nullptr;
}

CPlayerPed* CPlayerPed::Create() {
  auto* p = new CPlayerPed;
  if (!p) return nullptr;
  CPlayerSlot::Get().ped = p;
  p->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  return p;
}

void CPlayerPed::FirstPersonUpdate(CPlayerPed*) {}

void CPlayerPed::SetDeadByKnockOut(bool busted) {
  if (busted) ++timesBusted;
  const int32_t h = svc::Gameplay().ClockHour();
  const int32_t m = svc::Gameplay().ClockMinute();
  // From 01:25 to before 08:00 the night is over: the clock goes to 02:00
  // and the curfew starts again.
  if ((h == 1 && m >= 25) || (h >= 2 && h < 8)) {
    svc::Gameplay().AdvanceClockTo2am();
    CPlayerSlot::SetPhysicalState(0);
  }
  if (CEntity* by = actionTree.actionState.Attacker; by && by->IsPed()) {
    const int32_t type = static_cast<const CPed*>(by)->facts.Faction;
    if (const int32_t stat = KnockOutStatForType(type); stat >= 0)
      svc::Gameplay().IncrementStat(stat, 1.0f);
    const int32_t mi = by->modelIndex;
    // Statistic 53 comes on top of the faction's own and leaves out the rat and the three
    // pitbulls. A negative model counts, and is tested first so that it cannot equal an unset
    // animal index.
    if (mi < 0 || (mi != MI_Rat_Ped && mi != MI_Dog_Pitbull && mi != MI_Dog_Pitbull2 &&
                   mi != MI_Dog_Pitbull3))
      svc::Gameplay().IncrementStat(53, 1.0f);
  }
  SetDead();
}

void CPlayerPed::UpdatePunishment() {
  CPed::UpdatePunishment();
  if (punishmentPoints < minPunishmentPoints) punishmentPoints = minPunishmentPoints;
}

void CPlayerPed::ClearPunishment() {
  // The floor goes too; if it stayed, the next UpdatePunishment would lift the points straight
  // back to it.
  punishmentPoints = 0;
  minPunishmentPoints = 0;
}

void CPlayerPed::EnableControl() { controlEnabled = 1; }

bool CPlayerPed::CanPayFor(int32_t kind, int32_t amount) const {
  const int32_t slot = svc::Gameplay().ItemSlotOfKind(kind);
  // A kind with an item slot is settled here, and slot 80 is payable whatever the count. The kinds
  // below ignore `amount`.
  if (slot >= 0) return slot == 80 || svc::Gameplay().HeldItemsOfKind(kind) >= amount;
  auto model = [](int32_t k) { return svc::Weapons().PaymentWeaponModel(k); };
  switch (kind) {
    case 17:
    case 20:
    case 21:
      return heldWeapon >= 0 && heldWeapon == model(kind);
    case 19:
      // Kind 19 also accepts the weapon of kind 20.
      return heldWeapon >= 0 && (heldWeapon == model(19) || heldWeapon == model(20));
    case 22:
      return CPlayerSlot::Get().money >= 100;
    case 23:
      return CPlayerSlot::Get().money >= 500;
    case 24:
      return CPlayerSlot::Get().money >= 1000;
    default:
      return false;
  }
}

void CPlayerPed::StartItemTimer() {
  // A pending timer is not restarted, so repeated calls cannot push its end further away.
  if (itemRefillPending || svc::Weapons().HoldsRefillItem(this)) return;
  itemRefillTime = CFrameTimer::m_gameTimeMs + svc::Weapons().RefillDelayMs();
  itemRefillPending = 1;
}

float CPlayerPed::GetItemTimerFraction() const {
  const uint32_t delay = svc::Weapons().RefillDelayMs();
  if (delay == 0) return 0.0f;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // The fraction still to wait: with a delay of 10000, an end at 25000 and the time at 20000, 5000
  // / 10000 gives 0.5. The 64-bit cast lets a passed end go negative and clamp to 0; unsigned
  // subtraction would wrap to a huge value and clamp to 1.
  const float left = static_cast<float>(static_cast<int64_t>(itemRefillTime) - now);
  return std::clamp(left / static_cast<float>(delay), 0.0f, 1.0f);
}

bool CPlayerPed::IsAnimPoseNeeded() const {
  return CPed::IsAnimPoseNeeded() || svc::Camera().FirstPersonActive();
}

bool IsAnyPedChasingPlayer() {
  const CPed* player = CPlayerSlot::Get().ped;
  // Without this return, a ped with a null target would match the null player.
  if (!player) return false;
  CPool* pool = CPools::GetPedPool();
  for (int32_t i = 0; pool && i < pool->GetCapacity(); ++i) {
    const CPed* p = LivePed(static_cast<CEntity*>(pool->GetAt(i)));
    if (p && p != player && p->GetTarget() == player && svc::AI().IsInCombat(const_cast<CPed*>(p)))
      return true;
  }
  return false;
}

float GetLeftStickDirection(CVector& out) {
  auto axis = [](int32_t a) {
    return svc::Script().PadAxisOverridden(a) ? 0.0f : GetPadButtonValue(a, 0);
  };
  const float x = axis(18), y = axis(19);
  // At rest `out` is left untouched, so callers may use it only when the result is above 0.
  if (x == 0.0f && y == 0.0f) return 0.0f;
  const float h = HeadingOfForward(CVector(x, y, 0.0f)) + svc::Camera().FollowHeading();
  // Heading 0 points along +y and pi/2 along -x. The vector has length 1 however far the stick is
  // tilted; the tilt is only in the result, where (1, 1) gives 1.41 and is clamped to 1.
  out = CVector(-std::sin(h), std::cos(h), 0.0f);
  return std::clamp(std::sqrt(x * x + y * y), 0.0f, 1.0f);
}
