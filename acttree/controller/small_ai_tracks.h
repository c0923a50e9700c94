#pragma once
// Small tracks that keep a node alive while its ped lasts, switch one of the
// ped's counters or flags for the node's time, or make one call: hold the
// ped on screen, stop it stepping out of the way, make it stand, tether it
// to its target, forget its last vehicle, set its health, change the day,
// show it on the radar or take it off.
// The counters rise at the start and fall at the end, so overlapping nodes
// add up.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"

class AIUpdateTrack : public ContextTrack {
 public:
  AIUpdateTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class NeverOffscreenTrack : public ContextTrack {
 public:
  NeverOffscreenTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

class DisableMoveOutOfWayTrack : public ContextTrack {
 public:
  DisableMoveOutOfWayTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool End() override;
};

class SetStationaryTrack : public ContextTrack {
 public:
  SetStationaryTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class TetherToTarget : public ContextTrack {
 public:
  TetherToTarget();
  bool Start(ActionContext* context) override;
};

class TetherClear : public ContextTrack {
 public:
  TetherClear() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class ClearLastVehicleUsedTrack : public ContextTrack {
 public:
  ClearLastVehicleUsedTrack();
  bool Start(ActionContext* context) override;
};

// The ped's plain radar blip, unless a blip of another kind already shows it.
class AddBlipTrack : public ContextTrack {
 public:
  AddBlipTrack();
  bool Start(ActionContext* context) override;
};

class ClearBlipTrack : public ContextTrack {
 public:
  ClearBlipTrack();
  bool Start(ActionContext* context) override;
};

// The ped's helper stops assisting it, and the ped lets go of its helper.
class TandemHelperClearTrack : public ContextTrack {
 public:
  TandemHelperClearTrack() : ContextTrack(sizeof(TrackBaseImage)) {}
  bool Start(ActionContext* context) override;
};

class ChangeDayTrack : public ContextTrack {
 public:
  ChangeDayTrack();
  bool Start(ActionContext* context) override;
};

// Print and Trace write nothing in this game: they only last.
class PrintTrack : public ContextTrack {
 public:
  PrintTrack() : ContextTrack(sizeof(PrintTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
};

class CTraceTrack : public ContextTrack {
 public:
  CTraceTrack() : ContextTrack(sizeof(PrintTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
};

class SetHealthTrack : public ContextTrack {
 public:
  SetHealthTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class HaltVehicleTrack : public ContextTrack {
 public:
  HaltVehicleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};
