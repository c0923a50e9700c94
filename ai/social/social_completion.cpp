// A ped waiting for its partner's answer, and what its own action does when
// the tree has played it: a flight, a tattle, a lost temper or a gift ends
// the exchange; any other action passes the turn.
#include "acttree/controller/ped_controllers.h"
#include "ai/social/social_refs.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_tables.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/audio_service.h"
#include "services/ped_service.h"

namespace social {

namespace {
// The same number is named kPedFlagSocialActionInterrupted in social_exchange.cpp, where
// StopSocializing sets it back to 0, so the two constants must change together.
constexpr int32_t kPedFlagActionInterrupted = 96;
constexpr uint32_t kKissWaitMs = 30000;
constexpr uint32_t kPairExchangeLimitMs = 30000;
constexpr int32_t kLostTemperAttackLevel = 2;
constexpr int32_t kPedFlagNoPlayerSocial = 69;
constexpr int32_t kGreetStimulus = 56;
constexpr int32_t kPedFlagFollows = 84;
// Flag B: the emotion the exchange ends on is not written back.
constexpr uint8_t kEmotionKept = 0x10;

bool IsHidingPlayer(const CPed* ped) {
  return ped->IsPlayer() && static_cast<const CPlayerPed*>(ped)->inStealthProp != 0;
}
// The ped's second controller still plays one of its social animations.
bool PlaysAnimation(const CPed* ped) {
  return ped && ped->trees && ped->trees->controllers[1].IsPlayingName("Animations", true, true);
}
// Takes over the objective. It goes to the front of the ped's queue, or is deleted when the ped
// has no AI, so a caller can pass a fresh object and must not touch it afterwards.
void QueueAtFront(CPed* ped, Objective* o) {
  PedAI* ai = GetPedAI(ped);
  if (ai)
    ai->queue.AddObjectiveAtFront(o);
  else
    delete o;
}
constexpr int32_t kStatTemper = 14;
constexpr int32_t kStatTattle = 7;
constexpr int32_t kPedFlagScriptGift = 71;
// The player's moves that cut into a ped's completing action, in the order looked for.
constexpr int32_t kInterruptKinds[] = {55, 9, 53, 28, 31, 34, 49, 56};
constexpr uint32_t kBoredomStepMs = 3000;
constexpr uint32_t kGoodTermsStepMs = 2000;

// What the two memories of an exchange add up to for each side: each memory
// holds what the other did; a side hears the other's liking at half weight.
struct ExchangeSums {
  int32_t ownAggression = 0, partnerAggression = 0, ownLiking = 0, partnerLiking = 0;
};
// The halving is done action by action in whole numbers, so odd shifts lose their remainder before
// they are added: a shift of 3 is heard as 1, and two shifts of 1 are heard as 0, not 1.
// Aggression is not shared between the sides, but its sign is flipped or kept by each side's
// RespectSign.
ExchangeSums SumExchange(const CPedEmotions& me, const CPedEmotions& them) {
  ExchangeSums s;
  const int32_t mySign = me.RespectSign(0), theirSign = them.RespectSign(0);
  for (int32_t a = 0; a < kSocialActionCount; ++a) {
    s.ownAggression += AggressionShift(a, me.memory[a]) * mySign;
    s.partnerAggression += AggressionShift(a, them.memory[a]) * theirSign;
    s.ownLiking += LikingShift(a, me.memory[a]) + LikingShift(a, them.memory[a]) / 2;
    s.partnerLiking += LikingShift(a, me.memory[a]) / 2 + LikingShift(a, them.memory[a]);
  }
  return s;
}
// Reads the owner without a test, so both sides must have one before the exchange is weighed.
int32_t Threshold(const CPedEmotions& e) { return TemperThreshold(e.owner->facts.Faction); }
// A side whose anger outweighs its liking past its temper, facing the one it blames.
bool LosesTemper(const CPedEmotions& self, const CPedEmotions& other, int32_t aggression,
                 int32_t liking) {
  // The tests run from fixed conditions to the dice, so a random number is drawn only for a side
  // that could really lose its temper. A locked emotion or authority close by rules it out at
  // once.
  if ((self.flagsB & CPedEmotions::kAuthorityClose) || self.lockedEmotion != -1) return false;
  if (!IsHostileAction(self.previousAction) && !IsHostileAction(other.previousAction)) return false;
  if (!Refers(self.specialTarget, other.owner)) return false;
  // Reaching the threshold is enough: with a threshold of 6, aggression 10 against liking 4
  // passes, while aggression 9 does not.
  if (aggression - liking < Threshold(self) || self.currentEmotion != kAggressive ||
      self.sizeAdvantage >= 1)
    return false;
  return SocialRandomInRange(0, 100) < self.owner->GetStat(kStatTemper);
}
// A side tired of the exchange: a rude last word, or too little liking for how long it lasts.
bool Bored(const CPedEmotions& self, int32_t liking, uint32_t elapsedMs) {
  // A rude last word gets its own roll, and when that fails the liking test below still gets its
  // chance.
  if (IsRudeAction(self.previousAction) && SocialRandomInRange(0, 100) < 25) return true;
  // Each full 3000 ms asks for one more point of liking. After 30000 ms with a threshold of 6, a
  // liking below 10 - 6 = 4 can bore the ped. The cast keeps the comparison signed; without it a
  // negative liking would turn into a huge unsigned number and never count as too low.
  return liking < static_cast<int32_t>(elapsedMs / kBoredomStepMs) - Threshold(self) &&
         SocialRandomInRange(0, 100) < 33;
}
bool ReadyToPart(const CPedEmotions& self, int32_t liking, uint32_t elapsedMs) {
  // Works like Bored but with a shorter step, so the demand grows faster: 30000 ms gives 15, and
  // with a threshold of 6 a liking below 9 is ready to part.
  return liking < static_cast<int32_t>(elapsedMs / kGoodTermsStepMs) - Threshold(self) &&
         SocialRandomInRange(0, 100) < 75;
}

// What a frightened ped hands over when its kGive completes. Any other emotion yields 0, which the
// caller takes as no transfer at all.
uint32_t GiftMoney(int32_t emotion) {
  switch (emotion) {
    case kIntimidated:
      return 100;
    case kScared:
      return 500;
    case kVScared:
      return 1000;
    default:
      return 0;
  }
}
}  // namespace

SocialCounts& SocialCounters() {
  static SocialCounts counts;
  return counts;
}

// Runs the wait for an answer. True means the ped goes on waiting; false means there is nothing to
// wait for or the wait has been settled, usually by a new socialActive, by ContinueSocializing or
// by the end of the exchange. While a player still has time to answer, the result is that of
// ReactToPlayerAction.
bool CPedEmotions::UpdateSocializing() {
  if (!owner) return false;
  // Set before any early return. CompleteSocialAction reads it to tell a first call from a later
  // one, and Update uses it to start checking the trees.
  flagsA |= kActed;
  CPed* partner = Partner();
  if (partner && !partner->IsPlayer() && socialActive != 3 && PlaysAnimation(owner)) return true;
  if (socialActive != 2 && socialActive != 4) return false;
  const uint32_t now = Now();
  // A grapple restarts the wait at each update, so the response time cannot run out while it
  // lasts.
  if (owner->grapplePartner) turnTime = now;
  // The player's own line does not eat into the ped's wait for an answer.
  if (partner && partner->IsPlayer() && svc::Audio().IsPedSpeaking(partner->AsEntity()))
    turnTime += now - CFrameTimer::m_previousGameTimeMs;
  if (!partner) {
    StopSocializing();
    return false;
  }
  if (!partner->IsPlayer()) {
    const CPedEmotions* theirs = FindPedEmotions(partner);
    // The partner counts as gone when it has no emotions, no running exchange or no partner of its
    // own. Being paired with someone else counts too, except for a ped with a locked emotion,
    // which keeps waiting.
    const bool deserted = !theirs || theirs->socialActive == 0 || !theirs->Partner() ||
                          (theirs->Partner() != owner && lockedEmotion == -1);
    // A deserted ped gives up after half its response time: with the 1900 ms that StopSocializing
    // sets, after more than 950 ms.
    if (deserted && now - turnTime > static_cast<uint32_t>(responseTime / 2)) {
      flagsB |= kLeaving;
      ContinueSocializing();
      return false;
    }
    // There is no time limit here for a partner that is still present. Its own
    // CompleteSocialAction moves this side on by setting socialActive to 3 or 5.
    return true;
  }
  const uint32_t limit = IsReadyToBeKissed() ? kKissWaitMs : static_cast<uint32_t>(responseTime);
  if (now - turnTime < limit) return ReactToPlayerAction(false);
  // The player let the time run out in a hostile exchange. From two hostile turns on it is decided
  // here, one turn earlier than in CompleteSocialAction, which waits for three.
  if (flagsC & kHostileExchange) {
    if (hostileTurns >= 2) {
      // A locked emotion overrides the current one. The range test below relies on the scared
      // emotions standing next to each other in the enum, from kVScared to kIntimidated.
      const int32_t e = lockedEmotion != -1 ? lockedEmotion : currentEmotion;
      if (e >= kVScared && e <= kIntimidated) {
        flagsB |= kLeaving;
        flagsC &= static_cast<uint8_t>(~kHostileExchange);
      } else {
        flagsA |= kTemperLost;
      }
      ContinueSocializing();
    } else if (socialActive == 2) {
      turnTime = now;
      socialActive = 5;
    }
    return false;
  }
  // The order of these tests decides which ending wins: a locked emotion comes before good terms,
  // and good terms before extortion. Only a ped with none of them says goodbye straight away.
  if (socialActive == 2 && lockedEmotion != -1) {
    turnTime = now;
    socialActive = 5;
  } else if (flagsA & kGoodTerms) {
    flagsB |= kLeaving;
    turnTime = now;
    socialActive = 5;
  } else if (extorting) {
    // State 3 goes with an action that is already chosen. previousAction is set along with it
    // because the hostility tests look at that field, not at chosenAction.
    socialActive = 3;
    chosenAction = previousAction = kHumiliateAttack;
  } else {
    flagsB |= kLeaving;
    ContinueSocializing();
  }
  return false;
}

// Settles what follows an action. True means the action is not over and the call must be repeated;
// false means the next state is set or the exchange has ended. The player's interruptions are
// looked at first, then actions that end the exchange, then hostile exchanges that ran too long,
// and last the passing of the turn.
bool CPedEmotions::CompleteSocialAction() {
  if (!owner) return false;
  flagsB &= static_cast<uint8_t>(~kGreetedByPlayer);
  flagsC &= static_cast<uint8_t>(~kOpeningTurn);
  // Has to be read before the flag is set in the next statement, or the first call could not be
  // told from later ones.
  const bool hadActed = (flagsA & kActed) != 0;
  flagsA |= kActed;
  if (IsSocializing()) {
    if (PlaysAnimation(owner)) return true;
    // Holds an interrupted action back for one call: the flag set above makes hadActed true the
    // next time, so the ped does not hang here even if the interruption flag stays up.
    if (owner->GetPedFlag(kPedFlagActionInterrupted) != 0 && !hadActed) return true;
  }
  ++SocialCounters().played;
  CPed* partner = Partner();
  CPedEmotions* theirs = partner ? FindPedEmotions(partner) : nullptr;
  const uint32_t now = Now();
  // Must run before StopSocializing on either side, because ReleaseSocialStimulus finds the
  // partner through socialTarget, which StopSocializing clears.
  auto release = [&] {
    ReleaseSocialStimulus();
    if (theirs) theirs->ReleaseSocialStimulus();
  };
  // What the player did while the action played: a threat, the shove, a gift or a shrug.
  int32_t cut = -1;
  CStimulus* cutStimulus = nullptr;
  if (partner && partner->IsPlayer()) {
    // The first kind found wins and the rest are not looked for, so the order of the table is a
    // priority: a player who sent both 55 and 28 is taken as a threat, not as a giver.
    for (int32_t k : kInterruptKinds)
      if ((cutStimulus = FindPartnerStimulus(k))) {
        cut = k;
        break;
      }
    // The move is counted in memory, from which the liking and aggression sums are built. Kind 53
    // has no case: it stops the search but leaves no record, and below it counts as neither
    // threat, shrug nor gift.
    switch (cut) {
      case 55:
        ++memory[kHumiliateAttack];
        break;
      case 9:
        ++memory[kInsultLevel1];
        break;
      case 28:
        ++memory[kGive];
        break;
      case 31:
        ++memory[kBringItOn];
        break;
      case 34:
        ++memory[kExtort];
        break;
      case 49:
        ++memory[kLaugh];
        break;
      case 56:
        ++memory[kDismissArmShrug];
        receivedAction = kDismissArmShrug;
        break;
      default:
        break;
    }
  }
  const bool threat = cut == 55 || cut == 9 || cut == 31 || cut == 34 || cut == 49;
  const bool shrugged = cut == 56;
  const bool gift = cut == 28;
  // A threat is found only with a player as partner, so partner cannot be null here. It also
  // cancels an earlier apology and moves the blame to the player.
  if (threat) {
    apologiser.Set(nullptr);
    specialTarget.Set(partner->AsEntity());
    if (cut == 55 || cut == 49) {
      attacker.Set(partner->AsEntity());
      receivedAction = kAngryShove;
      // Anyone but a male above small size breaks off and runs or tells. The three excluded
      // actions must pass through to their own cases further down; otherwise a flight could be
      // chosen again instead of being carried out.
      if (!IsMaleAboveSmall() && chosenAction != kFlee && chosenAction != kTattle &&
          chosenAction != kLostTemper) {
        // Telling needs all four conditions. If one fails, for instance because no authority is
        // near, the ped flees instead.
        const bool tattles = owner->GetStat(kStatTattle) > 0 && (flagsB & kAuthorityNear) &&
                             owner->IsAmbient() && owner->GetPedFlag(kPedFlagMissionCritical) == 0;
        chosenAction = previousAction = tattles ? kTattle : kFlee;
        socialActive = 3;
        return false;
      }
    } else {
      receivedAction = kLaugh;
    }
  }
  // A gift the ped was after keeps the exchange going.
  auto giftKeepsItGoing = [&] {
    // Noted even when the gift was not wanted and the function returns false.
    receivedAction = kGive;
    if (!(extorting || giftSeeking ||
          (owner->requiredGift != 0 && owner->GetPedFlag(kPedFlagScriptGift) == 1)))
      return false;
    // Cleared before the exchange continues, so that a wanted gift calls off a goodbye already
    // under way.
    flagsB &= static_cast<uint8_t>(~kLeaving);
    ContinueSocializing();
    return true;
  };
  auto takeTurnAgain = [&] {
    flagsB &= static_cast<uint8_t>(~kLeaving);
    turnTime = now;
    socialActive = 5;
  };
  // These cases apply to a player partner only. An action without a case here, or with a switch
  // that breaks, falls through to the handling shared by all partners.
  if (partner && partner->IsPlayer()) {
    switch (chosenAction) {
      case kDismissArmShrug:
      case kLaugh:
      case kWave:
      case kAcceptApology:
        if (cutStimulus) MarkStimulusHandled(cutStimulus);
        if (threat) {
          // After a shrug or a wave the threatened ped just gets another turn, but a threat thrown
          // into its laugh or its acceptance of an apology costs it its temper.
          if (chosenAction == kDismissArmShrug || chosenAction == kWave) {
            takeTurnAgain();
          } else {
            flagsA |= kTemperLost;
            ContinueSocializing();
          }
          return false;
        }
        if (shrugged) {
          takeTurnAgain();
          return false;
        }
        if (gift && giftKeepsItGoing()) return false;
        if (chosenAction == kAcceptApology) apologiser.Set(partner->AsEntity());
        if (!(flagsB & kEmotionKept)) WriteBackEmotion();
        release();
        StopSocializing();
        return false;
      case kChitChat:
        if (threat || shrugged) {
          takeTurnAgain();
          return false;
        }
        if (gift && giftKeepsItGoing()) return false;
        // One undisturbed round of small talk is enough with a player: the next thing the ped does
        // is leave.
        flagsB |= kLeaving;
        ContinueSocializing();
        return false;
      case kHumiliateAttack:
        if (threat) {
          flagsA |= kTemperLost;
          ContinueSocializing();
          return false;
        }
        if (shrugged) {
          takeTurnAgain();
          return false;
        }
        if (flagsA & kFinishAfter) {
          StopSocializing();
          return false;
        }
        // The humiliation is followed by a laugh. When that completes, this function is entered
        // again with kLaugh, whose case above closes the exchange.
        chosenAction = previousAction = kLaugh;
        socialActive = 3;
        return false;
      default:
        break;
    }
  }
  if (partner) {
    switch (chosenAction) {
      case kFlee:
        turnTime = now;
        fledFrom.Set(partner->AsEntity());
        // The objective is built from the local partner pointer and queued first, since
        // StopSocializing drops the ped's own link to the partner.
        QueueAtFront(owner, new FleeObjective(owner, partner->AsEntity()));
        release();
        StopSocializing();
        return false;
      case kTattle:
        turnTime = now;
        release();
        // No objective is queued for telling. The partner is left behind as the sensed entity and
        // as the target, so whoever carries on still knows whom it is about.
        if (PedAI* ai = GetPedAI(owner)) ai->state.SetSensedEntity(partner->AsEntity());
        owner->SetTargetWithKind(partner->AsEntity(), 0);
        StopSocializing();
        return false;
      case kLostTemper:
        QueueAtFront(owner,
                     new AttackPedObjective(owner, partner->AsEntity(), kLostTemperAttackLevel));
        release();
        StopSocializing();
        return false;
      case kGive: {
        // Must be read before StopSocializing, which resets currentEmotion to kDismissive and
        // would make the sum 0. A kScared ped, for example, loses 500 and the partner gains the
        // same 500.
        const uint32_t money = GiftMoney(currentEmotion);
        if (money) {
          owner->SpendMoney(money);
          partner->AddMoney(money);
        }
        turnTime = now;
        QueueAtFront(owner, new FleeObjective(owner, partner->AsEntity()));
        release();
        // The other ped is sent off only if it is still paired with this one, so that an exchange
        // it has since begun with someone else is left alone.
        if (theirs && theirs->Partner() == owner && !partner->IsPlayer()) {
          theirs->flagsB |= kLeaving;
          theirs->ContinueSocializing();
        }
        StopSocializing();
        return false;
      }
      default:
        break;
    }
    // Between two peds a mild last word closes the exchange, a humiliation is
    // laughed off, and a follow only goes on for a ped that would follow.
    if (!partner->IsPlayer()) {
      switch (chosenAction) {
        case kDismissArmShrug:
        case kLaugh:
        case kWave:
        case kAcceptApology:
          if (chosenAction == kAcceptApology) apologiser.Set(partner->AsEntity());
          if (!(flagsB & kEmotionKept)) WriteBackEmotion();
          release();
          StopSocializing();
          return false;
        case kHumiliateAttack:
          chosenAction = previousAction = kLaugh;
          socialActive = 3;
          // The victim does not wait for the laugh to end; it is told to leave at once.
          if (theirs) {
            theirs->flagsB |= kLeaving;
            theirs->ContinueSocializing();
          }
          return false;
        case kFollow:
          // All three conditions must be clear for the follow to go on: the ped has the flag, the
          // action has no override and the ped was not created by a mission.
          if (owner->GetPedFlag(kPedFlagFollows) == 0 || overrideFlags[kFollow] != 0 ||
              owner->createdBy == kPedCreatedMission) {
            release();
            StopSocializing();
            return false;
          }
          break;
        default:
          break;
      }
    }
    // A hostile exchange gone on too long: the scared leave, the rest lose their temper.
    if ((flagsC & kHostileExchange) && hostileTurns >= 3) {
      const int32_t e = lockedEmotion != -1 ? lockedEmotion : currentEmotion;
      if (e >= kVScared && e <= kIntimidated) {
        flagsB |= kLeaving;
        flagsC &= static_cast<uint8_t>(~kHostileExchange);
      } else {
        flagsA |= kTemperLost;
      }
      ContinueSocializing();
      return false;
    }
  }
  // A partner is free when it is alive and paired with this ped or with nobody. A player, or a ped
  // with a locked emotion, does not need this and goes on regardless.
  const bool partnerFree =
      theirs && (theirs->Partner() == owner || !theirs->Partner()) && !partner->isDead;
  if (partner && (lockedEmotion != -1 || partner->IsPlayer() || partnerFree)) {
    if (partner->IsPlayer()) {
      turnTime = now;
      // After a follow-up action in state 3 the ped gets a turn of its own; otherwise it waits for
      // the player in state 2, with the time running from now.
      socialActive = socialActive == 3 ? 5 : 2;
      return false;
    }
    // The opening action hands over for the first time: this side starts waiting and the partner
    // goes to state 3.
    if (socialActive == 1) {
      turnTime = now;
      socialActive = 2;
      if (theirs) theirs->socialActive = 3;
      return false;
    }
    if (socialActive == 3 && lockedEmotion == -1 &&
        (now - exchangeStartTime > kPairExchangeLimitMs || (flagsA & kFinishAfter) ||
         (theirs && (theirs->flagsA & kFinishAfter)))) {
      release();
      if (theirs) theirs->StopSocializing();
      StopSocializing();
      return false;
    }
    // True means both sides have already been continued, so the states set below must not
    // overwrite theirs.
    if (theirs && !partner->IsPlayer() && WeighExchange(*theirs, now)) return false;
    socialActive = 6;
    if (theirs) theirs->socialActive = 5;
    return false;
  }
  if (partner) {
    // The partner is dead, lacks emotions or is busy with another ped, so this one takes its leave
    // alone.
    flagsB |= kLeaving;
    ContinueSocializing();
    return false;
  }
  release();
  StopSocializing();
  return false;
}

// Sets up the ped's side of an exchange opened by the player, and must be called on the player's
// own emotions. It returns false on every path, so the result does not tell whether an exchange
// began.
bool CPedEmotions::BeginPlayerSocializing(CPed* partner) {
  if (!owner || !owner->IsPlayer() || IsHidingPlayer(owner)) return false;
  // Without a given partner, the grappled ped comes before the targeted one.
  if (!partner) partner = owner->GetGrapplePartner();
  if (!partner) {
    CEntity* t = owner->GetTarget();
    partner = t && t->IsPed() ? LivePed(t) : nullptr;
  }
  if (!partner || partner == owner) return false;
  const uint32_t now = Now();
  socialTarget.Set(partner->AsEntity());
  CPedEmotions* theirs = GetPedEmotions(partner);
  if (!theirs) return false;
  theirs->greetedTime = now;
  CPed* theirWish = PedIn(theirs->emotionTarget);
  // An exchange already running between the two is left as it is, and a ped locked onto someone
  // else is not drawn away.
  if (partner->GetPedFlag(kPedFlagNoPlayerSocial) != 0 ||
      (theirs->IsSocializing() && theirs->Partner() == owner) ||
      ((theirs->flagsA & kLockedTarget) && theirWish && theirWish != owner) || IsBusy(partner))
    return false;
  // The feeling is read before StopSocializing, and the new exchange is filled in after it, since
  // that call resets the target, the flags, the emotion and the response time.
  const int32_t e = theirs->GetEmotionTowards(owner);
  if (theirs->socialActive != 0) theirs->StopSocializing();
  theirs->currentEmotion = Refers(theirs->emotionTarget, owner) && theirs->lockedEmotion != -1
                               ? theirs->lockedEmotion
                               : e;
  theirs->exchangeStartTime = theirs->greetedTime = theirs->turnTime = now;
  // Both memories start at zero, so the sums weigh only what happens in this exchange.
  for (int32_t i = 0; i < kSocialActionCount; ++i) memory[i] = theirs->memory[i] = 0;
  theirs->flagsA &= static_cast<uint8_t>(~kActed);
  theirs->socialActive = 2;
  theirs->socialTarget.Set(owner->AsEntity());
  theirs->flagsA |= kBegunByPlayer;
  theirs->flagsB |= kGreetedByPlayer;
  // Twice the 1900 ms that StopSocializing leaves as the default.
  theirs->responseTime = 3800;
  const int32_t c = theirs->currentEmotion;
  // Both animations follow the feeling as it was found. The next test may still turn a scared ped
  // that does not blame the player to kFriendly, and emotionToKeep then takes that adjusted value.
  theirs->ChooseHumiliationAnim(c > kDismissive, owner);
  theirs->ChooseSpeechAnim(c, owner);
  if (c >= kVScared && c <= kIntimidated && !Refers(theirs->specialTarget, owner))
    theirs->currentEmotion = kFriendly;
  theirs->emotionToKeep = theirs->currentEmotion;
  return false;
}

// Decides after a turn between two peds whether the exchange should break up. True means both
// sides were flagged and continued. Lost temper is tested before boredom, and this side before the
// partner, so at most one of these endings is applied.
bool CPedEmotions::WeighExchange(CPedEmotions& theirs, uint32_t now) {
  const ExchangeSums s = SumExchange(*this, theirs);
  auto bothContinue = [&] {
    ContinueSocializing();
    theirs.ContinueSocializing();
  };
  if (LosesTemper(*this, theirs, s.ownAggression, s.ownLiking)) {
    flagsA |= kTemperLost;
    // Anger spreads: a side whose emotion is kDismissive or lower in the enum loses its temper
    // along with the other.
    if (theirs.currentEmotion <= kDismissive) theirs.flagsA |= kTemperLost;
    bothContinue();
    return true;
  }
  if (LosesTemper(theirs, *this, s.partnerAggression, s.partnerLiking)) {
    theirs.flagsA |= kTemperLost;
    if (currentEmotion <= kDismissive) flagsA |= kTemperLost;
    bothContinue();
    return true;
  }
  const uint32_t elapsed = now - exchangeStartTime;
  const bool greeting = chosenAction == kGreeting;
  // If one side is bored, both leave. A greeting cannot bore anyone, and a locked emotion exempts
  // only the side that has it.
  if ((lockedEmotion == -1 && !greeting && Bored(*this, s.ownLiking, elapsed)) ||
      (theirs.lockedEmotion == -1 && !greeting && Bored(theirs, s.partnerLiking, elapsed))) {
    flagsB |= kLeaving;
    theirs.flagsB |= kLeaving;
    bothContinue();
    return true;
  }
  if (!IsHostileAction(previousAction) && !IsHostileAction(theirs.previousAction) &&
      s.ownLiking > 2 && s.partnerLiking > 2) {
    // One side ready to part is enough to mark both. The function still returns false, so the turn
    // passes to the partner as usual.
    if (ReadyToPart(*this, s.ownLiking, elapsed)) {
      flagsA |= kGoodTerms;
      theirs.flagsA |= kGoodTerms;
    } else if (ReadyToPart(theirs, s.partnerLiking, elapsed)) {
      flagsA |= kGoodTerms;
      theirs.flagsA |= kGoodTerms;
    }
  }
  return false;
}

void CPedEmotions::PlayerGreet(CPed* partner) {
  if (!owner || !partner) return;
  // The ped is set up before the stimulus goes out. The result is ignored, so the greeting is
  // broadcast even when no exchange could begin.
  BeginPlayerSocializing(partner);
  // No ped carries books yet, so none drops them instead of hearing the greeting.
  const CVector at = owner->GetPosition();
  CBroadcastStimulusManager::AddStimulus(kGreetStimulus, owner->AsEntity(), partner->AsEntity(),
                                         &at, -1.0f, -1.0f);
}

// Stops only this side. The partner notices in UpdateSocializing, where a side with socialActive 0
// counts as having deserted.
void CPedEmotions::EndAmbientPairSocializing() {
  CPed* partner = Partner();
  if (!owner || !partner || owner->IsPlayer() || partner->IsPlayer()) return;
  if (owner->createdBy != kPedCreatedAmbient || partner->createdBy != kPedCreatedAmbient) return;
  ReleaseSocialStimulus();
  StopSocializing();
}

}  // namespace social
