#pragma once
// Four small tracks with behaviour of their own (the held weapon's shown
// ammunition, the target playing a node, a dice roll, the prop-use prompt's
// text) and the records of tracks whose behaviour the missions and tutorials
// bring: sizes, names and defaults, so that tree data patching them lands.
#include <cstdint>

#include "acttree/controller/node_reference_tracks.h"
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/weapon_track_images.h"

// One ammunition model per unit held, on numbered sockets of the weapon.
struct AmmoAttachmentRequest {
  int32_t slots = 3;
  const char* prefix = nullptr;  // slot i uses the socket named prefix + (i + 1)
  HashID ammoSocket = 0;
  int32_t firstSlot = 0;
  int32_t count = 0;  // units held, taken modulo 256
};

class AmmoAttachmentTrack : public ContextTrack {
 public:
  AmmoAttachmentTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

// Makes the ped's target play the node, once it has a target ped.
class ExecuteOnTargetTrack : public NodeReferenceTrack {
 public:
  ExecuteOnTargetTrack() : NodeReferenceTrack(sizeof(SequenceTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class RandomDiceRollTrack : public Track {
 public:
  RandomDiceRollTrack() : Track(sizeof(RandomDiceRollTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// Read by the prop-use prompt only.
class PropUseTextTrack : public Track {
 public:
  PropUseTextTrack() : Track(sizeof(PropUseTextTrackImage)) {}
  bool Start(ActionContext*) override { return false; }
};
