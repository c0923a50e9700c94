#pragma once
// The mission trigger tracks of a mission's availability node: while the node
// runs, a character or a parked vehicle stands at the first point of a point
// list and offers the mission.
#include "acttree/core/track.h"
#include "acttree/core/weapon_track_images.h"
#include "app/core/vector.h"

struct ActionContext;

// A trigger added at the start and removed at the end, found again by its
// point list's area code and first point; it runs until its node ends.
class PlacedTriggerTrack : public Track {
 public:
  explicit PlacedTriggerTrack(uint32_t objectSize) : Track(objectSize) {}
  bool Update(float) override { return true; }

 protected:
  bool m_added = false;
  int32_t m_area = 0;
  CVector m_position;
};

// "MissionVehicleTrigger": a parked vehicle that starts the mission when the
// player drives it.
class CMissionVehicleTriggerTrack : public PlacedTriggerTrack {
 public:
  CMissionVehicleTriggerTrack();
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();
  bool Start(ActionContext* context) override;
  bool End() override;
};

// "MissionCharTriggerTrack": a character who talks to the player.
class CMissionCharTriggerTrack : public PlacedTriggerTrack {
 public:
  CMissionCharTriggerTrack();
  bool Start(ActionContext* context) override;
  bool End() override;
};

// "MissionDoorLockTrack": a door locked or unlocked while the node runs, with
// a blip and, while it is open, a marker near the player.
class CMissionDoorLockTrack : public Track {
 public:
  CMissionDoorLockTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override;
  bool End() override;

 private:
  void SetLocked(bool on);
  bool DoorPlace(CVector* out) const;

  int32_t m_trigger = -1;
  int32_t m_sceneLoads = 0;
  int32_t m_blip = -1;
  int32_t m_mission = -1;
};
