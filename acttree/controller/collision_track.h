#pragma once
// The melee hit detector: while its node plays inside the strike window it
// sweeps a sphere along one bone of the attacking ped, hits the peds,
// vehicles and objects the sphere touches, and drives the attacker's attack
// phase. What it asks of peds, vehicles and the world goes through their
// services.
#include <cstdint>

#include "acttree/controller/node_reference_tracks.h"
#include "acttree/core/kind_images.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

// The victim's damage call, argument by argument.
struct CollisionDamage {
  float amount = 0.0f;
  float second = 0.0f;
  CPed* attacker = nullptr;
  int32_t third = -1;
  CVector point;
  CVector direction;  // previous bone position minus the bone position
  ActionNode* reaction = nullptr;
  uint8_t byte8 = 0;
  const char* nodeName = nullptr;  // the reaction's name, from the tree's text
  int32_t tenth = 0;
  float float11 = 0.0f;
  float float12 = 0.0f;
  uint8_t byte13 = 0;
  uint8_t byte14 = 0;
  uint8_t byte15 = 0;
  int32_t bodyPart = -1;
  float seventeenth = 0.0f;
  int32_t eighteenth = 0;
};

// The closest point of segment [a, b] to c.
CVector ClosestOnSegment(const CVector& a, const CVector& b, const CVector& c);
class Track;
// A hit accepted: the victim's hit record takes the effect and sound of the
// track's names, the sound flag and the push distance and time, at the
// offsets every collision track shares.
void WriteCollisionHitRecord(const Track& track, CEntity* victim);

class BaseCollisionTrack : public INodeReferenceTrack {
 public:
  explicit BaseCollisionTrack(uint32_t objectSize) : INodeReferenceTrack(objectSize) {}
  // Each reference without a target is looked up; true when both have one.
  bool Resolve() override;
  void Unbind() override;
  void Bind(ActionNode* parent) override;
  void SetTarget(ActionNode* node, bool adopt) override;

  ActionNode* FollowUp() const { return m_followUp; }
  ActionNode* Reaction() const { return m_reaction; }

 protected:
  ActionNode* m_parent = nullptr;
  ActionNode* m_followUp = nullptr;
  ActionNode* m_reaction = nullptr;
};

class CollisionTrack : public BaseCollisionTrack {
 public:
  static constexpr int32_t kHitCapacity = 16;

  CollisionTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  struct Hit {
    SafeEntityRef entity;
    float age = 0.0f;
    CVector point;
    int32_t bodyPart = -1;
  };
  const Hit& HitAt(int32_t i) const { return m_hits[i]; }
  int32_t AttackPhase() const { return m_phase; }

 private:
  template <class T>
  T P(uint32_t offset) const {
    return Image().Get<T>(offset);
  }
  CPed* Attacker() const;
  void Sweep(CPed* attacker, const CVector& bone, float dt);
  bool TestPed(CPed* attacker, CPed* victim, const CVector& start, const CVector& bone,
               float radius, float reach);
  bool AddHit(CEntity* e, const CVector& point, int32_t bodyPart);
  bool Listed(const CEntity* e) const;
  void HandleHits(CPed* attacker, const CVector& bone);

  ActionContext* m_context = nullptr;
  Hit m_hits[kHitCapacity];
  int32_t m_phase = 0;
};
