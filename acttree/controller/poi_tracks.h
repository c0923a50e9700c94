#pragma once
// Peds at points of interest: walk to the point, sit, watch with the group,
// hang out and talk in it, make a POI of one's own or join another's, and
// leave. The POIs, their groups and the group's conversation are the AI's;
// these tracks ask through its service.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"

class CPed;

class MoveToPOITrack : public ContextTrack {
 public:
  MoveToPOITrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool Arrived() const;
};

class SitDownTrack : public ContextTrack {
 public:
  SitDownTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
  float SeatedTime() const;
};

class SpectatorTrack : public ContextTrack {
 public:
  SpectatorTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

class HangOutTrack : public ContextTrack {
 public:
  HangOutTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
  bool EndedItself() const;

 private:
  bool Talk(CPed* ped);
};

class GenerateDynamicPOITrack : public ContextTrack {
 public:
  GenerateDynamicPOITrack();
  bool Start(ActionContext* context) override;
};

class JoinDynamicPOITrack : public ContextTrack {
 public:
  JoinDynamicPOITrack();
  bool Start(ActionContext* context) override;
};

class ClearPOITrack : public ContextTrack {
 public:
  ClearPOITrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Runs until its node ends; a ped whose POI is not a scenario leaves it then.
class ScriptedAmbientTrack : public ContextTrack {
 public:
  ScriptedAmbientTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};
