/*
 * Copies six bone and radius pairs into a ped's body part arrays, index for index, ignoring a null
 * ped.
 */
#include "peds/ped_collision.h"

#include "peds/ped.h"
#include "peds/ped_services_state.h"
#include "world/collision/col_model.h"
#include "world/models/model_indices.h"

void SetPedBodyParts(CPed* ped, const PedBodySpheres& butes) {
  if (!ped) return;
  for (int32_t i = 0; i < 6; ++i) {
    ped->bodyPartBones[i] = butes.pairs[i].bone;
    ped->bodyPartRadii[i] = butes.pairs[i].radius;
  }
}
