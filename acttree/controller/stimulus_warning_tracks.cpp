/*
 * Applies stimuli, warning flags, punishment points and attitude losses to peds through the AI,
 * ped and HUD services. The stimulus tracks do their work in Start. The others keep the context
 * there and act in Update, which looks up the ped concerned at that moment and returns false on
 * every path. Punishment values can come from a named Butes set instead of the track's own image.
 */
#include "acttree/controller/stimulus_warning_tracks.h"

#include <cstddef>

#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"

namespace {
constexpr int32_t kPlayerType = PedConditionFacts::kPlayerFaction;
constexpr int32_t kPrefect = 0, kCop = 7, kTeacher = 8;
constexpr int32_t kFlagWarned = 26, kFlagSecondWarning = 49, kFlagPunishableAcquired = 115;
// The punishment set's values read here: its cap, its points and its message.
constexpr uint32_t kPunishmentCap = 28, kPunishmentPoints = 36, kPunishmentMessage = 40;

void KeepNodeAlive(Track& t) { t.Image().Set<uint8_t>(kTrackKeepAliveOffset, 1); }
CPed* PedOf(ActionContext* c) { return c ? c->Ped : nullptr; }
// Goes by faction and not by comparison with PlayerPed; null counts as no player.
bool IsPlayer(CPed* ped) { return ped && cond::FactionOf(ped) == kPlayerType; }
// Passes a null ped through as null, so callers can chain it with PedOf without a check between.
CPed* TargetPed(CPed* ped) { return ped ? cond::PedOf(svc::Peds().TargetEntity(ped)) : nullptr; }
void SetFlag(CPed* ped, int32_t flag, int32_t value) {
  if (PedConditionFacts* f = cond::FactsOf(ped)) f->PedFlags[flag] = value;
}

// The named set under "Punishment"; null without a name or a set.
Butes* PunishmentSet(HashID name) {
  // Name 0 means that the track names no set, and the callers then use the points in their own
  // image.
  if (name == 0) return nullptr;
  return FindButes(HashIDPath{ComputeNameHash("Punishment"), name},
                   ComputeNameHash("PunishmentButes"));
}

// The ped's attitude to a type falls a step, never below abhorrence (0).
void LowerOwnAttitude(CPed* ped, int32_t type) {
  // A ped for which AttitudeToFaction gives no answer is left unchanged. Otherwise 3 becomes 2,
  // and 0 stays 0 without a call to the AI service.
  int32_t attitude = 0;
  if (svc::Peds().AttitudeToFaction(ped, type, &attitude) && attitude > 0)
    svc::AI().SetOwnAttitude(ped, type, attitude - 1);
}
}  // namespace

CreateStimulusTrack::CreateStimulusTrack() : ContextTrack(sizeof(CreateStimulusTrackImage)) {
  KeepNodeAlive(*this);
  Image().Set<uint8_t>(offsetof(CreateStimulusTrackImage, aimAtSomeone), 1);
}
// A context without a ped makes the player the source. A grapple partner is preferred as target
// over the source's target entity, and the search for a best target is left to a player source
// that has neither. Between two non-player peds, a source with a social partner creates the
// stimulus only if the target's social partner is that source. Each path returns false, also after
// the stimulus was added.
bool CreateStimulusTrack::Start(ActionContext* context) {
  using Img = CreateStimulusTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  CPed* player = svc::Peds().PlayerPed();
  CPed* source = ped ? ped : player;
  if (!source) return false;
  CEntity* target = nullptr;
  if (Image().Get<uint8_t>(offsetof(Img, aimAtSomeone))) {
    if (CPed* partner = svc::Peds().GrapplePartner(source))
      target = cond::EntityOf(partner);
    else if (CEntity* t = svc::Peds().TargetEntity(source))
      target = t;
    else if (IsPlayer(source))
      target = svc::Peds().BestTargetEntity(source);
  }
  // A ped busy socialising with someone else says nothing to this target.
  if (CPed* t = cond::PedOf(target); t && !IsPlayer(source) && !IsPlayer(t) &&
                                     svc::AI().SocialPartner(source) &&
                                     svc::AI().SocialPartner(t) != cond::EntityOf(source))
    return false;
  CVector at;
  if (!cond::PositionOf(source, &at)) return false;
  // The stimulus is placed where the source stands, not at the target. The target may be null
  // here, either because aimAtSomeone is off or because none was found.
  svc::AI().AddStimulusAt(Image().Get<int32_t>(offsetof(Img, type)), cond::EntityOf(source), target,
                          at);
  return false;
}

bool ClearStimulusTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::AI().RemoveStimuliOfPed(ped);
  return true;
}

bool ClearCurrentStimulusTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::AI().MarkCurrentStimulusHandled(ped);
  return true;
}

WarnTargetTrack::WarnTargetTrack() : ContextTrack(sizeof(WarnTargetTrackImage)) {
  KeepNodeAlive(*this);
  Image().Set<float>(offsetof(WarnTargetTrackImage, radius), 1.0f);
}
bool WarnTargetTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// The target is flagged before the bystander option is read, whatever its type. The bystanders are
// then searched for around the target's position, not around the ped that gives the warning.
bool WarnTargetTrack::Update(float) {
  using Img = WarnTargetTrackImage;
  CPed* target = TargetPed(PedOf(m_context));
  if (!target) return false;
  SetFlag(target, kFlagWarned, 1);
  if (!Image().Get<uint8_t>(offsetof(Img, warnBystanders))) return false;
  CVector at;
  if (!cond::PositionOf(target, &at)) return false;
  const float radius = Image().Get<float>(offsetof(Img, radius));
  for (int32_t i = 0, n = svc::Peds().PedSlotCount(); i < n; ++i) {
    CPed* other = svc::Peds().PedInSlot(i);
    const int32_t type = cond::FactionOf(other);
    CVector there;
    // These three types are passed over as bystanders, though one of them can still be flagged as
    // the target itself.
    if (!other || type == kPrefect || type == kCop || type == kTeacher ||
        !cond::PositionOf(other, &there))
      continue;
    // The edge counts as inside: with the default radius of 1.0, a ped at a distance of 1.0 is
    // flagged and one at 1.1 is not. The target can come up in this loop too, which just sets its
    // flag to 1 again.
    if (cond::Distance2D(at, there) <= radius) SetFlag(other, kFlagWarned, 1);
  }
  return false;
}

WarnTarget2Track::WarnTarget2Track() : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}
bool WarnTarget2Track::Start(ActionContext* context) {
  m_context = context;
  return true;
}
bool WarnTarget2Track::Update(float) {
  SetFlag(TargetPed(PedOf(m_context)), kFlagSecondWarning, 1);
  return false;
}

PunishableTargetThreatenedTrack::PunishableTargetThreatenedTrack()
    : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}
bool PunishableTargetThreatenedTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
bool PunishableTargetThreatenedTrack::Update(float) {
  // Clears the flag, where the two warning tracks set theirs to 1.
  SetFlag(TargetPed(PedOf(m_context)), kFlagPunishableAcquired, 0);
  return false;
}

GivePunishmentPointsToTargetTrack::GivePunishmentPointsToTargetTrack()
    : ContextTrack(sizeof(PunishmentPointsTrackImage)) {
  KeepNodeAlive(*this);
}
bool GivePunishmentPointsToTargetTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
bool GivePunishmentPointsToTargetTrack::Update(float) {
  using Img = PunishmentPointsTrackImage;
  CPed* target = TargetPed(PedOf(m_context));
  if (!target) return false;
  Butes* set = PunishmentSet(Image().Get<uint32_t>(offsetof(Img, punishment)));
  if (!set) {
    // Without a set there is no cap and no message; the image's points are added as they stand.
    svc::Peds().AddPunishmentPoints(target, Image().Get<int32_t>(offsetof(Img, points)));
    return false;
  }
  // The points are cut to what the set's cap leaves; a target past the cap gets none.
  int32_t points = set->Image().Get<int32_t>(kPunishmentPoints);
  // With a cap of 300 and 100 points, a target holding 250 gets 50 and one holding 300 gets 0. At
  // 310 the first branch gives 0, where the subtraction would give -10 and put that number in the
  // player's message.
  const int32_t cap = set->Image().Get<int32_t>(kPunishmentCap);
  int32_t held = 0;
  svc::Peds().PunishmentPoints(target, &held);
  if (held > cap)
    points = 0;
  else if (held + points > cap)
    points = cap - held;
  // The message carries the points after the cut, so a player already at the cap still sees it,
  // with 0 points.
  if (IsPlayer(target))
    svc::Hud().ShowPunishmentMessage(set->Image().Get<int32_t>(kPunishmentMessage), points, true);
  if (points > 0) svc::Peds().AddPunishmentPoints(target, points);
  return false;
}

GivePunishmentPointsToPlayerTrack::GivePunishmentPointsToPlayerTrack()
    : ContextTrack(sizeof(PunishmentPointsTrackImage)) {
  KeepNodeAlive(*this);
}
bool GivePunishmentPointsToPlayerTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// Works on the player ped whatever the context holds. A set replaces the image's points and brings
// the message, but unlike the target form its cap isn't read: with a cap of 300 and 100 points, a
// player holding 250 is given the full 100.
bool GivePunishmentPointsToPlayerTrack::Update(float) {
  using Img = PunishmentPointsTrackImage;
  CPed* player = svc::Peds().PlayerPed();
  if (!player) return false;
  int32_t points = Image().Get<int32_t>(offsetof(Img, points));
  if (Butes* set = PunishmentSet(Image().Get<uint32_t>(offsetof(Img, punishment)))) {
    points = set->Image().Get<int32_t>(kPunishmentPoints);
    svc::Hud().ShowPunishmentMessage(set->Image().Get<int32_t>(kPunishmentMessage), points, true);
  }
  svc::Peds().AddPunishmentPoints(player, points);
  return false;
}

DeteriorateAttitudeToAttackerTrack::DeteriorateAttitudeToAttackerTrack()
    : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}
bool DeteriorateAttitudeToAttackerTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
bool DeteriorateAttitudeToAttackerTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  CPed* attacker =
      m_context && m_context->ActionState ? cond::PedOf(m_context->ActionState->Attacker) : nullptr;
  // An attacker that isn't of the player's faction changes no attitude.
  if (!ped || !IsPlayer(attacker)) return false;
  // Two attitudes fall: that of the ped's whole type towards the player's type, and then the ped's
  // own.
  svc::AI().LowerTypeAttitude(cond::FactionOf(ped), kPlayerType);
  LowerOwnAttitude(ped, kPlayerType);
  return false;
}

DeteriorateAttitudeToTargetTrack::DeteriorateAttitudeToTargetTrack()
    : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}
bool DeteriorateAttitudeToTargetTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
bool DeteriorateAttitudeToTargetTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  CPed* target = TargetPed(ped);
  // This also covers a missing ped, since TargetPed gives null for one, so ped can be used below
  // without its own check.
  if (!target) return false;
  const int32_t type = cond::FactionOf(target);
  // The target's faction is the one that loses standing here, whether or not the target is a
  // player.
  svc::AI().LowerTypeAttitude(cond::FactionOf(ped), type);
  LowerOwnAttitude(ped, type);
  return false;
}
