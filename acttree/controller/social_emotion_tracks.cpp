#include "acttree/controller/social_emotion_tracks.h"

#include "acttree/nodes/action_context.h"
#include "services/ai_service.h"
#include "services/ped_service.h"

namespace {
constexpr int32_t kDismissive = 3;
constexpr int32_t kNoSocialAction = 25;
constexpr int32_t kDefaultWaitMs = 2000;

CPed* PedOf(ActionContext* c) { return c ? c->Ped : nullptr; }
// The ped's target when it is a ped, else the targeting system's best one.
CPed* TargetOrBest(CPed* ped) {
  if (CPed* t = svc::Peds().CurrentTargetPed(ped)) return t;
  return svc::Peds().BestTargetPed(ped);
}
}  // namespace

SetEmotionTowardsTargetTrack::SetEmotionTowardsTargetTrack()
    : ContextTrack(sizeof(SocialIntTrackImage)) {
  Image().Set<int32_t>(offsetof(SocialIntTrackImage, value), kDismissive);
}
bool SetEmotionTowardsTargetTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  CPed* target = ped ? TargetOrBest(ped) : nullptr;
  if (target)
    svc::AI().SetEmotionTowards(
        ped, target, Image().Get<int32_t>(offsetof(SocialIntTrackImage, value)), false, false);
  return true;
}

SetEmotionTowardsPlayerTrack::SetEmotionTowardsPlayerTrack()
    : ContextTrack(sizeof(SocialIntTrackImage)) {
  Image().Set<int32_t>(offsetof(SocialIntTrackImage, value), kDismissive);
}
bool SetEmotionTowardsPlayerTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  CPed* player = svc::Peds().PlayerPed();
  if (ped && player)
    svc::AI().SetEmotionTowards(
        ped, player, Image().Get<int32_t>(offsetof(SocialIntTrackImage, value)), false, false);
  return true;
}

SetWantsToSocializeWithTargetTrack::SetWantsToSocializeWithTargetTrack()
    : ContextTrack(sizeof(SetWantsToSocializeWithTargetTrackImage)) {
  Image().Set<int32_t>(offsetof(SetWantsToSocializeWithTargetTrackImage, response),
                       kNoSocialAction);
}
bool SetWantsToSocializeWithTargetTrack::Start(ActionContext* context) {
  using Img = SetWantsToSocializeWithTargetTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  CPed* target = ped ? TargetOrBest(ped) : nullptr;
  if (target)
    svc::AI().SetWantsToSocializeWith(ped, target,
                                      Image().Get<uint8_t>(offsetof(Img, stopCurrent)) != 0,
                                      Image().Get<int32_t>(offsetof(Img, response)),
                                      Image().Get<uint8_t>(offsetof(Img, hostile)) != 0);
  return true;
}

SetSocialWaitTimeTrack::SetSocialWaitTimeTrack() : ContextTrack(sizeof(SocialIntTrackImage)) {
  Image().Set<int32_t>(offsetof(SocialIntTrackImage, value), kDefaultWaitMs);
}
bool SetSocialWaitTimeTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context))
    svc::AI().SetSocialWaitTime(ped, Image().Get<int32_t>(offsetof(SocialIntTrackImage, value)));
  return true;
}

bool StopSocializingTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::AI().StopSocializing(ped);
  return true;
}

bool IncKissCountTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::AI().IncKissCount(ped);
  return true;
}
