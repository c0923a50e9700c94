#pragma once
// The entity of every thrown, fired or dropped thing in flight. Its kind,
// start time and flags live in its slot of CProjectileSlots, read each step.
#include <cstddef>
#include <cstdint>

#include "world/entities/object.h"

class ProjectileButes;

class CProjectile : public CObject {
 public:
  uint8_t hitCounter = 0;
  bool flyByPlayed = false;
  float gravityFactor = 1.0f;
  int32_t slotIndex = 0;
  uint8_t bounceCount = 0;  // 0-5: hit sounds played, sets their volume
  bool statCounted = false;
  float secondDamage = 0.0f;
  int32_t flightSound = 0;  // 0: none
  uint8_t slowBounces = 0;  // thrown-ball physics: slow bounces towards rest

  CProjectile(int32_t modelIndex, int32_t slot);
  ~CProjectile() override;

  // The projectile pool; null when it is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  void SetIsStatic(bool on) override;
  void ProcessControl() override;
  // Its launcher for the first 200 ms and the vehicle its launcher drives are not met at all.
  int32_t ProcessEntityCollision(const CMatrix& before, CEntity* other, CColContact& contact,
                                 bool flag) override;
  bool PassesThrough(const CEntity* other) const;
  // A bag or paper roll at rest asks for its marker, and an armed projectile that has landed
  // harms the peds at it, every pass; then the object's step.
  void ProcessCollision(int32_t pass) override;
  // The peds within reach of its first collision sphere take the slot's damage, each once.
  void HarmNearbyPeds();
  float GetGravity() const override { return 0.008f * gravityFactor; }
  void ApplyGravity() override;
  void SetupLighting() override {}

  void ApplyThrust();
  void UpdateFallTimeScale();
  void ProcessFrisbeeFlight();
  // The slot's kind, or null.
  ProjectileButes* Butes() const;
};

// The launch or landing animation (armed variant when armed); it plays only
// on a model with an animated model, which projectile models lack here.
void PlayProjectileAnim(CProjectile* projectile, const ProjectileButes* butes, bool armed,
                        bool launch);
