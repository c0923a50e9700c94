#include "acttree/controller/action_request_tracks.h"

#include <cstddef>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/ped_service.h"

namespace {
constexpr int32_t kHeld = 2;
constexpr int32_t kReleased = 3;
constexpr int32_t kBlockSlot = 12;

bool IsAttackSlot(int32_t slot) { return (slot >= 1 && slot <= 3) || slot == 8; }

bool ControllerPlaysAttacks(const ActionContext* context) {
  static const HashID kAttacks = ComputeNameHash("Attacks");
  return context && context->Controller && context->Controller->IsPlaying(kAttacks, true, true);
}
}  // namespace

ActionRequestTrack::ActionRequestTrack() : Track(sizeof(ActionRequestTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<int32_t>(offsetof(ActionRequestTrackImage, kind), 1);
}

bool ActionRequestTrack::Start(ActionContext* context) {
  m_context = context;
  Image().Set<uint32_t>(offsetof(ActionRequestTrackImage, cleared), 0);
  return true;
}

bool ActionRequestTrack::Update(float) {
  using Img = ActionRequestTrackImage;
  CPed* ped = m_context ? m_context->Ped : nullptr;
  const int32_t slot = Image().Get<int32_t>(offsetof(Img, slot));
  // Out-of-range slots are refused by the request record itself.
  if (PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr)
    r->SetActionRequest(slot, Image().Get<int32_t>(offsetof(Img, kind)), 0.0f);
  if (ped && IsAttackSlot(slot) && ControllerPlaysAttacks(m_context))
    svc::Peds().SetLastAttackTime(ped, CFrameTimer::m_gameTimeMs);
  if (ped && slot == kBlockSlot) svc::Peds().SetLastBlockTime(ped, CFrameTimer::m_gameTimeMs);
  return Image().Get<uint8_t>(offsetof(Img, keepRunning)) != 0;
}

bool ActionRequestTrack::End() {
  using Img = ActionRequestTrackImage;
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (Image().Get<int32_t>(offsetof(Img, kind)) == kHeld)
    if (PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr)
      r->SetActionRequest(Image().Get<int32_t>(offsetof(Img, slot)), kReleased, 0.0f);
  return true;
}

ActionNodeRequestTrack::ActionNodeRequestTrack() : Track(sizeof(ActionNodeRequestTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool ActionNodeRequestTrack::Start(ActionContext* context) {
  m_context = context;
  Image().Set<uint8_t>(offsetof(ActionNodeRequestTrackImage, playing), 0);
  return true;
}

bool ActionNodeRequestTrack::Update(float) {
  using Img = ActionNodeRequestTrackImage;
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (!ped) return false;
  const HashID node = Image().Get<uint32_t>(offsetof(Img, node));
  const bool runWhilePlaying = Image().Get<uint8_t>(offsetof(Img, runWhilePlaying)) != 0;
  ActionController* main = svc::Peds().PedController(ped, 0);
  const auto plays = [&] { return main && main->IsPlaying(node, true, true); };
  bool playing = Image().Get<uint8_t>(offsetof(Img, playing)) != 0;
  if (!playing) {
    if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->SetRequestedNodeName(node);
    playing = plays();
  }
  if (playing && runWhilePlaying) {
    if (plays()) {
      Image().Set<uint8_t>(offsetof(Img, playing), 1);
      return true;
    }
    playing = false;
  }
  Image().Set<uint8_t>(offsetof(Img, playing), playing ? 1 : 0);
  if (!playing && (Image().Get<uint8_t>(offsetof(Img, retryUntilPlaying)) || runWhilePlaying))
    return true;
  if (ControllerPlaysAttacks(m_context))
    svc::Peds().SetLastAttackTime(ped, CFrameTimer::m_gameTimeMs);
  return Image().Get<uint8_t>(offsetof(Img, keepRunning)) != 0;
}
