#pragma once
// Small tracks through which tree data pushes, turns, places and re-orients
// the entity that plays the node, switches its gravity, anchors it, lets go
// of grapples and shows or hides the struggle-button prompt. Almost all act
// once at Start and end at once.
#include "acttree/core/riding_kind_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// The base of these tracks: the context kept for Update and End.
class ContextTrack : public Track {
 public:
  explicit ContextTrack(uint32_t size) : Track(size) {}

 protected:
  ActionContext* m_context = nullptr;
};

class AddForceTrack : public ContextTrack {
 public:
  AddForceTrack() : ContextTrack(sizeof(AddForceTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class AddTurnForceTrack : public ContextTrack {
 public:
  AddTurnForceTrack() : ContextTrack(sizeof(AddTurnForceTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class GravityTrack : public ContextTrack {
 public:
  GravityTrack();
  bool Start(ActionContext* context) override;
};

class SetPosRotTrack : public ContextTrack {
 public:
  SetPosRotTrack() : ContextTrack(sizeof(SetPosRotTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class OrientOffSetTrack : public ContextTrack {
 public:
  OrientOffSetTrack();
  bool Start(ActionContext* context) override;
  bool End() override { return true; }
};

class SetMotionIntentionTrack : public ContextTrack {
 public:
  SetMotionIntentionTrack() : ContextTrack(sizeof(SetMotionIntentionTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class AllowSwitchGoofyFootTrack : public ContextTrack {
 public:
  AllowSwitchGoofyFootTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class SetWorldAnchorTrack : public ContextTrack {
 public:
  SetWorldAnchorTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class AttemptAnchorToVehicleTrack : public ContextTrack {
 public:
  AttemptAnchorToVehicleTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class TargetGrappleReleaseTrack : public ContextTrack {
 public:
  TargetGrappleReleaseTrack();
  bool Start(ActionContext* context) override;
};

class TargetOverrideResetTrack : public ContextTrack {
 public:
  TargetOverrideResetTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// Keeps its node current while it runs; nothing else.
class HoldStateTrack : public ContextTrack {
 public:
  HoldStateTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

class StruggleButtonOnTrack : public ContextTrack {
 public:
  StruggleButtonOnTrack();
  bool Start(ActionContext* context) override;
  bool End() override;
};

class StruggleButtonOffTrack : public ContextTrack {
 public:
  StruggleButtonOffTrack() : ContextTrack(sizeof(StruggleButtonOffTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override;
  bool End() override;
};
