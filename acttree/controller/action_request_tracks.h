#pragma once
// Tracks through which tree data presses a ped's virtual buttons, asks its
// tree (or a conversation participant's) for a named node and records a
// button in the HUD's history.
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

// "DialogActionNodeRequest": the same request, once the dialogue is ready,
// of the ped, its grapple partner or a conversation participant.
class DialogActionNodeRequestTrack : public Track {
 public:
  DialogActionNodeRequestTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};

// "ActionRegisterButtonHistory": highlights a button at Start and adds it
// once to a row of the HUD's button history.
class ActionRegisterButtonHistoryTrack : public Track {
 public:
  ActionRegisterButtonHistoryTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};
