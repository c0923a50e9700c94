// A ped's social exchange: its life, its end and the checks that keep it
// valid from frame to frame.
#include <cmath>
#include <initializer_list>

#include "acttree/controller/action_controller.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/objective.h"
#include "ai/social/social_refs.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_tables.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/story_service.h"

namespace social {

namespace {

bool IgnoresStimuli(const CPed* ped) { return ped->GetPedFlag(kPedFlagIgnoresStimuli) != 0; }
bool IsMissionCritical(const CPed* ped) { return ped->GetPedFlag(kPedFlagMissionCritical) != 0; }
bool IsHiding(const CPed* ped) {
  return ped->IsPlayer() && static_cast<const CPlayerPed*>(ped)->inStealthProp != 0;
}
bool PassesDoor(CPed* ped) { return svc::Peds().UsingDoor(ped); }
bool HasAttackObjective(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  return o && o->kind == kObjectiveAttackPed;
}
// The target of the current attack order, none without one.
CEntity* AttackOrderTarget(CPed* ped) {
  // Gives null for a ped without AI, without an objective or with another kind of objective; the
  // cast below is valid only because the kind is tested first.
  PedAI* ai = GetPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  return o && o->kind == kObjectiveAttackPed
             ? static_cast<const AttackPedObjective*>(o)->target.Get()
             : nullptr;
}
// The script hears of it at its next step, out of this hit.
void TellMissionCritical(CPed* ped) {
  // The mode must be exactly 1 and a callback must be registered; otherwise the hit passes without
  // word to the script.
  if (IsMissionCritical(ped) && ped->GetPedFlag(kPedFlagMissionCriticalCallbackMode) == 1 &&
      ped->deathCallback.callback)
    svc::Script().MissionCriticalAttacked(ped);
}
bool IsScaredEmotion(int32_t e) { return e >= kVScared && e <= kIntimidated; }
// Takes the root of the magnitude and puts the sign back, as the root of a negative number is not
// a number. The fraction is cut off: 50 gives 7 and -20 gives -4.
int32_t IntSqrtSigned(int32_t v) {
  const int32_t root = static_cast<int32_t>(std::sqrt(static_cast<float>(v < 0 ? -v : v)));
  return v < 0 ? -root : root;
}
// The designated models no hit turns into an apology.
bool RefusesApology(const CPed*) { return false; }
constexpr float kApologyDamageLimit = 20.0f;
constexpr int32_t kSizeSmall = 0;
constexpr int32_t kPedFlagNoApology = 15;
constexpr int32_t kPedFlagSocialActionInterrupted = 96;
// How long a new exchange may wait for the trees to take it up.
constexpr uint32_t kTreeGraceMs = 500;

// The ped's second controller plays one of the names; no active node counts
// as `idle`.
bool SecondPlaysAny(CPed* ped, std::initializer_list<HashID> keys, bool idle) {
  // The caller chooses what an idle controller means. Update passes true where idling still counts
  // as taking part, and false where a certain animation must really be playing.
  const ActionController* second = svc::Peds().PedController(ped, 1);
  if (!second || !second->CurrentNode) return idle;
  for (HashID key : keys)
    if (second->IsPlaying(key, true, true)) return true;
  return false;
}
}  // namespace

// Also needs a target that still resolves, so a set state whose partner has vanished counts as not
// socializing, though Update still has to clean it up.
bool CPedEmotions::IsSocializing() const { return socialActive != 0 && socialTarget.Get(); }
CPed* CPedEmotions::Partner() const { return PedIn(socialTarget); }

// Records a wish and starts nothing itself. The lock on the target also lifts the distance and
// time limits in Update. With a null target the earlier emotionTarget stays in place.
void CPedEmotions::SetWantsToSocializeWith(CPed* target, bool endCurrent, int32_t pending,
                                           bool hostileAnswer) {
  // Comes first because StopSocializing clears the lock, the request time and the pending action
  // that are set below.
  if (endCurrent && socialActive != 0) StopSocializing();
  if (target && !Refers(emotionTarget, target)) {
    emotionTarget.Set(target->AsEntity());
    // Adjustments belong to one target, so they are dropped for a new one and kept when the same
    // ped is asked for again.
    adjusted = false;
    adjustAggression = adjustLiking = 0;
  }
  flagsA |= kLockedTarget;
  requestTime = Now();
  flagsC = hostileAnswer ? (flagsC | kHostileAnswer) : (flagsC & ~kHostileAnswer);
  flagsA = endCurrent ? (flagsA | kFinishAfter) : (flagsA & ~kFinishAfter);
  pendingAction = pending;
}

// Turns the mood the exchange ended in into lasting offsets. It needs socialTarget, currentEmotion
// and emotionToKeep as they stood during the exchange, so it has to run before they are reset.
void CPedEmotions::WriteBackEmotion() {
  CPed* partner = Partner();
  if (!partner) {
    // Alone, the personality drifts by what the exchange did to it.
    int32_t a = 0, l = 0;
    for (int32_t action = 0; action < kSocialActionCount; ++action) {
      a += AggressionShift(action, memory[action]);
      l += LikingShift(action, memory[action]);
    }
    // The root damps long exchanges: a sum of 100 moves the offset by 10, and four times as much
    // moves it by only 20.
    aggressionOffset += IntSqrtSigned(a);
    likingOffset += IntSqrtSigned(l);
    return;
  }
  requestedPlayerEmotion = -1;
  int32_t a = 0, l = 0;
  const int32_t e = GetEmotionTowards(partner, true, &a, &l);
  // Without blame, the mood shown to a player does not last: emotionToKeep replaces it. The same
  // goes for mission-created and mission-critical peds, whoever the partner is.
  const bool special = Refers(specialTarget, partner);
  if ((partner->IsPlayer() && !special) || owner->createdBy == kPedCreatedMission ||
      IsMissionCritical(owner))
    currentEmotion = emotionToKeep;
  // Nothing is stored when the mood did not change, or when the ped was already scared of a
  // partner it does not blame.
  if (currentEmotion == e || (IsScaredEmotion(e) && !special)) return;
  int32_t na = 0, nl = 0;
  // Looks for the point of the wanted mood nearest to the present aggression and liking, so the
  // stored shift is no larger than needed.
  if (!NearestMoodOf(currentEmotion, a, l, &na, &nl)) return;
  if (partner->IsPlayer()) {
    // Feelings towards the player have their own shifts and take the full difference. Another ped
    // changes the general offsets by half: from 4 to 9 adds 2.
    playerAggressionShift += na - a;
    playerLikingShift += nl - l;
  } else {
    aggressionOffset += (na - a) / 2;
    likingOffset += (nl - l) / 2;
  }
}

// Returns the ped to its idle state. The order matters at the start: the emotion is written back
// while the partner is still linked, and the locked emotion is judged before the flags it depends
// on are cleared.
void CPedEmotions::StopSocializing() {
  WriteBackEmotion();
  socialTarget.Set(nullptr);
  flagsA &= static_cast<uint8_t>(
      ~(kFinishAfter | kBegunByPlayer | kActed | kGoodTerms | kLockedTarget | kTemperLost));
  flagsB &= static_cast<uint8_t>(~(kGreetedByPlayer | kLeaving | 0x04 | 0x08 | 0x40));
  // A lock made for a hostile exchange ends with it, unless kLockKept marks it as older than the
  // exchange. That mark serves for one stop only, as the next statement clears it.
  if ((flagsC & kHostileExchange) && !(flagsC & kLockKept)) lockedEmotion = -1;
  flagsC &= static_cast<uint8_t>(~(kOpeningTurn | kHostileExchange | kLockKept | kHostileAnswer));
  socialActive = 0;
  sizeAdvantage = 0;
  chosenAction = previousAction = receivedAction = kNoAction;
  requestTime = 0;
  // Extortion outlives the exchange as long as a gift is still required, so it can be taken up
  // again later.
  if (extorting && owner && owner->requiredGift == 0) extorting = false;
  if (giftSeeking && owner && !owner->CanReceiveGift()) giftSeeking = false;
  hostileTurns = 0;
  pendingAction = kNoAction;
  StopHumiliation();
  StopSpeechAnim();
  responseTime = 1900;
  currentEmotion = kDismissive;
  if (owner) owner->SetPedFlag(kPedFlagSocialActionInterrupted, 0);
}

void CPedEmotions::ReleaseSocialStimulus() {
  CPed* partner = Partner();
  const CStimulus* s = owner ? GetPedCurrentStimulus(owner) : nullptr;
  // A stimulus from anyone other than the partner is left for the ped to react to.
  if (s && partner && s->GetSourcePed() == partner) SetPedCurrentStimulus(owner, nullptr);
}

// Checks each frame whether the exchange may go on. The conditions only ever raise the end flag,
// so their order does not matter, and the cleanup is done once at the bottom.
void CPedEmotions::Update() {
  if (!owner) return;
  TakeFactsWrites();
  if (socialActive == 0) {
    CPed* target = PedIn(emotionTarget);
    // An idle ped only has its wish checked: the lock goes when the target is gone, dead or
    // ignoring stimuli.
    if ((flagsA & kLockedTarget) && (!target || target->isDead || IgnoresStimuli(target)))
      flagsA &= static_cast<uint8_t>(~kLockedTarget);
    return;
  }
  CPed* partner = Partner();
  bool end = !partner;
  if (partner) {
    if (svc::Story().CutsceneRunning() || IgnoresStimuli(owner)) end = true;
    // An ambient ped stops for a scripted scene; a busy one has better to do.
    if ((owner->IsAmbient() && svc::Script().NisActive()) || IsBusy(owner)) end = true;
    const CPedEmotions* theirs = FindPedEmotions(partner);
    if (IgnoresStimuli(partner) || partner->isDead || PassesDoor(partner)) end = true;
    // A partner locked onto a third ped has other plans, even if it still stands here.
    if (theirs && (theirs->flagsA & kLockedTarget) && theirs->emotionTarget.Get() &&
        !Refers(theirs->emotionTarget, owner))
      end = true;
    // A locked target may be far away or slow to answer. Without the lock, distance is compared in
    // squares, so the limits must be squared as well.
    if (!(flagsA & kLockedTarget)) {
      const CVector d = owner->GetPosition() - partner->GetPosition();
      const float limit = IsMissionCritical(owner) ? kCriticalExchangeRange2 : kExchangeRange2;
      if (d.x * d.x + d.y * d.y + d.z * d.z > limit || Now() - turnTime > kExchangeTimeLimitMs)
        end = true;
    }
    if (partner->IsPlayer() && IsHiding(partner)) end = true;
    static const HashID kSystem = ComputeNameHash("Social_System"),
                        kWander = ComputeNameHash("Wander"),
                        kResponse = ComputeNameHash("Response"), kIdle = ComputeNameHash("Idle"),
                        kAnimations = ComputeNameHash("Animations"),
                        kExitNewKid = ComputeNameHash("ExitNewKid");
    // The partner's tree is judged only after more than 500 ms and once this ped has acted; the
    // owner's own tree is judged as soon as either has happened. Checking earlier would end an
    // exchange before the trees could show it.
    const uint32_t sinceStart = Now() - exchangeStartTime;
    // A partner whose tree has gone to something else has left the exchange.
    if (!partner->IsPlayer() && sinceStart > kTreeGraceMs && (flagsA & kActed) &&
        !SecondPlaysAny(partner, {kSystem, kWander, kResponse}, true))
      end = true;
    // So has the owner once its own tree had the time to take the exchange up.
    if ((sinceStart >= kTreeGraceMs || (flagsA & kActed)) &&
        !SecondPlaysAny(owner, {kSystem, kWander, kIdle, kAnimations}, true) &&
        !(partner->IsPlayer() && SecondPlaysAny(owner, {kExitNewKid}, false)))
      end = true;
  }
  if (!end) return;
  if (partner) {
    // Releases the partner's stimulus only if it is still turned to this ped. Its exchange is not
    // stopped here; that is left to its own checks.
    if (CPedEmotions* theirs = FindPedEmotions(partner))
      if (Refers(theirs->socialTarget, owner)) theirs->ReleaseSocialStimulus();
  }
  ReleaseSocialStimulus();
  StopSocializing();
}

// Called for a ped that has been hit. It returns true only when the player hit a ped able to
// answer that did not blame the player yet, and then a hostile exchange is prepared. In the other
// cases it records at most the blame.
bool CPedEmotions::ShouldAllowApology() {
  if (!owner || RefusesApology(owner)) return false;
  CPed* player = FindPlayerPed();
  CEntity* hitBy = owner->GetLastAttacker();
  CPed* attacker = hitBy && hitBy->IsPed() ? LivePed(hitBy) : nullptr;
  // The peds keep no damage of their last hit yet: every hit counts as light.
  const float lastHitDamage = 0.0f;
  const bool answers = !SocialIsFemale(owner) && SocialSizeOf(owner) != kSizeSmall &&
                       lastHitDamage < kApologyDamageLimit && !IgnoresStimuli(owner) &&
                       owner->GetPedFlag(kPedFlagNoApology) == 0;
  if (!answers) {
    // Only the blame is kept.
    if (attacker) {
      specialTarget.Set(attacker->AsEntity());
      this->attacker.Set(attacker->AsEntity());
      if (player && attacker == player) TellMissionCritical(owner);
    }
    apologiser.Set(nullptr);
    return false;
  }
  if (!attacker) return false;
  const bool playerHit = player && attacker == player;
  // A hit by another ped, or one during an attack order, leaves no room for talk, so only the
  // blame is stored.
  if (!playerHit || HasAttackObjective(owner)) {
    specialTarget.Set(attacker->AsEntity());
    this->attacker.Set(attacker->AsEntity());
    if (player && AttackOrderTarget(owner) == player->AsEntity()) TellMissionCritical(owner);
    return false;
  }
  // Must come before StopSocializing, which would otherwise drop a lock that was already there
  // when it ends a hostile exchange.
  if (Refers(emotionTarget, player) && lockedEmotion != -1) flagsC |= kLockKept;
  ReleaseSocialStimulus();
  if (socialActive != 0) StopSocializing();
  const int32_t e = GetEmotionTowards(player);
  // Read before the blame is overwritten in the next statement; afterwards it would be true for
  // every hit and no exchange would ever be offered.
  const bool already = Refers(specialTarget, player);
  specialTarget.Set(player->AsEntity());
  this->attacker.Set(player->AsEntity());
  apologiser.Set(nullptr);
  if (already) {
    TellMissionCritical(owner);
    return false;
  }
  emotionToKeep = e;
  // The town's grown-ups stay dismissive; the rest answer by how they felt.
  const int32_t f = owner->facts.Faction;
  int32_t locked = kDismissive;
  if (f != kFactionTownperson && f != kFactionShopkeep) {
    // Relies on the enum order. An unfriendly ped turns aggressive, a dismissive or friendly one
    // only unfriendly, and what remains, the scared emotions, becomes kVScared.
    if (e <= kUnfriendly)
      locked = kAggressive;
    else if (e == kDismissive || e == kFriendly || e == kVFriendly)
      locked = kUnfriendly;
    else
      locked = kVScared;
  }
  SetEmotionTowards(player, locked, true, false);
  SetWantsToSocializeWith(player, false, kNoAction, false);
  // Set after the old exchange was stopped, since StopSocializing clears it. From here on it makes
  // UpdateSocializing count hostile turns and lets the lock end with the exchange.
  flagsC |= kHostileExchange;
  receivedAction = kNoAction;
  return true;
}

}  // namespace social
