#pragma once
// What the rest of the game asks of the peds and the player (`peds/`).
// Its provider: peds/ped_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class PedService {
 public:
  virtual ~PedService() = default;

  // The action-tree conditions ask, of the ped's trees and timers:
  // The node of the ped's main tree (its path's node or its override).
  virtual ActionNode* MainTreeNode(CPed*) { return nullptr; }
  // Game seconds when the ped's action timer runs out; false when never set.
  virtual bool ActionTimerEnd(CPed*, float* /*seconds*/) { return false; }

  // The social conditions ask, of the ped's social record:
  // The social part of the ped's emotion record; null when it keeps none.
  virtual PedSocialFacts* SocialFacts(CPed*) { return nullptr; }
  // The name key of the statistics record the ped's model names.
  virtual bool StatsKey(CPed*, HashID* /*key*/) { return false; }

  // The ally, gift and perception conditions ask, of a ped and the player:
  // 1 at construction; the scripts change it.
  virtual int32_t StealthBehavior(CPed*) { return 1; }
  // The head bone's world position; false without one (each asker keeps its own fallback).
  virtual bool EyePosition(CPed*, CVector* /*at*/) { return false; }
  // The player's vehicle's position while the player drives, else the player's.
  virtual bool PlayerCoors(CVector* /*at*/) { return false; }
  virtual bool CanReceiveGift(CPed*) { return false; }
  // The gift kind the ped wants (0 while busy); false while no one knows.
  virtual bool DesiredGift(CPed*, int32_t* /*kind*/) { return false; }
  virtual bool PlayerHasGiftItem(int32_t /*kind*/, int32_t /*count*/) { return false; }
  virtual uint8_t StationaryFlag(CPed*) { return 0; }
  virtual bool IsTriggerPed(CPed*) { return false; }

  // The combat, target and threat conditions ask, of what collision, the melee tracks and the
  // damage code leave on the ped:
  // Set while the ped touches its own target.
  virtual bool TargetContact(CPed*) { return false; }
  // How far the ped moved in the last frame.
  virtual bool FrameMove(CPed*, CVector* /*move*/) { return false; }
  // The prop the ped targets.
  virtual CEntity* TargetProp(CPed*) { return nullptr; }
  // The melee attack's phase and the game milliseconds it ends; false while no one knows.
  virtual bool AttackPhase(CPed*, int32_t* /*phase*/, uint32_t* /*endMs*/) { return false; }
  virtual uint8_t CollisionStartFlag(CPed*) { return 0; }
  virtual uint8_t HitReactionEndFlag(CPed*) { return 0; }
  virtual uint8_t AttackedFlag(CPed*) { return 0; }
  virtual uint8_t NoticesProjectiles(CPed*) { return 0; }
  // The ped's emotion (0 aggressive .. 8 very friendly) towards a ped.
  virtual bool EmotionTowards(CPed*, CPed* /*other*/, int32_t* /*emotion*/) { return false; }

  // The ped-state conditions ask, of a ped's own records:
  // The sphere-hit record: false while no sphere was hit.
  virtual bool SphereHit(CPed*, int8_t* /*sphere*/) { return false; }
  // The ped's node cooldowns; null when it keeps none.
  virtual PedNodeCooldowns* NodeCooldowns(CPed*) { return nullptr; }
  virtual bool UsingDoor(CPed*) { return false; }
  // The model flag byte of the ped's model information, and the four reserved special models.
  virtual bool ModelFlag(CPed*) { return false; }
  virtual bool ReservedModel(CPed*) { return false; }
  virtual bool HasMoney(CPed*, int32_t /*hundredths*/) { return false; }

  // The ground, surface and mounting conditions ask, of the ped's body and footing:
  // The normal of the ground the ped last stood on.
  virtual bool GroundNormal(CPed*, CVector* /*normal*/) { return false; }
  virtual bool WorldAnchor(CPed*, CMatrix* /*out*/) { return false; }
  virtual void SetWorldAnchor(CPed*, const CMatrix& /*anchor*/) {}
  virtual bool IsOnSnow(CPed*) { return false; }
  // The ped's last snow or surface search; null when it keeps none.
  virtual ConditionSurfaceSearch* SurfaceSearch(CPed*) { return nullptr; }
  // The on-foot power slide, set and decayed by the locomotion track.
  virtual bool PowerSlide(CPed*, float* /*amount*/) { return false; }
  // The beam state the player keeps.
  virtual bool BeamState(CPed* /*player*/, ConditionBeamState*) { return false; }
  // The ledge probe's frame (third axis the ledge normal, position the ledge point) for the four
  // option bytes.
  virtual bool LedgeProbe(CPed*, const uint8_t* /*options*/, CMatrix* /*frame*/) { return false; }

  // The weapon conditions ask, of the ped's weapons:
  // Desired, held and last weapon models and the held weapon object's record.
  virtual bool WeaponState(CPed*, ConditionWeaponState*) { return false; }
  virtual void SetDesiredWeapon(CPed*, int32_t /*model*/) {}
};

namespace svc {
inline PedService& Peds() { return ServiceSlot<PedService>::Get(); }
}  // namespace svc
