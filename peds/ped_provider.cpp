#include "peds/ped_provider.h"

#include "peds/ped_services_state.h"
#include "platform/call_record.h"

bool PedProvider::PlayerExists() { return g_pedServices.player.has_value(); }

void PedProvider::ClearPlayerActionRequests() {
  plat::RecordCall("PedActionTree::ClearActionRequests");
}

void PedProvider::SetPlayerActionRequest(int, int kind, bool) {
  plat::RecordCall(kind == 2 ? "PedActionTree::SetActionRequest:held"
                             : "PedActionTree::SetActionRequest:released");
}

#include "peds/player_ped.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "peds/ped_services.h"

int32_t PedProvider::PedModelIndex(const CPed* ped) { return ped ? ped->modelIndex : -1; }

bool PedProvider::IsFemale(const CPed* ped) {
  const CBaseModelInfo* info = ped ? CModelInfo::GetModelInfo(ped->modelIndex) : nullptr;
  return info && info->kind == kModelInfoPed &&
         static_cast<const CPedModelInfo*>(info)->sexFlag == 1;
}

// Neutral until the peds keep attitude sets.
int32_t PedProvider::AttitudeTowards(const CPed*, int32_t) { return 2; }

bool PedProvider::PlayerPosition(CVector& out) {
  if (!FindPlayerPed()) return false;
  out = FindPlayerPed()->GetPosition();
  return true;
}

void PedProvider::HoldPedsForLoading(bool hold) {
  CPool* pool = CPools::GetPedPool();
  for (int32_t i = pool ? pool->GetCapacity() - 1 : -1; i >= 0; --i) {
    CPed* p = static_cast<CPed*>(pool->GetAt(i));
    if (!p) continue;
    if (hold) {
      if (!p->heldForLoading) p->heldGravity = p->physFlagsA & kPhysAGravity;
      p->heldForLoading = 1;
      p->physFlagsA = static_cast<uint8_t>(p->physFlagsA & ~kPhysAGravity);
      p->SetMoveSpeed(CVector{});
    } else if (p->heldForLoading) {
      p->heldForLoading = 0;
      p->physFlagsA = static_cast<uint8_t>(p->physFlagsA | p->heldGravity);
    }
  }
}
