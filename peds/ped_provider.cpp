#include "peds/ped_provider.h"

#include "anim/am_ped_motion.h"
#include "peds/ped.h"

int32_t PedProvider::MotionStat(AM_PedMotion* m, int32_t index) {
  const CPed* p = m ? static_cast<const CPed*>(m->owner) : nullptr;
  return p ? p->GetStat(index) : 100;
}

void PedProvider::LatchFootstep(AM_PedMotion* m, bool left) {
  CPed* p = m ? static_cast<CPed*>(m->owner) : nullptr;
  if (!p) return;
  PedLocomotionEvents& f = p->trees ? p->trees->footsteps : p->actionTree.footsteps;
  if (left)
    f.LatchLeft(true);
  else
    f.LatchRight(true);
}
