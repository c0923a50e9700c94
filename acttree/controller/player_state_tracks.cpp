/*
 * Changes the player's physical state or a ped's action timer once, in the first update, and then
 * ends. The physical-state tracks share one Update, which calls the Apply of the concrete class;
 * they act on the player whichever ped plays the node.
 */
#include "acttree/controller/player_state_tracks.h"

#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/ped_service.h"

PlayerPhysicalStateTrack::PlayerPhysicalStateTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool PlayerPhysicalStateTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool PlayerPhysicalStateTrack::Update(float) {
  Apply();
  return false;
}

void IncrPlayerPhysicalStateTrack::Apply() {
  PedService& peds = svc::Peds();
  // From 0 this asks for 2 and from 1 for 3; the upper limit is left to the ped service.
  peds.SetPlayerPhysicalState(peds.PlayerPhysicalState() + 2);
}

void DecrPlayerPhysicalStateTrack::Apply() {
  PedService& peds = svc::Peds();
  peds.SetPlayerPhysicalState(peds.PlayerPhysicalState() - 1);
}

void ResetPlayerPhysicalStateTrack::Apply() { svc::Peds().SetPlayerPhysicalState(0); }

void RefreshPlayerPhysicalStateTrack::Apply() { svc::Peds().RefreshPlayerPhysicalState(); }

SetActionTimerTrack::SetActionTimerTrack() : ContextTrack(sizeof(SetActionTimerTrackImage)) {
  Image().Set<float>(offsetof(SetActionTimerTrackImage, seconds), 1.0f);
}

bool SetActionTimerTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool SetActionTimerTrack::Update(float) {
  if (m_context && m_context->Ped) {
    // The timer stores an end time, not a duration: at 5000 ms with the default of 1 s it ends at
    // 6.0.
    const float now = static_cast<float>(CFrameTimer::m_gameTimeMs) * 0.001f;
    svc::Peds().SetActionTimerEnd(
        m_context->Ped, now + Image().Get<float>(offsetof(SetActionTimerTrackImage, seconds)));
  }
  return false;
}
