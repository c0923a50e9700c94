// A ped's body: the six fight spheres its model's attribute sets give.
#include "acttree/core/hash_id.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {
constexpr uint32_t kFirstPair = 24;
constexpr uint32_t kPairSize = 8;

const LaidOutButes* FightButesOf(const CPed* ped) {
  static const HashID typeKey = ComputeNameHash("FightCollisionButes");
  static const HashID fighting = ComputeNameHash("Fighting");
  const CBaseModelInfo* info =
      ped->modelIndex >= 0 ? CModelInfo::GetModelInfo(ped->modelIndex) : nullptr;
  if (info && info->nameKey != 0) {
    const HashID path[] = {fighting, info->nameKey};
    if (auto* set = dynamic_cast<const LaidOutButes*>(FindButes(HashIDPath(2, path), typeKey)))
      return set;
  }
  if (auto* set = dynamic_cast<const LaidOutButes*>(FindDefaultButes(typeKey))) return set;
  // Without an attribute tree the type's own values serve.
  static const butes::FightCollisionButes fallback;
  return &fallback;
}
}  // namespace

void CPed::ReadBodyParts() {
  const LaidOutButes* set = FightButesOf(this);
  for (uint32_t i = 0; i < 6; ++i) {
    bodyPartBones[i] = set->I32(kFirstPair + kPairSize * i);
    bodyPartRadii[i] = set->F32(kFirstPair + kPairSize * i + 4);
  }
}
