#pragma once
// What the social exchange's steps ask of the peds they refer to.
#include <cstdint>

#include "peds/ped.h"
#include "peds/ped_services_state.h"
#include "app/core/frame_timer.h"
#include "world/entities/safe_ref.h"

namespace social {

inline uint32_t Now() { return CFrameTimer::m_gameTimeMs; }
// The live ped a reference holds, or none.
inline CPed* PedIn(const SafeEntityRef& ref) {
  CEntity* e = ref.Get();
  return e && e->IsPed() ? LivePed(e) : nullptr;
}
inline bool Refers(const SafeEntityRef& ref, const CPed* ped) {
  return ped && ref.Get() == const_cast<CPed*>(ped)->AsEntity();
}

}  // namespace social
