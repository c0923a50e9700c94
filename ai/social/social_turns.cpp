// The player's moves reaching a ped during its exchange with the player:
// stimuli from the player aimed at the ped become received actions, and the
// ped stays, parts on good terms, loses its temper or leaves.
#include "ai/paths/stimulus_manager.h"
#include "ai/social/social_refs.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_tables.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"

namespace social {

namespace {
// Turns what the player does into the ped's next step. ReactToPlayerAction picks one stimulus,
// counts it in memory, sets state 5 so that ShouldSocialize begins a new turn, and then weighs the
// exchange's summed aggression and liking against temper and time. Outcomes that end the talk set
// a flag and call ContinueSocializing, or fix the action and set state 3.
// IsSocialActionInterrupted reuses it for a mild action towards the player, and otherwise lets the
// player break up one ped tormenting another.
constexpr int32_t kPedFlagFlees = 84;
constexpr int32_t kPedFlagAlerted = 59, kPedFlagAlerted2 = 82;
constexpr int32_t kPedFlagActionInterrupted = 96;
constexpr int32_t kStatTattle = 7, kStatBully = 14;
constexpr uint8_t kRespectNegative = 0x20, kMinLikingZero = 0x10;

bool IsAuthority(int32_t f) { return f == 0 || f == 7 || f == 8; }
// English class passes are not kept yet: none counts as passed.
bool EnglishPassed(int32_t) { return false; }
bool ArtPassed(int32_t) { return false; }
void ClearAlerted(CPed* ped) {
  ped->SetPedFlag(kPedFlagAlerted, 0);
  ped->SetPedFlag(kPedFlagAlerted2, 0);
}
}  // namespace

bool CPedEmotions::IsMaleAboveSmall() const {
  return owner && !SocialIsFemale(owner) && SocialSizeOf(owner) > 0;
}

// Takes at most one move per call. True means there was none, or no player partner; false means a
// move was taken, whatever came of it.
bool CPedEmotions::ReactToPlayerAction(bool interrupted) {
  CPed* partner = Partner();
  if (!owner || !partner || !partner->IsPlayer()) return true;
  // A stimulus the ped is waiting for comes first and becomes pendingAction without being counted
  // in memory. An entry of 0 awaits nothing, and the loop stops before kNoAction.
  for (int32_t a = 0; a < 25; ++a) {
    if (responseStimuli[a] == 0) continue;
    if (CStimulus* s = FindPartnerStimulus(responseStimuli[a])) {
      pendingAction = a;
      pendingStimulusKind = responseStimuli[a];
      MarkStimulusHandled(s);
      turnTime = Now();
      socialActive = 5;
      return false;
    }
  }
  // Twelve fits exactly: 4 + 1 + 1 + 6 entries when not interrupted, so a new kind needs a larger
  // array. The first kind found wins and the others stay unmarked.
  int32_t order[12];
  int32_t n = 0;
  for (int32_t k : {55, 12, 49, 9}) order[n++] = k;
  if (!interrupted) order[n++] = 10;
  order[n++] = 28;
  if (interrupted) {
    order[n++] = 56;
  } else {
    for (int32_t k : {31, 57, 35, 32, 34, 56}) order[n++] = k;
  }
  CStimulus* s = nullptr;
  int32_t kind = -1;
  for (int32_t i = 0; i < n && !s; ++i)
    if ((s = FindPartnerStimulus(order[i]))) kind = order[i];
  if (!s) return true;

  const int32_t faction = owner->facts.Faction;
  bool accepted = false;
  switch (kind) {
    case 55:
    case 12:
      ++memory[kHumiliateAttack];
      break;
    case 49:
      ++memory[kLaugh];
      ClearAlerted(owner);
      break;
    case 9: {
      const CPedEmotions* theirs = FindPedEmotions(partner);
      const bool grudge =
          Refers(specialTarget, partner) || (theirs && Refers(theirs->specialTarget, owner));
      if (IsAuthority(faction) || !EnglishPassed(4) || currentEmotion > kUnfriendly || !grudge) {
        ++memory[kInsultLevel1];
      } else {
        accepted = true;
        ++memory[kInsultLevel3];
        ClearAlerted(owner);
        flagsB |= kRespectNegative;
      }
      break;
    }
    case 10:
      if (SocialIsFemale(owner) && !Refers(specialTarget, partner) &&
          (SocialSizeOf(owner) == 1 || SocialSizeOf(owner) == 3) && ArtPassed(1)) {
        flagsB |= kKissable;
        ++memory[kPraise];
      }
      ++memory[kGreeting];
      break;
    case 28:
      ++memory[kGive];
      break;
    case 56:
      ++memory[kDismissArmShrug];
      break;
    case 31:
      ++memory[kBringItOn];
      break;
    case 57:
      ++memory[kChitChat];
      break;
    case 35:
      ++memory[kPraise];
      break;
    case 32:
      if (EnglishPassed(5)) {
        ++memory[kSmoothTalk];
        ClearAlerted(owner);
        flagsB |= kMinLikingZero;
      } else {
        ++memory[kApology];
      }
      break;
    case 34:
      ++memory[kExtort];
      break;
    default:
      break;
  }
  MarkStimulusHandled(s);
  turnTime = Now();
  socialActive = 5;

  const bool threat = kind == 55 || kind == 12 || kind == 9 || kind == 31 || kind == 34;
  // The next action for a ped that will not stand up to the player.
  auto tattleOrFlee = [&] {
    // Tattling needs all four conditions; otherwise the ped flees. State 3 then keeps
    // ShouldSocialize from replacing the action.
    const bool tattles = owner->GetStat(kStatTattle) > 0 && (flagsB & kAuthorityNear) &&
                         owner->IsAmbient() && owner->GetPedFlag(kPedFlagMissionCritical) == 0;
    chosenAction = previousAction = tattles ? kTattle : kFlee;
    socialActive = 3;
  };
  // Read before attacker is overwritten below; otherwise a first attack would look like a repeated
  // one and could cost the ped its temper at once.
  const bool wasAttacker = Refers(attacker, partner);
  if (threat) {
    specialTarget.Set(partner->AsEntity());
    apologiser.Set(nullptr);
    if (accepted && EnglishPassed(4)) {
      receivedAction = kInsultLevel3;
      return false;
    }
    if (kind == 55 || kind == 12) {
      attacker.Set(partner->AsEntity());
      receivedAction = kAngryShove;
      if (owner->GetPedFlag(kPedFlagFlees) != 0) {
        chosenAction = previousAction = kFlee;
        socialActive = 3;
        return false;
      }
      if (!IsMaleAboveSmall()) {
        tattleOrFlee();
        return false;
      }
    } else {
      receivedAction = kLaugh;
    }
    // An unset lockedEmotion of -1 is also below kVScared, so in a hostile exchange an unlocked
    // ped loses its temper here just as one locked on 0 to 3 does.
    if (extorting ||
        ((flagsC & kHostileExchange) &&
         (lockedEmotion < kVScared || owner->GetPedFlag(kPedFlagMissionCritical) != 0))) {
      flagsA |= kTemperLost;
      ContinueSocializing();
      return false;
    }
  } else if (kind == 28) {
    receivedAction = kGive;
    if (extorting || giftSeeking || (owner->requiredGift != 0 && owner->GetPedFlag(71) == 1))
      ContinueSocializing();
    return false;
  } else if (kind == 32) {
    apologiser.Set(partner->AsEntity());
    receivedAction = EnglishPassed(5) ? kSmoothTalk : kApology;
    return false;
  } else if (kind == 49) {
    specialTarget.Set(partner->AsEntity());
    attacker.Set(partner->AsEntity());
    if (owner->GetStat(kStatTattle) > 0 && (flagsB & kAuthorityNear) && owner->IsAmbient() &&
        owner->GetPedFlag(kPedFlagMissionCritical) == 0) {
      tattleOrFlee();
    } else if (owner->GetStat(kStatTattle) < 1) {
      flagsB |= kLeaving;
      ContinueSocializing();
    } else {
      chosenAction = previousAction = kFlee;
      socialActive = 3;
    }
    return false;
  } else {
    // Kinds 10, 57 and 35 all arrive as kChitChat; memory keeps the difference between them.
    receivedAction = kind == 56 ? kDismissArmShrug : kChitChat;
  }

  if (flagsB & (kMinLikingZero | kRespectNegative)) return false;
  int32_t aggression = 0, liking = 0;
  for (int32_t a = 0; a < kSocialActionCount; ++a) {
    if (memory[a] <= 0) continue;
    if (a == kInsultLevel3)
      aggression -= AggressionShift(a, memory[a]);
    else
      aggression += AggressionShift(a, memory[a]) * RespectSign(0);
    liking += LikingShift(a, memory[a]);
  }
  const int32_t temper = TemperThreshold(faction);
  // Aggression 6 and liking -4 make 10, enough for a temper of 10 but not of 11. The ped's own
  // last action must also have been hostile without being rude. A repeated attack by the same
  // partner needs none of this.
  const bool stung = (aggression - liking >= temper && IsHostileAction(previousAction) &&
                      !IsRudeAction(previousAction) && Refers(specialTarget, partner)) ||
                     ((kind == 55 || kind == 12) && wasAttacker);
  // The roll makes bullies quicker to snap: a stat of 30 does so on rolls below 40.
  if (!(flagsB & kAuthorityClose) && kind != 32 && lockedEmotion == -1 &&
      (IsHostileAction(receivedAction) || IsRudeAction(receivedAction)) && stung &&
      currentEmotion <= kAnnoyed && SocialRandomInRange(0, 100) < owner->GetStat(kStatBully) + 10) {
    flagsA |= kTemperLost;
    ContinueSocializing();
    return false;
  }
  if (lockedEmotion != -1) return false;

  // Signed on purpose: the limits below can fall under zero, and unsigned arithmetic would wrap
  // them to huge numbers.
  const int32_t elapsed = static_cast<int32_t>(Now() - exchangeStartTime);
  auto leave = [&] {
    flagsB |= kLeaving;
    ContinueSocializing();
    return false;
  };
  // Patience runs down with time. With a temper of 10, liking must reach 5 - 10 = -5 at 15000 ms
  // but 15 - 10 = 5 at 45000 ms. Failing the rest, a roll above 32 still keeps the ped.
  const bool stays = (Refers(attacker, partner) && currentEmotion < kUnfriendly) || extorting ||
                     giftSeeking || IsReadyToBeKissed() || previousAction == kGreeting ||
                     liking >= elapsed / 3000 - temper || SocialRandomInRange(0, 100) > 32;
  if (!stays) return leave();
  if (extorting || giftSeeking || IsReadyToBeKissed()) return false;
  // Up to 30 seconds the talk can go on, under a stricter limit: 7 - 10 = -3 in the same example.
  // After that it ends, on good terms or by leaving.
  if (elapsed <= 30000 && (IsHostileAction(previousAction) || liking >= elapsed / 2000 - temper ||
                           SocialRandomInRange(0, 100) > 65))
    return false;
  if (!IsHostileAction(previousAction) && liking > 0 && aggression < liking) {
    flagsA |= kGoodTerms;
    ContinueSocializing();
    return false;
  }
  return leave();
}

// The two must be each other's partners, the owner feeling 0 to 2 and the other 4 to 6 with the
// owner as its specialTarget.
bool CPedEmotions::IsPickingOn() const {
  CPed* partner = Partner();
  if (!owner || !partner || partner->IsPlayer() || socialActive == 0) return false;
  if (currentEmotion > kUnfriendly || IsAuthority(owner->facts.Faction)) return false;
  const CPedEmotions* theirs = FindPedEmotions(partner);
  return theirs && theirs->Partner() == owner && theirs->currentEmotion >= kVScared &&
         theirs->currentEmotion <= kIntimidated && Refers(theirs->specialTarget, owner);
}

bool CPedEmotions::IsPickedOn() const {
  CPed* partner = Partner();
  if (!owner || !partner || partner->IsPlayer() || socialActive == 0) return false;
  if (IsAuthority(owner->facts.Faction)) return false;
  const CPedEmotions* theirs = FindPedEmotions(partner);
  return theirs && theirs->Partner() == owner && theirs->IsPickingOn();
}

bool CPedEmotions::IsSocialActionInterrupted() {
  if (!owner) return false;
  CPed* partner = Partner();
  // ReactToPlayerAction uses up a stimulus, so it is tested last and runs only for a mild action
  // towards the player.
  if (partner && partner->IsPlayer() && IsMildAction(chosenAction) && !ReactToPlayerAction(true)) {
    flagsA &= static_cast<uint8_t>(~kFinishAfter);
    return false;
  }
  // The player stepping in: a greeting or a humiliation turns the bully to the player.
  CPed* tormentor = IsPickingOn() ? owner : IsPickedOn() ? partner : nullptr;
  CPed* victim = tormentor == owner ? partner : owner;
  CPlayerPed* player = tormentor ? FindPlayerPed() : nullptr;
  if (tormentor && player) {
    CEntity* aimedAt = nullptr;
    // Kind 10 counts whether aimed at tormentor or victim. Kind 9 is looked up only when no kind
    // 10 is found, and counts only against the tormentor.
    if (const CStimulus* s = CBroadcastStimulusManager::FindStimulus(player->AsEntity(), 10, -1)) {
      aimedAt = s->target.Get();
    } else if (const CStimulus* h =
                   CBroadcastStimulusManager::FindStimulus(player->AsEntity(), 9, -1)) {
      if (h->target.Get() == tormentor->AsEntity()) aimedAt = h->target.Get();
    }
    if (aimedAt && (aimedAt == victim->AsEntity() || aimedAt == tormentor->AsEntity())) {
      CPedEmotions* bully = FindPedEmotions(tormentor);
      CPedEmotions* bullied = FindPedEmotions(victim);
      if (bully) {
        // The old exchange is ended before the tormentor is turned to the player. The player's own
        // side begins only if the tormentor was aimed at; the victim leaves either way.
        bully->ReleaseSocialStimulus();
        bully->StopSocializing();
        bully->SetWantsToSocializeWith(player, false, kNoAction, false);
      }
      if (aimedAt == tormentor->AsEntity())
        if (CPedEmotions* mine = GetPedEmotions(player)) mine->BeginPlayerSocializing(tormentor);
      if (bullied) {
        bullied->flagsB |= kLeaving;
        bullied->ContinueSocializing();
      }
      return false;
    }
  }
  // Reached when no player move took over, so the action counts as interrupted.
  owner->SetPedFlag(kPedFlagActionInterrupted, 1);
  return true;
}

}  // namespace social
