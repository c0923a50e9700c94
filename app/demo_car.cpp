#include "app/demo_car.h"

#include <cmath>

#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "camera/camera_manager.h"
#include "camera/vehicle_camera.h"
#include "app/headless_run.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "vehicles/automobile.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/queries/col_store.h"
#include "world/streaming/streaming.h"

namespace {

// The row's parts: in at once, away on the gas, a corner to the right, straight again, the brake
// to a stop; a barrier is put across the way ahead and the car drives into it; then out.
constexpr uint32_t kEnterFrame = 5;
constexpr uint32_t kCornerFrom = 60, kCornerTo = 110;
constexpr uint32_t kBrakeFrom = 130;
constexpr uint32_t kWallFrame = 190;
constexpr uint32_t kStrikeTo = 250;
constexpr uint32_t kExitFrame = 280;
constexpr float kSlabHalfX = 30.0f, kSlabHalfY = 40.0f;
// The barrier: half its width and depth, how far ahead of the stopped car it stands, and its
// underside just over the wheels' reach.
constexpr float kWallHalfX = 3.0f, kWallHalfY = 0.5f;
constexpr float kWallAhead = 3.5f;
constexpr float kWallBottom = 0.62f, kWallHeight = 1.0f;
constexpr float kGas = 0.4f;
constexpr float kSteer = 0.35f;  // radians, toward the right
// Where the player stands as the drive begins, and facing which way.
const CVector kDriveFrom(-16.27f, -33.26f, 0.7f);
constexpr float kDriveFromHeading = -2.99f;

struct Drive {
  PoolHandle car = -1;
  CEntity* slab = nullptr;
  CEntity* wall = nullptr;
  float ground = 0.0f;
  bool prepared = false;
  bool tried = false;
  bool driving = false;
  float standZ = 0.0f;
  float startHealth = 0.0f;
  uint64_t startPuffs = 0;
  uint64_t startLamps = 0;
  CVector last;
  DemoDriveSummary summary;
};
Drive g_drive;

const DemoPhaseRow* CarRow() {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].input == StepDemoCar) return &rows[i];
  return nullptr;
}

CAutomobile* TheCar() {
  CVehicle* v = g_drive.car >= 0 ? CPools::GetVehicleByHandle(g_drive.car) : nullptr;
  return v && v->IsA(CAutomobile::TypeId()) ? static_cast<CAutomobile*>(v) : nullptr;
}

// The car on a slab of ground beside the player, facing north, its wheels just above the slab.
void PlaceCar(CPed* player) {
  g_drive.tried = true;
  MakeDemoCarAhead(true);
  CAutomobile* car = TheCar();
  if (!car || !g_drive.slab) {
    plat::Log("demo: no car was made; the drive is skipped");
    return;
  }
  // The drive starts from its own spot, wherever the rows before left the player: the slab it
  // lays stays under the yard's south side, the ground the later rows stand on.
  player->Teleport(kDriveFrom.x, kDriveFrom.y, kDriveFrom.z);
  player->SetHeading(kDriveFromHeading);
  player->facts.Heading = kDriveFromHeading;
  player->moveSpeed = CVector();
  const CVector& at = player->GetPosition();
  // From a unit up: a player standing on the ground has its feet on the surface itself.
  float ground = DemoGroundBelow(at + CVector(0.0f, 0.0f, 1.0f));
  // The slab sits a little above the yard so that its top is the ground the wheels find.
  ground += 0.02f;
  g_drive.standZ = at.z;
  g_drive.ground = ground;
  PlaceDemoGroundSlab(g_drive.slab, at.x + 10.0f, at.y + kSlabHalfY - 5.0f, ground);
  // A car waits where no collision is loaded under it: it starts north of the player, toward the
  // yard, where there is.
  CVector start(at.x + 3.0f, at.y, ground);
  for (int32_t step = 0; step < kSlabHalfY && !CColStore::IsCollisionLoadedAt(start); ++step)
    start.y += 1.0f;
  car->SetPositionXYZ(start.x, start.y + 2.0f, ground + car->GetHeightAboveRoad() + 0.05f);
  car->SetHeading(0.0f);
  car->SetFlag(kEfUsesCollision, true);
  car->SetFlag(kEfCollidable, true);
  CWorld::Add(car);
  g_drive.summary.made = true;
  g_drive.startHealth = car->health;
  g_drive.startPuffs = CAutomobile::sExhaustPuffs;
  g_drive.startLamps = CAutomobile::sLampCoronas;
}

void GetIn(CPed* player, CAutomobile* car) {
  player->SetVehicle(car, 0);
  car->SetDriver(player);
  player->SetFlag(kEfUsesCollision, false);
  player->SetFlag(kEfCollidable, false);
  // The driving tracks are not there to work the pedals: the demo works them itself.
  car->SetStatus(1);
  car->SetIsStatic(false);
  g_drive.driving = true;
  g_drive.last = car->GetPosition();
  // The vehicle camera chases the car until the player gets out.
  TheCamera.SetDesiredController(kCameraSlotVehicle, 0, true, nullptr, 0);
}

void GetOut(CPed* player, CAutomobile* car) {
  car->RemoveDriver();
  player->SetVehicle(nullptr);
  car->SetStatus(kStatusAbandoned);
  const CVector side = car->GetPosition() - 1.5f * car->GetMatrix().right;
  player->SetFlag(kEfUsesCollision, true);
  player->SetFlag(kEfCollidable, true);
  player->Teleport(side.x, side.y, g_drive.standZ);
  player->moveSpeed = CVector();
  g_drive.driving = false;
  g_drive.summary.wheelsOnGround = car->wheelsOnGround;
  // The barrier goes with the drive: left standing, it lay across the later rows' ways.
  RemoveDemoGroundSlab(g_drive.wall);
  ReleaseDemoWalkStick();
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
}

// The barrier across the way, kWallAhead in front of the car, square to its heading.
void PlaceWall(const CAutomobile* car) {
  if (!g_drive.wall) return;
  const CMatrix& m = car->GetMatrix();
  const CVector at = m.position + kWallAhead * m.forward;
  g_drive.wall->SetHeading(std::atan2(-m.forward.x, m.forward.y));
  PlaceDemoGroundSlab(g_drive.wall, at.x, at.y, g_drive.ground + kWallBottom + kWallHeight);
}

void DriveStep(CAutomobile* car, uint32_t f) {
  car->handbrake = 0;
  const bool braking = (f >= kBrakeFrom && f < kWallFrame) || f >= kStrikeTo;
  car->gasPedal = braking ? 0.0f : kGas;
  car->brakePedal = braking ? 1.0f : 0.0f;
  car->SetSteerAngle(f >= kCornerFrom && f < kCornerTo ? -kSteer : 0.0f);
  if (f == kWallFrame) PlaceWall(car);
}

}  // namespace

void StepDemoCar() {
  const DemoPhaseRow* row = CarRow();
  CPed* player = FindPlayerPed();
  if (!row || !player) return;
  const uint32_t f = HeadlessFramesRun() - row->firstFrame;
  if (!g_drive.tried) PlaceCar(player);
  CAutomobile* car = TheCar();
  if (!car) return;
  g_drive.summary.status = car->GetStatus();
  g_drive.summary.healthLost = g_drive.startHealth - car->health;
  g_drive.summary.puffs = CAutomobile::sExhaustPuffs - g_drive.startPuffs;
  g_drive.summary.lamps = CAutomobile::sLampCoronas - g_drive.startLamps;
  if (!g_drive.driving) {
    if (f >= kEnterFrame && f < kExitFrame) GetIn(player, car);
    return;
  }
  const CVector& now = car->GetPosition();
  const float dx = now.x - g_drive.last.x, dy = now.y - g_drive.last.y;
  g_drive.summary.metres += std::sqrt(dx * dx + dy * dy);
  g_drive.last = now;
  if (f >= kExitFrame) {
    GetOut(player, car);
    g_drive.summary.status = car->GetStatus();
    return;
  }
  // The driver rides along, out of the car's way.
  player->Teleport(now.x, now.y, now.z + 0.3f);
  DriveStep(car, f);
}

void PrepareDemoCar() { MakeDemoCarAhead(false); }

void MakeDemoCarAhead(bool withoutCollision) {
  if (g_drive.prepared) return;
  const int32_t model = CModelInfo::GetModelIndexByName("car");
  if (model < 0) {
    g_drive.prepared = true;
    plat::Log("demo: no car model; the drive is skipped");
    return;
  }
  // The car sets its suspension lines from its collision model: it waits for the col store to
  // have read it, unless the drive's row has come.
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  if (!withoutCollision && (!info || !info->colModel)) return;
  g_drive.prepared = true;
  // The wheels are set on the car's dummies as its model loads: their model comes first.
  const int32_t wheel = CModelInfo::GetModelIndexByName("car_wheel");
  if (wheel >= 0) {
    CStreaming::RequestModel(wheel, 0);
    CStreaming::LoadAllRequestedModels(false);
  }
  CStreaming::RequestModel(model, 0);
  CStreaming::LoadAllRequestedModels(false);
  g_drive.slab = MakeDemoGroundSlab("demo_drive_ground", kSlabHalfX, kSlabHalfY);
  g_drive.wall = MakeDemoGroundSlab("demo_drive_wall", kWallHalfX, kWallHalfY);
  if (!g_drive.slab) {
    plat::Log("demo: no ground for the drive; the drive is skipped");
    return;
  }
  auto* car = new CAutomobile(model, kCreatedByMission);
  if (!car) {
    plat::Log("demo: the vehicle pool is full; the drive is skipped");
    return;
  }
  g_drive.car = CPools::GetVehicleHandle(car);
}

DemoDriveSummary DemoDriveCounts() { return g_drive.summary; }

void ResetDemoCarState() { g_drive = Drive{}; }
