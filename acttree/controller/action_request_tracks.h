#pragma once
// Tracks through which tree data presses a ped's virtual buttons and asks
// its tree for a named node.
#include "acttree/core/action_request_track_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// "ActionRequest": presses a request slot on every update; a held press is
// released at the end.
class ActionRequestTrack : public Track {
 public:
  ActionRequestTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  ActionContext* m_context = nullptr;
};

// "ActionNodeRequest": posts a node name as the ped's node request until
// its main controller plays it, as the flags ask.
class ActionNodeRequestTrack : public Track {
 public:
  ActionNodeRequestTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};
