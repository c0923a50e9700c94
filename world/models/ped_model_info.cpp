#include "world/models/ped_model_info.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "services/animation_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "world/models/model_info.h"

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
  for (int i = 0; i < kSocketCount; ++i)
    sockets[i] = svc::Animation().ModelSocketIndex(amModel, ComputeNameHash(kSocketNames[i]));
}

void CPedModelInfo::SetClump(RwClumpModel* c, bool) { CClumpModelInfo::SetClump(c, true); }

namespace {
void SetGroup(int32_t* group, const char* name) {
  if (!name || strcasecmp(name, "null") == 0) return;
  *group = svc::World().FindAnimGroup(name);
}
}  // namespace

void CPedModelInfo::SetAnimGroup1(const char* name) { SetGroup(&animGroup1, name); }
void CPedModelInfo::SetAnimGroup2(const char* name) { SetGroup(&animGroup2, name); }
void CPedModelInfo::SetAnimGroup3(const char* name) { SetGroup(&animGroup3, name); }

void CPedModelInfo::SetSeasonalSwap(int32_t modelIndex, const char* altName) {
  season = 0;
  swapModelIndex = modelIndex;
  altNameKey = 0;
  altTxdKey = 0;
  altDirEntry = -1;
  const CBaseModelInfo* model = CModelInfo::GetModelInfo(modelIndex);
  normalTxdSlot = altTxdSlot = model ? model->txdSlot : -1;
  if (!altName) return;
  altNameKey = ComputeNameHash(altName);
  char txdName[64];
  std::snprintf(txdName, sizeof txdName, "%s", altName);
  const size_t length = std::strlen(txdName);
  if (length > 0 && std::strchr("XFWS", txdName[length - 1])) txdName[length - 1] = '\0';
  altTxdKey = ComputeNameHash(txdName);
}

void CPedModelInfo::ResolveAltTxd() {
  if (!altTxdKey) return;
  svc::Render().TxdSlotAnyLanguage(altTxdKey, altTxdSlot);
}

int32_t CPedModelInfo::SwitchSeason(int32_t newSeason) {
  if (newSeason == season) return 0;
  season = newSeason;
  if (altDirEntry == -1 && altNameKey != 0) {
    altDirEntry = svc::World().FindExtraObjectEntry(altNameKey);
    if (altDirEntry < 0) return -1;
  }
  if (swapModelIndex < 1 || altDirEntry < 0) return 0;
  CBaseModelInfo* swapped = CModelInfo::GetModelInfo(swapModelIndex);
  if (!swapped) return 0;
  if (newSeason == 1) {
    if (altTxdSlot != -1) swapped->txdSlot = static_cast<int16_t>(altTxdSlot);
  } else if (newSeason == 0) {
    swapped->txdSlot = static_cast<int16_t>(normalTxdSlot);
  } else {
    return 0;
  }
  svc::World().SwapItemLocation(swapModelIndex, altDirEntry);
  return 0;
}

int16_t CPedModelInfo::GetUniqueModelStatus() const {
  if (uniqueStatus < 0) return uniqueStatus;
  switch (svc::World().CurrentArea()) {
    case 16:
    case 26:
    case 29:
    case 30:
    case 33:
    case 34:
    case 39:
    case 46:
      return 1;
    case 14:
      return sexFlag ? -1 : uniqueStatus;
    case 35:
      return sexFlag ? uniqueStatus : -1;
    default:
      return uniqueStatus;
  }
}
