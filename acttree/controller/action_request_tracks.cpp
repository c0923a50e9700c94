/*
 * Lets a running node ask for things through its tracks: an action in a slot of the ped's request
 * record, a node by name for its own or another ped, and an entry in the button history. Start
 * keeps the context and clears the state of the last run, Update makes the request and says
 * whether the track goes on, and End lets go of a held action. Parameters and state share the
 * track's record and are reached by offset.
 */
#include "acttree/controller/action_request_tracks.h"

#include <cstddef>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"

namespace {
constexpr int32_t kHeld = 2;
constexpr int32_t kReleased = 3;
constexpr int32_t kBlockSlot = 12;

bool IsAttackSlot(int32_t slot) { return (slot >= 1 && slot <= 3) || slot == 8; }

bool ControllerPlaysAttacks(const ActionContext* context) {
  // The hash is computed once. Asking with ancestors and nested true also finds nodes below
  // Attacks and those played by spawned controllers.
  static const HashID kAttacks = ComputeNameHash("Attacks");
  return context && context->Controller && context->Controller->IsPlaying(kAttacks, true, true);
}

constexpr int32_t kSelectorOwnPed = 8;
constexpr int32_t kSelectorGrapplePartner = 9;

// The node request both node tracks make of `ped`, on the shared fields of
// their records (24 to 36); whether the track keeps running.
bool RequestNode(ObjectImage& image, const ActionContext* context, CPed* ped) {
  using Img = ActionNodeRequestTrackImage;
  if (!ped) return false;
  // The offsets of ActionNodeRequestTrackImage are used on the dialogue record too, so these
  // fields must lie at the same place in both images.
  const HashID node = image.Get<uint32_t>(offsetof(Img, node));
  const bool runWhilePlaying = image.Get<uint8_t>(offsetof(Img, runWhilePlaying)) != 0;
  ActionController* main = svc::Peds().PedController(ped, 0);
  const auto plays = [&] { return main && main->IsPlaying(node, true, true); };
  bool playing = image.Get<uint8_t>(offsetof(Img, playing)) != 0;
  // Once playing is recorded, no further request goes out. Until then each update asks again, then
  // checks at once whether the node is already playing.
  if (!playing) {
    if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->SetRequestedNodeName(node);
    playing = plays();
  }
  if (playing && runWhilePlaying) {
    if (plays()) {
      image.Set<uint8_t>(offsetof(Img, playing), 1);
      return true;
    }
    playing = false;
  }
  image.Set<uint8_t>(offsetof(Img, playing), playing ? 1 : 0);
  // With retryUntilPlaying set, the track stays until the node plays. With it and runWhilePlaying
  // both clear, keepRunning alone decides, whether or not the node came up.
  if (!playing && (image.Get<uint8_t>(offsetof(Img, retryUntilPlaying)) || runWhilePlaying))
    return true;
  // Whether this is an attack comes from the track's own controller, but the time is stamped on
  // the requested ped, who may be another one in the dialogue track.
  if (ControllerPlaysAttacks(context))
    svc::Peds().SetLastAttackTime(ped, CFrameTimer::m_gameTimeMs);
  return image.Get<uint8_t>(offsetof(Img, keepRunning)) != 0;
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
  // The attack time needs both an attack slot and a node under Attacks playing, while the block
  // time needs the slot alone.
  if (ped && IsAttackSlot(slot) && ControllerPlaysAttacks(m_context))
    svc::Peds().SetLastAttackTime(ped, CFrameTimer::m_gameTimeMs);
  if (ped && slot == kBlockSlot) svc::Peds().SetLastBlockTime(ped, CFrameTimer::m_gameTimeMs);
  // With keepRunning clear, the controller ends the track after this single request; otherwise the
  // request is repeated at each update.
  return Image().Get<uint8_t>(offsetof(Img, keepRunning)) != 0;
}

bool ActionRequestTrack::End() {
  using Img = ActionRequestTrackImage;
  CPed* ped = m_context ? m_context->Ped : nullptr;
  // A held action must not outlive its track, so kind 2 is followed by kind 3 in the same slot;
  // other kinds are left as they are.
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
  return RequestNode(Image(), m_context, m_context ? m_context->Ped : nullptr);
}

DialogActionNodeRequestTrack::DialogActionNodeRequestTrack()
    : Track(sizeof(DialogActionNodeRequestTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool DialogActionNodeRequestTrack::Start(ActionContext* context) {
  using Img = DialogActionNodeRequestTrackImage;
  m_context = context;
  Image().Set<uint8_t>(offsetof(Img, playing), 0);
  Image().Set<uint8_t>(offsetof(Img, dialogueReady), 0);
  return true;
}

// No dialogue manager holds a ready flag in this game, so the dialogue is
// ready at the first update and the request goes out at the second.
bool DialogActionNodeRequestTrack::Update(float) {
  using Img = DialogActionNodeRequestTrackImage;
  if (Image().Get<uint8_t>(offsetof(Img, dialogueReady)) == 0) {
    Image().Set<uint8_t>(offsetof(Img, dialogueReady), 1);
    return true;
  }
  CPed* own = m_context ? m_context->Ped : nullptr;
  const int32_t selector = Image().Get<int32_t>(offsetof(Img, participant));
  CPed* ped = nullptr;
  // Selectors 8 and 9 stand for the ped itself and its grapple partner; any other value goes to
  // the story service as a participant number. If no ped is found the track ends, as RequestNode
  // then returns false.
  if (selector == kSelectorOwnPed)
    ped = own;
  else if (selector == kSelectorGrapplePartner)
    ped = own ? svc::Peds().GrapplePartner(own) : nullptr;
  else
    ped = svc::Story().ConversationParticipant(selector);
  return RequestNode(Image(), m_context, ped);
}

ActionRegisterButtonHistoryTrack::ActionRegisterButtonHistoryTrack()
    : Track(sizeof(ActionRegisterButtonHistoryTrackImage)) {
  using Img = ActionRegisterButtonHistoryTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<int32_t>(offsetof(Img, row), 1);
  Image().Set<int32_t>(offsetof(Img, button), 7);
  Image().Set<int32_t>(offsetof(Img, highlight), 1);
}

bool ActionRegisterButtonHistoryTrack::Start(ActionContext* context) {
  using Img = ActionRegisterButtonHistoryTrackImage;
  m_context = context;
  Image().Set<uint32_t>(offsetof(Img, cleared), 0);
  Image().Set<uint8_t>(offsetof(Img, recorded), 0);
  svc::Hud().HighlightButtonHistory(Image().Get<int32_t>(offsetof(Img, button)),
                                    Image().Get<int32_t>(offsetof(Img, highlight)));
  return true;
}

bool ActionRegisterButtonHistoryTrack::Update(float) {
  using Img = ActionRegisterButtonHistoryTrackImage;
  if (!m_context || (!m_context->Ped && !m_context->Object)) return false;
  // Every path of Update returns false, so the track asks to end at its first update; recorded
  // keeps a second call from adding the entry again.
  if (Image().Get<uint8_t>(offsetof(Img, recorded))) return false;
  const int32_t button = Image().Get<int32_t>(offsetof(Img, button));
  // Made unsigned so that one comparison also refuses negatives: -1 becomes 4294967295, which is
  // above 3.
  const auto highlight = static_cast<uint32_t>(Image().Get<int32_t>(offsetof(Img, highlight)));
  if (button < 1 || button > 24 || highlight > 3) return false;
  if (!svc::Hud().ButtonHistoryActive()) return false;
  svc::Hud().AddToButtonHistory(Image().Get<int32_t>(offsetof(Img, row)), button,
                                Image().Get<uint8_t>(offsetof(Img, buttonValue)));
  Image().Set<uint8_t>(offsetof(Img, recorded), 1);
  return false;
}
