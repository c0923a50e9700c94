#include "acttree/controller/flag_tracks.h"

#include <cstddef>

#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "platform/log.h"
#include "services/ped_service.h"

PedFlagsTrack::PedFlagsTrack() : ContextTrack(sizeof(PedFlagsTrackImage)) {
  Image().Set<uint8_t>(offsetof(PedFlagsTrackImage, value), 1);
}

bool PedFlagsTrack::Start(ActionContext* context) {
  using Img = PedFlagsTrackImage;
  m_context = context;
  PedConditionFacts* facts =
      context && context->Ped ? svc::Peds().ConditionFacts(context->Ped) : nullptr;
  if (!facts) return false;
  const int32_t n = Image().Get<int32_t>(offsetof(Img, flag));
  if (n < 0 || n >= PedConditionFacts::kFlagCount) {
    plat::Log("acttree: SetPedFlags names flag %d, outside 0-%d; no flag set", static_cast<int>(n),
              static_cast<int>(PedConditionFacts::kFlagCount - 1));
    return false;
  }
  facts->PedFlags[n] = Image().Get<uint8_t>(offsetof(Img, value));
  return false;
}

bool TargetClearTrack::Start(ActionContext* context) {
  m_context = context;
  if (context && context->Ped) svc::Peds().SetPedTarget(context->Ped, nullptr, 0);
  return false;
}
