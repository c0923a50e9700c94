// The car's component frames (where a part is, posing it, swinging the doors, bonnet and boot)
// and its horn, sounded by the driver or by an AI car held up in traffic.
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "render/objects/rw_objects.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "vehicles/automobile.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {

constexpr uint32_t kOpenPartFlag = 0x800;
constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;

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

void CAutomobile::GetComponentPosition(int32_t component, CVector& out) const {
  if (!HasComponent(component)) return;
  out = RwTransformFrame::GetWorldTransform(components[component]).translation;
}

void CAutomobile::PoseComponents(int32_t component, float x, float y, float z) {
  if (!HasComponent(component)) return;
  RwTransformFrame* frame = components[component];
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
  RwTransformFrame::Rotate(frame, kAxes[d.axis < 3 ? d.axis : 0], d.angle * kDegreesPerRadian,
                           rwCOMBINEREPLACE);
  frame->transform.translation = kept;
  RwTransformFrame::MarkDirty(frame);
}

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
  if (lastHornTime == 0 || now - lastHornTime > 3000) {
    SoundHorn();
    lastHornTime = now;
  }
}
