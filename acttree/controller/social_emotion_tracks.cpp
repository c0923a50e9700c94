/*
 * Carries the action tree's wishes about greetings, emotions and exchanges to the AI, ped and
 * story services. Start keeps the context, and one-shot tracks make their call there, while the
 * greeting, teacher and exchange tracks ask the services again in each Update. Tracks aimed at the
 * ped's target fall back on the targeting system's best one, and skip the call when there is
 * neither. PlayerSocializingTrack alone carries something of its own from Start to End: the
 * partner it found.
 */
#include "acttree/controller/social_emotion_tracks.h"

#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/vector.h"
#include "world/entities/entity.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"

namespace {
constexpr int32_t kDismissive = 3;
constexpr int32_t kNoSocialAction = 25;
constexpr int32_t kDefaultWaitMs = 2000;
constexpr int32_t kNoStimulus = 86;
constexpr int32_t kGreetStimulus = 56;
constexpr uint32_t kTeacherMoveFlags = 0x1A;
constexpr float kTeacherArrival = 0.3f;
constexpr int32_t kStanceDefaultMood = 2;
// The unlock set of the registered sweethearts, one bit a romance candidate.
constexpr int32_t kSweetheartSet = 27;

CPed* PedOf(ActionContext* c) { return c ? c->Ped : nullptr; }
// The ped's target when it is a ped, else the targeting system's best one.
CPed* TargetOrBest(CPed* ped) {
  if (CPed* t = svc::Peds().CurrentTargetPed(ped)) return t;
  return svc::Peds().BestTargetPed(ped);
}
}  // namespace

GreetTrack::GreetTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}
bool GreetTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// The slot is asked for anew each frame, so the press follows the ped's present choice. A negative
// slot, or no ped, only means nothing to press this time: Update returns true in every case and so
// does not end the track by itself.
bool GreetTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  const int32_t slot = ped ? svc::AI().GreetRequestSlot(ped) : -1;
  if (slot < 0) return true;
  if (PedActionRequests* requests = svc::Peds().ActionRequests(ped))
    requests->SetActionRequest(slot, 1, 0.0f);
  return true;
}

TeacherTrack::TeacherTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}
bool TeacherTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// The player's position is read each frame, so the walk follows a moving player. The track lasts
// as long as MoveTo returns true, and ends at once when the ped or the player's position is
// missing.
bool TeacherTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  CVector player;
  if (!ped || !svc::Peds().PlayerPosition(player)) return false;
  return svc::Peds().MoveTo(ped, player, kTeacherMoveFlags, 1.0f, kTeacherArrival);
}

PedSetConversationStanceTrack::PedSetConversationStanceTrack()
    : ContextTrack(sizeof(PedSetConversationStanceTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<int32_t>(offsetof(PedSetConversationStanceTrackImage, mood), kStanceDefaultMood);
}
bool PedSetConversationStanceTrack::Start(ActionContext* context) {
  m_context = context;
  using I = PedSetConversationStanceTrackImage;
  // The service's own answer is returned, where the other Starts here return true whatever
  // happened. No ped is needed: the participant field says whose stance is set.
  return svc::Story().SetConversationStance(Image().Get<int32_t>(offsetof(I, participant)),
                                            Image().Get<int32_t>(offsetof(I, status)),
                                            Image().Get<int32_t>(offsetof(I, mood)));
}

RegisterAsGirlfriendTrack::RegisterAsGirlfriendTrack()
    : ContextTrack(sizeof(RegisterAsGirlfriendTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}
bool RegisterAsGirlfriendTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  const int32_t mask = ped ? svc::Peds().RomanceMask(ped) : 0;
  // A ped with no romance bit has nothing to register, and the unlock set is not written.
  if (mask == 0) return true;
  const int32_t now = svc::Peds().UnlockSet(kSweetheartSet);
  const bool off = Image().Get<uint8_t>(offsetof(RegisterAsGirlfriendTrackImage, unregister)) != 0;
  // Only the ped's own bits change. With a set of 5 and a mask of 2, registering gives 7, and
  // unregistering from 7 gives 5 again; doing either twice changes nothing more.
  svc::Peds().SetUnlockSet(kSweetheartSet, off ? now & ~mask : now | mask);
  return true;
}

SetEmotionTowardsTargetTrack::SetEmotionTowardsTargetTrack()
    : ContextTrack(sizeof(SocialIntTrackImage)) {
  Image().Set<int32_t>(offsetof(SocialIntTrackImage, value), kDismissive);
}
bool SetEmotionTowardsTargetTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  // The test on the ped comes first so that TargetOrBest is not asked about a null one. If it
  // finds nobody, no emotion is set.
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
  // The player is fetched directly, so the ped's current target plays no part here.
  CPed* player = svc::Peds().PlayerPed();
  if (ped && player)
    svc::AI().SetEmotionTowards(
        ped, player, Image().Get<int32_t>(offsetof(SocialIntTrackImage, value)), false, false);
  return true;
}

SetWantsToSocializeWithTargetTrack::SetWantsToSocializeWithTargetTrack()
    : ContextTrack(sizeof(SetWantsToSocializeWithTargetTrackImage)) {
  // Data that names no response passes on kNoSocialAction rather than some real action's number.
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
  // The wait is in milliseconds, so the default is two seconds.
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

bool SocializeTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// The exchange itself is advanced by the AI in UpdateSocializing, once a frame while this track
// runs. Its answer decides whether the track goes on; without a ped the track ends.
bool SocializeTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  return ped && svc::AI().UpdateSocializing(ped);
}

bool SocializeActionCompleteTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// CompleteSocialAction is polled, not called once: it runs again each frame as long as it returns
// true.
bool SocializeActionCompleteTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  return ped && svc::AI().CompleteSocialAction(ped);
}

PlayerSocializingTrack::PlayerSocializingTrack()
    : ContextTrack(sizeof(PlayerSocializingTrackImage)) {
  Image().Set<int32_t>(offsetof(PlayerSocializingTrackImage, stimulus), kNoStimulus);
}
// The withPartner byte splits this track into two modes. When it is set, Start only notes the
// partner, Update keeps the track going and End opens the exchange. When it is clear, Start opens
// the exchange with a null partner, Update returns false and End does nothing.
bool PlayerSocializingTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped) return true;
  if (Image().Get<uint8_t>(offsetof(PlayerSocializingTrackImage, withPartner))) {
    // A grapple partner wins over the current target. With neither, the reference is set to null,
    // which also drops a partner left from an earlier run.
    CPed* partner = svc::Peds().GrapplePartner(ped);
    if (!partner) partner = svc::Peds().CurrentTargetPed(ped);
    m_partner.Set(partner ? svc::Peds().PedEntity(partner) : nullptr);
  } else {
    svc::AI().BeginPlayerSocializing(ped, nullptr);
  }
  return true;
}
bool PlayerSocializingTrack::Update(float) {
  return Image().Get<uint8_t>(offsetof(PlayerSocializingTrackImage, withPartner)) != 0;
}
bool PlayerSocializingTrack::End() {
  CPed* ped = PedOf(m_context);
  if (!ped || !Image().Get<uint8_t>(offsetof(PlayerSocializingTrackImage, withPartner)))
    return true;
  // The reference may be empty by now, so the partner is tested again. Without one the greeting is
  // skipped and the exchange begins with a null partner, as in the other mode.
  CEntity* e = m_partner.Get();
  CPed* partner = e ? svc::Peds().PedOf(e) : nullptr;
  const int32_t type = Image().Get<int32_t>(offsetof(PlayerSocializingTrackImage, stimulus));
  // Ending on the greeting is the player greeting the ped.
  if (type == kGreetStimulus && partner) {
    svc::AI().PlayerGreet(ped, partner);
    return true;
  }
  svc::AI().BeginPlayerSocializing(ped, partner);
  CEntity* self = svc::Peds().PedEntity(ped);
  // The stimulus is raised at the ped's own position, after the exchange has begun. A greeting
  // with a partner has already returned above; one without a partner gets this far but raises
  // nothing, since the partner is missing.
  if (type != kNoStimulus && partner && self)
    svc::AI().AddStimulusAt(type, self, e, self->GetPosition());
  return true;
}
