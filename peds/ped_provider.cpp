#include "peds/ped_provider.h"

#include "peds/ped.h"
#include "world/collision/builtin_col_models.h"

void PedProvider::PosePlacement(const CPed* ped, CVector& position, float& heading) {
  position = ped->GetPosition();
  heading = ped->facts.Heading;
}
bool PedProvider::FightButes(const CPed* ped, FightCollisionButes& out) {
  for (int32_t i = 0; i < 6; ++i) out.pairs[i] = {ped->bodyPartBones[i], ped->bodyPartRadii[i]};
  return true;
}
