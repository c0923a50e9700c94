// What the prop-anims ask of their animated model when they take damage.
#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "world/entities/prop_anim.h"
#include "world/models/panim_model_info.h"

bool AnimationProvider::PropModelHasTrack(const CPropAnim* prop) {
  const AM_RenObj* m = prop ? prop->animModel : nullptr;
  if (!m || !(m->flags & kRenObjRegistered)) return false;
  for (int32_t i = 0; i < kRenObjChannels; ++i)
    if (m->GetAnimTrack(i)) return true;
  return false;
}

void AnimationProvider::PlayPropDamageAnimation(CPropAnim* prop, int32_t stage) {
  if (!PropModelHasTrack(prop)) return;
  const auto* info = dynamic_cast<const CPAnimModelInfo*>(prop->GetModelInfo());
  const uint8_t index = info ? info->GetDamageAnim(stage) : 0xFF;
  // 0xFF: the package has no animation of that stage's name.
  if (index == 0xFF) return;
  // Played once on the prop's track, from its start.
  AM_Manager::PlayAnim(prop->animModel, index, nullptr, 0, 1.0f, -1.0f);
}
