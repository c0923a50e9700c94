#pragma once
// Tracks that put a ped on and off a vehicle, carry the player as a
// first-person passenger, pick a fallen bike up and hold a vehicle for an
// action. They seat and unseat through the ped's and
// the vehicle's own operations and set the flags the vehicle reads.
#include <cstdint>

#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/riding_kind_images.h"
#include "world/entities/safe_ref.h"

class GetOnVehicleTrack : public ContextTrack {
 public:
  GetOnVehicleTrack() : ContextTrack(sizeof(GetOnVehicleTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;
};

class GetOffVehicleTrack : public ContextTrack {
 public:
  GetOffVehicleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  SafeEntityRef m_vehicle;
  int32_t m_seat = -1;
};

// Holds its node while the player rides on the back of the target vehicle.
class FPPassengerGetOnTrack : public ContextTrack {
 public:
  FPPassengerGetOnTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

class FPPassengerGetOffTrack : public ContextTrack {
 public:
  FPPassengerGetOffTrack() : ContextTrack(sizeof(FPPassengerTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

class PickUpBikeTrack : public ContextTrack {
 public:
  PickUpBikeTrack() : ContextTrack(sizeof(PickUpBikeTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

class VehicleFlagForActionTrack : public ContextTrack {
 public:
  VehicleFlagForActionTrack() : ContextTrack(sizeof(VehicleFlagForActionTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};
