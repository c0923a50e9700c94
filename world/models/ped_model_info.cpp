#include "world/models/ped_model_info.h"

#include "world/models/model_hooks.h"


namespace {
const char* const kSocketNames[CPedModelInfo::kSocketCount] = {"RightHand", "LeftHand", "RightFoot",
                                                               "LeftFoot",  "Pelvis",   "dummy"};
}  // namespace

void CPedModelInfo::SetNameFrom(const char* name, bool cutscene) {
  for (int32_t& socket : sockets) socket = -1;
  if (!cutscene) CClumpModelInfo::SetName(name);
  if (!name) {
    if (cutscene) DropDescription();
    return;
  }
  if (!LoadDescription(cutscene ? "Cuts\\Models\\" : "models\\peds\\", name)) return;
  const auto find = GetModelHooks().findModelSocket;
  if (!find) return;
  for (int i = 0; i < kSocketCount; ++i) sockets[i] = find(amModel, ComputeNameHash(kSocketNames[i]));
}

void CPedModelInfo::SetClump(RwClumpModel* c, bool) { CClumpModelInfo::SetClump(c, true); }

int32_t CPedModelInfo::SwitchSeason(int32_t newSeason) {
  if (newSeason == season) return 0;
  // The swap of model file and dictionary needs the streaming directory;
  // until it is wired the season is only kept.
  season = newSeason;
  return 0;
}
