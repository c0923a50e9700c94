#include "app/demo_lawn.h"

#include <cmath>

#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "app/headless_run.h"
#include "audio/bank_manager.h"
#include "camera/camera_manager.h"
#include "camera/vehicle_camera.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/sports/lawn_mowing.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "vehicles/automobile.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/streaming/streaming.h"

namespace {
// The lawn south-east of the player, clear of the drive's ground north of it; the mower parked
// on the lawn's middle line a little in from its north edge, facing south.
constexpr float kLawnHalfX = 3.0f, kLawnHalfY = 8.0f;
constexpr float kLawnEast = 6.0f, kLawnSouth = 2.0f;
constexpr float kMowerIn = 1.0f;
constexpr float kPi = 3.14159265f;
constexpr uint8_t kGrass = PLawnMowing::kGrassSurface;
// The script's share of the lawn for success: a strip up the middle makes it.
constexpr int32_t kMinPercent = 15;
constexpr uint32_t kOnFrame = 5, kBrakeFrom = 200;
constexpr float kGas = 0.7f;

struct Lawn {
  bool tried = false;
  bool riding = false;
  bool ended = false;
  PoolHandle mower = -1;
  CEntity* slab = nullptr;
  float standZ = 0.0f;
  // Where the player stood as the row began: it is put back there as the row ends.
  CVector spot;
  float heading = 0.0f;
  CVector last;
  DemoLawnSummary summary;
} g;

CAutomobile* TheMower() {
  CVehicle* v = g.mower >= 0 ? CPools::GetVehicleByHandle(g.mower) : nullptr;
  return v && v->IsA(CAutomobile::TypeId()) ? static_cast<CAutomobile*>(v) : nullptr;
}

// The mower's model with its wheels, loaded now; -1 when the tree has none.
int32_t LoadMowerModel() {
  const int32_t model = CModelInfo::GetModelIndexByName("Mower");
  if (model < 0) return -1;
  const int32_t wheel = CModelInfo::GetModelIndexByName("car_wheel");
  if (wheel >= 0) CStreaming::RequestModel(wheel, 0);
  CStreaming::RequestModel(model, 0);
  CStreaming::LoadAllRequestedModels(false);
  return model;
}

// The lawn and the parked mower; the job made over the lawn as its script would:
// MinigameCreate("LAWNMOWING"), LawnMowingSetMinScore, LawnMowingSetLawnArea, the HUD on.
void MakeLawn(CPed* player) {
  g.tried = true;
  const int32_t model = LoadMowerModel();
  g.slab = MakeDemoGroundSlab("demo_lawn_grass", kLawnHalfX, kLawnHalfY, kGrass);
  if (model < 0 || !g.slab) {
    plat::Log("demo: no mower model or lawn; the lawn row is skipped");
    return;
  }
  const CVector& at = player->GetPosition();
  // Looked for from a unit above the player's feet: from the feet themselves the yard's top is
  // missed and the lawn went a unit under it, under any slab an earlier row left there.
  float ground = DemoGroundBelow(at + CVector(0.0f, 0.0f, 1.0f));
  // The lawn's top a little over the yard, so that it is the ground the probe and wheels find.
  ground += 0.02f;
  g.standZ = at.z;
  g.spot = at;
  g.heading = player->GetHeading();
  const float cx = at.x + kLawnEast, cy = at.y - kLawnSouth - kLawnHalfY;
  PlaceDemoGroundSlab(g.slab, cx, cy, ground);
  // The lawn is marked out before the mower parks on it, so no cell lies under the mower.
  DestroyCurrentMinigame(false);
  PLawnMowing* lawn = CreateMinigameOfKind(kMinigameLawnMowing) ? CurrentLawnMowing() : nullptr;
  if (!lawn) {
    plat::Log("demo: the lawn job could not be made; the lawn row is skipped");
    return;
  }
  lawn->SetMinScore(kMinPercent);
  // Marked a little inside the slab: a cell on its very edge may find the ground beside it.
  constexpr float kIn = 0.05f;
  lawn->SetLawnArea(cx - kLawnHalfX + kIn, cy - kLawnHalfY + kIn, cx + kLawnHalfX - kIn,
                    cy + kLawnHalfY - kIn);
  StartCurrentMinigame();
  lawn->hudEnabled = 1;
  g.summary.made = true;
  g.summary.bankLoaded = lawn->soundBankId >= 0 && BankManager().IsBankLoaded(lawn->soundBankId);
  g.summary.totalCells = lawn->totalCells;
  g.summary.minCells = lawn->minCells;
  // Parked, so it never waits for the collision store's areas.
  auto* mower = new CAutomobile(model, kCreatedByParked);
  if (!mower) {
    plat::Log("demo: the vehicle pool is full; the lawn row is skipped");
    return;
  }
  g.mower = CPools::GetVehicleHandle(mower);
  mower->SetPositionXYZ(cx, cy + kLawnHalfY - kMowerIn,
                        ground + mower->GetHeightAboveRoad() + 0.05f);
  mower->SetHeading(kPi);
  mower->SetFlag(kEfUsesCollision, true);
  mower->SetFlag(kEfCollidable, true);
  CWorld::Add(mower);
  g.last = mower->GetPosition();
}

void GetOn(CPed* player, CAutomobile* mower) {
  player->SetVehicle(mower, 0);
  mower->SetDriver(player);
  player->SetFlag(kEfUsesCollision, false);
  player->SetFlag(kEfCollidable, false);
  // The demo works the pedals itself.
  mower->SetStatus(1);
  mower->SetIsStatic(false);
  g.riding = true;
  TheCamera.SetDesiredController(kCameraSlotVehicle, 0, true, nullptr, 0);
}

void GetOff(CPed* player, CAutomobile* mower) {
  mower->RemoveDriver();
  player->SetVehicle(nullptr);
  const CVector side = mower->GetPosition() - 1.5f * mower->GetMatrix().right;
  player->SetFlag(kEfUsesCollision, true);
  player->SetFlag(kEfCollidable, true);
  player->Teleport(side.x, side.y, g.standZ);
  player->moveSpeed = CVector();
  g.riding = false;
  ReleaseDemoWalkStick();
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
}

void Note(const PLawnMowing* lawn) {
  if (!lawn) return;
  g.summary.mowedCells = lawn->mowedCells;
  g.summary.percent = lawn->Percent();
  g.summary.succeeded = lawn->success != 0;
}
}  // namespace

void StepDemoLawn() {
  const int64_t at = DemoRowFrame(StepDemoLawn);
  CPed* player = FindPlayerPed();
  if (at < 0 || !player) return;
  const auto f = static_cast<uint32_t>(at);
  ReleaseDemoWalkStick();
  if (!g.tried) MakeLawn(player);
  CAutomobile* mower = TheMower();
  if (!mower) return;
  if (!g.riding) {
    if (f >= kOnFrame) GetOn(player, mower);
    return;
  }
  const CVector& now = mower->GetPosition();
  const float dx = now.x - g.last.x, dy = now.y - g.last.y;
  g.summary.driven += std::sqrt(dx * dx + dy * dy);
  g.last = now;
  // The rider goes along, out of the mower's way.
  player->Teleport(now.x, now.y, now.z + 0.3f);
  const bool braking = f >= kBrakeFrom;
  mower->handbrake = 0;
  mower->gasPedal = braking ? 0.0f : kGas;
  mower->brakePedal = braking ? 1.0f : 0.0f;
  mower->SetSteerAngle(0.0f);
  Note(CurrentLawnMowing());
}

void EndDemoLawnRow() {
  if (!g.tried || g.ended || !IsDemoRowLastFrame(StepDemoLawn)) return;
  g.ended = true;
  Note(CurrentLawnMowing());
  CPed* player = FindPlayerPed();
  CAutomobile* mower = TheMower();
  if (player && mower && g.riding) GetOff(player, mower);
  if (player && g.summary.made) AreaTransitionManager::RequestTeleport(g.spot, g.heading, 0, false);
  if (Minigame* m = GetCurrentMinigame(); m && m->kind == kMinigameLawnMowing) {
    if (m->active) m->End();
    DestroyCurrentMinigame(false);
  }
  if (mower) RemoveAndDeleteVehicle(mower);
  g.mower = -1;
  RemoveDemoGroundSlab(g.slab);
}

void ResetDemoLawnState() { g = Lawn{}; }

DemoLawnSummary DemoLawnCounts() { return g.summary; }
