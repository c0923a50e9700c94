// The ped the user controls: a ped from the same pool, kept in the player
// slot, with the few fields and steps particular to the player.
#pragma once
#include <cstdint>

#include "peds/balance_meter.h"
#include "peds/ped.h"
#include "world/entities/rail_prop.h"

class CPlayerPed : public CPed {
 public:
  static constexpr int32_t kRomanceCandidates = 14;

  CPlayerPed();
  ~CPlayerPed() override;

  // Takes a ped-pool slot for the player, stores it in the player slot and
  // puts it at the origin; null when the pool is full.
  static CPlayerPed* Create();
  static void FirstPersonUpdate(CPlayerPed*);
  // Knocked out: the busted count, the curfew's clock rule, the knock-out
  // statistics by the last attacker's type, then the ped's death.
  void SetDeadByKnockOut(bool busted);
  // The ped decay, never below `minPunishmentPoints`.
  void UpdatePunishment() override;
  void ClearPunishment();
  void EnableControl();
  // Whether the player can pay for a kind: items, weapon kinds 17 and 19-21,
  // money kinds 22-24.
  bool CanPayFor(int32_t kind, int32_t amount) const;
  void StartItemTimer();
  float GetItemTimerFraction() const;
  bool IsAnimPoseNeeded() const override;
  // The bit of a model among the romance candidates; 0 for any other model.
  int32_t GetRomanceMask(int32_t model) const;

  uint8_t carriesHudItem = 0;
  uint8_t controlEnabled = 1;
  uint8_t inStealthProp = 0;
  // Where the player went into its stealth prop, and facing which way: the way out.
  CVector stealthExitPoint;
  float stealthExitHeading = 0.0f;
  uint8_t doneLoading = 0;  // the scripts say the player's world has loaded
  int32_t minPunishmentPoints = 0;
  uint8_t autoTargetFire = 0;
  float targetingBonus = 0.0f;
  int32_t bonusMissions[3] = {-1, -1, -1};
  int32_t timesBusted = 0;
  CVector lastPosition;
  CVector previousPositions[2];
  int32_t romanceMasks[kRomanceCandidates] = {};
  uint8_t itemRefillPending = 0;
  uint32_t itemRefillTime = 0;
  CBalanceMeter balanceMeter;
  // The balance beam's state, kept while ped flag 141 says the player is on
  // one: held still, where it is put back and facing which way, and where it
  // was last seen on the beam.
  uint8_t beamHold = 0;
  CVector beamSafePosition;
  float beamSafeHeading = 0.0f;
  CVector beamRecorded;
  // The rail the player is about to ride or holds, as the rail props' tests left it.
  PlayerRailState railState;
};

// The romance candidates' model names: eight girls, then six boys.
extern const char* const kRomanceCandidateModels[CPlayerPed::kRomanceCandidates];
// The unlock set that holds the registered sweethearts' bits.
constexpr int32_t kSweetheartUnlockSet = 27;
// The mask of the ped's model among the player's romance candidates (0
// without a player), and whether that bit is registered.
int32_t PlayerRomanceMask(const CPed* ped);
bool IsRegisteredSweetheart(const CPed* ped);

// Some non-player ped has the player as its target and is in combat.
bool IsAnyPedChasingPlayer();
// The left stick as a world direction around the camera heading; the stick's
// magnitude (0 when it rests).
float GetLeftStickDirection(CVector& out);

// The knock-out statistic of a ped type (NERD 85 ... ZELKO 87); -1 none.
int32_t KnockOutStatForType(int32_t pedType);
