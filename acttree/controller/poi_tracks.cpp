/*
 * Takes a ped through its dealings with a point of interest: walking there, sitting, watching or
 * hanging out, and giving the point up. The longer-running tracks ask the AI service again at each
 * update whether the ped still has a suitable point, and return false to finish when it does not.
 * Their End then cleans up by releasing the point, seat request, flags or talk they used. Members
 * of a hang-out group share one talk record, which each of them copies, changes and writes back in
 * its own update.
 */
#include "acttree/controller/poi_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/track_speech_request.h"
#include "world/entities/entity.h"

namespace {
constexpr uint32_t kWalkFlags = 0x14;
constexpr float kPOIWalkSpeed = 0.4f;
constexpr float kPOIArrival = 0.3f;
constexpr float kFacedDot = 0.998f;
constexpr int32_t kSeatRequest = 20;
constexpr int32_t kHeld = 2;
constexpr int32_t kReleased = 3;
constexpr int32_t kSpectatorType = 1;
constexpr int32_t kHangOutType = 2;
constexpr int32_t kScenarioType = 3;
constexpr uint8_t kCreatedMission = 2;
constexpr float kHearingDistance = 10.0f;
constexpr uint32_t kLineGapMs = 3000;
constexpr int32_t kOpeningLine = 102;
constexpr int32_t kReplyLine = 79;
constexpr int32_t kSameSpeakerLine = 78;
constexpr int32_t kClosingLine = 100;
// PedConditionFacts' flag numbers (the peds' own table).
constexpr int32_t kFlagStrafing = 11;
constexpr int32_t kFlagPoiGroupLink = 25;
constexpr int32_t kFlagSpectatorInPlace = 48;

CPed* PedOf(const ActionContext* c) { return c ? c->Ped : nullptr; }

// Without a controller the time reads as 0, so limits of zero or more are not passed.
float NodeTime(const ActionContext* c) {
  return c && c->Controller ? c->Controller->Elapsed : 0.0f;
}

CVector PointOf(const PedPOIFacts& poi) {
  return CVector(poi.position[0], poi.position[1], poi.position[2]);
}

// The flag number is not checked here and must be below PedConditionFacts::kFlagCount. A ped
// without facts is left alone, and PedFlag reads its flags as 0.
void SetPedFlag(CPed* ped, int32_t flag, int32_t value) {
  if (PedConditionFacts* f = svc::Peds().ConditionFacts(ped)) f->PedFlags[flag] = value;
}
int32_t PedFlag(CPed* ped, int32_t flag) {
  const PedConditionFacts* f = svc::Peds().ConditionFacts(ped);
  return f ? f->PedFlags[flag] : 0;
}

bool IsCreatedBy(CPed* ped, uint8_t kind) {
  uint8_t by = 0;
  return svc::Peds().CreatedBy(ped, &by) && by == kind;
}

// Socializing with a partner.
bool Socializes(CPed* ped) { return svc::AI().SocialPartner(ped) != nullptr; }

// Dividing by 32767 lets the result reach 1 itself, so a drawn time can equal its longest bound.
float Random01() { return static_cast<float>(plat::CRand()) / 32767.0f; }

// The watching or hanging-out time is up: past either bound, and past a limit
// drawn anew each frame between them (twice the shortest when it is the larger).
bool TimeIsUp(const Track& t, float nodeTime, uint32_t shortestAt, uint32_t longestAt) {
  const float shortest = t.Image().Get<float>(shortestAt);
  const float longest = t.Image().Get<float>(longestAt);
  // With bounds of 10 and 20, a frame at 15 s has about an even chance of ending the stay, and one
  // past 20 s is certain to. As the draw is repeated each frame, stays usually end soon after 10
  // s. With 10 and 0 the limit is a fixed 20 s.
  const float limit =
      shortest > longest ? 2.0f * shortest : shortest + Random01() * (longest - shortest);
  return (nodeTime > shortest || nodeTime > longest) && nodeTime > limit;
}

void HoldSeat(CPed* ped, int32_t kind) {
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped))
    r->SetActionRequest(kSeatRequest, kind, 0.0f);
}

// A freshly pressed request counts as well as a held one. A ped without request slots reads as not
// held.
bool SeatHeld(CPed* ped) {
  PedActionRequests* r = svc::Peds().ActionRequests(ped);
  const ActionRequestSlot* s = r ? r->GetActionRequest(kSeatRequest) : nullptr;
  return s && (s->flags & (ActionRequestSlot::kPressed | ActionRequestSlot::kHeld)) != 0;
}

void KeepNodeAlive(Track& t) { t.Image().Set<uint8_t>(kTrackKeepAliveOffset, 1); }

void SetTimes(Track& t, uint32_t shortestAt, uint32_t longestAt, float longest) {
  KeepNodeAlive(t);
  t.Image().Set<float>(shortestAt, 10.0f);
  t.Image().Set<float>(longestAt, longest);
}

bool Speaking(CPed* ped) { return ped && svc::Story().IsSpeaking(ped); }

// The speech manager's event said by the ped; the line the group hears, the
// empty one when refused.
int32_t Say(CPed* ped, int32_t event) {
  TrackSpeechRequest request;
  request.speaker = svc::Peds().PedEntity(ped);
  request.event = event;
  request.byLine = false;
  // Zero from the audio service means that the line was accepted. The speaker is tested first, so
  // a ped without an entity makes no request and counts as refused.
  return request.speaker && svc::Audio().RequestTrackSpeech(request) == 0
             ? event
             : POIGroupTalkFacts::kNoLine;
}

void StopTalk(POIGroupTalkFacts& talk) {
  talk.active = false;
  talk.event = POIGroupTalkFacts::kNoLine;
}

bool IsMemberOf(CPed* ped, CPed* other) {
  const int32_t n = svc::AI().GroupMemberCount(ped);
  for (int32_t i = 0; i < n; ++i)
    if (svc::AI().GroupMemberAt(ped, i) == other) return true;
  return false;
}
}  // namespace

// --- Walking there
// ---------------------------------------------------------------------------------

MoveToPOITrack::MoveToPOITrack() : ContextTrack(sizeof(MoveToPOITrackImage)) {
  KeepNodeAlive(*this);
}

bool MoveToPOITrack::Arrived() const {
  return Image().Get<uint8_t>(offsetof(MoveToPOITrackImage, arrived)) != 0;
}

bool MoveToPOITrack::Start(ActionContext* context) {
  m_context = context;
  // The result of an earlier walk must not be taken for this one's.
  Image().Set<uint8_t>(offsetof(MoveToPOITrackImage, arrived), 0);
  return true;
}

bool MoveToPOITrack::Update(float) {
  using Img = MoveToPOITrackImage;
  CPed* ped = PedOf(m_context);
  PedPOIFacts poi;
  // Losing the point ends the walk with arrived still 0, which is how Arrived tells this ending
  // from a completed walk.
  if (!ped || !svc::AI().PedPOI(ped, &poi)) return false;
  // An unreachable point ends the walk short of it.
  if (svc::Peds().MoveTo(ped, PointOf(poi), kWalkFlags, kPOIWalkSpeed, kPOIArrival))
    return !svc::AI().IsRoutePartial(ped);
  if (Image().Get<uint8_t>(offsetof(Img, turnOnArrival))) {
    // The point's heading is measured from the x axis: 0 looks along +x and pi/2 along +y.
    const CVector d(std::cos(poi.heading), std::sin(poi.heading), 0.0f);
    CVector forward(0.0f, 1.0f, 0.0f);
    if (const CEntity* e = svc::Peds().PedEntity(ped)) e->GetForward(forward);
    forward.z = 0.0f;
    const float length = std::hypot(forward.x, forward.y);
    // The facing is flattened and divided by its length, so the dot product is the cosine of the
    // angle left to turn. A facing straight up or down has no length and counts as not yet turned.
    const float dot = length > 0.0f ? (forward.x * d.x + forward.y * d.y) / length : 0.0f;
    // A cosine of 0.998 is about 3.6 degrees. Until the ped is that close, the wished directions
    // are renewed and the track keeps running; a ped without request slots cannot be turned and
    // counts as arrived.
    if (dot < kFacedDot) {
      if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) {
        r->IntentionDirection[0] = r->FaceDirection[0] = d.x;
        r->IntentionDirection[1] = r->FaceDirection[1] = d.y;
        r->IntentionDirection[2] = r->FaceDirection[2] = 0.0f;
      }
      return true;
    }
  }
  Image().Set<uint8_t>(offsetof(Img, arrived), 1);
  return false;
}

// --- Sitting -------------------------------------------------------------------------------------

SitDownTrack::SitDownTrack() : ContextTrack(sizeof(SitDownTrackImage)) {
  using Img = SitDownTrackImage;
  SetTimes(*this, offsetof(Img, shortest), offsetof(Img, longest), 20.0f);
}

float SitDownTrack::SeatedTime() const {
  return Image().Get<float>(offsetof(SitDownTrackImage, seated));
}

bool SitDownTrack::Start(ActionContext* context) {
  using Img = SitDownTrackImage;
  m_context = context;
  const float shortest = Image().Get<float>(offsetof(Img, shortest));
  const float longest = Image().Get<float>(offsetof(Img, longest));
  float seated = shortest;
  // The seated time is drawn once and kept, unlike the limit for watching, which is drawn again
  // each frame. Bounds of 10 and 20 with a draw of 0.5 give 15 s; if the longest is not the
  // larger, the shortest is used as it is.
  if (shortest < longest) seated += Random01() * (longest - shortest);
  Image().Set<float>(offsetof(Img, seated), seated);
  CPed* ped = PedOf(context);
  if (!ped || !svc::AI().PedHasPOI(ped)) return false;
  HoldSeat(ped, kHeld);
  return true;
}

bool SitDownTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  if (!ped || !svc::AI().PedHasPOI(ped)) return false;
  // The slot may have been cleared since the last update, so the hold is renewed whenever it is
  // found missing.
  if (!SeatHeld(ped)) HoldSeat(ped, kHeld);
  // Others stay seated until the node ends.
  if (!svc::Peds().IsAmbient(ped)) return true;
  // An ambient ped gets up when its time is over, when it has a social partner, or as soon as it
  // wishes for one.
  if (NodeTime(m_context) > SeatedTime() || Socializes(ped)) return false;
  return svc::AI().WishedSocialPartner(ped) == nullptr;
}

bool SitDownTrack::End() {
  if (CPed* ped = PedOf(m_context)) {
    svc::AI().ReleasePedPOI(ped);
    // The seat request is turned to released here, since the updates have kept it held until now.
    HoldSeat(ped, kReleased);
  }
  return true;
}

// --- Watching ------------------------------------------------------------------------------------

SpectatorTrack::SpectatorTrack() : ContextTrack(sizeof(SpectatorTrackImage)) {
  using Img = SpectatorTrackImage;
  SetTimes(*this, offsetof(Img, shortest), offsetof(Img, longest), 0.0f);
}

bool SpectatorTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool SpectatorTrack::Update(float) {
  using Img = SpectatorTrackImage;
  CPed* ped = PedOf(m_context);
  PedPOIFacts poi;
  // The ped may have been given another point since the last update, so its type and group are
  // tested each time, before the membership is refreshed.
  if (!ped || !svc::AI().PedPOI(ped, &poi) || !poi.hasGroup || poi.type != kSpectatorType)
    return false;
  if (TimeIsUp(*this, NodeTime(m_context), offsetof(Img, shortest), offsetof(Img, longest)))
    return false;
  svc::AI().UpdatePOIGroupMember(ped);
  CVector forward;
  if (const CEntity* e = svc::Peds().PedEntity(ped)) e->GetForward(forward);
  svc::Peds().SetLookAtPoint(ped, PointOf(poi) + forward);
  return true;
}

bool SpectatorTrack::End() {
  CPed* ped = PedOf(m_context);
  if (!ped) return true;
  svc::Peds().SetLookAtPoint(ped, CVector());
  // The point can already be gone, as losing it is one of the reasons for which Update ends.
  if (svc::AI().PedHasPOI(ped)) svc::AI().ReleasePedPOI(ped);
  SetPedFlag(ped, kFlagSpectatorInPlace, 0);
  return true;
}

// --- Hanging out ---------------------------------------------------------------------------------

HangOutTrack::HangOutTrack() : ContextTrack(sizeof(HangOutTrackImage)) {
  using Img = HangOutTrackImage;
  SetTimes(*this, offsetof(Img, shortest), offsetof(Img, longest), 0.0f);
}

bool HangOutTrack::EndedItself() const {
  return Image().Get<uint8_t>(offsetof(HangOutTrackImage, endedItself)) != 0;
}

bool HangOutTrack::Start(ActionContext* context) {
  m_context = context;
  Image().Set<uint8_t>(offsetof(HangOutTrackImage, endedItself), 0);
  return true;
}

bool HangOutTrack::Update(float) {
  using Img = HangOutTrackImage;
  CPed* ped = PedOf(m_context);
  PedPOIFacts poi;
  if (!ped || !svc::AI().PedPOI(ped, &poi) || !poi.hasGroup || poi.type != kHangOutType) {
    // This mark tells End that the track finished by its own decision. If the node is broken off
    // from outside it stays 0, and End may then leave the ped its point.
    Image().Set<uint8_t>(offsetof(Img, endedItself), 1);
    return false;
  }
  const float shortest = Image().Get<float>(offsetof(Img, shortest));
  const float longest = Image().Get<float>(offsetof(Img, longest));
  // Peds created by a mission hang out without a time limit, and so do others when both bounds are
  // 0.
  const bool timed = !IsCreatedBy(ped, kCreatedMission) && (shortest != 0.0f || longest != 0.0f);
  if (timed &&
      TimeIsUp(*this, NodeTime(m_context), offsetof(Img, shortest), offsetof(Img, longest))) {
    // A line still sounding holds the group together.
    POIGroupTalkFacts talk;
    const bool holding =
        svc::AI().POIGroupTalk(ped, &talk) && talk.active && Speaking(talk.speaker);
    if (!holding) {
      Image().Set<uint8_t>(offsetof(Img, endedItself), 1);
      return false;
    }
  }
  svc::AI().UpdatePOIGroupMember(ped);
  // Until the ped is linked to its group it takes part as a member but says nothing.
  if (PedFlag(ped, kFlagPoiGroupLink) == 0) return true;
  return Talk(ped);
}

// One step of the group's conversation as this member sees it.
bool HangOutTrack::Talk(CPed* ped) {
  POIGroupTalkFacts talk;
  // The record is a copy; a change reaches the other members only through SetPOIGroupTalk.
  if (!svc::AI().POIGroupTalk(ped, &talk)) return true;
  const int32_t n = svc::AI().GroupMemberCount(ped);
  // A talk needs two members, so one left over from a larger group is closed.
  if (n < 2) {
    if (talk.active) {
      StopTalk(talk);
      svc::AI().SetPOIGroupTalk(ped, talk);
    }
    return true;
  }
  CVector player;
  const CEntity* self = svc::Peds().PedEntity(ped);
  // The distance starts at 11, beyond the hearing limit of 10, so a missing player or entity
  // counts as out of hearing. A talk already active goes on regardless of distance.
  float r = kHearingDistance + 1.0f;
  if (self && svc::Peds().PlayerPosition(player)) r = (self->GetPosition() - player).Magnitude();
  // No new conversation out of the player's hearing.
  if (r > kHearingDistance && !talk.active) return true;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  const int32_t model = svc::Peds().PedModelIndex(ped);
  if (!talk.active) {
    // A chosen speaker who has left the group would block every later opening, because only that
    // ped may begin. Clearing it lets any member open.
    if (talk.speaker && !IsMemberOf(ped, talk.speaker)) talk.speaker = nullptr;
    if ((!talk.speaker || talk.speaker == ped) && now - talk.lineMs > kLineGapMs &&
        svc::Audio().CanSpeak(svc::Peds().PedEntity(ped), kOpeningLine) &&
        Say(ped, kOpeningLine) == kOpeningLine) {
      talk.event = kOpeningLine;
      talk.model = model;
      talk.lineMs = now;
      talk.active = true;
      talk.speaker = ped;
    }
    // This is written even if nobody spoke, since the chosen speaker may just have been cleared.
    svc::AI().SetPOIGroupTalk(ped, talk);
    return true;
  }
  // Nobody replies, and the talk does not end, until the last line has finished sounding.
  if (Speaking(talk.speaker)) return true;
  const int32_t e = talk.event;
  const bool open = e == 90 || e == 92 || e == 97;
  // After an open line the talk stops about half the time. The number is drawn only for open
  // lines.
  const bool draw = open && plat::CRand() % 100 >= 50;
  if (e == kClosingLine || draw) {
    StopTalk(talk);
    // The ped picked here is the one allowed to open the next talk, once the gap since the last
    // line has passed.
    talk.speaker = svc::AI().GroupMemberAt(ped, plat::CRand() % n);
    svc::AI().SetPOIGroupTalk(ped, talk);
    return true;
  }
  // Who speaks next: the same ped, anyone, or a ped of another model.
  const bool next = e == kSameSpeakerLine ? talk.speaker == ped : open || model != talk.model;
  if (!next) return true;
  // A refused reply is stored as the empty line with the talk still active. The speaker, model and
  // time are updated either way, so this ped has used its turn.
  talk.event = Say(ped, kReplyLine);
  talk.model = model;
  talk.lineMs = now;
  talk.speaker = ped;
  svc::AI().SetPOIGroupTalk(ped, talk);
  return true;
}

bool HangOutTrack::End() {
  CPed* ped = PedOf(m_context);
  if (!ped) return true;
  if (svc::AI().PedHasPOI(ped)) {
    if (!svc::Peds().PlayerPed()) return true;
    POIGroupTalkFacts talk;
    if (svc::AI().POIGroupTalk(ped, &talk) && talk.active) {
      StopTalk(talk);
      svc::AI().SetPOIGroupTalk(ped, talk);
    }
  }
  const bool socializes = Socializes(ped);
  // A hang-out that was merely interrupted keeps its point. The point is given up only if the
  // track ended itself or the ped has found a social partner.
  if (EndedItself() || socializes) {
    // The group is marked while the ped still has its point; after the release the ped would no
    // longer lead to that group.
    svc::AI().MarkPOIGroupBreakingUp(ped);
    svc::AI().ReleasePedPOI(ped);
  }
  if (!socializes) svc::AI().StampSocialTime(ped, CFrameTimer::m_gameTimeMs);
  SetPedFlag(ped, kFlagPoiGroupLink, 0);
  SetPedFlag(ped, kFlagStrafing, 0);
  return true;
}

// --- Making, joining and leaving ---------------------------------------------------------------

GenerateDynamicPOITrack::GenerateDynamicPOITrack()
    : ContextTrack(sizeof(GenerateDynamicPOITrackImage)) {
  KeepNodeAlive(*this);
  Image().Set<float>(offsetof(GenerateDynamicPOITrackImage, radius), 10.0f);
}

bool GenerateDynamicPOITrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  const CEntity* e = ped ? svc::Peds().PedEntity(ped) : nullptr;
  if (!e) return true;
  CVector forward;
  e->GetForward(forward);
  // With a facing of length 1, the new point lies one unit in front of the ped.
  forward.Normalise();
  svc::AI().CreateDynamicPOIFor(ped,
                                Image().Get<float>(offsetof(GenerateDynamicPOITrackImage, radius)),
                                e->GetPosition() + forward, e->GetHeading());
  return true;
}

JoinDynamicPOITrack::JoinDynamicPOITrack() : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}

bool JoinDynamicPOITrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  // A ped that already has a point does not join a second one, and without a target ped there is
  // nothing to join.
  if (!ped || svc::AI().PedHasPOI(ped)) return false;
  CPed* target = svc::Peds().PedOf(svc::Peds().TargetEntity(ped));
  return target && svc::AI().JoinDynamicPOIOf(ped, target);
}

ClearPOITrack::ClearPOITrack() : ContextTrack(sizeof(ContextTrackImage)) { KeepNodeAlive(*this); }

bool ClearPOITrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool ClearPOITrack::Update(float) {
  CPed* ped = PedOf(m_context);
  if (ped && svc::AI().PedHasPOI(ped)) svc::AI().ReleasePedPOI(ped);
  return false;
}

ScriptedAmbientTrack::ScriptedAmbientTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}

bool ScriptedAmbientTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool ScriptedAmbientTrack::Update(float) { return true; }

bool ScriptedAmbientTrack::End() {
  CPed* ped = PedOf(m_context);
  PedPOIFacts poi;
  // A scenario point outlasts this track; a point of another type is released with it.
  if (ped && svc::AI().PedPOI(ped, &poi) && poi.type != kScenarioType) svc::AI().ReleasePedPOI(ped);
  return true;
}
