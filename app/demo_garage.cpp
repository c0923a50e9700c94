#include "app/demo_garage.h"

#include <cmath>

#include "acttree/controller/boarding_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "camera/camera_manager.h"
#include "camera/vehicle_camera.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "vehicles/bike.h"
#include "vehicles/garage_manager.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"

namespace {

// The garage's middle (its box runs 2 either side east-west, 3 north-south, its door on the
// south face) and the entry a bought bike is kept in.
const CVector kGarageAt(14.0f, 74.0f, 0.0f);
constexpr int32_t kBikeEntry = 1;
// The player walks up to the door from the south, within the 3 units that open it for a
// player on foot, and walks off 4 units south of it once the bike is back in.
const CVector kDoorSpot(15.0f, 69.5f, 1.0f);
const CVector kLeaveSpot(15.0f, 67.0f, 1.0f);
// Where it stood before the row, as the traffic left it.
const CVector kBackSpot(-13.5f, 26.7f, 1.0f);
// The ride: out through the door to 8 units south of the bike's spot (still within the 8 units
// a stored vehicle keeps the door open for), then back in, a stride a frame.
constexpr float kRideLength = 8.0f;
constexpr float kStride = 0.2f;
constexpr float kSouth = 3.14159265f, kNorth = 0.0f;
constexpr float kSeatHeight = 0.85f;
// Whatever is left undone, the player is taken back this many frames before the row ends.
constexpr uint32_t kBackBeforeEnd = 20;

enum Stage { kWalkUp, kRideOut, kRideIn, kWalkOff, kWaitShut, kBack, kDone };

struct Garage {
  Stage stage = kWalkUp;
  bool fromSave = false;  // the entry held its model before the row gave it one
  float turnY = 0.0f;     // where the ride out turns
  DemoGarageSummary summary;
};
Garage g;

CGarageBox* TheGarage() {
  for (int32_t i = 0; i < CGarageManager::s_count; ++i)
    if (CGarageManager::s_garages[i].IsPointInside(
            CVector(kGarageAt.x, kGarageAt.y, kGarageAt.z + 1.0f)))
      return &CGarageManager::s_garages[i];
  return nullptr;
}

CBike* TheBike() {
  CEntity* v = CGarageManager::s_stored[kBikeEntry].vehicle;
  return v && static_cast<CVehicle*>(v)->IsA(CBike::TypeId()) ? static_cast<CBike*>(v) : nullptr;
}

void SeatRider(CPed* player, const CBike* bike) {
  const CVector at = bike->GetPosition() + kSeatHeight * bike->GetMatrix().up;
  player->Teleport(at.x, at.y, at.z);
}

// The boarding tracks of the get-on and get-off nodes, each started and ended at once.
bool GetOn(CPed* player, CBike* bike) {
  CEntity* target = player->targetVehicle;
  player->targetVehicle = bike;
  GetOnVehicleTrack on;
  on.Start(&player->actionTree.contexts[0]);
  on.End();
  player->targetVehicle = target;
  if (player->vehicle != bike) return false;
  player->SetFlag(kEfUsesCollision, false);
  player->SetFlag(kEfCollidable, false);
  SeatRider(player, bike);
  TheCamera.SetDesiredController(kCameraSlotVehicle, 0, true, nullptr, 0);
  return true;
}

void GetOff(CPed* player, CBike* bike) {
  GetOffVehicleTrack off;
  off.Start(&player->actionTree.contexts[0]);
  const CVector side = bike->GetPosition() + 1.0f * bike->GetMatrix().right;
  player->SetFlag(kEfUsesCollision, true);
  player->SetFlag(kEfCollidable, true);
  player->Teleport(side.x, side.y, kDoorSpot.z);
  off.End();
  if (player->vehicle == bike) bike->RemoveDriver();
  bike->bikeFlags |= kBikeOnStand;
  player->moveSpeed = CVector();
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
}

// The bike a stride along y, facing the way it goes, its rider on it: the ride as the riding
// tracks would give it, without the pedalling.
void Wheel(CPed* player, CBike* bike, float dy) {
  const CVector at = bike->GetPosition();
  bike->PlaceAt(at.x, at.y + dy, at.z, dy < 0.0f ? kSouth : kNorth);
  bike->moveSpeed = CVector();
  bike->turnSpeed = CVector();
  SeatRider(player, bike);
}

}  // namespace

void StepDemoGarage() {
  const int64_t f = DemoRowFrame(StepDemoGarage);
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoGarage);
  CPed* player = FindPlayerPed();
  if (f < 0 || !row || !player) return;
  ReleaseDemoWalkStick();
  if (f == 0) {
    // The bike the player owns is kept in the garage, as a bike shop's sale keeps it; a loaded
    // save may already hold it.
    g.fromSave = CGarageManager::GetStoredModel(kBikeEntry) >= 0;
    const int32_t bike = CModelInfo::GetModelIndexByName("bike");
    if (!g.fromSave && bike >= 0) CGarageManager::SetStoredVehicle(kBikeEntry, bike);
    AreaTransitionManager::RequestTeleport(kDoorSpot, kNorth, 0, false);
  }
  // The teleport leaves the camera looking the way it did: the row turns it to the door.
  if (f == 1) TheCamera.ResetWithDirection(0.0f, 1.0f, 0.0f);
  CGarageBox* garage = TheGarage();
  CBike* bike = TheBike();
  const bool late = f + kBackBeforeEnd >= row->frames;
  if (late && g.stage < kBack) {
    if (player->vehicle && bike && player->vehicle == bike) GetOff(player, bike);
    plat::Log("demo: the garage row ran out of frames; the player is taken back");
    g.stage = kBack;
  }
  switch (g.stage) {
    case kWalkUp:
      if (garage && bike && garage->state == kGarageOpen) {
        g.summary.restored = g.fromSave;
        player->Teleport(bike->GetPosition().x + 1.0f, bike->GetPosition().y, kDoorSpot.z);
        if (!GetOn(player, bike)) {
          plat::Log("demo: the garage's bike could not be boarded; it stays in the garage");
          g.stage = kWalkOff;
          break;
        }
        g.turnY = bike->GetPosition().y - kRideLength;
        g.stage = kRideOut;
      }
      break;
    case kRideOut:
      if (!bike) {
        g.stage = kWalkOff;
        break;
      }
      Wheel(player, bike, -kStride);
      if (bike->GetPosition().y <= g.turnY) g.stage = kRideIn;
      break;
    case kRideIn:
      if (!bike) {
        g.stage = kWalkOff;
        break;
      }
      Wheel(player, bike, kStride);
      if (bike->GetPosition().y >= g.turnY + kRideLength) {
        GetOff(player, bike);
        g.stage = kWalkOff;
      }
      break;
    case kWalkOff:
      player->Teleport(kLeaveSpot.x, kLeaveSpot.y, kLeaveSpot.z);
      g.stage = kWaitShut;
      break;
    case kWaitShut:
      if (garage && garage->state == kGarageClosed &&
          CGarageManager::s_stored[kBikeEntry].InStorage()) {
        g.summary.stored = true;
        g.stage = kBack;
      }
      break;
    case kBack:
      AreaTransitionManager::RequestTeleport(kBackSpot, 0.0f, 0, false);
      g.stage = kDone;
      break;
    case kDone:
      break;
  }
}

DemoGarageSummary DemoGarageCounts() { return g.summary; }

void ResetDemoGarageState() { g = Garage{}; }
