#pragma once
// The steps a sector-list walk takes at every node, inline for the walks the
// ped pass makes several times a ped each frame: the same checks as
// GetNextPtrNode, GetPtrNodeEntity and StampEntity, whose out-of-line forms
// answer (and log) the bad cases.
#include <cstddef>
#include <cstdint>

#include "app/core/pool.h"
#include "world/entities/entity.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/pool_layout.h"

namespace pools_detail {
// The pool table (CPools::GetPool) and the pool of each EntityRef kind.
extern CPool* g_pools[kPoolCount];
inline constexpr PoolId kPoolOfKind[kPoolKindCount] = {
    PoolId::Ped,   PoolId::Vehicle,  PoolId::Object,   PoolId::Projectile, PoolId::CutScene,
    PoolId::Dummy, PoolId::PropAnim, PoolId::Building, PoolId::Treadable,  PoolId::Accessory,
};
}  // namespace pools_detail

namespace sectors_detail {
extern uint16_t g_queryStamp;
}  // namespace sectors_detail

inline PtrNode* WalkNextPtrNode(const PtrNode* node) {
  const uint32_t index = node->NextIndex();
  if (index == PtrNode::kEndIndex) return nullptr;
  const CPool* pool = pools_detail::g_pools[static_cast<int32_t>(PoolId::PtrNode)];
  if (pool && index < static_cast<uint32_t>(pool->GetCapacity())) return PtrNodeBase + index;
  return GetNextPtrNode(node);
}

inline CEntity* WalkPtrNodeEntity(const PtrNode* node) {
  const int32_t kind = node->Kind();
  const CPool* pool =
      kind < kPoolKindCount
          ? pools_detail::g_pools[static_cast<int32_t>(pools_detail::kPoolOfKind[kind])]
          : nullptr;
  const int32_t slot = node->Slot();
  if (pool && slot < pool->GetCapacity() && !pool->IsFreeSlot(slot))
    return reinterpret_cast<CEntity*>(pool->GetStorage() +
                                      static_cast<size_t>(slot) *
                                          static_cast<size_t>(pool->GetObjectSize()));
  return GetPtrNodeEntity(node);
}

inline bool WalkStampEntity(CEntity* entity) {
  if (entity->scanStamp == sectors_detail::g_queryStamp) return false;
  entity->scanStamp = sectors_detail::g_queryStamp;
  return true;
}
