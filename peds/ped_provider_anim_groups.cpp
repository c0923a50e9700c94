/*
 * Takes a ped's reference on an animation group, doing nothing for a null ped.
 */
#include "peds/ped.h"
#include "peds/ped_provider.h"

void PedProvider::HoldPedAnimGroup(CPed* ped, int32_t group) {
  if (ped) ped->AddAnimGroupRef(group);
}
