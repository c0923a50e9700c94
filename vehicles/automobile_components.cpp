// The car's component frames (where a part is, posing it, swinging the doors, bonnet and boot),
// its drawing, and its horn, sounded by the driver or by an AI car held up in traffic.
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "render/objects/rw_objects.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/story_service.h"
#include "vehicles/automobile.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {

// Poses the car's parts by rewriting the transforms of the frames in components[], and builds
// collision spheres from where the wheel frames sit. PreRender readies a draw: it lays contact
// points for AI road cars, runs effects and lights, then turns the wheels, so the contacts must be
// written before UpdateWheelSpin reads them. Render draws the car, swapping in a leaned matrix for
// the fairground type and putting the real one back. UpdateAutoHorn decides when to honk and
// leaves the sound to SoundHorn.
constexpr uint32_t kOpenPartFlag = 0x800;
constexpr int32_t kTypeMower = 6;
constexpr int32_t kTypeGoKart = 7;
constexpr int32_t kTypeFairground = 10;
// A wrecked fairground car blinks from 2.5 s to 5 s after the wreck, 128 ms on and off.
constexpr uint32_t kBlinkFromMs = 2500;
constexpr uint32_t kBlinkToMs = 5000;
constexpr uint32_t kBlinkBit = 0x80;
constexpr float kFairgroundLeanPerSteer = -0.5f;
constexpr float kFairgroundRaise = 0.2f;
// Below these a car with no pedal is at rest and its wheels do not turn.
constexpr float kRestSpeed = 0.005f;
constexpr float kRestBrake = 0.01f;
constexpr float kRestClimb = 0.02001f;
constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;
// One km/h in units a time step.
constexpr float kKmhPerStep = 0.0055556f;

RwTransformFrame* SetOpenPartFlag(RwTransformFrame* frame, void* data);

RwBaseObject* SetOnAtomic(RwBaseObject* object, void* data) {
  if (object && object->type == RwObjectType::Atomic) {
    auto* atomic = static_cast<RwMeshInstance*>(object);
    if (*static_cast<bool*>(data)) {
      atomic->flags |= kOpenPartFlag;
    } else {
      atomic->flags &= ~kOpenPartFlag;
    }
  }
  return object;
}

// Every mesh of the part, its child frames' too.
RwTransformFrame* SetOpenPartFlag(RwTransformFrame* frame, void* data) {
  RwTransformFrame::ForEachObject(frame, SetOnAtomic, data);
  RwTransformFrame::ForEachChild(frame, SetOpenPartFlag, data);
  return frame;
}

void MarkOpen(RwTransformFrame* frame, bool open) { SetOpenPartFlag(frame, &open); }

const CVector kAxes[3] = {CVector(1.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f),
                          CVector(0.0f, 0.0f, 1.0f)};

}  // namespace

// Leaves out untouched when the car lacks the part, so a caller can fill in a fallback first, as
// ApplyPieceDamage does with the car's own position.
void CAutomobile::GetComponentPosition(int32_t component, CVector& out) const {
  if (!HasComponent(component)) return;
  out = RwTransformFrame::GetWorldTransform(components[component]).translation;
}

// Angles are in degrees. The x turn replaces the old rotation, then y and z follow in that order,
// so repeated calls set a pose and do not add up.
void CAutomobile::PoseComponents(int32_t component, float x, float y, float z) {
  if (!HasComponent(component)) return;
  RwTransformFrame* frame = components[component];
  // Replacing the matrix also wipes the part's offset from its parent, so it is saved here and put
  // back after the turns.
  const CVector kept = frame->transform.translation;
  RwTransformFrame::Rotate(frame, kAxes[0], x, rwCOMBINEREPLACE);
  RwTransformFrame::Rotate(frame, kAxes[1], y, rwCOMBINEPOSTCONCAT);
  RwTransformFrame::Rotate(frame, kAxes[2], z, rwCOMBINEPOSTCONCAT);
  frame->transform.translation = kept;
  RwTransformFrame::MarkDirty(frame);
}

void CAutomobile::OpenDoor(int32_t component, int32_t door, float ratio) {
  if (!HasComponent(component) || door < 0 || door >= 6) return;
  RwTransformFrame* frame = components[component];
  CarDoorState& d = doors[door];
  // Read before SetOpenRatio moves the door, because the sounds and the open flag depend on the
  // change, not on the new angle alone.
  const bool wasClosed = d.IsClosed();
  if (wasClosed) MarkOpen(frame, false);
  d.SetOpenRatio(ratio);
  if (wasClosed && d.angle != d.GetClosedAngle()) {
    MarkOpen(frame, true);
    svc::Audio().PlaySoundAt("Car_DoorOpen", GetPosition());
  } else if (!wasClosed && ratio == 0.0f) {
    if (damage.GetDoorState(door) == 2) damage.SetDoorState(door, 0);
    svc::Audio().PlaySoundAt("Car_DoorClose", GetPosition());
  }
  const CVector kept = frame->transform.translation;
  // The angle is kept in radians and Rotate takes degrees: 0.5 becomes about 28.6. An axis number
  // of 3 or more falls back to x.
  RwTransformFrame::Rotate(frame, kAxes[d.axis < 3 ? d.axis : 0], d.angle * kDegreesPerRadian,
                           rwCOMBINEREPLACE);
  frame->transform.translation = kept;
  RwTransformFrame::MarkDirty(frame);
}

// Spheres 0 to 3 sit at the wheels, 4 to 7 at the midpoints of front, left, right and rear. With w
// 0.7 and left wheels at (-0.8, 1.3, 0) and (-0.8, -1.3, 0), the left body sphere lands at (-0.48,
// 0, 0.84) with radius 0.525.
void CAutomobile::ComputePoseSpheres(const CVector& lf, const CVector& lb, const CVector& rf,
                                     const CVector& rb, float w, CColSphere out[8]) {
  const CVector wheels[4] = {lf, lb, rf, rb};
  for (int32_t i = 0; i < 4; ++i)
    out[i].Set(w / 2.0f, wheels[i] + CVector(0.0f, 0.0f, 0.35f), 38, 0);
  const CVector body[4] = {0.5f * (lf + rf), 0.5f * (lf + lb), 0.5f * (rf + rb), 0.5f * (lb + rb)};
  for (int32_t i = 0; i < 4; ++i) {
    CVector c = body[i];
    c.z += 0.7f * w + 0.35f;
    c.x *= 0.6f;
    out[4 + i].Set(0.75f * w, c, 38, 0);
  }
}

// The spheres go into the model GetColModel returns; out gets only its bounds, copied and not
// recomputed from the new spheres. The result is true even when nothing was built.
bool CAutomobile::BuildPoseCollision(CColModel* out) {
  CColModel* col = GetColModel();
  const CBaseModelInfo* base = GetModelInfo();
  const auto* info = base && base->kind == kModelInfoVehicle
                         ? static_cast<const CVehicleModelInfo*>(base)
                         : nullptr;
  if (col && col->data) {
    auto local = [&](int32_t id) {
      return components[id] ? components[id]->transform.translation : CVector();
    };
    void* block = MemAllocate(8 * sizeof(CColSphere));
    // The old array is freed only once the new one exists, so a failed allocation leaves the
    // former spheres in place.
    if (block) {
      auto* spheres = static_cast<CColSphere*>(block);
      for (int32_t i = 0; i < 8; ++i) new (&spheres[i]) CColSphere();
      ComputePoseSpheres(local(kCarWheelLF), local(kCarWheelLB), local(kCarWheelRF),
                         local(kCarWheelRB), info ? info->wheelScale : 0.0f, spheres);
      MemFree(col->data->spheres);
      col->data->spheres = spheres;
      col->data->numSpheres = 8;
    }
  }
  if (out && col) {
    out->boundingSphere = col->boundingSphere;
    out->boundingMin = col->boundingMin;
    out->boundingMax = col->boundingMax;
  }
  return true;
}

// The models' horns; any other model has none.
const char* CAutomobile::HornSound(HashID model) {
  struct Horn {
    const char* model;
    const char* sound;
  };
  static const Horn kHorns[] = {
      {"Dlvtruck", "C_Horn"}, {"domestic", "C_Horn"},    {"cargreen", "C_Horn"},
      {"Foreign", "P_Horn"},  {"taxicab", "P_Horn"},     {"70wagon", "F_Horn"},
      {"Truck", "F_Horn"},    {"bikecop", "PoliceHorn"}, {"policecar", "PoliceHorn"},
  };
  if (model == 0) return nullptr;
  for (const Horn& h : kHorns)
    if (ComputeNameHash(h.model) == model) return h.sound;
  return nullptr;
}

void CAutomobile::SoundHorn() {
  if (sirenOn || hornCounter != 0) return;
  // Sounding the horn sets the wait to 1, so the next call that gets this far only counts it down
  // and the one after can sound again.
  if (hornWait > 0) {
    --hornWait;
    return;
  }
  hornWait = 1;
  hornCounter = 0;
  const CBaseModelInfo* info = GetModelInfo();
  const char* sound = HornSound(info ? info->nameKey : 0);
  if (sound) svc::Audio().PlaySoundAt(sound, GetPosition());
}

void CAutomobile::UpdateAutoHorn() {
  if (!(autopilot.flags & (kAutopilotSlowedByVehicle | kAutopilotSlowedByPed))) return;
  if (svc::AI().VehicleOnMarkedRoadLink(GetStatus(), autopilot.currentNode, autopilot.nextNode,
                                        autopilot.prevNode))
    return;
  if (moveSpeed.Magnitude2D() >= 0.1f) return;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // Zero means no horn has been tried yet. The time is stored even if SoundHorn stayed silent, so
  // a refused try also waits out the three seconds.
  if (lastHornTime == 0 || now - lastHornTime > 3000) {
    SoundHorn();
    lastHornTime = now;
  }
}

void CAutomobile::Render() {
  const int32_t type = GetVehicleType();
  if ((type == kTypeGoKart || type == kTypeMower) && !GetDriver() &&
      GetStatus() != kStatusHeldByAction && svc::Story().CutsceneRunning())
    return;
  const bool fairground = type == kTypeFairground;
  if (fairground && wreckTime) {
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    const uint32_t since = now - wreckTime;
    // The blink follows the game clock, not the time since the wreck: wrecked at 10000, the car is
    // drawn at 12800 (bit clear) and skipped at 12928 (bit set).
    if (now >= wreckTime && since > kBlinkFromMs && since < kBlinkToMs && (now & kBlinkBit)) return;
  }
  if (CVehicleModelInfo* info = VehicleModelOf(modelIndex))
    info->SetVehicleColour(primaryColour, secondaryColour, rwObject);
  if (!fairground || !HasMatrix()) {
    CEntity::Render();
    return;
  }
  // Turned about its own forward axis and raised, for this draw only.
  const CMatrix own = GetMatrix();
  const float a = kFairgroundLeanPerSteer * steerAngle;
  const float c = std::cos(a), s = std::sin(a);
  CMatrix leaned = own;
  // Right and up turn together in their own plane, so they stay at right angles and forward is
  // unchanged. A steer of 0.4, to the left, gives a = -0.2: up becomes 0.98 up - 0.20 right,
  // tipping the roof into the turn.
  leaned.right = own.right * c - own.up * s;
  leaned.up = own.right * s + own.up * c;
  leaned.position = own.position + CVector(0.0f, 0.0f, kFairgroundRaise);
  SetMatrix(leaned, true);
  SyncRwFrame();
  CEntity::Render();
  // Matrix and render frame are both put back, or the lean and raise would build up from draw to
  // draw and reach the car's movement.
  SetMatrix(own, true);
  SyncRwFrame();
}

void CAutomobile::PreRender() {
  const float kmh = HasMatrix() ? DotProduct(moveSpeed, GetMatrix().forward) / kKmhPerStep : 0.0f;
  if (GetStatus() == kStatusAIRoads) ShowRoadWheelContacts();
  UpdateWheelEffects();
  const int32_t type = GetVehicleType();
  if (type == kTypeFairground && IsVisibleInCamera()) UpdateJetEffects();
  if (const CPed* driver = GetDriver(); driver && driver->IsPlayer()) UpdateSurfaceRumble();
  UpdateExhaust(kmh);
  CVector camera;
  const bool haveCamera = svc::Camera().CameraPosition(camera);
  // Karts and mowers carry no lamps.
  if (type != kTypeGoKart && type != kTypeMower) {
    UpdateLights(haveCamera ? &camera : nullptr);
    UpdateSirenLights();
  }
  AddSunGlints(haveCamera ? &camera : nullptr);
  UpdateWheelSpin();
  UpdateWheelPoses();
}

// Takes x and y from the wheel's frame and z from wheelHeight, then moves the point into the
// world. A wheel without a frame keeps its old contact.
void CAutomobile::ShowRoadWheelContacts() {
  if (!HasMatrix()) return;
  struct Pair {
    int32_t frame, wheel;
  };
  static constexpr Pair kPairs[] = {
      {kCarWheelRB, 3}, {kCarWheelLB, 1}, {kCarWheelRF, 2}, {kCarWheelLF, 0}};
  for (const Pair& p : kPairs) {
    const RwTransformFrame* f = components[p.frame];
    if (!f) continue;
    CVector local = f->transform.translation;
    local.z = 1.5f * wheelHeight[p.wheel];
    wheelContact[p.wheel].point = TransformPoint(GetMatrix(), local);
    wheelContact[p.wheel].surfaceB = 0;
  }
}

// Rolls each grounded wheel by the speed at its own contact point, so in a bend the outer wheels
// turn faster than the inner ones.
void CAutomobile::UpdateWheelSpin() {
  const CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  const float size = info ? info->wheelScale : 0.0f;
  if (!handling || !HasMatrix() || size <= 0.0f) return;
  const CMatrix& m = GetMatrix();
  const CVector front =
      TransformDirection(m, CVector(-std::sin(steerAngle), std::cos(steerAngle), 0.0f));
  const float dt = CFrameTimer::m_timeStep;
  // A value below 1 means the wheel touches the ground, as in ProcessSlide; one wheel in the air
  // is enough to rule out rest.
  bool compressed = true;
  for (float c : previousCompression) compressed = compressed && c < 1.0f;
  // The vertical limit is wider by one step of gravity, so that pull alone does not make a parked
  // car count as moving.
  const bool atRest = (gasPedal == 0.0f || throttleScale == 0.0f) &&
                      handling->brakingDeceleration * brakePedal * dt <= kRestBrake &&
                      std::fabs(moveSpeed.x) < kRestSpeed && std::fabs(moveSpeed.y) < kRestSpeed &&
                      std::fabs(moveSpeed.z) < GetGravity() * dt + kRestClimb && compressed;
  for (int32_t i = 0; i < 4; ++i) {
    if (groundTimer[i] <= 0.0f) continue;
    const CVector r = wheelContact[i].point - m.position;
    // The contact point moves with the car plus what its turning adds at that distance from the
    // centre. At rest this is zeroed, so small leftover speeds do not creep the wheels.
    const CVector v = atRest ? CVector() : CrossProduct(turnSpeed, r) + moveSpeed;
    const bool steered = i == 0 || i == 2;
    const float spin =
        StepScaledContactSpeed(tyreState[i], steered ? front : m.forward, v, size / 2.0f);
    wheelSpin[i] = spin;
    wheelRotation[i] += spin;
  }
}
