#pragma once
// Allies: a ped follows at most one leader and is followed by at most one
// ally, so leaders and followers make chains whose top is usually the
// player. The record is kept beside the ped, one per ped-pool slot, made the
// first time it is asked for and dropped when the slot holds another ped.
// Both links are safe references: a ped that goes leaves no dangling link.
#include <cstdint>

#include "ai/population/jump_follower.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

enum AllyBehaviour : int32_t {
  kAllyHold = 0,
  kAllyFollow = 1,
  kAllyWait = 2,
  kAllyFight = 3,
};

class CPedAllyInfo {
 public:
  explicit CPedAllyInfo(CPed* owner);

  void Reset();
  bool HasLeader() const { return Leader() != nullptr; }
  bool HasAlly() const { return Ally() != nullptr; }
  CPed* Leader() const;
  CPed* Ally() const;
  // The last leader up the chain; null without one.
  CPed* GetTopLeader() const;
  // The owner, a leader up the chain or an ally down it.
  bool IsInChain(const CPed* ped) const;
  bool IsAllyBelow(const CPed* ped) const;
  bool HasPlayerLeader() const;
  // Without force only an ambient ped that adores the recruiter's faction
  // and is no prefect, cop or teacher.
  bool CanRecruit(const CPed* ped, bool forced) const;
  bool RecruitAlly(CPed* ped, bool forced);
  // Down the chain first; false when `ped` is not this owner's ally.
  bool DismissAlly(CPed* ped);
  void DismissAllAllies() { DismissAlly(Ally()); }
  void LeaveLeader();
  // A hit from the top leader: a second one 0.5 to 10 s after the first
  // sends an ambient follower away.
  void OnHitBy(CEntity* attacker);
  // This ped, a leader, hit `victim`: followers down its chain that count the
  // victim as a friend take a strike, and a second one 0.5 to 10 s after the
  // last betrayal sends an ambient follower away.
  void OnLeaderHit(CPed* victim);
  // The follower's frame: waiting out a climbing leader, fighting, and the
  // ally that may no longer be kept.
  void Update();

  CPed* owner = nullptr;
  SafeEntityRef leader;
  SafeEntityRef ally;
  uint8_t forced = 0;
  int32_t waitDeadline = 0;
  uint8_t autoEngage = 1;
  uint8_t jump = 1;
  int32_t hitTime = 0;
  int32_t betrayalTime = 0;
  int32_t radarBlip = -1;
  int32_t behaviour = kAllyFollow;
  int32_t morale = 0;
  int32_t strikes = 0;
  // Copies the top leader's jumps while following it.
  CJumpFollower jumpFollower{nullptr};
  uint8_t slotStatus = 0;  // the pool slot's status byte when made
  // Made as a pair by the population: the two walk side by side, not in file.
  uint8_t sociallyPaired = 0;

 private:
  // A follower of the player shows on the radar.
  void ShowMarker();
  // A dismissed or leaving ped: its marker goes and it stops following.
  static void Release(CPed* ped);
};

// The ped's record, made on first use; null for null or a ped outside the pool.
CPedAllyInfo* GetPedAllyInfo(CPed* ped);
// The record if it exists; nothing is made.
CPedAllyInfo* FindPedAllyInfo(const CPed* ped);
// Drops every record (restart, shutdown, tests).
void ReleaseAllPedAllyInfo();
