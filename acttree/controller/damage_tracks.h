#pragma once
// The tracks that hurt, kill and react: damage spread over a track's life or
// paid from the hit record or a fall, death, the health bar's blend, and the
// scripted hit a node deals to its own owner.
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"
#include "app/core/vector.h"

struct ActionContext;
class CEntity;
class CPed;

// The fall a ped is in: where it started and what is still to be paid.
struct PedFallAccess {
  float groundHeight = 0.0f;
  float* pendingDamage = nullptr;
  CEntity** pendingAttacker = nullptr;
  int32_t* noDamageNextFall = nullptr;
};

// A scripted hit on a ped, as the hit-reaction track deals it.
struct PedScriptedHit {
  float damage = 0.0f;
  const CVector* point = nullptr;
  const CVector* push = nullptr;
  const char* nodeName = nullptr;
  float param1 = 0.0f;
  float param2 = 0.0f;
  bool acceptFriendly = false;
};

class DamageTrack : public Track {
 public:
  DamageTrack() : DamageTrack(sizeof(DamageTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
  // The entity that is paid damage: the owner.
  virtual CEntity* GetVictim();

 protected:
  explicit DamageTrack(uint32_t size);
  ActionContext* m_context = nullptr;

 private:
  void Pay(CEntity* victim, float amount);
};

class TargetDamageTrack : public DamageTrack {
 public:
  TargetDamageTrack();
  // The owner's grapple partner.
  CEntity* GetVictim() override;
};

class FallingDamageTrack : public Track {
 public:
  FallingDamageTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
  virtual CEntity* GetVictim();

 private:
  ActionContext* m_context = nullptr;
};

class FallingDamageHandleTrack : public Track {
 public:
  FallingDamageHandleTrack();
  bool Start(ActionContext* context) override;
};

class HandleDamageTrack : public Track {
 public:
  HandleDamageTrack();
  bool Start(ActionContext* context) override;
};

class DeathTrack : public Track {
 public:
  DeathTrack();
  bool Start(ActionContext* context) override;
};

class usePelvisForHealthMeterTrack : public Track {
 public:
  usePelvisForHealthMeterTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  ActionContext* m_context = nullptr;
};

class HitReactTrack : public Track {
 public:
  HitReactTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};
