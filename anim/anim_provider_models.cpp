// What the streamed-model conversion asks of a model's animated-model description.
#include "anim/am_model.h"
#include "anim/anim_provider.h"
#include "world/models/clump_model_info.h"
#include "world/models/model_info.h"

const char* AnimationProvider::ModelDescriptionPath(int32_t model) {
  auto* info = dynamic_cast<CClumpModelInfo*>(CModelInfo::GetModelInfo(model));
  const AM_Model* description = info ? info->amModel : nullptr;
  // The description keeps the name it was loaded by: its folder picks the model's root.
  return description && description->name[0] ? description->name : nullptr;
}
