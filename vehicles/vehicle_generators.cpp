/*
 * Runs a table of parking spots, each of which waits for its time, makes a vehicle and then
 * watches it. Update visits a quarter of the table per call, and Process either tries to generate
 * or checks the vehicle already made. A spot is occupied while it holds a pool handle and becomes
 * free when that vehicle is gone or the player takes it. The reference to the last vehicle
 * outlives the handle, so a replacement does not appear while the old one is near and in view.
 * Create has to run before there is anything to visit.
 */
#include "vehicles/vehicle_generators.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_vehicle.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "vehicles/ambient_vehicles.h"
#include "vehicles/automobile.h"
#include "vehicles/bike.h"
#include "vehicles/vehicle.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/streaming/streaming.h"

CVehicleGenerator CVehicleGeneratorList::s_generators[kVehicleGeneratorCapacity];
int32_t CVehicleGeneratorList::s_count = 0;
uint8_t CVehicleGeneratorList::s_phase = 0;
uint8_t CVehicleGeneratorList::s_forcedCounter = 0;
uint8_t CVehicleGeneratorList::s_bikesEnabled = 0;
int32_t CVehicleGeneratorList::s_fallbackModel = -1;

namespace {

constexpr uint8_t kStreamFlags = 12;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

CVector PlayerPosition() {
  float p[3] = {};
  FindPlayerCoors(p);
  return CVector(p[0], p[1], p[2]);
}

// Any fade state but 0 counts as dark, which makes waiting spots due at once and drops the camera
// test.
bool ScreenDark() { return svc::Camera().FadeState() != 0; }

}  // namespace

// Equal delays mean a fixed 4000 ms, whatever their value. Otherwise the random number is scaled
// over the range: with delays 1000 and 5000 the span is 3999, and a draw of 16384 adds 1999,
// giving now + 2999.
int32_t CVehicleGenerator::GetNextGenerationTime() const {
  const uint32_t now = Now();
  if (minDelay == maxDelay) return static_cast<int32_t>(now + 4000);
  const int64_t r = plat::CRand();
  const int64_t span = static_cast<int64_t>(maxDelay) - minDelay - 1;
  return static_cast<int32_t>(now + minDelay + static_cast<uint32_t>(r * span / 32767));
}

bool CVehicleGenerator::IsNearAndInView(const CVector& p) const {
  const CVector player = PlayerPosition();
  const float dx = p.x - player.x, dy = p.y - player.y;
  const float radius = svc::AI().PopulationCreationRadius();
  // The distance is horizontal only, so a spot far above or below the player still counts as near.
  if (dx * dx + dy * dy > radius * radius) return false;
  if (ScreenDark()) return true;
  CVector eye, dir;
  if (!svc::Camera().Position(eye) || !svc::Camera().CameraDirection(dir)) return false;
  CVector to = p - eye;
  const float l = to.Magnitude(), m = dir.Magnitude();
  if (l <= 0.0f || m <= 0.0f) return false;
  // Dividing by both lengths leaves the cosine of the angle to the view direction. Above -0.3
  // reaches to about 107 degrees, so places somewhat behind the camera still count as in view.
  return DotProduct(to, dir) / (l * m) > -0.3f;
}

// The range search uses the bounding sphere, then the heights decide, with a margin of 1 on both
// sides. For a spot at height 10 whose box starts at -0.5, a car at 5 with its top at 1 reaches 7,
// below 9.5, and does not block. A model without collision is never blocked.
bool CVehicleGenerator::IsSpawnBlocked() const {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  const CColModel* col = info ? info->colModel : nullptr;
  if (!col) return false;
  CEntity* found[8];
  int32_t n = 0;
  CWorld::FindEntitiesInRange(position, col->boundingSphere.radius, false, &n, 8, found,
                              kWorldListVehicles | kWorldListPeds);
  for (int32_t i = 0; i < std::min(n, 8); ++i) {
    const CColModel* other = found[i]->GetColModel();
    if (!other) continue;
    const float z = found[i]->GetPosition().z;
    if (z + other->boundingMax.z + 1.0f > position.z + col->boundingMin.z &&
        z + other->boundingMin.z - 1.0f < position.z + col->boundingMax.z)
      return true;
  }
  return false;
}

void CVehicleGenerator::Generate() {
  CStreaming::RequestModel(model, kStreamFlags);
  if (IsSpawnBlocked()) {
    // Moves the due time rather than restarting from now, so a spot long overdue may be tried
    // again on its next turn.
    nextGenerationTime += 4000;
    return;
  }
  int32_t m = model;
  if (!CStreaming::HasModelLoaded(m)) {
    const int32_t fallback = CVehicleGeneratorList::s_fallbackModel;
    // The fallback is used only during an area change. At other times the spot returns with its
    // due time unchanged and tries again on its next turn, the model having been requested above.
    if (AreaTransitionManager::IsTransitionInProgress() && fallback >= 0 &&
        CStreaming::HasModelLoaded(fallback))
      m = fallback;
    else
      return;
  }
  bool found = false;
  float z = CWorld::GetGroundHeightBelow(position.x, position.y, position.z, &found,
                                         kWorldListBuildings | kWorldListObjects);
  if (!found) z = position.z;
  const bool bike = CModelInfo::IsBikeModel(m);
  // Tests the model actually used, so a fallback that is a bike obeys the switch even at a car's
  // spot.
  if (bike && !CVehicleGeneratorList::s_bikesEnabled) return;
  CVehicle* v = bike ? static_cast<CVehicle*>(new CBike(m, kCreatedByParked))
                     : static_cast<CVehicle*>(new CAutomobile(m, kCreatedByParked));
  if (!v) return;
  v->flags1 &= static_cast<uint8_t>(~0x0A);
  v->SetIsStatic(false);
  // Degrees become radians and are wrapped to within pi of zero: 270 becomes 4.71, then -1.57.
  float h = heading * kPi / 180.0f;
  while (h > kPi) h -= 2.0f * kPi;
  while (h < -kPi) h += 2.0f * kPi;
  CMatrix M;
  M.SetIdentity();
  M.right = CVector(std::cos(h), std::sin(h), 0.0f);
  M.forward = CVector(-std::sin(h), std::cos(h), 0.0f);
  M.position = CVector(position.x, position.y, z);
  v->SetStatus(kStatusAbandoned);
  v->doorLockState = 1;
  SetEntitySafeReference(&v->owner, FindPlayerPed());
  if (bike && !bikeUpright) {
    M.up = M.right;
  } else {
    // At heading 0 this is (1, 0, 0.1) x (0, 1, 0) = (-0.1, 0, 1), an up axis leaning slightly to
    // the left.
    M.up = CrossProduct(M.right + CVector(0.0f, 0.0f, 0.1f), M.forward);
    v->SetStatus(kStatusAIRoads);
  }
  v->SetMatrix(M, true);
  CWorld::Add(v);
  // The arctangent gets the wrapped heading back from the forward axis, as -forward.x is its sine
  // and forward.y its cosine.
  v->PlaceAt(position.x, position.y, z, std::atan2(-M.forward.x, M.forward.y));
  SetEntitySafeReference(&lastVehicle, v);
  // The roll is a whole number from 0 to 99, so a lock value of 0 leaves the state at 1.
  if (plat::CRand() * 99 / 32767 < lockValue) v->doorLockState = 2;
  // Both colours must be given; a -1 in either leaves the vehicle the colours it was built with.
  if (primaryColour != -1 && secondaryColour != -1) {
    v->primaryColour = static_cast<uint8_t>(primaryColour);
    v->secondaryColour = static_cast<uint8_t>(secondaryColour);
  }
  v->SetAlpha(1);
  // From here the spot counts as occupied, and Process stops generating until the handle is
  // cleared.
  vehicle = CPools::GetVehicleHandle(v);
  if (remaining != kGeneratorUnlimited) --remaining;
  nextGenerationTime = GetNextGenerationTime();
}

void CVehicleGenerator::Process() {
  if (GetCurrentArea() != 0) return;
  if (vehicle == -1) {
    // The signed difference survives the wrap of the millisecond counter: a due time 5 before the
    // wrap and a clock at 5 after it give 10, which is due.
    const bool due = CVehicleGeneratorList::s_forcedCounter > 0 || ScreenDark() ||
                     static_cast<int32_t>(Now() - static_cast<uint32_t>(nextGenerationTime)) >= 0;
    if (!due || remaining == 0 || VehiclePoolCountFree() <= 0) return;
    if (lastVehicle && IsNearAndInView(lastVehicle->GetPosition())) return;
    if (!IsNearAndInView(position)) return;
    CAmbientVehicles* traffic = CAmbientVehicles::Get();
    if (!traffic || !traffic->WantsMoreVehiclesAt(PlayerPosition())) return;
    Generate();
    return;
  }
  CVehicle* v = CPools::GetVehicleByHandle(vehicle);
  if (!v) {
    vehicle = -1;
  } else if (v->GetStatus() == kStatusPlayer) {
    // The extra minute is added to the time set when the vehicle was made. A vehicle that merely
    // disappears adds nothing, so its spot may be due at once.
    nextGenerationTime += 60000;
    vehicle = -1;
  }
}

void CVehicleGeneratorList::Init() {
  for (CVehicleGenerator& g : s_generators) {
    // The reference is released through its helper before the assignment below overwrites the
    // pointer. Create does the same.
    SetEntitySafeReference(&g.lastVehicle, nullptr);
    g = CVehicleGenerator();
  }
  s_count = 0;
  s_phase = 0;
  s_forcedCounter = 0;
  s_bikesEnabled = 0;
}

void CVehicleGeneratorList::RequestFallbackModel() {
  if (s_fallbackModel >= 0) CStreaming::RequestModel(s_fallbackModel, kStreamFlags);
}

int32_t CVehicleGeneratorList::Create(const CVector& at, float heading, int32_t model,
                                      int16_t primary, int16_t secondary, bool locked,
                                      uint16_t minDelay, uint16_t maxDelay, bool bikeUpright) {
  // These two lines run before the capacity check, so even a refused call names the fallback and
  // turns bikes back on.
  s_fallbackModel = CModelInfo::GetModelIndexByName("crapbmx");
  s_bikesEnabled = 1;
  if (s_count >= kVehicleGeneratorCapacity || model < 0) return -1;
  CVehicleGenerator& g = s_generators[s_count];
  SetEntitySafeReference(&g.lastVehicle, nullptr);
  g = CVehicleGenerator();
  g.model = model;
  g.position = at;
  g.heading = heading;
  g.primaryColour = primary;
  g.secondaryColour = secondary;
  g.lockValue = locked ? 1 : 0;
  g.minDelay = minDelay;
  g.maxDelay = maxDelay;
  g.bikeUpright = bikeUpright ? 1 : 0;
  g.remaining = kGeneratorUnlimited;
  // Must follow the two delays, which it reads.
  g.nextGenerationTime = g.GetNextGenerationTime();
  return s_count++;
}

void CVehicleGeneratorList::Update() {
  if (CCutsceneMgr::s_dataLoaded) return;
  s_phase = static_cast<uint8_t>((s_phase + 1) % 4);
  // With 10 spots, phase 1 visits 1, 5 and 9. Four updates cover the table, so a forced counter of
  // 4 reaches each spot once. While cutscene data is loaded, both the phase and the counter stand
  // still.
  for (int32_t i = s_phase; i < s_count; i += 4) s_generators[i].Process();
  if (s_forcedCounter > 0) --s_forcedCounter;
}

// FNV-1a steps, a byte at a time from the lowest, so the result does not depend on the machine's
// byte order. The caller's starting value lets this be chained with other hashes.
uint64_t CVehicleGeneratorList::HashState(uint64_t h) {
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  mix(static_cast<uint32_t>(s_count));
  mix(s_phase);
  for (int32_t i = 0; i < s_count; ++i) {
    mix(static_cast<uint32_t>(s_generators[i].vehicle));
    mix(static_cast<uint32_t>(s_generators[i].nextGenerationTime));
    mix(s_generators[i].remaining);
  }
  return h;
}
