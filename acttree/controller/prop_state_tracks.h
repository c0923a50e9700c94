#pragma once
// Tracks that change a prop-anim's state and let a ped use it: its flags, its
// obstacle registration, the area-transition door, the ped's target socket,
// the prop's interaction node and its use, the hand-over of a prop, the
// turn of a hiding container and the fade of a tag.
#include <cstdint>

class CPropAnim;

#include "acttree/controller/node_reference_tracks.h"
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/prop_track_images.h"

class PropFlagsTrack : public ContextTrack {
 public:
  PropFlagsTrack();
  bool Start(ActionContext* context) override;
};

class PropAlterObstacleTrack : public ContextTrack {
 public:
  PropAlterObstacleTrack();
  bool Start(ActionContext* context) override;
};

// Shows or hides, and turns the collision of, the entity of a model at the prop (or at the
// nearest entity of that model round the ped).
class PropGeometryTrack : public ContextTrack {
 public:
  PropGeometryTrack() : ContextTrack(sizeof(PropGeometryTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropAttemptDoorTransitionTrack : public ContextTrack {
 public:
  PropAttemptDoorTransitionTrack() : ContextTrack(sizeof(PropBareTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// The player's target locker is recorded as opened this chapter.
class PropSaveLockerStateTrack : public ContextTrack {
 public:
  PropSaveLockerStateTrack() : ContextTrack(sizeof(PropBareTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropSetTargetSocketTrack : public ContextTrack {
 public:
  PropSetTargetSocketTrack() : ContextTrack(sizeof(PropSetTargetSocketTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// The prop's interaction node becomes the node of the track's reference.
class PropSetPedActionTrack : public NodeReferenceTrack {
 public:
  PropSetPedActionTrack() : NodeReferenceTrack(sizeof(SequenceTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropInteractTrack : public ContextTrack {
 public:
  PropInteractTrack() : ContextTrack(sizeof(PropContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// The node plays on the prop's own controller.
class PlayOnPropTrack : public NodeReferenceTrack {
 public:
  PlayOnPropTrack() : NodeReferenceTrack(sizeof(SequenceTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropTransferOwnershipTrack : public ContextTrack {
 public:
  PropTransferOwnershipTrack() : ContextTrack(sizeof(PropOneByteTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// An effect at a socket of the prop (or the prop itself) for the track's
// length, following the socket when asked.
class PropEffectTrack : public ContextTrack {
 public:
  PropEffectTrack() : ContextTrack(sizeof(PropEffectTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  void Place(CPropAnim* prop);
  void* m_effect = nullptr;
};

class PropRotateProxyTrack : public ContextTrack {
 public:
  PropRotateProxyTrack();
  bool Start(ActionContext* context) override;
};

class PropTagEffectTrack : public ContextTrack {
 public:
  PropTagEffectTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// A tag being sprayed on the prop: its colours and its texture's name key, kept until the
// track's end time.
class PropTaggedTrack : public ContextTrack {
 public:
  PropTaggedTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  void ChooseTagName();
  // The faction index of the player's last insult tag (0 nerds, 1 jocks, 2 preppies,
  // 3 greasers); -1 none. Reset with each faction's insult counter for a new game.
  static int32_t PlayerTagFaction();
  static void ResetInsults();
  // The colour pair of a style (0, 1 or 2) for a colour index 0-5.
  static void TagColours(int32_t style, int32_t index, uint8_t* a, uint8_t* b);
  // The tag as it shows now: its first colour by day, its second by night; indoors the
  // interior's light level weighs in.
  void GetTagColour(uint8_t* out) const;
};

class PropTagCompletedTrack : public ContextTrack {
 public:
  PropTagCompletedTrack() : ContextTrack(sizeof(PropBareTrackImage)) {}
  bool Start(ActionContext* context) override;
};
