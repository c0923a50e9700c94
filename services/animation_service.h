#pragma once
// What the rest of the game asks of the animated models and motion (`anim/`).
// Its provider: anim/anim_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AnimationService {
 public:
  virtual ~AnimationService() = default;

  // The action trees' group-release track asks:
  // True while streaming has the group requested or is reading it.
  virtual bool AnimGroupStreaming(AM_Hierarchy* /*hierarchy*/, int32_t /*group*/) { return false; }
  // The action-tree conditions ask, of the ped's animation groups:
  // A group of the ped's hierarchy by name and whether it is resident; -1 without one.
  virtual int32_t FindAnimGroup(CPed*, const char* /*name*/, bool* /*resident*/) { return -1; }
  // Holds a resident group for the ped while one of its four slots is free.
  virtual void HoldAnimGroup(CPed*, int32_t /*group*/) {}
  // The group's stream item is loaded, requested or being read.
  virtual bool PedAnimGroupStreaming(CPed*, int32_t /*group*/) { return false; }
  // Requests the group, adds a reference and sets its release time.
  virtual void RequestAnimGroup(CPed*, int32_t /*group*/, int32_t /*releaseSeconds*/) {}

  // The ground and hit conditions ask: a joint of the ped's pose hierarchy in the world.
  virtual bool JointPosition(CPed*, int32_t /*joint*/, CVector* /*at*/) { return false; }

  // The weapon conditions ask: a socket's index in the ped's animated model (-1 when absent);
  // false while no one knows.
  virtual bool FindSocket(CPed*, HashID /*key*/, int32_t* /*index*/) { return false; }
  // The pose collision model and ped damage ask:
  // The bones of a ped's animated model (none while unanswered) and where one lies.
  virtual int32_t PedBoneCount(const CPed* /*ped*/) { return 0; }
  virtual void PedBonePosition(const CPed* /*ped*/, int32_t /*index*/, CVector& /*out*/) {}
};

namespace svc {
inline AnimationService& Animation() { return ServiceSlot<AnimationService>::Get(); }
}  // namespace svc
