// The animation groups the action trees, the social reactions and the scripts
// ask for by ped.
#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/anim_provider.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {
// Follows ped, entity, animated model and description to the hierarchy; a missing link gives null,
// which each caller here takes as no package.
AM_Hierarchy* PedPackage(CPed* ped) {
  CEntity* e = ped ? svc::Peds().PedEntity(ped) : nullptr;
  const AM_RenObj* m = e ? e->animModel : nullptr;
  return m && m->model ? m->model->hierarchy : nullptr;
}

// The load state of the group's streaming item; NOTLOADED for a group streaming does not know.
uint8_t GroupStreamState(const AM_Hierarchy* package, int32_t group) {
  // Valid indices run from 0 to groupCount - 1, and the test precedes the stream id lookup, so a
  // bad pair never reaches streaming from here.
  if (!package || group < 0 || static_cast<uint32_t>(group) >= package->groupCount)
    return STREAMSTATE_NOTLOADED;
  const CStreamingInfo* info =
      CStreaming::GetInfo(CStreaming::GetAnimGroupStreamId(package, group));
  return info ? info->loadState : static_cast<uint8_t>(STREAMSTATE_NOTLOADED);
}

// Covers the states between request and completion; LOADED is left out, and PedAnimGroupStreaming
// adds it itself.
bool RequestedOrReading(uint8_t state) {
  return state == STREAMSTATE_REQUESTED || state == STREAMSTATE_READING ||
         state == STREAMSTATE_FINISHING;
}
}  // namespace

bool AnimationProvider::AnimGroupStreaming(AM_Hierarchy* hierarchy, int32_t group) {
  return RequestedOrReading(GroupStreamState(hierarchy, group));
}

int32_t AnimationProvider::FindAnimGroup(CPed* ped, const char* name, bool* resident) {
  // Cleared first, so the early return of -1 also leaves a defined answer; a group found but not
  // resident gives its index with false.
  if (resident) *resident = false;
  AM_Hierarchy* package = name ? PedPackage(ped) : nullptr;
  int32_t index = -1;
  const AM_AnimGroup* g = package ? package->FindAnimGroup(name, &index) : nullptr;
  if (!g) return -1;
  if (resident) *resident = (g->flags & kGroupResident) != 0;
  return index;
}

void AnimationProvider::HoldAnimGroup(CPed* ped, int32_t group) {
  if (ped && group >= 0) svc::Peds().HoldPedAnimGroup(ped, group);
}

bool AnimationProvider::PedAnimGroupStreaming(CPed* ped, int32_t group) {
  const uint8_t state = GroupStreamState(PedPackage(ped), group);
  return state == STREAMSTATE_LOADED || RequestedOrReading(state);
}

void AnimationProvider::RequestAnimGroup(CPed* ped, int32_t group, int32_t releaseSeconds) {
  AM_Hierarchy* package = PedPackage(ped);
  if (!package || group < 0 || static_cast<uint32_t>(group) >= package->groupCount) return;
  const int32_t id = CStreaming::GetAnimGroupStreamId(package, group);
  // A group without a streaming record is left before the request, so it gains neither a reference
  // nor a release time.
  if (!CStreaming::GetInfo(id)) return;
  CStreaming::RequestModel(id, 0);
  AM_Manager::AddAnimGroupRef(package, group);
  package->SetGroupReleaseTime(static_cast<uint32_t>(group), releaseSeconds);
}

// Takes a group number that streaming maps to a package and its local index, unlike the package
// index RequestAnimGroup takes; an unmapped number does nothing.
void AnimationProvider::ReleaseAnimGroup(int32_t group) {
  int32_t local = -1;
  AM_Hierarchy* package = CStreaming::GetAnimGroupPackage(group, &local);
  if (package) AM_Manager::ReleaseAnimGroup(package, local);
}
