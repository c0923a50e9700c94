// A ped's money, special meter, punishment points, gift wishes and health.
#include "peds/ped_counters.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "gameplay/punishment_system.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_targets.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/world_service.h"
#include "story/missions/gift_requirements.h"
#include "story/missions/mission_mgr.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"

namespace {
constexpr uint32_t kMoneyStep = 25;
constexpr int32_t kSpecialPerLevel = 200;
constexpr int32_t kSpecialLevelMax = 5;
constexpr int32_t kStatMoneyEarned = 0;
constexpr int32_t kStatPunishmentEarned = 154;
constexpr int32_t kAreaNoDecayFactor = 14;
// Gift types above this are wanted only while no mission runs.
constexpr int32_t kGiftPlainTypeLast = 21;

// Rounds down to a multiple of 25: 130 gives 125, and 24 gives 0. Setting, adding and spending
// share it, so an amount under one step changes nothing when added or spent.
uint32_t RoundMoney(uint32_t amount) { return amount - amount % kMoneyStep; }

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

bool IgnoresPunishment(const CPed* ped) {
  // A negative model index matches none of these models, whatever the MI_ values hold at the time.
  const int32_t mi = ped->modelIndex;
  return mi >= 0 && (mi == MI_Dog_Pitbull || mi == MI_Dog_Pitbull2 || mi == MI_Dog_Pitbull3 ||
                     mi == MI_Rat_Ped || mi == MI_PunchBag);
}

PedPunishmentButes PunishButes(const CPed* ped) {
  PedPunishmentButes b;
  svc::AI().PunishmentButes(ped, b);
  return b;
}

int32_t GiftTypeOf(int32_t entry) {
  const GiftRequirement* e = CGiftRequirementTable::Entry(entry);
  return e ? e->giftType : 0;
}
}  // namespace

// --- Money ---

void CPed::SpendMoney(uint32_t amount) {
  amount = RoundMoney(amount);
  // The comparison comes before the subtraction because money is unsigned: taking 50 from 25 would
  // wrap to a huge balance instead of stopping at 0.
  money = money < amount ? 0 : money - amount;
}

void CPed::SetMoney(uint32_t amount) {
  amount = RoundMoney(amount);
  if (amount > kPedMoneyLimit) {
    money = kPedMoneyLimit;
  } else {
    // Only a rise counts as earnings, and only the difference: going from 100 to 175 adds 75 to
    // the stat. The test must come before the assignment below, which overwrites the old balance.
    if (IsPlayerType() && amount > money)
      svc::Gameplay().IncrementStat(kStatMoneyEarned, static_cast<float>(amount - money));
    money = amount;
  }
  if (this == FindPlayerPed()) svc::Hud().RefreshMoneyDisplay();
}

void CPed::AddMoney(uint32_t amount) {
  amount = RoundMoney(amount);
  // Compared in 64 bits: a sum past the 32-bit range saturates too.
  const uint64_t sum = static_cast<uint64_t>(money) + amount;
  if (sum > kPedMoneyLimit) {
    money = kPedMoneyLimit;
    return;
  }
  money = static_cast<uint32_t>(sum);
  if (IsPlayerType()) svc::Gameplay().IncrementStat(kStatMoneyEarned, static_cast<float>(amount));
}

// --- Special meter ---

void CPed::SetSpecialPoints(int32_t points) {
  // Splits a point total into a level and a remainder: 450 gives level 2 with 50 on the meter.
  // Level is clamped to 5, so 1200 gives level 5 with 0 on the meter.
  facts.SpecialMeter = static_cast<float>(points % kSpecialPerLevel);
  facts.SpecialLevel = std::clamp(points / kSpecialPerLevel, 0, kSpecialLevelMax);
}

void CPed::SetSpecialLevel(int32_t level) {
  facts.SpecialLevel = std::clamp(level, 0, kSpecialLevelMax);
}

int32_t CPed::AddSpecialLevel(int32_t n) {
  facts.SpecialLevel = std::clamp(facts.SpecialLevel + n, 0, kSpecialLevelMax);
  return facts.SpecialLevel;
}

// Adds to the meter and trades each 200 points for a level: at level 1 with 150, adding 100 gives
// level 2 with 50. A loss borrows the other way: at level 2 with 50, taking 100 gives level 1 with
// 150. An immediate change drops any pending delayed one and sets the resume time one second
// ahead.
void CPed::AddSpecialPoints(float points, bool delayed) {
  const uint32_t now = Now();
  if (!delayed) {
    specialPendingTime = 0;
    specialResumeTime = now + 1000;
  }
  float& meter = facts.SpecialMeter;
  meter += points;
  // Truncated, one lower for a negative meter: -150 and -200 give -1 and -2.
  int32_t n = static_cast<int32_t>(meter / static_cast<float>(kSpecialPerLevel));
  if (meter < 0.0f) --n;
  int32_t level = facts.SpecialLevel;
  if (n != 0) {
    // A delayed change waits: the first call that crosses a level boundary sets a time 3 s ahead
    // and leaves the meter past the boundary, and a later call after that time makes the trade. A
    // pending time of 0 means that no wait is running.
    if (!delayed || (specialPendingTime != 0 && now > specialPendingTime)) {
      // The local level is left unclamped so that the test below can see it pass below 0. At level
      // 0 with 50 points, taking 100 gives n = -1 and a local level of -1; the meter would be 150
      // but is then emptied.
      level += n;
      AddSpecialLevel(n);
      meter -= static_cast<float>(kSpecialPerLevel * n);
      specialPendingTime = 0;
    } else if (specialPendingTime == 0) {
      specialPendingTime = now + 3000;
    }
  }
  // At the top level the meter is held at 199, one point short of another level. A loss there must
  // push the meter below 0 to cost a level: 199 less 250 is -51, which gives level 4 with 149.
  if (level < 0 || meter < 0.0f)
    meter = 0.0f;
  else if (level >= kSpecialLevelMax)
    meter = static_cast<float>(kSpecialPerLevel - 1);
}

// --- Punishment ---

void CPed::SetPunishmentPoints(int32_t points) {
  if (IgnoresPunishment(this)) return;
  if (points < 0) points = 0;
  // The player's clear runs before the points are stored, so the new total stands whatever the
  // clear does to the old one.
  if (CPlayerPed* player = FindPlayerPed(); player == this && IsPlayerType())
    player->ClearPunishment();
  punishmentPoints = points;
  // Past the second alert level the ped stays wanted for 30 s.
  punishmentDecayTime = Now() + (points > CPunishmentSystem::AlertLevel(2) ? 30000u : 5000u);
}

void CPed::AddPunishmentPoints(int32_t delta) {
  if (IgnoresPunishment(this)) return;
  // The stat takes the raw positive amount, before the total is clamped.
  if (IsPlayerType() && delta > 0)
    svc::Gameplay().IncrementStat(kStatPunishmentEarned, static_cast<float>(delta));
  const PedPunishmentButes b = PunishButes(this);
  // A large offence wipes the warning and its count; a smaller one is counted only while the ped
  // is warned. With a limit of 3, the fourth minor offence ends the warning and the count returns
  // to 0.
  if (delta >= b.offenceResetThreshold) {
    SetPedFlag(kPedFlagWarned, 0);
    minorOffenceCount = 0;
  } else {
    if (GetPedFlag(kPedFlagWarned)) {
      minorOffenceCount = static_cast<int8_t>(minorOffenceCount + 1);
      if (minorOffenceCount > b.warnedOffenceLimit) SetPedFlag(kPedFlagWarned, 0);
    }
    // The count is narrowed to 8 bits, so with a large limit it goes from 127 to -128. The
    // negative test turns that into 0.
    if (minorOffenceCount < 0 || minorOffenceCount > b.warnedOffenceLimit) minorOffenceCount = 0;
  }
  // Added in 64 bits so that a large offence saturates instead of overflowing. The setter then
  // restarts the decay wait, even when the total is unchanged.
  const int64_t sum = static_cast<int64_t>(punishmentPoints) + delta;
  SetPunishmentPoints(static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX)));
}

void CPed::DelayPunishmentDecay(uint32_t ms) { punishmentDecayTime = Now() + ms; }

void CPed::UpdatePunishment() {
  const PedPunishmentButes b = PunishButes(this);
  int32_t d = b.decayAmount;
  if (IsPlayerType() && svc::World().CurrentArea() == kAreaNoDecayFactor) {
    // The scaled amount is truncated: 5 with a factor of 1.5 gives 7. Zeroing the decay time drops
    // any wait still running in this area.
    d = static_cast<int32_t>(static_cast<float>(d) * b.playerDecayFactor);
    punishmentDecayTime = 0;
  }
  bool seen = false;
  // The flag is cleared and set again only if another authority ped can still see this one. Once
  // it has lapsed, this method does not raise it. The search stops at the first witness, and a
  // witness holds off decay for this step.
  if (GetPedFlag(kPedFlagSeenPunishable)) {
    SetPedFlag(kPedFlagSeenPunishable, 0);
    CPool* pool = CPools::GetPedPool();
    for (int32_t i = 0; pool && i < pool->GetCapacity() && !seen; ++i) {
      CPed* other = static_cast<CPed*>(pool->GetAt(i));
      if (other && other != this && IsAuthorityType(other->facts.Faction) &&
          svc::AI().CanSee(other, this))
        seen = true;
    }
    if (seen) SetPedFlag(kPedFlagSeenPunishable, 1);
  }
  if (!seen && punishmentPoints > 0 && Now() > punishmentDecayTime)
    punishmentPoints = std::max(0, punishmentPoints - d);
  // Tested after the decay, so points that fall to the threshold in this step clear the warning at
  // once.
  if (GetPedFlag(kPedFlagWarned) && punishmentPoints <= b.warningClearThreshold)
    SetPedFlag(kPedFlagWarned, 0);
}

// --- Gifts ---

bool CPed::CanReceiveGift() const {
  if (giftReceived) return false;
  // A gift set on the ped itself comes before the creation kind, table entry and mission tests,
  // but not before the received flag.
  if (requiredGift != 0) return true;
  if (createdBy == kPedCreatedMission || socialGroup < 0 || IsScenarioPed()) return false;
  const int32_t type = GiftTypeOf(socialGroup);
  if (type <= 0) return false;
  return type <= kGiftPlainTypeLast || !CMissionMgr::IsAnyMissionActive();
}

// Follows the same precedence as CanReceiveGift but ignores whether the gift was already received.
// A result of 0 means no particular gift, which includes a table entry with type 0.
int32_t CPed::GetDesiredGift() const {
  if (requiredGift != 0) return requiredGift;
  if (createdBy == kPedCreatedMission || socialGroup < 0) return 0;
  const int32_t type = GiftTypeOf(socialGroup);
  if (IsScenarioPed()) return 0;
  if (type > kGiftPlainTypeLast && CMissionMgr::IsAnyMissionActive()) return 0;
  return type;
}

void CPed::SetGiftRequirement(int32_t index) {
  const GiftRequirement* e = CGiftRequirementTable::Entry(index);
  // The use count rises only when a ped that has no entry (-1) takes an open one, of type 0. The
  // old index must be read before it is replaced below.
  if (socialGroup == -1 && e && e->giftType == 0) ++CGiftRequirementTable::UseCount(index);
  socialGroup = index;
}

bool CPed::IsGiftRequirementOpen() const {
  // GiftTypeOf also returns 0 when the table has no such entry, so a non-negative index without an
  // entry counts as open here.
  return createdBy != kPedCreatedMission && socialGroup >= 0 && !IsScenarioPed() &&
         GiftTypeOf(socialGroup) == 0;
}

// --- Health ---

void CPed::AddHealth(float amount) {
  float& health = facts.CurrentHealth;
  // Health already above the cap is left alone, since the minimum below would lower it. With a cap
  // of 50, 45 plus 10 gives 50, while 60 stays 60.
  if (isDead || health > healthRegenCap) return;
  health = std::min(healthRegenCap, health + amount);
}
