/*
 * Keeps the one template atomic of a static model and hands out instances of it. SetAtomic and
 * DeleteRwObject pair the template with one reference on its dictionary slot, so txdSlot must not
 * change while an atomic is held. CreateInstance gives the template itself or a clone on its own
 * frame, and time models add showing hours with fallback defaults.
 */
#include "world/models/simple_model_info.h"

#include "services/gameplay_service.h"
#include "platform/log.h"
#include "services/camera_service.h"
#include "render/objects/txd_store.h"
#include "render/objects/rw_objects.h"

namespace {
constexpr int32_t kDefaultTimeOn = 7;
constexpr int32_t kDefaultTimeOff[4] = {20, 20, 19, 21};
}  // namespace

// A copy of the atomic on a copy of its frame, which the copy owns.
RwMeshInstance* CloneOnOwnFrame(const RwMeshInstance* atomic) {
  RwMeshInstance* copy = RwMeshInstance::Clone(atomic);
  if (!copy || !atomic->frame) return copy;
  RwTransformFrame* frame = RwTransformFrame::Create();
  const RwTransformFrame* from = atomic->frame;
  // Parent and child links are not copied, so the new frame stands alone outside the template's
  // hierarchy.
  frame->name = from->name;
  frame->nameKey = from->nameKey;
  frame->hierarchyId = from->hierarchyId;
  frame->flags = from->flags;
  frame->transform = from->transform;
  RwBaseObject::AttachToFrame(copy, frame);
  copy->ownsFrame = 1;
  return copy;
}

void CSimpleModelInfo::DeleteRwObject() {
  if (!atomic) return;
  RwMeshInstance::Destroy(atomic);
  atomic = nullptr;
  if (txdSlot != -1) CTxdStore::ReleaseSlotRef(txdSlot);
}

RwBaseObject* CSimpleModelInfo::CreateInstance() {
  if (!atomic) return nullptr;
  if (flags & kModelFlagSharedInstance) return atomic;
  return CloneOnOwnFrame(atomic);
}

RwBaseObject* CSimpleModelInfo::GetRwObject() { return atomic; }

void CSimpleModelInfo::SetAtomic(RwMeshInstance* a) {
  // Setting the same atomic again must neither destroy it nor take a second slot reference.
  if (a == atomic) return;
  if (atomic) {
    // A second load must not leak the first template or its dictionary reference.
    plat::Log("model %08x: SetAtomic over a loaded atomic; the old one is destroyed", nameKey);
    DeleteRwObject();
  }
  atomic = a;
  if (atomic && txdSlot != -1) CTxdStore::AddSlotRef(txdSlot);
}

RwMeshInstance* CSimpleModelInfo::GetAtomicForDistance(float distance) const {
  // Strictly less: with lodDistance 100 and a multiplier of 1.5 the atomic is returned at 149 and
  // null at 150.
  return GetLodDistance() > distance ? atomic : nullptr;
}

float CSimpleModelInfo::GetLodDistance() const {
  return lodDistance * svc::Camera().LodDistanceMultiplier();
}

int32_t CTimeModelInfo::GetTimeOn() const { return timeOn == -1 ? kDefaultTimeOn : timeOn; }

int32_t CTimeModelInfo::GetTimeOff() const {
  if (timeOff != -1) return timeOff;
  const int32_t season = svc::Gameplay().Season();
  if (season < 0 || season > 3) {
    plat::Log("CTimeModelInfo: season %d out of range; season 0's hours used", season);
    return kDefaultTimeOff[0];
  }
  return kDefaultTimeOff[season];
}
