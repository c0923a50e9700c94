// The start of each of a ped's social turns: whom it approaches (its locked
// target, or someone the scan finds close by), whether it dares to, and the
// emotion it feels with what the exchange has done so far, then the action
// it chooses (and for a ped partner the partner's answer).
#include "acttree/controller/action_controller.h"
#include "ai/objectives/objective.h"
#include "ai/social/social_refs.h"
#include "ai/perception/ped_ai.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_tables.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"

namespace social {

namespace {
// Decides whether a ped takes a social turn now and plays it. ShouldSocialize is the way in: it
// sorts out the states that must not begin a turn, keeps or finds a candidate, and hands it to
// BeginTurnWithPlayer or BeginTurnWithPed. An opening turn clears memory, the counts of what the
// other side has done, and ReevaluateEmotion then builds the emotion from those counts. The chosen
// action is noted on the receiving side through NoteActionBy, so the order of reading and noting
// decides what each side already knows.
constexpr uint32_t kRetryDelayMs = 10000;
constexpr float kSearchRange = 4.0f;
constexpr int32_t kFrameSlice = 8;
constexpr int32_t kAttitudeAverse = 1;

bool IgnoresStimuli(const CPed* ped) { return ped->GetPedFlag(kPedFlagIgnoresStimuli) != 0; }
bool IsHiding(const CPed* ped) {
  return ped->IsPlayer() && static_cast<const CPlayerPed*>(ped)->inStealthProp != 0;
}
bool PassesDoor(CPed* ped) { return svc::Peds().UsingDoor(ped); }
int32_t CurrentObjectiveKind(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  return o ? o->kind : -1;
}
// A fight on the second controller: "Combat", or "CombatActions" outside it.
bool InCombat(CPed* ped) {
  if (svc::ActionTrees().InCombatNode(ped)) return true;
  static const HashID kCombatActions = ComputeNameHash("CombatActions");
  ActionController* second = svc::Peds().PedController(ped, 1);
  return second && second->IsPlaying(kCombatActions, true, true);
}
bool SecondPlays(CPed* ped, HashID key) {
  ActionController* second = svc::Peds().PedController(ped, 1);
  return second && second->IsPlaying(key, true, true);
}

// Entity status 6 keeps an ambient ped's search off.
constexpr uint8_t kStatusNoSocial = 6;
bool IsScared(int32_t e) { return e == kVScared || e == kScared; }
// A range test on PedEmotion's numbering, 3 to 6: both scared emotions count as wary too, and
// renumbering the enum would break it.
bool IsWary(int32_t e) { return e >= kDismissive && e <= kIntimidated; }
float Distance2(const CPed* a, const CPed* b) {
  const CVector d = a->GetPosition() - b->GetPosition();
  return d.x * d.x + d.y * d.y + d.z * d.z;
}
// The story missions whose passing lets peds near the player chat: none kept yet.
bool NearPlayerChatUnlocked() { return false; }

// The mood shifts an exchange's memory adds: aggression with the respect
// sign, liking whole, and the liking the other side heard at half weight.
void AddMemory(MoodInputs& in, const int32_t (&mine)[26], int32_t sign, bool shoveHarder) {
  for (int32_t a = 0; a < kSocialActionCount; ++a) {
    const int32_t n = mine[a];
    if (n <= 0) continue;
    const int32_t column = a == kAngryShove && shoveHarder ? n + 1 : n;
    in.extraAggression += AggressionShift(a, column) * sign;
    in.extraLiking += LikingShift(a, n);
  }
}
void AddHalfLiking(MoodInputs& in, const int32_t (&theirs)[26]) {
  // Each action is halved on its own and integer division rounds towards zero, so a shift of -3
  // adds -1 and a shift of 1 adds nothing.
  for (int32_t a = 0; a < kSocialActionCount; ++a)
    if (theirs[a] > 0) in.extraLiking += LikingShift(a, theirs[a]) / 2;
}
}  // namespace

bool CPedEmotions::IsBusy(CPed* ped) {
  if (!ped) return false;
  const int32_t kind = CurrentObjectiveKind(ped);
  return PassesDoor(ped) || IgnoresStimuli(ped) || kind == kObjectiveAttackPed ||
         kind == kObjectiveBreakProp || InCombat(ped);
}

// Adds to the inputs from InputsTowards what the partner did to this ped and, for a ped partner,
// half the liking of what this ped did to it, since that is what the partner's memory holds.
// partner must not be null. It also updates sizeAdvantage: sizes 2 and 1 give 1.
int32_t CPedEmotions::ReevaluateEmotion(CPed* partner) {
  MoodInputs in = InputsTowards(partner);
  // An English pass makes the player's shoves count harder; none is kept yet.
  AddMemory(in, memory, RespectSign(0), false);
  if (!partner->IsPlayer())
    if (const CPedEmotions* theirs = FindPedEmotions(partner)) AddHalfLiking(in, theirs->memory);
  sizeAdvantage = SocialSizeOf(owner) - SocialSizeOf(partner);
  return ComputeEmotion(in);
}

// Returns the nearest one to talk to, or null. The owner's own state is tested first, so the scan
// runs only for a wandering ped.
CPed* CPedEmotions::SearchPartner() {
  bool due = true;
  if (svc::Peds().PedFrameSlice(owner, kFrameSlice, &due) && !due) return nullptr;
  if (owner->IsAmbient() && svc::Script().NisActive()) return nullptr;
  if (PassesDoor(owner) || CurrentObjectiveKind(owner) != kObjectiveWander) return nullptr;
  static const HashID kWanderKey = ComputeNameHash("Wander");
  static const HashID kSocialSystemKey = ComputeNameHash("Social_System");
  if (!SecondPlays(owner, kWanderKey) && !SecondPlays(owner, kSocialSystemKey)) return nullptr;
  const bool ambient = owner->IsAmbient();
  if (ambient && owner->GetStatus() == kStatusNoSocial) return nullptr;
  // The nearest one close by that would talk: the player, or a wandering ped.
  CPed* best = nullptr;
  float bestDistance2 = kSearchRange * kSearchRange;
  auto consider = [&](CPed* p) {
    if (!p || p == owner || p->isDead || IgnoresStimuli(p) || PassesDoor(p)) return;
    if (ambient && p->GetStatus() == kStatusNoSocial) return;
    const float d2 = Distance2(owner, p);
    // The limit shrinks with each one accepted. An equal distance still passes, so someone at
    // exactly 4 units counts, and on a tie the later one wins, which favours the player,
    // considered last.
    if (d2 > bestDistance2) return;
    if (p->IsPlayer()) {
      if (IsHiding(p) || !owner->IsVisibleInCamera()) return;
    } else {
      const CPedEmotions* theirs = FindPedEmotions(p);
      if (p->createdBy == kPedCreatedMission || CurrentObjectiveKind(p) != kObjectiveWander ||
          !SecondPlays(p, kWanderKey))
        return;
      if (theirs &&
          ((theirs->Partner() && theirs->Partner() != owner) || (theirs->flagsA & kLockedTarget)))
        return;
    }
    best = p;
    bestDistance2 = d2;
  };
  for (int32_t i = 0; i < owner->nearbyCount && i < kNearbyPedMax; ++i) {
    CEntity* e = owner->nearbyPeds[i].Get();
    consider(e && e->IsPed() ? LivePed(e) : nullptr);
  }
  consider(FindPlayerPed());
  return best;
}

// Returns true when the ped has a turn to play. States 3 and 4 are turned away because their
// action comes from elsewhere: ReactToPlayerAction sets 3 with a tattle or flight already chosen,
// and BeginTurnWithPed sets 4 on the partner it answers for.
bool CPedEmotions::ShouldSocialize() {
  if (!owner) return false;
  if (socialActive == 3 || socialActive == 4 || socialActive == 6 || IgnoresStimuli(owner))
    return false;
  const uint32_t now = Now();
  // An idle ped without a locked target waits 10 seconds after turnTime. The unsigned subtraction
  // stays right when the clock wraps.
  if (socialActive == 0 && !(flagsA & kLockedTarget) && now - turnTime < kRetryDelayMs)
    return false;
  CPed* candidate = Partner();
  if (!candidate) {
    if (socialActive != 0) StopSocializing();
    if (flagsA & kLockedTarget) {
      candidate = PedIn(emotionTarget);
      if (!candidate || IgnoresStimuli(candidate)) return false;
      if (candidate->IsPlayer()) {
        if (IsHiding(candidate) || PassesDoor(candidate)) return false;
      } else {
        const CPedEmotions* theirs = FindPedEmotions(candidate);
        if (IsBusy(candidate) || (theirs && theirs->IsSocializing() && theirs->Partner() != owner))
          return false;
      }
      if (!(flagsA & (kFinishAfter | kBegunByPlayer)) && !(flagsC & kHostileExchange) &&
          !svc::AI().CanSee(owner, candidate->AsEntity()))
        return false;
    } else {
      candidate = SearchPartner();
      if (!candidate) return socialActive == 1 || socialActive == 2 || socialActive == 5;
    }
  } else if (socialActive == 1 || socialActive == 2) {
    // A turn is already under way, so none is begun. State 5, set once ReactToPlayerAction takes a
    // move, goes on to a fresh turn.
    return true;
  }
  return candidate->IsPlayer() ? BeginTurnWithPlayer(candidate) : BeginTurnWithPed(candidate);
}

// Plays the ped's half of a turn with the player. Only state 0 is an opening, which must pass the
// refusals first; other states keep the exchange's memory.
bool CPedEmotions::BeginTurnWithPlayer(CPed* player) {
  const uint32_t now = Now();
  const bool locked = (flagsA & kLockedTarget) != 0;
  const bool lockedOnPlayer = Refers(emotionTarget, player) && lockedEmotion != -1;
  bool opening = false;
  if (socialActive == 0) {
    if (!locked) {
      const CPedEmotions* theirs = FindPedEmotions(player);
      if ((flagsC & kPlayerHostileRules) && theirs && Refers(theirs->specialTarget, owner))
        return false;
      for (int32_t i = 0, n = svc::Peds().PedSlotCount(); i < n; ++i) {
        CPed* p = svc::Peds().PedInSlot(i);
        const CPedEmotions* e = p && p != owner ? FindPedEmotions(p) : nullptr;
        if (e && e->IsSocializing() && e->Partner() == player) return false;
      }
      if (!(flagsC & kHostileExchange)) {
        const int32_t e = lockedOnPlayer ? lockedEmotion : GetEmotionTowards(player);
        if (IsScared(e) && !Refers(fledFrom, player)) return false;
        // Of the nine emotions only kAggressive, kAnnoyed and kUnfriendly get past here freely; a
        // scared ped does so only when fledFrom names the player, which leads to the parting
        // below.
        if (e == kDismissive || e == kIntimidated || e == kFriendly || e == kVFriendly ||
            owner->GetAttitudeToType(kFactionPlayer1) > kAttitudeAverse)
          return false;
        // Losing this roll stamps turnTime and so starts the 10 second wait; the refusals above
        // leave it alone and can be tried again at the next call.
        if (SocialRandomInRange(1, 100) < 25) {
          turnTime = now;
          return false;
        }
      }
    }
    ++SocialCounters().begun;
    exchangeStartTime = now;
    for (int32_t& m : memory) m = 0;
    flagsA &= static_cast<uint8_t>(~kActed);
    opening = true;
  }
  turnTime = now;
  socialTarget.Set(player->AsEntity());
  socialActive = 1;
  int32_t e = lockedOnPlayer ? lockedEmotion : ReevaluateEmotion(player);
  // A scared ped meeting the player it fled from does not act: it is marked as leaving,
  // ContinueSocializing takes over and nothing is chosen here.
  if (IsScared(e) && opening && pendingAction == kNoAction && Refers(fledFrom, player)) {
    flagsB |= kLeaving;
    specialTarget.Set(player->AsEntity());
    attacker.Set(player->AsEntity());
    ContinueSocializing();
    return false;
  }
  bool keptSet = false;
  // Fear is masked unless specialTarget names the player. With e at kIntimidated (6) on an
  // ordinary opening, emotionToKeep holds 6 while the ped acts on kFriendly (7).
  if (IsWary(e) && e != kDismissive && !Refers(specialTarget, player)) {
    if (opening && !(flagsC & kHostileExchange)) {
      emotionToKeep = e;
      keptSet = true;
    }
    e = kFriendly;
  } else if (lockedEmotion != -1 && !(flagsC & kHostileExchange)) {
    e = lockedEmotion;
    emotionToKeep = e;
    keptSet = true;
  }
  currentEmotion = e;
  if (opening && !(flagsC & kHostileExchange) && !keptSet) emotionToKeep = currentEmotion;
  ChooseHumiliationAnim(currentEmotion > kDismissive);
  ChooseSpeechAnim(currentEmotion);
  const bool acted = (flagsA & kActed) != 0;
  // receivedAction counts only while kActed is set. An opening clears that flag, so a move left
  // over from an earlier exchange is not answered as new.
  ChooseSocialAction(opening,
                     (flagsC & kHostileAnswer) || (IsHostileAction(receivedAction) && acted),
                     IsRudeAction(receivedAction) && acted);
  flagsA &= static_cast<uint8_t>(~kBegunByPlayer);
  flagsC &= static_cast<uint8_t>(~kHostileAnswer);
  previousAction = chosenAction;
  if (CPedEmotions* theirs = GetPedEmotions(player)) {
    theirs->NoteActionBy(owner, chosenAction);
    theirs->flagsB = opening ? (theirs->flagsB | kGreetedByPlayer)
                             : (theirs->flagsB & static_cast<uint8_t>(~kGreetedByPlayer));
  }
  flagsC = opening ? (flagsC | kOpeningTurn) : (flagsC & static_cast<uint8_t>(~kOpeningTurn));
  return true;
}

// Runs on the receiving side and records what the other ped did to it. The three tests are
// independent, so one action may set several refs, and each ref names the latest doer.
void CPedEmotions::NoteActionBy(CPed* by, int32_t action) {
  if (!by || action < 0 || action >= kSocialActionCount) return;
  if (IsRudeAction(action)) rudePed.Set(by->AsEntity());
  if (IsHostileAction(action)) specialTarget.Set(by->AsEntity());
  if (IsPhysicalAction(action)) attacker.Set(by->AsEntity());
  ++memory[action];
}

// Plays both halves of a turn between two peds. False when the candidate has no emotions, or when
// the owner declines or leaves.
bool CPedEmotions::BeginTurnWithPed(CPed* candidate) {
  CPedEmotions* theirs = GetPedEmotions(candidate);
  if (!theirs) return false;
  const uint32_t now = Now();
  const bool lockedOnIt = Refers(emotionTarget, candidate) && lockedEmotion != -1;
  bool opening = false;
  if (socialActive == 0) {
    if (!(flagsA & kLockedTarget) && !(flagsC & kHostileExchange)) {
      const int32_t e = lockedOnIt ? lockedEmotion : GetEmotionTowards(candidate);
      const bool fled = Refers(fledFrom, candidate);
      bool refuse = false;
      // On a roll of 30 kAnnoyed goes ahead, since it refuses below 25, while kFriendly refuses
      // below 50. kDismissive must reach 60, must not have fled from the candidate, and must then
      // reach 25 on a second roll.
      if (IsScared(e))
        refuse = !fled;
      else if (e == kIntimidated)
        refuse = true;
      else if (e == kDismissive)
        refuse = SocialRandomInRange(1, 100) < 60 || fled || SocialRandomInRange(1, 100) < 25;
      else
        refuse = SocialRandomInRange(1, 100) < (e == kFriendly || e == kVFriendly ? 50 : 25);
      if (!refuse && (e == kDismissive || e == kFriendly || e == kVFriendly))
        if (CPed* player = FindPlayerPed(); player && Distance2(owner, player) < 9.0f)
          refuse = !NearPlayerChatUnlocked();
      if (refuse) {
        turnTime = now;
        return false;
      }
    }
    ++SocialCounters().begun;
    exchangeStartTime = theirs->exchangeStartTime = now;
    for (int32_t i = 0; i < kSocialActionCount; ++i) memory[i] = theirs->memory[i] = 0;
    flagsA &= static_cast<uint8_t>(~kActed);
    theirs->flagsA &= static_cast<uint8_t>(~kActed);
    opening = true;
  }
  turnTime = theirs->turnTime = now;
  socialTarget.Set(candidate->AsEntity());
  socialActive = 1;
  // State 4 keeps the partner from beginning a turn of its own in ShouldSocialize, and its
  // socialTarget pointing back makes the pairing mutual.
  theirs->socialActive = 4;
  theirs->socialTarget.Set(owner->AsEntity());

  int32_t mine = lockedOnIt ? lockedEmotion : ReevaluateEmotion(candidate);
  if (IsScared(mine) && opening && Refers(fledFrom, candidate)) {
    flagsB |= kLeaving;
    specialTarget.Set(candidate->AsEntity());
    attacker.Set(candidate->AsEntity());
    ContinueSocializing();
    return false;
  }
  if (lockedEmotion == -1 && IsWary(mine) && !Refers(specialTarget, candidate)) mine = kFriendly;
  currentEmotion = mine;
  ChooseHumiliationAnim(mine > kDismissive);
  ChooseSocialAction(opening, (flagsC & kHostileAnswer) || IsHostileAction(theirs->previousAction),
                     IsRudeAction(theirs->previousAction));
  flagsC &= static_cast<uint8_t>(~kHostileAnswer);
  previousAction = chosenAction;
  // Noted before the partner's emotion is read. A hostile action makes the owner its
  // specialTarget, so an answer of kIntimidated stands; without that grudge it becomes kFriendly.
  theirs->NoteActionBy(owner, chosenAction);

  const bool lockedOnMe = Refers(theirs->emotionTarget, owner) && theirs->lockedEmotion != -1;
  int32_t answer = lockedOnMe ? theirs->lockedEmotion : theirs->ReevaluateEmotion(owner);
  if (IsWary(answer) && !Refers(theirs->specialTarget, owner)) answer = kFriendly;
  theirs->currentEmotion = answer;
  theirs->ChooseSocialAction(false, IsHostileAction(chosenAction), IsRudeAction(chosenAction));
  theirs->flagsB = opening ? (theirs->flagsB | kGreetedByPlayer)
                           : (theirs->flagsB & static_cast<uint8_t>(~kGreetedByPlayer));
  flagsC = opening ? (flagsC | kOpeningTurn) : (flagsC & static_cast<uint8_t>(~kOpeningTurn));
  theirs->previousAction = theirs->chosenAction;
  // The answer enters the owner's memory last, so it first counts when the next turn works out the
  // emotion.
  NoteActionBy(candidate, theirs->chosenAction);
  return true;
}

}  // namespace social
