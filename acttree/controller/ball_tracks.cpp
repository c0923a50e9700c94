/*
 * Gives peds their parts in ball games. The objective tracks do all their work in Start, queueing
 * one order with the AI service. The pass track runs over time: Start presses the pass slot and
 * stores a release time in the image, and Update waits for the game clock to reach it before
 * letting go and finishing the pass.
 */
#include "acttree/controller/ball_tracks.h"

#include <algorithm>
#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/ped_service.h"

namespace {
constexpr int32_t kPassSlot = 8;
constexpr int32_t kHeld = 2;
constexpr int32_t kReleased = 3;
constexpr float kDefaultHold = 0.5f;

CPed* PedOf(const ActionContext* c) { return c ? c->Ped : nullptr; }

// Writes through an offset of BallObjectiveTrackImage, so a track passed here must have been built
// with an image of that size.
void DefaultParams(Track& t) {
  t.Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  t.Image().Set<int32_t>(offsetof(BallObjectiveTrackImage, value), -1);
}

void Press(CPed* ped, int32_t kind) {
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped))
    r->SetActionRequest(kPassSlot, kind, 0.0f);
}
}  // namespace

BallObjectiveTrack::BallObjectiveTrack(int32_t kind)
    : ContextTrack(sizeof(BallObjectiveTrackImage)), m_kind(kind) {
  DefaultParams(*this);
}
bool BallObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  CEntity* target = ped ? svc::Peds().TargetEntity(ped) : nullptr;
  // The target must itself be a ped. With no target, or one of another kind, nothing is queued,
  // yet Start still returns true.
  if (target && svc::Peds().PedOf(target))
    svc::AI().QueueBallObjective(ped, m_kind, target,
                                 Image().Get<int32_t>(offsetof(BallObjectiveTrackImage, value)));
  return true;
}

SlingerObjectiveTrack::SlingerObjectiveTrack() : ContextTrack(sizeof(BallObjectiveTrackImage)) {
  DefaultParams(*this);
}
bool SlingerObjectiveTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context))
    svc::AI().QueueSlingerObjective(ped,
                                    Image().Get<int32_t>(offsetof(BallObjectiveTrackImage, value)));
  return true;
}

PassBallTrack::PassBallTrack() : ContextTrack(sizeof(PassBallTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(PassBallTrackImage, holdSeconds), kDefaultHold);
}
bool PassBallTrack::Start(ActionContext* context) {
  m_context = context;
  Press(PedOf(context), kHeld);
  // A negative hold counts as zero, since converting a negative float to unsigned is undefined.
  // The default 0.5 adds 500 ms, so a press at 12000 is let go at 12500.
  const float hold = std::max(0.0f, Image().Get<float>(offsetof(PassBallTrackImage, holdSeconds)));
  Image().Set<uint32_t>(offsetof(PassBallTrackImage, releaseMs),
                        CFrameTimer::m_gameTimeMs + static_cast<uint32_t>(hold * 1000.0f));
  return true;
}
bool PassBallTrack::Update(float) {
  if (CFrameTimer::m_gameTimeMs < Image().Get<uint32_t>(offsetof(PassBallTrackImage, releaseMs)))
    return true;
  CPed* ped = PedOf(m_context);
  Press(ped, kReleased);
  if (ped) svc::AI().FinishBallPass(ped);
  return false;
}
