/*
 * Links peds into leader and ally chains and drives each follower's behaviour. RecruitAlly writes
 * both ends of a link, DismissAlly and LeaveLeader take it apart, and the chain walks hop between
 * records through FindPedAllyInfo, which creates nothing. OnHitBy and OnLeaderHit count strikes
 * that can break a link, while Update moves a follower between following, waiting and fighting and
 * rechecks the owner's own ally. Records sit in a static table indexed by pool slot, so a lookup
 * first checks that the slot still holds the same ped.
 */
#include "ai/population/ped_ally.h"

#include <memory>

#include "ai/objectives/objective.h"
#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_targets.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/service_slot.h"
#include "world/entities/pools.h"

namespace {
constexpr int32_t kPlayerFaction = 13;
constexpr int32_t kAdoreAttitude = 4;
constexpr int32_t kFollowEmotion = 7;
constexpr int32_t kStrikeGapMinMs = 500;
constexpr int32_t kStrikeGapMaxMs = 10000;
constexpr int32_t kClimbWaitMs = 30000;
constexpr int32_t kStudentFaction = 6;
constexpr int32_t kAllyBlipIcon = 5;
constexpr const char* kBetrayedNode =
    "/Global/AI/Ally/AllyAttacker/AllyAttackerDamaged/AllyAttackerDamaged";
constexpr const char* kBetrayedFile = "AI/AI.act";

std::unique_ptr<CPedAllyInfo>& Slot(int32_t i) {
  static std::unique_ptr<CPedAllyInfo> records[kPedPoolSize];
  return records[i];
}

int32_t SlotOf(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = ped && pool ? pool->GetIndex(ped) : -1;
  return slot >= 0 && slot < kPedPoolSize ? slot : -1;
}

// A later ped in the same slot can have the same address, so the status byte saved with the record
// is compared too.
bool StillHolds(const CPedAllyInfo& info, int32_t slot) {
  CPool* pool = CPools::GetPedPool();
  return pool && slot < pool->GetSize() && !pool->IsFreeSlot(slot) &&
         pool->GetStatus(slot) == info.slotStatus && pool->GetSlotAddress(slot) == info.owner;
}

CPed* AsPed(CEntity* e) { return e && e->IsPed() ? static_cast<CPed*>(e) : nullptr; }

int32_t Now() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }

bool WithinStrikeGap(int32_t since) { return since > kStrikeGapMinMs && since < kStrikeGapMaxMs; }
}  // namespace

CPedAllyInfo::CPedAllyInfo(CPed* ped) : owner(ped) { jumpFollower.follower = ped; }

void CPedAllyInfo::Reset() {
  if (radarBlip >= 0) svc::Hud().RemoveBlip(radarBlip);
  radarBlip = -1;
  forced = 0;
  waitDeadline = 0;
  autoEngage = jump = 1;
  behaviour = kAllyFollow;
  morale = 0;
  strikes = 0;
  sociallyPaired = 0;
  hitTime = betrayalTime = 0;
  leader.Set(nullptr);
  ally.Set(nullptr);
}

CPed* CPedAllyInfo::Leader() const { return AsPed(leader.Get()); }
CPed* CPedAllyInfo::Ally() const { return AsPed(ally.Get()); }

// With A leading B and B leading C, C's walk sets top to B, then to A, and stops as A has no
// leader. A leader without a record still counts as top, but ends the walk.
CPed* CPedAllyInfo::GetTopLeader() const {
  CPed* top = nullptr;
  // A chain holds each ped once; the bound guards a broken one.
  const CPedAllyInfo* at = this;
  for (int32_t i = 0; at && at->Leader() && i < kPedPoolSize; ++i) {
    top = at->Leader();
    at = FindPedAllyInfo(top);
  }
  return top;
}

bool CPedAllyInfo::IsAllyBelow(const CPed* ped) const {
  if (!ped) return false;
  const CPedAllyInfo* at = this;
  for (int32_t i = 0; at && at->Ally() && i < kPedPoolSize; ++i) {
    if (at->Ally() == ped) return true;
    at = FindPedAllyInfo(at->Ally());
  }
  return false;
}

bool CPedAllyInfo::IsInChain(const CPed* ped) const {
  if (!ped) return false;
  if (ped == owner || IsAllyBelow(ped)) return true;
  const CPedAllyInfo* at = this;
  for (int32_t i = 0; at && at->Leader() && i < kPedPoolSize; ++i) {
    if (at->Leader() == ped) return true;
    at = FindPedAllyInfo(at->Leader());
  }
  return false;
}

bool CPedAllyInfo::HasPlayerLeader() const {
  if (!owner || owner->facts.Faction == kPlayerFaction) return false;
  const CPedAllyInfo* at = this;
  for (int32_t i = 0; at && at->Leader() && i < kPedPoolSize; ++i) {
    if (at->Leader()->facts.Faction == kPlayerFaction) return true;
    at = FindPedAllyInfo(at->Leader());
  }
  return false;
}

bool CPedAllyInfo::CanRecruit(const CPed* ped, bool force) const {
  // Force passes even a null ped, so RecruitAlly makes its own null test first.
  if (force) return true;
  if (!ped || !owner || !ped->IsAmbient() || IsAuthorityType(ped->facts.Faction)) return false;
  return ped->GetAttitudeToType(owner->facts.Faction) == kAdoreAttitude;
}

bool CPedAllyInfo::RecruitAlly(CPed* ped, bool force) {
  if (!ped || !owner || ped == owner) return false;
  if (!force && !CanRecruit(ped, false)) return false;
  // A ped already further down, even an ally's ally, counts as recruited and no link changes.
  if (IsAllyBelow(ped)) return true;
  // Its own leader lets it go first, so that no ped is in two chains.
  CPedAllyInfo* theirs = GetPedAllyInfo(ped);
  if (!theirs) return false;
  // A ped above the owner cannot also be below it; linking it would close the chain into a loop.
  if (theirs->IsInChain(owner)) return false;
  // Leaving a leader also dismisses the ped's own followers through DismissAlly, whereas a ped
  // without a leader brings its followers along.
  if (theirs->HasLeader()) theirs->LeaveLeader();
  DismissAlly(Ally());
  ally.Set(ped);
  theirs->forced = 0;
  theirs->waitDeadline = 0;
  theirs->autoEngage = theirs->jump = 1;
  theirs->behaviour = kAllyFollow;
  theirs->strikes = 0;
  theirs->hitTime = theirs->betrayalTime = 0;
  theirs->leader.Set(owner);
  svc::AI().SetEmotionTowards(ped, owner, kFollowEmotion, false, false);
  ped->SetAttitudeToType(owner->facts.Faction, kAdoreAttitude);
  ped->SetPedFlag(kPedFlagRecruitedAlly, 1);
  // Kept on the recruiter's record but about its ally: Update hands it to CanRecruit, so a forced
  // ally is not dropped for its attitude or faction.
  forced = force ? 1 : 0;
  theirs->ShowMarker();
  return true;
}

void CPedAllyInfo::ShowMarker() {
  CPed* top = GetTopLeader();
  if (!owner || !top || !top->IsPlayer()) return;
  if (radarBlip >= 0) svc::Hud().RemoveBlip(radarBlip);
  radarBlip = svc::Hud().AddPedBlip(CPools::GetPedHandle(owner), kAllyBlipIcon);
}

bool CPedAllyInfo::DismissAlly(CPed* ped) {
  if (!ped) return false;
  if (CPedAllyInfo* theirs = FindPedAllyInfo(ped)) {
    // The recursion unlinks from the bottom: when A dismisses B, B first dismisses C, so the whole
    // tail breaks into single peds.
    if (theirs->HasAlly()) theirs->DismissAlly(theirs->Ally());
    if (ped != Ally()) return false;
    theirs->leader.Set(nullptr);
  } else if (ped != Ally()) {
    return false;
  }
  Release(ped);
  ally.Set(nullptr);
  return true;
}

// Goes through the leader's DismissAlly where it can, so that both ends of the link and the
// followers below are cleared; without a leader record only this end is left to clear.
void CPedAllyInfo::LeaveLeader() {
  Release(owner);
  if (CPed* l = Leader()) {
    if (CPedAllyInfo* theirs = FindPedAllyInfo(l)) {
      theirs->DismissAlly(owner);
      return;
    }
  }
  leader.Set(nullptr);
}

void CPedAllyInfo::Release(CPed* ped) {
  if (!ped) return;
  if (CPedAllyInfo* info = FindPedAllyInfo(ped)) {
    if (info->radarBlip >= 0) svc::Hud().RemoveBlip(info->radarBlip);
    info->radarBlip = -1;
    info->behaviour = kAllyFollow;
    info->sociallyPaired = 0;
  }
  ped->SetPedFlag(kPedFlagRecruitedAlly, 0);
}

void CPedAllyInfo::OnHitBy(CEntity* attacker) {
  CPed* top = GetTopLeader();
  if (!attacker || !top || attacker != top->AsEntity()) return;
  const int32_t since = Now() - hitTime;
  strikes = 1;
  // The gap runs from the latest hit, and zero means none yet. Take hits at 1000, 1300 and 1900
  // ms: the second is 300 ms on and only restarts the clock, the third is 600 ms on and makes an
  // ambient follower leave.
  if (owner->IsAmbient() && hitTime != 0 && WithinStrikeGap(since)) {
    strikes = 2;
    hitTime = Now();
    LeaveLeader();
    return;
  }
  hitTime = Now();
}

void CPedAllyInfo::OnLeaderHit(CPed* victim) {
  if (!victim || !owner || !HasAlly()) return;
  const int32_t since = Now() - betrayalTime;
  // Decided once before the walk, so the followers are all judged by the same gap.
  const bool again = betrayalTime != 0 && WithinStrikeGap(since);
  CPedAllyInfo* at = this;
  for (int32_t i = 0; at && at->Ally() && i < kPedPoolSize; ++i) {
    CPed* f = at->Ally();
    CPedAllyInfo* theirs = FindPedAllyInfo(f);
    at = theirs;
    if (!theirs || victim->facts.Faction == kStudentFaction || !f->friendlyCapable) continue;
    const bool friendly = theirs->IsInChain(victim) || victim->facts.Faction == f->facts.Faction ||
                          f->GetAttitudeToType(victim->facts.Faction) == kAdoreAttitude;
    if (!friendly) continue;
    theirs->strikes = 1;
    if (f->IsAmbient() && again) {
      theirs->strikes = 2;
      // This dismisses the followers below as well, so the walk ends after this ped.
      theirs->LeaveLeader();
    }
    f->actionTree.PlayMainNode(kBetrayedNode, kBetrayedFile);
  }
  betrayalTime = Now();
}

void CPedAllyInfo::Update() {
  if (!owner) return;
  if (CPed* top = GetTopLeader()) {
    PedAI* ai = FindPedAI(owner);
    const Objective* current = ai ? ai->queue.GetCurrentObjective() : nullptr;
    // Two strikes keep an attack objective from counting as fighting.
    const bool fighting = strikes != 2 && current && current->kind == kObjectiveAttackPed;
    if (fighting) behaviour = kAllyFight;
    switch (behaviour) {
      case kAllyFollow:
        if (jump && !top->vehicle) jumpFollower.Update(top);
        if (top->IsNodePlaying(0, "Climb_ON_BOT")) {
          behaviour = kAllyWait;
          // A climb seen at 5000 ms sets the deadline to 35000; an ambient follower still waiting
          // then leaves, others wait on.
          waitDeadline = Now() + kClimbWaitMs;
        }
        break;
      case kAllyWait:
        if (!top->IsNodePlaying(0, "Climb_ON_BOT")) {
          strikes = 0;
          behaviour = kAllyFollow;
        } else if (owner->IsAmbient() && Now() >= waitDeadline) {
          LeaveLeader();
          return;
        }
        break;
      case kAllyFight:
        if (!fighting) behaviour = kAllyFollow;
        break;
      default:
        break;
    }
  }
  // Outside the leader block, so the top of a chain checks its ally too. An unforced ally goes
  // once it is no longer ambient or its attitude to the owner's faction changes.
  if (CPed* a = Ally(); a && !CanRecruit(a, forced != 0)) DismissAlly(a);
}

CPedAllyInfo* GetPedAllyInfo(CPed* ped) {
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  std::unique_ptr<CPedAllyInfo>& held = Slot(slot);
  if (held && held->owner == ped && StillHolds(*held, slot)) return held.get();
  held = std::make_unique<CPedAllyInfo>(ped);
  held->slotStatus = CPools::GetPedPool()->GetStatus(slot);
  return held.get();
}

// A stale record reads as null but stays in its slot until GetPedAllyInfo replaces it.
CPedAllyInfo* FindPedAllyInfo(const CPed* ped) {
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  CPedAllyInfo* info = Slot(slot).get();
  return info && info->owner == ped && StillHolds(*info, slot) ? info : nullptr;
}

void ReleaseAllPedAllyInfo() {
  for (int32_t i = 0; i < kPedPoolSize; ++i) Slot(i).reset();
}
