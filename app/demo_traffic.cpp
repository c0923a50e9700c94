#include "app/demo_traffic.h"

#include <cmath>

#include "app/demo_phases.h"
#include "camera/camera_manager.h"
#include "app/demo_world.h"
#include "world/region/area_transitions.h"
#include "app/headless_run.h"
#include "app/demo_walk.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "vehicles/ambient_vehicles.h"
#include "vehicles/vehicle.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

namespace {

// The player watches from north of the loop, 65 units from the yard and looking at it, so that
// the cars appear where the yard's collision is; it is taken back to where it stood before the row
// 60 frames before the row ends, as the world view took it there.
const CVector kWatchSpot(8.0f, 62.0f, 1.0f);
const CVector kWatchView(0.2f, -0.9f, 0.0f);
const CVector kBackSpot(-13.5f, 26.7f, 1.0f);
constexpr uint32_t kBackFrame = 240;
// The drive-to order comes halfway through the row: the first ambient car is sent across the
// loop's middle.
constexpr uint32_t kOrderFrame = 150;
const CVector kDriveTo(-20.0f, -20.0f, 0.0f);

// Early in the row the player crosses the first car's lane a few units ahead of it, east over the
// loop's road south of the yard, walks on clear of it and is taken back to watch: a careful driver
// waits for it and, its wait run out, goes on before the drive-to order.
constexpr uint32_t kCrossFrame = 30;
constexpr uint32_t kCrossWalkFrom = 36, kCrossWalkTo = 90, kCrossBack = 100;
const CVector kCrossSpot(1.6f, -17.5f, 1.0f);
constexpr float kEast = -1.5707964f;
constexpr float kCrossPace = 0.012f;

// The ground north of the yard: one slab under the loop's north end and the watching spot, its
// top level with the yard.
constexpr float kGroundHalfX = 30.0f, kGroundHalfY = 25.0f;
const CVector kGroundCentre(-10.0f, 58.0f, 0.0f);

struct Traffic {
  CEntity* ground = nullptr;
  bool active = false;
  bool ordered = false;
  bool wasWaiting = false;
  DemoTrafficSummary summary;
};
Traffic g_traffic;

const DemoPhaseRow* TrafficRow() {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].input == StepDemoTraffic) return &rows[i];
  return nullptr;
}

CVehicle* FirstAmbientCar() {
  CPool* pool = CPools::GetVehiclePool();
  if (!pool) return nullptr;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
    auto* v = static_cast<CVehicle*>(pool->GetAt(i));
    if (v && v->createdBy == kCreatedByAmbient && v->vehicleKind == kVehicleKindCar) return v;
  }
  return nullptr;
}

// A car waiting for someone in its way, and one that has gone on after waiting.
void RecordWaits() {
  CPool* pool = CPools::GetVehiclePool();
  bool waiting = false;
  for (int32_t i = 0; pool && i < pool->GetCapacity(); ++i) {
    auto* v = static_cast<CVehicle*>(pool->GetAt(i));
    if (v && v->createdBy == kCreatedByAmbient && v->autopilot.manoeuvre == 1) waiting = true;
  }
  if (waiting) ++g_traffic.summary.waitFrames;
  if (!waiting && g_traffic.wasWaiting) g_traffic.summary.wentOn = true;
  g_traffic.wasWaiting = waiting;
}

void Record() {
  RecordWaits();
  if (const CAmbientVehicles* m = CAmbientVehicles::Get()) {
    g_traffic.summary.created = m->created;
    g_traffic.summary.alive = m->ambientCount;
  }
  g_traffic.summary.links = RoadLinksPassed();
}

}  // namespace

void StepDemoTraffic() {
  const DemoPhaseRow* row = TrafficRow();
  if (!row) return;
  const uint32_t f = HeadlessFramesRun() - row->firstFrame;
  g_traffic.active = f + 1 < row->frames;
  if (!g_traffic.ground) {
    g_traffic.ground = MakeDemoGroundSlab("demo_road_ground", kGroundHalfX, kGroundHalfY);
    PlaceDemoGroundSlab(g_traffic.ground, kGroundCentre.x, kGroundCentre.y, kGroundCentre.z);
  }
  if (f == 0) AreaTransitionManager::RequestTeleport(kWatchSpot, 0.0f, 0, false);
  // An area switch leaves the camera looking north: the row turns it to the yard.
  if (f == 1 || f == kCrossBack + 1) TheCamera.ResetWithDirection(kWatchView.x, kWatchView.y, 0.0f);
  if (f == kCrossFrame) AreaTransitionManager::RequestTeleport(kCrossSpot, kEast, 0, false);
  if (f >= kCrossWalkFrom && f < kCrossWalkTo)
    HoldDemoWalkStick(CVector(1.0f, 0.0f, 0.0f), kCrossPace);
  if (f == kCrossWalkTo) ReleaseDemoWalkStick();
  if (f == kCrossBack) AreaTransitionManager::RequestTeleport(kWatchSpot, 0.0f, 0, false);
  if (f == kBackFrame) AreaTransitionManager::RequestTeleport(kBackSpot, 0.0f, 0, false);
  if (f == kOrderFrame && !g_traffic.ordered) {
    g_traffic.ordered = true;
    if (CVehicle* car = FirstAmbientCar()) {
      // As the script command would: straight there under full physics when no route helps.
      car->autopilot.GoToCoords(car, kDriveTo);
      g_traffic.summary.ordered = true;
    }
  }
  Record();
}

bool DemoTrafficDriversAllowed() { return g_traffic.active; }

CPed* MakeDemoTrafficDriver(int32_t faction) {
  // A body-less townsperson: it only sits in the seat.
  auto* ped = new CPed(-1, kPedCreatedAmbient);
  if (!ped) return nullptr;
  ped->facts.Faction = faction;
  return ped;
}

DemoTrafficSummary DemoTrafficCounts() { return g_traffic.summary; }

void ResetDemoTrafficState() { g_traffic = Traffic{}; }
