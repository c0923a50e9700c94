#pragma once
// The answers the peds and the player give the rest of the game.
#include "services/ped_service.h"

class PedProvider : public PedService {
 public:
  // The animated models' motion tracks ask:
  int32_t MotionStat(AM_PedMotion* motion, int32_t index) override;
  void LatchFootstep(AM_PedMotion* motion, bool left) override;

  // The action trees' damage tracks ask:
  bool TakeTrackDamage(CPed* victim, float amount, CEntity* attacker) override;
  bool ApplyScriptedHit(CPed* victim, const PedScriptedHit& hit) override;
  void SetPedDead(CPed* ped, int32_t cause, int32_t detail) override;
  bool PedFall(CPed* ped, PedFallAccess& out) override;
  void SetHealthBarFade(CPed* ped, float value, float rate) override;
  CPed* PedOf(CEntity* entity) override;
  CPed* GrapplePartner(CPed* ped) override;

  // The action trees' animation tracks and joint drivers ask:
  bool PedStat(CPed* ped, int32_t index, int32_t& out) override;
  int32_t* PedAnimFlag(CPed* ped) override;
  int32_t* EntityAnimFlag(CEntity* entity) override;
  bool IsRatModel(CPed* ped) override;
  AM_RenObj* RiddenVehicleModel(CPed* ped) override;
  void DropBlendGroup(CPed* ped, int32_t group) override;
  CEntity* RiddenVehicle(CPed* ped) override;
  CEntity* PropAnimInUse(CPed* ped) override;
  MotionController* PedMotionController(CPed* ped) override;
  void SetJointDriversActive(CPed* ped) override;
  // The world anchor waits for its owner; without one a joint constraint
  // keeps its identity reference.

  // The action trees' sync and facing tracks ask:
  void SetPedHeading(CPed* ped, float heading) override;
  void ResetMotionIntention(CPed* ped) override;
  CEntity* UsedObject(CPed* ped) override;
  CEntity* VehicleOrProp(CPed* ped) override;
  uint32_t PropTargetSocket(CPed* ped, const CEntity* entity) override;
  CEntity* ChooseTarget(CPed* ped, bool locking, bool refresh) override;
  // The weapon conditions' view of the ped's weapons.
  bool WeaponState(CPed* ped, ConditionWeaponState* out) override;
  bool PlayerExists() override;
  void ClearPlayerActionRequests() override;
  void SetPlayerActionRequest(int button, int kind, bool locked) override;

  int32_t PedModelIndex(const CPed* ped) override;
  bool IsFemale(const CPed* ped) override;
  int32_t AttitudeTowards(const CPed* ped, int32_t pedType) override;
  bool PlayerPosition(CVector& out) override;
  void HoldPedsForLoading(bool hold) override;
  // The pose collision model asks:
  void PosePlacement(const CPed* ped, CVector& position, float& heading) override;
  bool FightButes(const CPed* ped, FightCollisionButes& out) override;

  // Footsteps ask:
  bool FootstepSurface(CEntity* entity, int32_t* special, int32_t* material) override;
};
