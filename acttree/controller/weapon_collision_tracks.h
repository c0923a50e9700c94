#pragma once
// The swing of a held melee weapon and the swinging part of a prop: named
// sockets are followed from frame to frame and whatever their paths pass
// near is hit once, until the hit memory lets it go. Peds, vehicles and the
// world are reached through their services.
#include <cstdint>

#include "acttree/controller/collision_track.h"
#include "acttree/core/kind_images.h"
#include "acttree/nodes/action_context.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

// The 16 hit records the socket tracks keep.
class CollisionHitList {
 public:
  static constexpr int32_t kCapacity = 16;
  struct Hit {
    SafeEntityRef entity;
    float age = 0.0f;
    CVector point;
  };
  void Clear();
  bool Listed(const CEntity* e) const;
  // Into the first empty record; false when listed already or full.
  bool Add(CEntity* e, const CVector& point);
  // Ages every record; one older than `memory` is emptied (-1: never).
  void Age(float dt, float memory);
  Hit& At(int32_t i) { return m_hits[i]; }
  const Hit& At(int32_t i) const { return m_hits[i]; }

 private:
  Hit m_hits[kCapacity];
};

class SocketCollisionTrack : public BaseCollisionTrack {
 public:
  const CollisionHitList& Hits() const { return m_hits; }

 protected:
  explicit SocketCollisionTrack(uint32_t size);
  template <class T>
  T P(uint32_t offset) const {
    return Image().Get<T>(offset);
  }
  float Elapsed() const;
  // The victim's hit record after an accepted hit.
  void WriteHitRecord(CEntity* victim);
  void KnockOff(CPed* victim);
  CollisionDamage DamageFor(float amount, CPed* attacker, const CVector& point,
                            const CVector& direction, uint8_t reactionFlag) const;
  static float DamageOf(const CEntity* e, float pedDamage, float objectDamage);

  ActionContext* m_context = nullptr;
  CollisionHitList m_hits;
};

class WeaponCollisionTrack : public SocketCollisionTrack {
 public:
  WeaponCollisionTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  int32_t AttackPhase() const { return m_phase; }
  // The two sockets' segments this frame against the nearby peds, the
  // objects and the vehicles; true when a hit was added.
  bool SweepHits(const CVector& pedAt, const CVector& a, bool bFound, const CVector& b);
  // Once per track: the held weapon's hit count rises by one.
  void CountHit();

 private:
  CPed* Attacker() const { return m_context ? m_context->Ped : nullptr; }
  // The socket on the ped's attachments or its vehicle; the ped's position
  // when neither has it (false).
  bool SocketAt(const char* name, CVector* out) const;
  bool TestPed(CPed* attacker, CPed* victim, const CVector& a, const CVector& b, bool bFound);
  void HandleHits(CPed* attacker);
  bool HoldsSpraycan(CPed* attacker) const;

  CVector m_previousA, m_previousB;
  int32_t m_phase = 0;
};

class PropCollisionTrack : public SocketCollisionTrack {
 public:
  PropCollisionTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  CEntity* Prop() const { return m_context ? m_context->Object : nullptr; }
  bool SocketAt(CVector* out, CVector* forward) const;
  void HandleHits(const CVector& at, const CVector& forward);

  CVector m_previous;
};
