#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class PedService {
 public:
  virtual ~PedService() = default;

  // The animated models' motion tracks ask, of the ped that owns a motion block:
  // A statistic of the ped (100 is the norm).
  virtual int32_t MotionStat(AM_PedMotion* /*motion*/, int32_t /*index*/) { return 100; }
  // The cycle passed a footstep mark of the left or the right foot.
  virtual void LatchFootstep(AM_PedMotion* /*motion*/, bool /*left*/) {}

  // The action trees' damage tracks ask:
  // The ped's damage entry; false when the ped ignores the damage.
  virtual bool TakeTrackDamage(CPed* /*victim*/, float /*amount*/, CEntity* /*attacker*/) { return false; }
  // A scripted hit a node deals the ped; false when it is refused.
  virtual bool ApplyScriptedHit(CPed* /*victim*/, const PedScriptedHit& /*hit*/) { return false; }
  virtual void SetPedDead(CPed* /*ped*/, int32_t /*cause*/, int32_t /*detail*/) {}
  // The fall the ped is in; false when it has no fall record.
  virtual bool PedFall(CPed* /*ped*/, PedFallAccess& /*out*/) { return false; }
  // The health bar's blend value and its rate per second.
  virtual void SetHealthBarFade(CPed* /*ped*/, float /*value*/, float /*rate*/) {}
  // Stops the ped's speech (unless its flag 13 holds it) and its own loops.
  virtual void SilencePed(CPed* /*ped*/) {}
  // The ped behind an entity; null for other entities.
  virtual CPed* PedOf(CEntity* /*entity*/) { return nullptr; }
  // The ped this ped grapples or is grappled by; null when none.
  virtual CPed* GrapplePartner(CPed* /*ped*/) { return nullptr; }

  // The action trees' animation tracks and joint drivers ask:
  // A statistic of the ped (100 is the norm).
  virtual int32_t PedStat(CPed* /*ped*/, int32_t /*index*/) { return 100; }
  // The ped's animation-flag word; null when it has none.
  virtual int32_t* PedAnimFlag(CPed* /*ped*/) { return nullptr; }
  // The animation-flag word of an entity; null when it has none.
  virtual int32_t* EntityAnimFlag(CEntity* /*entity*/) { return nullptr; }
  virtual bool IsRatModel(CPed* /*ped*/) { return false; }
  // The model of the vehicle the ped rides, else of its other vehicle link.
  virtual AM_RenObj* RiddenVehicleModel(CPed* /*ped*/) { return nullptr; }
  // Takes the group out of the ped's four blend-animation slots.
  virtual void DropBlendGroup(CPed* /*ped*/, int32_t /*group*/) {}
  // The vehicle the ped rides, else its other vehicle link.
  virtual CEntity* RiddenVehicle(CPed* /*ped*/) { return nullptr; }
  // The prop-anim the ped uses.
  virtual CEntity* PropAnimInUse(CPed* /*ped*/) { return nullptr; }
  // The motion controller that holds the ped's joint drivers.
  virtual MotionController* PedMotionController(CPed* /*ped*/) { return nullptr; }
  virtual void SetJointDriversActive(CPed* /*ped*/) {}
  // The ped's world anchor; false without one.
  virtual bool PedWorldAnchor(CPed* /*ped*/, CMatrix& /*out*/) { return false; }
  virtual void SetPedWorldAnchor(CPed* /*ped*/, const CMatrix& /*anchor*/) {}
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
