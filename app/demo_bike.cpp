#include "app/demo_bike.h"

#include <cmath>

#include "acttree/controller/boarding_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "app/headless_run.h"
#include "camera/camera_manager.h"
#include "camera/vehicle_camera.h"
#include "frontend/front_end.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "services/vehicle_service.h"
#include "vehicles/bike.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

namespace {

// The row's parts: the walk to the bike, the ride (a stroke of the pedals
// every few frames, in rhythm, a turn each way and a hop), the stop and the
// player on foot again.
constexpr uint32_t kMountFrame = 30;
constexpr uint32_t kPedalEvery = 8;  // 8 frames at 30 a second: strokes 267 ms apart
constexpr uint32_t kRightFrom = 80, kRightTo = 100;
constexpr uint32_t kLeftFrom = 110, kLeftTo = 130;
constexpr uint32_t kHopFrame = 150;
constexpr uint32_t kBrakeFrame = 200;
constexpr uint32_t kDismountFrame = 240;
// Where the bike stands from the player, and the slab of ground it rides on.
constexpr float kBikeAhead = 4.0f;
constexpr float kSlabHalfX = 8.0f, kSlabHalfY = 30.0f;
constexpr float kPedalStroke = 0.3f;
constexpr float kSteer = 0.8f;
// The rider sits this high over the bike's origin.
constexpr float kSeatHeight = 0.85f;
// Within this of the bike the player gets on.
constexpr float kReach = 1.0f;
// The full pace the walk's stick gives, units a step (as the walk's).
constexpr float kFullStickSpeed = 9.6f;

struct Ride {
  PoolHandle bike = -1;
  CEntity* slab = nullptr;  // made ahead, in the world from the row's first frame
  bool prepared = false;
  bool tried = false;
  bool riding = false;
  bool refused = false;  // the get-on gave up
  CVector start;
  float standZ = 0.0f;
  CVector last;
  DemoRideSummary summary;
};
Ride g_ride;

const DemoPhaseRow* BikeRow() {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].input == StepDemoBike) return &rows[i];
  return nullptr;
}

CBike* TheBike() {
  CVehicle* v = g_ride.bike >= 0 ? CPools::GetVehicleByHandle(g_ride.bike) : nullptr;
  return v && v->IsA(CBike::TypeId()) ? static_cast<CBike*>(v) : nullptr;
}

// The bike on a slab of ground south of the player, facing south, its
// wheels on the slab.
void MakeBike(CPed* player) {
  g_ride.tried = true;
  MakeDemoBikeAhead(true);
  CBike* bike = TheBike();
  if (!bike || !g_ride.slab) {
    plat::Log("demo: no bike was made; the ride is skipped");
    return;
  }
  const CVector& at = player->GetPosition();
  float ground = DemoGroundBelow(at);
  g_ride.start = at;
  g_ride.standZ = at.z;
  PlaceDemoGroundSlab(g_ride.slab, at.x, at.y - kSlabHalfY + 2.0f, ground);
  bike->PlaceAt(at.x, at.y - kBikeAhead, ground + bike->GetHeightAboveRoad() + 0.05f, 3.14159265f);
  bike->SetFlag(kEfUsesCollision, true);
  bike->SetFlag(kEfCollidable, true);
  CWorld::Add(bike);
  g_ride.summary.made = true;
  const CColModel* col = bike->GetColModel();
  g_ride.summary.colSpheres = col && col->data ? col->data->numSpheres : 0;
}

// The rider on the saddle, out of the bike's way: what the riding tracks'
// attachment does.
void SeatRider(CPed* player, const CBike* bike) {
  const CVector at = bike->GetPosition() + kSeatHeight * bike->GetMatrix().up;
  player->Teleport(at.x, at.y, at.z);
}

// The boarding track of a get-on node, started and ended at once.
ActionContext* BoardingContext(CPed* player) { return &player->actionTree.contexts[0]; }

void GetOn(CPed* player, CBike* bike) {
  CEntity* target = player->targetVehicle;
  player->targetVehicle = bike;
  GetOnVehicleTrack on;
  on.Start(BoardingContext(player));
  on.End();
  player->targetVehicle = target;
  if (player->vehicle != bike) {
    plat::Log("demo: the bike could not be boarded; the ride is skipped");
    g_ride.refused = true;
    return;
  }
  player->SetFlag(kEfUsesCollision, false);
  player->SetFlag(kEfCollidable, false);
  SeatRider(player, bike);
  g_ride.riding = true;
  g_ride.last = bike->GetPosition();
  // The vehicle camera chases the bike until the player gets off.
  TheCamera.SetDesiredController(kCameraSlotVehicle, 0, true, nullptr, 0);
}

// The get-off node's boarding track, started and ended at once: the rider leaves the seat and
// lets go of the bike, and lands on the ground beside it, where the get-off's animation would
// have stepped it.
void GetOff(CPed* player, CBike* bike) {
  GetOffVehicleTrack off;
  off.Start(BoardingContext(player));
  const CVector side = bike->GetPosition() + 1.0f * bike->GetMatrix().right;
  player->SetFlag(kEfCollidable, true);
  player->Teleport(side.x, side.y, g_ride.standZ);
  off.End();
  if (player->vehicle == bike) {
    plat::Log("demo: the get-off left the player on the bike; it is taken off");
    bike->RemoveDriver();
  }
  // The get-off leaves the bike on its stand.
  bike->bikeFlags |= kBikeOnStand;
  player->moveSpeed = CVector();
  g_ride.riding = false;
  ReleaseDemoWalkStick();
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
}

// What the riding tracks give a ridden bike this frame: the pedals' strokes,
// the target pace, the hop and, at the end, the brake.
void RideStep(CBike* bike, uint32_t f) {
  const float top = bike->handling ? bike->handling->gearTable.topSpeed : 0.0f;
  if (f < kBrakeFrame) {
    if (f % kPedalEvery == 0) bike->Pedal(kPedalStroke);
    bike->playerTargetSpeed = top;
    bike->gasPedal = 1.0f;
  } else {
    bike->playerTargetSpeed = 0.0f;
    bike->brakePedal = 1.0f;
  }
  if (f == kHopFrame) {
    bike->hopRequest = 1.0f;
    ++g_ride.summary.hops;
  }
  float steer = 0.0f;
  if (f >= kRightFrom && f < kRightTo) steer = kSteer;
  if (f >= kLeftFrom && f < kLeftTo) steer = -kSteer;
  HoldDemoRawStick(steer, 0.0f);
}

}  // namespace

void StepDemoBike() {
  const DemoPhaseRow* row = BikeRow();
  CPed* player = FindPlayerPed();
  if (!row || !player) return;
  const uint32_t f = HeadlessFramesRun() - row->firstFrame;
  if (!g_ride.tried) MakeBike(player);
  CBike* bike = TheBike();
  if (!bike) return;
  if (g_ride.riding) {
    const CVector& now = bike->GetPosition();
    const float dx = now.x - g_ride.last.x, dy = now.y - g_ride.last.y;
    g_ride.summary.metres += std::sqrt(dx * dx + dy * dy);
    g_ride.last = now;
    g_ride.summary.status = bike->GetStatus();
    if (f >= kDismountFrame) {
      GetOff(player, bike);
      g_ride.summary.status = bike->GetStatus();
      return;
    }
    SeatRider(player, bike);
    RideStep(bike, f);
    return;
  }
  if (f >= kDismountFrame || g_ride.refused) {
    g_ride.summary.status = bike->GetStatus();
    return;
  }
  // On foot: the stick walks the player to the bike's side, and it gets on
  // within reach (or when the walk runs out of frames).
  const CVector d = bike->GetPosition() - player->GetPosition();
  const float distance = std::sqrt(d.x * d.x + d.y * d.y);
  if (distance <= kReach || f >= kMountFrame) {
    HoldDemoRawStick(0.0f, 0.0f);
    GetOn(player, bike);
    return;
  }
  const float reach = kFullStickSpeed;
  HoldDemoWalkStick(CVector(d.x / distance, d.y / distance, 0.0f),
                    distance - kReach < reach ? (distance - kReach) / reach : 1.0f);
}

void PrepareDemoBike() { MakeDemoBikeAhead(false); }

void MakeDemoBikeAhead(bool withoutCollision) {
  if (g_ride.prepared) return;
  const int32_t model = CModelInfo::GetModelIndexByName("bike");
  if (model < 0) {
    g_ride.prepared = true;
    plat::Log("demo: no bike model; the ride is skipped");
    return;
  }
  // The bike sets its suspension lines and spheres on its collision model: it waits for the col
  // store to have read it, unless the ride's row has come.
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  if (!withoutCollision && (!info || !info->colModel)) return;
  g_ride.prepared = true;
  CStreaming::RequestModel(model, 0);
  CStreaming::LoadAllRequestedModels(false);
  g_ride.slab = MakeDemoGroundSlab("demo_ride_ground", kSlabHalfX, kSlabHalfY);
  if (!g_ride.slab) {
    plat::Log("demo: no ground for the ride; the ride is skipped");
    return;
  }
  auto* bike = new CBike(model, kCreatedByMission);
  if (!bike) {
    plat::Log("demo: the vehicle pool is full; the ride is skipped");
    return;
  }
  g_ride.bike = CPools::GetVehicleHandle(bike);
}

DemoRideSummary DemoRideCounts() { return g_ride.summary; }

void ResetDemoBikeState() {
  if (g_ride.riding) ReleaseDemoWalkStick();
  g_ride = Ride{};
}
