// How a ped picks its next social action in an exchange: the special
// answers (flight, apology, extortion, gifts, greetings, temper) first, then
// a column drawn from a reaction table by its current emotion.
#include <algorithm>

#include "ai/paths/stimulus_manager.h"
#include "ai/social/social_refs.h"
#include "ai/population/ped_ally.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_tables.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "platform/crand.h"
#include "services/ped_service.h"

namespace social {

namespace {
// While this is null, SocialRand falls back to the game's generator. A replacement set for tests
// stays in force until SetSocialRandom is called again with null.
int32_t (*g_socialRand)() = nullptr;

constexpr int32_t kFactionPrefect = 0, kFactionNerd = 1, kFactionGreaser = 4, kFactionPreppy = 5,
                  kFactionStudent = 6, kFactionCop = 7, kFactionTeacher = 8;
constexpr int32_t kFleeStimulus = 49;
constexpr int32_t kExtortionItem = 22;
constexpr int32_t kPedFlagGiftFollows = 71;
constexpr int32_t kStatTattle = 7, kStatBully = 14;
constexpr uint32_t kExtortionMoney = 100;
constexpr int32_t kSpecialOutfitType = 8;
constexpr int32_t kWornSlots = 6;
constexpr int32_t kFirstTable = 0, kSecondTable = 1, kThirdTable = 2;

bool IsAuthority(int32_t f) {
  return f == kFactionPrefect || f == kFactionCop || f == kFactionTeacher;
}
// The school's staff and the town's grown-ups.
bool IsGrownUp(int32_t f) {
  return IsAuthority(f) || f == kFactionTownperson || f == kFactionShopkeep;
}
bool IsMissionCritical(const CPed* ped) { return ped->GetPedFlag(kPedFlagMissionCritical) != 0; }
bool HostileOrRude(int32_t action) { return IsHostileAction(action) || IsRudeAction(action); }
// The two models whose partings stay on good terms and whose tempers hold.
bool IsDesignatedModel(const CPed*) { return false; }
// English class passes are not kept yet: none counts as passed.
bool EnglishPassed(int32_t) { return false; }
}  // namespace

void SetSocialRandom(int32_t (*rand)()) { g_socialRand = rand; }
// The mask keeps the platform generator to 15 bits, the 0..32767 range that SocialRandomInRange
// divides by. A replacement's values are passed on unmasked, so it has to keep to that range
// itself.
int32_t SocialRand() {
  return g_socialRand ? g_socialRand() : static_cast<int32_t>(plat::CRand() & 0x7FFF);
}
// The upper end is exclusive and has to lie above the lower one. For 0 and 100, a draw of 16384
// gives 16384 * 99 / 32767 = 49, and the largest draw gives 99. The product is taken in 64 bits
// because a wide range times 32767 would overflow 32.
int32_t SocialRandomInRange(int32_t lower, int32_t upper) {
  return lower +
         static_cast<int32_t>(static_cast<int64_t>(SocialRand()) * (upper - lower - 1) / 32767);
}

bool CPedEmotions::IsPlayerInSpecialOutfit() const {
  if (IsDesignatedModel(owner)) return false;
  for (int32_t slot = 0; slot < kWornSlots; ++slot) {
    // Resetting the type for each slot keeps one slot's value from being carried into the next.
    int32_t type = -1;
    if (svc::Peds().WornClothingType(slot, &type) && type == kSpecialOutfitType) return true;
  }
  return false;
}

// The ped's own current stimulus is tried before the manager's list. `remembered` is written only
// when the match comes from that list, so a caller that passes it has to initialise it.
CStimulus* CPedEmotions::FindPartnerStimulus(int32_t kind, CStimulus** remembered) {
  CPed* partner = Partner();
  if (!owner || !partner) return nullptr;
  auto fits = [&](const CStimulus* s) {
    return s && !s->dead && s->type == kind && s->GetTargetPed() == owner &&
           s->GetSourcePed() == partner;
  };
  CStimulus* mine = GetPedCurrentStimulus(owner);
  if (fits(mine)) return mine;
  for (int32_t i = 0, n = CBroadcastStimulusManager::LiveCount(); i < n; ++i) {
    CStimulus* s = CBroadcastStimulusManager::LiveAt(i);
    if (!fits(s)) continue;
    if (remembered) *remembered = s;
    return s;
  }
  return nullptr;
}

void CPedEmotions::MarkStimulusHandled(CStimulus* stimulus) {
  if (!stimulus) return;
  stimulus->handled = 1;
  // The current stimulus is cleared only when it is the one just handled. Handling another from
  // the manager's list leaves in place whatever the ped is reacting to.
  if (owner && GetPedCurrentStimulus(owner) == stimulus) SetPedCurrentStimulus(owner, nullptr);
}

namespace {
// One turn's choice, with what every rule reads worked out once.
struct Choice {
  // Held by reference, so the rules see changes made during the turn, such as the emotion
  // WriteBackKept restores. The partner, faction and similar fields below are read once, when the
  // Choice is built.
  CPedEmotions& e;
  CPed* owner;
  CPed* partner;
  CPedEmotions* theirs;
  bool player;
  int32_t faction;
  bool female;
  bool critical;
  bool ambient;

  // The owner must not be null; each caller tests it first. Members are initialised in the order
  // they are declared, and `theirs` and `player` read `partner`, so `partner` has to stay declared
  // ahead of them. The partner's record is only looked up here, not created.
  explicit Choice(CPedEmotions& record)
      : e(record),
        owner(record.owner),
        partner(record.Partner()),
        theirs(partner ? FindPedEmotions(partner) : nullptr),
        player(partner && partner->IsPlayer()),
        faction(owner->facts.Faction),
        female(SocialIsFemale(owner)),
        critical(IsMissionCritical(owner)),
        ambient(owner->IsAmbient()) {}

  // Without a partner record this gives kNoAction, so tests for a partner's earlier apology simply
  // fail.
  int32_t PartnerPrevious() const { return theirs ? theirs->previousAction : kNoAction; }
  bool PartnerFemale() const { return partner && SocialIsFemale(partner); }
  int32_t PartnerFaction() const { return partner ? partner->facts.Faction : -1; }
  // The emotion to keep becomes the current one again; locked as `keep` says.
  void WriteBackKept(bool keep) {
    if (partner) e.SetEmotionTowards(partner, e.emotionToKeep, false, keep);
    e.currentEmotion = e.emotionToKeep;
  }
  bool KeepLock() const { return (e.flagsC & CPedEmotions::kLockKept) != 0; }
  // An ordinary ped is written back only when its emotion has dropped below the kept one: at 1
  // with 3 kept it returns to 3, at 4 it stays. Gift seekers and mission-critical peds are written
  // back in both cases.
  bool WantsWriteBack() const {
    return e.giftSeeking || critical || e.currentEmotion < e.emotionToKeep;
  }
  // The demand is held in two places: the gift required of the partner and the extorting flag.
  // Clearing giftReceived keeps an earlier gift from standing as payment. ContinueSocializing
  // settles the demand when the player gives.
  void RequestExtortion() {
    owner->SetRequiredGift(kExtortionItem);
    owner->giftReceived = 0;
    e.extorting = true;
  }
  void EndExtortion() {
    owner->SetRequiredGift(0);
    e.extorting = false;
  }
  // The current emotion picks the row, and each call uses up one random number for the column. A
  // write-back done earlier in the turn therefore changes which row is read.
  int32_t Draw(int32_t table, int32_t lower, int32_t upper) const {
    return ReactionAction(table, e.currentEmotion, ReactionColumn(lower, upper, SocialRand()));
  }
  // The player is the ped's special target without having apologised.
  bool PlayerUnforgiven() const {
    // The player is looked up directly rather than taken from the partner, so the answer also
    // holds in a turn with another ped.
    CPed* p = FindPlayerPed();
    return Refers(e.specialTarget, p) && !Refers(e.apologiser, p);
  }
  bool GiftFollows() const {
    return e.giftSeeking ||
           (owner->requiredGift != 0 && owner->GetPedFlag(kPedFlagGiftFollows) == 1) ||
           owner->GetDesiredGift() == 2;
  }
};
}  // namespace

// The rules in `decide` run from top to bottom and the first that matches gives the action, so
// moving one changes its priority. Only chosenAction is set here; previousAction must still hold
// the last turn's action while the rules run, and the caller updates it afterwards.
void CPedEmotions::ChooseSocialAction(bool opening, bool hostile, bool rude) {
  if (!owner) return;
  Choice c(*this);
  responseTime = 1900;
  // `restrained` bars a ped from starting an extortion, `tempered` from meeting an apology with
  // humiliation, and either keeps it off the hostile rules for the player. They differ for some
  // peds: a male student facing another male student is restrained but not tempered.
  const bool restrained = c.female || IsGrownUp(c.faction) || c.faction == kFactionNerd ||
                          c.faction == kFactionStudent || IsAuthority(c.PartnerFaction());
  const bool tempered = c.female || IsGrownUp(c.faction) || (c.PartnerFemale() && !c.female) ||
                        IsAuthority(c.PartnerFaction());
  auto decide = [&]() -> int32_t {
    if (c.player) {
      displayTime = Now();
      // A pending action outranks the rules below and is spent once used. Extortion has to be set
      // up here because this return skips the rule that would otherwise do it.
      if (pendingAction != kNoAction) {
        const int32_t a = pendingAction;
        if (a == kExtort) c.RequestExtortion();
        pendingAction = kNoAction;
        return a;
      }
      // If several of the player's stimuli match, the lowest action number wins and only that
      // stimulus is marked handled. Actions with kind 0 have no stimulus to answer.
      for (int32_t a = 0; a < 25; ++a) {
        if (responseStimuli[a] == 0) continue;
        if (CStimulus* s = FindPartnerStimulus(responseStimuli[a])) {
          MarkStimulusHandled(s);
          return a;
        }
      }
      if (FindPartnerStimulus(kFleeStimulus)) return kFlee;
    } else if (c.partner && pendingAction != kNoAction) {
      // Between two peds, an extortion already chosen is kept in preference to the pending action,
      // which is cleared in both cases.
      const int32_t a = chosenAction == kExtort ? chosenAction : pendingAction;
      pendingAction = kNoAction;
      return a;
    }
    if (c.partner && Refers(fledFrom, c.partner)) return kFlee;
    // A rude turn after the ped's own hostile or rude action skips the whole calm block below. It
    // does not narrow the columns to 6, since that test asks for a hostile turn that is not rude.
    if (rude && HostileOrRude(previousAction)) hostile = true;

    // Sex, age, size and the partner add up to the lowest column. A female teacher facing another
    // with a size advantage set gets 1 + 2 + 1 + 1 + 2 = 7; a calm turn adds 4, and the 11 is cut
    // to 9. A sum of 0 gets no such addition.
    int32_t lower = (c.female ? 1 : 0) + (IsGrownUp(c.faction) ? 2 : 0) +
                    (sizeAdvantage != 0 ? 1 : 0) + (c.PartnerFemale() ? (c.female ? 1 : 2) : 0) +
                    (IsAuthority(c.PartnerFaction()) ? 2 : 0);
    int32_t upper = 9;

    // Both flags are worked out afresh each turn, and stay clear when the partner is itself an
    // authority. A nearby authority allows tattling; one within 4 units (16 squared) also keeps
    // the ped off the hostile rules, and the search can stop there.
    flagsB &= static_cast<uint8_t>(~(kAuthorityClose | kAuthorityNear));
    if (!IsAuthority(c.PartnerFaction())) {
      for (int32_t i = 0; i < owner->nearbyCount && i < kNearbyPedMax; ++i) {
        CEntity* near = owner->nearbyPeds[i].Get();
        CPed* p = near && near->IsPed() ? LivePed(near) : nullptr;
        if (!p || !IsAuthority(p->facts.Faction)) continue;
        flagsB |= kAuthorityNear;
        const CVector d = p->GetPosition() - owner->GetPosition();
        if (d.x * d.x + d.y * d.y + d.z * d.z < 16.0f) {
          flagsB |= kAuthorityClose;
          break;
        }
      }
    }

    if (c.player) {
      const bool exempt = emotionToKeep <= 1 && IsDesignatedModel(owner);
      // A ped goes to the hostile rules when it is aggressive, or annoyed and not a preppy, and
      // nothing restrains it. An annoyed male greaser facing a male player does so, unless an
      // authority is close.
      const bool holds = (currentEmotion != kAggressive &&
                          (c.faction == kFactionPreppy || currentEmotion != kAnnoyed)) ||
                         restrained || tempered || (flagsB & kAuthorityClose);
      if (!exempt && holds) {
        flagsC &= static_cast<uint8_t>(~kPlayerHostileRules);
        if (!c.female && owner->GetDesiredGift() == 2 &&
            (currentEmotion == kFriendly || currentEmotion == kVFriendly)) {
          ChooseFriendlyReplyToPlayer(opening, hostile, rude);
          // The reply method has already written chosenAction, so returning it only hands the same
          // value back. The praise check after `decide` still applies to it.
          return chosenAction;
        }
      } else {
        flagsC |= kPlayerHostileRules;
        ChooseHostileReplyToPlayer(opening, hostile, rude);
        return chosenAction;
      }
    }

    if (lower > 0 && !hostile && !rude) lower += 4;
    lower = std::min(lower, 9);
    if ((hostile && !rude) || (c.player && IsHostileAction(previousAction)))
      upper = std::max(lower, 6);
    if (c.player) {
      // Each remembered humiliation or insult of these kinds takes three columns off the top: from
      // 9, two leave 3 and three leave 0. The lower end is then pulled down too, so the range
      // never turns inside out.
      upper -= 3 * (memory[kHumiliateAttack] + memory[kInsultLevel1] + memory[kInsultLevel3]);
      upper = std::max(upper, 0);
      lower = std::min(lower, upper);
    }

    if (flagsA & kTemperLost) return kLostTemper;
    if ((flagsC & kHostileExchange) && c.player &&
        (receivedAction == kApology || receivedAction == kSmoothTalk)) {
      apologiser.Set(c.partner->AsEntity());
      const int32_t a = EnglishPassed(5) ? kWave : EnglishPassed(1) ? kDismissArmShrug : kLaugh;
      if (c.WantsWriteBack()) c.WriteBackKept(c.KeepLock());
      return a;
    }
    // A ped that finds no answer here falls through to the later rules without the turn being
    // counted as hostile.
    if (flagsC & kHostileExchange) {
      int32_t a = kNoAction;
      if (currentEmotion >= kVScared && currentEmotion <= kIntimidated)
        a = kReactCower;
      else if (c.critical || currentEmotion > kDismissive)
        a = kReactAngry;
      else if (lockedEmotion <= kDismissive)
        a = kAngryShove;
      if (a != kNoAction) {
        ++hostileTurns;
        return a;
      }
    }
    if (flagsB & kLeaving) {
      const bool youngster = (c.faction >= kFactionNerd && c.faction <= kFactionStudent) ||
                             c.faction == kFactionZelko || c.faction == kFactionPlayer1;
      if (youngster && (currentEmotion < kUnfriendly ||
                        (currentEmotion == kUnfriendly && IsHostileAction(previousAction))))
        return kLaugh;
      if (currentEmotion <= kDismissive) return kDismissArmShrug;
      // Flight is kept for a ped above kDismissive but no higher than kIntimidated whose partner
      // is its special target and has not apologised. Others that get this far wave.
      if (currentEmotion > kIntimidated || !Refers(specialTarget, c.partner) ||
          Refers(apologiser, c.partner))
        return kWave;
      return kFlee;
    }

    // Each path through this block returns, so the rules after it serve hostile turns only.
    if (!hostile) {
      if (flagsA & kGoodTerms) return kWave;
      if (extorting && c.partner) {
        if (c.player && receivedAction == kApology) {
          if (c.critical || EnglishPassed(4)) {
            if (c.critical) c.WriteBackKept(true);
            return kAcceptApology;
          }
          return kHumiliateAttack;
        }
        if (!c.player && (receivedAction == kApology || c.PartnerPrevious() == kApology))
          return kHumiliateAttack;
        if (c.player && (receivedAction == kInsultLevel3 || receivedAction == kSmoothTalk)) {
          if (c.critical || EnglishPassed(4)) {
            if (c.critical) c.WriteBackKept(true);
            return kAcceptApology;
          }
          // chosenAction is assigned only after `decide` returns, so it still holds the last
          // choice and the ped repeats it.
          return chosenAction;
        }
      }
      if (c.player) {
        if (receivedAction == kGive && previousAction != kFollow && c.GiftFollows()) {
          giftSeeking = false;
          return kFollow;
        }
        if (receivedAction == kSmoothTalk) {
          if (c.WantsWriteBack()) c.WriteBackKept(true);
          return kAcceptApology;
        }
      }
      // An aggressive, unrestrained ped reaches this point only if an authority is close or the
      // player is female; otherwise the hostile rules have taken it. The coin toss comes last, so
      // no random number is used up unless the other conditions hold.
      if (lockedEmotion == -1 && !(flagsA & kFinishAfter) && !opening && !restrained &&
          !extorting && c.player && !owner->CanReceiveGift() && currentEmotion == kAggressive &&
          owner->GetStat(kStatBully) > 15 && HostileOrRude(previousAction) &&
          (SocialRand() & 1) != 0) {
        c.RequestExtortion();
        return kExtort;
      }
      const bool heardApology =
          receivedAction == kApology || (!c.player && c.PartnerPrevious() == kApology);
      const bool partnerRude =
          c.player ? HostileOrRude(receivedAction) : HostileOrRude(c.PartnerPrevious());
      if (lockedEmotion == -1 && !opening && !tempered &&
          (currentEmotion == kAggressive || currentEmotion == kAnnoyed) && heardApology &&
          HostileOrRude(previousAction) && !partnerRude) {
        if (c.critical) return kAcceptApology;
        if (owner->GetStat(kStatBully) > 25) return kHumiliateAttack;
        return EnglishPassed(1) ? kAcceptApology : kHumiliateAttack;
      }
      if ((lockedEmotion == -1 || (flagsC & kHostileExchange)) && !opening && c.partner &&
          currentEmotion > kAnnoyed) {
        int32_t a = kNoAction;
        if (receivedAction == kApology)
          a = c.player && !EnglishPassed(1) && HostileOrRude(previousAction) ? kLaugh
                                                                             : kAcceptApology;
        else if (!c.player && c.PartnerPrevious() == kApology)
          a = kAcceptApology;
        if (a != kNoAction) {
          if (c.player) c.WriteBackKept(c.KeepLock());
          return a;
        }
      }
      if (!rude && kissCount == 0 && c.player && !extorting && currentEmotion > kUnfriendly &&
          owner->CanReceiveGift()) {
        CPed* p = c.partner;
        const CPedAllyInfo* allies = FindPedAllyInfo(p);
        const bool otherAlly = allies && allies->Ally() && allies->Ally() != owner;
        const int32_t desired = owner->GetDesiredGift();
        // A player who already has another ally is refused unless the ped was made by a mission.
        // Ambient peds whose desired gift is 1 or 2 also refuse over the special outfit, an
        // earlier attack or a missing apology.
        if (!(otherAlly && owner->createdBy != kPedCreatedMission) &&
            ((desired != 1 && desired != 2) || !c.ambient ||
             (!IsPlayerInSpecialOutfit() && !Refers(attacker, p) && !c.PlayerUnforgiven()))) {
          giftSeeking = true;
          return kWantGift;
        }
      }
      if (!opening || currentEmotion < kVScared || rude) {
        const int32_t table = rude ? kThirdTable : kFirstTable;
        int32_t a = kNoAction;
        // Up to three draws try to avoid repeating the last action, and the third stands even if
        // it does. The limit is needed because a narrow range may keep giving the same action.
        for (int32_t tries = 0; tries < 3; ++tries) {
          a = c.Draw(table, lower, upper);
          if (a != previousAction) break;
        }
        return a;
      }
      if (!((flagsB & kKissable) && currentEmotion >= kFriendly && !IsPlayerInSpecialOutfit()))
        return kGreeting;
      if (Refers(attacker, c.partner)) return kGreeting;
      if (!Refers(specialTarget, c.partner)) return kPraise;
      if (!Refers(apologiser, c.partner)) return kGreeting;
      return kPraise;
    }

    if (extorting && c.player && receivedAction == kAngryShove)
      return EnglishPassed(4) ? kAcceptApology : kLostTemper;
    if (giftSeeking && c.player) {
      giftSeeking = false;
      return c.Draw(rude ? kThirdTable : kSecondTable, lower, upper);
    }
    if (receivedAction == kInsultLevel3 && currentEmotion <= kDismissive) {
      if (c.player && (giftSeeking || c.critical)) c.WriteBackKept(true);
      return kAcceptApology;
    }
    // Fear sets a floor that the tattle stat can raise: a scared ped has 25 with a stat of 5, but
    // 30 with a stat of 30. The draw is 0..99, so a chance of 0 never succeeds. On success a ped
    // that cannot tattle draws from the second table, even in a rude turn.
    if (!IsAuthority(c.faction) && (lockedEmotion == -1 || (flagsC & kHostileExchange))) {
      if (previousAction == kTattle || previousAction == kGive) return kFlee;
      const int32_t tattle = owner->GetStat(kStatTattle);
      int32_t chance = 0;
      if (currentEmotion == kIntimidated)
        chance = std::max(10, tattle);
      else if (currentEmotion == kScared)
        chance = std::max(25, tattle);
      else if (currentEmotion == kVScared)
        chance = std::max(40, tattle);
      if (SocialRandomInRange(0, 100) < chance) {
        if ((flagsB & kAuthorityNear) && tattle > 0 && c.ambient && !c.critical) return kTattle;
        return c.Draw(kSecondTable, lower, upper);
      }
    }
    return c.Draw(rude ? kThirdTable : kSecondTable, lower, upper);
  };
  chosenAction = decide();
  // Praise is for the player; others, and those wary of it, chat instead.
  if (chosenAction == kPraise) {
    const bool wary = c.ambient && (IsPlayerInSpecialOutfit() || c.PlayerUnforgiven() ||
                                    Refers(attacker, FindPlayerPed()));
    if (!c.partner || !c.player || c.faction == kFactionTownperson || wary)
      chosenAction = kChitChat;
  }
}

void CPedEmotions::ChooseHostileReplyToPlayer(bool opening, bool hostile, bool rude) {
  if (!owner) return;
  Choice c(*this);
  const bool designated = IsDesignatedModel(owner);
  // The ped must still have its temper, must not be ambient in a hostile exchange, and must face a
  // calm turn, a third-level insult or an opening. If any of these fails it loses its temper, and
  // a running extortion is called off.
  const bool answers =
      !(flagsA & kTemperLost) && (!(flagsC & kHostileExchange) || (!c.ambient && !designated)) &&
      ((!hostile && !rude) || receivedAction == kInsultLevel3 || (opening && !designated));
  if (!answers) {
    chosenAction = kLostTemper;
    if (extorting) c.EndExtortion();
    return;
  }
  if (flagsC & kHostileExchange) {
    if (receivedAction == kApology || receivedAction == kSmoothTalk) {
      if (c.partner) apologiser.Set(c.partner->AsEntity());
      chosenAction = EnglishPassed(5)   ? kAcceptApology
                     : EnglishPassed(1) ? kLaugh
                                        : kHumiliateAttack;
      if (c.WantsWriteBack()) c.WriteBackKept(c.KeepLock());
    } else {
      ++hostileTurns;
      chosenAction = kAngryShove;
    }
    return;
  }
  if (flagsB & kLeaving) {
    if (extorting) {
      chosenAction = kLostTemper;
    } else if (receivedAction == kGive) {
      if (c.partner) apologiser.Set(c.partner->AsEntity());
      chosenAction = EnglishPassed(1) ? kLaugh : kHumiliateAttack;
    } else if (IsRudeAction(previousAction)) {
      chosenAction = kAngryShove;
    } else if (!opening && HostileOrRude(previousAction)) {
      c.RequestExtortion();
      chosenAction = kExtort;
    } else {
      chosenAction = kHumiliateAttack;
    }
    return;
  }
  if (flagsA & kGoodTerms) {
    chosenAction = kLaugh;
  } else if (extorting && receivedAction == kApology) {
    chosenAction = kHumiliateAttack;
    c.EndExtortion();
  } else if (receivedAction == kSmoothTalk) {
    chosenAction = kAcceptApology;
    c.EndExtortion();
  } else if (!opening && !extorting && HostileOrRude(previousAction)) {
    chosenAction = receivedAction == kApology && EnglishPassed(1) ? kLaugh : kExtort;
  } else {
    const CPedEmotions* playerRecord = c.partner ? FindPedEmotions(c.partner) : nullptr;
    // A ped that is the player's own special target humiliates without a draw.
    if (playerRecord && Refers(playerRecord->specialTarget, owner)) {
      chosenAction = kHumiliateAttack;
    } else {
      // Preppies and greasers draw from columns 2 to 9, others from 0 to 5. The range worked out
      // in ChooseSocialAction, with its cuts for remembered insults, is not used here.
      const bool bold = c.faction == kFactionPreppy || c.faction == kFactionGreaser;
      chosenAction = c.Draw(kFirstTable, bold ? 2 : 0, bold ? 9 : 5);
    }
  }
}

void CPedEmotions::ChooseFriendlyReplyToPlayer(bool opening, bool hostile, bool rude) {
  if (!owner) return;
  Choice c(*this);
  if (c.partner && Refers(fledFrom, c.partner)) {
    chosenAction = kFlee;
    return;
  }
  if (flagsA & kTemperLost) {
    chosenAction = kLostTemper;
    return;
  }
  if ((flagsC & kHostileExchange) &&
      (receivedAction == kApology || receivedAction == kSmoothTalk)) {
    if (c.partner) apologiser.Set(c.partner->AsEntity());
    chosenAction = kAcceptApology;
    if (c.WantsWriteBack()) c.WriteBackKept(c.KeepLock());
    return;
  }
  if (flagsC & kHostileExchange) {
    int32_t a = kNoAction;
    if (currentEmotion >= kVScared && currentEmotion <= kIntimidated)
      a = kReactCower;
    else if (c.critical || currentEmotion > kDismissive)
      a = kReactAngry;
    else if (lockedEmotion <= kDismissive)
      a = kAngryShove;
    if (a != kNoAction) {
      ++hostileTurns;
      chosenAction = a;
      return;
    }
  }
  if ((flagsB & kLeaving) || (flagsA & kGoodTerms)) {
    chosenAction = kWave;
    return;
  }
  if (hostile || rude) {
    giftSeeking = false;
    // The full range 0 to 9 is used, whatever the sexes, sizes or factions of the two.
    chosenAction = c.Draw(rude ? kThirdTable : kSecondTable, 0, 9);
    return;
  }
  if (receivedAction == kGive && previousAction != kFollow && c.GiftFollows()) {
    giftSeeking = false;
    chosenAction = kFollow;
    return;
  }
  if (receivedAction == kSmoothTalk) {
    chosenAction = kAcceptApology;
    if (c.WantsWriteBack()) c.WriteBackKept(true);
    return;
  }
  if (opening) {
    chosenAction = kGreeting;
    return;
  }
  if ((lockedEmotion == -1 || (flagsC & kHostileExchange)) && c.partner &&
      currentEmotion > kAnnoyed && receivedAction == kApology) {
    chosenAction = kAcceptApology;
    c.WriteBackKept(c.KeepLock());
    return;
  }
  if (receivedAction == kChitChat && kissCount == 0 && owner->CanReceiveGift()) {
    CPed* p = c.partner;
    // The praise chosen for a wary ped turns into chit-chat once ChooseSocialAction makes its last
    // check, so such a ped keeps talking without asking for a gift.
    if (c.ambient && (IsPlayerInSpecialOutfit() || Refers(attacker, p) || c.PlayerUnforgiven())) {
      chosenAction = kPraise;
    } else {
      giftSeeking = true;
      chosenAction = kWantGift;
    }
    return;
  }
  chosenAction = kPraise;
}

// The payment is settled before the choice because the rules read its results. With `extorting`
// still set, a leaving ped under the hostile rules would lose its temper, and without the apology
// noted, a frightened one could flee its special target instead of waving. previousAction is
// updated last, since the rules compare against the turn before.
void CPedEmotions::ContinueSocializing() {
  if (!owner) return;
  CPed* partner = Partner();
  if (extorting && partner && partner->IsPlayer() && receivedAction == kGive) {
    owner->AddMoney(kExtortionMoney);
    partner->SpendMoney(kExtortionMoney);
    owner->SetRequiredGift(0);
    apologiser.Set(partner->AsEntity());
    extorting = false;
    flagsB |= kLeaving;
  }
  socialActive = 3;
  ChooseSocialAction(false, false, false);
  previousAction = chosenAction;
}

}  // namespace social
