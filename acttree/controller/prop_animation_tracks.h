#pragma once
// Animations a prop plays on its own model (named within its model's
// animation group), on a model hung at one of its sockets, and the held
// weapon's animations; and the tracks that hang and remove prop-anims.
#include <cstdint>

#include "acttree/controller/animation_tracks.h"
#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

class CEntity;
class CPropAnim;

// The key of "G\N", G the animation group of the prop's model; N alone when
// the model names no loaded group.
uint32_t PropRelativeAnimKey(const CEntity* prop, const char* name);

class PropAnimationTrack : public AnimationTrack {
 public:
  PropAnimationTrack() : PropAnimationTrack(sizeof(PropAnimationTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
  AM_RenObj* ResolveModel() override;

 protected:
  explicit PropAnimationTrack(uint32_t size);
  CPropAnim* Prop() const;
  // Start from the model test on, with the name and the sync byte at these offsets.
  bool StartNamed(uint32_t nameOffset, uint32_t syncOffset);
  bool m_savedAnimFlag = false;
};

class PropAnimationParametricTrack : public AnimationParametricTrack {
 public:
  PropAnimationParametricTrack();
  bool Start(ActionContext* context) override;
  AM_RenObj* ResolveModel() override;
};

// The model hung at the socket: the prop-anims keep no list of hung models
// yet, so it finds none and plays nothing.
class PropAttachPropAnimationTrack : public PropAnimationTrack {
 public:
  PropAttachPropAnimationTrack();
  bool Start(ActionContext* context) override;
  AM_RenObj* ResolveModel() override;
};

class WeaponAnimationTrack : public AnimationTrack {
 public:
  WeaponAnimationTrack();
  AM_RenObj* ResolveModel() override;
};

// Hanging a prop-anim on a prop and taking it off wait for the prop-anims'
// attachments: both find the prop and end at once.
class PropAnimAttachToPropAnimTrack : public Track {
 public:
  PropAnimAttachToPropAnimTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
};

class PropAnimRemoveAttachmentTrack : public Track {
 public:
  PropAnimRemoveAttachmentTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
};
