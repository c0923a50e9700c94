// The animation groups a ped keeps loaded: four counted slots that release
// their reference once their delay runs out. A slot holds a group of the package of the ped's own
// model.
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "peds/ped.h"

namespace {
constexpr float kSecondsPerStep = 0.02f;

AM_Hierarchy* PackageOf(const CPed* ped) {
  const AM_RenObj* m = ped->animModel;
  return m && m->model ? m->model->hierarchy : nullptr;
}
}  // namespace

void CPed::AddGroupReference(int32_t group) {
  if (AM_Hierarchy* package = PackageOf(this)) AM_Manager::AddAnimGroupRef(package, group);
}

void CPed::DropGroupReference(int32_t group) {
  if (AM_Hierarchy* package = PackageOf(this)) AM_Manager::ReleaseAnimGroup(package, group);
}

int32_t CPed::AddAnimGroupRef(int32_t group) {
  for (int32_t i = 0; i < kPedAnimGroupSlots; ++i)
    if (animGroupSlots[i].id == group) return i;
  for (int32_t i = 0; i < kPedAnimGroupSlots; ++i) {
    PedAnimGroupSlot& s = animGroupSlots[i];
    if (s.id >= 0) continue;
    s.id = group;
    s.delay = kPedAnimGroupReleaseDelay;
    AddGroupReference(group);
    return i;
  }
  return -1;
}

void CPed::ReleaseAnimGroupRef(int32_t group) {
  if (group < 0) return;
  for (PedAnimGroupSlot& s : animGroupSlots)
    if (s.id == group) {
      DropGroupReference(group);
      s = PedAnimGroupSlot{};
    }
}

void CPed::ReleaseAllAnimGroups() {
  for (PedAnimGroupSlot& s : animGroupSlots)
    if (s.id >= 0) {
      DropGroupReference(s.id);
      s = PedAnimGroupSlot{};
    }
}

void CPed::AgeAnimGroups(float step) {
  for (PedAnimGroupSlot& s : animGroupSlots) {
    if (s.id < 0 || s.delay == 0.0f) continue;
    s.delay -= kSecondsPerStep * step;
    if (s.delay <= 0.0f) {
      DropGroupReference(s.id);
      s = PedAnimGroupSlot{};
    }
  }
}
