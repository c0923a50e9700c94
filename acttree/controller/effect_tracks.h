#pragma once
// Tracks that spawn an effect where a short ray from the context's entity
// meets the world: dust falling from the ceiling above, a decal below or
// ahead, and the surface's own impact and effect under a foot or against a
// wall in front. Each fires once at its start; the effect plays out alone.
// Others hang effects on the sockets of a model: in the ped's own effect
// slots (they stay after the track), or the breath the track holds itself.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/effect_track_images.h"

class CEntity;
class CPed;

// Fires at its start and then runs until its end time.
class OneShotEffectTrack : public ContextTrack {
 public:
  explicit OneShotEffectTrack(uint32_t size) : ContextTrack(size) {}
  bool Update(float) override { return true; }
};

class FXCeilingTrack : public OneShotEffectTrack {
 public:
  FXCeilingTrack() : OneShotEffectTrack(sizeof(FXCeilingTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class FXDecalTrack : public OneShotEffectTrack {
 public:
  FXDecalTrack() : OneShotEffectTrack(sizeof(FXDecalTrackImage)) {}
  bool Start(ActionContext* context) override;

 protected:
  explicit FXDecalTrack(uint32_t size) : OneShotEffectTrack(size) {}
  void Cast(CEntity* entity);
};

// Casts once for the conversation's ped it names.
class DialogFXDecalTrack : public FXDecalTrack {
 public:
  DialogFXDecalTrack() : FXDecalTrack(sizeof(DialogFXDecalTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Hangs the effect in a free slot of the ped's, on the named socket or the
// one nearest the pending hit.
class AddAttachedEffectTrack : public OneShotEffectTrack {
 public:
  AddAttachedEffectTrack();
  bool Start(ActionContext* context) override;

 protected:
  explicit AddAttachedEffectTrack(uint32_t size);
  void Attach(CPed* ped);
};

// Hangs it once on the conversation's ped it names.
class DialogAddAttachedEffectTrack : public AddAttachedEffectTrack {
 public:
  DialogAddAttachedEffectTrack()
      : AddAttachedEffectTrack(sizeof(DialogAddAttachedEffectTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class DetachEffectTrack : public OneShotEffectTrack {
 public:
  DetachEffectTrack();
  bool Start(ActionContext* context) override;
};

class BreathTrack : public ContextTrack {
 public:
  BreathTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  bool Showing() const { return m_effect != nullptr; }

 private:
  void TryAttach();
  void* m_effect = nullptr;
};

class GroundImpactTrack : public OneShotEffectTrack {
 public:
  GroundImpactTrack() : OneShotEffectTrack(sizeof(GroundImpactTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class WallImpactTrack : public OneShotEffectTrack {
 public:
  WallImpactTrack();
  bool Start(ActionContext* context) override;
};

// Ripples on the water where a socket of the entity is under its surface.
class FXWaterRipplesTrack : public ContextTrack {
 public:
  FXWaterRipplesTrack() : ContextTrack(sizeof(FXWaterRipplesTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  bool Showing() const { return m_effect != nullptr; }

 private:
  void* m_effect = nullptr;
};

// An effect that shows while a socket of a model hung on the entity's (a
// weapon's) is close to a surface below or above it.
class FXWeaponImpactTrack : public ContextTrack {
 public:
  FXWeaponImpactTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  bool Exists() const { return m_effect != nullptr; }

 private:
  void* m_effect = nullptr;
};
