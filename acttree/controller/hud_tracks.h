#pragma once
// The tracks through which tree data shows, hides and flashes HUD
// components, flashes radar blips, closes the weapon wheel, sets the tagging
// meter's shape, runs an on-screen timer, places radar blips and markers
// over peds and shows a completion message. They own no display state: the
// HUD answers through its service.
#include "acttree/core/hud_track_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// "HudComponentVisibility": the component shown or hidden at the end.
class HUDComponentVisiblityTrack : public Track {
 public:
  HUDComponentVisiblityTrack();
  bool Start(ActionContext*) override { return true; }
  bool Update(float) override { return true; }
  bool End() override;
};

// "HudComponentFlashing": flashing from the start; the opposite at the end
// when asked.
class HUDComponentFlashingTrack : public Track {
 public:
  HUDComponentFlashingTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;
};

// "HUDFlashBlip": at the end every blip of the icon flashes.
class HUDFlashBlipTrack : public Track {
 public:
  HUDFlashBlipTrack();
  bool Start(ActionContext*) override { return true; }
  bool Update(float) override { return true; }
  bool End() override;
};

// "WeaponWheelOff": at the end an open wheel closes.
class WeaponWheelOffTrack : public Track {
 public:
  WeaponWheelOffTrack() : Track(sizeof(HudWordTrackImage)) {}
  bool Start(ActionContext*) override { return true; }
  bool Update(float) override { return true; }
  bool End() override;
};

// "HUDSetTagShape": the tagging meter takes the shape.
class HUDSetTagShapeTrack : public Track {
 public:
  HUDSetTagShapeTrack() : Track(sizeof(HudWordTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// "GameTimer": the time counted down or up beside a text in the big script
// text, until the duration has passed.
class GameTimerTrack : public Track {
 public:
  GameTimerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// "RadarBlip": a blip on the entity, at a point of a list or on a trigger's
// entity, from the start to the first update.
class AddRadarBlipTrack : public Track {
 public:
  AddRadarBlipTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override;
};

// "SetOverheadIcon": the marker over the ped, or over its threat.
class SetOverheadIconTrack : public Track {
 public:
  SetOverheadIconTrack() : Track(sizeof(SetOverheadIconTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "CompletionDisplay": the completion message with its reward paid.
class CompletionDisplayTrack : public Track {
 public:
  CompletionDisplayTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};
